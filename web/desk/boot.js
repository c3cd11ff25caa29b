// The page's start for saving and files: the page store, the book-file map,
// the working copy's handlers, the version timer, the shell's events
// (files handed over, closing, focus), and the book that was open.
import { inShell, invoke, listen, windowLabel } from './shell.js';
import { state } from '../state.js';
import { setSeams } from '../book/seams.js';
import { setOpenSeams } from '../book/open.js';
import { startStore, loadStoredBook } from '../book/store.js';
import { keepVersionOf, startVersionTimer, moveOldVersions } from '../book/versions.js';
import { hook } from './hooks.js';
import { persist, startSaving, storeRecord, showBook, restoreOpenBook } from './saving.js';
import { loadDeskPaths, checkOnFocus } from './files.js';
import { deskTakeOpened, deskSave } from './file-commands.js';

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

let closing = null;

/** Saves the open book and its file with the reason "close", then lets the shell close the window. */
export function closeThisWindow() {
  if (closing) return closing;
  closing = (async () => {
    try {
      const book = state.book;
      if (book) {
        await Promise.race([deskSave('close'), new Promise((resolve) => setTimeout(resolve, CLOSE_WAIT))]);
        hook('unmarkWindow', book.id);
      }
    } catch { /* the working copy is the safety net */ } finally {
      closing = null;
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
  }
  // Until the library screen exists, the window shows the book that was open.
  try {
    const record = await restoreOpenBook();
    if (record) await showBook(record);
  } catch { /* start with no book */ }
}
