// The loopback HTTPS server the loopback builds of the program talk to: a
// test authority made with openssl where those builds look for it, and
// shell/tests/loopback_server.mjs on their fixed port.
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(fileURLToPath(new URL('../..', import.meta.url)));
export const BUILD_DIR = dirname(resolve(process.env.TESSARY_BINARY || join(root, 'build', 'tessary')));
export const LOOPBACK = join(BUILD_DIR, 'loopback');
export const PORT = 47443;
export const HOST = `127.0.0.1:${PORT}`;

/** Makes the test authority and the server's certificate in build/loopback. */
export function makeAuthority() {
  mkdirSync(LOOPBACK, { recursive: true });
  const run = (...args) => execFileSync('openssl', args, { cwd: LOOPBACK, stdio: 'ignore' });
  run('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', '/CN=Tessary Test CA', '-keyout', 'ca.key', '-out', 'ca.pem',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign');
  run('req', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=127.0.0.1', '-keyout', 'server.key', '-out', 'server.csr');
  execFileSync('sh', ['-c', "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > ext.cnf"], { cwd: LOOPBACK });
  run('x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-days', '2', '-extfile', 'ext.cnf', '-out', 'server.pem');
}

/** Starts the server (serving `files` under /files/ and /updates/); resolves with a stop function. */
export async function startServer(files = '') {
  const args = [join(root, 'shell/tests/loopback_server.mjs'), join(LOOPBACK, 'server.key'), join(LOOPBACK, 'server.pem')];
  if (files) args.push(files);
  const server = spawn('node', args, { env: { ...process.env, LOOPBACK_PORT: String(PORT) }, stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((res, rej) => {
    server.stdout.once('data', res);
    server.once('exit', (code) => rej(new Error(`the loopback server stopped (${code}); is port ${PORT} taken?`)));
  });
  return { stop: () => server.kill(), count: (path) => fetchCount(path) };
}

async function fetchCount(path) {
  // The server's own count of requests for a path, asked with curl trusting the test authority.
  return Number(execFileSync('curl', ['-s', '--cacert', join(LOOPBACK, 'ca.pem'), `https://${HOST}/__count${path}`]).toString());
}
