// New books: a blank book, and the sample book that greets a first start.
// Each is stored in the library and opened for writing.
import { blankBook, copyrightLine, ensureBookId } from '../book/record.js';
import { TERM_DEFAULTS } from '../book/languages.js';
import { esc } from '../book/text.js';
import { sampleBook } from '../book/sample.js';
import { ensureDefaults } from '../book/defaults.js';
import { state } from '../state.js';
import { toast } from '../look/toast.js';
import { showBook, storeRecord } from '../desk/saving.js';
import { hook } from '../desk/hooks.js';
import { chooseWorkspace } from '../book/seams.js';
import { libraryBooks } from './index.js';

/**
 * Stores a new record in the library and opens it; null when the store
 * refused it. In the desktop program's library window (or a window showing
 * another book) it opens in a window of its own, with `windowSetup` (such
 * as `{ review: 1 }`) handed to that window.
 */
export async function openNewBook(record, windowSetup = null, showOptions = {}) {
  ensureBookId(record);
  record.savedAt = Date.now();
  ensureDefaults(record);
  if (!(await storeRecord(record))) {
    toast('Tessary couldn’t store the new book on this computer. Try again.');
    return null;
  }
  if (await hook('openBookInWindow', record.id, windowSetup)) return record;
  await showBook(record, showOptions);
  return record;
}

/**
 * "New Book": a blank book, opened for writing. `fields` may give it an
 * author and a language; its copyright page then names that author in the
 * book's language.
 */
export const NEW_BOOK_TEXT = 'New book. Give it a title in Title Info, or start writing.';

export async function startNewBook({ author, language } = {}) {
  const book = blankBook();
  if (language && TERM_DEFAULTS[language]) book.language = language;
  if (author) {
    book.author = author;
    const copyright = book.elements.find((el) => el.type === 'copyright');
    const rights = (TERM_DEFAULTS[book.language] || TERM_DEFAULTS.en).rights;
    if (copyright) copyright.html = `<p>${esc(copyrightLine(author))}</p><p>${esc(rights)}</p>`;
  }
  // The chapter is selected, ready for writing.
  const chapter = book.elements.findIndex((el) => el.type === 'chapter');
  const opened = await openNewBook(book, null, chapter >= 0 ? { selected: chapter } : {});
  if (opened && state.book && state.book.id === opened.id) {
    toast(NEW_BOOK_TEXT);
    chooseWorkspace();
  }
  return opened;
}

/**
 * The first start: with no book open and nothing in the library, the sample
 * book is shown, so the author sees what a finished book looks like.
 */
export async function showFirstBook() {
  if (state.book || libraryBooks().length) return null;
  return openNewBook(sampleBook());
}
