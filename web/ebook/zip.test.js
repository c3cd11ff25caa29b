import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import JSZip from '../vendor/jszip.js';
import { zipBlob, zipParts } from './pack-pool.js';
import { zipBytes, zipJoin } from './zip.js';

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
  // A picture written stored once, in an archive of its own, taken as it is by two archives.
  const stored = zipBytes([picture], { date });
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
