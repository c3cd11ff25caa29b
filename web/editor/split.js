// Splitting a chapter at the caret into a new chapter, merging a chapter
// with the next one, and resetting a title. Each is one book step.
import { state } from '../state.js';
import { persist, renderAll } from '../book/seams.js';
import { fragmentRoot } from '../book/inline.js';
import { esc, uid } from '../book/text.js';
import { TYPES, isTextType } from '../book/types.js';
import { fillTitle } from '../book/record.js';
import { displayTitle } from '../render/labels.js';
import { numbering } from '../render/numbers.js';
import { toast } from '../look/toast.js';
import { ed, sel } from './editor-state.js';
import { posPath, pathPos } from './paths.js';
import { editorRange, restoreRange } from './caret.js';
import { keepBookForUndo, bookChanged } from './book-undo.js';
import { isReadOnly, readOnlyWords } from './read-only.js';

export const CLICK_WHERE = 'Click in the text where the new chapter should start.';
export const LATER_PARAGRAPH = 'Click inside a later paragraph to split there.';
export const SPLIT_MID = 'Split into a new chapter, in the middle of a paragraph. Give it a title above.';
export const SPLIT_DONE = 'Split into a new chapter. Give it a title above.';
export const SELECT_CHAPTER = 'Select a chapter first, then merge it with the one after it.';
export const TITLE_RESET = 'Title reset';

const SPLITTABLE = /^(?:p|h[2-6])$/;

function shows(range) {
  const frag = range.cloneContents();
  return Boolean(frag.textContent.trim()) || Boolean(frag.querySelector && frag.querySelector('img'));
}

function elementAfter(node) {
  let n = node.nextSibling;
  while (n && n.nodeType !== 1) n = n.nextSibling;
  return n;
}

function firstElement(root) {
  let n = root.firstChild;
  while (n && n.nodeType !== 1) n = n.nextSibling;
  return n;
}

function trimLeading(el) {
  const walker = el.ownerDocument.createTreeWalker(el, 4);
  while (walker.nextNode()) {
    const node = walker.currentNode;
    node.data = node.data.replace(/^[\s\u00a0]+/, '');
    if (node.data) return;
  }
}

// Empty paragraphs and ornamental breaks (not page breaks) at a cut.
const droppable = (n) => (n.nodeType === 3 && !n.data.trim())
  || (n.nodeType === 1 && ((n.localName === 'hr' && !n.classList.contains('page-break'))
    || (n.localName === 'p' && !n.textContent.trim() && !n.querySelector('img'))));

function trimEnds(nodes, fromEnd) {
  const out = [...nodes];
  while (out.length > 1 && droppable(fromEnd ? out[out.length - 1] : out[0])) {
    if (fromEnd) out.pop();
    else out.shift();
  }
  return out;
}

function markupOf(nodes) {
  const box = nodes[0] ? nodes[0].ownerDocument.createElement('div') : null;
  if (!box) return '';
  box.append(...nodes);
  return box.innerHTML;
}

/**
 * Where a text splits at a position: the position's top-level block, cut in
 * two at the position when it is a paragraph or subhead with text on both
 * sides, the block itself when nothing stands before the position, the next
 * block when nothing stands after it. Works on `root` (a copy of the
 * editor), which it changes. Returns { head, tail, mid } as markup, or null
 * when the split would start at the first block (or after the last).
 */
export function splitMarkup(root, pos) {
  if (!pos) return null;
  let block = pos.node;
  if (block === root) block = root.childNodes[pos.offset] || null;
  while (block && block.parentNode !== root) block = block.parentNode;
  if (block && block.nodeType !== 1) block = elementAfter(block);
  let point = block;
  let mid = false;
  if (block && SPLITTABLE.test(block.localName) && block.contains(pos.node)) {
    const doc = root.ownerDocument;
    const before = doc.createRange();
    before.setStart(block, 0);
    before.setEnd(pos.node, pos.offset);
    const after = doc.createRange();
    after.setStart(pos.node, pos.offset);
    after.setEnd(block, block.childNodes.length);
    if (!shows(before)) point = block;
    else if (!shows(after)) point = elementAfter(block);
    else {
      const tail = block.cloneNode(false);
      tail.removeAttribute('id');
      tail.append(after.extractContents());
      trimLeading(tail);
      block.after(tail);
      point = tail;
      mid = true;
    }
  }
  if (!point || point === firstElement(root)) return null;
  const nodes = [...root.childNodes];
  const at = nodes.indexOf(point);
  const head = trimEnds(nodes.slice(0, at), true);
  const tail = trimEnds(nodes.slice(at), false);
  return { head: markupOf(head), tail: markupOf(tail), mid };
}

/**
 * Two texts as one: the second's title as a subhead between them, or, when
 * the second was split from the first in the middle of a paragraph, its
 * first paragraph joined back into the first text's last paragraph.
 */
export function mergeMarkup(first, second, { subhead = '', join = false } = {}) {
  const a = fragmentRoot(first);
  const b = fragmentRoot(second);
  if (join) {
    const last = a.lastElementChild;
    const start = b.firstElementChild;
    if (last && start && last.localName === 'p' && start.localName === 'p') {
      last.append(...start.childNodes);
      start.remove();
    }
  }
  return a.innerHTML + (subhead ? `<h2 class="subhead">${esc(subhead)}</h2>` : '') + b.innerHTML;
}

/** Drops the marks only the editor shows from a copy of its content. */
function cleanCopy(root) {
  for (const el of root.querySelectorAll('.caret-here, .picked')) {
    el.classList.remove('caret-here', 'picked');
    if (!el.getAttribute('class')) el.removeAttribute('class');
  }
  for (const p of root.querySelectorAll('p[data-edge]')) {
    if (!p.textContent.trim() && !p.querySelector('img')) p.remove();
    else p.removeAttribute('data-edge');
  }
}

function focusTitle() {
  const title = ed.screen?.querySelector('#elTitle');
  if (title && !title.disabled) title.focus();
}

/**
 * "Split chapter at cursor": everything from the split point on becomes a
 * new element after this one (a chapter when this is a chapter), which is
 * selected with its title field focused.
 */
export function splitAtCursor() {
  const book = state.book;
  const el = sel();
  const i = state.selected;
  let range = editorRange();
  if (!range && restoreRange()) range = editorRange();
  if (!book || !el || !isTextType(el.type) || !range || !ed.editor || el.id !== ed.shownId) {
    toast(CLICK_WHERE);
    return false;
  }
  if (isReadOnly(el)) {
    toast(readOnlyWords(el));
    return false;
  }
  const path = posPath(ed.editor, range.startContainer, range.startOffset);
  const copy = ed.editor.cloneNode(true);
  const pos = pathPos(copy, path);
  const doc = copy.ownerDocument;
  // Work on a copy that is not in the page.
  const root = doc.createElement('div');
  root.append(...copy.childNodes);
  const at = pos && (pos.node === copy ? { node: root, offset: pos.offset } : pos);
  cleanCopyKeeping(root, at);
  const parts = splitMarkup(root, at);
  if (!parts) {
    toast(LATER_PARAGRAPH);
    return false;
  }
  keepBookForUndo();
  el.html = parts.head;
  const next = {
    id: uid(),
    type: el.type === 'chapter' ? 'chapter' : 'uncategorized',
    title: '',
    html: parts.tail,
    splitFrom: { id: el.id, mid: parts.mid },
  };
  if (typeof el.vol === 'string' && el.vol) next.vol = el.vol;
  book.elements.splice(i + 1, 0, next);
  state.selected = i + 1;
  bookChanged(parts.mid ? SPLIT_MID : SPLIT_DONE);
  persist();
  renderAll(true);
  focusTitle();
  return true;
}

// The marks come out before the split; the caret position stays on its
// node (edge paragraphs it is not in go, the one it is in stays).
function cleanCopyKeeping(root, at) {
  const keep = at && at.node && (at.node.nodeType === 1 ? at.node : at.node.parentNode).closest?.('p[data-edge]');
  if (keep) keep.removeAttribute('data-edge');
  cleanCopy(root);
}

/**
 * "Merge with next chapter": the next element's text joins this one's and
 * the next element goes. Both must be text elements.
 */
export function mergeWithNext() {
  const book = state.book;
  const el = sel();
  const i = state.selected;
  if (!book || !el || !isTextType(el.type)) {
    toast(SELECT_CHAPTER);
    return false;
  }
  if (isReadOnly(el)) {
    toast(readOnlyWords(el));
    return false;
  }
  const numbers = numbering(book);
  const name = (k) => displayTitle(book.elements[k], k, numbers, book);
  const next = book.elements[i + 1];
  if (!next) {
    toast(`“${name(i)}” is the last element, so there’s nothing after it to merge.`);
    return false;
  }
  if (!isTextType(next.type)) {
    toast(next.type === 'part'
      ? `“${name(i)}” is followed by a part, which can’t be merged into it. Select the chapter before the one you want to join.`
      : `“${name(i)}” is followed by “${name(i + 1)}”, which can’t be merged into it. Select the chapter before the one you want to join.`);
    return false;
  }
  const fromHere = Boolean(next.splitFrom && next.splitFrom.id === el.id);
  const title = fillTitle(next.title, book).trim();
  const message = fromHere
    ? `Joined “${name(i + 1)}” back into this chapter`
    : `Merged “${name(i + 1)}” into this ${(TYPES[el.type]?.label || 'chapter').toLowerCase()}`;
  keepBookForUndo();
  el.html = mergeMarkup(el.html, next.html, { subhead: fromHere ? '' : title, join: fromHere && next.splitFrom.mid === true });
  book.elements.splice(i + 1, 1);
  bookChanged(message);
  persist();
  renderAll();
  return true;
}

/** "Clear title": the title goes back to the type's default title. */
export function clearTitle() {
  const el = sel();
  if (!el) return false;
  if (isReadOnly(el)) {
    toast(readOnlyWords(el));
    return false;
  }
  keepBookForUndo();
  el.title = TYPES[el.type]?.defaultTitle || '';
  bookChanged(TITLE_RESET);
  persist();
  renderAll();
  return true;
}
