import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { deflateRawSync } from 'node:zlib';
import JSZip from '../vendor/jszip.js';
import { zipBlob, zipParts } from './pack-pool.js';
import { zipBytes, zipJoin } from './zip.js';
import { entryBodies } from '../testing/crafted.js';
import { crc32, storedForZip } from '../zip-entries.js';

const PICTURE = new Uint8Array(randomBytes(5000));
const ENTRIES = () => [
  { path: 'mimetype', data: 'application/epub+zip', store: true },
  { path: 'OEBPS/001-chapter.xhtml', data: `<p>Tea &amp; Τσάι: 東京の夜 🎉</p>\n${'<p>The same line again.</p>\n'.repeat(200)}` },
  { path: 'OEBPS/images/img-1.jpg', data: PICTURE, store: true },
  { path: 'OEBPS/fonts/ünï.ttf', data: new Uint8Array(3000).fill(7) },
];

// Compression method of each entry, from the central directory.
function methods(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = bytes.length - 22;
  let at = view.getUint32(end + 16, true);
  const out = {};
  for (let n = view.getUint16(end + 10, true); n > 0; n--) {
    const nameLength = view.getUint16(at + 28, true);
    out[new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength))] = view.getUint16(at + 10, true);
    at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return out;
}

test('an ebook archive reads back entry for entry, in order, the mimetype first and stored, pictures stored', async () => {
  const blob = await zipBlob(ENTRIES(), { type: 'application/epub+zip' });
  assert.equal(blob.type, 'application/epub+zip');
  const bytes = new Uint8Array(await blob.arrayBuffer());
  // Readers find the mimetype at a fixed place: first, stored, no extra field.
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
  assert.deepEqual(methods(bytes), { mimetype: 0, 'OEBPS/001-chapter.xhtml': 8, 'OEBPS/images/img-1.jpg': 0, 'OEBPS/fonts/ünï.ttf': 8 });
});

test('an archive joined from parts deflated ahead is byte for byte the archive written at once', async () => {
  const date = new Date(2026, 0, 2, 3, 4, 7);
  const [mimetype, chapter, picture, font] = ENTRIES();
  const more = { path: 'OEBPS/002-chapter.xhtml', data: '<p>Later.</p>\n'.repeat(50) };
  const whole = await zipBytes([mimetype, chapter, font, picture, more], { date });
  // Parts out of order in time, in place in the archive; one given as a promise.
  const late = zipBytes([more], { date });
  const early = zipBytes([chapter, font], { date });
  const joined = await zipJoin([mimetype, { part: await early }, picture, { part: late }], { date });
  assert.deepEqual(joined, whole);
  // A picture made ready as a stored entry once, taken as it is by two archives.
  const stored = storedForZip(picture.data);
  for (let k = 0; k < 2; k++) {
    const again = await zipJoin([mimetype, { part: early }, { path: picture.path, stored }, { part: late }], { date });
    assert.deepEqual(again, whole, `archive ${k + 1} with the stored picture`);
    assert.deepEqual(methods(again)[picture.path], 0, 'still stored, not deflated');
  }
  // The page's own writer, without a worker, gives the same file.
  const archive = zipParts({ date });
  const first = archive.part([chapter, font]);
  const second = archive.part(Promise.resolve([more]));
  const blob = await archive.finish([mimetype, first, picture, second], { type: 'application/epub+zip' });
  assert.deepEqual(new Uint8Array(await blob.arrayBuffer()), whole);
  // A stored entry read back from a part would be deflated again: parts refuse them.
  const wrong = zipParts({ date });
  await assert.rejects(wrong.finish([mimetype, wrong.part([picture])]), TypeError);
});

async function readsBack(bytes, entries, message) {
  const zip = await JSZip.loadAsync(bytes, { checkCRC32: true });
  for (const e of entries) {
    const got = await zip.file(e.path).async(typeof e.data === 'string' ? 'string' : 'uint8array');
    assert.deepEqual(got, e.data, `${message}: ${e.path}`);
  }
}

test('text and fonts are deflated by the engine’s own zlib, with their check sums; a few bytes by the library', async (t) => {
  const Real = globalThis.CompressionStream;
  const formats = [];
  t.after(() => { globalThis.CompressionStream = Real; });
  globalThis.CompressionStream = class extends Real {
    constructor(format) {
      super(format);
      formats.push(format);
    }
  };
  const [mimetype, chapter, picture] = ENTRIES();
  const entries = [
    mimetype,
    { path: chapter.path, data: chapter.data.repeat(3) },
    picture,
    { path: 'OEBPS/fonts/ünï.ttf', data: new Uint8Array(20000).map((_, i) => (i * 7) % 251) },
    { path: 'OEBPS/css/book.css', data: 'p { margin: 0 }\n'.repeat(20) },
    { path: 'OEBPS/empty.css', data: '' },
  ];
  const bytes = await zipBytes(entries, { date: new Date(2026, 0, 2) });
  // The two large deflated entries; none of the stored, small or empty ones.
  assert.deepEqual(formats, ['gzip', 'gzip']);
  const data = entryBodies(bytes);
  assert.deepEqual(data[chapter.path], new Uint8Array(deflateRawSync(new TextEncoder().encode(entries[1].data))));
  assert.deepEqual(data['OEBPS/fonts/ünï.ttf'], new Uint8Array(deflateRawSync(entries[3].data)));
  await readsBack(bytes, entries, 'zlib');
  assert.deepEqual(methods(bytes), {
    mimetype: 0, [chapter.path]: 8, [picture.path]: 0, 'OEBPS/fonts/ünï.ttf': 8, 'OEBPS/css/book.css': 8, 'OEBPS/empty.css': 0,
  });
});

test('where the engine has no compression streams, or writes gzip of another shape, the library deflates', async (t) => {
  const Real = globalThis.CompressionStream;
  t.after(() => { globalThis.CompressionStream = Real; });
  // A gzip member with a file name after its header: not the shape taken over.
  class Flagged {
    constructor(format) {
      const real = new Real(format);
      let first = true;
      const flag = new TransformStream({
        transform(chunk, out) {
          if (first) {
            const named = new Uint8Array(chunk.length + 2);
            named.set(chunk.subarray(0, 10));
            named.set([0x61, 0], 10);
            named.set(chunk.subarray(10), 12);
            named[3] = 8;
            chunk = named;
          }
          first = false;
          out.enqueue(chunk);
        },
      });
      this.writable = real.writable;
      this.readable = real.readable.pipeThrough(flag);
    }
  }
  for (const [name, stream] of [['no streams', undefined], ['flagged gzip', Flagged]]) {
    globalThis.CompressionStream = stream;
    const entries = ENTRIES().map((e) => (typeof e.data === 'string' && !e.store ? { ...e, data: e.data.repeat(3) } : e));
    const bytes = await zipBytes(entries, { date: new Date(2026, 0, 2) });
    await readsBack(bytes, entries, name);
    assert.equal(methods(bytes)['OEBPS/001-chapter.xhtml'], 8, name);
  }
});

test('the check sum of stored entries is the ZIP one, whatever the length', async () => {
  const { crc32: zlibCrc } = await import('node:zlib');
  for (const length of [0, 1, 7, 8, 9, 15, 16, 17, 4096, 65537]) {
    const bytes = new Uint8Array(randomBytes(length));
    assert.equal(crc32(bytes), zlibCrc(bytes), `${length} bytes`);
  }
  const stored = await storedForZip(PICTURE);
  assert.equal(stored.crc32, zlibCrc(PICTURE));
});
