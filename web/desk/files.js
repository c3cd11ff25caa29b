// Opening book files and writing them back, through the shell in the
// desktop program and through a file input and a download in a browser.
import { inShell, invoke, listen, windowLabel } from './shell.js';
import { openBookBytes, openFailureMessage, setOpenSeams } from '../book/open.js';
import { isBookFile, packBook } from '../book/package.js';
import { slug } from '../book/text.js';
import { state, setBook } from '../state.js';
import { infoBox, openPick } from '../look/dialogs.js';
import { toast } from '../look/toast.js';

/** Book id → absolute path of its book file. */
export const deskPaths = {};
// Book id → the stamp of its file when this page last read or wrote it.
const deskStamps = {};
// Writes run one at a time.
let deskQueue = Promise.resolve();

const baseName = (path) => String(path).split('/').pop();

setOpenSeams({ showBook: (book) => setBook(book) });

/** Opens the book file at `path` (read through the shell) as the open book. */
export async function deskOpenPath(path) {
  const name = baseName(path);
  try {
    // The stamp is taken before reading, so a change in between makes the
    // next write stop rather than overwrite it.
    const stamp = await invoke('fl_stamp', { path });
    const bytes = await invoke('fl_read', { path });
    const book = await openBookBytes(bytes, name);
    if (!book) return null;
    if (/\.tessary$/i.test(path)) {
      deskPaths[book.id] = path;
      deskStamps[book.id] = stamp || '';
    } else if (/\.json$/i.test(path)) {
      toast(`Opened ${name}. Choose File › Save to save it as a .tessary book.`);
    }
    return book;
  } catch (err) {
    toast(openFailureMessage(name, err));
    return null;
  }
}

/** Opens every book file the shell was asked to open. */
export async function deskTakeOpened() {
  let paths = [];
  try {
    paths = await invoke('fl_take_opened');
  } catch (err) {
    toast(String(err));
  }
  for (const path of paths || []) await deskOpenPath(path);
}

/** Lets the author choose book files and opens them. */
export async function deskOpen() {
  if (inShell()) {
    let paths = null;
    try {
      paths = await invoke('fl_pick_open');
    } catch (err) {
      toast(String(err));
    }
    for (const path of paths || []) {
      if (isBookFile(path)) await deskOpenPath(path);
      else toast(`Couldn’t open ${baseName(path)}. It isn’t a Tessary book.`);
    }
    return;
  }
  const files = await openPick({ accept: '.tessary,.json', multiple: false });
  for (const file of files || []) {
    try {
      await openBookBytes(file.bytes, file.name);
    } catch {
      toast(`${file.name} isn’t a Tessary book that can be opened.`);
    }
  }
}

function fileNameFor(book) {
  return `${book.title || 'Untitled'}.tessary`;
}

async function writeBook(book, path, expect) {
  const bytes = await packBook(book);
  return invoke('fl_write', bytes, {
    headers: { 'x-path': path, 'x-expect': expect || '', 'x-backup': 'save', 'x-label': 'save' },
  });
}

/**
 * Writes the open book to its file, checking that nobody changed the file
 * since this page saw it. Without a file, asks where to save it.
 */
export function deskSave(book = state.book, { saveAs = false } = {}) {
  if (!book) return Promise.resolve(false);
  const run = deskQueue.then(() => saveNow(book, saveAs));
  deskQueue = run.catch(() => {});
  return run;
}

async function saveNow(book, saveAs) {
  if (!inShell()) {
    download(await packBook(book), `${slug(book.title || 'Untitled')}.tessary`);
    return true;
  }
  let path = saveAs ? null : deskPaths[book.id];
  if (!path) {
    try {
      path = await invoke('fl_pick_save', { name: fileNameFor(book), folder: null });
    } catch (err) {
      toast(String(err));
      return false;
    }
    if (!path) return false;
    // A new file, or one the author chose to replace.
    deskStamps[book.id] = '';
  }
  try {
    const result = await writeBook(book, path, deskStamps[book.id]);
    deskPaths[book.id] = path;
    deskStamps[book.id] = result.stamp || '';
    toast('Saved ' + baseName(path));
    return true;
  } catch (err) {
    const message = String(err);
    if (message.startsWith('changed elsewhere')) {
      await infoBox('Changed Elsewhere',
        `“${book.title || 'Untitled'}” was changed in its file since Tessary opened it, so Tessary didn’t save over it.\n\n` +
        'Your version is still open here. Choose Save As… to keep it as a file of its own.');
    } else {
      toast(`Tessary couldn’t write “${book.title || 'Untitled'}” to its file (${message}). Your book is still open here.`);
    }
    return false;
  }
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

/** Starts the page's side of the shell: files handed over at start and the close protocol. */
export function startDesk() {
  if (!inShell()) return;
  listen('tessary://opened', () => {
    if (windowLabel() === 'main') deskTakeOpened();
  });
  listen('tessary://closing', async ({ payload }) => {
    if (payload && payload.why === 'close' && payload.label !== windowLabel()) return;
    try {
      await deskQueue;
    } finally {
      invoke('fl_close_ready').catch(() => {});
    }
  });
  if (windowLabel() === 'main') deskTakeOpened();
}
