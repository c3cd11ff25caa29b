// Changing a library book that may not be open: its entry, and the book
// itself wherever it is (the open book, or its stored record and file), so
// the next save of the book never brings the old value back.
import { loadStoredBook, storeBookRecord } from '../book/store.js';
import { currentBook, persist } from '../book/seams.js';
import { deskPaths, deskWrite } from '../desk/files.js';
import { noteStoredBook, changeEntry } from './index.js';

/**
 * Applies `change` (book fields) to a library book: its entry, then the open
 * book (saved as usual) or the stored record (and its file, without a
 * backup copy). Resolves true when the book itself was changed.
 */
export async function changeLibraryBook(id, change) {
  await changeEntry(id, change);
  const open = currentBook();
  if (open && open.id === id) {
    Object.assign(open, change);
    for (const [key, value] of Object.entries(change)) if (value === undefined || value === '') delete open[key];
    persist();
    return true;
  }
  let stored = null;
  try {
    stored = await loadStoredBook(id);
  } catch {
    stored = null;
  }
  if (!stored) return false;
  Object.assign(stored, change);
  for (const [key, value] of Object.entries(change)) if (value === undefined || value === '') delete stored[key];
  stored.savedAt = Date.now();
  try {
    await storeBookRecord(stored);
  } catch {
    return false;
  }
  await noteStoredBook(stored);
  if (deskPaths[id]) await deskWrite(stored, 'none');
  return true;
}
