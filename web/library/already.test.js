import '../testing/dom.js';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { IDBFactory } from 'fake-indexeddb';
import { resetStoreForTests, storeBookRecord } from '../book/store.js';
import { versionsOf } from '../book/versions.js';
import { entryFromBook, putEntry, resetIndexForTests } from './index.js';
import { alreadyInLibrary, alreadyText, nextCopyName } from './already.js';

const book = (id, fields = {}) => ({ id, title: 'Salt', author: 'Ann Lee', language: 'en', savedAt: Date.UTC(2026, 0, 1), elements: [{ id: `${id}c`, type: 'chapter', html: '<p>one two three</p>' }], ...fields });

beforeEach(async () => {
  resetIndexForTests();
  await resetStoreForTests(new IDBFactory());
  const old = book('lib', { seriesName: 'Harbour', seriesNumber: '2' });
  await storeBookRecord(old);
  await putEntry(entryFromBook(old));
});

const answering = (id) => async () => id;

test('a manuscript of another book, language or edition is simply kept', async () => {
  for (const fields of [{ title: 'Tide' }, { language: 'de' }, { editionLabel: 'Paperback' }, { author: 'Bo Marsh' }]) {
    assert.deepEqual(await alreadyInLibrary(book('new', fields), true, { ask: () => assert.fail('asked') }), { keep: true });
  }
});

test('Keep both names copies (2) then (3); Keep the one in the Library brings nothing in', async () => {
  const first = await alreadyInLibrary(book('n1', { title: ' SALT ' }), true, { ask: answering('both') });
  assert.deepEqual(first, { keep: true, copyName: 'Salt (2)' });
  await putEntry(entryFromBook(book('n1', { fileName: 'Salt (2)' })));
  assert.equal(nextCopyName('Salt'), 'Salt (3)');
  assert.deepEqual(await alreadyInLibrary(book('n2'), true, { ask: answering('library') }), { keep: false });
  assert.deepEqual(await alreadyInLibrary(book('n3'), true, { ask: answering(null) }), { keep: false });
});

test('Replace keeps the library’s text as a version and takes over its series', async () => {
  const incoming = book('n4');
  assert.deepEqual(await alreadyInLibrary(incoming, true, { ask: answering('replace') }), { keep: true, replace: 'lib' });
  assert.deepEqual([incoming.seriesName, incoming.seriesNumber], ['Harbour', '2']);
  assert.deepEqual((await versionsOf('lib')).map((v) => v.reason), ['Before importing a new copy']);
});

test('the question says which copy is newer and why counts differ', () => {
  const same = { title: 'Salt', editionLabel: '', language: 'en', words: 1200, savedAt: Date.UTC(2026, 0, 1) };
  const text = alreadyText(same, book('x', { savedAt: Date.UTC(2026, 0, 2) }));
  assert.match(text, /^“Salt” \(Ebook edition\) is already in your Library \(1,200 words, last edited .+\)\. The file you chose has 3 words, last edited .+: it is the newer one \(the Library also counts the pages Tessary added, like the copyright page\)\. Replacing keeps/);
  assert.match(alreadyText(same, book('y', { savedAt: Date.UTC(2026, 0, 1) + 30000 })), /: the same time as the Library’s copy/);
});
