// The working copy: every edit calls `persist`; 400 ms after the
// last one `saveNow` stores the whole record in the page store with a new
// `savedAt`, copies it to the quick copy, tells other windows, and hands the
// book to the file writer (files.js). Also: the save state shown in the
// title bar, saving at once when the page is left, loading a newer copy
// saved by another window, and the start-up choice between the quick copy
// and the store copy.
import { state, setBook } from '../state.js';
import {
  storeReady, storeBookRecord, loadStoredBook, bookJSON, savedTime, metaGet, metaPut,
  writeQuickCopy, readQuickCopy, removeQuickCopy, setInDb, broadcastSaved, onBookSaved,
} from '../book/store.js';
import { snapshot, maybeSnapshot, markChangedForVersion, keepVersionOf, resetVersionClock, bookSig } from '../book/versions.js';
import { migrate } from '../book/migrate.js';
import { sanitizeBook } from '../book/clean.js';
import { ensureDefaults } from '../book/defaults.js';
import { infoBox } from '../look/dialogs.js';
import { hook } from './hooks.js';
import { deskSchedule, dropPendingWrites, checkBookFile, hasFile } from './files.js';
import { toast } from '../look/toast.js';

/** Delay from the last edit to the save of the working copy. */
export const SAVE_DELAY = 400;
/** Delay before trying again while the store opens or a book swap runs. */
export const RETRY_DELAY = 300;

export const SAVE_FAILED =
  'Tessary couldn’t save your latest changes on this computer. Use File ▸ Save As… to save a copy now so nothing is lost.';
export const HISTORY_NOTE =
  'Your own copy from before is kept: choose File › Revert to Saved / Version History… to see it or bring it back.';

export const REASON_TAB = 'This tab’s copy, before the newer one was opened';
export const REASON_CLOSED_TAB = 'A closed tab’s last changes, before the newer copy was opened';

let saveState = 'saved';
let saveDetail = '';
let saveTimer = 0;
let swapping = 0;
// Counts edits, so a save can tell whether the book changed while it ran.
let edits = 0;
// The edit count the last successful save of the working copy covered.
let savedEdits = 0;
// Book id → the newest `savedAt` of that book this window has seen.
const seen = new Map();
// Whether the last save of the open book reached the page store.
let storeReached = true;
// One save of the working copy at a time.
let saveChain = Promise.resolve(true);
const stateListeners = new Set();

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
  for (const fn of stateListeners) {
    try { fn(getSaveState()); } catch { /* a broken view stops no save */ }
  }
}

/** True while the open book has changes not yet in the page store. */
export function hasUnsavedChanges() {
  return Boolean(state.book) && (edits !== savedEdits || saveState === 'edited' || saveState === 'saving');
}

/** The edit counter (changes with every `persist`). */
export function editCount() {
  return edits;
}

/** The newest `savedAt` of a book this window has seen. */
export function seenSavedAt(id) {
  return seen.get(id) || 0;
}

export function noteSeen(id, savedAt) {
  const t = savedTime(savedAt);
  if (id && t > seenSavedAt(id)) seen.set(id, t);
}

/** Called after every edit of the open book: state "edited", save 400 ms after the last edit. */
export function persist() {
  if (!state.book) return;
  edits++;
  markChangedForVersion();
  if (saveState !== 'failed') setSaveState('edited');
  clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    saveTimer = 0;
    saveNow();
  }, SAVE_DELAY);
}

/** Cancels a scheduled save of the working copy. */
export function cancelPendingSave() {
  clearTimeout(saveTimer);
  saveTimer = 0;
}

/**
 * Saves the working copy now. Resolves true when the save reached the page
 * store or the quick copy (or there was nothing to save), false when it
 * reached neither or has to wait (it is then tried again by itself).
 */
export function saveNow() {
  const run = saveChain.then(saveWorkingCopy, saveWorkingCopy);
  saveChain = run.catch(() => false);
  return run;
}

function retryLater() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    saveTimer = 0;
    saveNow();
  }, RETRY_DELAY);
  return false;
}

async function saveWorkingCopy() {
  if (!storeReady() || swapping) return retryLater();
  const book = state.book;
  if (!book) return true;
  cancelPendingSave();
  const id = book.id;

  // Another window saved a newer copy: open that one instead of saving over it.
  const mark = savedTime(await metaGet('saved:' + id, 0));
  if (mark > seenSavedAt(id) && state.book === book && (await loadNewerCopy(id))) return true;
  if (state.book !== book) return true;

  const covered = edits;
  setSaveState('saving');
  const savedAt = Math.max(Date.now(), seenSavedAt(id) + 1);
  book.savedAt = savedAt;
  delete book.quickBase;
  let json;
  try {
    json = bookJSON(book);
  } catch {
    setSaveState('failed', SAVE_FAILED);
    return false;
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
    if (covered > savedEdits) savedEdits = covered;
    if (state.book === book && edits === covered && saveState === 'saving') setSaveState('saved');
    deskSchedule(false, id);
    maybeSnapshot('Auto-save');
    return true;
  }
  setSaveState('failed', SAVE_FAILED);
  deskSchedule(false, id);
  return false;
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

/**
 * Replaces the open book with `record` without saving the one shown (it
 * was kept or is being dropped on purpose): no pending save, state "saved".
 */
export function replaceOpenBook(record, selected = state.selected) {
  cancelPendingSave();
  const keep = Number.isInteger(selected) && selected >= 0 && selected < ((record.elements || []).length) ? selected : undefined;
  setBook(record, keep);
  edits++;
  savedEdits = edits;
  noteSeen(record.id, record.savedAt);
  setSaveState('saved');
}

let showing = Promise.resolve();

/** Resolves when the book being shown (by `showBook`) is on screen. */
export function showingDone() {
  return showing;
}

/**
 * Makes `record` the open book (one swap at a time). The book shown before
 * is saved first (when it has unsaved changes) and its file written; then
 * the new book is shown, remembered as the open one, given an "Opened"
 * version (only if changed), and its file checked.
 */
export function showBook(record, options = {}) {
  const run = showing.then(() => showBookNow(record, options), () => showBookNow(record, options));
  showing = run.catch(() => {});
  return run;
}

async function showBookNow(record, { selected } = {}) {
  if (!record) return;
  const old = state.book;
  if (old && old !== record && old.id !== record.id) {
    if (hasUnsavedChanges()) await saveNow();
    const written = deskSchedule(true, old.id);
    if (!storeReached && state.book === old) {
      // The book shown lives only in the page and the quick copy, which the
      // next book would take over: it stays open unless its file holds it.
      if ((await written) !== true || !hasFile(old.id)) {
        toast(`Tessary couldn’t save “${String(old.title || '').trim() || 'Untitled'}” on this computer, so it stays open. Use File ▸ Save As… to save a copy first.`);
        return false;
      }
    }
    hook('unmarkWindow', old.id);
  }
  await whileSwapping(async () => {
    cancelPendingSave();
    if (old && old.id !== record.id) removeQuickCopy();
    const first = (record.elements || []).findIndex((el) => el && el.type === 'chapter');
    setBook(record, selected !== undefined ? selected : first >= 0 ? first : undefined);
    edits++;
    savedEdits = edits;
    noteSeen(record.id, record.savedAt);
    setSaveState('saved');
    resetVersionClock();
    await metaPut('open', { openIds: [record.id], currentId: record.id });
    hook('markWindow', record.id);
  });
  storeReached = true;
  snapshot('Opened', true);
  checkBookFile(record);
  return true;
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

/** Loads the stored copy of the open book that another window saved, keeping this window's changes as a version. */
export async function loadNewerCopy(id, why = 'window') {
  let stored = null;
  try {
    stored = await loadStoredBook(id);
  } catch {
    return false;
  }
  if (!stored || !state.book || state.book.id !== id) return false;
  if (savedTime(stored.savedAt) <= seenSavedAt(id) && why !== 'replaced') return false;
  const record = completeRecord(stored, id);
  if (!record) return false;
  return whileSwapping(async () => {
    const mine = state.book;
    if (!mine || mine.id !== id) return false;
    // Without the version, keep showing this copy rather than lose it.
    if (hasUnsavedChanges() && !(await keepOpenBookAsVersion(REASON_TAB))) return false;
    if (state.book !== mine) return false;
    dropPendingWrites(id);
    replaceOpenBook(record);
    seen.set(id, savedTime(stored.savedAt));
    infoBox('Opened the Newer Copy',
      `“${record.title || 'Untitled'}” was changed in another window after this one opened it, so Tessary opened that newer copy instead of saving over it.\n\n${HISTORY_NOTE}`);
    return true;
  });
}

function onOtherWindowSaved({ id, savedAt, replaced }) {
  if (!state.book || state.book.id !== id) return;
  if (replaced || savedTime(savedAt) > seenSavedAt(id)) loadNewerCopy(id, replaced ? 'replaced' : 'window');
}

/**
 * At start-up: the book that was open, from the store copy or the quick
 * copy, whichever is newer. A quick copy overtaken by a newer store copy is
 * kept as a version. Resolves with the record (not yet shown), or null.
 */
export async function restoreOpenBook() {
  const open = await metaGet('open', null);
  let quick = readQuickCopy();
  const id = (open && typeof open.currentId === 'string' && open.currentId) || (quick && typeof quick.id === 'string' && quick.id) || '';
  if (!id) return null;
  if (quick && quick.id !== id && typeof quick.id === 'string') {
    // The quick copy of a book that is no longer the open one: whatever it
    // holds that its store copy lacks is kept.
    await keepQuickCopyOf(quick);
    quick = null;
  }
  let stored = null;
  try {
    stored = await loadStoredBook(id);
  } catch { /* the quick copy may still hold it */ }
  let chosen = stored;
  let fromQuick = false;
  if (quick && quick.id === id) {
    if (!stored) {
      chosen = quick;
      fromQuick = true;
    } else if (bookSig(quick) !== bookSig(stored)) {
      if (savedTime(stored.savedAt) > savedTime(quick.quickBase)) {
        // Saved again after the quick copy was taken: the store copy is newer.
        await keepVersionOf({ ...quick, quickBase: undefined }, REASON_CLOSED_TAB);
      } else {
        chosen = quick;
        fromQuick = true;
      }
    }
  }
  if (!chosen) return null;
  const record = completeRecord(chosen, id);
  if (!record) return null;
  if (fromQuick) {
    // The quick copy holds changes the store missed: store them now.
    record.savedAt = Math.max(Date.now(), savedTime(stored && stored.savedAt) + 1);
    await storeRecord(record);
  }
  return record;
}

async function keepQuickCopyOf(quick) {
  let stored = null;
  try {
    stored = await loadStoredBook(quick.id);
  } catch {
    return;
  }
  if (stored && bookSig(quick) === bookSig(stored)) return;
  if (!stored || savedTime(stored.savedAt) <= savedTime(quick.quickBase)) {
    const record = completeRecord(quick, quick.id);
    if (record) {
      record.savedAt = Math.max(Date.now(), savedTime(stored && stored.savedAt) + 1);
      await storeRecord(record);
    }
  } else {
    await keepVersionOf({ ...quick, quickBase: undefined }, REASON_CLOSED_TAB);
  }
}

let leavingStarted = false;

/** Saves at once when the page is left or hidden (the quick copy first). */
export function saveOnLeaving() {
  if (!state.book) return;
  if (saveState === 'edited' || saveState === 'saving' || hasUnsavedChanges()) {
    writeQuickCopy(state.book, seenSavedAt(state.book.id));
    saveNow();
  }
}

/** Installs the leaving handlers and the broadcast listener (once). */
export function startSaving(win = globalThis.window) {
  if (leavingStarted) return;
  leavingStarted = true;
  onBookSaved(onOtherWindowSaved);
  if (!win || typeof win.addEventListener !== 'function') return;
  win.addEventListener('pagehide', saveOnLeaving);
  win.addEventListener('beforeunload', (event) => {
    saveOnLeaving();
    if (saveState === 'failed') {
      event.preventDefault();
      event.returnValue = '';
    }
  });
  const doc = win.document;
  if (doc) {
    doc.addEventListener('visibilitychange', () => {
      if (doc.visibilityState === 'hidden') saveOnLeaving();
    });
  }
}

/** For tests: forget the page's saving state. */
export function resetSavingForTests() {
  cancelPendingSave();
  saveState = 'saved';
  saveDetail = '';
  swapping = 0;
  storeReached = true;
  showing = Promise.resolve();
  edits = 0;
  savedEdits = 0;
  seen.clear();
  saveChain = Promise.resolve(true);
  leavingStarted = false;
}
