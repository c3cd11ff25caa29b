// Duplicating a book as another edition (a paperback, a large print copy, a
// translation): the author names the copy and chooses its edition and
// language; the original stays as it is.
import { esc } from '../book/text.js';
import { LANGUAGES } from '../book/languages.js';
import { loadStoredBook } from '../book/store.js';
import { currentBook } from '../book/seams.js';
import { toast } from '../look/toast.js';
import { applyLargePrint } from '../print/large-print.js';
import { editionPhrase } from './editions.js';
import { nextCopyName } from './already.js';
import { openNewBook } from './new-book.js';
import { inShell } from '../desk/shell.js';

export const DUP_TEXT = 'A copy of this book for another edition, such as the paperback or a translation. It keeps the title, author and series; your original stays as it is.';

/** The editions offered: label stored → text shown. */
export const DUP_EDITIONS = Object.freeze([
  ['', 'Ebook edition'],
  ['Paperback', 'Paperback edition'],
  ['Hardcover', 'Hardcover edition'],
  ['Large Print', 'Large Print edition'],
]);

const NAME_LIMIT = 120;

/** The editions for a book: the four above, plus the book's own label when it is none of them. */
export function editionChoices(book) {
  const own = String(book?.editionLabel || '').trim();
  const list = DUP_EDITIONS.map(([value, label]) => ({ value, label }));
  if (own && !DUP_EDITIONS.some(([value]) => value === own)) list.push({ value: own, label: own });
  return list;
}

/** The name a chosen edition suggests: the book's file name (or copy name, or title) and the edition in capitals. */
export function editionName(book, edition, fileBase = '') {
  const base = String(fileBase || book?.fileName || book?.title || 'Untitled').trim();
  return `${base} ${String(edition).toUpperCase()}`.trim().slice(0, NAME_LIMIT);
}

/**
 * The copy itself: the whole record without its uuid, ISBN and missing-file
 * mark, with the edition label, language and name chosen. A Large Print
 * copy gets the large print settings.
 */
export function duplicateRecord(book, { name, edition, language }) {
  const copy = structuredClone(book);
  delete copy.uuid;
  delete copy.fileGone;
  delete copy.id;
  copy.isbn = '';
  if (edition) copy.editionLabel = edition;
  else delete copy.editionLabel;
  if (language && language !== (book.language || 'en')) {
    copy.language = language;
    copy.langChecked = 2;
  }
  copy.fileName = String(name || '').trim().slice(0, NAME_LIMIT) || nextCopyName(book.title || 'Untitled');
  if (edition === 'Large Print') applyLargePrint(copy);
  return copy;
}

/**
 * The "Duplicate Book" dialog; resolves with `{ name, edition, language }`,
 * or null when cancelled. `fileBase` is the book file's name without its
 * extension, when it has a file.
 */
export function askDuplicate(book, fileBase = '') {
  const doc = globalThis.document;
  const own = String(book.editionLabel || '').trim();
  const languages = Object.entries(LANGUAGES).sort((a, b) => a[1].localeCompare(b[1]));
  const bookLang = String(book.language || 'en');
  return new Promise((resolve) => {
    const before = doc.activeElement;
    const shade = doc.createElement('div');
    shade.className = 'dialog-shade';
    shade.innerHTML = `<div class="dialog dup-dialog" role="dialog" aria-modal="true" aria-labelledby="dup-title">
      <h2 id="dup-title">Duplicate Book</h2>
      <div class="dialog-text"><p>${esc(DUP_TEXT)}</p></div>
      <label class="dup-row"><span>Name of the copy</span><input class="dialog-field dup-name" type="text" maxlength="${NAME_LIMIT}" value="${esc(nextCopyName(book.title || 'Untitled'))}"></label>
      <label class="dup-row"><span>The copy is the</span><select class="dialog-field dup-edition">${editionChoices(book).map((c) => `<option value="${esc(c.value)}"${c.value === own ? ' selected' : ''}>${esc(c.label)}</option>`).join('')}</select></label>
      <label class="dup-row"><span>Language</span><select class="dialog-field dup-language">${languages.map(([code, label]) => `<option value="${esc(code)}"${code === bookLang ? ' selected' : ''}>${esc(label)}</option>`).join('')}</select></label>
      <div class="dialog-buttons"><button type="button" data-a="cancel">Cancel</button><button type="button" class="primary" data-a="ok">Duplicate</button></div>
    </div>`;
    doc.body.append(shade);
    const name = shade.querySelector('.dup-name');
    const edition = shade.querySelector('.dup-edition');
    const language = shade.querySelector('.dup-language');
    let typed = false;
    name.addEventListener('input', () => { typed = true; });
    edition.addEventListener('change', () => {
      if (typed) return;
      name.value = edition.value !== own ? editionName(book, edition.value || 'Ebook', fileBase) : nextCopyName(book.title || 'Untitled');
    });
    const finish = (value) => {
      shade.remove();
      doc.removeEventListener('keydown', onKey, true);
      if (before && typeof before.focus === 'function' && before.isConnected) before.focus();
      resolve(value);
    };
    const ok = () => finish({ name: name.value.trim().slice(0, NAME_LIMIT), edition: edition.value, language: language.value });
    const onKey = (e) => {
      const shades = doc.querySelectorAll('.dialog-shade');
      if (shades[shades.length - 1] !== shade) return;
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        finish(null);
      } else if (e.key === 'Enter' && !(e.target.closest && e.target.closest('button'))) {
        e.preventDefault();
        e.stopPropagation();
        ok();
      }
    };
    doc.addEventListener('keydown', onKey, true);
    shade.querySelector('[data-a=cancel]').addEventListener('click', () => finish(null));
    shade.querySelector('[data-a=ok]').addEventListener('click', ok);
    shade.addEventListener('mousedown', (e) => { if (e.target === shade) finish(null); });
    name.focus();
    name.select();
  });
}

/**
 * File › Duplicate… and the library's tile menu: asks, then stores the copy
 * as a new book and opens it (in a window of its own in the desktop
 * program). Resolves with the copy, or null.
 */
export async function duplicateBook(book = currentBook(), { ask = askDuplicate, fileBase = '' } = {}) {
  if (!book) return null;
  const answer = await ask(book, fileBase);
  if (!answer) return null;
  const copy = duplicateRecord(book, answer);
  const opened = await openNewBook(copy);
  if (!opened) return null;
  const what = `Made “${copy.fileName}” (${editionPhrase(copy)}).`;
  toast(inShell()
    ? `${what} It opens in its own window; your original is unchanged.`
    : `${what} Your original is unchanged and still in your Library. Give the copy its own ISBN in Title Info.`);
  return opened;
}

// A library book: the open one as it is now, else its stored copy; null
// (with a word to the author) when it can't be read.
async function libraryBook(id) {
  const open = currentBook();
  if (open && open.id === id) return open;
  let book = null;
  try {
    book = await loadStoredBook(id);
  } catch {
    book = null;
  }
  if (!book) toast('That book couldn’t be read from the Library.');
  return book;
}

/** Duplicates a library book that may not be open: its stored copy. */
export async function duplicateFromLibrary(id, options = {}) {
  const book = await libraryBook(id);
  return book ? duplicateBook(book, options) : null;
}

/**
 * New › New from Template: a new book that starts as a copy of a pinned
 * book (without its id, uuid, ISBN and file name), opened for writing.
 */
export async function newFromTemplate(id) {
  const book = await libraryBook(id);
  if (!book) return null;
  const copy = structuredClone(book);
  for (const key of ['id', 'uuid', 'fileGone', 'fileName']) delete copy[key];
  copy.isbn = '';
  const opened = await openNewBook(copy);
  if (opened) toast(`A new book from the template “${book.title || 'Untitled'}”.`);
  return opened;
}
