// The side pane: the book card, the column header and the element list,
// one row per element with its number, display title, length bar, status,
// label colour and tags, and the foot row.
import { state } from '../state.js';
import { esc, plural } from '../book/text.js';
import { EL_LABELS, EL_STATUS, TYPES, isTextType } from '../book/types.js';
import { includeOf, outlineLevel } from '../book/record.js';
import { wordsOfHTML } from '../book/words.js';
import { displayTitle } from '../render/labels.js';
import { numbering, roman } from '../render/numbers.js';
import { ed } from './editor-state.js';
import { sideChosen } from './element-list.js';

function numberText(el, n) {
  if (n === null || n === undefined) return '';
  return el.type === 'part' ? roman(n) : String(n);
}

function tags(el, book, i) {
  const out = [];
  if (el.reuse) out.push('<span class="el-tag">reused</span>');
  const include = includeOf(book.elements, i);
  if (include === 'ebook' || include === 'print') out.push(`<span class="el-tag">${include}</span>`);
  return out.join('');
}

function rowHTML(el, i, book, numbers, longest) {
  const title = displayTitle(el, i, numbers, book);
  const level = outlineLevel(book.elements, i);
  const label = EL_LABELS[el.label] && EL_LABELS[el.label].color;
  const status = Object.hasOwn(EL_STATUS, el.status || '') && el.status ? EL_STATUS[el.status] : '';
  const words = isTextType(el.type) ? wordsOfHTML(el.html) : 0;
  const width = longest ? Math.round((words / longest) * 100) : 0;
  const active = i === state.selected;
  const chosen = sideChosen.size > 1 && sideChosen.has(el.id);
  return `<li class="el-row${active ? ' active' : ''}${chosen ? ' chosen' : ''}${level ? ` level-${level}` : ''}${el.type === 'part' || el.type === 'volume' ? ' el-divider' : ''}"`
    + ` data-i="${i}" role="option" aria-selected="${active || chosen}" tabindex="${active ? 0 : -1}" draggable="true"`
    + (label ? ` style="--label:${label}"` : '') + '>'
    + `<span class="el-num">${esc(numberText(el, numbers[i]))}</span>`
    + `<span class="el-title" title="${esc(`${title} · ${TYPES[el.type]?.label || el.type}`)}">${esc(title)}</span>`
    + tags(el, book, i)
    + (status ? `<span class="el-status" data-status="${esc(el.status)}" title="${esc(status)}"></span>` : '')
    + (isTextType(el.type) ? `<span class="el-bar" title="${esc(plural(words, 'word'))}"><span style="width:${width}%"></span></span>`
      : '<span class="el-bar none"></span>')
    + '</li>';
}

function longestText(book) {
  let longest = 0;
  for (const el of book.elements || []) if (isTextType(el.type)) longest = Math.max(longest, wordsOfHTML(el.html));
  return longest;
}

/** Draws the side pane for the open book. */
export function renderSide() {
  const box = ed.screen?.querySelector('#side');
  const book = state.book;
  if (!box || !book) return;
  const numbers = numbering(book);
  const longest = longestText(book);
  const edition = typeof book.editionLabel === 'string' && book.editionLabel.trim() ? ` · ${book.editionLabel.trim()}` : '';
  box.querySelector('.book-card').innerHTML = `<h1 id="book-title">${esc(book.title || 'Untitled')}</h1>`
    + `<p class="book-byline">${esc((book.author || '').trim() || 'No author yet')}${esc(edition)}</p>`;
  const list = box.querySelector('#elementList');
  // Keys go on working in the list when it is drawn again under them (an undo, a move).
  const hadFocus = list.contains(list.ownerDocument.activeElement);
  list.innerHTML = (book.elements || [])
    .map((el, i) => rowHTML(el, i, book, numbers, longest)).join('');
  if (hadFocus) list.querySelector('.el-row.active')?.focus({ preventScroll: true });
}

/** Redraws one row (a title typed in the head field). */
export function updateSideRow(i) {
  const list = ed.screen?.querySelector('#elementList');
  const book = state.book;
  const row = list?.querySelector(`[data-i="${Number(i)}"]`);
  if (!row || !book?.elements?.[i]) return;
  const tpl = row.ownerDocument.createElement('template');
  tpl.innerHTML = rowHTML(book.elements[i], i, book, numbering(book), longestText(book));
  row.replaceWith(tpl.content.firstElementChild);
}

/** Updates the length bars (after typing). */
export function updateSideBars() {
  const list = ed.screen?.querySelector('#elementList');
  const book = state.book;
  if (!list || !book) return;
  const longest = longestText(book);
  for (const row of list.children) {
    const el = book.elements[Number(row.dataset.i)];
    const bar = row.querySelector('.el-bar');
    if (!el || !bar || !isTextType(el.type)) continue;
    const words = wordsOfHTML(el.html);
    bar.firstElementChild.style.width = `${longest ? Math.round((words / longest) * 100) : 0}%`;
    bar.title = plural(words, 'word');
  }
}
