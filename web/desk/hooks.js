// Where saving and opening meet what is built later: the library index,
// book windows and their marks, backups, the books folder and the
// importers. Those install their functions here; until then the defaults
// stand in, and the page keeps working as one window with one book.
import { toast } from '../look/toast.js';
import { seamSet } from '../seam-set.js';

const baseName = (path) => String(path).split(/[\\/]/).pop();

const DEFAULTS = {
  /** refresh the open book's library entry after a save of the working copy. */
  touchIndex: (book) => {}, // eslint-disable-line no-unused-vars
  /** a book stored from outside (opened, adopted) joins or updates the library. */
  bookStored: (book) => {}, // eslint-disable-line no-unused-vars
  /** this window shows the book: keep the mark "win:<id>". */
  markWindow: (id) => {}, // eslint-disable-line no-unused-vars
  /** this window stops showing the book: remove its "win:" mark. */
  unmarkWindow: (id) => {}, // eslint-disable-line no-unused-vars
  /** tell the other windows that the book-file map changed (bus "paths"). */
  announcePaths: () => {},
  /**
   * Open a path in a new book window when this window should not
   * take it (the library window, or one that already shows a book). True
   * when it was handed over; false opens it here; `{ error }` when the
   * bytes are not a book.
   */
  openPathInWindow: (path, bytes) => false, // eslint-disable-line no-unused-vars
  /**
   * another window shows this book: with `replacing` (a file replaces the
   * library's copy) that window is told to stop and close, and false goes
   * on here; otherwise its window comes forward and true shows nothing here.
   */
  shownElsewhere: (record, replacing) => false, // eslint-disable-line no-unused-vars
  /** start a new book in this (new, empty) book window: `{ author, lang }`. */
  startNewBook: (setup) => {}, // eslint-disable-line no-unused-vars
  /**
   * show a library book in its own window, `extra` set-up fields (such as
   * `review`) going with it; true when handled, false shows it here.
   */
  openBookInWindow: (id, extra) => false, // eslint-disable-line no-unused-vars
  /** open a window that makes a new book (`{ author, lang }`); true when one was asked for. */
  newBookInWindow: (fields) => false, // eslint-disable-line no-unused-vars
  /** a window opened for a just-imported book shows the import check. */
  reviewImport: () => {},
  /** check the total size of the backup copies after a write made one. */
  checkBackupsSize: () => {},
  /** warn when the books folder fell back to the default after a new file. */
  warnBooksFolder: () => {},
  /** hand files that are not books to the importers. */
  importPaths: (paths) => {
    for (const path of paths) toast(`Couldn’t open ${baseName(path)}. It isn’t a Tessary book.`);
  },
};

const hooks = seamSet('desk hook', DEFAULTS);
const installed = hooks.fns;

/** Installs implementations by name; unknown names throw. */
export const setDeskHooks = hooks.set;

/** Puts every default back (for tests). */
export const resetDeskHooks = hooks.reset;

/**
 * Calls a hook; a hook that throws or rejects never stops a save (its
 * failure is swallowed), and its result comes back as a promise.
 */
export async function hook(name, ...args) {
  try {
    return await installed[name](...args);
  } catch {
    return undefined;
  }
}
