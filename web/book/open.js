// Turning the bytes of a book file into the open book.
import { unpackBook } from './package.js';
import { migrate } from './migrate.js';
import { sanitizeBook } from './clean.js';
import { ensureDefaults } from './defaults.js';
import { guessLanguage, languageFromName } from './languages.js';
import { plain, uid } from './text.js';
import { countWords } from './words.js';
import { savedTime } from './store.js';
import { askChoice } from '../look/dialogs.js';
import { toast } from '../look/toast.js';

// The library, the font collection, the version history and the page store
// are not part of this module; they install themselves here.
const DEFAULT_SEAMS = {
  /** Index entries of the library's books: { id, title, author, language, editionLabel, words, savedAt, fileName }. */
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
  /** Makes the record the open book and shows it. */
  showBook: () => {},
};
const seams = { ...DEFAULT_SEAMS };

/** Installs the functions other parts of the page provide (see DEFAULT_SEAMS). */
export function setOpenSeams(impls) {
  for (const [name, fn] of Object.entries(impls)) {
    if (!(name in DEFAULT_SEAMS)) throw new Error(`No open seam named ${name}`);
    seams[name] = fn;
  }
}

export function resetOpenSeams() {
  Object.assign(seams, DEFAULT_SEAMS);
}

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
  const taken = new Set(books.map((b) => b.fileName || b.title));
  let n = 2;
  while (taken.has(`${base} (${n})`)) n++;
  return `${base} (${n})`;
}

/**
 * Bytes of a book file → the open book, or null when the author chose not
 * to open it. `name` is the file name shown to the author (may be empty);
 * `fromImport` changes the library question's first answer.
 */
export async function openBookBytes(bytes, name = '', { fromImport = false } = {}) {
  const raw = await unpackBook(bytes);
  const userFonts = raw && typeof raw === 'object' ? raw.userFonts : null;
  let record = migrate(raw);
  if (!record) throw new Error('not a book');
  delete record.userFonts;
  if (userFonts) await installFonts(userFonts);

  if (name) {
    const named = languageFromName(name.replace(/\.[^.]*$/, ''));
    if (named && !guessLanguage(bookText(record))) record.language = named;
    if (!record.editionLabel) {
      const edition = editionFromName(name, record.subtitle);
      if (edition) record.editionLabel = edition;
    }
  }

  let replacing = null;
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
      const old = await seams.loadLibraryBook(same.id);
      if (old) {
        await seams.keepVersion(old, 'Before importing a new copy');
        for (const field of ['profileId', 'seriesName', 'seriesNumber', 'codexDeleted']) {
          if (record[field] === undefined && old[field] !== undefined) record[field] = old[field];
        }
      }
      replacing = same.id;
    } else {
      return null;
    }
  }

  record = sanitizeBook(record);
  record.id = replacing || 'b' + uid();
  ensureDefaults(record);
  await seams.storeBook(record);
  seams.showBook(record);
  if (name) toast('Opened ' + name);
  return record;
}

/** The message for a book file chosen through the shell that couldn’t be opened. */
export function openFailureMessage(name, error) {
  const text = String((error && error.message) || error || '');
  return /not a book|json|zip/i.test(text)
    ? `Couldn’t open ${name}. It isn’t a Tessary book.`
    : `Couldn’t open ${name}. ${text}`;
}
