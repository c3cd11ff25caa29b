import '../testing/dom.js';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { IDBFactory } from 'fake-indexeddb';
import { resetStoreForTests, idbGet, idbPut } from '../book/store.js';
import {
  entryFromBook, entryChanged, libraryBooks, loadIndex, mergeIndex, recoverLostBooks, recoveredText,
  resetIndexForTests, saveIndex, touchIndex, putEntry, changeEntry, dropEntries, INDEX_KEY,
} from './index.js';
import { seriesChanges, seriesOf } from './series.js';
import { bookLabel, editionFromNames, editionPhrase, editionText } from './editions.js';

const book = (id, fields = {}) => ({
  id, title: `Book ${id}`, author: 'Ann Lee', language: 'en', savedAt: 1000,
  elements: [{ id: `${id}c`, type: 'chapter', html: '<p>one two three</p>' }, { id: `${id}t`, type: 'toc', html: '' }],
  ...fields,
});

beforeEach(async () => {
  resetIndexForTests();
  await resetStoreForTests(new IDBFactory());
});

test('an entry summarises its book and keeps the old thumbnail', () => {
  const e = entryFromBook(book('a', { title: '  ', seriesNumber: 2, fileName: 'Book a (2)' }), { thumb: 'data:x', thumbKey: 'k' });
  assert.equal(e.title, 'Untitled');
  assert.equal(e.seriesNumber, '2');
  assert.equal(e.copyName, 'Book a (2)');
  assert.equal(e.words, 3);
  assert.deepEqual([e.thumb, e.thumbKey, e.scanned, e.detailsRead], ['data:x', 'k', 1, 1]);
});

test('saving the same book every second writes the index about once a minute', async () => {
  const b = book('a');
  let writes = 0;
  for (let s = 0; s < 130; s++) {
    b.savedAt = 1_000_000 + s * 1000;
    const written = touchIndex(b, b.savedAt);
    if (written) {
      writes++;
      await written;
    }
  }
  assert.equal(writes, 3); // the first, then after 60 s and 120 s
  assert.ok(entryChanged(entryFromBook(b), { ...entryFromBook(b), title: 'Other' }, b.savedAt));
});

// The merge as a table: stored index, this window's list, its base.
const E = (id, title) => ({ id, title });
const base = (...list) => new Map(list.map((e) => [e.id, JSON.stringify(e)]));
const MERGES = [
  ['two windows change different books: both survive',
    [E('a', 'A2'), E('b', 'B')], [E('a', 'A'), E('b', 'B2')], base(E('a', 'A'), E('b', 'B')), [['a', 'A2'], ['b', 'B2']]],
  ['an entry removed here stays removed though stored elsewhere',
    [E('a', 'A'), E('b', 'B')], [E('b', 'B')], base(E('a', 'A'), E('b', 'B')), [['b', 'B']]],
  ['an entry removed elsewhere is not brought back by an unchanged copy here',
    [E('b', 'B')], [E('a', 'A'), E('b', 'B')], base(E('a', 'A'), E('b', 'B')), [['b', 'B']]],
  ['an entry added elsewhere comes first',
    [E('c', 'C'), E('a', 'A')], [E('a', 'A')], base(E('a', 'A')), [['c', 'C'], ['a', 'A']]],
  ['without a base the stored order stays and new entries follow',
    [E('a', 'A'), E('b', 'B')], [E('b', 'B2'), E('d', 'D')], null, [['a', 'A'], ['b', 'B2'], ['d', 'D']]],
];
for (const [name, stored, mine, b, want] of MERGES) {
  test(`merge: ${name}`, () => {
    assert.deepEqual(mergeIndex(stored, mine, b).map((e) => [e.id, e.title]), want);
  });
}

test('two windows over one store: renames of different books both reach it', async () => {
  // Window one writes a and b; window two (a fresh module state) reads them.
  await putEntry(entryFromBook(book('a')));
  await putEntry(entryFromBook(book('b')));
  const second = await import(`./index.js?window=2`);
  await second.loadIndex();
  // Both rename a different book before either writes.
  const firstWrite = changeEntry('a', { title: 'First' });
  const secondWrite = second.changeEntry('b', { title: 'Second' });
  await Promise.all([firstWrite, secondWrite]);
  const stored = await idbGet('meta', INDEX_KEY);
  assert.deepEqual(Object.fromEntries(stored.map((e) => [e.id, e.title])), { a: 'First', b: 'Second' });
  // A removal in one window is not undone by the other's next write.
  await dropEntries(['a']);
  await second.changeEntry('b', { title: 'Second again' });
  assert.deepEqual((await idbGet('meta', INDEX_KEY)).map((e) => e.id), ['b']);
});

test('a stored book missing from the index is found again, with the message', async () => {
  await putEntry(entryFromBook(book('a')));
  await idbPut('books', JSON.stringify(book('lost')), 'lost');
  await idbPut('books', 'not json', 'broken');
  await idbPut('books', JSON.stringify({ title: 'No elements' }), 'bare');
  assert.equal(await recoverLostBooks(), 1);
  assert.deepEqual(libraryBooks().map((e) => e.id).sort(), ['a', 'lost']);
  assert.equal(recoveredText(1), 'Tessary found 1 book that was missing from the Library, and put it back.');
  resetIndexForTests();
  await loadIndex();
  assert.deepEqual(libraryBooks().map((e) => e.id).sort(), ['a', 'lost']);
  await saveIndex();
});

test('series: books 1, 2 and a paperback of book 1 are numbered 1, 2 and 1', () => {
  const list = [
    entryFromBook(book('one', { title: 'Salt' })),
    entryFromBook(book('two', { title: 'Tide' })),
    entryFromBook(book('pb', { title: 'Salt', editionLabel: 'Paperback' })),
    entryFromBook(book('old', { title: 'Old', seriesName: 'Harbour ', seriesNumber: '7' })),
  ];
  assert.deepEqual(seriesChanges(['one', 'two', 'pb'], 'New'), []); // not in the index
  const changes = seriesChanges(['one', 'two', 'pb'], 'New Series', list);
  assert.deepEqual(changes.map(([, c]) => c.seriesNumber), ['1', '2', '1']);
  assert.deepEqual(seriesChanges(['one'], ' harbour', list), [['one', { seriesName: 'Harbour', seriesNumber: '8' }]]);
  assert.deepEqual(seriesChanges(['old'], '', list), [['old', { seriesName: '', seriesNumber: '' }]]);
  const grouped = seriesOf([...list.slice(0, 3).map((e, i) => ({ ...e, ...changes[i][1] })), list[3]]);
  assert.deepEqual(grouped.map(([name, members]) => [name, members.map((m) => m.id)]), [['Harbour', ['old']], ['New Series', ['one', 'pb', 'two']]]);
});

test('edition words', () => {
  const cases = [
    [{ editionLabel: '' }, 'Ebook edition', 'ebook edition', 'T'],
    [{ editionLabel: 'Paperback Edition' }, 'Paperback edition', 'paperback edition', 'T (Paperback Edition)'],
    [{ editionLabel: '', language: 'de' }, 'German ebook edition', 'German ebook edition', 'T (German edition)'],
    [{ editionLabel: 'Large Print', language: 'fr' }, 'French large print edition', 'French large print edition', 'T (Large Print edition)'],
  ];
  for (const [fields, text, phrase, label] of cases) {
    const x = { title: 'T', ...fields };
    assert.deepEqual([editionText(x), editionPhrase(x), bookLabel(x)], [text, phrase, label]);
  }
  assert.equal(editionFromNames('salt_LARGE-print'), 'Large Print');
  assert.equal(editionFromNames('Salt', 'hard cover'), 'Hardcover');
  assert.equal(editionFromNames('Blueprint'), '');
  assert.equal(editionFromNames('salt.print'), 'Print');
});
