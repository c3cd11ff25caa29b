// Completing the library's entries while the library screen is open:
// details and thumbnails of entries made before they were kept, then a
// once-per-book check that each book's language is what its text reads as.
import { loadStoredBook } from '../book/store.js';
import { currentBook } from '../book/seams.js';
import { guessLanguage, LANGUAGES } from '../book/languages.js';
import { toast } from '../look/toast.js';
import { libraryBooks, entryOf, entryFromBook, changeEntries } from './index.js';
import { coverKey, coverThumb } from './thumbs.js';
import { changeLibraryBook } from './change.js';

/** The index is written (and the screen redrawn) at most this often during a run. */
export const SAVE_EVERY = 4000;

// Fields an entry keeps when it has a value already.
const KEEP = ['seriesName', 'seriesNumber', 'pubStatus', 'releaseDate', 'profileId'];

const breathe = () => new Promise((resolve) => setTimeout(resolve, 0));

async function storedBook(id) {
  try {
    return await loadStoredBook(id);
  } catch {
    return null;
  }
}

/** The entry's fields completed from its stored book (values the entry has win where they are kept). */
export function completedEntry(entry, book) {
  const fresh = entryFromBook({ ...book, id: entry.id }, entry);
  const out = { ...entry, ...fresh };
  for (const key of KEEP) if (entry[key]) out[key] = entry[key];
  out.title = entry.title || fresh.title;
  out.savedAt = entry.savedAt || fresh.savedAt;
  return out;
}

let running = null;
let again = false;

/**
 * Completes the entries (one run at a time): details of entries not yet
 * read, thumbnails of covers that have none, then the language check. A
 * call during a run has one more run follow it, for the entries that came
 * after the running one had passed them. `deps` replaces the thumbnail
 * maker and the clock in tests.
 */
export function backfillLibrary(deps = {}) {
  if (running) {
    again = true;
    return running;
  }
  running = (async () => {
    try {
      do {
        again = false;
        await runBackfill(deps);
      } while (again);
    } finally {
      running = null;
    }
  })();
  return running;
}

// Changes gathered during a run, written (and drawn) together at most
// every few seconds, so the screen stays still while the author uses it.
function batch(now) {
  const pending = new Map();
  let lastSave = now();
  let seen = false;
  return {
    // `visible` false for marks the screen doesn't show (checked, no cover).
    put(id, change, visible = true) {
      pending.set(id, { ...(pending.get(id) || {}), ...change });
      seen = seen || visible;
    },
    async flush(force = false) {
      await breathe();
      if (!pending.size || (!force && now() - lastSave < SAVE_EVERY)) return;
      lastSave = now();
      const list = [...pending];
      const redraw = seen;
      pending.clear();
      seen = false;
      await changeEntries(list, { redraw });
    },
  };
}

async function runBackfill({ thumb = coverThumb, now = () => Date.now() } = {}) {
  const changes = batch(now);
  const open = currentBook();
  for (const entry of libraryBooks()) {
    if (entry.scanned && entry.detailsRead) continue;
    const book = open && open.id === entry.id ? null : await storedBook(entry.id);
    const done = { scanned: 1, detailsRead: 1 };
    let change = done;
    if (book) {
      change = { ...completedEntry(entry, book), ...done };
      if (book.cover && !entry.thumb) {
        const made = await thumb(book.cover);
        if (made) Object.assign(change, { thumb: made, thumbKey: coverKey(book.cover) });
      }
    }
    changes.put(entry.id, change);
    await changes.flush();
  }
  await changes.flush(true);
  for (const entry of libraryBooks()) {
    if (entry.thumb || entry.noCover || !(entry.scanned && entry.detailsRead)) continue;
    const book = open && open.id === entry.id ? open : await storedBook(entry.id);
    const made = book && book.cover ? await thumb(book.cover) : null;
    changes.put(entry.id, made ? { thumb: made, thumbKey: coverKey(book.cover) } : { noCover: 1 }, Boolean(made));
    await changes.flush();
  }
  await changes.flush(true);
  // Opening the library again meanwhile may have brought new books: the
  // check stops for the run that follows, which does their details first.
  await checkLibraryLanguages(changes, () => again);
}

const languageName = (code) => LANGUAGES[String(code || 'en').split('-')[0]] || code;

/** The plain text of a book: every element's markup with its tags as spaces. */
export function bookPlainText(book) {
  return (book?.elements || []).map((el) => String(el?.html || '').replace(/<[^>]*>/g, ' ')).join(' ');
}

/**
 * Every entry not checked yet is checked once: when its text reads as
 * another language than the one stored, the language changes and the
 * author is told, with Undo. The check ends early when `stop()` says so;
 * the books left are checked next time.
 */
export async function checkLibraryLanguages(changes = batch(() => Date.now()), stop = () => false) {
  const open = currentBook();
  for (const entry of libraryBooks()) {
    if ((Number(entry.langChecked) || 0) >= 2) continue;
    if (stop()) break;
    changes.put(entry.id, { langChecked: 2 }, false);
    const book = open && open.id === entry.id ? open : await storedBook(entry.id);
    const guess = book ? guessLanguage(bookPlainText(book)) : '';
    const was = entry.language || 'en';
    if (guess && guess !== was.split('-')[0]) {
      await changes.flush(true);
      await changeLibraryBook(entry.id, { language: guess });
      const title = entry.title || 'Untitled';
      toast(`“${title}” reads as ${languageName(guess)}, so its language is now ${languageName(guess)}`, {
        action: 'Undo',
        onAction: async () => {
          if (entryOf(entry.id)) await changeLibraryBook(entry.id, { language: was });
        },
      });
    }
    await changes.flush();
  }
  await changes.flush(true);
}

/** For tests: forget a run in progress. */
export function resetBackfillForTests() {
  running = null;
  again = false;
}
