// The window's screen: with a book open, a slim bar with the save state and
// the file commands (Open, Rename, Save As, Save) over the writing screen,
// and a banner when saving failed; without a book, the way to open one.
import { keepBookForUndo, recordBookChange, renderAll } from '../book/seams.js';
import { state, onBookChange } from '../state.js';
import { mountWriting } from '../editor/screen.js';
import { inShell, invoke } from './shell.js';
import { askText } from '../look/dialogs.js';
import { deskPaths, fileBehind } from './files.js';
import { deskOpen, deskSaveNow, deskSaveAs, deskSave } from './file-commands.js';
import { persist, saveNow, getSaveState, onSaveState } from './saving.js';
import { isRestoring, onRestoring } from './boot.js';
import { esc } from '../book/text.js';
import { renderMenubar } from './menu-bar.js';
import { LIBRARY_WINDOW, BOOK_WINDOW, windowTitleFor } from './windows.js';

// The empty screen's ways to a book besides opening a file (a new book,
// the library), given at start-up by the page's assembly.
let emptyActions = {};

/** Sets the empty screen's "New Book" and "Library" buttons (once, at start-up). */
export function setEmptyActions(actions) {
  emptyActions = actions;
}

/** The title-bar status of the open book: { text, tip }. */
export function saveStatus(book = state.book, { state: now } = getSaveState()) {
  if (!book) return { text: '', tip: '' };
  const path = deskPaths[book.id];
  if (now === 'saving') return { text: 'Saving…', tip: '' };
  if (now === 'edited') return { text: 'Edited', tip: 'Tessary saves your changes in a moment.' };
  if (now === 'failed') return { text: 'Not saved', tip: getSaveState().detail };
  // Saved to the file only once the shell answered its write.
  if (inShell() && path && fileBehind(book.id)) return { text: 'Saving…', tip: `Writing to ${path}` };
  if (inShell() && !path) {
    return {
      text: 'Not saved to a file yet',
      tip: 'Tessary keeps this book in its Library. Choose File › Save to save it as a file as well.',
    };
  }
  return { text: 'Saved ✓', tip: path ? `Saved in ${path}` : 'Saved in this browser' };
}

let shownTitle = null;

/** The page's title: the open book's title, then the program's name. */
export function windowTitle(book = state.book) {
  return book ? `${String(book.title || '').trim() || 'Untitled'} — Tessary` : 'Tessary';
}

// The native window's title: the book and its edition in a book window,
// "Tessary Library" in the library window.
function nativeTitle(book = state.book) {
  if (BOOK_WINDOW && book) return windowTitleFor(book);
  if (LIBRARY_WINDOW && !book) return 'Tessary Library';
  return windowTitle(book);
}

// The page's title and the native window's follow the open book (a rename too).
function showWindowTitle() {
  const title = windowTitle();
  const native = nativeTitle();
  if (`${title}\n${native}` === shownTitle) return;
  shownTitle = `${title}\n${native}`;
  document.title = title;
  if (inShell()) invoke('fl_window_title', { title: native }).catch(() => {});
}

/** Shows the save state in the title bar and the banner (without redrawing the rest). */
export function renderSaveState(root = document.getElementById('app')) {
  showWindowTitle();
  if (!root) return;
  const status = saveStatus();
  const el = root.querySelector('#save-state');
  if (el) {
    el.textContent = status.text;
    el.title = status.tip;
    el.dataset.state = getSaveState().state;
  }
  const banner = root.querySelector('#save-banner');
  if (banner) {
    const { state: now, detail } = getSaveState();
    banner.hidden = now !== 'failed' || !state.book;
    const text = banner.querySelector('.save-banner-text');
    if (text) text.textContent = now === 'failed' ? detail : '';
  }
}

/** Draws the window's screen: the writing screen for the open book, or the empty screen. */
export function renderScreen(root = document.getElementById('app')) {
  if (!root) return;
  const book = state.book;
  if (!book && isRestoring()) {
    // Still deciding which book comes back: nothing that says there is none.
    root.innerHTML = `<main class="empty" aria-busy="true">
      <h1>Tessary</h1>
      <p class="loading">Loading…</p>
    </main>`;
  } else if (!book) {
    root.innerHTML = `<main class="empty">
      <h1>Tessary</h1>
      <p>Open a book to start.</p>
      <button type="button" class="primary" data-act="open">Open a Book…</button>
      ${emptyActions.newBook ? '<button type="button" data-empty="newBook">New Book</button>' : ''}
      ${emptyActions.library ? '<button type="button" data-empty="library">Library</button>' : ''}
    </main>`;
  } else {
    root.innerHTML = `<header class="bar">
        <div class="bar-title"><div id="menubar-host" class="menubar-host"></div>
          <span id="save-state" class="save-state" role="status"></span></div>
        <div class="bar-actions">
          <button type="button" data-act="open">Open…</button>
          <button type="button" data-act="rename">Rename…</button>
          <button type="button" data-act="save-as">Save As…</button>
          <button type="button" class="primary" data-act="save">Save</button>
        </div>
      </header>
      <div id="save-banner" class="save-banner" role="alert" hidden>
        <span class="save-banner-text"></span>
        <button type="button" data-act="save-as">Save As…</button>
        <button type="button" data-act="retry">Retry</button>
      </div>
      <main id="writing" class="writing-host"></main>`;
  }
  root.querySelectorAll('[data-act]').forEach((button) => {
    button.addEventListener('click', () => ACTIONS[button.dataset.act]());
  });
  root.querySelectorAll('[data-empty]').forEach((button) => {
    button.addEventListener('click', () => emptyActions[button.dataset.empty]());
  });
  renderMenubar(root.querySelector('#menubar-host'));
  if (book) mountWriting(root.querySelector('#writing'));
  renderSaveState(root);
}

const ACTIONS = {
  open: () => deskOpen(),
  save: () => deskSaveNow(),
  'save-as': () => deskSaveAs(),
  retry: async () => {
    const book = state.book;
    if (!book) return;
    await saveNow();
    if (inShell() && deskPaths[book.id]) await deskSave('save');
  },
  rename: async () => {
    const book = state.book;
    const title = await askText('Book Title', 'The title of the book, as readers see it.', { value: book.title || '', ok: 'Rename' });
    if (title === null || state.book !== book) return;
    keepBookForUndo();
    book.title = title.trim();
    recordBookChange();
    persist();
    renderAll();
  },
};

// The writing screen follows the book and its selection itself; the screen
// is drawn again only when a book opens where none was, or the last closes.
onBookChange(() => {
  const writing = document.getElementById('writing');
  if (!state.book || !writing) renderScreen();
});
onSaveState(() => renderSaveState());
onRestoring(() => {
  if (!state.book) renderScreen();
});
