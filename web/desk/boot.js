// The page's start for saving and files: the page store, the book-file map,
// the working copy's handlers, the version timer, the shell's events
// (files handed over, closing, focus), and the book that was open.
import { inShell, invoke, listen, windowLabel } from './shell.js';
import { state } from '../state.js';
import { setSeams } from '../book/seams.js';
import { setOpenSeams } from '../book/open.js';
import { startStore, loadStoredBook, metaGet, metaPut } from '../book/store.js';
import { keepVersionOf, startVersionTimer, moveOldVersions } from '../book/versions.js';
import { hook } from './hooks.js';
import { persist, startSaving, storeRecord, showBook, restoreOpenBook } from './saving.js';
import { cancelPendingSave } from './working-copy.js';
import { loadDeskPaths, checkOnFocus } from './files.js';
import { deskTakeOpened, deskSave, deskOpenPath } from './file-commands.js';
import {
  BOOK_WINDOW, LIBRARY_WINDOW, WIN_SETUP, announce, busSend, clearMarks, markedBooks, openBookWindow,
  setWindowCloser, startWindows, windowOfBook, windowTitleFor,
} from './windows.js';

/** Longest the page waits for its save before answering a close (the shell waits 8 s). */
export const CLOSE_WAIT = 7000;
/** Delay before old versions are moved (library window only). */
export const MOVE_VERSIONS_AFTER = 4000;

/** Installs this module's functions where the rest of the page calls them. */
export function wireSaving() {
  setSeams({ persist });
  setOpenSeams({
    storeBook: (record) => storeRecord(record),
    showBook: (record, options) => showBook(record, options),
    keepVersion: (record, reason) => keepVersionOf(record, reason),
    loadLibraryBook: (id) => loadStoredBook(id).catch(() => null),
  });
}

/** Wait in the library window for windows still open to announce themselves. */
export const REOPEN_AFTER = 300;

let closing = null;
let closedOnce = false;

/**
 * Saves the open book and its file with the reason "close" (unless
 * `skipSave`), drops its "win:" mark, tells the other windows it is gone,
 * then lets the shell close the window. A book window does this once; the
 * library window may again later.
 */
export function closeThisWindow(skipSave = false) {
  if (closing) return closing;
  if (closedOnce) return Promise.resolve();
  closing = (async () => {
    try {
      const book = state.book;
      if (book) {
        if (!skipSave) await Promise.race([deskSave('close'), new Promise((resolve) => setTimeout(resolve, CLOSE_WAIT))]);
        await hook('unmarkWindow', book.id);
      }
      if (inShell()) busSend('gone');
    } catch { /* the working copy is the safety net */ } finally {
      closing = null;
      closedOnce = BOOK_WINDOW;
      invoke('fl_close_ready').catch(() => {});
    }
  })();
  return closing;
}

let started = null;
// True from the start of `startDesk` until it has decided which book, if
// any, the window shows again (the one open before, or the files the
// program was started with): the screen shows a neutral loading state
// meanwhile rather than "Open a book to start."
let restoring = false;
const restoreListeners = new Set();

/** Whether the page is still deciding which book to show at start-up. */
export function isRestoring() {
  return restoring;
}

/** Calls `fn` when the start-up decision begins or ends; returns a function that stops it. */
export function onRestoring(fn) {
  restoreListeners.add(fn);
  return () => restoreListeners.delete(fn);
}

function setRestoring(value) {
  if (restoring === value) return;
  restoring = value;
  for (const fn of restoreListeners) {
    try { fn(value); } catch { /* a broken view stops no start */ }
  }
}

/** Starts saving and files (once); resolves when the book that was open is shown again. */
export function startDesk() {
  if (started) return started;
  setRestoring(true);
  started = (async () => {
    const main = windowLabel() === 'main';
    try {
      await startUp();
      // Files the program was started with come next: until they are open
      // too, nothing says there is no book.
      if (inShell() && main) await deskTakeOpened();
    } finally {
      setRestoring(false);
    }
    if (main) setTimeout(() => { moveOldVersions(); }, MOVE_VERSIONS_AFTER);
  })();
  return started;
}

// Everything up to the decision which book the window shows again.
async function startUp() {
  wireSaving();
  await startStore();
  loadDeskPaths();
  startSaving();
  startVersionTimer();
  if (inShell()) {
    listen('tessary://opened', () => {
      if (windowLabel() === 'main') deskTakeOpened();
    });
    listen('tessary://closing', ({ payload }) => {
      if (payload && payload.why === 'close' && payload.label !== windowLabel()) return;
      closeThisWindow();
    });
    globalThis.addEventListener?.('focus', () => checkOnFocus());
    // Told to go without saving (the book was removed or replaced elsewhere):
    // nothing pending may write over the other window's copy.
    setWindowCloser((skipSave) => {
      if (skipSave) cancelPendingSave();
      return closeThisWindow(skipSave);
    });
    startWindows();
  }
  if (LIBRARY_WINDOW) return bootLibraryWindow();
  if (BOOK_WINDOW) return bootBookWindow(WIN_SETUP || {});
  // In a browser the one window shows the book that was open.
  try {
    const record = await restoreOpenBook();
    if (record) await showBook(record);
  } catch { /* start with no book */ }
}

// The library window never holds a book: it announces itself and brings
// back the book windows of the last run (those still open announce
// themselves meanwhile and are left alone).
async function bootLibraryWindow() {
  announce();
  const open = await metaGet('open', null);
  const ids = new Set([...((open && Array.isArray(open.openIds)) ? open.openIds : []), ...(await markedBooks())]);
  await clearMarks([...ids]);
  await metaPut('open', { openIds: [], currentId: null });
  await new Promise((resolve) => setTimeout(resolve, REOPEN_AFTER));
  for (const id of ids) {
    if (typeof id !== 'string' || windowOfBook(id)) continue;
    let record = null;
    try {
      record = await loadStoredBook(id);
    } catch { /* gone */ }
    if (record && !record.deleted) await openBookWindow(id, null, { title: windowTitleFor(record), focus: false });
  }
}

// A book window shows the book its set-up names: a library book, a file or
// a new book. One whose book can't be shown closes itself without saving.
async function bootBookWindow(setup) {
  try {
    if (typeof setup.book === 'string') {
      const record = await restoreOpenBook(setup.book);
      if (record && !record.deleted) {
        const at = setup.el ? (record.elements || []).findIndex((el) => el && el.id === setup.el) : -1;
        await showBook(record, at >= 0 ? { selected: at } : {});
        if (setup.review && state.book) hook('reviewImport');
      }
    } else if (typeof setup.path === 'string') {
      await deskOpenPath(setup.path);
    } else if (setup.new) {
      await hook('startNewBook', { author: setup.author, lang: setup.lang });
    }
  } catch { /* closes below */ }
  if (!state.book) {
    closeThisWindow(true);
    return;
  }
  announce();
}
