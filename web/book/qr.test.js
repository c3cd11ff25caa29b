import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync } from 'node:zlib';
import qrcode from '../vendor/qrcode-generator.js';
import { fragmentRoot } from './inline.js';
import { qrAfterParagraph, qrFigureHTML, qrPNG, qrShort, qrURL } from './qr.js';

test('qrURL accepts web addresses and completes bare domains', () => {
  const cases = [
    ['  example.com/news ', 'https://example.com/news'],
    ['www.example.org', 'https://www.example.org'],
    ['http://example.com', 'http://example.com'],
    ['HTTPS://Example.com/A', 'HTTPS://Example.com/A'],
    ['https://localhost', ''],
    ['example', ''],
    ['javascript:alert(1).x', 'https://javascript:alert(1).x'],
    ['my site.com', ''],
    ['. com', ''],
    ['', ''],
  ];
  for (const [typed, expected] of cases) assert.equal(qrURL(typed), expected, typed);
  // Whatever it accepts is an http(s) address, so it is safe as a link.
  for (const [typed] of cases) assert.match(qrURL(typed), /^$|^https?:\/\//i);
});

test('qrShort drops scheme, www and one trailing slash', () => {
  const cases = [
    ['https://www.example.com/', 'example.com'],
    ['http://example.com/a//', 'example.com/a/'],
    ['https://wwwx.example.com', 'wwwx.example.com'],
    ['HTTPS://WWW.Example.com/Path', 'Example.com/Path'],
  ];
  for (const [url, short] of cases) assert.equal(qrShort(url), short, url);
});

// Reads our one-bit PNG back: size and pixels.
function readPNG(src) {
  const bytes = Buffer.from(src.replace(/^data:image\/png;base64,/, ''), 'base64');
  assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10]);
  const width = bytes.readUInt32BE(16);
  const height = bytes.readUInt32BE(20);
  assert.deepEqual([...bytes.subarray(24, 29)], [1, 0, 0, 0, 0], 'one-bit greyscale, not interlaced');
  const parts = [];
  for (let at = 8; at < bytes.length;) {
    const len = bytes.readUInt32BE(at);
    if (bytes.toString('latin1', at + 4, at + 8) === 'IDAT') parts.push(bytes.subarray(at + 8, at + 8 + len));
    at += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(parts));
  const stride = Math.ceil(width / 8) + 1;
  const black = (x, y) => ((raw[y * stride + 1 + (x >> 3)] >> (7 - (x & 7))) & 1) === 0;
  return { width, height, black };
}

test('qrPNG draws each module as a 12-pixel square inside a 4-module quiet zone', () => {
  for (const url of ['https://example.com/newsletter', 'https://bücher.example/ä?x=1']) {
    const qr = qrcode(0, 'M');
    const saved = qrcode.stringToBytes;
    qrcode.stringToBytes = qrcode.stringToBytesFuncs['UTF-8'];
    qr.addData(url, 'Byte');
    qrcode.stringToBytes = saved;
    qr.make();
    const n = qr.getModuleCount();
    const src = qrPNG(url);
    const png = readPNG(src);
    assert.equal(png.width, (n + 8) * 12);
    assert.equal(png.height, (n + 8) * 12);
    for (let y = 0; y < png.height; y += 1) {
      for (let x = 0; x < png.width; x += 1) {
        const row = Math.floor(y / 12) - 4;
        const col = Math.floor(x / 12) - 4;
        const dark = row >= 0 && col >= 0 && row < n && col < n && qr.isDark(row, col);
        if (png.black(x, y) !== dark) assert.fail(`pixel ${x},${y} of ${url}`);
      }
    }
    assert.equal(qrPNG(url), src);
  }
  // The generator's shared byte conversion is left as it was.
  assert.equal(qrcode.stringToBytes, qrcode.stringToBytesFuncs.default);
});

test('qrFigureHTML writes the figure with escaped values', () => {
  const url = 'https://example.com/?a="b"&c=<d>';
  const root = fragmentRoot(qrFigureHTML(url, ' Scan <me> & "go" '));
  const fig = root.querySelector('figure');
  assert.equal(fig.className, 'image qr');
  assert.equal(fig.getAttribute('contenteditable'), 'false');
  assert.equal(fig.getAttribute('data-qr'), url);
  assert.equal(fig.getAttribute('data-size'), '1');
  assert.equal(fig.getAttribute('data-kind'), 'qr');
  assert.equal(fig.querySelector('img').getAttribute('alt'), 'QR code: example.com/?a="b"&c=<d>');
  assert.equal(fig.querySelector('img').getAttribute('src'), qrPNG(url));
  assert.equal(fig.querySelector('figcaption').textContent, 'Scan <me> & "go"');
  assert.equal(fig.querySelector('figcaption').getAttribute('contenteditable'), 'true');
  assert.equal(root.children.length, 1);
  assert.equal(fragmentRoot(qrFigureHTML('https://example.com', '')).querySelector('figcaption'), null);
  assert.equal(qrFigureHTML('javascript:alert(1)', 'x'), '');
});

test('qrAfterParagraph adds addresses for print and QR pictures after the paragraph', () => {
  const html = 'See <a href="https://www.example.com/" data-print="address">our site</a>,'
    + ' <a href="https://example.org" data-print="address">example.org</a>,'
    + ' <a href="https://example.net/free" data-print="qr">Free story</a>,'
    + ' <a href="http://example.net" data-print="qr">example.net</a>,'
    + ' <a href="mailto:a@example.com" data-print="qr">mail</a>.';
  const blocks = qrAfterParagraph(html, [{ type: 'p', html }]);
  assert.equal(blocks[0].printHtml, 'See <a href="https://www.example.com/" data-print="address">our site</a> (example.com),'
    + ' <a href="https://example.org" data-print="address">example.org</a>,'
    + ' <a href="https://example.net/free" data-print="qr">Free story</a>,'
    + ' <a href="http://example.net" data-print="qr">example.net</a>,'
    + ' <a href="mailto:a@example.com" data-print="qr">mail</a>.');
  assert.equal(blocks.length, 3);
  const [, first, second] = blocks;
  assert.deepEqual({ ...first, src: undefined }, {
    type: 'image', src: undefined, alt: 'QR code: example.net/free', kind: 'qr', size: 1, flow: '', page: false,
    include: 'print', qr: 'https://example.net/free', linkQr: true, caption: 'Free story',
  });
  assert.equal(first.src, qrPNG('https://example.net/free'));
  assert.equal('caption' in second, false, 'a link text equal to the short address gives no caption');
  const plainOnly = qrAfterParagraph('no links', [{ type: 'p', html: 'no links' }]);
  assert.deepEqual(plainOnly, [{ type: 'p', html: 'no links' }]);
});
