// Removing books from the library, with an Undo that puts back the stored
// books, their entries and file paths for five minutes.
import { idbGet, idbPut, idbDel } from '../book/store.js';
import { askConfirm } from '../look/dialogs.js';
import { toast } from '../look/toast.js';
import { state, setBook } from '../state.js';
import { deskPaths, forgetDeskPath, setDeskPath } from '../desk/files.js';
import { cancelPendingSave } from '../desk/working-copy.js';
import { dropEntries, libraryBooks, putEntry } from './index.js';

export const UNDO_FOR = 5 * 60 * 1000;

let lastRemoval = null;

const quoted = (e) => `“${String(e?.title || '').trim() || 'Untitled'}”`;
const what = (list) => (list.length === 1 ? quoted(list[0]) : `${list.length} books`);

/** The question before removing: its text and button, from which books have files. */
export function removeQuestion(list, hasFile = (id) => Boolean(deskPaths[id])) {
  const without = list.filter((e) => !hasFile(e.id));
  let ending;
  if (!without.length) {
    ending = 'The book files stay in their folder, so you can open them again.';
  } else if (without.length === list.length) {
    ending = list.length === 1
      ? 'It isn’t saved to a file yet, so removing deletes it for good. To keep it, choose Cancel, open the book and choose File › Save first.'
      : 'They aren’t saved to a file yet, so removing deletes them for good. To keep them, choose Cancel, open the book and choose File › Save first.';
  } else {
    ending = without.length === 1
      ? `${what(without)} isn’t saved to a file yet, so it is deleted for good. The other book files stay in their folder. To keep everything, choose Cancel and save that book first (File › Save).`
      : `${what(without)} aren’t saved to a file yet, so they are deleted for good. The other book files stay in their folder. To keep everything, choose Cancel and save those books first (File › Save).`;
  }
  return { text: `Remove ${what(list)} from Tessary’s Library? ${ending}`, button: without.length ? 'Delete' : 'Remove' };
}

/**
 * Removes books after asking; says "Removed …" with Undo. Resolves true when
 * they were removed.
 */
export async function removeBooks(ids, { ask = true, now = Date.now() } = {}) {
  const list = libraryBooks().filter((e) => ids.includes(e.id));
  if (!list.length) return false;
  if (ask) {
    const { text, button } = removeQuestion(list);
    if (!(await askConfirm('Remove from Library', text, { ok: button, danger: button === 'Delete' }))) return false;
  }
  const kept = [];
  for (const e of list) {
    let stored = null;
    try { stored = await idbGet('books', e.id); } catch { stored = null; }
    kept.push({ entry: e, stored, path: deskPaths[e.id] || null });
  }
  const wasOpen = state.book && ids.includes(state.book.id) ? state.book : null;
  if (wasOpen) {
    cancelPendingSave();
    setBook(null);
  }
  for (const e of list) {
    try { await idbDel('books', e.id); } catch { /* an entry without its book is found again */ }
    if (deskPaths[e.id]) await forgetDeskPath(e.id);
  }
  await dropEntries(list.map((e) => e.id));
  lastRemoval = { kept, wasOpen, at: now };
  toast(`Removed ${what(list)}`, { action: 'Undo', onAction: () => undoRemoval(), ms: 20000 });
  return true;
}

/** Puts back the last removal when it is less than five minutes old; true when it did. */
export async function undoRemoval(now = Date.now()) {
  const removal = lastRemoval;
  if (!removal || now - removal.at > UNDO_FOR) return false;
  lastRemoval = null;
  for (const { entry, stored, path } of [...removal.kept].reverse()) {
    if (stored != null) {
      try { await idbPut('books', stored, entry.id); } catch { /* the entry still shows it */ }
    }
    if (path) await setDeskPath(entry.id, path);
    await putEntry(entry);
  }
  if (removal.wasOpen && !state.book) setBook(removal.wasOpen);
  toast(`Put back ${what(removal.kept.map((k) => k.entry))}`);
  return true;
}

/** Forgets the last removal (for tests). */
export function resetRemovalForTests() {
  lastRemoval = null;
}
