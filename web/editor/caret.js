// Caret and selection helpers every editor command uses, and the caret
// rules of the editor: no caret between blocks, edge paragraphs beyond a
// feature, the kept selection when a control is clicked, select all in a
// table cell.
import { ed, TEXT_LINES } from './editor-state.js';
import { selPaths, restoreSelPaths } from './paths.js';

/** The top-level blocks that are text features (and passages limited to some editions). */
export const FEATURE_SEL = 'h2.subhead, h3.subhead, h4.subhead, h5.subhead, h6.subhead, blockquote, div.center, '
  + 'div.texts, div.note, ul, ol, figure.image, table.qtable, pre.code, div.callout, p[data-include]';

const LINE_NEIGHBOURS = new Set(['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'li', 'blockquote']);
const TYPING_INPUTS = new Set(['text', 'search', 'email', 'url', 'tel', 'password', 'number', '']);

/** Empty paragraphs put beyond a feature by the arrow keys, until they get text or are left. */
const edges = new Set();

const doc = () => ed.editor?.ownerDocument || globalThis.document;

/** True when a node is inside the editor (the editor itself included). */
export function inEditor(node) {
  return Boolean(ed.editor && node && (node === ed.editor || ed.editor.contains(node)));
}

/** The selection's first range when it lies in the editor, else null. */
export function editorRange() {
  const selection = doc().getSelection();
  if (!selection || !selection.rangeCount) return null;
  const range = selection.getRangeAt(0);
  return inEditor(range.startContainer) && inEditor(range.endContainer) ? range : null;
}

/** True when a control takes typed text (so undo and the kept range leave it alone). */
export function isTypingControl(el) {
  if (!el || el.nodeType !== 1) return false;
  if (el.localName === 'textarea') return true;
  if (el.localName === 'input') return TYPING_INPUTS.has((el.getAttribute('type') || '').toLowerCase());
  return el.isContentEditable === true || el.getAttribute?.('contenteditable') === 'true';
}

function firstText(node, last = false) {
  const walker = node.ownerDocument.createTreeWalker(node, 4);
  let found = null;
  while (walker.nextNode()) {
    if (!last) return walker.currentNode;
    found = walker.currentNode;
  }
  return found;
}

/** Collapses the selection to the start (or, with `atEnd`, the end) of a node's contents. */
export function placeCaret(node, atEnd = false) {
  if (!node) return;
  const selection = node.ownerDocument.getSelection();
  const text = firstText(node, atEnd);
  // A lone line break is the empty line's own mark: the caret goes before it.
  if (text) selection.collapse(text, atEnd ? text.data.length : 0);
  else selection.collapse(node, atEnd && !(node.childNodes.length === 1 && node.firstChild.localName === 'br') ? node.childNodes.length : 0);
}

/** The editor's direct child that holds a node, or null. */
export function topBlock(node) {
  if (!ed.editor || !node) return null;
  let n = node;
  while (n && n.parentNode !== ed.editor) n = n.parentNode;
  return n && n.nodeType === 1 ? n : null;
}

/** The element holding the selection anchor, when it is in the editor. */
export function caretBlock() {
  const selection = doc().getSelection();
  const node = selection && selection.anchorNode;
  if (!inEditor(node)) return null;
  return node.nodeType === 1 ? node : node.parentNode;
}

/** The text line (`TEXT_LINES`) holding a node, inside the editor, or null. */
export function lineOf(node) {
  const el = node && (node.nodeType === 1 ? node : node.parentNode);
  const line = el && el.closest ? el.closest(TEXT_LINES) : null;
  return line && inEditor(line) && line !== ed.editor ? line : null;
}

/** Keeps a copy of the editor selection (before a control takes the focus). */
export function rememberRange() {
  const range = editorRange();
  if (!range) return false;
  ed.savedRange = { range: range.cloneRange(), paths: selPaths(ed.editor), id: ed.shownId };
  return true;
}

/** Focuses the editor and puts the kept range back; false when nothing was kept. */
export function restoreRange() {
  const kept = ed.savedRange;
  if (!kept || !ed.editor || kept.id !== ed.shownId) return false;
  ed.editor.focus({ preventScroll: true });
  // The paths survive the text being replaced by an equal copy (a live
  // range collapses then); the range stands in when they no longer fit.
  if (restoreSelPaths(ed.editor, kept.paths)) return true;
  const { range } = kept;
  if (!inEditor(range.startContainer) || !inEditor(range.endContainer)) return false;
  const selection = doc().getSelection();
  selection.removeAllRanges();
  selection.addRange(range.cloneRange());
  return true;
}

/** The box of the caret (or of the selection's end), or null. */
export function caretRect(range = editorRange()) {
  if (!range) return null;
  const r = range.cloneRange();
  r.collapse(false);
  const rects = typeof r.getClientRects === 'function' ? r.getClientRects() : [];
  if (rects.length) return rects[rects.length - 1];
  const el = r.startContainer.nodeType === 1 ? (r.startContainer.childNodes[r.startOffset] || r.startContainer) : r.startContainer.parentNode;
  const box = el && el.nodeType === 1 && typeof el.getBoundingClientRect === 'function' ? el.getBoundingClientRect() : null;
  return box && (box.height || box.width) ? box : null;
}

/** Scrolls the editor so that a caret outside the visible box ends a third of the box height from its top. */
export function showCaret() {
  const scroll = ed.scroll;
  const rect = caretRect();
  if (!scroll || !rect) return;
  const box = scroll.getBoundingClientRect();
  if (rect.top >= box.top && rect.bottom <= box.bottom) return;
  scroll.scrollTop += rect.bottom - (box.top + box.height / 3);
}

/** An event made in the window a node belongs to (the editor may live in another document in tests). */
export function eventFor(node, type, init = {}, kind = 'Event') {
  const view = node.ownerDocument.defaultView || globalThis;
  const Make = view[kind] || view.Event;
  return new Make(type, init);
}

/** Tells the record about a change made by code: every change ends with a plain input event. */
export function editorChanged() {
  if (ed.editor) ed.editor.dispatchEvent(eventFor(ed.editor, 'input'));
}

// ——— Caret rules ———

const isLine = (node) => node && node.nodeType === 1 && LINE_NEIGHBOURS.has(node.localName) && node.isContentEditable !== false
  && node.getAttribute('contenteditable') !== 'false';

function skipBlank(node, back) {
  let n = node;
  while (n && n.nodeType === 3 && !n.data.trim()) n = back ? n.previousSibling : n.nextSibling;
  return n;
}

/**
 * A caret standing in the editor root between two blocks (or in white space
 * there) moves into the following text line's first text, or the previous
 * one's last text. True when it moved.
 */
export function fixCaretBetweenBlocks() {
  const selection = doc().getSelection();
  if (!ed.editor || !selection || !selection.isCollapsed || !selection.anchorNode) return false;
  const { anchorNode: node, anchorOffset: offset } = selection;
  let before;
  let after;
  if (node === ed.editor) {
    before = skipBlank(node.childNodes[offset - 1], true);
    after = skipBlank(node.childNodes[offset], false);
  } else if (node.nodeType === 3 && node.parentNode === ed.editor && !node.data.trim()) {
    before = skipBlank(node.previousSibling, true);
    after = skipBlank(node.nextSibling, false);
  } else {
    return false;
  }
  if (!isLine(before) || !isLine(after)) return false;
  placeCaret(after, false);
  return true;
}

const isPlainParagraph = (node) => node && node.localName === 'p' && !node.getAttribute('class') && !node.hasAttribute('data-include');

function lineBox(node, last) {
  const text = firstText(node, last);
  if (!text || !text.data.length) return null;
  const range = node.ownerDocument.createRange();
  if (typeof range.getClientRects !== 'function') return null;
  range.setStart(text, last ? text.data.length - 1 : 0);
  range.setEnd(text, last ? text.data.length : 1);
  const rects = range.getClientRects();
  return rects.length ? rects[last ? rects.length - 1 : 0] : null;
}

/**
 * Up at the top line (Down at the bottom line) of a feature whose
 * neighbour is not a plain paragraph: an empty paragraph marked
 * `data-edge` goes beyond the feature and takes the caret. True when done.
 */
export function edgeParagraph(key) {
  const range = editorRange();
  if (!range || !range.collapsed) return false;
  const block = topBlock(range.startContainer);
  if (!block || !block.matches(FEATURE_SEL) || block.localName === 'figure') return false;
  const up = key === 'ArrowUp';
  const beyond = up ? block.previousElementSibling : block.nextElementSibling;
  if (isPlainParagraph(beyond)) return false;
  const caret = caretRect(range);
  const line = lineBox(block, !up);
  if (caret && line) {
    const height = parseFloat(getComputedStyle(block).lineHeight) || line.height || 16;
    const edgeY = up ? line.top : line.bottom;
    const caretY = up ? caret.top : caret.bottom;
    if (Math.abs(caretY - edgeY) > 0.6 * height) return false;
  }
  const p = block.ownerDocument.createElement('p');
  p.setAttribute('data-edge', '1');
  p.append(block.ownerDocument.createElement('br'));
  if (up) block.before(p);
  else block.after(p);
  edges.add(p);
  placeCaret(p, false);
  return true;
}

/**
 * After the selection moved: an empty edge paragraph it left is removed;
 * one that received content loses its mark.
 */
export function tidyEdges() {
  if (!edges.size) return;
  const range = editorRange();
  for (const p of [...edges]) {
    if (!p.isConnected || !p.hasAttribute('data-edge')) {
      edges.delete(p);
      continue;
    }
    const filled = Boolean(p.textContent.trim()) || Boolean(p.querySelector('img'));
    if (filled) {
      p.removeAttribute('data-edge');
      edges.delete(p);
    } else if (!range || !p.contains(range.startContainer)) {
      p.remove();
      edges.delete(p);
    }
  }
}

/** Forgets the edge paragraphs (a new text was loaded). */
export function forgetEdges() {
  edges.clear();
}

/**
 * Ctrl/⌘+A in a table cell or caption first selects the cell's contents;
 * true when it did (a second press selects as usual).
 */
export function selectAllInCell() {
  const range = editorRange();
  if (!range) return false;
  const el = range.commonAncestorContainer.nodeType === 1 ? range.commonAncestorContainer : range.commonAncestorContainer.parentNode;
  const cell = el && el.closest('td, th, figcaption');
  if (!cell || !inEditor(cell)) return false;
  const whole = cell.ownerDocument.createRange();
  whole.selectNodeContents(cell);
  if (range.toString() === whole.toString() && whole.toString() !== '') return false;
  const selection = cell.ownerDocument.getSelection();
  selection.removeAllRanges();
  selection.addRange(whole);
  return true;
}

/** The block holding the caret hides its edition badge (only blocks limited to some editions have one). */
let badgeHidden = null;
export function markCaretBlock() {
  const range = editorRange();
  const block = range ? topBlock(range.startContainer) : null;
  const next = block && block.hasAttribute('data-include') ? block : null;
  if (next === badgeHidden) return;
  if (badgeHidden) {
    badgeHidden.classList.remove('caret-here');
    if (!badgeHidden.getAttribute('class')) badgeHidden.removeAttribute('class');
  }
  badgeHidden = next;
  if (next) next.classList.add('caret-here');
}
