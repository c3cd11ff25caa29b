// The print preview and the PDF draw the same operations: in headless
// Chromium the fixture book is laid out and written as a PDF by the page,
// and pages are drawn on canvases; poppler renders the same pages of the
// PDF, and the two pictures of each page must agree (and differ from other
// pages', so the comparison can fail).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openPage } from '../browser/harness.js';

const DPI = 100;
let hasPoppler = true;
try {
  execFileSync('sh', ['-c', 'command -v pdftoppm'], { stdio: 'ignore' });
} catch {
  hasPoppler = false;
}

let session;
let dir;
before(async () => {
  // Set-up installs poppler: without it the set-up is broken, and the tests
  // say so instead of passing unseen.
  if (!hasPoppler) throw new Error('the preview and PDF comparison needs pdftoppm (Debian poppler-utils; tools/setup.sh installs it)');
  dir = mkdtempSync(join(tmpdir(), 'tessary-preview-'));
  session = await openPage();
});
after(async () => {
  await session?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// A binary PGM (P5) file as {w, h, data}.
function readPGM(buf) {
  let pos = 0;
  const token = () => {
    while (/\s/.test(String.fromCharCode(buf[pos]))) pos++;
    let s = '';
    while (!/\s/.test(String.fromCharCode(buf[pos]))) s += String.fromCharCode(buf[pos++]);
    return s;
  };
  assert.equal(token(), 'P5');
  const w = Number(token());
  const h = Number(token());
  token();
  pos++;
  return { w, h, data: buf.subarray(pos, pos + w * h) };
}

// Mean grey of 10 × 10 pixel blocks.
function blocks(img) {
  const n = 10;
  const out = [];
  for (let by = 0; by + n <= img.h; by += n) {
    for (let bx = 0; bx + n <= img.w; bx += n) {
      let sum = 0;
      for (let y = by; y < by + n; y++) for (let x = bx; x < bx + n; x++) sum += img.data[y * img.w + x];
      out.push(sum / (n * n));
    }
  }
  return out;
}

const difference = (a, b) => {
  const A = blocks(a);
  const B = blocks(b);
  let d = 0;
  for (let i = 0; i < Math.min(A.length, B.length); i++) d += Math.abs(A[i] - B[i]);
  return d / Math.min(A.length, B.length);
};

test('pages drawn on the canvas match the same pages of the PDF rendered by poppler', { timeout: 120000 }, async () => {
  const result = await session.page.evaluate(async (dpi) => {
    const { fixtureLayout } = await import('/testing/print-fixture.js');
    const { engine, model, layout } = await fixtureLayout(undefined, { forPdf: true });
    const bytes = await engine.pdf(model, layout, { bleed: 0 });
    // Pages with a display page, a chapter opening, body text with notes and a picture.
    const wanted = [];
    const kinds = (i) => layout.pages[i].ops.map((o) => o.op);
    wanted.push(model.elements.find((e) => e.type === 'title').startPage);
    wanted.push(model.elements.find((e) => e.type === 'chapter').startPage);
    wanted.push(layout.pages.findIndex((p) => p.fn.length > 0));
    wanted.push(layout.pages.findIndex((p, i) => kinds(i).includes('image') && kinds(i).includes('text') && !p.first));
    const pages = {};
    for (const i of new Set(wanted)) {
      const canvas = document.createElement('canvas');
      engine.drawPage(canvas, layout.pages[i], layout, dpi / 72);
      const g = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const grey = new Uint8Array(canvas.width * canvas.height);
      for (let k = 0; k < grey.length; k++) grey[k] = Math.round(0.299 * g[4 * k] + 0.587 * g[4 * k + 1] + 0.114 * g[4 * k + 2]);
      let bin = '';
      for (let k = 0; k < grey.length; k += 0x8000) bin += String.fromCharCode(...grey.subarray(k, k + 0x8000));
      pages[i] = { w: canvas.width, h: canvas.height, data: btoa(bin) };
    }
    let bin = '';
    for (let k = 0; k < bytes.length; k += 0x8000) bin += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
    // Grey pictures were deflated beside the layout (the picture pages below come from those bytes).
    const greys = Object.values(model.images).filter((pic) => pic.grey);
    const ahead = greys.length > 0 && greys.every((pic) => pic.greyDeflated);
    return { pdf: btoa(bin), pages, wanted: [...new Set(wanted)], count: layout.pages.length, ratio: window.devicePixelRatio, ahead };
  }, DPI);
  assert.equal(result.ratio, 1);
  assert.equal(result.ahead, true, 'grey pictures deflated ahead');
  assert.ok(result.wanted.every((i) => i >= 0), `pages found: ${result.wanted}`);
  const file = join(dir, 'fixture.pdf');
  writeFileSync(file, Buffer.from(result.pdf, 'base64'));
  // A black-and-white book: every picture one grey channel, none with a soft mask.
  const images = execFileSync('pdfimages', ['-list', file], { encoding: 'utf8' }).split('\n').slice(2).filter(Boolean).map((l) => l.trim().split(/\s+/));
  assert.ok(images.length > 0);
  assert.deepEqual([...new Set(images.map((r) => `${r[2]} ${r[5]} ${r[6]}`))], ['image gray 1']);
  const rendered = {};
  for (const i of result.wanted) {
    const out = join(dir, `p${i}`);
    execFileSync('pdftoppm', ['-r', String(DPI), '-gray', '-f', String(i + 1), '-l', String(i + 1), '-singlefile', file, out]);
    rendered[i] = readPGM(execFileSync('cat', [`${out}.pgm`]));
  }
  const canvasOf = (i) => {
    const p = result.pages[i];
    return { w: p.w, h: p.h, data: Buffer.from(p.data, 'base64') };
  };
  for (const i of result.wanted) {
    const a = canvasOf(i);
    const b = rendered[i];
    assert.deepEqual([a.w, a.h], [b.w, b.h], `page ${i + 1} sizes`);
    const same = difference(a, b);
    const others = result.wanted.filter((k) => k !== i).map((k) => difference(a, rendered[k]));
    assert.ok(same < 2.5, `page ${i + 1}: the canvas and the PDF differ by ${same.toFixed(2)} grey levels a block`);
    assert.ok(Math.min(...others) > 3 * same, `page ${i + 1}: other pages differ more (${others.map((d) => d.toFixed(2))} against ${same.toFixed(2)})`);
  }
});

test('a colour book keeps its pictures in colour in the PDF, their files made only then', { timeout: 60000 }, async () => {
  const result = await session.page.evaluate(async () => {
    const { fixtureLayout } = await import('/testing/print-fixture.js');
    const { engine, model, layout } = await fixtureLayout((book) => {
      book.print = { ...(book.print || {}), images: 'color' };
    });
    const pictures = Object.values(model.images).filter((pic) => pic.encode);
    const before = pictures.filter((pic) => pic.bytes).length;
    const bytes = await engine.pdf(model, layout, { bleed: 0 });
    let bin = '';
    for (let k = 0; k < bytes.length; k += 0x8000) bin += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
    return { pdf: btoa(bin), pictures: pictures.length, before };
  });
  assert.ok(result.pictures > 0, 'the fixture has pictures drawn on canvases');
  assert.equal(result.before, 0, 'no picture file is made for the pages on screen');
  const file = join(dir, 'colour.pdf');
  writeFileSync(file, Buffer.from(result.pdf, 'base64'));
  execFileSync('qpdf', ['--check', file], { encoding: 'utf8' });
  const images = execFileSync('pdfimages', ['-list', file], { encoding: 'utf8' }).split('\n').slice(2).filter(Boolean).map((l) => l.trim().split(/\s+/));
  assert.ok(images.some((r) => r[2] === 'image' && r[5] === 'rgb'), images.map((r) => r.join(' ')).join('\n'));
});

test('edge slices: each slice of an edge picture is embedded once, two pixels wide', { timeout: 60000 }, async () => {
  const b64 = await session.page.evaluate(async () => {
    await import('/print/print-ready.js').then((m) => m.printReady());
    const canvas = document.createElement('canvas');
    canvas.width = 300;
    canvas.height = 600;
    const g = canvas.getContext('2d');
    const grad = g.createLinearGradient(0, 0, 300, 0);
    grad.addColorStop(0, '#000');
    grad.addColorStop(1, '#fff');
    g.fillStyle = grad;
    g.fillRect(0, 0, 300, 600);
    const edge = (u0) => ({ op: 'edge', src: 'A', u0, u1: u0 + 0.01, x: 355, y: -9, w: 14, h: 594 });
    const layout = { W: 360, H: 576, pages: [{ ops: [edge(0.5)] }, { ops: [edge(0.49)] }, { ops: [edge(0.5)] }, { ops: [] }] };
    const bytes = await globalThis.OmbryPrint.pdf({ images: { 'edge:A': { canvas, bytes: null } }, book: {} }, layout, { bleed: 9 });
    let bin = '';
    for (let k = 0; k < bytes.length; k += 0x8000) bin += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
    return btoa(bin);
  });
  const file = join(dir, 'edges.pdf');
  writeFileSync(file, Buffer.from(b64, 'base64'));
  const rows = execFileSync('pdfimages', ['-list', file], { encoding: 'utf8' }).split('\n').slice(2).filter(Boolean).map((l) => l.trim().split(/\s+/));
  assert.deepEqual(rows.map((r) => [r[0], r[3], r[4]]), [['1', '2', '600'], ['2', '2', '600'], ['3', '2', '600']]);
  assert.equal(new Set(rows.map((r) => r[10])).size, 2, 'the repeated slice is one object');
});

// Renders to look at: set TESSARY_RENDERS to a folder and the pages of the
// next test are written there as PNG files as well.
const RENDERS = process.env.TESSARY_RENDERS || '';

test('a full-bleed spread, a bordered page, a table and a conversation: canvas and PDF agree, the bleed boxes are right', { timeout: 180000 }, async () => {
  const result = await session.page.evaluate(async (dpi) => {
    const { setSeams } = await import('/book/seams.js');
    const { printReady, buildPrintLayout } = await import('/print/print-ready.js');
    // A colourful landscape picture and a border picture with a clear middle.
    const picture = () => {
      const c = document.createElement('canvas');
      c.width = 1200;
      c.height = 600;
      const g = c.getContext('2d');
      const grad = g.createLinearGradient(0, 0, 1200, 0);
      grad.addColorStop(0, '#1d4e89');
      grad.addColorStop(0.5, '#f2c14e');
      grad.addColorStop(1, '#b33f40');
      g.fillStyle = grad;
      g.fillRect(0, 0, 1200, 600);
      g.fillStyle = '#ffffff';
      g.beginPath();
      g.arc(600, 300, 180, 0, 2 * Math.PI);
      g.fill();
      return c.toDataURL('image/jpeg', 0.9);
    };
    const frame = () => {
      const c = document.createElement('canvas');
      c.width = 500;
      c.height = 800;
      const g = c.getContext('2d');
      g.strokeStyle = '#2f5d50';
      g.lineWidth = 24;
      g.strokeRect(20, 20, 460, 760);
      return c.toDataURL('image/png');
    };
    const para = (n) => Array.from({ length: n }, (_, i) => `<p>Paragraph ${i + 1} of the harbour story, where the lamp was lit at dusk and the boats came in one by one across the grey water.</p>`).join('');
    const table = '<table data-header="1"><tbody><tr><td>Ship</td><td>Port</td><td>Tonnage</td></tr>'
      + '<tr><td>Marianne</td><td>Brest</td><td>1,200</td></tr><tr><td>Northern Light</td><td>Bergen, by way of the long coast road</td><td>860</td></tr>'
      + '<tr><td>Gull</td><td>Leith</td><td>95</td></tr></tbody></table>';
    const texts = '<div class="texts"><p class="time">Tuesday 7:12</p><p class="contact">Jonas:</p><p class="them">Are you at the harbour yet? The boats are coming in.</p>'
      + '<p class="me">Nearly. Save me a place by the lamp.</p><p class="status">Read</p><p class="them">Hurry!</p></div>';
    const book = {
      id: 'renders', title: 'Renders', author: 'Ann Lee', language: 'en', print: { images: 'color' },
      backgrounds: [{ id: 'fr', kind: 'border', image: frame(), applyTo: 'chapters', where: 'openings' }],
      edges: { on: true, mode: 'single', a: picture(), fit: 'fill', tbOn: true, tb: '#2f5d50' },
      elements: [
        { id: 'c1', type: 'chapter', title: 'The Table', html: para(2) + table + para(1) + texts + para(2) },
        { id: 'sp', type: 'fullimage', title: 'Harbour', html: '', image: picture(), span: 'spread', extent: 'bleed', scale: 'fill' },
        { id: 'c2', type: 'chapter', title: 'After', html: para(12) },
      ],
    };
    setSeams({ currentBook: () => book });
    const engine = await printReady();
    const { model, layout } = await buildPrintLayout(book);
    const flat = await engine.pdf(model, layout, { bleed: 0 });
    const bled = await engine.pdf(model, layout, { bleed: 9 });
    // A second layout of the same book reuses the rendered border and edge pictures.
    const again = await buildPrintLayout(book);
    const reused = ['bg:fr:recto', 'bg:fr:verso', 'edge:A'].map((k) => Boolean(model.images[k]?.canvas) && again.model.images[k]?.canvas === model.images[k].canvas);
    const el = (id) => model.elements.find((e) => e.id === id);
    const has = (i, f) => layout.pages[i].ops.some(f);
    const tablePage = layout.pages.findIndex((p, i) => has(i, (o) => o.op === 'rrect' && o.fill === 0.92));
    const textsPage = layout.pages.findIndex((p, i) => has(i, (o) => o.op === 'rrect' && o.rgbFill && o.x > layout.W / 3));
    const spread = layout.pages.findIndex((p, i) => has(i, (o) => o.op === 'image' && /#L$/.test(o.key)));
    const wanted = [...new Set([tablePage, textsPage, spread, spread + 1, el('c2').startPage])];
    const pages = {};
    const pngs = {};
    for (const i of wanted) {
      if (i < 0) continue;
      const canvas = document.createElement('canvas');
      engine.drawPage(canvas, layout.pages[i], layout, dpi / 72);
      pngs[i] = canvas.toDataURL('image/png');
      const g = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const grey = new Uint8Array(canvas.width * canvas.height);
      for (let k = 0; k < grey.length; k++) grey[k] = Math.round(0.299 * g[4 * k] + 0.587 * g[4 * k + 1] + 0.114 * g[4 * k + 2]);
      let bin = '';
      for (let k = 0; k < grey.length; k += 0x8000) bin += String.fromCharCode(...grey.subarray(k, k + 0x8000));
      pages[i] = { w: canvas.width, h: canvas.height, data: btoa(bin) };
    }
    const b64 = (bytes) => {
      let bin = '';
      for (let k = 0; k < bytes.length; k += 0x8000) bin += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
      return btoa(bin);
    };
    return {
      flat: b64(flat), bled: b64(bled), pages, pngs, wanted, spread, needsBleed: model.needsBleed, reused,
      frames: layout.pages.map((p) => p.frame || ''), c2: el('c2').startPage, c1: el('c1').startPage,
      edges: layout.pages.map((p) => p.ops.filter((o) => o.op === 'edge').map((o) => [o.src, o.u0, o.u1, o.x])),
    };
  }, DPI);
  assert.ok(result.wanted.every((i) => i >= 0), `pages found: ${result.wanted}`);
  assert.equal(result.needsBleed, true, 'a bleed spread needs the bleed');
  assert.deepEqual(result.reused, [true, true, true], 'rendered once, reused by the next layout');
  assert.equal(result.spread % 2, 1, 'the left half on a verso');
  assert.equal(result.frames[result.c2], 'picture', 'the chapter opening has its border');
  assert.equal(result.frames[result.c2 + 1], '', 'a border for openings only');
  const n = result.edges.length;
  assert.ok(result.edges.every((e) => e.length === 1), 'a painted edge strip on every page');
  assert.ok(Math.abs(result.edges[0][0][2] - 1) < 1e-9 && Math.abs(result.edges[n - 1][0][1]) < 1e-9, 'the first leaf shows the right end, the last the left');
  const flat = join(dir, 'renders.pdf');
  const bled = join(dir, 'renders-bleed.pdf');
  writeFileSync(flat, Buffer.from(result.flat, 'base64'));
  writeFileSync(bled, Buffer.from(result.bled, 'base64'));
  const first = result.spread + 1;
  const boxes = execFileSync('pdfinfo', ['-box', '-f', String(first), '-l', String(first + 1), bled], { encoding: 'utf8' });
  const box = (n, label) => new RegExp(`Page\\s+${n} ${label}:\\s+([\\d.]+)\\s+([\\d.]+)\\s+([\\d.]+)\\s+([\\d.]+)`).exec(boxes).slice(1).map(Number);
  assert.deepEqual(box(first, 'TrimBox'), [9, 9, 369, 585], 'the verso’s trim box starts after the bleed on its outside');
  assert.deepEqual(box(first + 1, 'TrimBox'), [0, 9, 360, 585], 'the recto’s at the spine');
  assert.deepEqual(box(first, 'BleedBox'), [0, 0, 369, 594]);
  if (RENDERS) mkdirSync(RENDERS, { recursive: true });
  for (const i of result.wanted) {
    const out = join(dir, `r${i}`);
    execFileSync('pdftoppm', ['-r', String(DPI), '-gray', '-f', String(i + 1), '-l', String(i + 1), '-singlefile', flat, out]);
    const b = readPGM(execFileSync('cat', [`${out}.pgm`]));
    const p = result.pages[i];
    const a = { w: p.w, h: p.h, data: Buffer.from(p.data, 'base64') };
    assert.deepEqual([a.w, a.h], [b.w, b.h], `page ${i + 1} sizes`);
    const same = difference(a, b);
    assert.ok(same < 2.5, `page ${i + 1}: the canvas and the PDF differ by ${same.toFixed(2)} grey levels a block`);
    if (RENDERS) {
      execFileSync('pdftoppm', ['-r', String(DPI), '-png', '-f', String(i + 1), '-l', String(i + 1), '-singlefile', bled, join(RENDERS, `pdf-${i + 1}`)]);
      writeFileSync(join(RENDERS, `canvas-${i + 1}.png`), Buffer.from(result.pngs[i].split(',')[1], 'base64'));
    }
  }
});

test('edge previews: 200 px high, captioned by kind; the dual shelf view interleaves the two pictures column by column', { timeout: 60000 }, async () => {
  const out = await session.page.evaluate(async () => {
    const { setSeams } = await import('/book/seams.js');
    const { drawEdgePreviews } = await import('/print/edges-pane.js');
    const plain = (colour) => {
      const c = document.createElement('canvas');
      c.width = 60;
      c.height = 600;
      const g = c.getContext('2d');
      g.fillStyle = colour;
      g.fillRect(0, 0, 60, 600);
      return c.toDataURL('image/png');
    };
    const book = { id: 'e', title: 'Edges', language: 'en', print: { images: 'color' }, printPageCount: 300, elements: [] };
    setSeams({ currentBook: () => book });
    const results = {};
    for (const [mode, extra] of [['single', {}], ['dual', { b: plain('#0000ff') }], ['series', { part: 2, of: 5 }], ['split', {}]]) {
      book.edges = { on: true, mode, a: plain('#ff0000'), ...extra };
      const box = document.createElement('div');
      document.body.append(box);
      await drawEdgePreviews(box, book);
      const canvases = [...box.querySelectorAll('canvas')];
      const row = (c) => {
        const d = c.getContext('2d').getImageData(0, 100, c.width, 1).data;
        return Array.from({ length: c.width }, (_, x) => (d[4 * x] > d[4 * x + 2] ? 'r' : 'b')).join('');
      };
      results[mode] = {
        captions: [...box.querySelectorAll('figcaption')].map((f) => f.textContent),
        sizes: canvases.map((c) => [c.width, c.height]),
        shelf: row(canvases[0]),
      };
    }
    return results;
  });
  const shelf = Math.round((200 * 300 * 0.002252) / 8);
  assert.deepEqual(out.single.captions, ['On the shelf']);
  assert.deepEqual(out.single.sizes, [[shelf, 200]]);
  assert.deepEqual(out.dual.captions, ['On the shelf', 'Fanned one way', 'Fanned the other way']);
  assert.deepEqual(out.dual.sizes.slice(1), [[124, 200], [124, 200]]);
  assert.match(out.dual.shelf.slice(0, 8), /^(rb){4}$/, 'columns alternate between the two pictures');
  assert.deepEqual(out.series.captions, ['On the shelf (book 2 of 5)', 'The whole series picture']);
  assert.deepEqual(out.split.captions, ['On the shelf']);
});

test('page contents compressed in a worker beside the page make the same PDF as compressed on the page', { timeout: 120000 }, async () => {
  // The same fixture written in this page (contents to the worker) and in a
  // page without workers (contents deflated on it).
  const write = (page) => page.evaluate(async () => {
    const { fixtureLayout } = await import('/testing/print-fixture.js');
    const { canDeflateBeside } = await import('/print/engine/deflate-pool.js');
    const { engine, model, layout } = await fixtureLayout();
    const bytes = await engine.pdf(model, layout, { bleed: 0 });
    let bin = '';
    for (let k = 0; k < bytes.length; k += 0x8000) bin += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
    return { pdf: btoa(bin), beside: canDeflateBeside(), pages: layout.pages.length };
  });
  const plain = await openPage();
  let without;
  try {
    await plain.page.evaluate(() => {
      globalThis.Worker = undefined;
    });
    without = await write(plain.page);
  } finally {
    await plain.close();
  }
  const withWorker = await write(session.page);
  assert.equal(withWorker.beside, true, 'the page compresses its contents in a worker');
  assert.equal(without.beside, false, 'a page without workers compresses them itself');
  // Uncompressed by qpdf, the two files hold the same objects (only their
  // dates differ, and the identifier qpdf gives each file).
  const open = (result, name) => {
    const file = join(dir, `${name}.pdf`);
    writeFileSync(file, Buffer.from(result.pdf, 'base64'));
    execFileSync('qpdf', ['--check', file], { encoding: 'utf8' });
    execFileSync('qpdf', ['--stream-data=uncompress', '--object-streams=disable', file, `${file}.raw`]);
    return execFileSync('cat', [`${file}.raw`], { encoding: 'latin1', maxBuffer: 256 * 1024 * 1024 }).replace(/\/(CreationDate|ModDate) \([^)]*\)|\/ID \[<[0-9a-f]+><[0-9a-f]+>\]/g, '');
  };
  const a = open(withWorker, 'beside');
  const b = open(without, 'on-page');
  assert.ok(withWorker.pages > 10 && / Tm /.test(a), 'the contents are there to compare');
  assert.ok(a === b, 'the same uncompressed PDF');
});

test('pictures decoded from their bytes are drawn as an image element draws them, turned as their camera says', { timeout: 60000 }, async () => {
  const out = await session.page.evaluate(async () => {
    const { rasterize, forgetPictures } = await import('/print/engine/pictures.js');
    const { bytesToDataURL } = await import('/ebook/data-url.js');
    const canvas = document.createElement('canvas');
    canvas.width = 40;
    canvas.height = 20;
    const g = canvas.getContext('2d');
    g.fillStyle = 'rgba(200, 30, 30, 0.6)';
    g.fillRect(0, 0, 20, 20);
    g.fillStyle = '#1e3cc8';
    g.fillRect(20, 0, 20, 20);
    const bytesOf = async (type) => new Uint8Array(await (await new Promise((resolve) => canvas.toBlob(resolve, type, 0.95))).arrayBuffer());
    // The JPEG again with an Exif orientation of 6: shown turned a quarter clockwise.
    const jpeg = await bytesOf('image/jpeg');
    const exif = [0xff, 0xe1, 0x00, 0x22, 0x45, 0x78, 0x69, 0x66, 0, 0, 0x4d, 0x4d, 0, 0x2a, 0, 0, 0, 8,
      0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0];
    const turned = new Uint8Array([...jpeg.subarray(0, 2), ...exif, ...jpeg.subarray(2)]);
    const sources = {
      png: bytesToDataURL(await bytesOf('image/png'), 'image/png'),
      jpeg: bytesToDataURL(jpeg, 'image/jpeg'),
      turned: bytesToDataURL(turned, 'image/jpeg'),
    };
    const draw = async (grey) => {
      forgetPictures();
      const result = {};
      for (const [name, src] of Object.entries(sources)) {
        const pic = await rasterize(src, { grey });
        const c = pic.canvas;
        result[name] = { w: c.width, h: c.height, px: [...c.getContext('2d').getImageData(0, 0, c.width, c.height).data] };
      }
      return result;
    };
    const results = {};
    const keep = globalThis.createImageBitmap;
    for (const grey of [false, true]) {
      let bitmaps = 0;
      globalThis.createImageBitmap = (...args) => {
        bitmaps++;
        return keep(...args);
      };
      try {
        const fromBytes = await draw(grey);
        globalThis.createImageBitmap = undefined;
        results[grey ? 'grey' : 'colour'] = { fromBytes, bitmaps, element: await draw(grey) };
      } finally {
        globalThis.createImageBitmap = keep;
      }
    }
    forgetPictures();
    return results;
  });
  for (const [mode, { fromBytes, bitmaps, element }] of Object.entries(out)) {
    assert.equal(bitmaps, 3, `${mode}: each picture decoded from its bytes`);
    for (const name of ['png', 'jpeg', 'turned']) {
      const a = fromBytes[name];
      const b = element[name];
      assert.deepEqual([a.w, a.h], [b.w, b.h], `${mode} ${name}: the same size`);
      const most = a.px.reduce((m, v, i) => Math.max(m, Math.abs(v - b.px[i])), 0);
      assert.ok(most <= 2, `${mode} ${name}: the same pixels (largest difference ${most})`);
    }
    assert.deepEqual([fromBytes.turned.w, fromBytes.turned.h], [20, 40], `${mode}: the turned picture stands upright`);
    // The top half of the turned picture is the blue one, whose grey or colour differs from the red.
    const top = fromBytes.turned.px.slice(0, 4);
    const bottom = fromBytes.turned.px.slice(-4);
    assert.ok(Math.abs(top[0] - bottom[0]) + Math.abs(top[2] - bottom[2]) > 20, `${mode}: the turned picture's halves differ`);
  }
});

test('a picture asked for again while it is being drawn (a layout begun while the pictures are made ready) is drawn once', async () => {
  const out = await session.page.evaluate(async () => {
    const { rasterize, forgetPictures } = await import('/print/engine/pictures.js');
    const { bytesToDataURL } = await import('/ebook/data-url.js');
    const canvas = document.createElement('canvas');
    canvas.width = 30;
    canvas.height = 10;
    canvas.getContext('2d').fillRect(0, 0, 15, 10);
    const bytes = new Uint8Array(await (await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'))).arrayBuffer());
    const src = bytesToDataURL(bytes, 'image/png');
    forgetPictures();
    const keep = globalThis.createImageBitmap;
    let bitmaps = 0;
    globalThis.createImageBitmap = (...args) => {
      bitmaps++;
      return keep(...args);
    };
    try {
      const [a, b] = await Promise.all([rasterize(src), rasterize(src)]);
      const c = await rasterize(src, { grey: false });
      return { bitmaps, same: a === b, other: c !== a, width: a.canvas.width };
    } finally {
      globalThis.createImageBitmap = keep;
      forgetPictures();
    }
  });
  assert.deepEqual(out, { bitmaps: 2, same: true, other: true, width: 30 });
});

// The print faces join the page's fonts only when pages are drawn: each
// face added has the browser shape all the page's text again, which a
// layout for a PDF or a page count has no use for.
test('a layout and its PDF give the page no fonts; drawing a page gives it the faces it draws with', async () => {
  // A page of its own: the tests above draw pages, which gives theirs the faces.
  const own = await openPage();
  const result = await own.page.evaluate(async () => {
    const { fixtureLayout } = await import('/testing/print-fixture.js');
    const printFaces = () => [...document.fonts].filter((f) => f.family.replace(/"/g, '').startsWith('OP-')).length;
    const { engine, model, layout } = await fixtureLayout();
    await engine.pdf(model, layout, { bleed: 0 });
    const afterPdf = printFaces();
    // A layout not made for a PDF leaves its grey pictures as they are (their deflating is the PDF's).
    const deflatedAhead = Object.values(model.images).some((pic) => pic.greyDeflated);
    const canvas = document.createElement('canvas');
    engine.drawPage(canvas, layout.pages[model.elements.find((e) => e.type === 'chapter').startPage], layout, 1);
    const afterDraw = printFaces();
    const loaded = Object.keys(engine.faces).length;
    await engine.facesForDrawing();
    return { afterPdf, afterDraw, loaded, readyAgain: printFaces(), deflatedAhead };
  }).finally(() => own.close());
  assert.equal(result.afterPdf, 0);
  assert.equal(result.deflatedAhead, false, 'grey pictures deflated only for a PDF layout');
  assert.ok(result.loaded > 0);
  assert.equal(result.afterDraw, result.loaded, 'every loaded face is there to draw with');
  assert.equal(result.readyAgain, result.loaded, 'asking again adds none twice');
  assert.deepEqual(own.errors, []);
});
