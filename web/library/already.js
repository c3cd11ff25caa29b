// Recognising a book that is in the library already when a book file or an
// imported manuscript comes in, and asking the author what to keep.
import { askChoice } from '../look/dialogs.js';
import { loadStoredBook } from '../book/store.js';
import { keepVersionOf } from '../book/versions.js';
import { bookWords, libraryBooks } from './index.js';
import { editionText } from './editions.js';

const key = (v) => String(v || '').trim().toLowerCase();
const words = (n) => `${Number(n || 0).toLocaleString('en-US')} ${n === 1 ? 'word' : 'words'}`;
const when = (t) => new Date(Number(t)).toLocaleString();

/** The live entry of the same book: equal title, author, language and edition label. */
export function sameBookAs(book, list = libraryBooks()) {
  if (!key(book.title)) return null;
  return list.find((e) => key(e.title) === key(book.title) && key(e.author) === key(book.author)
    && (e.language || 'en') === (book.language || 'en') && key(e.editionLabel) === key(book.editionLabel)) || null;
}

/** The next copy name "<title> (n)", n from 2, not yet used by a copy. */
export function nextCopyName(title, list = libraryBooks()) {
  const taken = new Set(list.map((e) => e.copyName).filter(Boolean));
  let n = 2;
  while (taken.has(`${title} (${n})`)) n++;
  return `${title} (${n})`;
}

/** The question's text about the library's copy and the incoming one. */
export function alreadyText(same, book) {
  const incoming = bookWords(book);
  let text = `“${same.title}” (${editionText(same)}) is already in your Library`;
  if (same.words) text += ` (${words(same.words)}, last edited ${when(same.savedAt)})`;
  text += `. The file you chose has ${words(incoming)}`;
  if (book.savedAt) {
    const diff = Number(book.savedAt) - Number(same.savedAt);
    text += `, last edited ${when(book.savedAt)}`;
    text += Math.abs(diff) <= 60000 ? ': the same time as the Library’s copy' : diff > 0 ? ': it is the newer one' : ': the Library’s copy is newer';
  }
  if (same.words && incoming !== same.words) text += ' (the Library also counts the pages Tessary added, like the copyright page)';
  return `${text}. Replacing keeps the book’s series, author and history, and saves the Library’s text in Version History first.`;
}

/**
 * Asks about a book that is in the library already. Resolves with
 * `{ keep }`, plus `replace` (the id to overwrite) or `copyName`. `open` is
 * called with the library's book when the author chooses it (not when
 * importing).
 */
export async function alreadyInLibrary(book, importing = false, { open = () => {}, ask = askChoice } = {}) {
  const same = sameBookAs(book);
  if (!same) return { keep: true };
  const answer = await ask('Already in Your Library', alreadyText(same, book), [
    { id: 'library', label: importing ? 'Keep the one in the Library' : 'Open the one in the Library' },
    { id: 'both', label: 'Keep both' },
    { id: 'replace', label: 'Replace it with this file' },
  ]);
  if (answer === 'both') return { keep: true, copyName: nextCopyName(same.title) };
  if (answer === 'replace') {
    const old = await loadStoredBook(same.id).catch(() => null);
    if (old) {
      await keepVersionOf(old, 'Before importing a new copy');
      for (const field of ['profileId', 'seriesName', 'seriesNumber', 'codexDeleted']) {
        if (book[field] === undefined && old[field] !== undefined) book[field] = old[field];
      }
    }
    return { keep: true, replace: same.id };
  }
  if (answer === 'library' && !importing) await open(same.id);
  return { keep: false };
}
