// The library index: one short entry per book of the library, newest first,
// stored in the page store's `meta` under "index" and shared by every
// window. Each window keeps the index as it last read or wrote it
// (`indexBase`) and merges its own changes into the stored one, so two
// windows changing different books never lose each other's change.
import { idbTx, idbKeys, idbGet } from '../book/store.js';
import { wordsOfHTML } from '../book/words.js';
import { TYPES } from '../book/types.js';
import { currentBook } from '../book/seams.js';
import { coverKey, coverThumb } from './thumbs.js';

export const INDEX_KEY = 'index';

/** The fields an entry carries over from its book, with their defaults. */
const BOOK_FIELDS = {
  title: '', author: '', profileId: null, language: 'en', seriesName: '', seriesNumber: '', bonusFor: '',
  editionLabel: '', boxSet: false, storeIds: null, ebookPrice: '', printPrice: '', currency: '', pubStatus: '',
  alsoByOff: false, releaseDate: '',
};

/** Fields that, when changed, make a refreshed entry worth writing. */
const WATCHED = ['title', 'author', 'profileId', 'language', 'seriesName', 'seriesNumber', 'bonusFor', 'editionLabel',
  'copyName', 'pubStatus', 'alsoByOff', 'releaseDate', 'storeIds', 'ebookPrice', 'printPrice', 'currency'];

let entries = [];
let indexBase = null;
let writing = Promise.resolve();
const listeners = new Set();

const text = (v) => (typeof v === 'string' ? v : v == null ? '' : String(v));

/** The word count of a book's text elements. */
export function bookWords(book) {
  let n = 0;
  for (const el of book?.elements || []) {
    if (el && (!TYPES[el.type] || TYPES[el.type].kind === 'text')) n += wordsOfHTML(el.html);
  }
  return n;
}

/**
 * The index entry of a book record. `old` is the entry it replaces, whose
 * thumbnail, pin and language check carry over.
 */
export function entryFromBook(book, old = null) {
  const entry = { id: book.id };
  for (const [key, fallback] of Object.entries(BOOK_FIELDS)) {
    const value = book[key];
    entry[key] = value === undefined || value === null || value === '' ? fallback : value;
  }
  entry.title = text(book.title).trim() || 'Untitled';
  entry.author = text(book.author);
  entry.seriesNumber = text(book.seriesNumber);
  entry.seriesName = text(book.seriesName);
  entry.editionLabel = text(book.editionLabel);
  entry.language = text(book.language) || 'en';
  entry.boxSet = Boolean(book.boxSet);
  entry.alsoByOff = Boolean(book.alsoByOff);
  entry.storeIds = book.storeIds && typeof book.storeIds === 'object' ? book.storeIds : {};
  entry.copyName = book.fileName && book.fileName !== book.title ? text(book.fileName) : '';
  entry.savedAt = Number(book.savedAt) || Date.now();
  entry.words = bookWords(book);
  for (const key of ['thumb', 'thumbKey', 'templatePin', 'langChecked', 'noCover']) {
    if (old && old[key] !== undefined) entry[key] = old[key];
  }
  entry.scanned = 1;
  entry.detailsRead = 1;
  return entry;
}

/** Whether a fresh entry differs from the old one in anything worth a write. */
export function entryChanged(old, next, now = Date.now()) {
  if (!old || old.hidden || old.deleted) return true;
  for (const key of WATCHED) {
    if (JSON.stringify(old[key] ?? '') !== JSON.stringify(next[key] ?? '')) return true;
  }
  if (Math.abs((old.words || 0) - (next.words || 0)) > 50) return true;
  return now - (Number(old.savedAt) || 0) >= 60000;
}

/** Every live entry (removed ones are left out), newest first. */
export function libraryBooks() {
  return entries.filter((e) => !e.deleted);
}

/** The live entry of a book id, or null. */
export function entryOf(id) {
  return entries.find((e) => e.id === id && !e.deleted) || null;
}

/** Calls `fn` after the index changed here or was reloaded; returns a function that stops it. */
export function onIndexChange(fn) {
  listeners.add(fn);
  return () => listeners.delete(fn);
}

function changed() {
  for (const fn of listeners) {
    try { fn(); } catch { /* a broken view never stops the index */ }
  }
}

const cleanList = (value) => (Array.isArray(value) ? value.filter((e) => e && typeof e === 'object' && typeof e.id === 'string' && e.id) : []);

function baseOf(list) {
  return new Map(list.map((e) => [e.id, JSON.stringify(e)]));
}

/** Reads the stored index into this window (at start-up and when another window wrote it). */
export async function loadIndex() {
  let stored = [];
  try {
    stored = cleanList(await idbGet('meta', INDEX_KEY));
  } catch {
    stored = [];
  }
  entries = stored;
  indexBase = baseOf(stored);
  changed();
  return libraryBooks();
}

/**
 * The three-way merge of this window's list with the stored one, given the
 * index as this window last saw it (`base`, id → JSON; null when it never
 * read it). Entries this window changed win field by field; entries it
 * removed stay removed; entries added elsewhere come first, in stored order.
 */
export function mergeIndex(stored, mine, base) {
  const mineById = new Map(mine.map((e) => [e.id, e]));
  if (!base) {
    const out = stored.map((e) => (mineById.has(e.id) ? { ...e, ...mineById.get(e.id) } : e));
    const have = new Set(stored.map((e) => e.id));
    return [...out, ...mine.filter((e) => !have.has(e.id))];
  }
  const storedById = new Map(stored.map((e) => [e.id, e]));
  const result = [];
  // Added elsewhere: stored, never in this window's base.
  for (const e of stored) if (!base.has(e.id) && !mineById.has(e.id)) result.push(e);
  for (const e of mine) {
    const before = base.has(e.id) ? JSON.parse(base.get(e.id)) : null;
    const theirs = storedById.get(e.id);
    if (!before) {
      result.push(e);
    } else if (JSON.stringify(e) === base.get(e.id)) {
      // Unchanged here: the stored entry, unless another window removed it.
      if (theirs) result.push(theirs);
    } else {
      const merged = { ...(theirs || before) };
      for (const key of new Set([...Object.keys(before), ...Object.keys(e)])) {
        if (!(key in e)) delete merged[key];
        else if (JSON.stringify(e[key]) !== JSON.stringify(before[key])) merged[key] = e[key];
      }
      result.push(merged);
    }
  }
  return result;
}

// One read-merge-write in a single transaction, so no other window's write
// can fall between the read and the write.
async function writeIndexNow(redraw = true) {
  const mine = entries.map((e) => ({ ...e }));
  const base = indexBase;
  let written = null;
  try {
    await idbTx(['meta'], 'readwrite', (tx) => {
      const store = tx.objectStore('meta');
      const read = store.get(INDEX_KEY);
      read.onsuccess = () => {
        written = mergeIndex(cleanList(read.result), mine, base);
        store.put(written, INDEX_KEY);
      };
    });
  } catch {
    return false; // the next change writes again
  }
  if (!written) return false;
  // Changes made here while the write ran stay on top of what was written.
  const during = entries.filter((e) => !mine.some((m) => JSON.stringify(m) === JSON.stringify(e)));
  const removedDuring = mine.filter((m) => !entries.some((e) => e.id === m.id)).map((m) => m.id);
  entries = written.filter((e) => !removedDuring.includes(e.id)).map((e) => during.find((d) => d.id === e.id) || e);
  for (const d of during) if (!entries.some((e) => e.id === d.id)) entries.unshift(d);
  indexBase = baseOf(written);
  announceIndex();
  if (redraw) changed();
  return true;
}

let announce = () => {};

/** Sets how other windows are told that the index was written (the window bus). */
export function setIndexAnnouncer(fn) {
  announce = typeof fn === 'function' ? fn : () => {};
}

function announceIndex() {
  try { announce(); } catch { /* other windows reload on their next change */ }
}

/** Queues a write of the index after any running one; resolves when written. */
export function saveIndex({ redraw = true } = {}) {
  const write = () => writeIndexNow(redraw);
  writing = writing.then(write, write);
  return writing;
}

/** Puts an entry first (replacing the book's old one) and saves. */
export function putEntry(entry) {
  entries = [entry, ...entries.filter((e) => e.id !== entry.id)];
  changed();
  return saveIndex();
}

/**
 * Refreshes a book's entry after a save of its working copy; writes only
 * when something listed changed or the last write is a minute old.
 */
export function touchIndex(book = currentBook(), now = Date.now()) {
  if (!book || !book.id) return null;
  const old = entries.find((e) => e.id === book.id) || null;
  const next = entryFromBook(book, old);
  if (old && !old.deleted && !entryChanged(old, next, now)) {
    // Not worth a write yet, but this window shows the current count; the
    // stored time stays, so the next write still comes within a minute.
    entries = entries.map((e) => (e === old ? { ...next, savedAt: old.savedAt } : e));
    refreshThumb(book);
    return null;
  }
  const written = putEntry(next);
  refreshThumb(book);
  return written;
}

const thumbsMaking = new Set();

/**
 * A cover that changed since the entry's thumbnail was made gets a new one
 * (or none when the cover is gone); made beside the save, then written.
 * Resolves when done.
 */
export async function refreshThumb(book) {
  const key = coverKey(book && book.cover);
  const entry = book && book.id ? entryOf(book.id) : null;
  if (!entry || (entry.thumbKey || '') === key || thumbsMaking.has(book.id)) return;
  if (!key) {
    await changeEntry(book.id, { thumb: undefined, thumbKey: undefined, noCover: undefined });
    return;
  }
  thumbsMaking.add(book.id);
  try {
    const thumb = await coverThumb(book.cover);
    // A picture that can't be drawn here is not tried again on every save.
    if (entryOf(book.id)) await changeEntry(book.id, { thumb: thumb || undefined, thumbKey: key, noCover: thumb ? undefined : 1 });
  } finally {
    thumbsMaking.delete(book.id);
  }
}

/** Changes fields of a book's entry and saves. */
export function changeEntry(id, change) {
  const old = entries.find((e) => e.id === id);
  if (!old) return null;
  return putEntryInPlace({ ...old, ...change });
}

/**
 * Changes several entries at once (`[[id, change], …]`) with one write and
 * one redraw (none with `redraw` false, for bookkeeping nobody sees); ids
 * no longer listed are skipped. Resolves when written.
 */
export function changeEntries(changes, { redraw = true } = {}) {
  const byId = new Map(changes);
  if (!byId.size) return Promise.resolve(true);
  entries = entries.map((e) => (byId.has(e.id) ? { ...e, ...byId.get(e.id) } : e));
  if (redraw) changed();
  return saveIndex({ redraw });
}

function putEntryInPlace(entry) {
  entries = entries.map((e) => (e.id === entry.id ? entry : e));
  changed();
  return saveIndex();
}

/** Removes entries by id and saves. */
export function dropEntries(ids) {
  const gone = new Set(ids);
  entries = entries.filter((e) => !gone.has(e.id));
  changed();
  return saveIndex();
}

/**
 * Gives every stored book that has no entry one again. Resolves with the
 * number found; the caller tells the author.
 */
export async function recoverLostBooks() {
  let keys = [];
  try {
    keys = await idbKeys('books');
  } catch {
    return 0;
  }
  const known = new Set(entries.map((e) => e.id));
  const found = [];
  for (const key of keys) {
    if (typeof key !== 'string' || key === 'current' || known.has(key)) continue;
    let record = null;
    try {
      const raw = await idbGet('books', key);
      record = typeof raw === 'string' ? JSON.parse(raw) : raw;
    } catch {
      record = null;
    }
    if (!record || typeof record !== 'object' || !Array.isArray(record.elements)) continue;
    found.push(entryFromBook({ ...record, id: key }));
  }
  if (found.length) {
    entries = [...entries, ...found];
    changed();
    await saveIndex();
  }
  return found.length;
}

/** The message after lost books were put back. */
export function recoveredText(n) {
  return n === 1
    ? 'Tessary found 1 book that was missing from the Library, and put it back.'
    : `Tessary found ${n} books that were missing from the Library, and put them back.`;
}

/** Forgets everything (for tests). */
export function resetIndexForTests() {
  entries = [];
  thumbsMaking.clear();
  indexBase = null;
  writing = Promise.resolve();
  listeners.clear();
  announce = () => {};
}

/** A book stored from outside (opened from a file, adopted, new) joins the library or updates its entry. */
export function noteStoredBook(record) {
  if (!record || !record.id) return null;
  const old = entries.find((e) => e.id === record.id) || null;
  return putEntry(entryFromBook(record, old));
}
