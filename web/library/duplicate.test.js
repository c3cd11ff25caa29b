import '../testing/dom.js';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { IDBFactory } from 'fake-indexeddb';
import { resetStoreForTests } from '../book/store.js';
import { resetIndexForTests, putEntry, entryFromBook } from './index.js';
import { duplicateRecord, editionChoices, editionName } from './duplicate.js';

const book = (fields = {}) => ({
  id: 'b1', uuid: 'u-1', title: 'Salt Road', author: 'Ann Lee', language: 'en', isbn: '9780000000001', fileGone: true,
  seriesName: 'Harbour', seriesNumber: '2', elements: [{ id: 'c1', type: 'chapter', html: '<p>One.</p>' }], ...fields,
});

beforeEach(async () => {
  resetIndexForTests();
  await resetStoreForTests(new IDBFactory());
});

test('the copy keeps the text and series, and leaves the id, uuid, ISBN and missing-file mark behind', () => {
  const original = book();
  const copy = duplicateRecord(original, { name: 'Salt Road PAPERBACK', edition: 'Paperback', language: 'en' });
  assert.deepEqual([copy.id, copy.uuid, copy.fileGone, copy.isbn], [undefined, undefined, undefined, '']);
  assert.deepEqual([copy.title, copy.seriesName, copy.seriesNumber, copy.editionLabel, copy.fileName], ['Salt Road', 'Harbour', '2', 'Paperback', 'Salt Road PAPERBACK']);
  assert.equal(copy.langChecked, undefined, 'the language did not change');
  copy.elements[0].html = '<p>Changed.</p>';
  assert.equal(original.elements[0].html, '<p>One.</p>', 'the original is untouched');
  assert.equal(original.uuid, 'u-1');
});

test('a translation is marked as checked; a large print copy gets the large print settings', () => {
  const de = duplicateRecord(book(), { name: 'Salzstraße', edition: '', language: 'de' });
  assert.deepEqual([de.language, de.langChecked, de.editionLabel], ['de', 2, undefined]);
  const lp = duplicateRecord(book(), { name: '', edition: 'Large Print', language: 'en' });
  assert.equal(lp.editionLabel, 'Large Print');
  assert.equal(lp.opts.align, 'left');
  assert.equal(lp.opts.hyphenate, false);
  assert.match(lp.print.trim, /^lp-/);
  assert.equal(lp.fileName, 'Salt Road (2)', 'an empty name becomes the next copy name');
});

test('edition names and choices', async () => {
  await putEntry({ ...entryFromBook(book({ id: 'x', fileName: 'Salt Road (2)' })) });
  const cases = [
    [book(), 'Paperback', '', 'Salt Road PAPERBACK'],
    [book({ fileName: 'Salt Road (3)' }), 'Hardcover', '', 'Salt Road (3) HARDCOVER'],
    [book(), 'Large Print', 'salt-road-final', 'salt-road-final LARGE PRINT'],
  ];
  for (const [b, edition, base, want] of cases) assert.equal(editionName(b, edition, base), want);
  assert.deepEqual(editionChoices(book()).map((c) => c.label), ['Ebook edition', 'Paperback edition', 'Hardcover edition', 'Large Print edition']);
  assert.deepEqual(editionChoices(book({ editionLabel: 'Box Set' })).map((c) => c.value).slice(-1), ['Box Set']);
});

test('a new book from a template is a copy of it under a new id, without its ISBN and file name', async () => {
  const { storeBookRecord, loadStoredBook } = await import('../book/store.js');
  const { newFromTemplate } = await import('./duplicate.js');
  const template = book({ id: 'tmpl1', fileName: 'Salt Road (2)', styleId: 'longitude' });
  await storeBookRecord(template);
  const made = await newFromTemplate('tmpl1');
  assert.notEqual(made.id, 'tmpl1');
  assert.deepEqual([made.title, made.styleId, made.isbn, made.fileName, made.uuid], ['Salt Road', 'longitude', '', undefined, undefined]);
  assert.equal((await loadStoredBook(made.id)).elements[0].html, '<p>One.</p>');
  assert.equal((await loadStoredBook('tmpl1')).isbn, '9780000000001', 'the template stays as it was');
  assert.equal(await newFromTemplate('gone'), null);
});
