import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cleanInclude, nextOnly, showsIn } from './editions.js';

test('cleanInclude keeps known editions once, in their order', () => {
  const cases = [
    [' print , kindle ', 'print,kindle'],
    ['kindle,KINDLE,kindle,foo,,ebook', 'kindle,ebook'],
    ['', ''],
    [null, ''],
    ['web, pdf', ''],
  ];
  for (const [value, expected] of cases) assert.equal(cleanInclude(value), expected, String(value));
});

test('showsIn decides per target', () => {
  const targets = ['print', 'ebook', null, 'kindle', 'apple', 'kobo'];
  const cases = [
    // list, then expected for each target above
    ['', [true, true, true, true, true, true]],
    ['print,kindle', [true, true, true, true, false, false]],
    ['ebook', [false, true, true, true, true, true]],
    ['print', [true, false, false, false, false, false]],
    ['apple', [false, true, true, false, true, false]],
    ['print,ebook', [true, true, true, true, true, true]],
    ['bogus', [true, true, true, true, true, true]],
  ];
  for (const [list, expected] of cases) {
    assert.deepEqual(targets.map((t) => showsIn(list, t)), expected, `list "${list}"`);
  }
});

test('nextOnly follows the Include In menu', () => {
  const cases = [
    ['print,kindle', 'all', ''],
    ['', 'ebook', 'ebook'],
    ['ebook', 'ebook', ''],
    ['ebook,kindle', 'ebook', 'ebook'],
    ['kindle', 'print', 'print'],
    ['print', 'print', ''],
    ['', 'kindle', 'kindle'],
    ['kindle', 'apple', 'kindle,apple'],
    ['kindle,apple', 'kindle', 'apple'],
    ['kindle', 'kindle', ''],
    ['ebook', 'kobo', 'kobo'],
    ['print,nook', 'google', 'nook,google'],
  ];
  for (const [current, choice, expected] of cases) assert.equal(nextOnly(current, choice), expected, `${current} + ${choice}`);
});
