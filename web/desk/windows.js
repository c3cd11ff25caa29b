// Book windows: the library window ("main") and one window per open book,
// each running its own copy of the page. Windows learn about each other
// through a message bus over local storage and the shell's window list.
import { inShell, invoke, windowLabel } from './shell.js';
import { state } from '../state.js';
import { idbKeys, metaDel, metaPut } from '../book/store.js';
import { editionText } from '../library/editions.js';
import { toast } from '../look/toast.js';

/** This window's set-up from the shell (null in the library window and in a browser). */
export const WIN_SETUP = globalThis.__TESSARY_WINDOW || null;
/** This window's label: "main" for the library window. */
export const WIN_LABEL = windowLabel();
/** True in the library window of the desktop program. */
export const LIBRARY_WINDOW = inShell() && WIN_LABEL === 'main';
/** True in a book window. */
export const BOOK_WINDOW = inShell() && WIN_LABEL.startsWith('book-');
/** label → { id, title } of the other windows, as they announced themselves. */
export const winRegistry = new Map();

export const BUS_KEY = 'tessary-bus';
export const MARK_PREFIX = 'win:';
/** Wait before a book window with its book asks to be shown. */
export const READY_AFTER = 150;
/** A book window that never gets that far is shown anyway. */
export const READY_AT_LATEST = 6000;

const changeListeners = new Set();
const busHandlers = new Map();

/** Calls `fn` whenever `winRegistry` changes; returns a function that stops it. */
export function onWindowsChange(fn) {
  changeListeners.add(fn);
  return () => changeListeners.delete(fn);
}

function changed() {
  for (const fn of changeListeners) {
    try { fn(); } catch { /* one broken listener stops no other */ }
  }
}

/** "Title — Ebook edition": the book's title (or "Untitled") and its edition. */
export function windowTitleFor(book) {
  const title = String(book?.title || '').trim() || 'Untitled';
  return `${title} — ${editionText(book)}`;
}

/** A window key from a book id: letters, digits, "_" and "-" only, at most 60 characters. */
export function keyFor(id, fresh = freshId) {
  const key = String(id || '').replace(/[^A-Za-z0-9_-]/g, '').slice(0, 60);
  return key || `x${fresh()}`;
}

function freshId() {
  return Date.now().toString(36) + Math.random().toString(36).slice(2, 8);
}

// ——— The bus ———

/** Sends a message to every other window. */
export function busSend(t, fields = {}, storage = globalThis.localStorage) {
  try {
    storage.setItem(BUS_KEY, JSON.stringify({ ...fields, t, from: WIN_LABEL, n: Math.random() }));
  } catch { /* storage full or missing: the others catch up on focus */ }
}

/** Installs the receiver for one message kind (the assembly fills the rest). */
export function onBus(t, fn) {
  busHandlers.set(t, fn);
}

/** Handles one bus message as written by another window; its own are ignored. */
export function receive(text) {
  let msg;
  try {
    msg = JSON.parse(text);
  } catch {
    return;
  }
  if (!msg || typeof msg !== 'object' || msg.from === WIN_LABEL || typeof msg.from !== 'string') return;
  switch (msg.t) {
    case 'who':
      announce();
      return;
    case 'here':
      winRegistry.set(msg.from, { id: typeof msg.id === 'string' ? msg.id : null, title: String(msg.title || '') });
      changed();
      return;
    case 'gone':
      winRegistry.delete(msg.from);
      changed();
      return;
    case 'removed':
      if (state.book && Array.isArray(msg.ids) && msg.ids.includes(state.book.id) && BOOK_WINDOW) closeThisWindowHere(true);
      return;
    case 'replacing':
      if (state.book && msg.id === state.book.id && BOOK_WINDOW) closeThisWindowHere(true);
      return;
    default: {
      const fn = busHandlers.get(msg.t);
      if (fn) {
        try { fn(msg); } catch { /* the sender's change arrives again later */ }
      }
    }
  }
}

let closeHere = () => {};
function closeThisWindowHere(skipSave) {
  closeHere(skipSave);
}

/** How this window closes itself (installed by the desk's start). */
export function setWindowCloser(fn) {
  closeHere = fn;
}

// ——— Opening ———

let windowsAsked = 0;

/** How many book windows this window has asked for (a first start with files shows no sample book). */
export function windowsOpened() {
  return windowsAsked;
}

/**
 * Shows a library book in its own window: the window already showing it
 * comes forward instead of a second one. `extra` adds set-up fields
 * (`review`, `el`); with them a new window is always asked for (the shell
 * still focuses one that has that label).
 */
export async function openBookWindow(id, extra = null, { title = null, focus = true } = {}) {
  for (const [label, w] of winRegistry) {
    if (w.id !== id || extra) continue;
    let there = true;
    try {
      there = await invoke('fl_focus_window', { label });
    } catch { /* a failing focus counts as there */ }
    if (there) return true;
    winRegistry.delete(label);
  }
  const key = keyFor(id);
  const setup = { key, book: id, ...(extra || {}) };
  windowsAsked++;
  try {
    await invoke('fl_open_window', { label: `book-${key}`, setup: JSON.stringify(setup), title: title || 'Tessary', focus });
    return true;
  } catch (err) {
    toast(String(err));
    return false;
  }
}

/** A window for a book file or a new book: `{ path }` or `{ new: 1, pid, lang }`. */
export async function openSetupWindow(setup) {
  const key = `n${freshId()}`;
  windowsAsked++;
  try {
    await invoke('fl_open_window', { label: `book-${key}`, setup: JSON.stringify({ ...setup, key }), title: 'Tessary' });
    return true;
  } catch (err) {
    toast(String(err));
    return false;
  }
}

/**
 * A book file for a window of its own, when this window should not take
 * it: the bytes are unpacked here first, so a file that isn't a book is
 * told about here rather than in a window that closes at once.
 */
export async function openPathElsewhere(path, bytes, unpack) {
  if (!opensElsewhere()) return false;
  try {
    await unpack(bytes);
  } catch (error) {
    return { error };
  }
  return openSetupWindow({ path });
}

/**
 * A book about to be shown here that another window shows already: a
 * replacing copy tells that window to stop saving and close (the bus
 * "replacing"); otherwise that window comes forward instead. True when
 * nothing should be shown here.
 */
export async function shownElsewhere(record, replacing) {
  const label = record && record.id ? windowOfBook(record.id) : null;
  if (!label || label === WIN_LABEL) return false;
  if (replacing) {
    busSend('replacing', { id: record.id });
    winRegistry.delete(label);
    return false;
  }
  try {
    return Boolean(await invoke('fl_focus_window', { label }));
  } catch {
    return true;
  }
}

/** Whether an "open" here should go to a new window: the library window, or a book window that already shows a book. */
export function opensElsewhere() {
  return LIBRARY_WINDOW || (BOOK_WINDOW && Boolean(state.book));
}

// ——— Announcing and marks ———

let readyAsked = false;

/** Tells the other windows what this one shows, and sets its title. */
export function announce() {
  if (!inShell()) return;
  const book = BOOK_WINDOW ? state.book : null;
  const title = book ? windowTitleFor(book) : LIBRARY_WINDOW ? 'Tessary Library' : 'Tessary';
  busSend('here', { id: book ? book.id : null, title });
  invoke('fl_window_title', { title }).catch(() => {});
  if (book) {
    markWindow(book.id);
    if (!readyAsked) {
      readyAsked = true;
      // A window created hidden has its timers held back to about one a
      // second, so there it asks at once: its book is drawn already.
      const ready = () => invoke('fl_window_ready').catch(() => {});
      if (globalThis.document?.visibilityState === 'hidden') ready();
      else setTimeout(ready, READY_AFTER);
    }
  }
}

/** Keeps the mark "win:<id>" while this window shows the book, so a later start reopens it. */
export function markWindow(id) {
  if (!BOOK_WINDOW || !id) return;
  metaPut(MARK_PREFIX + id, { label: WIN_LABEL, at: Date.now() });
}

/** This window stops showing the book. */
export function unmarkWindow(id) {
  if (!BOOK_WINDOW || !id) return Promise.resolve(false);
  return metaDel(MARK_PREFIX + id);
}

/** The ids of the books with a "win:" mark. */
export async function markedBooks() {
  let keys = [];
  try {
    keys = await idbKeys('meta');
  } catch {
    return [];
  }
  return keys.filter((k) => typeof k === 'string' && k.startsWith(MARK_PREFIX)).map((k) => k.slice(MARK_PREFIX.length));
}

/** Forgets the marks of the books given (their windows come back as new ones). */
export async function clearMarks(ids) {
  for (const id of ids) await metaDel(MARK_PREFIX + id);
}

/** The Window menu's list: the other windows with a book, and this one, by title. */
export function deskWindowList() {
  const out = [];
  for (const [label, w] of winRegistry) if (w.id) out.push({ label, id: w.id, title: w.title, current: false });
  if (BOOK_WINDOW && state.book) out.push({ label: WIN_LABEL, id: state.book.id, title: windowTitleFor(state.book), current: true });
  return out.sort((a, b) => a.title.localeCompare(b.title));
}

/** The window showing book `id`, if any (this one included). */
export function windowOfBook(id) {
  if (BOOK_WINDOW && state.book && state.book.id === id) return WIN_LABEL;
  for (const [label, w] of winRegistry) if (w.id === id) return label;
  return null;
}

// ——— Start ———

let started = false;

/** Starts the bus and the focus handling (once). */
export function startWindows(win = globalThis.window) {
  if (started || !inShell() || !win) return;
  started = true;
  win.addEventListener('storage', (e) => {
    if (e.key === BUS_KEY && e.newValue) receive(e.newValue);
  });
  win.addEventListener('focus', () => {
    announce();
    if (LIBRARY_WINDOW) dropGoneWindows();
  });
  // A book window whose book never shows is still shown, so it can be closed.
  if (BOOK_WINDOW) setTimeout(() => invoke('fl_window_ready').catch(() => {}), READY_AT_LATEST);
  busSend('who');
}

/** Drops from `winRegistry` the labels the shell no longer has. */
export async function dropGoneWindows() {
  let labels;
  try {
    labels = await invoke('fl_window_labels');
  } catch {
    return;
  }
  let any = false;
  for (const label of [...winRegistry.keys()]) {
    if (!labels.includes(label)) {
      winRegistry.delete(label);
      any = true;
    }
  }
  if (any) changed();
}

/** For tests. */
export function resetWindowsForTests() {
  winRegistry.clear();
  busHandlers.clear();
  readyAsked = false;
}
