import '../testing/dom.js';
import { afterEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { resetSeams, setSeams } from '../book/seams.js';
import { chooseSpread, elementPages, pageAtPlace, placeOf, printState, refreshHeaders, spreadInfo, spreadOf } from './preview.js';
import { fillHeaderSelect, hfSpread, renderHeaderPane } from './header-pane.js';
import { hfSettings } from './headers.js';

afterEach(() => {
  clearTimeout(printState.timer);
  Object.assign(printState, { printLayout: null, printModelCache: null, printSpread: 0, carried: null, designChosen: false });
  resetSeams();
});

// A layout of elements with the given page counts (after a title page),
// labelled i, ii, then 1, 2 … from the first chapter.
function fake(counts) {
  const pages = [{ el: 0, label: 'i' }, { el: -1, label: 'ii', blank: true }];
  const elements = [{ index: 0, id: 'e0', startPage: 0 }];
  counts.forEach((n, k) => {
    elements.push({ index: k + 1, id: `e${k + 1}`, startPage: pages.length });
    for (let i = 0; i < n; i++) pages.push({ el: k + 1 });
  });
  pages.forEach((p, i) => {
    if (i >= 2) p.label = String(i - 1);
  });
  return { layout: { pages, W: 360, H: 576 }, model: { elements } };
}

test('spreads: page 1 alone on the right, then pairs; the last may show a verso alone', () => {
  assert.deepEqual([0, 1, 2, 3, 4].map(spreadOf), [0, 1, 1, 2, 2]);
  const { layout } = fake([]);
  assert.equal(layout.pages.length, 2);
  assert.equal(spreadOf(1), 1, 'a two-page book: page 2 on the left of spread 1');
});

test('places: an element and how far into it; the page at a place in a new layout', () => {
  const { layout, model } = fake([10, 4]);
  assert.deepEqual(elementPages(layout, model, 1), { first: 2, last: 11 });
  const place = placeOf(layout, model, 6);
  assert.deepEqual(place, { index: 1, fraction: 0.45 });
  const shorter = fake([5, 4]);
  assert.equal(pageAtPlace(shorter.layout, shorter.model, place), 4);
  assert.equal(pageAtPlace(shorter.layout, shorter.model, { index: 9, fraction: 0 }), -1);
});

test('choosing the spread of a new layout', () => {
  const old = fake([80, 10]);
  // Reading page 57 of chapter 1 (its 56th page after the first).
  const before = { index: 1, offset: 56 };
  const longer = fake([90, 10]);
  const shorter = fake([30, 10]);
  const selected = 2;
  const cases = [
    ['same element, same offset', { ...longer, before }, spreadOf(2 + 56)],
    ['the element got shorter: its last page', { ...shorter, before }, spreadOf(2 + 29)],
    ['a jump: the selected element’s first page', { ...longer, before, jump: true }, spreadOf(92)],
    ['a carried place wins', { ...longer, before, carried: { index: 1, fraction: 0.5 } }, spreadOf(2 + 45)],
    ['a carried place elsewhere loses to a jump', { ...longer, before, jump: true, carried: { index: 1, fraction: 0.5 } }, spreadOf(92)],
    ['after a design is chosen: the shown element’s first page', { ...longer, before, designChosen: true, carried: { index: 2, fraction: 0 } }, spreadOf(2)],
  ];
  for (const [what, args, expected] of cases) assert.equal(chooseSpread({ selected, ...args }), expected, what);
  assert.ok(old);
});

test('the info line names the element, the pages, the count before page 1 and the trim', () => {
  setSeams({ currentBook: () => ({ elements: [{ type: 'title', title: '' }, { type: 'chapter', title: 'Salt' }, { type: 'chapter', title: '' }] }) });
  const { layout } = fake([3, 2]);
  assert.equal(spreadInfo(layout, 0, '5 × 8 in'), 'Title Page · Page i · 7 pages in all, 2 of them before page 1 · 5 × 8 in');
  assert.equal(spreadInfo(layout, 1, '5 × 8 in'), 'Salt · Pages ii and 1 · 7 pages in all, 2 of them before page 1 · 5 × 8 in');
  assert.equal(spreadInfo(layout, 3, '5 × 8 in'), 'Chapter 2 · Pages 4 and 5 · 7 pages in all, 2 of them before page 1 · 5 × 8 in');
});

test('the Header & Footer pane: preset cards, the custom grid, and the select of the book settings', () => {
  const book = { id: 'b', title: 'T', elements: [], print: {} };
  const steps = [];
  setSeams({
    currentBook: () => book,
    keepBookForUndo: () => steps.push('keep'),
    recordBookChange: () => steps.push('record'),
    persist: () => steps.push('persist'),
  });
  const pane = document.createElement('div');
  renderHeaderPane(pane);
  assert.equal(pane.querySelector('.hint').textContent, 'Print only. Headers and footers never appear on a chapter’s first page. Front and back matter show their own title.');
  assert.equal(pane.querySelector('.hf-card.selected').dataset.preset, 'centered', 'a book without a header shows the centred preset');
  pane.querySelector('[data-preset="footer"]').click();
  assert.deepEqual(book.print.header, { vh: 'none', rh: 'none', vf: 'author', rf: 'title', number: 'foot-outside', opening: true });
  assert.deepEqual(steps, ['keep', 'record', 'persist']);
  pane.querySelector('.hf-toggle').click();
  assert.equal(pane.querySelector('.hf-custom h4').textContent, 'Custom');
  const number = pane.querySelector('select[data-key="number"]');
  number.value = 'head-outside';
  number.dispatchEvent(new window.Event('change'));
  assert.equal(book.print.header.number, 'head-outside');
  assert.equal(pane.querySelector('.hf-custom h4').textContent, 'Custom (in use)');
  assert.equal(pane.querySelector('.hf-toggle').textContent, 'Hide Custom Settings');
  const select = fillHeaderSelect(document.createElement('select'));
  const last = select.options[select.options.length - 1];
  assert.deepEqual([last.textContent, last.disabled, last.selected], ['Custom (see Styles › Header & Footer)', true, true]);
  select.value = 'classic';
  select.onchange();
  assert.deepEqual(hfSettings(book.print.header), { vh: 'author', rh: 'title', vf: 'none', rf: 'none', number: 'head-outside', opening: true });
});

test('the small spread of a preset shows its words and numbers where the preset puts them', () => {
  const doc = new DOMParser().parseFromString(hfSpread({ vh: 'author', rh: 'chapter', vf: 'none', rf: 'none', number: 'head-outside', opening: true }), 'image/svg+xml');
  const texts = [...doc.querySelectorAll('text')].map((t) => [t.textContent, Number(t.getAttribute('y')) < 20 ? 'head' : 'foot']);
  assert.deepEqual(texts, [['AUTHOR', 'head'], ['2', 'head'], ['CHAPTER', 'head'], ['3', 'head']]);
  const foot = new DOMParser().parseFromString(hfSpread({ vh: 'none', rh: 'none', vf: 'title', rf: 'none', number: 'foot-center', opening: true }), 'image/svg+xml');
  const numbers = [...foot.querySelectorAll('text')].filter((t) => /\d/.test(t.textContent)).map((t) => t.getAttribute('text-anchor'));
  assert.deepEqual(numbers, ['start', 'middle'], 'beside a footer text the number goes to the corner');
});

test('a header change with the same top margin redraws the running heads without a new layout', async () => {
  const book = { id: 'b', title: 'Tide', author: 'Ann', elements: [], print: { top: 0.8, header: { vh: 'author', rh: 'title', number: 'foot-center' } } };
  setSeams({ currentBook: () => book });
  const redrawn = [];
  globalThis.OmbryPrint = { redecorate: (layout, header) => redrawn.push(header) || true };
  const { setEngineImporter } = await import('./print-ready.js');
  setEngineImporter(async () => ({ OmbryPrint: globalThis.OmbryPrint }));
  printState.printLayout = { pages: [], W: 360, H: 576 };
  printState.printModelCache = { margins: { top: 0.8 } };
  book.print.header = { vh: 'none', rh: 'none', vf: 'author', rf: 'title', number: 'foot-outside', opening: true };
  assert.equal(await refreshHeaders(), true, 'a typed top margin stays: only the heads are redrawn');
  assert.equal(redrawn.length, 1);
  delete book.print.top;
  book.print.header = { vh: 'none', rh: 'none', vf: 'none', rf: 'none', number: 'foot-center', opening: true };
  printState.printModelCache = { margins: { top: 0.7 } };
  assert.equal(await refreshHeaders(), false, 'the automatic top margin moved: a new layout is scheduled');
  assert.ok(printState.timer);
  setEngineImporter(null);
  delete globalThis.OmbryPrint;
});
