// The working copy of the open book, as both saving (saving.js) and the
// book files (files.js) see it: the save state shown in the title bar, the
// edit counters, the newest `savedAt` seen of each book, the swap lock, the
// one step that stores the open book, the copy last stored (the file is
// written from it, so that a file and its `savedAt` always match), and the
// records taken from outside (a file, another window). Both modules import
// this one; it imports neither.
import { state, setBook } from '../state.js';
import {
  storeReady, storeBookRecord, bookJSON, savedTime, metaPut, writeQuickCopy, setInDb, broadcastSaved,
} from '../book/store.js';
import { keepVersionOf } from '../book/versions.js';
import { migrate } from '../book/migrate.js';
import { sanitizeBook } from '../book/clean.js';
import { ensureDefaults } from '../book/defaults.js';
import { hook } from './hooks.js';

export const SAVE_FAILED =
  'Tessary couldn’t save your latest changes on this computer. Use File ▸ Save As… to save a copy now so nothing is lost.';
export const HISTORY_NOTE =
  'Your own copy from before is kept: choose File › Revert to Saved / Version History… to see it or bring it back.';

let saveState = 'saved';
let saveDetail = '';
const stateListeners = new Set();
// Counts edits, so a save can tell whether the book changed while it ran.
let edits = 0;
// The edit count the last successful save of the working copy covered.
let savedEdits = 0;
// When the oldest edit not yet stored was made (0: none waiting).
let firstUnsavedAt = 0;
// Book id → the newest `savedAt` of that book this window has seen.
const seen = new Map();
// Whether the last save of the open book reached the page store.
let storeReached = true;
let swapping = 0;
let saveTimer = 0;
// Book id → { savedAt, json }: the copy this window last stored of it.
const storedCopies = new Map();

// ——— The save state ———

/** The title-bar save state: { state: "saved" | "saving" | "edited" | "failed", detail }. */
export function getSaveState() {
  return { state: saveState, detail: saveDetail };
}

/** Calls `fn` whenever the save state changes; returns a function that stops it. */
export function onSaveState(fn) {
  stateListeners.add(fn);
  return () => stateListeners.delete(fn);
}

/** Sets the save state (and the failure's message) and shows it. */
export function setSaveState(next, detail = '') {
  saveState = next;
  saveDetail = next === 'failed' ? detail || SAVE_FAILED : '';
  refreshSaveState();
}

/** Tells the views again (the file behind the state changed: written, path set). */
export function refreshSaveState() {
  for (const fn of stateListeners) {
    try { fn(getSaveState()); } catch { /* a broken view stops no save */ }
  }
}

// ——— Edits ———

/** Counts one edit of the open book; resolves nothing. */
export function countEdit(now = Date.now()) {
  edits++;
  if (!firstUnsavedAt) firstUnsavedAt = now;
}

/** When the oldest edit that no save has taken up yet was made, or 0. */
export function oldestUnsavedEdit() {
  return firstUnsavedAt;
}

/** True while the open book has changes not yet in the page store. */
export function hasUnsavedChanges() {
  return Boolean(state.book) && (edits !== savedEdits || saveState === 'edited' || saveState === 'saving');
}

/** The edit counter (changes with every `persist`). */
export function editCount() {
  return edits;
}

// Everything shown now is stored (a book was shown or replaced).
function allStored() {
  edits++;
  savedEdits = edits;
  firstUnsavedAt = 0;
}

// ——— Saved times seen ———

/** The newest `savedAt` of a book this window has seen. */
export function seenSavedAt(id) {
  return seen.get(id) || 0;
}

export function noteSeen(id, savedAt) {
  const t = savedTime(savedAt);
  if (id && t > seenSavedAt(id)) seen.set(id, t);
}

/** Sets the `savedAt` seen of a book even when it is older (a replaced copy). */
export function setSeen(id, savedAt) {
  if (id) seen.set(id, savedTime(savedAt));
}

/** Whether the last save of the open book reached the page store (not only the quick copy). */
export function reachedStore() {
  return storeReached;
}

// ——— The timer of the next save, and the swap lock ———

/** Runs `fn` after `ms` as the open book's next save (one at a time; replaces a scheduled one). */
export function setSaveTimer(fn, ms) {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    saveTimer = 0;
    fn();
  }, ms);
}

/** Cancels a scheduled save of the working copy. */
export function cancelPendingSave() {
  clearTimeout(saveTimer);
  saveTimer = 0;
}

/** True while a book swap runs (saves wait for it). */
export function isSwapping() {
  return swapping > 0;
}

/**
 * Runs `fn` with saving held back: a save that comes due meanwhile waits
 * (and runs 300 ms later), so a book swap never interleaves with a save.
 */
export async function whileSwapping(fn) {
  swapping++;
  try {
    return await fn();
  } finally {
    swapping--;
  }
}

// ——— Storing the open book ———

/**
 * Stores the open book `book` as its working copy, now: a new `savedAt`,
 * the page store, the saved mark, the library index, the broadcast, the
 * quick copy; the state becomes "saved" or "failed". Resolves with
 * { stored: true } when the store or the quick copy took it, else
 * { stored: false }. The copy stored is remembered for the file.
 */
export async function storeOpenBook(book) {
  const id = book.id;
  const covered = edits;
  firstUnsavedAt = 0;
  setSaveState('saving');
  const savedAt = Math.max(Date.now(), seenSavedAt(id) + 1);
  book.savedAt = savedAt;
  delete book.quickBase;
  let json;
  try {
    json = bookJSON(book);
  } catch {
    setSaveState('failed', SAVE_FAILED);
    return { stored: false };
  }

  let inDb = false;
  try {
    await storeBookRecord(book, json);
    inDb = true;
  } catch { /* the quick copy may still hold it */ }
  if (inDb) {
    noteSeen(id, savedAt);
    await metaPut('saved:' + id, savedAt);
    hook('touchIndex', book);
    broadcastSaved(id, savedAt);
  }
  // The quick copy of the open book (removed again when it doesn't fit).
  const quick = state.book === book ? writeQuickCopy(book, seenSavedAt(id), savedAt, json) : false;
  setInDb(inDb);
  if (state.book === book) storeReached = inDb;

  if (inDb || quick) {
    storedCopies.set(id, { savedAt, json });
    if (covered > savedEdits) savedEdits = covered;
    if (state.book === book && edits === covered && saveState === 'saving') setSaveState('saved');
    return { stored: true };
  }
  setSaveState('failed', SAVE_FAILED);
  return { stored: false };
}

/**
 * The copy of a book this window last stored: { savedAt, record } (a record
 * of its own, parsed from the stored text), or null. What a file is
 * written from, so that the file holds exactly what its `savedAt` says.
 */
export function lastStoredCopy(id) {
  const copy = storedCopies.get(id);
  if (!copy) return null;
  try {
    return { savedAt: copy.savedAt, record: JSON.parse(copy.json) };
  } catch {
    return null;
  }
}

/** Forgets the copy last stored of a book (it was replaced from outside). */
export function forgetStoredCopy(id) {
  storedCopies.delete(id);
}

/**
 * Stores a record that came from outside the editor (a file opened or
 * adopted) as the working copy of its book, tells other windows, and
 * records it as seen. Resolves true when it reached the store.
 */
export async function storeRecord(record, { replaced = false } = {}) {
  try {
    await storeBookRecord(record);
  } catch {
    return false;
  }
  storedCopies.delete(record.id);
  const at = savedTime(record.savedAt);
  // A replaced copy may carry an older time than this window has seen.
  if (replaced) seen.set(record.id, at);
  else noteSeen(record.id, at);
  await metaPut('saved:' + record.id, at);
  hook('bookStored', record);
  broadcastSaved(record.id, at, replaced);
  return true;
}

/** Completes a record from outside (a file, the quick copy, the store) for showing. */
export function completeRecord(raw, id) {
  const record = migrate(raw);
  if (!record) return null;
  delete record.userFonts;
  delete record.quickBase;
  if (id) record.id = id;
  if (raw && raw.savedAt !== undefined) record.savedAt = raw.savedAt;
  ensureDefaults(sanitizeBook(record));
  return record;
}

/**
 * Replaces the open book with `record` without saving the one shown (it
 * was kept or is being dropped on purpose): no pending save, state "saved".
 */
export function replaceOpenBook(record, selected = state.selected) {
  cancelPendingSave();
  const keep = Number.isInteger(selected) && selected >= 0 && selected < ((record.elements || []).length) ? selected : undefined;
  setBook(record, keep);
  allStored();
  storedCopies.delete(record.id);
  noteSeen(record.id, record.savedAt);
  setSaveState('saved');
}

/**
 * Makes `record` the open book as it was stored (a book swap): no pending
 * save, counters reset, state "saved". Throws what showing it threw, with
 * the book before put back.
 */
export function showStoredBook(record, selected) {
  cancelPendingSave();
  const before = state.book;
  const beforeSelected = state.selected;
  try {
    setBook(record, selected);
  } catch (err) {
    try { setBook(before, beforeSelected); } catch { /* the screen redraws on the next change */ }
    throw err;
  }
  allStored();
  storedCopies.delete(record.id);
  noteSeen(record.id, record.savedAt);
  storeReached = true;
  setSaveState('saved');
}

/**
 * Keeps the open book as a version, as it is at the very moment it is
 * replaced: edits made while the version was being stored are kept in a
 * further version. Resolves false when no version could be stored.
 */
export async function keepOpenBookAsVersion(reason) {
  for (let tries = 0; ; tries++) {
    const before = edits;
    const kept = await keepVersionOf(JSON.parse(JSON.stringify(state.book)), reason);
    if (kept == null) return false;
    if (edits === before || tries >= 5) return true;
  }
}

/** Whether the store has been opened (saves wait for it). */
export function canStore() {
  return storeReady();
}

/** For tests: forget the working copy's state. */
export function resetWorkingCopyForTests() {
  cancelPendingSave();
  saveState = 'saved';
  saveDetail = '';
  swapping = 0;
  storeReached = true;
  edits = 0;
  savedEdits = 0;
  firstUnsavedAt = 0;
  seen.clear();
  storedCopies.clear();
}
