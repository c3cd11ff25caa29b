// Book files: each book's file is written about 2 s after its
// working copy was saved, one write at a time, with the conflict check of
// the shell's safe write; a file changed elsewhere is adopted instead of
// overwritten; opening files, Save, Save As, exports and the file check on
// focus. In an ordinary browser (no shell) Save downloads a copy.
import { inShell, invoke } from './shell.js';
import { state } from '../state.js';
import { openBookBytes, openFailureMessage, installBookFonts } from '../book/open.js';
import { isBookFile, packBook, unpackBook } from '../book/package.js';
import { loadStoredBook, savedTime, metaGet, metaPut, metaDel, localGet, localSet } from '../book/store.js';
import { keepVersionOf } from '../book/versions.js';
import { slug } from '../book/text.js';
import { infoBox, openPick } from '../look/dialogs.js';
import { toast } from '../look/toast.js';
import { hook } from './hooks.js';
import {
  saveNow, cancelPendingSave, setSaveState, getSaveState, storeRecord, completeRecord,
  replaceOpenBook, showBook, showingDone, hasUnsavedChanges, keepOpenBookAsVersion, whileSwapping, HISTORY_NOTE,
} from './saving.js';

/** Delay from a save of the working copy to the file write. */
export const WRITE_DELAY = 2000;
/** Longest a dirty book waits for its file while saves keep coming. */
export const WRITE_MAX_WAIT = 10000;
/** A focused window checks its book's file when the last check is older than this. */
export const CHECK_GAP = 15000;
export const REASON_FILE = 'This computer’s copy, before the newer file was opened';

/** Book id → absolute path of its book file (the book-file map). */
export const deskPaths = {};
// Book id → { stamp, savedAt } as last written or read by this window (the
// store's "deskStamp:" records are the shared truth; this is the fallback).
const stamps = new Map();
// Books waiting to be written, by id.
const deskDirty = new Set();
// Book id → { reason, label, run } of a write queued but not started.
const queued = new Map();
// The chain of writes: at most one fl_write of this window in flight.
let deskQueue = Promise.resolve();
let deskTimer = 0;
let firstDirtyAt = 0;
let pathsLoaded = Promise.resolve();
let fileCheck = null;
let lastCheckAt = 0;

const baseName = (path) => String(path).split(/[\\/]/).pop();
const dirName = (path) => {
  const text = String(path);
  const cut = Math.max(text.lastIndexOf('/'), text.lastIndexOf('\\'));
  return cut > 0 ? text.slice(0, cut) : text;
};
const errorText = (err) => String((err && err.message) || err || 'unknown error');
const titleOf = (book) => String((book && book.title) || '').trim() || 'Untitled';

/** A title the file can be named after: not empty and not "Untitled" (any case). */
export function hasRealTitle(book) {
  const t = String((book && book.title) || '').trim();
  return Boolean(t) && t.toLowerCase() !== 'untitled';
}

/** The words of the "show the file" action, after the system's file manager. */
export function revealLabel() {
  const ua = String((globalThis.navigator && globalThis.navigator.userAgent) || '');
  if (/Windows/i.test(ua)) return 'Show in File Explorer';
  if (/Mac OS X|Macintosh/i.test(ua)) return 'Show in Finder';
  return 'Show in Files';
}

/** The per-book backup limit in megabytes: 50 when unset, 0 for a value that is not a number. */
export function backupLimit() {
  const text = localGet('tessary-backup-limit');
  if (text === null) return 50;
  const n = Number(text);
  return Number.isFinite(n) && n >= 0 ? Math.floor(n) : 0;
}

// ——— The book-file map and the known stamps ———

/** Loads the book-file map from the store (again, when another window changed it). */
export function loadDeskPaths() {
  pathsLoaded = (async () => {
    const map = await metaGet('deskPaths', null);
    if (map && typeof map === 'object') {
      for (const key of Object.keys(deskPaths)) if (!(key in map)) delete deskPaths[key];
      for (const [id, path] of Object.entries(map)) if (typeof path === 'string' && path) deskPaths[id] = path;
    }
  })().catch(() => {});
  return pathsLoaded;
}

async function savePaths() {
  // The title-bar status depends on whether the book has a file.
  const { state: now, detail } = getSaveState();
  setSaveState(now, detail);
  await metaPut('deskPaths', { ...deskPaths });
  hook('announcePaths');
}

/** Records the file of a book (no other book keeps that path). */
export async function setDeskPath(id, path) {
  await pathsLoaded;
  for (const [other, p] of Object.entries(deskPaths)) if (p === path && other !== id) delete deskPaths[other];
  deskPaths[id] = path;
  await savePaths();
}

/** Forgets the file of a book. */
export async function forgetDeskPath(id) {
  await pathsLoaded;
  if (!(id in deskPaths)) return;
  delete deskPaths[id];
  await savePaths();
}

/** The book id whose file is at `path`, or null. */
export function bookOfPath(path) {
  for (const [id, p] of Object.entries(deskPaths)) if (p === path) return id;
  return null;
}

/** The known stamp of a book's file: { stamp, savedAt }, or null. */
export async function knownStamp(id) {
  const stored = await metaGet('deskStamp:' + id, undefined);
  if (stored && typeof stored === 'object' && typeof stored.stamp === 'string') return stored;
  if (stored === null) return null;
  return stamps.get(id) || null;
}

async function setKnownStamp(id, stamp, savedAt) {
  if (!stamp) return forgetStamp(id);
  const value = { stamp: String(stamp), savedAt: savedTime(savedAt) };
  stamps.set(id, value);
  await metaPut('deskStamp:' + id, value);
}

async function forgetStamp(id) {
  stamps.delete(id);
  await metaDel('deskStamp:' + id);
}

// ——— Writing ———

/** Whether a book has a file. */
export function hasFile(id) {
  return Boolean(id && deskPaths[id]);
}

/**
 * Marks the open book (or book `id`) dirty and writes its file after 2 s,
 * or at once with `now` (then resolves like `deskFlush`).
 */
export function deskSchedule(now = false, id = state.book && state.book.id) {
  if (!id) return Promise.resolve(true);
  deskDirty.add(id);
  if (!inShell()) {
    deskDirty.delete(id);
    return Promise.resolve(true);
  }
  clearTimeout(deskTimer);
  if (now) {
    deskTimer = 0;
    firstDirtyAt = 0;
    return deskFlush('auto');
  }
  if (!firstDirtyAt) firstDirtyAt = Date.now();
  const wait = Math.max(0, Math.min(WRITE_DELAY, firstDirtyAt + WRITE_MAX_WAIT - Date.now()));
  deskTimer = setTimeout(() => {
    deskTimer = 0;
    firstDirtyAt = 0;
    deskFlush('auto');
  }, wait);
  return Promise.resolve(true);
}

/** Books waiting for their file (for tests and the close protocol). */
export function dirtyBooks() {
  return [...deskDirty];
}

/** Forgets the pending writes of a book (its file was adopted). */
export function dropPendingWrites(id) {
  deskDirty.delete(id);
  if (!deskDirty.size) {
    clearTimeout(deskTimer);
    deskTimer = 0;
    firstDirtyAt = 0;
  }
}

/** Resolves when every write queued so far has finished. */
export function deskIdle() {
  return deskQueue;
}

const STRONGER = { auto: 0, none: 0, close: 1, save: 2 };

/**
 * Writes every dirty book, in turn. Resolves true when all were written
 * (or had nothing to write), "adopted" when a newer file replaced one,
 * false when one failed.
 */
export function deskFlush(reason = 'auto', label = '') {
  clearTimeout(deskTimer);
  deskTimer = 0;
  firstDirtyAt = 0;
  const runs = [];
  for (const id of [...deskDirty]) {
    const waiting = queued.get(id);
    if (waiting) {
      // A write that hasn't started yet takes the newest copy anyway; it
      // only needs the stronger reason.
      if ((STRONGER[reason] || 0) > (STRONGER[waiting.reason] || 0) || label) {
        waiting.reason = reason;
        waiting.label = label || waiting.label;
      }
      runs.push(waiting.run);
      continue;
    }
    const entry = { reason, label, run: null };
    entry.run = deskQueue.then(async () => {
      queued.delete(id);
      if (!deskDirty.has(id)) return true;
      deskDirty.delete(id);
      return writeById(id, entry.reason, entry.label);
    });
    queued.set(id, entry);
    deskQueue = entry.run.catch(() => false);
    runs.push(entry.run);
  }
  return Promise.all(runs).then((results) => {
    if (results.includes(false)) return false;
    if (results.includes('adopted')) return 'adopted';
    return true;
  }, () => false);
}

async function writeById(id, reason, label) {
  let book = state.book && state.book.id === id ? state.book : null;
  if (!book) {
    try {
      book = await loadStoredBook(id);
    } catch {
      book = null;
    }
  }
  if (!book) return true;
  return deskWrite(book, reason, label);
}

function writeFailed(book, message) {
  setSaveState('failed', `Tessary couldn’t write “${titleOf(book)}” to its file (${message}). Your book is still kept inside Tessary.`);
  return false;
}

const isOpen = (book) => Boolean(state.book) && Boolean(book) && state.book.id === book.id;

/**
 * Writes one book's file with the conflict check. Resolves true when it was
 * written or had nothing to write, "adopted" when a newer file replaced the
 * book instead, false on failure (state "failed").
 */
export async function deskWrite(book, reason = 'auto', label = '', again = false) {
  if (!inShell() || !book || !book.id) return true;
  await pathsLoaded;
  let path = deskPaths[book.id];
  let isNew = false;
  if (!path) {
    // Untitled books, books whose file vanished and exports stay in the
    // library until Save As.
    if (reason === 'none' || book.fileGone || !hasRealTitle(book)) return true;
    try {
      path = await invoke('fl_new_path', { title: String(book.fileName || book.title).trim() });
    } catch (err) {
      return writeFailed(book, errorText(err));
    }
    if (!path) return true;
    await setDeskPath(book.id, path);
    await forgetStamp(book.id);
    isNew = true;
  } else if (reason !== 'save') {
    let exists = true;
    try {
      exists = (await invoke('fl_exists', { path })) !== false;
    } catch {
      exists = true;
    }
    if (!exists) {
      await forgetDeskPath(book.id);
      await forgetStamp(book.id);
      book.fileGone = true;
      if (isOpen(book)) {
        await saveNow();
        // The book is safe in the library; only its file is gone.
        if (getSaveState().state !== 'failed') setSaveState('saved');
      } else {
        await storeRecord(book);
      }
      return true;
    }
  }

  if (fileCheck) await fileCheck.catch(() => {});
  const known = isNew ? null : await knownStamp(book.id);
  const savedAt = book.savedAt;
  let bytes;
  try {
    bytes = await packBook(book);
  } catch (err) {
    return writeFailed(book, errorText(err));
  }
  let result;
  try {
    result = await invoke('fl_write', bytes, {
      headers: {
        'x-path': path,
        'x-backup': reason || 'auto',
        'x-label': label || '',
        'x-limit': String(backupLimit()),
        'x-expect': (known && known.stamp) || '',
      },
    });
  } catch (err) {
    const message = errorText(err);
    if (message.startsWith('changed elsewhere')) return fileChangedElsewhere(book, path, known, reason, label, again);
    return writeFailed(book, message);
  }
  await setKnownStamp(book.id, result && result.stamp, savedAt);
  if (isOpen(book) && getSaveState().state === 'failed') setSaveState(hasUnsavedChanges() ? 'edited' : 'saved');
  if (result && result.backup) hook('checkBackupsSize');
  if (isNew) {
    noteNewFile(path);
    hook('warnBooksFolder');
  }
  return true;
}

async function readBookFile(path) {
  // The stamp is taken before reading, so a change in between shows up as
  // a conflict at the next write rather than being overwritten.
  const stamp = await invoke('fl_stamp', { path });
  const bytes = await invoke('fl_read', { path });
  const raw = await unpackBook(bytes);
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) throw new Error('not a book');
  return { stamp, raw };
}

/**
 * The write found the file changed since this window last saw it: when only
 * its metadata changed (same `savedAt` inside), write once more; otherwise
 * adopt the file.
 */
export async function fileChangedElsewhere(book, path, known, reason, label, again) {
  let file;
  try {
    file = await readBookFile(path);
  } catch (err) {
    setSaveState('failed', `Tessary couldn’t read “${titleOf(book)}” to check it before saving (${errorText(err)}). Your book is still kept inside Tessary.`);
    return false;
  }
  if (!again && known && savedTime(file.raw.savedAt) === savedTime(known.savedAt)) {
    // A sync tool touched the file: take its stamp and write once more.
    await setKnownStamp(book.id, file.stamp, known.savedAt);
    return deskWrite(book, reason, label, true);
  }
  return (await adoptFile(book, file.raw, file.stamp, path)) ? 'adopted' : false;
}

/**
 * Takes a newer book file in place of the working copy: the working copy
 * (with any unsaved changes) is kept as a version first; the file's book is
 * stored under the same id, its stamp recorded, and, for the open book,
 * shown with the box "Opened the Newer Copy". Resolves true when adopted.
 */
export async function adoptFile(book, raw, stamp, path = deskPaths[book.id]) {
  const id = book.id;
  const userFonts = raw.userFonts;
  const record = completeRecord(raw, id);
  if (!record) {
    setSaveState('failed', `Tessary couldn’t read “${titleOf(book)}” to check it before saving (it isn’t a Tessary book). Your book is still kept inside Tessary.`);
    return false;
  }
  delete record.fileGone;
  try {
    if (userFonts) await installBookFonts(userFonts);
  } catch { /* the book opens without them */ }

  return whileSwapping(async () => {
    // Keep this computer's copy first, as it is at the very moment of the swap.
    const open = isOpen(book);
    const differs = savedTime(raw.savedAt) !== savedTime((open ? state.book : book).savedAt) || (open && hasUnsavedChanges());
    if (differs) {
      const kept = open
        ? await keepOpenBookAsVersion(REASON_FILE)
        : (await keepVersionOf(JSON.parse(JSON.stringify(book)), REASON_FILE)) != null;
      if (!kept) {
        // Without the version, replacing would lose this computer's copy.
        setSaveState('failed', `Tessary couldn’t write “${titleOf(book)}” to its file (it was changed elsewhere, and this computer’s copy couldn’t be kept in the version history first). Your book is still kept inside Tessary.`);
        return false;
      }
    }
    if (!(await storeRecord(record, { replaced: true }))) {
      setSaveState('failed', `Tessary couldn’t keep the newer copy of “${titleOf(book)}” from its file. Your book is still kept inside Tessary.`);
      return false;
    }
    await setKnownStamp(id, stamp, raw.savedAt);
    if (path && deskPaths[id] !== path) await setDeskPath(id, path);
    if (isOpen(book)) {
      dropPendingWrites(id);
      cancelPendingSave();
      replaceOpenBook(record);
      infoBox('Opened the Newer Copy',
        `“${titleOf(record)}” was changed in its file since this computer last saved it (on another computer, say, through Dropbox or iCloud), so Tessary opened that newer copy instead of saving over it.\n\n${HISTORY_NOTE}`);
    }
    return true;
  });
}

// ——— Checking the file ———

/**
 * Compares the open book's file with the last known stamp, and adopts the
 * file when it is newer. Resolves true when it adopted one. Errors are
 * ignored.
 */
export function checkBookFile(book = state.book) {
  if (!inShell() || !book || !book.id) return Promise.resolve(false);
  if (fileCheck) return fileCheck;
  lastCheckAt = Date.now();
  const run = (async () => {
    await pathsLoaded;
    const path = deskPaths[book.id];
    if (!path) return false;
    const stamp = await invoke('fl_stamp', { path });
    if (!stamp) return false;
    const known = await knownStamp(book.id);
    if (known && known.stamp === stamp) return false;
    const bytes = await invoke('fl_read', { path });
    const raw = await unpackBook(bytes);
    if (!raw || typeof raw !== 'object') return false;
    const fileAt = savedTime(raw.savedAt);
    const workAt = savedTime(book.savedAt);
    const newer = known ? fileAt !== savedTime(known.savedAt) && fileAt !== workAt : fileAt > workAt;
    if (newer && isOpen(book)) return adoptFile(book, raw, stamp, path);
    await setKnownStamp(book.id, stamp, fileAt);
    return false;
  })().catch(() => false);
  fileCheck = run;
  run.finally(() => {
    if (fileCheck === run) fileCheck = null;
  });
  return run;
}

/** On focus: checks the file when the last check is more than 15 s old. */
export function checkOnFocus(now = Date.now()) {
  if (now - lastCheckAt > CHECK_GAP) return checkBookFile();
  return Promise.resolve(false);
}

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
  await pathsLoaded;
  if (deskPaths[book.id] || deskDirty.has(book.id) || reason === 'save') deskDirty.add(book.id);
  else deskDirty.delete(book.id);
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
  await pathsLoaded;
  if (!deskPaths[book.id] && (book.fileGone || !hasRealTitle(book))) return deskSaveAs();
  const result = await deskSave('save');
  const path = deskPaths[book.id];
  if (result === true && path) {
    toast(`Saved “${baseName(path)}”, with a backup copy`, { action: revealLabel(), onAction: () => deskReveal(path) });
  }
  return result === true;
}

/** File › Save As…: the author chooses the file; from then on the book is saved there. */
export async function deskSaveAs() {
  const book = state.book;
  if (!book) return false;
  if (!inShell()) return deskSaveNow();
  await pathsLoaded;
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

let exportFolderThisRun = '';

/** Saves an export (EPUB, PDF, DOCX…) where the author chooses. Resolves with the path, or null. */
export async function deskOfferFile(filename, data) {
  const book = state.book;
  if (!inShell()) {
    download(data, filename);
    return null;
  }
  let folders = {};
  try {
    folders = JSON.parse(localGet('tessary-export-folders') || '{}') || {};
  } catch {
    folders = {};
  }
  const id = book && book.id;
  const folder = (id && typeof folders[id] === 'string' && folders[id]) || exportFolderThisRun ||
    (id && deskPaths[id] ? dirName(deskPaths[id]) : null);
  let path = null;
  try {
    path = await invoke('fl_pick_save', { name: filename, folder: folder || null });
  } catch (err) {
    toast(`Couldn’t save ${filename}: ${errorText(err)}`);
    return null;
  }
  if (!path) return null;
  const name = baseName(path);
  try {
    let bytes = data;
    if (typeof Blob !== 'undefined' && data instanceof Blob) bytes = new Uint8Array(await data.arrayBuffer());
    else if (typeof data === 'string') bytes = new TextEncoder().encode(data);
    await invoke('fl_write', bytes, { headers: { 'x-path': path, 'x-backup': 'none', 'x-label': '', 'x-expect': '' } });
  } catch (err) {
    toast(`Couldn’t save ${name}: ${errorText(err)}`);
    return null;
  }
  exportFolderThisRun = dirName(path);
  if (id) {
    folders[id] = exportFolderThisRun;
    localSet('tessary-export-folders', JSON.stringify(folders));
  }
  toast(`Saved ${name}`, { action: revealLabel(), onAction: () => deskReveal(path) });
  return path;
}

/** Shows a file in the file manager, with a toast when it can't. */
export async function deskReveal(path) {
  try {
    await invoke('fl_reveal', { path });
    return true;
  } catch (err) {
    toast(`Couldn’t show ${baseName(path)}: ${errorText(err)}`);
    return false;
  }
}

let newFiles = [];
let newFilesTimer = 0;

/** Announces new book files: gathered for 400 ms, then one toast. */
export function noteNewFile(path) {
  newFiles.push(path);
  clearTimeout(newFilesTimer);
  newFilesTimer = setTimeout(() => {
    const files = newFiles;
    newFiles = [];
    newFilesTimer = 0;
    const parts = dirName(files[0]).split(/[\\/]/).filter(Boolean);
    const where = parts.slice(-2).join(' › ');
    const text = files.length === 1
      ? `Saved as “${baseName(files[0])}” in ${where}. Tessary saves it there by itself as you work.`
      : `Saved ${files.length} books as files in ${where}. Tessary saves them there by itself as you work.`;
    toast(text, { action: revealLabel(), onAction: () => deskReveal(files[0]) });
  }, 400);
}

function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// ——— Opening ———

const inBackups = (path) => /(^|[\\/])Tessary Backups[\\/]/.test(String(path));

/**
 * Opens the book file at `path`. A file already known as a library book
 * opens that book (taking the file when it is newer); otherwise the bytes
 * become the open book. Resolves with the book shown, or null.
 */
export async function deskOpenPath(path) {
  const name = baseName(path);
  try {
    await pathsLoaded;
    const stamp = await invoke('fl_stamp', { path });
    const bytes = await invoke('fl_read', { path });
    const knownId = bookOfPath(path);
    if (knownId) {
      let stored = null;
      try {
        stored = await loadStoredBook(knownId);
      } catch {
        stored = null;
      }
      if (stored) return openKnownBook(knownId, stored, bytes, stamp, path, name);
      await forgetDeskPath(knownId);
      await forgetStamp(knownId);
    }
    if (await hook('openPathInWindow', path)) return null;
    const book = await openBookBytes(bytes, name);
    if (!book) return null;
    await showingDone();
    if (inBackups(path)) {
      toast(`Opened the backup copy from ${name}. Choose File ▸ Save As… to keep it as a book of its own.`);
    } else if (/\.tessary$/i.test(path)) {
      await setDeskPath(book.id, path);
      await setKnownStamp(book.id, stamp, book.savedAt);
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
  const raw = await unpackBook(bytes);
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
          toast(`Opened the newer copy in ${name}`);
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
      toast(openFailureMessage(file.name, err));
    }
  }
}

/** For tests: forget the map, the stamps, the queue and the timers. */
export function resetFilesForTests() {
  for (const key of Object.keys(deskPaths)) delete deskPaths[key];
  stamps.clear();
  deskDirty.clear();
  queued.clear();
  deskQueue = Promise.resolve();
  clearTimeout(deskTimer);
  deskTimer = 0;
  firstDirtyAt = 0;
  pathsLoaded = Promise.resolve();
  fileCheck = null;
  lastCheckAt = 0;
  clearTimeout(newFilesTimer);
  newFiles = [];
  newFilesTimer = 0;
  exportFolderThisRun = '';
}

