// The page store: the IndexedDB database "ombry" with the stores
// `books`, `versions`, `versionData` and `meta`; the quick copy of the open
// book in local storage; the request for persistent storage; the broadcast
// channel "tessary-books" between windows.
//
// Every function here may fail (no IndexedDB, a full disk, a blocked
// upgrade): the promise rejects, or a local-storage helper returns false or
// null, and the caller carries on with what it has.
import { uid } from './text.js';

export const DB_NAME = 'ombry';
export const DB_VERSION = 2;
export const STORES = ['books', 'versions', 'versionData', 'meta'];
/** Local storage key of the quick copy of the open book. */
export const QUICK_KEY = 'ombry-project-v3';
/** Local storage key: "1" when the last save reached the database, "0" when only the quick copy did. */
export const IN_DB_KEY = 'ombry-in-db';
/** The broadcast channel that carries {id, savedAt} after every save of a book. */
export const CHANNEL_NAME = 'tessary-books';

// The IndexedDB factory in use: the platform's, or one a test installs.
let factory = null;
// One shared connection (a promise of it) for the page's life.
let dbPromise = null;

const idbFactory = () => factory || globalThis.indexedDB || null;

function upgrade(db, tx) {
  const names = db.objectStoreNames;
  if (!names.contains('books')) db.createObjectStore('books');
  let versions;
  if (!names.contains('versions')) {
    versions = db.createObjectStore('versions', { keyPath: 'id', autoIncrement: true });
  } else {
    versions = tx.objectStore('versions');
  }
  if (!versions.indexNames.contains('savedAt')) versions.createIndex('savedAt', 'savedAt');
  if (!versions.indexNames.contains('bookId')) versions.createIndex('bookId', 'bookId');
  if (!names.contains('versionData')) db.createObjectStore('versionData');
  if (!names.contains('meta')) db.createObjectStore('meta');
}

/** The shared connection to the database; rejects when there is none to be had. */
export function openDb() {
  if (dbPromise) return dbPromise;
  const f = idbFactory();
  if (!f) return Promise.reject(new Error('This browser has no storage for books.'));
  const opening = new Promise((resolve, reject) => {
    let request;
    try {
      request = f.open(DB_NAME, DB_VERSION);
    } catch (err) {
      reject(err);
      return;
    }
    request.onupgradeneeded = () => {
      try {
        upgrade(request.result, request.transaction);
      } catch (err) {
        try { request.transaction.abort(); } catch { /* already ending */ }
        reject(err);
      }
    };
    request.onsuccess = () => {
      const db = request.result;
      // A newer version opened elsewhere: yield to it.
      db.onversionchange = () => {
        db.close();
        if (dbPromise === opening) dbPromise = null;
      };
      db.onclose = () => {
        if (dbPromise === opening) dbPromise = null;
      };
      resolve(db);
    };
    request.onerror = () => reject(request.error || new Error('The page store couldn’t be opened.'));
    request.onblocked = () => { /* waits for the older connection to yield */ };
  });
  dbPromise = opening;
  // A failed open is forgotten, so that the next call tries again.
  opening.catch(() => {
    if (dbPromise === opening) dbPromise = null;
  });
  return opening;
}

const isRequest = (value) => Boolean(value) && typeof value === 'object' &&
  'onsuccess' in value && 'readyState' in value && 'source' in value;

/**
 * Runs `fn(objectStore)` inside one transaction on `store` ("readonly" or
 * "readwrite"). Resolves when the transaction completes, with the result of
 * the request `fn` returned, or with `fn`'s plain result; rejects on error
 * or abort.
 */
export async function idb(store, mode, fn) {
  const db = await openDb();
  return new Promise((resolve, reject) => {
    let tx;
    let value;
    try {
      tx = db.transaction(store, mode);
    } catch (err) {
      // The connection closed under us (another version took over).
      if (dbPromise) dbPromise.then((d) => { if (d === db) dbPromise = null; }, () => {});
      reject(err);
      return;
    }
    tx.oncomplete = () => resolve(isRequest(value) ? value.result : value);
    tx.onerror = () => reject(tx.error || new Error(`The page store couldn’t use ${store}.`));
    tx.onabort = () => reject(tx.error || new Error(`Saving to ${store} was stopped.`));
    try {
      value = fn(tx.objectStore(store));
    } catch (err) {
      try { tx.abort(); } catch { /* already ending */ }
      reject(err);
    }
  });
}

/**
 * Like `idb`, over several stores in one transaction: `fn(tx)` gets the
 * transaction and may chain requests; resolves on completion with the
 * result of the request `fn` returned (or its plain result, or, when that is
 * a function, what the function returns after completion).
 */
export async function idbTx(stores, mode, fn) {
  const db = await openDb();
  return new Promise((resolve, reject) => {
    let tx;
    let value;
    try {
      tx = db.transaction(stores, mode);
    } catch (err) {
      reject(err);
      return;
    }
    tx.oncomplete = () => {
      if (typeof value === 'function') resolve(value());
      else resolve(isRequest(value) ? value.result : value);
    };
    tx.onerror = () => reject(tx.error || new Error('The page store couldn’t be used.'));
    tx.onabort = () => reject(tx.error || new Error('Saving to the page store was stopped.'));
    try {
      value = fn(tx);
    } catch (err) {
      try { tx.abort(); } catch { /* already ending */ }
      reject(err);
    }
  });
}

/** The value under `key` in `store`, or undefined. */
export function idbGet(store, key) {
  return idb(store, 'readonly', (s) => s.get(key));
}

/** Stores `value` (under `key`; omit the key for in-line keys); resolves with the key. */
export function idbPut(store, value, key) {
  return idb(store, 'readwrite', (s) => (key === undefined ? s.put(value) : s.put(value, key)));
}

/** Every value of `store`, in key order. */
export function idbAll(store) {
  return idb(store, 'readonly', (s) => s.getAll());
}

/** Deletes the value under `key` in `store`. */
export function idbDel(store, key) {
  return idb(store, 'readwrite', (s) => s.delete(key)).then(() => undefined);
}

/** Every key of `store`, in key order. */
export function idbKeys(store) {
  return idb(store, 'readonly', (s) => s.getAllKeys());
}

// ——— Books ———

/** A `savedAt` (milliseconds, or an older ISO date text) as milliseconds; 0 when there is none. */
export function savedTime(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : 0;
  if (typeof value === 'string' && value) {
    const n = Number(value);
    if (Number.isFinite(n)) return n;
    const t = Date.parse(value);
    return Number.isFinite(t) ? t : 0;
  }
  return 0;
}

/** The stored record of a book (parsed), or null. */
export async function loadStoredBook(id) {
  const text = await idbGet('books', id);
  if (text == null) return null;
  const record = typeof text === 'string' ? JSON.parse(text) : text;
  return record && typeof record === 'object' && !Array.isArray(record) ? record : null;
}

/** The JSON text a book is stored as: the whole record without the quick copy's marker. */
export function bookJSON(book) {
  if (book && 'quickBase' in book) {
    const { quickBase, ...rest } = book;
    return JSON.stringify(rest);
  }
  return JSON.stringify(book);
}

/** Stores the whole record of a book as JSON text under its id. */
export function storeBookRecord(book, json = bookJSON(book)) {
  return idbPut('books', json, book.id);
}

/**
 * Moves a legacy entry under the key "current" to the key of its own id
 * (given one when it has none), once. A copy already stored under that id
 * stays when it is at least as new. Resolves with the id moved to, or null.
 */
export async function moveLegacyCurrent() {
  const text = await idbGet('books', 'current');
  if (text == null) return null;
  let record;
  try {
    record = typeof text === 'string' ? JSON.parse(text) : text;
  } catch {
    record = null;
  }
  if (!record || typeof record !== 'object' || Array.isArray(record)) {
    // Not a book at all: nothing to keep under an id of its own.
    return null;
  }
  if (!record.id || typeof record.id !== 'string' || record.id === 'current') record.id = 'b' + uid();
  const id = record.id;
  // Both steps in one transaction, so a failure leaves the legacy entry as it was.
  await idbTx('books', 'readwrite', (tx) => {
    const store = tx.objectStore('books');
    const existing = store.get(id);
    existing.onsuccess = () => {
      let keep = false;
      if (existing.result != null) {
        try {
          const have = typeof existing.result === 'string' ? JSON.parse(existing.result) : existing.result;
          keep = savedTime(have && have.savedAt) >= savedTime(record.savedAt);
        } catch {
          keep = false;
        }
      }
      if (!keep) store.put(bookJSON(record), id);
      store.delete('current');
    };
  });
  return id;
}

// ——— Small records in `meta` ———

/** The `meta` record under `key`, or `fallback` when missing or unreadable. */
export async function metaGet(key, fallback = null) {
  try {
    const value = await idbGet('meta', key);
    return value === undefined ? fallback : value;
  } catch {
    return fallback;
  }
}

/** Stores a `meta` record; resolves true when it was stored. */
export async function metaPut(key, value) {
  try {
    await idbPut('meta', value, key);
    return true;
  } catch {
    return false;
  }
}

/**
 * Changes a `meta` record in one transaction: `change(current)` gets the
 * stored value (or `fallback`) and returns the new one. Windows that share a
 * record use this so that two changes at once both survive. Resolves with
 * the value stored, or null when the store couldn't be used.
 */
export async function metaUpdate(key, change, fallback = null) {
  try {
    let next;
    await idb('meta', 'readwrite', (s) => {
      const req = s.get(key);
      req.onsuccess = () => {
        next = change(req.result === undefined ? fallback : req.result);
        s.put(next, key);
      };
    });
    return next;
  } catch {
    return null;
  }
}

/** Deletes a `meta` record; resolves true when it was deleted. */
export async function metaDel(key) {
  try {
    await idbDel('meta', key);
    return true;
  } catch {
    return false;
  }
}

// ——— Local settings and the quick copy ———

const local = () => {
  try {
    return globalThis.localStorage || null;
  } catch {
    return null;
  }
};

/** A local setting, or `fallback` when missing or unreadable. */
export function localGet(key, fallback = null) {
  try {
    const value = local().getItem(key);
    return value === null ? fallback : value;
  } catch {
    return fallback;
  }
}

/** Sets a local setting; false when it couldn't be stored. */
export function localSet(key, value) {
  try {
    local().setItem(key, String(value));
    return true;
  } catch {
    return false;
  }
}

export function localDel(key) {
  try {
    local().removeItem(key);
  } catch { /* nothing to remove */ }
}

/**
 * Writes the quick copy of the open book: its JSON with `savedAt` set to the
 * time of copying and `quickBase` to the newest save of the book the page has
 * seen (`bookText`, when given, is the book's JSON without `quickBase`). When it does not fit, the quick copy is removed (the store copy alone
 * is kept) and the result is false.
 */
export function writeQuickCopy(book, quickBase, now = Date.now(), bookText = '') {
  if (!book) return false;
  const base = savedTime(quickBase) || savedTime(book.savedAt);
  let json;
  try {
    // The JSON just stored (with `savedAt` already `now`) saves a second
    // serialisation of a large book.
    json = bookText && book.savedAt === now && bookText.endsWith('}') && bookText.length > 2
      ? `${bookText.slice(0, -1)},"quickBase":${base}}`
      : JSON.stringify({ ...book, savedAt: now, quickBase: base });
  } catch {
    return false;
  }
  if (localSet(QUICK_KEY, json)) return true;
  localDel(QUICK_KEY);
  return false;
}

/** The quick copy (parsed), or null. */
export function readQuickCopy() {
  const text = localGet(QUICK_KEY);
  if (!text) return null;
  try {
    const record = JSON.parse(text);
    return record && typeof record === 'object' && !Array.isArray(record) ? record : null;
  } catch {
    return null;
  }
}

/** Removes the quick copy (the book was closed). */
export function removeQuickCopy() {
  localDel(QUICK_KEY);
}

/** Records whether the last save reached the database. */
export function setInDb(reached) {
  localSet(IN_DB_KEY, reached ? '1' : '0');
}

// ——— Persistent storage ———

/** Asks the platform to keep the page's storage for good, when it isn't already. */
export async function askPersistentStorage(storage = globalThis.navigator && globalThis.navigator.storage) {
  try {
    if (!storage || typeof storage.persist !== 'function') return false;
    if (typeof storage.persisted === 'function' && await storage.persisted()) return true;
    return Boolean(await storage.persist());
  } catch {
    return false;
  }
}

// ——— The broadcast channel ———

let channel;
const channelListeners = new Set();

function bookChannel() {
  if (channel !== undefined) return channel;
  channel = null;
  try {
    if (typeof globalThis.BroadcastChannel === 'function') {
      channel = new globalThis.BroadcastChannel(CHANNEL_NAME);
      // (Node's channel would keep a test process alive; browsers have no unref.)
      if (typeof channel.unref === 'function') channel.unref();
      channel.onmessage = (event) => {
        const data = event && event.data;
        if (!data || typeof data !== 'object' || typeof data.id !== 'string') return;
        for (const fn of channelListeners) {
          try { fn(data); } catch { /* one listener's failure stops no other */ }
        }
      };
    }
  } catch {
    channel = null;
  }
  return channel;
}

/**
 * Tells other windows that a book was saved to the store. `replaced` marks a
 * copy that replaced the book wholesale (a newer file was adopted), which
 * other windows take even when its `savedAt` is not later than theirs.
 */
export function broadcastSaved(id, savedAt, replaced = false) {
  try {
    const ch = bookChannel();
    if (ch) ch.postMessage(replaced ? { id, savedAt, replaced: true } : { id, savedAt });
  } catch { /* nobody to tell */ }
}

/** Calls `fn({id, savedAt})` for every save announced by another window; returns a function that stops it. */
export function onBookSaved(fn) {
  bookChannel();
  channelListeners.add(fn);
  return () => channelListeners.delete(fn);
}

// ——— Start-up ———

let ready = false;
let readyPromise = null;

/** True once the store has been opened at start-up (saving waits for it). */
export function storeReady() {
  return ready;
}

/**
 * Opens the store at start-up: the connection, the legacy "current" move and
 * the persistence request. Resolves true when the database can be used; the
 * page is ready to save either way (the quick copy still works).
 */
export function startStore() {
  if (readyPromise) return readyPromise;
  readyPromise = (async () => {
    let usable = false;
    try {
      await openDb();
      usable = true;
      try { await moveLegacyCurrent(); } catch { /* tried again next start */ }
    } catch { /* the quick copy alone */ }
    askPersistentStorage();
    ready = true;
    return usable;
  })();
  return readyPromise;
}

/**
 * For tests: closes the connection, forgets the start-up, the channel and
 * its listeners, and uses `newFactory` (a fake IndexedDB) from now on.
 */
export async function resetStoreForTests(newFactory = null) {
  if (dbPromise) {
    try { (await dbPromise).close(); } catch { /* never opened */ }
  }
  dbPromise = null;
  factory = newFactory;
  ready = false;
  readyPromise = null;
  channelListeners.clear();
  if (channel) {
    try { channel.close(); } catch { /* closed */ }
  }
  channel = undefined;
}
