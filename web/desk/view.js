// The book screen until the editor and the library exist: the open book's
// title, author and elements, with Open, Save and Save As.
import { esc } from '../book/text.js';
import { TYPES } from '../book/types.js';
import { fillTitle } from '../book/record.js';
import { state, onBookChange, setBook } from '../state.js';
import { askText } from '../look/dialogs.js';
import { deskOpen, deskSave } from './files.js';

function elementRow(el, i, book) {
  const type = TYPES[el.type];
  const label = type ? type.label : el.type;
  const title = fillTitle(el.title || (type && type.defaultTitle) || '', book);
  return `<li class="element-row${i === state.selected ? ' selected' : ''}" data-i="${i}">` +
    `<span class="element-type">${esc(label)}</span><span class="element-title">${esc(title)}</span></li>`;
}

/** Draws the screen for the open book (or the empty screen). */
export function renderDesk(root = document.getElementById('app')) {
  const book = state.book;
  document.title = book ? `${book.title || 'Untitled'} — Tessary` : 'Tessary';
  if (!book) {
    root.innerHTML = `<main class="empty">
      <h1>Tessary</h1>
      <p>Open a book to start.</p>
      <button type="button" class="primary" data-act="open">Open a Book…</button>
    </main>`;
  } else {
    root.innerHTML = `<header class="bar">
        <div class="bar-title"><h1 id="book-title">${esc(book.title || 'Untitled')}</h1>
          <span class="byline">${esc(book.author || '')}</span></div>
        <div class="bar-actions">
          <button type="button" data-act="open">Open…</button>
          <button type="button" data-act="rename">Rename…</button>
          <button type="button" data-act="save-as">Save As…</button>
          <button type="button" class="primary" data-act="save">Save</button>
        </div>
      </header>
      <main class="book">
        <ol class="elements" aria-label="Elements">${(book.elements || []).map((el, i) => elementRow(el, i, book)).join('')}</ol>
      </main>`;
  }
  root.querySelectorAll('[data-act]').forEach((button) => {
    button.addEventListener('click', () => ACTIONS[button.dataset.act]());
  });
  root.querySelectorAll('.element-row').forEach((row) => {
    row.addEventListener('click', () => {
      state.selected = Number(row.dataset.i);
      renderDesk(root);
    });
  });
}

const ACTIONS = {
  open: () => deskOpen(),
  save: () => deskSave(),
  'save-as': () => deskSave(state.book, { saveAs: true }),
  rename: async () => {
    const title = await askText('Book Title', 'The title of the book, as readers see it.', { value: state.book.title || '', ok: 'Rename' });
    if (title === null) return;
    state.book.title = title.trim();
    setBook(state.book, state.selected);
  },
};

onBookChange(() => renderDesk());
