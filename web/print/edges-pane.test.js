import '../testing/dom.js';
import { afterEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { resetSeams, setSeams } from '../book/seams.js';
import { EDGE_COLOR, SE_HINT, SE_EBOOK_HINT, edgeGeometry, edgeSizeText, renderSpecialEdition, splitShare } from './edges-pane.js';

afterEach(() => resetSeams());

const book = (fields = {}) => ({
  id: 'b', title: 'Salt', language: 'en', print: { trim: '6x9' },
  elements: [
    { id: 't', type: 'title', title: '', html: '' },
    { id: 'c1', type: 'chapter', title: 'One', html: '<p>one two three</p>' },
    { id: 'c2', type: 'chapter', title: 'Two', html: '<p>four five six seven eight nine</p>' },
  ],
  ...fields,
});

test('edge geometry: pages from the last count (200 unknown, at least 24) times the paper, with the trim', () => {
  const cases = [
    // [printPageCount, paper, pages, thickness]
    [undefined, undefined, 200, 200 * 0.002252],
    [10, 'cream', 24, 24 * 0.0025],
    [301.4, 'color', 301, 301 * 0.002347],
    [320, 'nonsense', 320, 320 * 0.002252],
  ];
  for (const [count, paper, pages, thickness] of cases) {
    const g = edgeGeometry(book({ printPageCount: count, edges: { paper } }));
    assert.equal(g.pages, pages);
    assert.ok(Math.abs(g.thickness - thickness) < 1e-12);
    assert.deepEqual([g.w, g.h], [6, 9]);
  }
  assert.equal(edgeSizeText(edgeGeometry(book({ printPageCount: 200 }))),
    'Edge picture size for a designer: 0.450 × 9.000 in (135 × 2700 px), for 200 pages on white paper.');
});

test('the first book’s share of a split edge follows the word count, a half when unset', () => {
  assert.equal(splitShare(book({ edges: {} })), 0.5);
  assert.equal(splitShare(book({ edges: { splitAt: 'c2' } })), 3 / 9);
});

test('the pane: the hint, the switch, and switching on without picture or colour sets the colour', () => {
  const b = book({ editionLabel: 'Ebook' });
  let changes = 0;
  setSeams({ currentBook: () => b, keepBookForUndo: () => {}, recordBookChange: () => { changes++; }, persist: () => {} });
  const root = document.createElement('div');
  document.body.append(root);
  renderSpecialEdition(root, b);
  assert.equal(root.querySelector('.se-pane > .hint').textContent, SE_HINT + SE_EBOOK_HINT);
  assert.equal(root.querySelector('[data-key="mode"]'), null, 'no settings while the switch is off');
  const on = root.querySelector('[data-key="on"]');
  on.checked = true;
  on.dispatchEvent(new window.Event('change'));
  assert.equal(b.edges.on, true);
  assert.equal(b.edges.color, EDGE_COLOR);
  assert.equal(changes, 1);
  assert.deepEqual([...root.querySelectorAll('[data-key="mode"] option')].map((o) => o.textContent), ['One picture', 'Dual edge', 'Two books in one', 'Part of a series']);
  const mode = root.querySelector('[data-key="mode"]');
  mode.value = 'dual';
  mode.dispatchEvent(new window.Event('change'));
  assert.deepEqual([...root.querySelectorAll('.se-pic strong')].map((s) => s.textContent), ['Fanned one way', 'Fanned the other way']);
  assert.match(root.querySelector('.se-size').textContent, /for 200 pages on white paper\.$/);
  mode.value = 'split';
  root.querySelector('[data-key="mode"]').value = 'split';
  root.querySelector('[data-key="mode"]').dispatchEvent(new window.Event('change'));
  assert.deepEqual([...root.querySelectorAll('[data-key="splitAt"] option')].map((o) => o.value), ['', 'c1', 'c2'], 'the generated title page is not offered');
});
