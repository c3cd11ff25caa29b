// The element head row: the chapter number, the title field `elTitle` with
// its placeholders, the word count and the gear; the subtitle and
// chapter-author fields below it.
import { state } from '../state.js';
import { persist } from '../book/seams.js';
import { fillTitle } from '../book/record.js';
import { plural } from '../book/text.js';
import { wordsOfHTML } from '../book/words.js';
import { isTextType } from '../book/types.js';
import { displayTitle } from '../render/labels.js';
import { numbering } from '../render/numbers.js';
import { currentStyle } from '../render/style-seam.js';
import { toast } from '../look/toast.js';
import { ed, sel, bumpEditSeq, TITLE_PREVIEW_DELAY } from './editor-state.js';
import { later } from './timers.js';
import { refreshPreview } from './preview-seam.js';
import { updateSideRow } from './side.js';
import { keepBookForUndo, recordBookChange } from './book-undo.js';

/** A title that only repeats the number the design prints already. */
export const NUMBER_ONLY_TITLE = /^(?:chapter|kapitel|chapitre|cap[ií]tulo|capitolo|hoofdstuk|kapittel|rozdzia[łl]) [\p{L}\p{N}]+\.?$/iu;

export const TWICE_NUMBERED = 'Tessary already numbers this chapter, so the heading would say it twice. '
  + 'Leave the title empty to show only the number, or give the chapter a name.';

const TEMPLATE = /\{\w+\}/;
const NO_TITLE_TYPES = new Set(['halftitle', 'title']);

const field = (id) => ed.screen?.querySelector('#' + id) || null;

/** The value the title field shows: the filled-in title unless the field is being typed in. */
function titleShown(el, focused) {
  const title = String(el.title ?? '');
  return !focused && TEMPLATE.test(title) ? fillTitle(title, state.book) : title;
}

/** Fills the head row for the selected element. */
export function renderHead() {
  const el = sel();
  const head = ed.screen?.querySelector('#deskHead');
  if (!head) return;
  head.hidden = !el;
  if (!el) return;
  const book = state.book;
  const i = state.selected;
  const numbers = numbering(book);
  const num = field('elNum');
  num.textContent = el.type === 'chapter' && numbers[i] !== null && numbers[i] !== undefined ? `${numbers[i]}.` : '';
  const title = field('elTitle');
  const focused = title.ownerDocument.activeElement === title && title.dataset.el === el.id;
  // Only a value that differs is written, so a field being typed in keeps its caret.
  const shown = titleShown(el, focused);
  if (title.value !== shown) title.value = shown;
  title.dataset.el = el.id;
  title.placeholder = displayTitle({ ...el, title: '' }, i, numbers, book);
  title.disabled = NO_TITLE_TYPES.has(el.type) || Boolean(el.linked);
  for (const [id, key] of [['elSubtitle', 'subtitle'], ['elAuthor', 'author']]) {
    const input = field(id);
    const row = input.closest('.head-field');
    row.hidden = !Object.hasOwn(el, key) || typeof el[key] !== 'string';
    const value = row.hidden ? '' : el[key];
    if (input.value !== value) input.value = value;
    input.dataset.el = el.id;
    input.disabled = Boolean(el.reuse || el.linked);
  }
  updateHeadCount();
}

/** The word count of the head row. */
export function updateHeadCount() {
  const el = sel();
  const out = field('elWords');
  if (!out) return;
  out.textContent = el && isTextType(el.type) ? plural(wordsOfHTML(el.html), 'word') : '';
}

/** True when a title only names the chapter and its number while the design numbers chapters. */
export function numberOnlyTitle(el, title = el.title) {
  if (!el || el.type !== 'chapter' || el.numbered === false) return false;
  const style = currentStyle() || {};
  return style.number !== 'none' && NUMBER_ONLY_TITLE.test(String(title ?? '').trim());
}

function typed(input, key) {
  const el = sel();
  if (!el || input.dataset.el !== el.id) return;
  el[key] = input.value;
  if (key === 'title' && el.reuse && typeof el.reuse === 'object') el.reuse.ownTitle = true;
  // Typing in a head field is an edit: a toast's Undo made before it no longer applies.
  bumpEditSeq();
  persist();
  if (key === 'title') updateSideRow(state.selected);
  later('preview', TITLE_PREVIEW_DELAY, () => refreshPreview(sel()));
}

/** Empties the title of the selected element (the action of the twice-numbered warning). */
export function clearTitleNow() {
  const el = sel();
  if (!el) return;
  keepBookForUndo();
  el.title = '';
  recordBookChange();
  persist();
  renderHead();
  updateSideRow(state.selected);
  refreshPreview(el);
}

/** Wires the head fields (once, when the screen is mounted). */
export function wireHead(root) {
  const title = root.querySelector('#elTitle');
  title.addEventListener('focus', () => {
    const el = sel();
    if (el && title.dataset.el === el.id) title.value = String(el.title ?? '');
  });
  title.addEventListener('blur', () => {
    const el = sel();
    if (el && title.dataset.el === el.id) title.value = titleShown(el, false);
  });
  title.addEventListener('input', () => typed(title, 'title'));
  title.addEventListener('change', () => {
    const el = sel();
    if (el && numberOnlyTitle(el, title.value)) toast(TWICE_NUMBERED, { action: 'Clear Title', onAction: clearTitleNow });
  });
  root.querySelector('#elSubtitle').addEventListener('input', (e) => typed(e.target, 'subtitle'));
  root.querySelector('#elAuthor').addEventListener('input', (e) => typed(e.target, 'author'));
  for (const input of root.querySelectorAll('#elTitle, #elSubtitle, #elAuthor')) {
    input.addEventListener('keydown', (e) => {
      // Enter in a head field goes on into the text.
      if (e.key === 'Enter' && !e.isComposing && ed.editor && ed.editor.isContentEditable && !ed.editor.hidden) {
        e.preventDefault();
        ed.editor.focus();
      }
    });
  }
}
