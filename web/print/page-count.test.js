import '../testing/dom.js';
import { afterEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { resetSeams, setSeams } from '../book/seams.js';
import { fitPageCount, pageCountPending, schedulePageCount, searchPhase } from './page-count.js';
import { printGeometry } from './geometry.js';
import { printPrefs } from './settings.js';

afterEach(() => resetSeams());

// A stand-in page count that grows with the text size, the line spacing
// and the margins, as a real layout does.
const pagesOf = (book) => {
  const g = printGeometry(book);
  const p = book.print;
  return Math.round(200 + 40 * (Number(p.fontAdj) || 0) + 6 * (Number(p.leadAdj) || 0) + 300 * (g.margins.outside - 0.5) + 200 * (g.margins.top - 0.7));
};

function setup(print = {}, fields = {}) {
  const book = { id: 'b1', title: 'Fit', language: 'en', elements: [], print: { ...print }, ...fields };
  const undo = [];
  setSeams({ currentBook: () => book, keepBookForUndo: () => undo.push('keep'), recordBookChange: () => undo.push('record') });
  // Reading the settings fills in their defaults, as it always does.
  printPrefs(book);
  const before = JSON.stringify(book.print);
  const calls = [];
  // Every count checks that the book itself still holds its own settings,
  // as a save in the middle of a fit would write them.
  const count = async (trialBook) => {
    assert.notEqual(trialBook, book);
    assert.equal(JSON.stringify(book.print), before, 'the book never holds trial values');
    calls.push({ ...trialBook.print });
    return pagesOf(trialBook);
  };
  return { book, undo, calls, count };
}

test('searching a phase: the value whose count is nearest the target, the smaller on a tie', async () => {
  const values = [0, 1, 2, 3, 4, 5, 6, 7, 8];
  const cases = [
    // [pages per value, target, expected value]
    [(v) => 100 + 10 * v, 140, 4],
    [(v) => 100 + 10 * v, 144, 4],
    [(v) => 100 + 10 * v, 146, 5],
    [(v) => 100 + 10 * v, 145, 4],
    [(v) => 100 + 10 * v, 500, 8],
    [(v) => 100 + 10 * v, 20, 0],
  ];
  for (const [pages, target, expected] of cases) {
    let layouts = 0;
    const best = await searchPhase(values, target, async (v) => {
      layouts++;
      return pages(v);
    });
    assert.equal(best.value, expected, `target ${target}`);
    assert.ok(layouts <= 6, `${layouts} layouts for nine values`);
  }
});

test('a fit that reaches the target keeps its settings as one undo step', async () => {
  const { book, undo, calls, count } = setup();
  const now = pagesOf(book);
  const result = await fitPageCount(now + 40, { count, confirm: async () => assert.fail('no question'), inform: async () => assert.fail('no message') });
  assert.equal(result.done, true);
  assert.equal(book.print.fontAdj, 1);
  assert.equal(book.print.aimPages, now + 40);
  assert.deepEqual(undo, ['keep', 'record']);
  assert.match(document.getElementById('toast').textContent, /^Font [\d.]+ pt: [\d,]+ pages\. Undo puts it back\.$/);
  assert.ok(calls.length <= 8, `${calls.length} layouts`);
});

test('a fit that cannot move the count changes nothing but the aim, and says so', async () => {
  const { book, count } = setup({ trim: 'lp-6x9' });
  const told = [];
  const flat = async (b) => {
    await count(b);
    return 300;
  };
  const result = await fitPageCount(250, { count: flat, inform: async (title, text) => told.push(text) });
  assert.equal(result.done, false);
  assert.deepEqual(told, ['300 pages is as close as Tessary gets to 250 within the limits (font between 9 and 13 pt, margins printers accept), so nothing was changed.']);
  assert.equal(book.print.aimPages, 250);
  assert.equal(book.print.fontAdj, 0);
  assert.equal(book.print.outside, undefined);
});

test('large print: the text size is never tried, its range being empty', async () => {
  // EB Garamond in large print is 16 pt: even 2 pt smaller is above 13 pt.
  const { book, calls, count } = setup({ trim: 'lp-6x9' }, { fonts: { printBody: 'eb-garamond' } });
  assert.equal(printGeometry(book).fontSize, 16);
  await fitPageCount(pagesOf(book) + 200, { count, confirm: async () => false });
  assert.ok(calls.length > 1);
  assert.ok(calls.every((p) => p.fontAdj === 0), 'fontAdj stays 0');
  assert.ok(calls.some((p) => p.leadAdj), 'the line spacing was tried');
});

test('a result the author declines is not kept; the inside margin is raised to the printers’ gutter', async () => {
  const { book, calls, count } = setup({ inside: 0.4 });
  const asked = [];
  await fitPageCount(800, {
    count,
    confirm: async (title, text) => {
      asked.push(text);
      return false;
    },
  });
  assert.equal(calls[1].inside, 0.875, 'the gutter for 800 pages');
  assert.equal(asked.length, 1);
  assert.match(asked[0], /^[\d,]+ pages is as close as Tessary gets to 800 while the text stays between 9 and 13 pt and the margins stay within what printers accept \(\d+ now\)\. Keep these settings\? Inside margin 0\.875 in, font [\d.]+ pt, /);
  assert.equal(book.print.inside, 0.4, 'declined: the book keeps its own');
  assert.equal(book.print.aimPages, 800);
});

test('a target outside 24 to 828 pages is refused before anything is counted', async () => {
  const { calls, count } = setup();
  for (const target of [20, 829, 'x']) {
    assert.deepEqual(await fitPageCount(target, { count }), { done: false });
  }
  assert.equal(calls.length, 0);
  assert.equal(document.getElementById('toast').textContent, 'A number of pages between 24 and 828, please (KDP’s paperback limits).');
});

test('background counts: one count for a burst of changes, none for an unchanged book, none kept for another book', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const books = [{ id: 'a', savedAt: 1, elements: [], print: {} }, { id: 'b', savedAt: 1, elements: [], print: {} }];
  let open = books[0];
  setSeams({ currentBook: () => open });
  const counted = [];
  let release = null;
  const count = (b) => {
    counted.push(b.id);
    return release ? new Promise((resolve) => { release = resolve; }) : Promise.resolve(120);
  };
  const settle = async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  };
  schedulePageCount({ count });
  schedulePageCount({ count });
  assert.equal(pageCountPending(), true);
  t.mock.timers.tick(299);
  assert.deepEqual(counted, []);
  t.mock.timers.tick(1);
  await settle();
  assert.deepEqual(counted, ['a'], 'one count, 300 ms after the last request of a book without a count');
  assert.equal(books[0].printPageCount, 120);
  assert.equal(pageCountPending(), false);
  schedulePageCount({ count });
  t.mock.timers.tick(5000);
  assert.deepEqual(counted, ['a'], 'nothing changed: no count');
  books[0].print.trim = '6x9';
  schedulePageCount({ count });
  t.mock.timers.tick(300);
  assert.deepEqual(counted, ['a'], 'a book with a count waits 4 s');
  release = true;
  t.mock.timers.tick(3700);
  assert.deepEqual(counted, ['a', 'a']);
  open = books[1];
  release(300);
  await settle();
  assert.equal(books[0].printPageCount, 120, 'the count finished after another book was opened: discarded');
});
