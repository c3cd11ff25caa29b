// The PDF interior judged by independent readers: qpdf's structure check
// and poppler's page boxes, fonts, text and pictures, on the rich fixture
// book (every element type and block kind, hostile text), on a book whose
// picture page reaches the trim edge (so it needs a bleed), and on the
// generated 150,000-word book.
import '../../web/testing/dom.js';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { deflateSync } from 'node:zlib';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fixtureBook, PNG } from '../../web/render/fixture-book.js';
import { generateBook } from '../../bench/generate-book.js';
import { printModel } from '../../web/print/model.js';
import { layout } from '../../web/print/engine/layout.js';
import { pdf } from '../../web/print/engine/pdf.js';
import { pictureSources } from '../../web/print/engine/pictures.js';
import { bleedIn } from '../../web/print/settings.js';

const TOOLS = ['qpdf', 'pdfinfo', 'pdffonts', 'pdftotext', 'pdfimages'];
const missing = TOOLS.filter((tool) => {
  try {
    execFileSync('sh', ['-c', `command -v ${tool}`], { stdio: 'ignore' });
    return false;
  } catch {
    return true;
  }
});

let dir;
before(() => {
  // Set-up installs the readers: without them the set-up is broken, and
  // the tests say so instead of passing unseen.
  if (missing.length) throw new Error(`the PDF reader tests need ${missing.join(', ')} (Debian qpdf, poppler-utils; tools/setup.sh installs them)`);
  dir = mkdtempSync(join(tmpdir(), 'tessary-pdf-'));
});
after(() => {
  if (dir) rmSync(dir, { recursive: true, force: true });
});

const sh = (cmd, args) => execFileSync(cmd, args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });

// Lays a book out and writes its PDF with the bleed the print job would choose.
async function writePDF(book, name) {
  const model = printModel(book);
  const result = await layout(model);
  const bleed = book.print?.bleed === 'always' || model.needsBleed ? bleedIn(book) * 72 : 0;
  const warned = [];
  const bytes = await pdf(model, result, { bleed, warn: (keys) => warned.push(...keys) });
  const file = join(dir, name);
  writeFileSync(file, bytes);
  return { file, model, result, warned };
}

function boxes(file) {
  const out = sh('pdfinfo', ['-box', '-f', '1', '-l', '3', file]);
  const pick = (label) => [...out.matchAll(new RegExp(`Page\\s+(\\d+) ${label}:\\s+([\\d.]+)\\s+([\\d.]+)\\s+([\\d.]+)\\s+([\\d.]+)`, 'g'))]
    .map((m) => [Number(m[1]), ...m.slice(2).map(Number)]);
  return { size: [...out.matchAll(/Page\s+\d+ size:\s+([\d.]+) x ([\d.]+)/g)].map((m) => [Number(m[1]), Number(m[2])]), trim: pick('TrimBox'), bleed: pick('BleedBox'), pages: Number(/Pages:\s+(\d+)/.exec(out)[1]) };
}

function fontsOf(file) {
  return sh('pdffonts', [file]).split('\n').slice(2).filter(Boolean).map((line) => {
    const cols = line.trim().split(/\s+/);
    return { name: cols[0], emb: cols[cols.length - 5] };
  });
}

test('the rich fixture book: a sound file of trim-size pages, fonts embedded, the text readable', async () => {
  const book = fixtureBook();
  const { file, model, result, warned } = await writePDF(book, 'fixture.pdf');
  assert.match(sh('qpdf', ['--check', file]), /No syntax or stream encoding errors found/);
  const b = boxes(file);
  assert.equal(b.pages, result.pages.length);
  assert.ok(b.pages % 2 === 0);
  assert.deepEqual(b.size, [[360, 576], [360, 576], [360, 576]], 'exactly the trim size without bleed');
  const fonts = fontsOf(file);
  assert.ok(fonts.length >= 3);
  assert.deepEqual(fonts.filter((f) => f.emb !== 'yes'), [], 'every font embedded');
  const text = sh('pdftotext', ['-layout', file, '-']).normalize('NFC');
  for (const phrase of ['Right aligned.', 'Between lists.', 'Last paragraph with', 'Hot oven.', '<script>x</script>']) {
    assert.ok(text.includes(phrase), `the text holds “${phrase}”`);
  }
  assert.deepEqual(warned, [], 'every picture placed');
  // The fixture uses one picture in many places (and a QR code once): each is in the file once.
  const images = sh('pdfimages', ['-list', file]).split('\n').slice(2).filter(Boolean).filter((line) => / image /.test(line));
  const objects = new Set(images.map((line) => line.trim().split(/\s+/)[10]));
  const sources = pictureSources(model);
  assert.ok(images.length > sources.length + 3, 'pictures are drawn more often than there are pictures');
  // Without a canvas (here in node) an SVG picture cannot be drawn; it is reported, not dropped in silence.
  assert.ok(model.pictureProblems.every((src) => src.startsWith('data:image/svg')));
  assert.equal(objects.size, sources.length - model.pictureProblems.length, 'one object per picture');
});

test('a picture page reaching the trim edge: 369 × 594 pt pages on a 5 × 8 in book, trim boxes on the outside', async () => {
  const book = {
    title: 'Bleed', author: 'Ann Lee', language: 'en',
    headImages: { h1: { src: PNG } },
    elements: [
      { id: 'c1', type: 'chapter', title: 'One', html: '<p>Text of the first chapter.</p>' },
      { id: 'c2', type: 'chapter', title: 'Two', html: '<p>Text of the second chapter.</p>', headImage: 'h1', headImagePos: 'fullpage', headImageExtent: 'bleed' },
    ],
  };
  const { file, model } = await writePDF(book, 'bleed.pdf');
  assert.equal(model.needsBleed, true);
  assert.match(sh('qpdf', ['--check', file]), /No syntax or stream encoding errors found/);
  const b = boxes(file);
  assert.deepEqual(b.size, [[369, 594], [369, 594], [369, 594]]);
  assert.deepEqual(b.trim, [[1, 0, 9, 360, 585], [2, 9, 9, 369, 585], [3, 0, 9, 360, 585]]);
  assert.deepEqual(b.bleed[1], [2, 0, 0, 369, 594]);
});

// A small RGBA PNG: red at the left, half-transparent blue at the right.
function rgbaPNG(w = 8, h = 6) {
  const crc = (buf) => {
    let c = ~0;
    for (const b of buf) {
      c ^= b;
      for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
    }
    return ~c >>> 0;
  };
  const chunk = (type, body) => {
    const out = Buffer.alloc(12 + body.length);
    out.writeUInt32BE(body.length, 0);
    out.write(type, 4, 'latin1');
    body.copy(out, 8);
    out.writeUInt32BE(crc(out.subarray(4, 8 + body.length)), 8 + body.length);
    return out;
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  const raw = Buffer.alloc(h * (1 + 4 * w));
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) raw.set(x < w / 2 ? [220, 30, 30, 255] : [30, 30, 220, 128], y * (1 + 4 * w) + 1 + 4 * x);
  }
  const png = Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
  return `data:image/png;base64,${png.toString('base64')}`;
}

test('a black-and-white book embeds its pictures grey, without soft masks; a colour book keeps colour', async () => {
  const src = rgbaPNG();
  const make = (images) => ({
    title: 'Grey', author: 'Ann Lee', language: 'en', print: { images },
    elements: [{ id: 'c1', type: 'chapter', title: 'One', html: `<p>Before the picture.</p><figure class="image"><img src="${src}" alt=""></figure><p>After.</p>` }],
  });
  const list = (file) => sh('pdfimages', ['-list', file]).split('\n').slice(2).filter(Boolean).map((line) => line.trim().split(/\s+/));
  const grey = await writePDF(make('bw'), 'grey.pdf');
  assert.match(sh('qpdf', ['--check', grey.file]), /No syntax or stream encoding errors found/);
  const rows = list(grey.file);
  assert.ok(rows.length >= 1);
  assert.deepEqual(rows.map((r) => [r[2], r[5], r[6]]), rows.map(() => ['image', 'gray', '1']), 'grey, one channel, no smask');
  const colour = await writePDF(make('color'), 'colour.pdf');
  const crows = list(colour.file);
  assert.ok(crows.some((r) => r[2] === 'image' && r[5] === 'rgb'), 'a colour book keeps its colour picture');
  assert.ok(crows.some((r) => r[2] === 'smask'), 'and its transparency');
});

test('the generated 150,000-word book: sound, fonts embedded, text back, each picture once', { timeout: 180000 }, async () => {
  const book = generateBook({ pictures: 6, pictureBytes: 120_000 });
  const { file, result } = await writePDF(book, 'long.pdf');
  assert.match(sh('qpdf', ['--check', file]), /No syntax or stream encoding errors found/);
  const b = boxes(file);
  assert.equal(b.pages, result.pages.length);
  assert.ok(b.pages > 400, `${b.pages} pages`);
  assert.deepEqual(b.size[0], [360, 576]);
  assert.deepEqual(fontsOf(file).filter((f) => f.emb !== 'yes'), []);
  const text = sh('pdftotext', ['-f', '3', '-l', '3', file, '-']);
  assert.match(text, /Chapter 1/i);
  const words = sh('pdftotext', [file, '-']).split(/\s+/).filter((w) => /^[a-z]+[.,]?$/i.test(w)).length;
  assert.ok(words > 140000, `${words} words read back`);
  const images = sh('pdfimages', ['-list', file]).split('\n').slice(2).filter(Boolean);
  const distinct = new Set(book.elements.flatMap((el) => [...el.html.matchAll(/src="([^"]+)"/g)].map((m) => m[1])));
  assert.equal(images.length, distinct.size, 'each picture drawn once in this book, and listed once');
  const objects = new Set(images.map((line) => line.trim().split(/\s+/)[10]));
  assert.equal(objects.size, distinct.size, 'each distinct picture is one object');
});

test('a face with CFF outlines (an .otf file) is read as an embedded OpenType font', async () => {
  const { loadFamily } = await import('../../web/print/engine/faces.js');
  globalThis.OMBRY_FONT_EXT = { ...globalThis.OMBRY_FONT_EXT, opendyslexic: 'otf' };
  await loadFamily('opendyslexic');
  const layout = { W: 360, H: 576, pages: [{ ops: [{ op: 'text', x: 72, y: 100, t: 'Readable text', face: 'opendyslexic-regular', size: 12 }] }] };
  const file = join(dir, 'otf.pdf');
  writeFileSync(file, await pdf({ book: { title: 'OTF' } }, layout, {}));
  assert.match(sh('qpdf', ['--check', file]), /No syntax or stream encoding errors found/);
  assert.match(sh('pdffonts', [file]), /OpenDyslexic-Regular\S*\s+CID Type 0C \(OT\)\s+Identity-H\s+yes/);
  assert.equal(sh('pdftotext', [file, '-']).trim(), 'Readable text');
});
