// The form view of elements that hold no text: what the page shows and the
// few things set here (the title page's book details, a full page image's
// picture and description).
import { state } from '../state.js';
import { persist } from '../book/seams.js';
import { esc } from '../book/text.js';
import { bytesToBase64 } from '../book/base64.js';
import { EMPTY_ENDNOTES } from '../render/notes.js';
import { openPick } from '../look/dialogs.js';
import { toast } from '../look/toast.js';
import { ed, sel, TITLE_PREVIEW_DELAY } from './editor-state.js';
import { keepBookForUndo, recordBookChange, markBookChange } from './book-undo.js';
import { later } from './timers.js';
import { refreshPreview } from './preview-seam.js';
import { renderSide } from './side.js';

export const IMAGE_TOO_BIG = 'That image is over 6 MB. Use a smaller version so the book stays light.';
const IMAGE_LIMIT = 6 * 1024 * 1024;

const NOTES = {
  halftitle: 'The half title page shows the book’s title on its own. Only the paperback has one.',
  title: 'The title page is made from the book’s details below.',
  toc: 'The contents list the chapters and pages of the book, with links in ebooks.',
  endnotes: EMPTY_ENDNOTES,
  part: 'A part page shows its number and title. The chapters after it belong to it, up to the next part.',
  fullimage: 'A picture on a page of its own.',
};

const BOOK_FIELDS = [['title', 'Title'], ['subtitle', 'Subtitle'], ['author', 'Author'], ['publisher', 'Publisher']];

const PICTURE_TYPES = { png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp' };

/** Draws the form of a non-text element (or nothing without one). */
export function renderForm(el) {
  const form = ed.screen?.querySelector('#elForm');
  if (!form) return;
  if (!el) {
    form.innerHTML = '';
    return;
  }
  const book = state.book;
  let body = `<p class="form-note">${esc(NOTES[el.type] || '')}</p>`;
  if (el.type === 'title') {
    body += BOOK_FIELDS.map(([key, label]) => `<label class="form-field">${esc(label)}`
      + `<input type="text" data-book="${key}" value="${esc(book[key] || '')}"></label>`).join('');
  } else if (el.type === 'fullimage') {
    body += (el.image ? `<img class="form-picture" src="${esc(el.image)}" alt="">` : '')
      + `<div class="form-row"><button type="button" data-form="picture">${el.image ? 'Replace Picture…' : 'Choose Picture…'}</button></div>`
      + `<label class="form-field">Description<input type="text" data-el="alt" value="${esc(el.alt || '')}" placeholder="What the picture shows, for readers who can’t see it"></label>`;
  }
  form.innerHTML = body;
}

async function choosePicture() {
  const el = sel();
  const picked = await openPick({ accept: 'image/png,image/jpeg,image/gif,image/webp' });
  if (!picked || sel() !== el) return;
  const { name, bytes } = picked[0];
  if (bytes.length > IMAGE_LIMIT) {
    toast(IMAGE_TOO_BIG);
    return;
  }
  const type = PICTURE_TYPES[String(name).split('.').pop().toLowerCase()];
  if (!type) return;
  keepBookForUndo();
  el.image = `data:${type};base64,${bytesToBase64(bytes)}`;
  markBookChange();
  persist();
  renderForm(el);
  refreshPreview(el);
}

/** Wires the form view (once). */
export function wireForms(root) {
  const form = root.querySelector('#elForm');
  form.addEventListener('input', (e) => {
    const input = e.target;
    const book = state.book;
    const el = sel();
    if (!book || !el) return;
    if (input.dataset.book) {
      // Typing in one field is one grouped book step.
      keepBookForUndo(`form:${input.dataset.book}`);
      book[input.dataset.book] = input.value;
      recordBookChange();
      if (input.dataset.book === 'title') {
        const head = root.ownerDocument.getElementById('book-title');
        if (head) head.textContent = input.value || 'Untitled';
      }
    } else if (input.dataset.el) {
      keepBookForUndo(`form:${el.id}:${input.dataset.el}`);
      el[input.dataset.el] = input.value;
      recordBookChange();
    } else return;
    persist();
    later('preview', TITLE_PREVIEW_DELAY, () => refreshPreview(sel()));
  });
  form.addEventListener('change', (e) => {
    if (e.target.dataset.book) renderSide();
  });
  form.addEventListener('click', (e) => {
    if (e.target.closest('[data-form="picture"]')) choosePicture();
  });
}
