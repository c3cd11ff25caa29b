// The storing side of the book version history: versions of the
// open book when it opens, every five minutes of writing and before
// wholesale replacements; versions of any record; pruning; and the one-time
// move of old versions that kept their JSON inside the version record.
//
// Saving never waits for or fails because of the history: every storage
// failure here is swallowed.
import { idb, idbTx, storeReady, localGet, localSet } from './store.js';
import { currentBook } from './seams.js';
import { wordsOfHTML } from './words.js';

export const SNAP_EVERY = 5 * 60 * 1000;
export const SNAP_KEEP = 30;
export const SNAP_DAYS = 14;
/** How often the auto-save timer checks whether a version is due. */
export const SNAP_CHECK = 30 * 1000;
export const MOVED_KEY = 'tessary-versions-moved';

// Fields that change on every store without the book changing (mend: left
// out of the signature and of the "changed" test, so that opening a book
// twice stores one "Opened" version).
const TRANSIENT = ['savedAt', 'quickBase'];

/** The JSON text of a record as the signature sees it: without `savedAt` and `quickBase`. */
export function sigJSON(record) {
  if (typeof record === 'string') {
    try {
      record = JSON.parse(record);
    } catch {
      return record;
    }
  }
  if (!record || typeof record !== 'object' || Array.isArray(record)) return JSON.stringify(record);
  const copy = { ...record };
  for (const key of TRANSIENT) delete copy[key];
  return JSON.stringify(copy);
}

/**
 * Signature of a JSON text: its length, ":", and a 32-bit signed hash
 * (h = h × 31 + code unit, wrapped at every step, from 0).
 */
export function versionSig(json) {
  const text = String(json);
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) | 0;
  return `${text.length}:${h}`;
}

/** The signature of a book record (or its JSON), leaving out the fields that change on every store. */
export function bookSig(record) {
  return versionSig(sigJSON(record));
}

function wordsOf(book) {
  let n = 0;
  for (const el of (book && book.elements) || []) {
    try {
      n += wordsOfHTML((el && el.html) || '');
    } catch { /* an element that can't be counted counts nothing */ }
  }
  return n;
}

/** The version record (without `id`) for a book record and its JSON. */
export function versionRecord(book, reason, json = JSON.stringify(book), now = Date.now()) {
  return {
    bookId: book.id,
    savedAt: now,
    reason: reason || '',
    title: String(book.title || '').trim() || 'Untitled',
    words: wordsOf(book),
    chapters: ((book && book.elements) || []).filter((el) => el && el.type === 'chapter').length,
    sig: bookSig(book),
  };
}

// In the page only: whether the open book changed since its last version,
// and when the last version was taken (or the clock reset).
let changedSinceVersion = false;
let lastVersionAt = Date.now();

/** Every change of the book calls this (the routine that schedules the save). */
export function markChangedForVersion() {
  changedSinceVersion = true;
}

/** Whether the open book changed since its last version (for tests and the history). */
export function changedSinceLastVersion() {
  return changedSinceVersion;
}

/** Restarts the five-minute clock (a book was opened). */
export function resetVersionClock(now = Date.now()) {
  lastVersionAt = now;
}

/**
 * Stores a version of any book record with a reason; resolves with the new
 * version's id, or null when it couldn't be stored. No pruning.
 */
export async function keepVersionOf(book, reason, now = Date.now()) {
  if (!book || !book.id) return null;
  try {
    const json = JSON.stringify(book);
    const record = versionRecord(book, reason, json, now);
    let id = null;
    await idbTx(['versions', 'versionData'], 'readwrite', (tx) => {
      const put = tx.objectStore('versions').add(record);
      put.onsuccess = () => {
        id = put.result;
        tx.objectStore('versionData').put(json, id);
      };
    });
    return id;
  } catch {
    return null;
  }
}

/** The book's versions (records without their JSON), in no particular order. */
export function versionsOf(bookId) {
  return idb('versions', 'readonly', (s) => s.index('bookId').getAll(bookId));
}

/** The book's newest version (highest id), or null. */
export async function newestVersion(bookId) {
  return idbTx('versions', 'readonly', (tx) => {
    let found = null;
    // Index order is (bookId, id): the last entry for this book is the newest.
    const cursor = tx.objectStore('versions').index('bookId').openCursor(bookId, 'prev');
    cursor.onsuccess = () => {
      if (cursor.result) found = cursor.result.value;
    };
    return () => found;
  });
}

function sameAsVersion(version, sig) {
  if (!version) return false;
  if (version.sig) return version.sig === sig;
  if (version.data != null) return bookSig(version.data) === sig;
  return false;
}

/**
 * Stores a version of the open book. With `onlyIfChanged`, when the newest
 * version has the same signature it only resets the five-minute clock.
 * Resolves with the new version's id, or null.
 */
export async function snapshot(reason, onlyIfChanged = false, book = currentBook()) {
  if (!storeReady() || !book || !book.id) return null;
  const now = Date.now();
  try {
    if (onlyIfChanged) {
      const newest = await newestVersion(book.id);
      if (sameAsVersion(newest, bookSig(book))) {
        lastVersionAt = now;
        return null;
      }
    }
    const id = await keepVersionOf(book, reason, now);
    if (id == null) return null;
    lastVersionAt = now;
    changedSinceVersion = false;
    await pruneVersions(book.id, now);
    return id;
  } catch {
    return null;
  }
}

/** Takes a version when the book changed since the last one and SNAP_EVERY has passed. */
export function maybeSnapshot(reason = 'Auto-save', now = Date.now()) {
  if (!changedSinceVersion || now - lastVersionAt < SNAP_EVERY) return Promise.resolve(null);
  return snapshot(reason, true);
}

let snapTimer = 0;

/** Starts the 30-second check for a due version (once). */
export function startVersionTimer() {
  if (!snapTimer) snapTimer = setInterval(() => { maybeSnapshot('Auto-save'); }, SNAP_CHECK);
  return snapTimer;
}

export function stopVersionTimer() {
  clearInterval(snapTimer);
  snapTimer = 0;
}

function localDay(ms) {
  const d = new Date(ms);
  return `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`;
}

/**
 * The versions to delete from a book's list: everything except the 30
 * newest, the starred or named ones, and the newest of each local calendar
 * day among versions less than 14 days old.
 */
export function versionsToPrune(list, now = Date.now()) {
  const sorted = [...list].sort((a, b) => (b.savedAt - a.savedAt) || (b.id - a.id));
  const keep = new Set();
  const daysSeen = new Set();
  sorted.forEach((v, i) => {
    if (i < SNAP_KEEP) keep.add(v);
    if (v.starred || (typeof v.name === 'string' && v.name.trim())) keep.add(v);
    if (now - v.savedAt < SNAP_DAYS * 86400000) {
      const day = localDay(v.savedAt);
      if (!daysSeen.has(day)) {
        daysSeen.add(day);
        keep.add(v);
      }
    }
  });
  return sorted.filter((v) => !keep.has(v));
}

/** Prunes the versions of a book (the open one by default); resolves with the number deleted. */
export async function pruneVersions(bookId = currentBook() && currentBook().id, now = Date.now()) {
  if (!bookId) return 0;
  try {
    const drop = versionsToPrune(await versionsOf(bookId), now);
    if (!drop.length) return 0;
    await idbTx(['versions', 'versionData'], 'readwrite', (tx) => {
      const versions = tx.objectStore('versions');
      const data = tx.objectStore('versionData');
      for (const v of drop) {
        versions.delete(v.id);
        data.delete(v.id);
      }
    });
    return drop.length;
  } catch {
    return 0;
  }
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Moves the JSON of old version records (kept in `data`) to `versionData`,
 * one record per transaction with a 30 ms pause between records, once per
 * installation. A failure stops the pass, which runs again next time.
 * Resolves with the number of records moved, or -1 when it stopped.
 */
export async function moveOldVersions({ gap = 30 } = {}) {
  if (localGet(MOVED_KEY) === '1') return 0;
  let moved = 0;
  try {
    const keys = await idb('versions', 'readonly', (s) => s.getAllKeys());
    for (const key of keys) {
      let did = false;
      await idbTx(['versions', 'versionData'], 'readwrite', (tx) => {
        const versions = tx.objectStore('versions');
        const get = versions.get(key);
        get.onsuccess = () => {
          const record = get.result;
          if (!record || record.data == null) return;
          const json = typeof record.data === 'string' ? record.data : JSON.stringify(record.data);
          tx.objectStore('versionData').put(json, record.id);
          const { data, ...rest } = record;
          rest.sig = bookSig(json);
          versions.put(rest);
          did = true;
        };
      });
      if (did) {
        moved++;
        await pause(gap);
      }
    }
    localSet(MOVED_KEY, '1');
    return moved;
  } catch {
    return -1;
  }
}

/** For tests: forget the page's flag and clock. */
export function resetVersionsForTests(now = Date.now()) {
  changedSinceVersion = false;
  lastVersionAt = now;
  stopVersionTimer();
}
