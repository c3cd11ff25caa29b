// The page store over fake IndexedDB and jsdom's local storage.
import '../testing/dom.js';
import { test, describe, beforeEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { IDBFactory } from 'fake-indexeddb';
import {
  DB_NAME, DB_VERSION, QUICK_KEY, IN_DB_KEY, CHANNEL_NAME,
  openDb, idb, idbTx, idbGet, idbPut, idbAll, idbDel, idbKeys, loadStoredBook, storeBookRecord, bookJSON, savedTime,
  moveLegacyCurrent, metaGet, metaPut, metaDel, localGet, localSet, writeQuickCopy, readQuickCopy, removeQuickCopy,
  setInDb, askPersistentStorage, broadcastSaved, onBookSaved, startStore, storeReady, resetStoreForTests,
} from './store.js';

let factory;

beforeEach(async () => {
  localStorage.clear();
  factory = new IDBFactory();
  await resetStoreForTests(factory);
});

after(() => resetStoreForTests(null));

/** Opens a database directly (as an older program or another window would). */
function rawOpen(version, upgrade) {
  return new Promise((resolve, reject) => {
    const request = factory.open(DB_NAME, version);
    request.onupgradeneeded = () => upgrade && upgrade(request.result);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

const settle = async (n = 20) => {
  for (let i = 0; i < n; i++) await new Promise((r) => setImmediate(r));
};

describe('the database', () => {
  test('is "ombry" version 2 with its four stores and the version indexes', async () => {
    const db = await openDb();
    assert.equal(db.name, 'ombry');
    assert.equal(db.version, DB_VERSION);
    assert.deepEqual([...db.objectStoreNames].sort(), ['books', 'meta', 'versionData', 'versions']);
    const tx = db.transaction('versions');
    const versions = tx.objectStore('versions');
    assert.equal(versions.keyPath, 'id');
    assert.equal(versions.autoIncrement, true);
    assert.deepEqual([...versions.indexNames].sort(), ['bookId', 'savedAt']);
    assert.equal(tx.objectStore('versions').index('bookId').keyPath, 'bookId');
    assert.equal(db.transaction('books').objectStore('books').keyPath, null);
  });

  test('an older database keeps what it holds; only missing stores are made', async () => {
    const old = await rawOpen(1, (db) => {
      db.createObjectStore('books');
      db.createObjectStore('versions', { keyPath: 'id', autoIncrement: true });
    });
    await new Promise((resolve) => {
      const tx = old.transaction(['books', 'versions'], 'readwrite');
      tx.objectStore('books').put('{"id":"b1","title":"Kept"}', 'b1');
      tx.objectStore('versions').put({ bookId: 'b1', savedAt: 1, reason: 'Opened' });
      tx.oncomplete = resolve;
    });
    old.close();
    assert.equal((await loadStoredBook('b1')).title, 'Kept');
    assert.equal((await idbAll('versions')).length, 1);
    const db = await openDb();
    assert.deepEqual([...db.objectStoreNames].sort(), ['books', 'meta', 'versionData', 'versions']);
    assert.deepEqual([...db.transaction('versions').objectStore('versions').indexNames].sort(), ['bookId', 'savedAt']);
  });

  test('one shared connection, which yields to a newer version', async () => {
    const a = await openDb();
    assert.equal(await openDb(), a);
    const newer = await rawOpen(3);
    assert.equal(newer.version, 3, 'the upgrade was not blocked');
    newer.close();
  });
});

describe('idb and its helpers', () => {
  test('get, put with and without a key, all, keys and delete', async () => {
    assert.equal(await idbPut('meta', { a: 1 }, 'one'), 'one');
    assert.equal(await idbPut('meta', [2], 'two'), 'two');
    assert.deepEqual(await idbGet('meta', 'one'), { a: 1 });
    assert.equal(await idbGet('meta', 'missing'), undefined);
    assert.deepEqual(await idbAll('meta'), [{ a: 1 }, [2]]);
    assert.deepEqual(await idbKeys('meta'), ['one', 'two']);
    const id = await idbPut('versions', { bookId: 'b', savedAt: 5 });
    assert.equal(typeof id, 'number');
    assert.deepEqual(await idbGet('versions', id), { bookId: 'b', savedAt: 5, id });
    assert.equal(await idbDel('meta', 'one'), undefined);
    assert.deepEqual(await idbKeys('meta'), ['two']);
  });

  test('idb resolves on completion with the returned request’s result, or fn’s plain result', async () => {
    assert.equal(await idb('meta', 'readwrite', (s) => s.put('x', 'k')), 'k');
    assert.equal(await idb('meta', 'readwrite', (s) => { s.put('y', 'k'); return 'plain'; }), 'plain');
    assert.equal(await idbGet('meta', 'k'), 'y');
  });

  test('idb rejects on an error or abort, and nothing of the transaction is kept', async () => {
    await assert.rejects(idb('versions', 'readwrite', (s) => {
      s.put({ id: 1, bookId: 'a', savedAt: 1 });
      s.add({ id: 1, bookId: 'b', savedAt: 2 }); // the key is taken
    }));
    assert.deepEqual(await idbAll('versions'), []);
    await assert.rejects(idb('meta', 'readwrite', () => { throw new Error('in fn'); }), /in fn/);
    await assert.rejects(idb('nope', 'readonly', (s) => s.get(1)));
  });

  test('idbTx runs one transaction over several stores', async () => {
    let id;
    await idbTx(['versions', 'versionData'], 'readwrite', (tx) => {
      const r = tx.objectStore('versions').add({ bookId: 'b', savedAt: 1 });
      r.onsuccess = () => {
        id = r.result;
        tx.objectStore('versionData').put('{}', id);
      };
    });
    assert.equal(await idbGet('versionData', id), '{}');
    assert.equal(await idbTx('meta', 'readonly', () => () => 'later'), 'later');
  });

  test('every call fails plainly when there is no database, and the meta helpers carry on', async () => {
    await resetStoreForTests({ open() { throw new Error('no database here'); } });
    await assert.rejects(idbGet('meta', 'x'), /no database here/);
    await assert.rejects(idbPut('meta', 1, 'x'));
    assert.equal(await metaGet('x', 'fallback'), 'fallback');
    assert.equal(await metaPut('x', 1), false);
    assert.equal(await metaDel('x'), false);
    assert.equal(await startStore(), false);
    assert.equal(storeReady(), true, 'the page goes on with the quick copy');
    await resetStoreForTests(null);
    const saved = globalThis.indexedDB;
    try {
      delete globalThis.indexedDB;
      await assert.rejects(openDb());
    } finally {
      if (saved) globalThis.indexedDB = saved;
    }
  });
});

describe('books', () => {
  test('are stored whole as JSON text under their id, without the quick copy’s marker', async () => {
    const book = { id: 'b1', title: 'T', savedAt: 5, quickBase: 4, elements: [] };
    assert.equal(await storeBookRecord(book), 'b1');
    const text = await idbGet('books', 'b1');
    assert.equal(typeof text, 'string');
    assert.deepEqual(JSON.parse(text), { id: 'b1', title: 'T', savedAt: 5, elements: [] });
    assert.equal(bookJSON({ a: 1 }), '{"a":1}');
    assert.equal(await loadStoredBook('none'), null);
  });

  test('savedTime reads numbers and older date texts', () => {
    assert.equal(savedTime(1700000000000), 1700000000000);
    assert.equal(savedTime('2026-03-10T09:00:00.000Z'), Date.UTC(2026, 2, 10, 9));
    assert.equal(savedTime('1700000000000'), 1700000000000);
    assert.equal(savedTime(undefined), 0);
    assert.equal(savedTime('nonsense'), 0);
    assert.equal(savedTime(NaN), 0);
  });

  test('a legacy "current" entry moves once to its own id', async () => {
    await idbPut('books', JSON.stringify({ id: 'bold', title: 'Legacy' }), 'current');
    assert.equal(await moveLegacyCurrent(), 'bold');
    assert.deepEqual(await idbKeys('books'), ['bold']);
    assert.equal((await loadStoredBook('bold')).title, 'Legacy');
    assert.equal(await moveLegacyCurrent(), null);
  });

  test('a legacy entry without an id gets one; a newer copy under its id stays', async () => {
    await idbPut('books', JSON.stringify({ title: 'No Id' }), 'current');
    const id = await moveLegacyCurrent();
    assert.match(id, /^b[a-z0-9]{1,8}$/);
    assert.equal((await loadStoredBook(id)).id, id);

    await idbPut('books', JSON.stringify({ id: 'bx', title: 'Newer', savedAt: 10 }), 'bx');
    await idbPut('books', JSON.stringify({ id: 'bx', title: 'Older', savedAt: 5 }), 'current');
    await moveLegacyCurrent();
    assert.equal((await loadStoredBook('bx')).title, 'Newer');
    assert.equal(await idbGet('books', 'current'), undefined);
  });

  test('start-up moves the legacy entry and asks for persistent storage', async () => {
    await idbPut('books', JSON.stringify({ id: 'bs', title: 'At Start' }), 'current');
    await resetStoreForTests(factory);
    assert.equal(storeReady(), false);
    assert.equal(await startStore(), true);
    assert.equal(storeReady(), true);
    assert.deepEqual(await idbKeys('books'), ['bs']);
  });
});

describe('local settings and the quick copy', () => {
  test('the quick copy carries the time of copying and the newest save seen', () => {
    assert.equal(writeQuickCopy({ id: 'b1', title: 'Q', savedAt: 100 }, 90, 200), true);
    assert.deepEqual(JSON.parse(localStorage.getItem(QUICK_KEY)), { id: 'b1', title: 'Q', savedAt: 200, quickBase: 90 });
    assert.deepEqual(readQuickCopy(), { id: 'b1', title: 'Q', savedAt: 200, quickBase: 90 });
    // Given the JSON just stored, it is not serialised again.
    const book = { id: 'b2', title: 'Big', savedAt: 300 };
    assert.equal(writeQuickCopy(book, 250, 300, JSON.stringify(book)), true);
    assert.equal(localStorage.getItem(QUICK_KEY), JSON.stringify({ ...book, quickBase: 250 }));
    removeQuickCopy();
    assert.equal(readQuickCopy(), null);
    localStorage.setItem(QUICK_KEY, '{broken');
    assert.equal(readQuickCopy(), null);
  });

  test('a quick copy that no longer fits is removed, and the store copy alone is kept', () => {
    writeQuickCopy({ id: 'b1', title: 'Small' }, 1, 2);
    const proto = Object.getPrototypeOf(localStorage);
    const setItem = proto.setItem;
    proto.setItem = function (key, value) {
      if (key === QUICK_KEY) throw new Error('QuotaExceededError');
      return setItem.call(this, key, value);
    };
    try {
      assert.equal(writeQuickCopy({ id: 'b1', title: 'Too Big' }, 1, 3), false);
      assert.equal(localStorage.getItem(QUICK_KEY), null);
    } finally {
      proto.setItem = setItem;
    }
  });

  test('"ombry-in-db" tells whether the last save reached the database; reads tolerate failures', () => {
    setInDb(true);
    assert.equal(localStorage.getItem(IN_DB_KEY), '1');
    setInDb(false);
    assert.equal(localStorage.getItem(IN_DB_KEY), '0');
    assert.equal(localGet('missing', 'd'), 'd');
    assert.equal(localSet('k', 5), true);
    assert.equal(localGet('k'), '5');
    const proto = Object.getPrototypeOf(localStorage);
    const getItem = proto.getItem;
    proto.getItem = () => { throw new Error('blocked'); };
    try {
      assert.equal(localGet('k', 'fallback'), 'fallback');
      assert.equal(readQuickCopy(), null);
    } finally {
      proto.getItem = getItem;
    }
  });
});

describe('persistent storage', () => {
  test('is asked for when not already granted, and only then', async () => {
    const asked = [];
    const storage = (persisted) => ({
      persisted: async () => persisted,
      persist: async () => { asked.push('persist'); return true; },
    });
    assert.equal(await askPersistentStorage(storage(false)), true);
    assert.deepEqual(asked, ['persist']);
    assert.equal(await askPersistentStorage(storage(true)), true);
    assert.deepEqual(asked, ['persist']);
    assert.equal(await askPersistentStorage(undefined), false);
    assert.equal(await askPersistentStorage({ persist: async () => { throw new Error('no'); } }), false);
  });
});

describe('the broadcast channel', () => {
  test('carries {id, savedAt} to other windows, and brings theirs', async () => {
    const other = new BroadcastChannel(CHANNEL_NAME);
    const heard = [];
    const got = [];
    other.onmessage = (e) => heard.push(e.data);
    const stop = onBookSaved((m) => got.push(m));
    try {
      broadcastSaved('b1', 42);
      broadcastSaved('b2', 43, true);
      other.postMessage({ id: 'b3', savedAt: 44 });
      other.postMessage('not a book message');
      await settle(50);
      assert.deepEqual(heard, [{ id: 'b1', savedAt: 42 }, { id: 'b2', savedAt: 43, replaced: true }]);
      assert.deepEqual(got, [{ id: 'b3', savedAt: 44 }]);
      stop();
      other.postMessage({ id: 'b4', savedAt: 45 });
      await settle(50);
      assert.equal(got.length, 1);
    } finally {
      other.close();
    }
  });
});
