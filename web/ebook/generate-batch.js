// The batch run over library books, and what it needs from the desk: each
// book is read from the library and made the current book only while one
// of its jobs runs, with saves held back meanwhile; the open book comes
// back after every job, also when the job fails.
import { state } from '../state.js';
import { renderAll } from '../book/seams.js';
import { loadStoredBook } from '../book/store.js';
import { askChoice } from '../look/dialogs.js';
import { toast } from '../look/toast.js';
import { inShell } from '../desk/shell.js';
import { deskWrite } from '../desk/files.js';
import { deskSave } from '../desk/file-commands.js';
import { cancelPendingSave, completeRecord, storeRecord, whileSwapping } from '../desk/working-copy.js';
import { buildEpub } from './epub.js';
import { showBuildList } from './generate-dialog.js';
import {
  BATCH_ANSWERS, BUILD_HINT, JOB_MAKERS, allOpenElsewhereText, batchJobs, batchQuestion, genPrefs, genStamp, runEnd, runJobs,
} from './generate.js';

let blocked = false;

/** True while a batch run holds the page: the open book must not be edited. */
export function editsBlocked() {
  return blocked;
}

/** A library book as a completed record (the open book itself when it is the one), or null. */
export async function readLibraryBook(id) {
  if (state.book && state.book.id === id) return state.book;
  const raw = await loadStoredBook(id);
  return raw ? completeRecord(raw, id) : null;
}

/**
 * Saves a book of the batch under its own id: to the library and, in the
 * desktop program, to its file without a backup copy. The open book is
 * never written from here.
 */
export async function saveLibraryBook(book) {
  if (!book || !book.id) return false;
  book.savedAt = Date.now();
  if (!(await storeRecord(book))) return false;
  if (inShell()) return (await deskWrite(book, 'none')) === true;
  return true;
}

/**
 * Runs `fn` with `book` as the current book, for the code that reads the
 * current book (designs, words, numbering). Saves are held back while it
 * runs, nothing is redrawn, and the open book and its selection are put
 * back in a `finally`, whatever `fn` does.
 */
export async function withBook(book, fn) {
  if (state.book === book) return fn();
  return whileSwapping(async () => {
    const open = state.book;
    const selected = state.selected;
    state.book = book;
    state.selected = -1;
    try {
      return await fn();
    } finally {
      state.book = open;
      state.selected = selected;
    }
  });
}

// The open book's pending changes go to the library and its file first.
async function flushOpenBook() {
  if (!state.book) return;
  cancelPendingSave();
  try {
    await deskSave('auto');
  } catch {
    // Nothing of the batch depends on it; the open book saves again later.
  }
}

/**
 * Generate for several library books. Books open in another window
 * (`openElsewhere(id)`) are left out; the author chooses what to make;
 * then every book's jobs run one after another in the build list
 * (`show`, the page's own by default). Resolves with the run
 * ({jobs, updated, stamp}) or null when nothing ran.
 */
export async function generateLibraryBooks(ids, {
  openElsewhere = () => false,
  titleOf = async (id) => (await readLibraryBook(id).catch(() => null))?.title || 'Untitled',
  ask = askChoice,
  show = showBuildList,
  read = readLibraryBook,
  save = saveLibraryBook,
  makers = { ...JOB_MAKERS, epub: (book, store, prefs) => buildEpub(book, store, { prefs, save }) },
  prefs = genPrefs(),
  now = new Date(),
  flush = flushOpenBook,
} = {}) {
  const list = [...new Set(ids || [])];
  const away = list.filter((id) => openElsewhere(id));
  const here = list.filter((id) => !openElsewhere(id));
  if (!here.length) {
    if (away.length) toast(allOpenElsewhereText(away.length));
    return null;
  }
  const awayTitles = [];
  for (const id of away) awayTitles.push(await titleOf(id));
  const answer = await ask('Generate Books', batchQuestion(here.length, awayTitles), BATCH_ANSWERS);
  if (!answer) return null;
  blocked = true;
  // The build list covers the page from here on, so nothing is typed into
  // the open book while another one is current; its rows come once the
  // books are read.
  const jobs = [];
  const view = show ? show({ title: 'Generating', hint: BUILD_HINT, jobs, batch: true, zipName: `Tessary Books${genStamp(prefs, now)}.zip` }) : null;
  try {
    await flush();
    const run = await batchJobs(here, answer, { read, withBook, save, makers, prefs, now });
    jobs.push(...run.jobs);
    run.jobs = jobs;
    view?.update();
    await runJobs(run.jobs, {
      onChange: (j) => view?.update(j),
      onHint: (j, text) => view?.hint(j, text),
      cancelled: () => Boolean(view?.cancelled()),
      batch: true,
    });
    view?.finish(runEnd(run.jobs, true, run.updated));
    return run;
  } catch (error) {
    view?.close();
    throw error;
  } finally {
    blocked = false;
    // Whatever drew while another book was current draws the open one again.
    renderAll();
  }
}
