import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import JSZip from '../vendor/jszip.js';
import { crc32 } from './crc32.js';
import { zipBlob } from './zip.js';

test('CRC-32 of known texts and of lengths around the eight-byte step', () => {
  const cases = [['', 0], ['a', 0xe8b7be43], ['123456789', 0xcbf43926], ['The quick brown fox jumps over the lazy dog', 0x414fa339]];
  for (const [text, want] of cases) assert.equal(crc32(new TextEncoder().encode(text)), want, text);
  // The same bytes a byte at a time, for every remainder of the fast loop.
  const slow = (bytes) => {
    let c = -1;
    for (const b of bytes) {
      c ^= b;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    }
    return (c ^ -1) >>> 0;
  };
  const bytes = randomBytes(40);
  for (let n = 0; n <= 40; n++) assert.equal(crc32(bytes.subarray(0, n)), slow(bytes.subarray(0, n)), `length ${n}`);
});

const PICTURE = new Uint8Array(randomBytes(5000));
const ENTRIES = () => [
  { path: 'mimetype', data: 'application/epub+zip', store: true },
  { path: 'OEBPS/001-chapter.xhtml', data: `<p>Tea &amp; Τσάι: 東京の夜 🎉</p>\n${'<p>The same line again.</p>\n'.repeat(200)}` },
  { path: 'OEBPS/images/img-1.jpg', data: PICTURE, store: true },
  { path: 'OEBPS/short.txt', data: 'x' },
  { path: 'OEBPS/empty.css', data: '' },
  { path: 'OEBPS/fonts/ünï.ttf', data: new Uint8Array(3000).fill(7) },
];

for (const jszip of [false, true]) {
  test(`an archive ${jszip ? 'written by JSZip' : 'written by the browser\'s deflate'} reads back entry for entry, in order, CRCs checked`, async () => {
    const blob = await zipBlob(ENTRIES(), { type: 'application/epub+zip', jszip });
    assert.equal(blob.type, 'application/epub+zip');
    const bytes = new Uint8Array(await blob.arrayBuffer());
    // The mimetype first, stored, without an extra field: readers find it at a fixed place.
    assert.deepEqual([...bytes.subarray(0, 4)], [0x50, 0x4b, 3, 4]);
    assert.equal(bytes[8] | (bytes[9] << 8), 0, 'stored');
    assert.equal(bytes[28] | (bytes[29] << 8), 0, 'no extra field');
    assert.equal(new TextDecoder().decode(bytes.subarray(30, 58)), 'mimetypeapplication/epub+zip');
    const zip = await JSZip.loadAsync(bytes, { checkCRC32: true });
    const want = ENTRIES();
    assert.deepEqual(Object.keys(zip.files), want.map((e) => e.path));
    for (const e of want) {
      const got = await zip.file(e.path).async(typeof e.data === 'string' ? 'string' : 'uint8array');
      assert.deepEqual(got, e.data, e.path);
    }
    assert.ok(bytes.length < 5000 + 3000, 'the repeated text and the font were deflated');
  });
}

test('stored entries are not deflated; texts are, unless that makes them no smaller', async () => {
  const bytes = new Uint8Array(await (await zipBlob(ENTRIES())).arrayBuffer());
  // Compression methods from the central directory.
  const view = new DataView(bytes.buffer);
  const end = bytes.length - 22;
  let at = view.getUint32(end + 16, true);
  const methods = {};
  for (let n = view.getUint16(end + 10, true); n > 0; n--) {
    const nameLength = view.getUint16(at + 28, true);
    const name = new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength));
    methods[name] = view.getUint16(at + 10, true);
    assert.equal(Boolean(view.getUint16(at + 8, true) & 0x800), /[^\x20-\x7e]/.test(name), `UTF-8 flag of ${name}`);
    at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  assert.deepEqual(methods, {
    mimetype: 0,
    'OEBPS/001-chapter.xhtml': 8,
    'OEBPS/images/img-1.jpg': 0,
    'OEBPS/short.txt': 0,
    'OEBPS/empty.css': 0,
    'OEBPS/fonts/ünï.ttf': 8,
  });
});
