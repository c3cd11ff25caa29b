// Words in the print preview sit where the layout put them, as in the PDF:
// in the real program (whose canvas rounds advances at small sizes) the
// sample book and a generated book are laid out, every page is drawn on a
// canvas whose text calls are recorded, and the PDF is read by poppler.
// No two words may come closer than a thin space, no comma or full stop
// may stand off its word, and the preview's words start where poppler's do.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startMachine } from '../shell/harness.js';
import { generateBook } from '../../bench/generate-book.js';

let machine;
let s;
let dir;
before(async () => {
  execFileSync('sh', ['-c', 'command -v pdftotext'], { stdio: 'ignore' });
  dir = mkdtempSync(join(tmpdir(), 'tessary-words-'));
  machine = await startMachine();
  s = await machine.session([]);
});
after(async () => {
  await s?.end();
  await machine?.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// In the page: lays the book out, writes its PDF, draws every page on a
// canvas with fillText recorded, and gives each text operation its drawn
// start and end (the recorded calls of one operation spell its text).
const DRAW_AND_WRITE = `
  const [bookJSON] = args;
  const { setSeams } = await import('./book/seams.js');
  const { sampleBook } = await import('./book/sample.js');
  const { printReady, buildPrintLayout } = await import('./print/print-ready.js');
  const { FACES, measure } = await import('./print/engine/faces.js');
  const book = bookJSON ? JSON.parse(bookJSON) : sampleBook();
  setSeams({ currentBook: () => book });
  const engine = await printReady();
  const { model, layout } = await buildPrintLayout(book);
  const bytes = await engine.pdf(model, layout, { bleed: 0 });
  const proto = CanvasRenderingContext2D.prototype;
  const own = proto.fillText;
  let calls = [];
  proto.fillText = function fillText(t, x, y) {
    const m = this.getTransform();
    const w = this.measureText(t).width;
    calls.push({ t, x0: m.a * x + m.c * y + m.e, x1: m.a * (x + w) + m.c * y + m.e });
    return own.call(this, t, x, y);
  };
  const scale = 2;
  const pages = [];
  try {
    const canvas = document.createElement('canvas');
    layout.pages.forEach((page) => {
      calls = [];
      engine.drawPage(canvas, page, layout, scale);
      const px = scale * (globalThis.devicePixelRatio || 1);
      const ops = [];
      let c = 0;
      for (const op of page.ops) {
        if (op.op !== 'text') continue;
        let text = '';
        const first = calls[c];
        let last = first;
        while (c < calls.length && text.length < op.t.length) {
          last = calls[c++];
          text += last.t;
        }
        if (text !== op.t) throw new Error('drawn text out of step at ' + op.t);
        const f = FACES[op.face];
        const spacing = (op.ls || 0) * Array.from(op.t).length;
        ops.push({ t: op.t, y: op.y, size: op.size, deco: Boolean(op.deco), x: op.x, end: op.x + measure(f, op.t, op.size) * (op.sx || 1) + spacing, d0: first.x0 / px, d1: last.x1 / px });
      }
      pages.push(ops);
    });
  } finally {
    proto.fillText = own;
  }
  let bin = '';
  for (let k = 0; k < bytes.length; k += 0x8000) bin += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
  return { pdf: btoa(bin), pages, size: layout.size || model.style?.size || null, bodySize: engineSize(layout) };
  function engineSize(L) { return L.engine?.size ?? null; }
`;

// Poppler's words of each page with their boxes, line by line.
function popplerLines(file) {
  const xml = execFileSync('pdftotext', ['-bbox-layout', file, '-'], { encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 });
  const pages = [];
  for (const page of xml.split('<page ').slice(1)) {
    const lines = [];
    for (const line of page.split('<line ').slice(1)) {
      const words = [...line.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)]
        .map((m) => ({ x0: Number(m[1]), y0: Number(m[2]), x1: Number(m[3]), y1: Number(m[4]), t: m[5] }));
      if (words.length) lines.push(words);
    }
    pages.push(lines);
  }
  return pages;
}

const decode = (t) => t.replace(/&amp;/g, '&').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&apos;/g, "'");

function check(name, result) {
  const file = join(dir, `${name}.pdf`);
  writeFileSync(file, Buffer.from(result.pdf, 'base64'));
  const faults = [];
  const fault = (text) => {
    if (faults.length < 12) faults.push(text);
  };
  let bodyWords = 0;
  const starts = [];
  result.pages.forEach((ops, p) => {
    // Each operation is drawn where it was placed and as wide as it was measured.
    for (const op of ops) {
      if (Math.abs(op.d0 - op.x) > 0.25 || Math.abs(op.d1 - op.end) > 0.25) {
        fault(`page ${p + 1}: "${op.t}" drawn from ${op.d0.toFixed(2)} to ${op.d1.toFixed(2)}, placed from ${op.x.toFixed(2)} to ${op.end.toFixed(2)}`);
      }
    }
    // Words on one baseline: a placed space stays at least a thin space
    // wide when drawn; punctuation placed against its word stays there.
    const rows = new Map();
    for (const op of ops) {
      if (op.deco) {
        starts.push({ p, x: op.d0, y: op.y, t: op.t });
        continue;
      }
      const key = op.y.toFixed(2);
      if (!rows.has(key)) rows.set(key, []);
      rows.get(key).push(op);
    }
    for (const row of rows.values()) {
      row.sort((a, b) => a.x - b.x);
      // A placed gap over 0.145 em is a word space: letter spacing here is
      // at most 0.14 em, and no word space is narrower than a thin space.
      const spaced = (a, b) => b.x - a.end > 0.145 * Math.max(a.size, b.size);
      // Where the preview draws each piece (poppler's words begin at one).
      starts.push(...row.map((op) => ({ p, x: op.d0, y: op.y, t: op.t })));
      for (let k = 1; k < row.length; k++) {
        const a = row[k - 1];
        const b = row[k];
        const em = Math.max(a.size, b.size);
        const placed = b.x - a.end;
        const drawn = b.d0 - a.d1;
        if (/^[,.]/.test(b.t) && placed < 0.05 * em && drawn > 0.05 * em) fault(`page ${p + 1}: space drawn before "${b.t}" after "${a.t}" (${drawn.toFixed(2)} pt)`);
        if (spaced(a, b)) {
          bodyWords++;
          if (drawn < em / 6) fault(`page ${p + 1}: "${a.t}" and "${b.t}" drawn ${drawn.toFixed(2)} pt apart at ${em} pt`);
        }
      }
    }
  });
  // Poppler's words: none closer than a thin space on a line, none that
  // begins with a comma or full stop, and each begins where the preview
  // draws a word.
  const poppler = popplerLines(file);
  assert.equal(poppler.length, result.pages.length, 'poppler reads every page');
  let matched = 0;
  let words = 0;
  const unmatched = [];
  poppler.forEach((lines, p) => {
    const here = starts.filter((w) => w.p === p);
    for (const line of lines) {
      for (let k = 0; k < line.length; k++) {
        const w = line[k];
        const t = decode(w.t);
        const height = w.y1 - w.y0;
        // (Poppler also splits a word where the size changes, as between
        // small capitals and a full stop; only a gap is a fault.)
        if (/^[,.]/.test(t) && k > 0 && w.x0 - line[k - 1].x1 > height / 40) fault(`PDF page ${p + 1}: space before "${t}" after "${decode(line[k - 1].t)}"`);
        if (k > 0 && w.x0 - line[k - 1].x1 < height / 8 && w.y0 === line[k - 1].y0) {
          fault(`PDF page ${p + 1}: "${decode(line[k - 1].t)}" and "${t}" ${(w.x0 - line[k - 1].x1).toFixed(2)} pt apart`);
        }
        words++;
        if (here.some((s) => Math.abs(s.x - w.x0) < 0.5 && s.y > w.y0 && s.y < w.y1 + 1)) matched++;
        else if (unmatched.length < 8) unmatched.push(`p${p + 1} "${t}" at ${w.x0.toFixed(2)}`);
      }
    }
  });
  assert.deepEqual(faults, [], `${name}: words drawn out of place`);
  assert.ok(bodyWords > 500, `${name}: ${bodyWords} word spaces compared`);
  assert.ok(words > 500, `${name}: ${words} PDF words`);
  assert.ok(matched / words > 0.995, `${name}: ${matched} of ${words} PDF words begin where the preview draws a word (not: ${unmatched.join(', ')})`);
}

test('the sample book: preview words are drawn where the PDF has them, never touching, punctuation against its word', { timeout: 240000 }, async () => {
  check('sample', await s.runAsync(DRAW_AND_WRITE, ''));
});

test('a generated book of varied words: the same in the preview and the PDF', { timeout: 400000 }, async () => {
  const book = generateBook({ words: 12000, chapters: 4, pictures: 0 });
  check('generated', await s.runAsync(DRAW_AND_WRITE, JSON.stringify(book)));
});
