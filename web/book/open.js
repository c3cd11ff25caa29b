// Turning the bytes of a book file into the open book.
import { unpackBook, BookFileError } from './package.js';
import { migrate } from './migrate.js';
import { sanitizeBook } from './clean.js';
import { ensureDefaults } from './defaults.js';
import { guessLanguage, languageFromName } from './languages.js';
import { plain, uid } from './text.js';
import { countWords } from './words.js';
import { savedTime } from './store.js';
import { askChoice } from '../look/dialogs.js';
import { toast } from '../look/toast.js';
import { seamSet } from '../seam-set.js';

// The library, the font collection, the version history and the page store
// are not part of this module; the page's assembly installs them here.
const DEFAULT_SEAMS = {
  /** Index entries of the library’s books: { id, title, author, language, editionLabel, words, savedAt, copyName }. */
  libraryBooks: () => [],
  /** The stored record of a library book. */
  loadLibraryBook: async () => null,
  /** Keeps a version of a book with a reason. */
  keepVersion: async () => {},
  /** Whether a user font with this id is installed. */
  hasUserFont: () => false,
  /** Installs a user font: { name, cat, files }. */
  installUserFont: async () => {},
  /** Stores the book in the page's own storage. */
  storeBook: async () => {},
  /** Makes the record the open book and shows it; `options.store` stores it once it shows. */
  showBook: () => {},
};
const openSeams = seamSet('open seam', DEFAULT_SEAMS);
const seams = openSeams.fns;

/** Installs the functions other parts of the page provide (see DEFAULT_SEAMS). */
export const setOpenSeams = openSeams.set;

/** Puts every default back (for tests). */
export const resetOpenSeams = openSeams.reset;

const FONT_CATS = ['serif', 'sans', 'display', 'script', 'mono'];

/** The edition a file name (with the subtitle) suggests, or ''. */
export function editionFromName(fileName, subtitle = '') {
  const stem = String(fileName || '').replace(/\.[^.]*$/, '');
  const text = ` ${stem} ${subtitle || ''} `.toLowerCase().replace(/[_.-]/g, ' ');
  if (/large ?print/.test(text)) return 'Large Print';
  if (/paperback/.test(text)) return 'Paperback';
  if (/hard ?cover|hardback/.test(text)) return 'Hardcover';
  if (/(^|[^\p{L}\p{N}])print([^\p{L}\p{N}]|$)/u.test(text)) return 'Print';
  return '';
}

function bookText(record) {
  return (record.elements || []).map((el) => plain(el && el.html)).join(' ');
}

async function installFonts(userFonts) {
  for (const [rawId, font] of Object.entries(userFonts || {})) {
    const id = String(rawId).replace(/[^A-Za-z0-9_-]/g, '');
    if (!id || !font || !font.files || !font.files.regular || seams.hasUserFont(id)) continue;
    await seams.installUserFont(id, {
      name: String(font.name || '').trim() || 'Font',
      cat: FONT_CATS.includes(font.cat) ? font.cat : 'serif',
      files: font.files,
    });
  }
}

/** Installs the user fonts a package carried (`userFonts` of an unpacked record) that are missing. */
export function installBookFonts(userFonts) {
  return installFonts(userFonts);
}

const key = (v) => String(v || '').trim().toLowerCase();

function sameBookIn(record) {
  if (!key(record.title)) return null;
  return seams.libraryBooks().find((b) =>
    key(b.title) === key(record.title) &&
    key(b.author) === key(record.author) &&
    (b.language || 'en') === (record.language || 'en') &&
    key(b.editionLabel) === key(record.editionLabel)) || null;
}

function timing(fileSavedAt, libSavedAt) {
  const a = savedTime(fileSavedAt);
  const b = savedTime(libSavedAt);
  if (Math.abs(a - b) <= 60000) return ': the same time as the Library’s copy';
  return a > b ? ': it is the newer one' : ': the Library’s copy is newer';
}

function copyName(title, books) {
  const base = title || 'Untitled';
  const taken = new Set(books.map((b) => b.copyName || b.fileName || b.title));
  let n = 2;
  while (taken.has(`${base} (${n})`)) n++;
  return `${base} (${n})`;
}

/**
 * Bytes of a book file → the open book, or null when the author chose not
 * to open it. `name` is the file name shown to the author (may be empty);
 * `fromImport` changes the library question's first answer; `onStored`
 * is called with the book once it is stored (a caller records its file
 * there, so that no start after a crash finds the book without it). Any failure
 * while reading, cleaning or showing the file rejects (with a
 * BookFileError, whatever the engine threw) and leaves the open book and
 * the page store as they were.
 */
export async function openBookBytes(bytes, name = '', { fromImport = false, onStored = null } = {}) {
  const report = { damaged: [] };
  let record;
  let userFonts;
  try {
    const raw = await unpackBook(bytes, report);
    userFonts = raw && typeof raw === 'object' ? raw.userFonts : null;
    record = migrate(raw);
    if (!record) throw new BookFileError();
    delete record.userFonts;
    if (name) {
      const named = languageFromName(name.replace(/\.[^.]*$/, ''));
      if (named && !guessLanguage(bookText(record))) record.language = named;
      if (!record.editionLabel) {
        const edition = editionFromName(name, record.subtitle);
        if (edition) record.editionLabel = edition;
      }
    }
    record = sanitizeBook(record);
    ensureDefaults(record);
  } catch (err) {
    throw asBookFileError(err);
  }

  let replacing = null;
  let replaced = null;
  const same = sameBookIn(record);
  if (same) {
    const words = (n) => `${Number(n || 0).toLocaleString()} words`;
    const when = (t) => (savedTime(t) ? new Date(savedTime(t)).toLocaleString() : 'unknown');
    const answer = await askChoice('Already in Your Library',
      `“${same.title}”${same.editionLabel ? ` (${same.editionLabel})` : ''} is in your Library already: ${words(same.words)}, last edited ${when(same.savedAt)}.\n\n` +
      `This file has ${words(countWords(bookText(record)))}, last edited ${when(record.savedAt)}${timing(record.savedAt, same.savedAt)}.\n\n` +
      'Replacing keeps the book’s series, author and history, and saves the Library’s text in Version History first.',
      [
        { id: 'library', label: fromImport ? 'Keep the one in the Library' : 'Open the one in the Library' },
        { id: 'replace', label: 'Replace it with this file' },
        { id: 'both', label: 'Keep both' },
      ]);
    if (answer === 'library') {
      if (!fromImport) {
        const stored = await seams.loadLibraryBook(same.id);
        if (stored) seams.showBook(stored);
      }
      return null;
    }
    if (answer === 'both') {
      record.fileName = copyName(same.title, seams.libraryBooks());
    } else if (answer === 'replace') {
      replaced = await seams.loadLibraryBook(same.id);
      if (replaced) {
        for (const field of ['profileId', 'seriesName', 'seriesNumber', 'codexDeleted']) {
          if (record[field] === undefined && replaced[field] !== undefined) record[field] = replaced[field];
        }
      }
      replacing = same.id;
    } else {
      return null;
    }
  }
  record.id = replacing || 'b' + uid();

  // The fonts it carries, then the book on screen: a book that can't be
  // shown is refused before anything of it is stored.
  if (userFonts) {
    try {
      await installFonts(userFonts);
    } catch { /* the book opens without them */ }
  }
  // Stored once it shows (the show calls `store` before it records the book
  // as the open one), the library's copy kept as a version first.
  let stored = false;
  const store = async () => {
    if (stored) return;
    stored = true;
    if (replaced) await seams.keepVersion(replaced, 'Before importing a new copy');
    await seams.storeBook(record);
    if (onStored) await onStored(record);
  };
  try {
    await seams.showBook(record, { store });
  } catch (err) {
    throw asBookFileError(err);
  }
  await store();
  if (name) toast(`Opened ${name}${damageNote(report)}`);
  else if (report.damaged.length) toast(damageNote(report).replace(/^\. /, ''));
  return record;
}

const NO_BOOK = 'This .tessary file has no book in it.';

// Whatever reading, cleaning or showing threw, as a failure to open a book
// file: the engine's own messages ("Invalid string length", "Maximum call
// stack size exceeded") are never shown.
function asBookFileError(err) {
  if (err instanceof BookFileError) return err;
  if (err && err.message === NO_BOOK) return err;
  return new BookFileError();
}

/** The words for parts of a package that were damaged and left out, as a sentence after "Opened …", or ''. */
export function damageNote(report) {
  const names = (report && report.damaged) || [];
  if (!names.length) return '';
  const list = names.map((n) => `“${n}”`).join(', ');
  return names.length === 1
    ? `. The part ${list} inside it was damaged and is left out.`
    : `. The parts ${list} inside it were damaged and are left out.`;
}

/**
 * The message for a book file that couldn’t be opened: the shell's own
 * refusals as they stand, a damaged or oversized package with what is
 * wrong, anything else as not a Tessary book. `inPage` for a file chosen
 * in the page rather than through the shell.
 */
export function openFailureMessage(name, error, { inPage = false } = {}) {
  const detail = error instanceof BookFileError || (error && error.name === 'BookFileError') ? error.detail : '';
  if (inPage) return `${name} isn’t a Tessary book that can be opened${detail ? `: ${detail}` : ''}.`;
  if (typeof error === 'string' && error && !/not a book|json|zip/i.test(error)) return `Couldn’t open ${name}. ${error}`;
  if (error && error.message === NO_BOOK) return `Couldn’t open ${name}. ${NO_BOOK}`;
  if (detail) return `Couldn’t open ${name}. It isn’t a Tessary book that can be opened: ${detail}.`;
  return `Couldn’t open ${name}. It isn’t a Tessary book.`;
}

/** Why a book file couldn't be read, for a sentence in parentheses: never the engine's own words. */
export function failureText(error) {
  if (typeof error === 'string' && error) return error;
  if (error && error.message === NO_BOOK) return 'it has no book in it';
  if (error && error.name === 'BookFileError' && error.detail) return `it isn’t a Tessary book: ${error.detail}`;
  return 'it isn’t a Tessary book';
}
