// Tables and text-message conversations in print, measured with IBM Plex
// Mono at 10 pt on 12 pt lines (every character 6 points wide).
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { prepare } from './engine.js';
import { run } from './layout.js';
import { columnWidths } from './tables.js';
import { bubbleLook, bubbleRadius } from './texts.js';
import { fixtureModel } from './fixture-model.js';

const MONO = { body: 'ibm-plex-mono', head: 'ibm-plex-mono', drop: 'ibm-plex-mono', num: 'ibm-plex-mono', note: 'ibm-plex-mono', sans: 'ibm-plex-mono' };
const model = (fields = {}) => fixtureModel({ fonts: MONO, fontSize: 10, leading: 12, hyphenate: false, style: { align: 'justify' }, ...fields });
const chapter = (blocks) => ({ index: 0, id: 'c0', type: 'chapter', bodyMatter: true, beginOn: 'either', blocks });

before(async () => {
  await prepare(model());
});

test('column widths: wants that fit share the rest; too wide, each keeps its least and the rest goes by want', () => {
  const close = (a, b) => a.every((v, i) => Math.abs(v - b[i]) < 1e-6);
  // Both fit: 40 + 2 × 4 and 20 + 2 × 4 wanted, 100 spare shared evenly.
  assert.ok(close(columnWidths([{ natural: 40, longest: 10 }, { natural: 20, longest: 20 }], 176, 4), [98, 78]));
  // Too wide: least = max(longest + pad, min(natural + pad, 0.28 × column)), capped at 1.6 × an even share.
  const w = columnWidths([{ natural: 400, longest: 30 }, { natural: 30, longest: 30 }], 200, 5);
  assert.ok(close(w, [56 + (200 - 56 - 40) * 1, 40]), `got ${w}`);
  // Even the least too wide: scaled down to the column.
  const tight = columnWidths([{ natural: 300, longest: 300 }, { natural: 300, longest: 300 }, { natural: 300, longest: 300 }], 90, 2);
  assert.ok(Math.abs(tight.reduce((a, b) => a + b, 0) - 90) < 1e-6);
});

test('a table draws its rules and grey header, and a table longer than the page repeats its header on the next', () => {
  const rows = [['Name', 'Port'], ...Array.from({ length: 60 }, (_, i) => [`Ship ${i}`, `Harbour ${i}`])];
  const m = model();
  m.elements = [chapter([{ type: 'table', rows, header: true }])];
  const E = run(m);
  const pages = E.pages.filter((p) => p.ops.some((o) => o.op === 'text' && o.t === 'Ship'));
  assert.ok(pages.length >= 2, 'the table runs over pages');
  for (const page of pages) {
    const head = page.ops.findIndex((o) => o.op === 'text' && o.t === 'Name');
    assert.ok(head >= 0, 'every page of the table starts with its header row');
    assert.ok(page.ops.some((o) => o.op === 'rrect' && o.fill === 0.92), 'the header row on grey');
    const texts = page.ops.filter((o) => o.op === 'text' && !o.deco);
    assert.ok(texts.every((o) => o.y <= E.bottom + 0.22 * E.lead + 0.5), 'no row below the text area');
  }
  const first = pages[0];
  const verticals = first.ops.filter((o) => o.op === 'line' && o.x1 === o.x2);
  assert.deepEqual([...new Set(verticals.map((o) => Math.round(o.x1)))].length, 3, 'rules at the left edge and after each column');
  const port = first.ops.find((o) => o.op === 'text' && o.t === 'Harbour');
  const name = first.ops.find((o) => o.op === 'text' && o.t === 'Ship');
  assert.ok(port.x > name.x + 40, 'cells of a row side by side, not one paragraph');
  assert.equal(port.y, name.y);
});

test('message bubbles: the author’s at the right, others at the left, none split over a page, white text on dark bubbles', () => {
  const items = [
    { kind: 'contact', html: 'Jonas:' },
    { kind: 'them', html: 'Are you coming to the harbour tonight?' },
    { kind: 'me', html: 'Yes' },
    { kind: 'status', html: 'Read' },
    { kind: 'time', html: '7:12' },
  ];
  const style = { align: 'justify', textStyle: { key: 'phone', fill: 'color', corners: 'round', me: '#0b84ff', them: '#e9e9eb', meText: '#ffffff', plainNames: true } };
  const m = model({ style });
  m.elements = [chapter([{ type: 'texts', items }])];
  const E = run(m);
  const ops = E.pages[0].ops;
  const boxes = ops.filter((o) => o.op === 'rrect');
  assert.equal(boxes.length, 2);
  const [them, me] = boxes;
  const x = E.pages[0].x;
  assert.ok(Math.abs(them.x - (x + 12)) < 1e-6, 'others at the left inset');
  assert.ok(Math.abs(me.x + me.w - (x + E.colW - 12)) < 1e-6, 'the author’s own at the right inset');
  assert.equal(me.fill, 0.35, 'a white-text bubble is dark grey in black and white');
  const yes = ops.find((o) => o.op === 'text' && o.t === 'Yes');
  assert.equal(yes.rgb, '#ffffff');
  assert.ok(yes.x > me.x && yes.x < me.x + me.w && yes.y > me.y && yes.y < me.y + me.h, 'the text inside its bubble');
  const name = ops.find((o) => o.op === 'text' && o.t === 'Jonas');
  assert.ok(name && name.x < x + 20 && name.gray === 0.4, 'the contact name at the left, without its colon, grey');
  const read = ops.find((o) => o.op === 'text' && o.t === 'Read');
  assert.ok(read.x > x + E.colW / 2, 'a status after the author’s message at the right');

  // A bubble that would cross the foot moves whole to the next page.
  const long = Array.from({ length: 60 }, (_, i) => ({ kind: i % 2 ? 'me' : 'them', html: `Message ${i} about the nets and the boats and the tide` }));
  const m2 = model({ style });
  m2.elements = [chapter([{ type: 'texts', items: long }])];
  const E2 = run(m2);
  assert.ok(E2.pages.length > 1);
  for (const page of E2.pages) {
    for (const box of page.ops.filter((o) => o.op === 'rrect')) assert.ok(box.y + box.h <= E2.bottom + 0.22 * E2.lead + 0.5, 'a bubble never crosses the foot');
  }
});

test('bubble looks by style, grey unless colour; corner radii', () => {
  const cases = [
    // [style, me, colour, look]
    [{ fill: 'color', me: '#d9fdd3', them: '#ffffff', outlineThem: true, meText: '#111111' }, false, false, { fill: 0.9, outline: true, white: false }],
    [{ fill: 'color', me: '#d9fdd3', them: '#ffffff', outlineThem: true, meText: '#111111' }, true, true, { fill: 0.8, outline: false, white: false, rgbFill: '#d9fdd3' }],
    [{ fill: 'outline' }, true, true, { fill: 0.86, outline: true, white: false }],
    [{ fill: 'none', rule: true }, true, false, null],
  ];
  for (const [t, me, colour, want] of cases) assert.deepEqual(bubbleLook(t, me, colour), want);
  assert.deepEqual([bubbleRadius('square', 10, 40), bubbleRadius('soft', 10, 40), bubbleRadius('round', 10, 40), bubbleRadius('round', 10, 12)], [2, 4.5, 9, 6]);
});

test('a picture flowing right narrows the next paragraph’s first lines on the right; a table after it starts below it', () => {
  const m = model();
  m.images = { pic: { aspect: 1, bytes: null, canvas: null } };
  const words = Array(40).fill('aaaaa').join(' ');
  m.elements = [chapter([
    { type: 'image', src: 'pic', size: 2, flow: 'right', kind: 'plain' },
    { type: 'p', html: words, role: '' },
    { type: 'table', rows: [['x', 'y']] },
  ])];
  const E = run(m);
  const page = E.pages[0];
  const img = page.ops.find((o) => o.op === 'image');
  assert.ok(Math.abs(img.x + img.w - (page.x + E.colW)) < 1e-6, 'the picture at the right edge');
  const firstLine = page.ops.filter((o) => o.op === 'text' && o.t === 'aaaaa');
  const top = Math.min(...firstLine.map((o) => o.y));
  const right = Math.max(...firstLine.filter((o) => o.y === top).map((o) => o.x + 30));
  assert.ok(right < img.x, 'the first line stops before the picture');
  const cell = page.ops.find((o) => o.op === 'text' && o.t === 'x');
  assert.ok(cell.y > img.y + img.h, 'the table starts below the picture');
});

test('the contents page: no page numbers in the first run, the chapters’ labels in the second', async () => {
  const { layout } = await import('./layout.js');
  const m = model();
  m.elements = [
    { index: 0, id: 'toc', type: 'toc', beginOn: 'either', head: { title: 'Contents' }, tocEntries: [{ id: 'c1', text: 'Harbour', level: 0 }, { id: 'c2', text: 'Lamp', level: 0 }] },
    { index: 1, id: 'c1', type: 'chapter', bodyMatter: true, isStart: true, beginOn: 'either', blocks: [{ type: 'p', html: 'aaaaa', role: '' }] },
    { index: 2, id: 'c2', type: 'chapter', bodyMatter: true, beginOn: 'either', blocks: [{ type: 'p', html: 'bbbbb', role: '' }] },
  ];
  const first = run(m);
  const numbersOf = (E) => E.pages[0].ops.filter((o) => o.op === 'text' && /^[0-9ivx]+$/.test(o.t) && !o.deco).map((o) => o.t);
  assert.deepEqual(numbersOf(first), []);
  const result = await layout(m);
  assert.deepEqual(numbersOf(result.engine), ['1', '2']);
});

test('a table row taller than a page is set in bands page after page, never below the text area', () => {
  const tall = Array.from({ length: 400 }, (_, i) => `line${i}`).join(' ');
  const m = model();
  m.elements = [chapter([{ type: 'table', rows: [['Head', 'More'], ['x', tall]], header: true }])];
  const E = run(m);
  const withCells = E.pages.filter((p) => p.ops.some((o) => o.op === 'text' && /^line/.test(o.t)));
  assert.ok(withCells.length >= 2, 'the row runs over pages');
  for (const page of withCells) {
    for (const o of page.ops) {
      if (o.op === 'text' && !o.deco) assert.ok(o.y <= E.bottom + 0.22 * E.lead + 0.5, `text at ${o.y}`);
      if (o.op === 'line') assert.ok(Math.max(o.y1, o.y2) <= E.bottom + 0.22 * E.lead + 0.5, `rule at ${Math.max(o.y1, o.y2)}`);
    }
    assert.ok(page.ops.some((o) => o.op === 'text' && o.t === 'Head'), 'the header row on every page');
  }
  const seen = new Set(withCells.flatMap((p) => p.ops.filter((o) => o.op === 'text' && /^line/.test(o.t)).map((o) => o.t)));
  assert.equal(seen.size, 400, 'every word of the row printed');
});
