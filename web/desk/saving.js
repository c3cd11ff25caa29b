// The working copy: every edit calls `persist`; 400 ms after the last one,
// and never more than 1.5 s after the first edit not yet stored, `saveNow`
// stores the whole record in the page store with a new `savedAt`, copies it
// to the quick copy, tells other windows, and hands the book to the file
// writer (files.js). Also: showing another book (the swap), saving at once
// when the page is left, loading a newer copy saved by another window, and
// the start-up choice between the quick copy and the store copy.
//
// The state both this module and files.js use lives in working-copy.js.
import { state } from '../state.js';
import {
  loadStoredBook, savedTime, metaGet, metaPut, writeQuickCopy, readQuickCopy, removeQuickCopy, onBookSaved,
} from '../book/store.js';
import { snapshot, maybeSnapshot, markChangedForVersion, keepVersionOf, resetVersionClock, bookSig } from '../book/versions.js';
import { infoBox } from '../look/dialogs.js';
import { toast } from '../look/toast.js';
import { hook } from './hooks.js';
import { deskSchedule, dropPendingWrites, checkBookFile, hasFile, isDirty } from './files.js';
import {
  SAVE_FAILED, HISTORY_NOTE, getSaveState, onSaveState, setSaveState, countEdit, oldestUnsavedEdit,
  hasUnsavedChanges, editCount, seenSavedAt, noteSeen, setSeen, reachedStore, setSaveTimer, cancelPendingSave,
  isSwapping, whileSwapping, storeOpenBook, storeRecord, completeRecord, replaceOpenBook, showStoredBook,
  keepOpenBookAsVersion, canStore, resetWorkingCopyForTests,
} from './working-copy.js';

export {
  SAVE_FAILED, HISTORY_NOTE, getSaveState, onSaveState, setSaveState, hasUnsavedChanges, editCount, seenSavedAt,
  noteSeen, cancelPendingSave, whileSwapping, storeRecord, completeRecord, replaceOpenBook, keepOpenBookAsVersion,
};

/** Delay from the last edit to the save of the working copy. */
export const SAVE_DELAY = 400;
/** Longest an edit waits for the save of the working copy, however fast the author types. */
export const SAVE_MAX_WAIT = 1500;
/** Delay before trying again while the store opens or a book swap runs. */
export const RETRY_DELAY = 300;

export const REASON_TAB = 'This tab’s copy, before the newer one was opened';
export const REASON_CLOSED_TAB = 'A closed tab’s last changes, before the newer copy was opened';

// One save of the working copy at a time.
let saveChain = Promise.resolve(true);

/**
 * Called after every edit of the open book: state "edited", save 400 ms
 * after the last edit, or 1.5 s after the first edit not yet stored,
 * whichever comes first.
 */
export function persist() {
  if (!state.book) return;
  const now = Date.now();
  countEdit(now);
  markChangedForVersion();
  if (getSaveState().state !== 'failed') setSaveState('edited');
  const due = oldestUnsavedEdit() + SAVE_MAX_WAIT - now;
  setSaveTimer(() => saveNow(), Math.max(0, Math.min(SAVE_DELAY, due)));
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
  setSaveTimer(() => saveNow(), RETRY_DELAY);
  return false;
}

async function saveWorkingCopy() {
  if (!canStore() || isSwapping()) return retryLater();
  const book = state.book;
  if (!book) return true;
  cancelPendingSave();
  const id = book.id;

  // Another window saved a newer copy: open that one instead of saving over it.
  const mark = savedTime(await metaGet('saved:' + id, 0));
  if (mark > seenSavedAt(id) && state.book === book && (await loadNewerCopy(id))) return true;
  if (state.book !== book) return true;

  const { stored } = await storeOpenBook(book);
  // The file is written from the copy just stored (or, when none was, it
  // is tried again with the next save).
  deskSchedule(false, id);
  if (stored) maybeSnapshot('Auto-save');
  return stored;
}

let showing = Promise.resolve();

/** Resolves when the book being shown (by `showBook`) is on screen. */
export function showingDone() {
  return showing;
}

/**
 * Makes `record` the open book (one swap at a time). The book shown before
 * is saved first (when it has unsaved changes) and its file written when it
 * has changes not yet in it; then the new book is shown, remembered as the
 * open one, given an "Opened" version (only if changed), and its file
 * checked. `store`, when given, stores the new book as soon as it shows.
 * Resolves true when shown, false when the book before had to stay;
 * rejects (with the book before still shown) when showing failed.
 */
export function showBook(record, options = {}) {
  const run = showing.then(() => showBookNow(record, options), () => showBookNow(record, options));
  showing = run.catch(() => {});
  return run;
}

async function showBookNow(record, { selected, store } = {}) {
  if (!record) return;
  if (await hook('shownElsewhere', record, Boolean(store))) return true;
  const old = state.book;
  if (old && old !== record && old.id !== record.id) {
    if (hasUnsavedChanges()) await saveNow();
    // Written only when it has changes not yet in its file: a swap must not
    // write over a newer file with the copy this computer had.
    const written = isDirty(old.id) ? deskSchedule(true, old.id) : Promise.resolve(true);
    if (!reachedStore() && state.book === old) {
      // The book shown lives only in the page and the quick copy, which the
      // next book would take over: it stays open unless its file holds it.
      if ((await written) !== true || !hasFile(old.id)) {
        toast(`Tessary couldn’t save “${String(old.title || '').trim() || 'Untitled'}” on this computer, so it stays open. Use File ▸ Save As… to save a copy first.`);
        return false;
      }
    }
    hook('unmarkWindow', old.id);
  }
  try {
    await whileSwapping(async () => {
      cancelPendingSave();
      const first = (record.elements || []).findIndex((el) => el && el.type === 'chapter');
      showStoredBook(record, selected !== undefined ? selected : first >= 0 ? first : undefined);
      // A book from outside is stored once it shows, before it is recorded
      // as the open one: the open book is always one the store holds.
      if (store) {
        try {
          await store(record);
        } catch { /* the next save stores it */ }
      }
      if (old && old.id !== record.id) removeQuickCopy();
      resetVersionClock();
      await metaPut('open', { openIds: [record.id], currentId: record.id });
      hook('markWindow', record.id);
    });
  } catch (err) {
    // Showing it failed: the book before is shown again, as it was.
    if (old && state.book === old) hook('markWindow', old.id);
    throw err;
  }
  snapshot('Opened', true);
  checkBookFile(record);
  return true;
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
    setSeen(id, stored.savedAt);
    infoBox('Opened the Newer Copy',
      `“${record.title || 'Untitled'}” was changed in another window after this one opened it, so Tessary opened that newer copy instead of saving over it.\n\n${HISTORY_NOTE}`);
    return true;
  });
}

function onOtherWindowSaved({ id, savedAt, replaced }) {
  if (!state.book || state.book.id !== id) return;
  if (replaced || savedTime(savedAt) > seenSavedAt(id)) loadNewerCopy(id, replaced ? 'replaced' : 'window');
}

// A quick copy that holds changes the store missed keeps its own time (the
// moment it was taken), only moved past the store copy's: dating it "now"
// would make it look newer than a file written after it.
function quickCopyTime(quick, stored) {
  return Math.max(savedTime(quick.savedAt), savedTime(stored && stored.savedAt) + 1);
}

/**
 * At start-up: the book that was open, from the store copy or the quick
 * copy, whichever is newer. A quick copy overtaken by a newer store copy is
 * kept as a version. Resolves with the record (not yet shown), or null.
 */
export async function restoreOpenBook(wanted = null) {
  const open = wanted ? null : await metaGet('open', null);
  let quick = readQuickCopy();
  const id = wanted || (open && typeof open.currentId === 'string' && open.currentId) || (quick && typeof quick.id === 'string' && quick.id) || '';
  if (!id) return null;
  if (quick && quick.id !== id && typeof quick.id === 'string') {
    // The quick copy of a book that is no longer the open one: whatever it
    // holds that its store copy lacks is kept. (A book window asked for one
    // book leaves another window's quick copy to that window.)
    if (!wanted) await keepQuickCopyOf(quick);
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
    record.savedAt = quickCopyTime(chosen, stored);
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
      record.savedAt = quickCopyTime(quick, stored);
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
  const now = getSaveState().state;
  if (now === 'edited' || now === 'saving' || hasUnsavedChanges()) {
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
    if (getSaveState().state === 'failed') {
      event.preventDefault();
      event.returnValue = '';
    }
  });
  const doc = win.document;
  if (doc) {
    // A window created hidden (a book window still loading) was never seen:
    // it is not being left, and its book may be half loaded.
    let seen = doc.visibilityState === 'visible';
    doc.addEventListener('visibilitychange', () => {
      if (doc.visibilityState === 'visible') seen = true;
      else if (seen) saveOnLeaving();
    });
  }
}

/** For tests: forget the page's saving state. */
export function resetSavingForTests() {
  resetWorkingCopyForTests();
  showing = Promise.resolve();
  saveChain = Promise.resolve(true);
  leavingStarted = false;
}
