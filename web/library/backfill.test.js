import '../testing/dom.js';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { IDBFactory } from 'fake-indexeddb';
import { resetStoreForTests, storeBookRecord, loadStoredBook, idbGet } from '../book/store.js';
import { resetSeams } from '../book/seams.js';
import { entryFromBook, entryOf, putEntry, resetIndexForTests, refreshThumb, onIndexChange, INDEX_KEY } from './index.js';
import { backfillLibrary, resetBackfillForTests } from './backfill.js';
import { coverKey, thumbSize } from './thumbs.js';

const COVER = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const GERMAN = '<p>Und dann ging sie mit dem Hund über die Brücke, und er war nicht mehr da, als sie sich umdrehte. Sie wusste nicht, was sie tun sollte, aber sie hatte auch keine Angst, denn es war ein schöner Tag und die Sonne schien auf das Wasser. Es war alles gut, und sie ging nach Hause zu ihrer Mutter, die schon auf sie wartete.</p>';

const book = (id, fields = {}) => ({
  id, title: `Book ${id}`, author: 'Ann Lee', language: 'en', savedAt: 1000,
  elements: [{ id: `${id}c`, type: 'chapter', html: '<p>one two three</p>' }], ...fields,
});

beforeEach(async () => {
  resetIndexForTests();
  resetBackfillForTests();
  resetSeams();
  await resetStoreForTests(new IDBFactory());
  document.body.innerHTML = '';
});

const madeFrom = [];
const fakeThumb = async (src) => {
  madeFrom.push(src);
  return src === COVER ? 'data:image/jpeg;base64,AAAA' : null;
};

test('entries from before details were kept are completed from their books, keeping what the entry says', async () => {
  const b = book('old', { seriesName: 'Harbour', seriesNumber: '2', releaseDate: '2027-01-01', cover: COVER, elements: [{ id: 'c', type: 'chapter', html: '<p>a b c d</p>' }] });
  await storeBookRecord(b);
  // An entry as an older program wrote it: no details, its own series number.
  await putEntry({ id: 'old', title: 'Book old', author: 'Ann Lee', language: 'en', seriesNumber: '5', savedAt: 900 });
  madeFrom.length = 0;
  await backfillLibrary({ thumb: fakeThumb });
  const e = entryOf('old');
  assert.deepEqual([e.scanned, e.detailsRead, e.seriesName, e.seriesNumber, e.releaseDate, e.words], [1, 1, 'Harbour', '5', '2027-01-01', 4]);
  assert.deepEqual([e.thumb, e.thumbKey], ['data:image/jpeg;base64,AAAA', coverKey(COVER)]);
  assert.deepEqual(madeFrom, [COVER], 'one thumbnail made');
  assert.equal((await idbGet('meta', INDEX_KEY))[0].thumb, 'data:image/jpeg;base64,AAAA', 'the index was written');
});

test('an entry that comes while a run is going is completed by the run that follows it', async () => {
  await storeBookRecord(book('first'));
  await putEntry({ id: 'first', title: 'Book first', author: 'Ann Lee', language: 'en', savedAt: 900 });
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  let calls = 0;
  // The first run stops at its first thumbnail until the second entry is in.
  const slowThumb = async (src) => {
    calls++;
    if (calls === 1) await held;
    return fakeThumb(src);
  };
  const late = book('late', { cover: COVER });
  await storeBookRecord({ ...book('first'), cover: COVER });
  const run = backfillLibrary({ thumb: slowThumb });
  await new Promise((resolve) => setTimeout(resolve, 20));
  await storeBookRecord(late);
  await putEntry({ id: 'late', title: 'Book late', author: 'Ann Lee', language: 'en', savedAt: 950 });
  const second = backfillLibrary({ thumb: slowThumb });
  release();
  await Promise.all([run, second]);
  assert.deepEqual([entryOf('first').detailsRead, entryOf('late').detailsRead], [1, 1]);
  assert.equal(entryOf('late').thumb, 'data:image/jpeg;base64,AAAA');
});

test('opening the library again during the language check has a new book completed before the check goes on', async () => {
  const ids = ['a', 'b', 'c', 'd', 'e', 'f'];
  for (const id of ids) {
    await storeBookRecord(book(id));
    await putEntry(entryFromBook(book(id)));
  }
  const checked = () => ids.filter((id) => (Number(entryOf(id).langChecked) || 0) >= 2).length;
  let checkedAtThumb = null;
  const thumb = async (src) => {
    checkedAtThumb = checked();
    return fakeThumb(src);
  };
  // A clock that moves on 5 s a reading, so every change is written at once and can be seen.
  let t = 0;
  const run = backfillLibrary({ thumb, now: () => (t += 5000) });
  while (checked() === 0) await new Promise((resolve) => setTimeout(resolve, 0));
  await storeBookRecord(book('new', { cover: COVER }));
  await putEntry({ id: 'new', title: 'Book new', author: 'Ann Lee', language: 'en', savedAt: 2000 });
  const again = backfillLibrary({ thumb });
  await Promise.all([run, again]);
  assert.equal(entryOf('new').thumb, 'data:image/jpeg;base64,AAAA');
  assert.ok(checkedAtThumb < ids.length, `the new book came before the check had gone through the others (${checkedAtThumb} of ${ids.length} checked)`);
  assert.deepEqual([...ids, 'new'].map((id) => entryOf(id).langChecked), [...ids, 'new'].map(() => 2), 'every book checked in the end');
});

test('a cover that can’t be drawn is marked and not tried again; a book without a cover gets none', async () => {
  const broken = book('broken', { cover: 'data:image/png;base64,AAAA' });
  const plain = book('plain');
  for (const b of [broken, plain]) {
    await storeBookRecord(b);
    await putEntry(entryFromBook(b));
  }
  madeFrom.length = 0;
  await backfillLibrary({ thumb: fakeThumb });
  assert.equal(entryOf('broken').noCover, 1);
  assert.equal(entryOf('plain').noCover, 1);
  assert.deepEqual(madeFrom, ['data:image/png;base64,AAAA']);
  madeFrom.length = 0;
  await backfillLibrary({ thumb: fakeThumb });
  assert.deepEqual(madeFrom, [], 'nothing tried twice');
});

test('a book whose text reads as another language gets that language once, with Undo', async () => {
  const b = book('de', { title: 'Die Brücke', elements: [{ id: 'c', type: 'chapter', html: GERMAN }] });
  const en = book('en', { elements: [{ id: 'c', type: 'chapter', html: '<p>short</p>' }] });
  for (const x of [b, en]) {
    await storeBookRecord(x);
    await putEntry(entryFromBook(x));
  }
  await backfillLibrary({ thumb: fakeThumb });
  assert.equal(entryOf('de').language, 'de');
  assert.equal((await loadStoredBook('de')).language, 'de', 'the book itself changed');
  assert.equal(entryOf('en').language, 'en', 'too short a text keeps its language');
  assert.equal(document.querySelector('#toast .toast-text').textContent, '“Die Brücke” reads as German, so its language is now German');
  document.querySelector('#toast .toast-action').click();
  await new Promise((r) => setTimeout(r, 50));
  assert.equal(entryOf('de').language, 'en');
  assert.equal(entryOf('de').langChecked, 2, 'the check stays done');
  // Checked once: a later run leaves the author's choice alone.
  document.body.innerHTML = '';
  await backfillLibrary({ thumb: fakeThumb });
  assert.equal(entryOf('de').language, 'en');
  assert.equal(document.querySelector('#toast .toast-text'), null);
});

test('a changed cover gets a new thumbnail; a removed one takes it away', async () => {
  const b = book('c', { cover: COVER });
  await putEntry(entryFromBook(b));
  await refreshThumb(b);
  // Without a picture decoder here the cover is marked as not drawable, keyed to that cover.
  assert.deepEqual([entryOf('c').thumbKey, entryOf('c').noCover], [coverKey(COVER), 1]);
  delete b.cover;
  await refreshThumb(b);
  assert.deepEqual([entryOf('c').thumb, entryOf('c').thumbKey, entryOf('c').noCover], [undefined, undefined, undefined]);
});

test('thumbnails are 240 pixels wide, in proportion, or 360 high for a picture without a size', () => {
  assert.deepEqual(thumbSize(1600, 2560), { width: 240, height: 384 });
  assert.deepEqual(thumbSize(0, 0), { width: 240, height: 360 });
});

test('marks nobody sees (checked, no cover) are written without redrawing the library', async () => {
  for (const id of ['q1', 'q2', 'q3']) {
    const b = book(id);
    await storeBookRecord(b);
    await putEntry(entryFromBook(b));
  }
  let redraws = 0;
  const stop = onIndexChange(() => { redraws++; });
  try {
    await backfillLibrary({ thumb: fakeThumb });
  } finally {
    stop();
  }
  assert.equal(redraws, 0);
  const stored = await idbGet('meta', INDEX_KEY);
  assert.deepEqual(stored.map((e) => [e.langChecked, e.noCover]), [[2, 1], [2, 1], [2, 1]]);
});
