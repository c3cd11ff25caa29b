// Book files: each book's file is written about 2 s after its working copy
// was saved, from the copy that was stored (so a file and its `savedAt`
// always match), one write at a time, with the conflict check of the
// shell's safe write; a file changed elsewhere is adopted instead of
// overwritten; the file check on focus; exports. The commands of the file
// menu (Save, Save As, Open) are in file-commands.js.
import { inShell, invoke } from './shell.js';
import { state } from '../state.js';
import { installBookFonts, failureText } from '../book/open.js';
import { packBook, unpackBook, PACKAGE_LIMIT } from '../book/package.js';
import { loadStoredBook, savedTime, metaGet, metaPut, metaDel, metaUpdate, localGet, localSet } from '../book/store.js';
import { keepVersionOf, bookSig } from '../book/versions.js';
import { infoBox } from '../look/dialogs.js';
import { toast } from '../look/toast.js';
import { hook } from './hooks.js';
import {
  cancelPendingSave, setSaveState, getSaveState, refreshSaveState, storeRecord, storeOpenBook, completeRecord,
  replaceOpenBook, hasUnsavedChanges, keepOpenBookAsVersion, whileSwapping, lastStoredCopy, HISTORY_NOTE,
} from './working-copy.js';

/** Delay from a save of the working copy to the file write. */
export const WRITE_DELAY = 2000;
/** Longest a dirty book waits for its file while saves keep coming. */
export const WRITE_MAX_WAIT = 10000;
/** A focused window checks its book's file when the last check is older than this. */
export const CHECK_GAP = 15000;
export const REASON_FILE = 'This computer’s copy, before the newer file was opened';
export const REASON_OLDER_FILE = 'The file’s copy, before this computer’s newer copy was saved over it';

/** Book id → absolute path of its book file (the book-file map). */
export const deskPaths = {};
// Book id → { stamp, savedAt, writing? } as last written or read by this
// window (the store's "deskStamp:" records are the shared truth; this is
// the fallback). `writing` is the `savedAt` of a write sent but not yet
// answered: a file holding it is this computer's own.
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
// The book whose fl_write is in flight, and what the last write of each book answered.
let writingId = null;
const lastWrites = new Map();

export const baseName = (path) => String(path).split(/[\\/]/).pop();
export const dirName = (path) => {
  const text = String(path);
  const cut = Math.max(text.lastIndexOf('/'), text.lastIndexOf('\\'));
  return cut > 0 ? text.slice(0, cut) : text;
};
export const errorText = (err) => String((err && err.message) || err || 'unknown error');
export const titleOf = (book) => String((book && book.title) || '').trim() || 'Untitled';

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
  // Loads and changes run in turn, so a load begun before a change can't
  // take away what the change added.
  pathsLoaded = pathsLoaded.then(async () => {
    const map = await metaGet('deskPaths', null);
    if (map && typeof map === 'object') takePaths(map);
  }).catch(() => {});
  return pathsLoaded;
}

/** Resolves once the book-file map has been loaded. */
export function deskPathsLoaded() {
  return pathsLoaded;
}

// Every window keeps its own copy of the map; the stored one is shared.
// A change is applied to the stored map in one transaction (never a whole
// copy of this window's map written over it), so two windows recording
// their files at once both keep theirs; this window then takes the result.
async function changePaths(change) {
  const run = pathsLoaded.then(async () => {
    change(deskPaths);
    const stored = await metaUpdate('deskPaths', (map) => {
      const next = map && typeof map === 'object' ? { ...map } : {};
      change(next);
      return next;
    }, null);
    if (stored) takePaths(stored);
  });
  pathsLoaded = run.catch(() => {});
  await run;
  // The title-bar status depends on whether the book has a file.
  refreshSaveState();
  hook('announcePaths');
}

function takePaths(map) {
  for (const key of Object.keys(deskPaths)) if (!(key in map)) delete deskPaths[key];
  for (const [id, path] of Object.entries(map)) if (typeof path === 'string' && path) deskPaths[id] = path;
}

/** Records the file of a book (no other book keeps that path). */
export async function setDeskPath(id, path) {
  await changePaths((map) => {
    for (const [other, p] of Object.entries(map)) if (p === path && other !== id) delete map[other];
    map[id] = path;
  });
}

/** Forgets the file of a book. */
export async function forgetDeskPath(id) {
  await pathsLoaded;
  if (!(id in deskPaths)) return;
  await changePaths((map) => { delete map[id]; });
}

/** The book id whose file is at `path`, or null. */
export function bookOfPath(path) {
  for (const [id, p] of Object.entries(deskPaths)) if (p === path) return id;
  return null;
}

/** The known stamp of a book's file: { stamp, savedAt, writing? }, or null. */
export async function knownStamp(id) {
  const stored = await metaGet('deskStamp:' + id, undefined);
  if (stored && typeof stored === 'object' && typeof stored.stamp === 'string') return stored;
  if (stored === null) return null;
  return stamps.get(id) || null;
}

/** Records the stamp of a book's file with the `savedAt` of the book it holds. */
export async function setKnownStamp(id, stamp, savedAt) {
  if (!stamp) return forgetStamp(id);
  const value = { stamp: String(stamp), savedAt: savedTime(savedAt) };
  stamps.set(id, value);
  await metaPut('deskStamp:' + id, value);
}

// Notes, before the bytes go to the shell, which `savedAt` is being
// written: if the program stops before the answer comes, the next start
// knows the file as its own.
async function noteWriting(id, known, savedAt) {
  const value = { stamp: (known && known.stamp) || '', writing: savedTime(savedAt) };
  if (known && known.savedAt !== undefined) value.savedAt = known.savedAt;
  stamps.set(id, value);
  await metaPut('deskStamp:' + id, value);
}

/** Forgets the known stamp of a book. */
export async function forgetStamp(id) {
  stamps.delete(id);
  await metaDel('deskStamp:' + id);
}

// ——— Whose is a file? ———

const sameTime = (a, b) => b !== undefined && b !== null && b !== '' && savedTime(a) === savedTime(b);

function sameText(raw, record) {
  try {
    const { userFonts, ...text } = raw; // eslint-disable-line no-unused-vars
    return bookSig(text) === bookSig(record);
  } catch {
    return false;
  }
}

/**
 * How a book file read back stands to this computer's copy `work`:
 * "ours" when it holds what this program last wrote or read (its `savedAt`
 * is the known stamp's, or the one being written) or the same text;
 * "older" when its `savedAt` is not newer than the working copy's; else
 * "newer" (a copy from somewhere else, to be adopted).
 */
export function fileStanding(raw, work, known) {
  const fileAt = savedTime(raw && raw.savedAt);
  if (known && (sameTime(fileAt, known.savedAt) || sameTime(fileAt, known.writing))) return 'ours';
  if (sameText(raw, work)) return 'ours';
  return fileAt > savedTime(work && work.savedAt) ? 'newer' : 'older';
}

// An older file that this program did not write is kept in the history
// before this computer's newer copy goes over it.
async function keepFileCopy(id, raw) {
  const { userFonts, ...record } = raw; // eslint-disable-line no-unused-vars
  await keepVersionOf({ ...record, id }, REASON_OLDER_FILE);
}

// ——— Writing ———

/** Whether a book has a file. */
export function hasFile(id) {
  return Boolean(id && deskPaths[id]);
}

/** Whether a book has changes saved in the working copy but not yet written to its file. */
export function isDirty(id) {
  return deskDirty.has(id);
}

/** Whether the file of a book is behind its working copy (waiting or being written). */
export function fileBehind(id) {
  return deskDirty.has(id) || writingId === id;
}

/** What the last write of a book's file answered: { backup, stamp }, or null. */
export function lastWriteOf(id) {
  return lastWrites.get(id) || null;
}

/** Marks a book dirty, or not, without scheduling a write. */
export function setDirty(id, dirty) {
  if (dirty) deskDirty.add(id);
  else deskDirty.delete(id);
  refreshSaveState();
}

/**
 * Marks the open book (or book `id`) dirty and writes its file after 2 s,
 * or at once with `now` (then resolves like `deskFlush`).
 */
export function deskSchedule(now = false, id = state.book && state.book.id) {
  if (!id) return Promise.resolve(true);
  if (!inShell()) return Promise.resolve(true);
  const was = deskDirty.has(id);
  deskDirty.add(id);
  if (!was) refreshSaveState();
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
  refreshSaveState();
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
      writingId = id;
      try {
        return await writeById(id, entry.reason, entry.label);
      } finally {
        writingId = null;
        refreshSaveState();
      }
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

// The copy a book's file is written from: what was stored, never edits
// that are not yet in the working copy, so that the file and the
// `savedAt` it carries always agree.
async function copyToWrite(id) {
  if (state.book && state.book.id === id) {
    const stored = lastStoredCopy(id);
    if (stored) return stored.record;
    // Shown as it was stored (just opened or replaced).
    if (!hasUnsavedChanges()) return state.book;
  }
  try {
    return await loadStoredBook(id);
  } catch {
    return null;
  }
}

async function writeById(id, reason, label) {
  const book = await copyToWrite(id);
  if (!book) return true;
  return deskWrite(book, reason, label);
}

function writeFailed(book, message) {
  setSaveState('failed', `Tessary couldn’t write “${titleOf(book)}” to its file (${message}). Your book is still kept inside Tessary.`);
  return false;
}

const isOpen = (book) => Boolean(state.book) && Boolean(book) && state.book.id === book.id;

/**
 * Writes one book's file with the conflict check; `book` is the copy to
 * write (as stored). Resolves true when it was written or had nothing to
 * write, "adopted" when a newer file replaced the book instead, false on
 * failure (state "failed").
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
      if (isOpen(book)) {
        state.book.fileGone = true;
        await storeOpenBook(state.book);
        // The book is safe in the library; only its file is gone.
        if (getSaveState().state !== 'failed') setSaveState('saved');
      } else {
        book.fileGone = true;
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
  await noteWriting(book.id, known, savedAt);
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
    // Nothing was written: the known stamp stays what it was.
    if (known) await setKnownStamp(book.id, known.stamp, known.savedAt);
    else await forgetStamp(book.id);
    if (message.startsWith('changed elsewhere')) return fileChangedElsewhere(book, path, known, reason, label, again);
    return writeFailed(book, message);
  }
  await setKnownStamp(book.id, result && result.stamp, savedAt);
  lastWrites.set(book.id, { backup: (result && result.backup) || null, stamp: (result && result.stamp) || null });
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
  const bytes = await invoke('fl_read', { path, limit: PACKAGE_LIMIT });
  const raw = await unpackBook(bytes);
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) throw new Error('not a book');
  return { stamp, raw };
}

/**
 * The write found the file changed since this window last saw it: when the
 * file is this computer's own (only its metadata changed, or it holds what
 * this program wrote) or older than the working copy, write once more;
 * otherwise adopt the file.
 */
export async function fileChangedElsewhere(book, path, known, reason, label, again) {
  let file;
  try {
    file = await readBookFile(path);
  } catch (err) {
    setSaveState('failed', `Tessary couldn’t read “${titleOf(book)}” to check it before saving (${failureText(err)}). Your book is still kept inside Tessary.`);
    return false;
  }
  const standing = fileStanding(file.raw, book, known);
  if (!again && standing !== 'newer') {
    if (standing === 'older') await keepFileCopy(book.id, file.raw);
    await setKnownStamp(book.id, file.stamp, file.raw.savedAt);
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
  let record = null;
  try {
    record = completeRecord(raw, id);
  } catch {
    record = null;
  }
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
    } else {
      dropPendingWrites(id);
    }
    return true;
  });
}

// ——— Checking the file ———

/**
 * Compares the open book's file with the last known stamp, and adopts the
 * file when it is newer. A file of this computer's own, or older than the
 * working copy, becomes the known stamp (and the file is written again
 * when the working copy is ahead of it); a newer file's stamp is never
 * recorded unless its content was adopted. Resolves true when it adopted
 * one. Errors are ignored.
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
    const bytes = await invoke('fl_read', { path, limit: PACKAGE_LIMIT });
    const raw = await unpackBook(bytes);
    if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return false;
    const standing = fileStanding(raw, book, known);
    if (standing === 'newer') return isOpen(book) ? adoptFile(book, raw, stamp, path) : false;
    if (standing === 'older') await keepFileCopy(book.id, raw);
    await setKnownStamp(book.id, stamp, raw.savedAt);
    // The working copy is ahead of the file (the program stopped before
    // writing it): the file catches up.
    if (isOpen(book) && savedTime(raw.savedAt) < savedTime(book.savedAt)) deskSchedule(false, book.id);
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

/** Downloads bytes as a file (an ordinary browser). */
export function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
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
  writingId = null;
  lastWrites.clear();
  clearTimeout(newFilesTimer);
  newFiles = [];
  newFilesTimer = 0;
  exportFolderThisRun = '';
}

