import '../testing/dom.js';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { IDBFactory } from 'fake-indexeddb';
import { resetStoreForTests, storeBookRecord, loadStoredBook } from '../book/store.js';
import { resetSeams, setSeams } from '../book/seams.js';
import { entryFromBook, libraryBooks, putEntry, resetIndexForTests, touchIndex } from './index.js';
import { putInSeries } from './series.js';

const book = (id, fields = {}) => ({ id, title: `Book ${id}`, author: 'Ann Lee', savedAt: 1000, elements: [{ id: `${id}c`, type: 'chapter', html: '<p>one</p>' }], ...fields });

beforeEach(async () => {
  resetIndexForTests();
  resetSeams();
  await resetStoreForTests(new IDBFactory());
});

test('a series given in the library reaches the stored books, so their next save keeps it', async () => {
  const open = book('open');
  const shelf = book('shelf');
  setSeams({ currentBook: () => open, persist: () => {} });
  for (const b of [open, shelf]) {
    await storeBookRecord(b);
    await putEntry(entryFromBook(b));
  }
  assert.equal(await putInSeries(['shelf', 'open'], 'Harbour'), '2 books in “Harbour”');
  assert.deepEqual([open.seriesName, open.seriesNumber], ['Harbour', '2']);
  const stored = await loadStoredBook('shelf');
  assert.deepEqual([stored.seriesName, stored.seriesNumber], ['Harbour', '1']);
  // Opening and saving the book later refreshes its entry from the book itself.
  await touchIndex(stored, Date.now() + 120000);
  assert.equal(libraryBooks().find((e) => e.id === 'shelf').seriesName, 'Harbour');
  // Taking them out removes the fields rather than storing empty ones.
  assert.equal(await putInSeries(['shelf'], ''), '1 book taken out of their series');
  const out = await loadStoredBook('shelf');
  assert.equal('seriesName' in out, false);
});
