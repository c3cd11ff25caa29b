import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  DEFAULT_CPP, charsPerPage, clampPage, columnPitch, hashText, jumpTarget, pageMemory, pageOfPlace, pagesOf, partAtPage,
  partOfIndex, placeAt, recomputeStarts, recordMeasure, textLength, windowAround, windowPages,
} from './preview-pages.js';

test('hashText: djb2 over UTF-16 code units, wrapped to 32 bits, base 36 and the length', () => {
  // Worked out independently (Python over the UTF-16 code units).
  const vectors = [
    ['', '45h:0'],
    ['a', '3t3a:1'],
    ['hello', '4bj995:5'],
    ['<p>Hello, world.</p>', '1hxiu6:20'],
    ['é😀', '38eju3:3'],
    ['x'.repeat(1000), '16i783p:1000'],
  ];
  for (const [text, hash] of vectors) assert.equal(hashText(text), hash, JSON.stringify(text.slice(0, 20)));
  // Never negative, whatever the wrap.
  assert.match(hashText('\uffff'.repeat(50)), /^[0-9a-z]+:50$/);
});

test('text length leaves out tags, data URLs inside them included', () => {
  const picture = `<img src="data:image/png;base64,${'A'.repeat(5000)}" alt="x"/>`;
  assert.equal(textLength(`<p>Hello <em>world</em>.</p>${picture}`), 'Hello world.'.length);
  assert.equal(textLength('a < b'), 5, 'a "<" never closed is text');
  assert.equal(textLength('&amp;'), 5);
  assert.equal(textLength(''), 0);
});

const part = (key, chars, index = 0) => ({ key, chars, index });

test('page counts: estimated from the layout’s measured rate until measured themselves', () => {
  const memory = pageMemory();
  const a = part('L/a', 2300);
  const b = part('L/b', 4000);
  const tiny = part('L/t', 0);
  // Nothing measured yet: 1100 characters a page, rounded up, at least 1.
  assert.equal(charsPerPage(memory, 'L'), DEFAULT_CPP);
  assert.equal(pagesOf(a, memory, 'L'), 3);
  assert.equal(pagesOf(tiny, memory, 'L'), 1);
  // Part a takes 5 pages: the rate becomes 460 characters a page.
  recordMeasure(memory, 'L', a, 5);
  assert.equal(pagesOf(a, memory, 'L'), 5);
  assert.equal(pagesOf(b, memory, 'L'), Math.ceil(4000 / 460));
  // Measuring a part again corrects its count but not the rate.
  recordMeasure(memory, 'L', a, 6);
  assert.equal(pagesOf(a, memory, 'L'), 6);
  assert.equal(charsPerPage(memory, 'L'), 460);
  // Another layout has its own rate.
  assert.equal(charsPerPage(memory, 'M'), DEFAULT_CPP);
});

test('starts are running sums of the counts; a laid-out part’s own count wins', () => {
  const memory = pageMemory();
  const parts = [part('L/0', 1000), part('L/1', 3000), part('L/2', 500)];
  assert.deepEqual(recomputeStarts(parts, memory, 'L'), { starts: [0, 1, 4], count: 5 });
  assert.deepEqual(recomputeStarts(parts, memory, 'L', (k) => (k === 1 ? 7 : undefined)), { starts: [0, 1, 8], count: 9 });
  assert.deepEqual(recomputeStarts([], memory, 'L'), { starts: [], count: 1 });
});

test('pages and parts: clamping, finding the part of a page, the window around a part', () => {
  for (const [page, count, want] of [[-3, 10, 0], [4.7, 10, 4], [99, 10, 9], [NaN, 10, 0], [5, 0, 0]]) {
    assert.equal(clampPage(page, count), want, `${page} of ${count}`);
  }
  const starts = [0, 3, 3, 8];
  assert.deepEqual([0, 2, 3, 7, 8, 50].map((p) => partAtPage(starts, p)), [0, 0, 2, 2, 3, 3]);
  assert.deepEqual(windowAround(0, 5), { lo: 0, hi: 1 });
  assert.deepEqual(windowAround(2, 5), { lo: 1, hi: 3 });
  assert.deepEqual(windowAround(4, 5), { lo: 3, hi: 4 });
  assert.deepEqual(windowAround(9, 1), { lo: 0, hi: 0 });
});

test('a place survives a new layout: the same share of the same element', () => {
  const parts = [{ index: -1 }, { index: 0 }, { index: 2 }, { index: 3 }];
  // On a phone element 2 runs from page 10 for 20 pages; page 20 is its middle.
  const phone = [0, 1, 10, 30];
  const place = placeAt(20, parts, phone, (k) => [1, 9, 20, 4][k]);
  assert.deepEqual(place, { index: 2, fraction: 10.5 / 20 });
  // On an e-reader it starts on page 6 and takes 12 pages: its middle is page 12.
  assert.equal(pageOfPlace(place.fraction, 6, 12), 12);
  // A part that got shorter keeps the reader on its last page.
  assert.equal(pageOfPlace(0.99, 6, 1), 6);
  assert.equal(pageOfPlace(1.4, 6, 3), 8);
  assert.equal(pageOfPlace(NaN, 6, 3), 6);
  // An element no longer shown goes to the next one shown, or the last.
  assert.equal(partOfIndex(parts, 1), 2);
  assert.equal(partOfIndex(parts, 9), 3);
  assert.equal(partOfIndex([], 0), -1);
});

test('jumping by element: forward to the next start; back to this start, or the one before from a start', () => {
  const starts = [0, 4, 9];
  assert.equal(jumpTarget(1, 2, starts), 4);
  assert.equal(jumpTarget(1, 9, starts), 9, 'nothing after the last');
  assert.equal(jumpTarget(-1, 6, starts), 4);
  assert.equal(jumpTarget(-1, 4, starts), 0);
  assert.equal(jumpTarget(-1, 0, starts), 0);
});

test('the column pitch follows the engine’s rounding within a pixel, else width + gap', () => {
  assert.equal(columnPitch(0, 380, 60), 440);
  assert.equal(columnPitch(440.4 * 5, 380, 60), 440.4);
  assert.equal(columnPitch(452 * 5, 380, 60), 440, 'more than a pixel off');
  const pitch = 440.25;
  const { local, count, pages } = windowPages([0, 3 * pitch - 0.6, 7 * pitch + 0.2], 9 * pitch, pitch);
  assert.deepEqual(local, [0, 3, 7], 'an offset a hair short of a column still counts as that column');
  assert.equal(count, 10);
  assert.deepEqual(pages, [3, 4, 3]);
  // Two sections in one column still count one page each.
  assert.deepEqual(windowPages([0, 0], 0, pitch).pages, [1, 1]);
});
