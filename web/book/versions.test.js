// The storing side of the version history, over fake IndexedDB
// with a fixed time zone and fake timers.
process.env.TZ = 'America/New_York';
import '../testing/dom.js';
import { test, describe, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { IDBFactory } from 'fake-indexeddb';
import { resetStoreForTests, startStore, idbGet, idbPut, idbAll, localGet } from './store.js';
import {
  versionSig, bookSig, sigJSON, snapshot, keepVersionOf, maybeSnapshot, markChangedForVersion, changedSinceLastVersion,
  versionsToPrune, pruneVersions, versionsOf, newestVersion, moveOldVersions, resetVersionsForTests,
  startVersionTimer, stopVersionTimer, SNAP_EVERY, SNAP_KEEP, MOVED_KEY,
} from './versions.js';
import { BOOK_STATE_SEAMS, setBook, state } from '../state.js';
import { setSeams } from './seams.js';

setSeams(BOOK_STATE_SEAMS);

const DAY = 86400000;
// 2026-03-10 16:00 in New York (20:00 UTC; summer time began on the 8th).
const NOW = Date.UTC(2026, 2, 10, 20, 0, 0);

function book(extra = {}) {
  return {
    id: 'bhist0001',
    title: 'The Quiet Orchard',
    elements: [
      { id: 'e1', type: 'title', title: '', html: '<p>The Quiet Orchard</p>' },
      { id: 'c1', type: 'chapter', title: 'Spring', html: '<p>Blossom on the wind, again.</p>' },
      { id: 'c2', type: 'chapter', title: 'Summer', html: '<p>Heavy-laden branches.</p>' },
    ],
    savedAt: NOW - 1000,
    ...extra,
  };
}

/** Lets fake IndexedDB requests run. */
async function settle(rounds = 60) {
  for (let i = 0; i < rounds; i++) await new Promise((resolve) => setImmediate(resolve));
}

beforeEach(async () => {
  mock.timers.reset();
  localStorage.clear();
  await resetStoreForTests(new IDBFactory());
  mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: NOW });
  resetVersionsForTests(NOW);
  await startStore();
  setBook(book());
});

afterEach(() => {
  stopVersionTimer();
  mock.timers.reset();
  setBook(null);
});

/** The signature computed with BigInt arithmetic, as a check of the 32-bit wrapping. */
function slowSig(text) {
  let h = 0n;
  for (let i = 0; i < text.length; i++) h = BigInt.asIntN(32, h * 31n + BigInt(text.charCodeAt(i)));
  return `${text.length}:${h}`;
}

describe('the signature', () => {
  test('is the length and the wrapped 31-hash of the UTF-16 code units', () => {
    assert.equal(versionSig(''), '0:0');
    assert.equal(versionSig('a'), '1:97');
    assert.equal(versionSig('ab'), '2:3105');
    const long = JSON.stringify(book()) + '“curly” and 😀 astral';
    assert.equal(versionSig(long), slowSig(long));
    assert.equal(versionSig('x'.repeat(100000)), slowSig('x'.repeat(100000)));
  });

  test('leaves out savedAt and quickBase, which change on every store (mend)', () => {
    const a = book({ savedAt: 1 });
    const b = book({ savedAt: 2, quickBase: 3 });
    assert.equal(bookSig(a), bookSig(b));
    assert.equal(bookSig(JSON.stringify(a)), bookSig(b));
    assert.notEqual(bookSig(a), bookSig(book({ title: 'Other' })));
    assert.equal(sigJSON(a), JSON.stringify({ id: a.id, title: a.title, elements: a.elements }));
  });
});

describe('taking versions', () => {
  test('keepVersionOf stores the record and its JSON in two stores', async () => {
    const b = book({ title: '' });
    const id = await keepVersionOf(b, 'Before reimport');
    const [v] = await idbAll('versions');
    assert.equal(v.id, id);
    assert.deepEqual(v, {
      id, bookId: 'bhist0001', savedAt: NOW, reason: 'Before reimport', title: 'Untitled', words: 11, chapters: 2, sig: bookSig(b),
    });
    assert.deepEqual(JSON.parse(await idbGet('versionData', id)), b);
  });

  test('opening the same book twice without changes stores one "Opened" version', async () => {
    await snapshot('Opened', true);
    // The second opening: the record was stored again, so only savedAt differs.
    setBook(book({ savedAt: NOW + 5000, quickBase: NOW + 4000 }));
    await snapshot('Opened', true);
    const list = await versionsOf('bhist0001');
    assert.deepEqual(list.map((v) => v.reason), ['Opened']);
    // A changed book is stored again.
    state.book.title = 'The Loud Orchard';
    await snapshot('Opened', true);
    assert.equal((await versionsOf('bhist0001')).length, 2);
  });

  test('an old version holding its JSON in `data` counts as the same', async () => {
    await idbPut('versions', { bookId: 'bhist0001', savedAt: NOW - DAY, reason: 'Opened', data: JSON.stringify(book({ savedAt: 5 })) });
    assert.equal(await snapshot('Opened', true), null);
    assert.equal((await idbAll('versions')).length, 1);
  });

  test('does nothing without a book or before the store is ready', async () => {
    setBook(null);
    assert.equal(await snapshot('Opened'), null);
    await resetStoreForTests(new IDBFactory());
    setBook(book());
    assert.equal(await snapshot('Opened'), null);
  });

  test('a failing store is ignored', async () => {
    await resetStoreForTests({ open() { throw new Error('gone'); } });
    await startStore();
    assert.equal(await snapshot('Opened'), null);
    assert.equal(await keepVersionOf(book(), 'x'), null);
    assert.equal(await pruneVersions('bhist0001'), 0);
  });

  test('every five minutes of writing, checked every 30 seconds', async () => {
    await snapshot('Opened', true);
    startVersionTimer();
    markChangedForVersion();
    state.book.elements[1].html = '<p>Blossom, and then rain.</p>';
    mock.timers.tick(SNAP_EVERY - 30000);
    await settle();
    assert.equal((await versionsOf('bhist0001')).length, 1, 'not before five minutes');
    mock.timers.tick(30000);
    await settle();
    const list = await versionsOf('bhist0001');
    assert.deepEqual(list.map((v) => v.reason), ['Opened', 'Auto-save']);
    assert.equal(changedSinceLastVersion(), false);
    // Without a change, nothing more.
    mock.timers.tick(SNAP_EVERY * 2);
    await settle();
    assert.equal((await versionsOf('bhist0001')).length, 2);
    // maybeSnapshot itself: a change but too soon.
    markChangedForVersion();
    assert.equal(await maybeSnapshot('Auto-save', Date.now()), null);
  });

  test('newestVersion is the one with the highest id', async () => {
    await keepVersionOf(book(), 'one', NOW);
    await keepVersionOf(book({ title: 'B' }), 'two', NOW - DAY);
    await keepVersionOf(book({ id: 'bother' }), 'other', NOW);
    assert.equal((await newestVersion('bhist0001')).reason, 'two');
  });
});

describe('pruning', () => {
  const v = (id, savedAt, extra = {}) => ({ id, bookId: 'bhist0001', savedAt, reason: 'Auto-save', ...extra });

  test('40 versions from today keep the 30 newest', () => {
    const list = Array.from({ length: 40 }, (_, i) => v(i + 1, NOW - (40 - i) * 60000));
    const drop = versionsToPrune(list, NOW);
    assert.equal(drop.length, 10);
    assert.deepEqual(drop.map((x) => x.id).sort((a, b) => a - b), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
  });

  test('a starred version from two months ago, and a named one, are never pruned', () => {
    const list = Array.from({ length: 40 }, (_, i) => v(i + 3, NOW - (40 - i) * 60000));
    list.push(v(1, NOW - 61 * DAY, { starred: true }), v(2, NOW - 90 * DAY, { name: 'Sent to editor' }));
    const drop = versionsToPrune(list, NOW).map((x) => x.id);
    assert.ok(!drop.includes(1));
    assert.ok(!drop.includes(2));
    assert.equal(drop.length, 10);
  });

  test('of 20 versions made yesterday beyond the 30 newest, only yesterday’s newest survives', () => {
    // 30 from today, 20 from yesterday in New York.
    const today = Array.from({ length: 30 }, (_, i) => v(100 + i, NOW - (i + 1) * 60000));
    const yesterdayEnd = Date.UTC(2026, 2, 10, 3, 59, 0); // 23:59 on the 9th in New York
    const yesterday = Array.from({ length: 20 }, (_, i) => v(1 + i, yesterdayEnd - i * 30 * 60000));
    const drop = versionsToPrune([...today, ...yesterday], NOW);
    assert.equal(drop.length, 19);
    assert.ok(!drop.some((x) => x.id === 1), 'the newest of yesterday stays');
  });

  test('the day boundary is the local one', () => {
    // Three versions of the 9th in New York; in UTC the latest of them falls
    // on the 10th, so counting UTC days would keep the wrong one.
    const today = Array.from({ length: 30 }, (_, i) => v(100 + i, NOW - i * 60000));
    const late9 = Date.UTC(2026, 2, 10, 3, 30); // 23:30 on the 9th in New York
    const mid9 = Date.UTC(2026, 2, 9, 16, 0); // 12:00
    const early9 = Date.UTC(2026, 2, 9, 4, 30); // 00:30
    const drop = versionsToPrune([...today, v(1, late9), v(2, mid9), v(3, early9)], NOW).map((x) => x.id);
    assert.deepEqual(drop, [2, 3]);
  });

  test('versions older than 14 days beyond the 30 newest go, one per day only within 14 days', () => {
    const today = Array.from({ length: 30 }, (_, i) => v(100 + i, NOW - i * 60000));
    const old = [v(1, NOW - 13 * DAY), v(2, NOW - 15 * DAY), v(3, NOW - 20 * DAY)];
    const drop = versionsToPrune([...today, ...old], NOW).map((x) => x.id).sort();
    assert.deepEqual(drop, [2, 3]);
  });

  test('pruning after a snapshot deletes from both stores', async () => {
    for (let i = 0; i < 40; i++) await keepVersionOf(book({ title: `T${i}` }), 'Auto-save', NOW - (40 - i) * 60000);
    await idbPut('versions', { bookId: 'bhist0001', savedAt: NOW - 61 * DAY, reason: 'Opened', starred: true });
    await snapshot('Saved by you');
    const list = await versionsOf('bhist0001');
    assert.equal(list.length, 31);
    assert.ok(list.some((x) => x.starred));
    const data = await idbAll('versionData');
    assert.equal(data.length, 30, 'the JSON of pruned versions is gone too (the starred old one had none)');
  });
});

describe('moving old versions', () => {
  test('moves `data` to versionData with a signature, once', async () => {
    const json = JSON.stringify(book({ title: 'Old Times' }));
    await idbPut('versions', { bookId: 'bhist0001', savedAt: NOW - DAY, reason: 'Opened', data: json });
    await idbPut('versions', { bookId: 'bhist0001', savedAt: NOW - DAY, reason: 'Opened', data: JSON.parse(json) });
    await keepVersionOf(book(), 'New');
    mock.timers.reset();
    const moved = await moveOldVersions({ gap: 1 });
    assert.equal(moved, 2);
    const list = await idbAll('versions');
    assert.ok(list.every((x) => !('data' in x) && x.sig));
    assert.equal(list[0].sig, bookSig(json));
    assert.equal(await idbGet('versionData', list[0].id), json);
    assert.equal(await idbGet('versionData', list[1].id), json);
    assert.equal(localGet(MOVED_KEY), '1');
    assert.equal(await moveOldVersions({ gap: 1 }), 0, 'once per installation');
  });

  test('a failure stops the pass, which runs again next time', async () => {
    await resetStoreForTests({ open() { throw new Error('gone'); } });
    await startStore();
    assert.equal(await moveOldVersions(), -1);
    assert.equal(localGet(MOVED_KEY), null);
  });
});

test('SNAP_KEEP is 30', () => assert.equal(SNAP_KEEP, 30));
