// Design values from a book file are outside data: a value of the wrong
// kind or out of range never reaches the layout as NaN.
import '../testing/dom.js';
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { applyMods, customValue } from '../design/mods.js';
import { styleById } from '../design/styles.js';
import { printModel } from './model.js';
import { layout } from './engine/layout.js';

const book = (custom) => ({
  id: 'b', title: 'Salt', author: 'Ann Lee', language: 'en', styleId: 'longitude',
  styleMods: { longitude: { custom } },
  elements: [{ id: 'c1', type: 'chapter', title: 'One', html: '<p>The lamp was lit at dusk, and the boats came in.</p>' }],
});

test('custom heading values are checked by kind and range', () => {
  const cases = [
    ['bottomSpace', 'abc', undefined], ['bottomSpace', '1.5', 1.5], ['bottomSpace', 3, 3], ['bottomSpace', -4, undefined],
    ['bottomSpace', Infinity, undefined], ['numSize', {}, undefined], ['numSize', 1.2, 1.2], ['numWeight', 2000, undefined],
    ['topRule', 'yes', undefined], ['topRule', true, true], ['numFrame', 'circle', 'circle'], ['numFrame', 'hexagon', undefined],
    ['headAlign', 'left', 'left'], ['headAlign', '<b>', undefined], ['matterSpace', 'less', 'less'], ['matterSpace', 7, undefined],
  ];
  for (const [key, value, want] of cases) assert.equal(customValue(key, value), want, `${key} = ${JSON.stringify(value)}`);
  const design = styleById('longitude');
  const out = applyMods(design, { custom: { bottomSpace: 'abc', topSpace: null, numSize: 'big', headAlign: 'left' } });
  assert.equal(out.bottomSpace, design.bottomSpace ?? undefined, 'a malformed value leaves the design’s own');
  assert.equal(out.headAlign, 'left', 'a sound value is taken');
  assert.ok(Number.isFinite(out.numSize));
});

test('a book with malformed heading values lays out with every position a number', async () => {
  const b = book({ bottomSpace: 'abc', numSize: 'big', titleSize: [], topSpace: '' });
  const model = printModel(b, applyMods(styleById('longitude'), b.styleMods.longitude));
  const result = await layout(model);
  const numbers = [];
  for (const page of result.pages) {
    for (const op of page.ops) for (const k of ['x', 'y', 'w', 'h', 'size', 'x1', 'y1', 'x2', 'y2']) if (k in op) numbers.push(op[k]);
  }
  assert.ok(numbers.length > 10);
  assert.deepEqual(numbers.filter((n) => !Number.isFinite(n)), []);
  const withText = result.pages.filter((page) => page.ops.some((o) => o.op === 'text' && !o.deco));
  assert.equal(withText.length, 1, 'the text starts under its heading, not on a page after it');
});
