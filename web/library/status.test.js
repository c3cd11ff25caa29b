import '../testing/dom.js';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { IDBFactory } from 'fake-indexeddb';
import { resetStoreForTests, storeBookRecord, loadStoredBook } from '../book/store.js';
import { resetSeams } from '../book/seams.js';
import { entryFromBook, entryOf, putEntry, resetIndexForTests } from './index.js';
import { askReleaseDate, dateAfter, isReleaseDate, longDate, setPubStatus } from './status.js';

beforeEach(async () => {
  resetIndexForTests();
  resetSeams();
  await resetStoreForTests(new IDBFactory());
  document.body.innerHTML = '';
});

const toastText = () => document.querySelector('#toast .toast-text')?.textContent;

test('release dates are real days written year-month-day', () => {
  const cases = [['2027-03-14', true], ['2028-02-29', true], ['2027-02-29', false], ['2027-3-14', false], ['14.03.2027', false], ['', false]];
  for (const [text, ok] of cases) assert.equal(isReleaseDate(text), ok, text);
  assert.equal(dateAfter(30, new Date(2026, 11, 13)), '2027-01-12');
  assert.equal(longDate('2027-03-14'), 'March 14, 2027');
});

test('the release date is asked again when empty or not a date; cancelling gives nothing', async () => {
  const answers = ['', '14.03.2027', ' 2027-03-14 '];
  const asked = [];
  const ask = async (title, text, options) => {
    asked.push(options.value);
    return answers.shift();
  };
  assert.equal(await askReleaseDate('Salt', '', ask), '2027-03-14');
  assert.equal(asked.length, 3);
  assert.equal(await askReleaseDate('Salt', '2027-05-01', async () => null), null);
});

test('a pre-order stores its date in the entry and the book; Draft takes the status off', async () => {
  const book = { id: 'b1', title: 'Salt', author: 'Ann Lee', savedAt: 1000, elements: [{ id: 'c', type: 'chapter', html: '<p>x</p>' }] };
  await storeBookRecord(book);
  await putEntry(entryFromBook(book));
  assert.equal(await setPubStatus('b1', 'preorder', { ask: async () => '2027-03-14' }), true);
  assert.deepEqual([entryOf('b1').pubStatus, entryOf('b1').releaseDate], ['preorder', '2027-03-14']);
  const stored = await loadStoredBook('b1');
  assert.deepEqual([stored.pubStatus, stored.releaseDate], ['preorder', '2027-03-14']);
  assert.equal(toastText(), '“Salt” is on pre-order for March 14, 2027');
  assert.equal(await setPubStatus('b1', 'preorder', { ask: async () => null }), false, 'cancelled: nothing changes');
  assert.equal(await setPubStatus('b1', 'draft'), true);
  assert.equal(entryOf('b1').pubStatus || 'draft', 'draft', 'an entry without a status is a draft');
  assert.equal((await loadStoredBook('b1')).pubStatus, undefined);
  assert.equal(toastText(), '“Salt” is marked draft');
});
