// A loopback HTTPS server for the network tests: node loopback_server.mjs
// <key> <cert> [files folder] (LOOPBACK_PORT fixes the port). Prints its port, then serves fixed routes
// (listings, pictures, redirects, a stall, oversize bodies) and the files
// of the folder under /files/ (and /updates/ from its updates folder). GET /__count/<path> answers how many times
// a path was asked for.
import https from 'node:https';
import { readFileSync, existsSync } from 'node:fs';
import { join, normalize } from 'node:path';

const [key, cert, files] = process.argv.slice(2);
const counts = new Map();
let port = 0;

const PNG = Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000', 'hex');

function big(splitAtEnd) {
  // 8 MiB exactly up to a three-byte character that the limit splits.
  const limit = 8 * 1024 * 1024;
  const body = Buffer.alloc(limit + 100, 'a');
  if (splitAtEnd) Buffer.from('€').copy(body, limit - 1);
  return body;
}

const server = https.createServer({ key: readFileSync(key), cert: readFileSync(cert) }, (req, res) => {
  const url = new URL(req.url, 'https://x');
  const path = url.pathname;
  if (path.startsWith('/__count/')) {
    res.end(String(counts.get(path.slice('/__count'.length)) || 0));
    return;
  }
  counts.set(path, (counts.get(path) || 0) + 1);
  const send = (status, type, body, extra = {}) => {
    res.writeHead(status, { ...(type ? { 'content-type': type } : {}), ...extra });
    res.end(body);
  };
  const hop = /^\/hop\/(\d+)$/.exec(path);
  if (hop) return Number(hop[1]) > 0 ? send(302, '', '', { location: `/hop/${Number(hop[1]) - 1}` }) : send(200, 'text/html', '<p>arrived</p>');
  switch (path) {
    case '/dp/B000000001': return send(200, 'text/html; charset=utf-8', `<span id="productTitle">Dark Harbour</span><p>${req.headers['user-agent']}|${req.headers['accept']}|${req.headers['accept-language']}</p>`);
    case '/dp/B0D1QZ8Z2Y': return send(200, 'text/html; charset=utf-8', readFileSync(new URL('../../web/publish/fixtures/listing-series.html', import.meta.url)));
    case '/dp/B000000404': return send(404, 'text/html', 'gone');
    case '/dp/B000000503': return send(503, 'text/html', 'busy');
    case '/dp/B00000HOP5': return send(301, '', '', { location: '/hop/4' });
    case '/dp/B00000HOP6': return send(301, '', '', { location: '/hop/5' });
    case '/dp/B0000HTTP0': return send(302, '', '', { location: `http://127.0.0.1:${port}/hop/0` });
    case '/dp/B0000OTHER': return send(302, '', '', { location: `https://localhost:${port}/hop/0` });
    case '/dp/B0000STALL': return undefined;
    case '/dp/B000000BIG': return send(200, 'text/html', big(true));
    case '/dp/B0000BADU8': return send(200, 'text/html', Buffer.concat([Buffer.from('ok '), Buffer.from([0xff]), Buffer.from(' more')]));
    case '/images/I/cover.png': return send(200, 'image/png', PNG);
    case '/images/I/notype.jpg': return send(200, 'text/html; charset=utf-8', '<html>not a picture</html>');
    case '/images/I/untyped.jpg': res.removeHeader('content-type'); return send(200, '', PNG);
    case '/images/I/missing.jpg': return send(404, 'text/plain', 'no');
    default: break;
  }
  if (files && (path.startsWith('/files/') || path.startsWith('/updates/'))) {
    const rel = path.startsWith('/files/') ? path.slice('/files/'.length) : path.slice(1);
    const file = join(files, normalize(rel).replace(/^(\.\.[/\\])+/, ''));
    if (existsSync(file)) {
      const data = readFileSync(file);
      return send(200, file.endsWith('.json') ? 'application/json' : 'application/octet-stream', data, { 'content-length': data.length });
    }
  }
  send(404, 'text/plain', 'not here');
});
server.listen(Number(process.env.LOOPBACK_PORT || 0), '127.0.0.1', () => {
  port = server.address().port;
  process.stdout.write(`${port}\n`);
});
