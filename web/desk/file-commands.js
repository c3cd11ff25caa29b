// The file menu's commands: Save, Save As, Open, and opening the files the
// shell was started with. They save the working copy (saving.js) and then
// write or read book files (files.js).
import { inShell, invoke } from './shell.js';
import { state } from '../state.js';
import { openBookBytes, openFailureMessage, installBookFonts, damageNote } from '../book/open.js';
import { isBookFile, packBook, unpackBook, PACKAGE_LIMIT } from '../book/package.js';
import { loadStoredBook, savedTime } from '../book/store.js';
import { slug } from '../book/text.js';
import { openPick } from '../look/dialogs.js';
import { toast } from '../look/toast.js';
import { hook } from './hooks.js';
import { saveNow, showBook, showingDone } from './saving.js';
import {
  cancelPendingSave, storeRecord, completeRecord, replaceOpenBook, hasUnsavedChanges, keepOpenBookAsVersion,
  whileSwapping,
} from './working-copy.js';
import {
  deskPaths, deskPathsLoaded, deskFlush, dropPendingWrites, isDirty, setDirty, setDeskPath, forgetDeskPath,
  bookOfPath, setKnownStamp, forgetStamp, lastWriteOf, deskReveal, revealLabel, hasRealTitle, download,
  baseName, dirName, errorText, titleOf, REASON_FILE,
} from './files.js';

const isOpen = (book) => Boolean(state.book) && Boolean(book) && state.book.id === book.id;

// ——— Saving commands ———

/**
 * Saves the working copy now and writes the file now. Reasons "save",
 * "close", "auto"; "none" writes without a backup copy. Resolves like
 * `deskFlush`.
 */
export async function deskSave(reason = 'save', label = '') {
  const book = state.book;
  if (!book) return true;
  cancelPendingSave();
  await saveNow();
  if (!inShell()) return true;
  await deskPathsLoaded();
  setDirty(book.id, Boolean(deskPaths[book.id] || isDirty(book.id) || reason === 'save'));
  return deskFlush(reason, label);
}

/** File › Save. */
export async function deskSaveNow() {
  const book = state.book;
  if (!book) return false;
  if (!inShell()) {
    await saveNow();
    download(await packBook(book), `${slug(book.title || 'Untitled')}.tessary`);
    return true;
  }
  await deskPathsLoaded();
  if (!deskPaths[book.id] && (book.fileGone || !hasRealTitle(book))) return deskSaveAs();
  const result = await deskSave('save');
  const path = deskPaths[book.id];
  if (result === true && path) {
    // A backup copy is mentioned only when the shell made one.
    const written = lastWriteOf(book.id);
    const text = written && written.backup ? `Saved “${baseName(path)}”, with a backup copy` : `Saved “${baseName(path)}”`;
    toast(text, { action: revealLabel(), onAction: () => deskReveal(path) });
  }
  return result === true;
}

/** File › Save As…: the author chooses the file; from then on the book is saved there. */
export async function deskSaveAs() {
  const book = state.book;
  if (!book) return false;
  if (!inShell()) return deskSaveNow();
  await deskPathsLoaded();
  const current = deskPaths[book.id];
  let path = null;
  try {
    path = await invoke('fl_pick_save', { name: `${titleOf(book)}.tessary`, folder: current ? dirName(current) : null });
  } catch (err) {
    toast(`Couldn’t save “${titleOf(book)}”: ${errorText(err)}`);
    return false;
  }
  if (!path) return false;
  await setDeskPath(book.id, path);
  // The author chose this file: it is written whatever it holds now.
  await forgetStamp(book.id);
  delete book.fileGone;
  const result = await deskSave('save');
  if (result === true) {
    toast(`Saved “${baseName(path)}”. From now on Tessary saves it there by itself.`, { action: revealLabel(), onAction: () => deskReveal(path) });
  }
  return result === true;
}

// ——— Opening ———

const inBackups = (path) => /(^|[\\/])Tessary Backups[\\/]/.test(String(path));

/**
 * Opens the book file at `path`. A file already known as a library book
 * opens that book (taking the file when it is newer); otherwise the bytes
 * become the open book. Resolves with the book shown, or null. A file that
 * can't be opened is told in a toast and changes nothing.
 */
export async function deskOpenPath(path) {
  const name = baseName(path);
  try {
    await deskPathsLoaded();
    const stamp = await invoke('fl_stamp', { path });
    const bytes = await invoke('fl_read', { path, limit: PACKAGE_LIMIT });
    const knownId = bookOfPath(path);
    if (knownId) {
      let stored = null;
      try {
        stored = await loadStoredBook(knownId);
      } catch {
        stored = null;
      }
      if (stored) return await openKnownBook(knownId, stored, bytes, stamp, path, name);
      await forgetDeskPath(knownId);
      await forgetStamp(knownId);
    }
    // Handed to a window of its own once it unpacks here, so a file that
    // isn't a book is told about in this window.
    const handed = await hook('openPathInWindow', path, bytes);
    if (handed && handed.error) throw handed.error;
    if (handed) return null;
    // A ".tessary" file (not a backup copy) becomes the book's file the
    // moment the book is stored.
    const keeps = !inBackups(path) && /\.tessary$/i.test(path);
    const onStored = keeps ? async (book) => {
      await setDeskPath(book.id, path);
      await setKnownStamp(book.id, stamp, book.savedAt);
    } : null;
    const book = await openBookBytes(bytes, name, { onStored });
    if (!book) return null;
    await showingDone();
    if (inBackups(path)) {
      toast(`Opened the backup copy from ${name}. Choose File ▸ Save As… to keep it as a book of its own.`);
    } else if (/\.json$/i.test(path)) {
      toast(`Opened ${name}. Choose File › Save to save it as a .tessary book.`);
    }
    return book;
  } catch (err) {
    toast(openFailureMessage(name, err));
    return null;
  }
}

async function openKnownBook(id, stored, bytes, stamp, path, name) {
  const report = { damaged: [] };
  const raw = await unpackBook(bytes, report);
  if (raw && typeof raw === 'object' && savedTime(raw.savedAt) > savedTime(stored.savedAt)) {
    const userFonts = raw.userFonts;
    const record = completeRecord(raw, id);
    if (record) {
      if (userFonts) {
        try { await installBookFonts(userFonts); } catch { /* opens without them */ }
      }
      const taken = await whileSwapping(async () => {
        const open = isOpen(record);
        // The open book: what is shown (with unsaved changes) is kept as a version first.
        if (open && (hasUnsavedChanges() || savedTime(state.book.savedAt) !== savedTime(raw.savedAt)) &&
          !(await keepOpenBookAsVersion(REASON_FILE))) return false;
        if (!(await storeRecord(record, { replaced: true }))) return false;
        await setKnownStamp(id, stamp, raw.savedAt);
        if (open && isOpen(record)) {
          dropPendingWrites(id);
          replaceOpenBook(record);
          toast(`Opened the newer copy in ${name}${damageNote(report)}`);
        }
        return true;
      });
      if (taken) stored = record;
    }
  }
  if (isOpen(stored)) return state.book;
  if (await hook('openBookInWindow', id)) return null;
  const record = completeRecord(stored, id);
  if (!record) return null;
  await showBook(record);
  return state.book && state.book.id === id ? state.book : null;
}

/** Opens the paths the shell queued (files named on the command line). */
export async function deskTakeOpened() {
  let paths = [];
  try {
    paths = await invoke('fl_take_opened');
  } catch (err) {
    toast(errorText(err));
  }
  const opened = [];
  for (const path of paths || []) opened.push(await deskOpenPath(path));
  return opened;
}

/** File › Open…: book files open one by one, other files go to the importers. */
export async function deskOpen() {
  if (inShell()) {
    let paths = null;
    try {
      paths = await invoke('fl_pick_open');
    } catch (err) {
      toast(errorText(err));
    }
    if (!paths) return;
    const others = [];
    for (const path of paths) {
      if (isBookFile(path)) await deskOpenPath(path);
      else others.push(path);
    }
    if (others.length) hook('importPaths', others);
    return;
  }
  const files = await openPick({ accept: '.tessary,.json', multiple: false });
  for (const file of files || []) {
    try {
      await openBookBytes(file.bytes, file.name);
    } catch (err) {
      toast(openFailureMessage(file.name, err, { inPage: true }));
    }
  }
}
