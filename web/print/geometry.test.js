import { afterEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { resetSeams, setSeams } from '../book/seams.js';
import { DEFAULT_STYLE, resetStyleSeams, setStyleSeams } from '../render/style-seam.js';
import { beginOn, headingSink, printBodyFit, printGeometry } from './geometry.js';
import { bleedIn, bleedKind, kdpGutter, lengthText, marginMin, printPrefs, units } from './settings.js';
import { POPULAR_TRIMS, TRIMS, trimOf, trimShort, trimText } from './trims.js';
import { hfPresetOf, hfSettings } from './headers.js';

afterEach(() => {
  resetSeams();
  resetStyleSeams();
});

const garamond = { ...DEFAULT_STYLE, body: "'EB Garamond', Garamond, Georgia, serif" };
const bookWith = (print, fields = {}) => ({ title: 'T', elements: [], print, ...fields });
const near = (a, b, msg) => assert.ok(Math.abs(a - b) < 0.001, `${msg}: ${a} ≠ ${b}`);

test('the worked values for EB Garamond over the trims', () => {
  const rows = [
    ['4x6', 0.875, 0.5, 0.55, 0.55, 10, 12.667],
    ['5x8', 0.875, 0.5, 0.7, 0.7, 11, 14],
    ['5.5x8.5', 0.875, 0.5, 0.7, 0.7, 11.5, 14.667],
    ['6x9', 0.875, 0.7, 0.7, 0.7, 12, 15.333],
    ['8.5x11', 1, 0.8, 0.7, 0.7, 12.5, 16],
    ['lp-6x9', 0.875, 0.6, 0.7, 0.7, 16, 21.44],
  ];
  for (const [trim, inside, outside, top, bottom, size, leading] of rows) {
    const g = printGeometry(bookWith({ trim }), garamond);
    assert.deepEqual(g.margins, { top, bottom, inside, outside }, trim);
    assert.equal(g.fontSize, size, trim);
    near(g.leading, leading, trim);
  }
});

test('other families fit their x-height, and sizes stay on quarter points', () => {
  const cases = [
    // Libre Baskerville's large x-height hits the 9.5 pt floor; leading is capped at 1.45 × size.
    ["'Libre Baskerville', Georgia, serif", '5x8', 9.5, 13.775],
    // Lora (x-height 0.5): 9 pt clamps to 9.5, leading 3.1 × 0.5 × 9.5 = 14.725 capped to 13.775.
    ["'Lora', Georgia, serif", '6x9', 10.5, 15.087],
    // A capitals-only family's x-height is no guide: 10.5 pt on 1.34.
    ["'Cinzel', Georgia, serif", '5x8', 10.5, 14.07],
  ];
  for (const [body, trim, size, leading] of cases) {
    const g = printGeometry(bookWith({ trim }), { ...DEFAULT_STYLE, body });
    assert.equal(g.fontSize, size, body);
    near(g.leading, leading, body);
  }
  for (const fontAdj of [-2, -1.1, 0.3, 1.75]) {
    const g = printGeometry(bookWith({ trim: '5.25x8', fontAdj }), { ...DEFAULT_STYLE, body: "'Crimson Pro', Georgia, serif" });
    assert.equal(g.fontSize * 4, Math.round(g.fontSize * 4), `fontAdj ${fontAdj}`);
  }
  assert.deepEqual(printBodyFit('crimson-pro'), [11, 14.5]);
  // A capitals-only face's x-height says nothing about its size.
  assert.deepEqual(printBodyFit('bebas-neue').map((v) => Math.round(v * 1000) / 1000), [10.5, 14.07]);
  assert.deepEqual(printBodyFit('manrope').map((v) => Math.round(v * 1000) / 1000), [9.5, 13.775]);
});

test('the book’s paperback font wins over the design’s body font', () => {
  const g = printGeometry(bookWith({}, { fonts: { printBody: 'eb-garamond' } }), DEFAULT_STYLE);
  assert.equal(g.fontSize, 11);
  const unknown = printGeometry(bookWith({}, { fonts: { printBody: 'no-such-font' } }), DEFAULT_STYLE);
  assert.equal(unknown.fontSize, 9.5, 'a font the catalogue lacks falls back to the design');
});

test('line spacing follows the adjustment, and lines never overlap however far it goes down', () => {
  const at = (leadAdj, style = garamond, trim = '5x8') => printGeometry(bookWith({ trim, leadAdj }), style);
  near(at(3).leading, 14 * 1.09, 'leadAdj 3');
  near(at(-4).leading, 14 * 0.88, 'leadAdj −4');
  // Typed values reach −12: the leading stays at 1.05 × the size for every kind of design.
  const accessible = { ...garamond, accessible: true };
  for (const [style, trim] of [[garamond, '5x8'], [garamond, 'lp-6x9'], [accessible, '5x8'], [accessible, 'lp-7x10']]) {
    const g = at(-12, style, trim);
    near(g.leading, 1.05 * g.fontSize, `${trim}${style.accessible ? ', accessible' : ''}`);
  }
  near(at(0, accessible).leading, (10.5 + 0.5) * 1.5, 'accessible designs take 1.5 × the size');
});

test('margins: automatic ones follow the running heads, typed ones stay', () => {
  const heads = printGeometry(bookWith({ header: { vh: 'author', rh: 'title', number: 'foot-center' } }), garamond);
  const none = printGeometry(bookWith({ header: { vh: 'none', rh: 'none', number: 'foot-outside' } }), garamond);
  const numberOnTop = printGeometry(bookWith({ header: { vh: 'none', rh: 'none', number: 'head-outside' } }), garamond);
  assert.equal(heads.margins.top, 0.7);
  near(none.margins.top, 0.48, 'nothing in the head');
  assert.equal(numberOnTop.margins.top, 0.7);
  const typed = printGeometry(bookWith({ top: 0.9, header: { vh: 'none', rh: 'none', number: 'none' } }), garamond);
  assert.equal(typed.margins.top, 0.9);
  assert.equal(printGeometry(bookWith({ inside: '1.25', outside: '' }), garamond).margins.inside, 1.25);
  assert.equal(printGeometry(bookWith({ inside: '1.25', outside: '' }), garamond).margins.outside, 0.5);
  // Values no pane could set are kept within the limits, so the text column never vanishes.
  const wild = printGeometry(bookWith({ inside: 9, outside: -3 }), garamond);
  assert.deepEqual([wild.margins.inside, wild.margins.outside], [1.5, 0.25]);
});

test('margin limits, gutters and bleed', () => {
  const book = bookWith({ header: { vh: 'none', rh: 'none', vf: 'none', rf: 'none', number: 'head-outside' } });
  assert.deepEqual(['inside', 'outside', 'top', 'bottom'].map((k) => marginMin(k, book)), [0.375, 0.25, 0.5, 0.375]);
  const footed = bookWith({ header: { vh: 'author', rh: 'none', vf: 'title', rf: 'none', number: 'none' } });
  assert.deepEqual([marginMin('top', footed), marginMin('bottom', footed)], [0.5, 0.5]);
  assert.deepEqual([100, 150, 151, 300, 600, 828, 829, 2000].map(kdpGutter), [0.375, 0.375, 0.5, 0.5, 0.75, 0.875, 0.875, 0.875]);
  const bleed = (print) => [bleedIn(bookWith(print)), bleedKind(bookWith(print))];
  assert.deepEqual(bleed({}), [0.125, 'kdp']);
  assert.deepEqual(bleed({ bleedSize: 3 / 25.4 }), [3 / 25.4, '3mm']);
  assert.deepEqual(bleed({ bleedSize: 0.2 }), [0.2, 'custom']);
  assert.deepEqual(bleed({ bleedSize: 0.6 }), [0.125, 'kdp']);
  assert.deepEqual(bleed({ bleedSize: 0 }), [0.125, 'kdp']);
  assert.deepEqual(bleed({ bleedCustom: true }), [0.125, 'custom']);
});

test('trims: the table, lookups and how they read in inches and millimetres', () => {
  const ids = TRIMS.flatMap((g) => g.sizes.map((s) => s.id));
  assert.equal(ids.length, 29);
  assert.equal(new Set(ids).size, 29);
  assert.ok(POPULAR_TRIMS.every((id) => TRIMS[0].sizes.some((s) => s.id === id)));
  assert.deepEqual(trimOf('6x9'), { id: '6x9', w: 6, h: 9, label: '6 × 9 in' });
  assert.deepEqual(trimOf('lp-7x10'), { id: 'lp-7x10', w: 7, h: 10, label: '7 × 10 in, large print', large: true });
  assert.deepEqual(trimOf('9x99'), { id: '5x8', w: 5, h: 8, label: '5 × 8 in' });
  const a5 = trimOf('a5');
  assert.equal(trimText(a5, 'in'), '148 × 210 mm (A5)');
  assert.equal(trimText(trimOf('6x9'), 'mm'), '152 × 229 mm');
  assert.equal(trimShort(trimOf('5.06x7.81'), 'in'), '5.06 × 7.81');
  assert.equal(trimShort(trimOf('5.06x7.81'), 'mm'), '129 × 198');
  const mmBook = bookWith({ units: 'mm' });
  setSeams({ currentBook: () => mmBook });
  assert.equal(units(), 'mm');
  assert.equal(trimText(trimOf('5x8')), '127 × 203 mm');
  assert.equal(lengthText(0.125), '3.2 mm');
  assert.equal(lengthText(0.5, 'in'), '0.5 in');
  assert.equal(lengthText(3 / 25.4, 'in'), '0.118 in');
});

test('reading the settings fills in the defaults and is never an edit', () => {
  const book = { title: 'No print yet', elements: [] };
  let edits = 0;
  setSeams({
    currentBook: () => book,
    persist: () => edits++,
    recordBookChange: () => edits++,
    keepBookForUndo: () => edits++,
  });
  const p = printPrefs();
  assert.equal(book.print, p);
  assert.deepEqual(
    { trim: p.trim, chapterBegin: p.chapterBegin, pageNumbering: p.pageNumbering, images: p.images, fontAdj: p.fontAdj, leadAdj: p.leadAdj },
    { trim: '5x8', chapterBegin: 'first', pageNumbering: 'first-chapter', images: 'bw', fontAdj: 0, leadAdj: 0 },
  );
  assert.equal(hfPresetOf(p.header), 'centered');
  printGeometry();
  units();
  bleedIn();
  marginMin('top');
  assert.equal(edits, 0);
});

test('header records: the current form, the older form and the presets', () => {
  assert.deepEqual(hfSettings({ vh: 'title', rh: 'chapter' }), { vh: 'title', rh: 'chapter', vf: 'none', rf: 'none', number: 'foot-center', opening: true });
  assert.equal(hfPresetOf({ layout: 'none' }), 'none');
  assert.deepEqual(hfSettings({ layout: 'bottom', verso: 'title' }), { vh: 'none', rh: 'none', vf: 'title', rf: 'title', number: 'foot-outside', opening: true });
  assert.equal(hfPresetOf({ layout: 'top' }), 'classic');
  assert.equal(hfPresetOf({ vh: 'author', rh: 'title', number: 'head-outside', opening: false }), 'custom');
});

test('the side each element begins on', () => {
  const el = (type, fields = {}) => ({ type, ...fields });
  const book = (chapterBegin, elements) => ({ elements, print: { chapterBegin } });
  const list = [
    el('title'), el('copyright'), el('dedication', { beginOn: 'left' }), el('toc'),
    el('chapter'), el('chapter'), el('part'), el('chapter'), el('chapter'), el('volume'), el('chapter'),
    el('fullimage', { image: 'data:image/png;base64,AA==', span: 'spread' }),
  ];
  const sides = (begin) => list.map((_, i) => beginOn(book(begin, list), i));
  assert.deepEqual(sides('first'), [
    'right', 'either', 'left', 'right',
    'right', 'either', 'right', 'right', 'either', 'right', 'either',
    'left',
  ]);
  assert.deepEqual(sides('every').slice(4, 11), ['right', 'right', 'right', 'right', 'right', 'right', 'right']);
  // A chapter whose element before it is missing counts as following a chapter.
  assert.equal(beginOn(book('first', [el('chapter'), el('chapter')]), 1), 'either');
  assert.equal(beginOn(book('first', [el('foreword'), el('chapter'), el('epilogue', { beginOn: 'either' })]), 2), 'either');
  assert.deepEqual(sides('any').slice(4, 11), ['either', 'either', 'either', 'either', 'either', 'right', 'either']);
});

test('heading sinkage follows the design’s space above the heading', () => {
  setStyleSeams({ baseStyle: () => ({ ...DEFAULT_STYLE, topSpace: 3 }), styleMods: () => ({}) });
  near(headingSink({ topSpace: 3 }), 0.2, 'the base design');
  near(headingSink({ topSpace: 4.5 }), 0.3, 'more space');
  assert.equal(headingSink({ topSpace: 30 }), 0.45);
  assert.equal(headingSink({ topSpace: 0.1 }), 0.04);
  setStyleSeams({ styleMods: () => ({ headingSize: 1.2 }) });
  near(headingSink({ topSpace: 3.6 }), 0.2, 'a larger heading size scales both');
});
