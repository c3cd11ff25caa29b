// The PDF writer on small hand-made layouts, read back with pdf-lib and
// zlib: page and trim boxes, text as glyph ids with the slant of stand-in
// italics, fonts corrected for CFF outlines, pictures once, document
// information, and pictures that could not be placed reported.
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync, deflateSync } from 'node:zlib';
import { PDFDocument, PDFName, PDFRawStream } from '../../vendor/pdf-lib.js';
import { FACES, loadFamily } from './faces.js';
import { pdf, FAUX_SLANT } from './pdf.js';

before(async () => {
  // The font catalogue tells the engine which families are OpenType files.
  globalThis.OMBRY_FONT_EXT = { ...globalThis.OMBRY_FONT_EXT, opendyslexic: 'otf' };
  for (const family of ['eb-garamond', 'libre-caslon-text', 'opendyslexic', 'ibm-plex-mono']) await loadFamily(family);
});

// A tiny RGB PNG, w × h pixels of one colour.
function png(w, h) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = ~0;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return ~c >>> 0;
  };
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'latin1');
    data.copy(out, 8);
    out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
  };
  const head = Buffer.alloc(13);
  head.writeUInt32BE(w, 0);
  head.writeUInt32BE(h, 4);
  head[8] = 8;
  head[9] = 2;
  const raw = Buffer.alloc((w * 3 + 1) * h, 0x80);
  for (let y = 0; y < h; y++) raw[y * (w * 3 + 1)] = 0;
  return new Uint8Array(Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', head), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]));
}

// Read back without pdf-lib stamping its own producer on loading.
const load = (bytes) => PDFDocument.load(bytes, { updateMetadata: false });
const text = (t, face, x = 72, y = 100, extra = {}) => ({ op: 'text', x, y, t, face, size: 11, ...extra });
const layoutOf = (pages) => ({ W: 360, H: 576, pages: pages.map((ops) => ({ ops })) });

async function contentOf(doc, index) {
  const page = doc.getPage(index);
  const contents = page.node.Contents();
  const refs = contents.asArray ? contents.asArray() : [contents];
  return refs.map((ref) => {
    const stream = doc.context.lookup(ref);
    const bytes = stream instanceof PDFRawStream ? stream.contents : stream.getContents();
    return inflateSync(Buffer.from(bytes)).toString('latin1');
  }).join('\n');
}

test('bleed: pages grow by the bleed on the outside edge, with trim and bleed boxes; none without bleed', async () => {
  const layout = layoutOf([[text('One', 'eb-garamond-regular')], [text('Two', 'eb-garamond-regular')], [text('Three', 'eb-garamond-regular')]]);
  const doc = await load(await pdf({ book: { title: 'B' } }, layout, { bleed: 9 }));
  const sizes = doc.getPages().map((p) => [p.getWidth(), p.getHeight()]);
  assert.deepEqual(sizes, [[369, 594], [369, 594], [369, 594]]);
  const trim = doc.getPages().map((p) => p.getTrimBox());
  assert.deepEqual(trim.map((b) => [b.x, b.y, b.width, b.height]), [[0, 9, 360, 576], [9, 9, 360, 576], [0, 9, 360, 576]]);
  assert.deepEqual(doc.getPage(1).getBleedBox(), { x: 0, y: 0, width: 369, height: 594 });
  // The verso's content moved right by the bleed, every page's up by it.
  assert.match(await contentOf(doc, 1), /Tm <[0-9a-f]+> Tj/);
  assert.match(await contentOf(doc, 1), / 81 485 Tm /);
  assert.match(await contentOf(doc, 2), / 72 485 Tm /);
  const plain = await load(await pdf({ book: {} }, layoutOf([[text('x', 'eb-garamond-regular')]]), { bleed: 0 }));
  assert.deepEqual([plain.getPage(0).getWidth(), plain.getPage(0).getHeight()], [360, 576]);
  assert.equal(plain.getPage(0).node.get(PDFName.of('TrimBox')), undefined);
  assert.equal(plain.getTitle(), 'Untitled');
  assert.equal(plain.getCreator(), 'Tessary');
  assert.equal(plain.getProducer(), 'Tessary');
});

test('text: glyph ids in batches, font and colour written only when they change, a stand-in italic slanted', async () => {
  const bi = FACES['libre-caslon-text-bolditalic'];
  assert.equal(bi.faux, true, 'the family has no bold italic file');
  const layout = layoutOf([[
    text('Ab', 'eb-garamond-regular', 10, 20),
    text('cd', 'eb-garamond-regular', 30, 20),
    text('Ef', 'eb-garamond-regular', 50, 20, { rgb: '#ff0000' }),
    { op: 'line', x1: 0, y1: 30, x2: 100, y2: 30, w: 0.5 },
    text('Bold', 'libre-caslon-text-bolditalic', 10, 40),
    text('Bold', 'libre-caslon-text-bold', 10, 60),
  ]]);
  const doc = await load(await pdf({ book: { title: 'T' }, lang: 'en' }, layout));
  const c = await contentOf(doc, 0);
  const blocks = c.split('\n').filter((l) => l.startsWith('q BT'));
  assert.equal(blocks.length, 2, 'the line closes the first text object');
  const first = c.slice(0, c.indexOf('ET Q'));
  assert.equal((first.match(/ Tf/g) || []).length, 1, 'one font change for three texts');
  assert.match(first, /1 0 0 rg/);
  const fk = FACES['eb-garamond-regular'].fk;
  const glyphsOf = (t) => [...t].map((ch) => fk.glyphForCodePoint(ch.codePointAt(0)));
  const hex = (t) => glyphsOf(t).map((g) => g.id.toString(16).padStart(4, '0')).join('');
  // "Ab" and "cd" share a baseline, font, size and colour: one array, the gap as a displacement.
  const tj = new RegExp(`1 0 0 1 10 556 Tm \\[<${hex('Ab')}> (-?[\\d.]+) <${hex('cd')}>\\] TJ`).exec(first);
  assert.ok(tj, first);
  const advance = glyphsOf('Ab').reduce((n, g) => n + (g.advanceWidth * 1000) / fk.unitsPerEm, 0);
  const x = 10 + (advance * 11) / 1000 - (Number(tj[1]) * 11) / 1000;
  assert.ok(Math.abs(x - 30) < 0.005, `the second text starts at ${x}`);
  assert.ok(first.includes(`Tm <${hex('Ef')}> Tj`), 'a change of colour starts a new array');
  assert.ok(c.includes(`1 0 ${FAUX_SLANT} 1 10 536 Tm`), 'the stand-in bold italic is slanted');
  assert.ok(c.includes('1 0 0 1 10 516 Tm'), 'the real bold is not');
  // The slanted bold italic and the bold are one embedded font.
  const fontsOnPage = doc.getPage(0).node.Resources().lookup(PDFName.of('Font')).keys();
  assert.equal(fontsOnPage.length, 2);
});

test('widened glyphs: the text matrix scales them, their letter spacing and the gaps between texts', async () => {
  const layout = layoutOf([[
    text('Ab', 'eb-garamond-regular', 10, 20, { sx: 1.018, ls: 0.2 }),
    text('cd', 'eb-garamond-regular', 30, 20, { sx: 1.018, ls: 0.2 }),
    text('Ef', 'eb-garamond-regular', 50, 20),
  ]]);
  const c = await contentOf(await load(await pdf({ book: {} }, layout)), 0);
  const fk = FACES['eb-garamond-regular'].fk;
  const hex = (t) => [...t].map((ch) => fk.glyphForCodePoint(ch.codePointAt(0)).id.toString(16).padStart(4, '0')).join('');
  const tj = new RegExp(`([\\d.]+) Tc\\s.*1\\.018 0 0 1 10 556 Tm \\[<${hex('Ab')}> (-?[\\d.]+) <${hex('cd')}>\\] TJ`, 's').exec(c);
  assert.ok(tj, c);
  // Character spacing and displacements are in the scaled text space.
  const tc = Number(tj[1]);
  assert.ok(Math.abs(tc * 1.018 - 0.2) < 0.001, `letter spacing ${tc}`);
  const advance = [...'Ab'].reduce((n, ch) => n + (fk.glyphForCodePoint(ch.codePointAt(0)).advanceWidth * 1000) / fk.unitsPerEm, 0);
  const x = 10 + ((advance * 11) / 1000 + 2 * tc - (Number(tj[2]) * 11) / 1000) * 1.018;
  assert.ok(Math.abs(x - 30) < 0.005, `the second text starts at ${x}`);
  // Text at its own width starts afresh, without the scale or the spacing.
  assert.match(c, new RegExp(`0 Tc\\s.*1 0 0 1 50 556 Tm <${hex('Ef')}> Tj`, 's'));
});

test('an OpenType font with CFF outlines is embedded as CIDFontType0 with a FontFile3 of subtype OpenType', async () => {
  const layout = layoutOf([[text('Readable', 'opendyslexic-regular'), text('Serif', 'eb-garamond-regular', 72, 140)]]);
  const doc = await load(await pdf({ book: {} }, layout));
  const ctx = doc.context;
  const fonts = doc.getPage(0).node.Resources().lookup(PDFName.of('Font'));
  const seen = {};
  for (const key of fonts.keys()) {
    const type0 = fonts.lookup(key);
    const cid = ctx.lookup(type0.get(PDFName.of('DescendantFonts'))).lookup(0);
    const descriptor = ctx.lookup(cid.get(PDFName.of('FontDescriptor')));
    const name = type0.get(PDFName.of('BaseFont')).asString();
    seen[/OpenDyslexic/i.test(name) ? 'otf' : 'ttf'] = {
      subtype: cid.get(PDFName.of('Subtype')).asString(),
      map: Boolean(cid.get(PDFName.of('CIDToGIDMap'))),
      file2: Boolean(descriptor.get(PDFName.of('FontFile2'))),
      file3: descriptor.get(PDFName.of('FontFile3')) ? ctx.lookup(descriptor.get(PDFName.of('FontFile3'))).dict.get(PDFName.of('Subtype')).asString() : null,
    };
  }
  assert.deepEqual(seen.otf, { subtype: '/CIDFontType0', map: false, file2: false, file3: '/OpenType' });
  assert.deepEqual(seen.ttf, { subtype: '/CIDFontType2', map: true, file2: true, file3: null });
});

test('each font file, deflated beside the writing, reads back as its own face\'s file', async () => {
  const faces = ['eb-garamond-regular', 'eb-garamond-bold', 'opendyslexic-regular'];
  const layout = layoutOf([faces.map((face, k) => text('Same words', face, 72, 100 + 30 * k)), [text('Again', 'eb-garamond-bold')]]);
  const doc = await load(await pdf({ book: {} }, layout));
  const ctx = doc.context;
  const files = {};
  for (const index of [0, 1]) {
    const fonts = doc.getPage(index).node.Resources().lookup(PDFName.of('Font'));
    for (const key of fonts.keys()) {
      const type0 = fonts.lookup(key);
      const cid = ctx.lookup(type0.get(PDFName.of('DescendantFonts'))).lookup(0);
      const descriptor = ctx.lookup(cid.get(PDFName.of('FontDescriptor')));
      const stream = ctx.lookup(descriptor.get(PDFName.of('FontFile2')) || descriptor.get(PDFName.of('FontFile3')));
      assert.equal(stream.dict.get(PDFName.of('Filter')).asString(), '/FlateDecode');
      const name = type0.get(PDFName.of('BaseFont')).asString();
      const face = /OpenDyslexic/i.test(name) ? 'opendyslexic-regular' : /Bold/i.test(name) ? 'eb-garamond-bold' : 'eb-garamond-regular';
      files[face] = inflateSync(Buffer.from(stream.contents));
    }
  }
  assert.deepEqual(Object.keys(files).sort(), [...faces].sort());
  for (const face of faces) assert.ok(Buffer.from(FACES[face].bytes).equals(files[face]), face);
});

test('pictures are embedded once; a picture that cannot be placed is reported, not dropped in silence', async () => {
  const images = { a: { aspect: 2, bytes: png(4, 2), type: 'image/png' } };
  const pic = { op: 'image', key: 'a', x: 10, y: 10, w: 40, h: 20 };
  const warned = [];
  const layout = layoutOf([[pic, { ...pic, y: 50 }], [pic, { ...pic, key: 'gone' }]]);
  const doc = await load(await pdf({ images, book: {} }, layout, { warn: (keys) => warned.push(...keys) }));
  const xobjects = new Set();
  for (const page of doc.getPages()) {
    const dict = page.node.Resources().lookup(PDFName.of('XObject'));
    for (const key of dict.keys()) xobjects.add(dict.get(key).toString());
  }
  assert.equal(xobjects.size, 1, 'one picture object for three uses');
  assert.deepEqual(warned, ['gone']);
  const c = await contentOf(doc, 0);
  assert.match(c, /q 40 0 0 20 10 546 cm \/Im1 Do Q/);
});

test('clips, boxes and shapes are drawn as closed paths', async () => {
  const images = { a: { aspect: 1, bytes: png(2, 2), type: 'image/png' } };
  const layout = layoutOf([[
    { op: 'image', key: 'a', x: 10, y: 10, w: 40, h: 40, clip: { shape: 'circle', x: 10, y: 10, w: 40, h: 40, r: 20 } },
    { op: 'rrect', x: 0, y: 100, w: 50, h: 20, r: 2, fill: 0.95 },
    { op: 'rrect', x: 0, y: 130, w: 50, h: 20, r: 0, fill: 0.9, noStroke: true, rgbFill: '#3f7d4f' },
    { op: 'shape', kind: 'diamond', cx: 100, cy: 100, r: 10, w: 1.1, rgb: '#9e2b25' },
  ]]);
  const c = await contentOf(await load(await pdf({ images, book: {} }, layout)), 0);
  assert.match(c, /^q 30 566 m .* c h W n 40 0 0 40 10 526 cm \/Im1 Do Q$/m);
  assert.match(c, /^q 0\.95 g 0\.6 w 0 G 2 476 m .* h B Q$/m);
  assert.match(c, /^q 0\.247 0\.49 0\.31 rg 0 426 50 20 re f Q$/m);
  assert.match(c, /^q 1\.1 w 0\.62 0\.169 0\.145 RG 100 486 m 110 476 l 100 466 l 90 476 l h S Q$/m);
});

test('a face whose space is an empty glyph at the end of its glyph table (IBM Plex Mono) embeds and writes', async () => {
  const f = FACES['ibm-plex-mono-regular'];
  const space = f.fk.glyphForCodePoint(32);
  const offsets = f.fk.loca.offsets;
  assert.deepEqual([offsets[space.id], offsets[space.id + 1]], [offsets.at(-1), offsets.at(-1)], 'no outline, at the very end');
  assert.equal(space.advanceWidth, 600, 'its metrics read without failing');
  const doc = await load(await pdf({ book: {} }, layoutOf([[text('a b', 'ibm-plex-mono-regular')]])));
  const ids = ['a', ' ', 'b'].map((ch) => f.fk.glyphForCodePoint(ch.codePointAt(0)).id.toString(16).padStart(4, '0')).join('');
  assert.ok((await contentOf(doc, 0)).includes(`<${ids}> Tj`));
});
