// The library's books as short entries, kept in memory for questions that
// must be answered at once (is this file's book in the library already?).
// Read from the page store at start-up and kept current as books are stored.
import { idbAll } from '../book/store.js';
import { wordsOfHTML } from '../book/words.js';

/** Entries by book id: { id, title, author, language, editionLabel, words, savedAt, fileName }. */
const entries = new Map();

/** The entry of a stored book record. */
export function entryOf(record) {
  let words = 0;
  for (const el of record.elements || []) words += wordsOfHTML(el && el.html);
  return {
    id: record.id,
    title: record.title || '',
    author: record.author || '',
    language: record.language || 'en',
    editionLabel: record.editionLabel || '',
    words,
    savedAt: record.savedAt,
    fileName: record.fileName || '',
  };
}

/** Every library entry, in no particular order. */
export function libraryBooks() {
  return [...entries.values()];
}

/** Adds or refreshes the entry of a book that was stored. */
export function noteStoredBook(record) {
  if (record && record.id) entries.set(record.id, entryOf(record));
}

/** Reads the entries of every stored book; a store that can't be read leaves the list empty. */
export async function loadLibraryEntries() {
  let records = [];
  try {
    records = await idbAll('books');
  } catch {
    records = [];
  }
  entries.clear();
  for (const record of records) {
    if (record && typeof record === 'object' && record.id) noteStoredBook(record);
  }
  return libraryBooks();
}
