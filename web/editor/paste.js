// Pasting into the editor: always through the book markup reader, never the
// engine's own paste. A lone web address becomes a link (a store link for a
// book's store page); one line of text goes in as text; anything else as
// blocks.
import { toBlocks, plainTextBlocks, blocksToEditorHTML } from '../book/markup.js';
import { safeHTML } from '../book/sanitize.js';
import { esc } from '../book/text.js';
import { PLATFORMS } from '../book/types.js';
import { toast } from '../look/toast.js';
import { state } from '../state.js';
import { ed } from './editor-state.js';
import { editorRange, topBlock, placeCaret, editorChanged } from './caret.js';
import { detectStoreURL } from './store-address.js';
import { hook } from './hooks.js';

const LONE_ADDRESS = /^https?:\/\/\S+$/i;
const CELLS = 'td, th, figcaption';

/** The paste listener of the editor. */
export function onPaste(event) {
  if (!ed.editor || !ed.editor.isContentEditable) return;
  if (hook('pasteFirst', event)) return;
  event.preventDefault();
  const data = event.clipboardData;
  pasteContent({ text: data ? data.getData('text/plain') : '', html: data ? data.getData('text/html') : '' });
}

function runEngine(cmd, value = null) {
  ed.inCommand = true;
  try {
    return ed.editor.ownerDocument.execCommand(cmd, false, value);
  } finally {
    ed.inCommand = false;
  }
}

/** Deletes a non-empty selection the way the engine does (joining blocks), leaving a caret. */
function clearSelection() {
  const range = editorRange();
  if (range && !range.collapsed) runEngine('delete');
  return editorRange();
}

function nodesOf(html) {
  const tpl = ed.editor.ownerDocument.createElement('template');
  tpl.innerHTML = html;
  return [...tpl.content.childNodes];
}

/** Inserts inline markup at the caret (replacing the selection) and puts the caret after it. */
function insertInline(html) {
  const range = clearSelection();
  if (!range) return;
  const nodes = nodesOf(html);
  if (!nodes.length) return;
  let at = range;
  if (range.startContainer === ed.editor) {
    // Between blocks: the text gets a paragraph of its own.
    const p = ed.editor.ownerDocument.createElement('p');
    at.insertNode(p);
    at = ed.editor.ownerDocument.createRange();
    at.setStart(p, 0);
  }
  const last = nodes[nodes.length - 1];
  const frag = ed.editor.ownerDocument.createDocumentFragment();
  frag.append(...nodes);
  at.insertNode(frag);
  const selection = ed.editor.ownerDocument.getSelection();
  if (last.nodeType === 3) selection.collapse(last, last.data.length);
  else selection.collapse(last.parentNode, [...last.parentNode.childNodes].indexOf(last) + 1);
}

const isEmpty = (el) => !el.textContent.trim() && !el.querySelector('img');

// The lines of a feature that hold text: items of a list, paragraphs of a
// quotation, callout, conversation, note or centred passage.
const FEATURE_LINE = 'ul > li, ol > li, blockquote > p, div.callout > p, div.texts > p, div.note > p, div.center > p';
// Classes a line keeps to itself: the lines pasted after it are ordinary ones.
const ONE_LINE_CLASSES = ['attribution', 'callout-title'];

function featureLine(range) {
  const holder = range.startContainer.nodeType === 1 ? range.startContainer : range.startContainer.parentNode;
  const line = holder.closest(FEATURE_LINE);
  return line && line !== ed.editor && ed.editor.contains(line) ? line : null;
}

function withContent(el) {
  if (!el.firstChild) el.append(el.ownerDocument.createElement('br'));
  return el;
}

/**
 * Blocks pasted inside a line of a feature become lines of that feature at
 * the caret: the line is cut there, the first pasted line joins its first
 * half, the last its second half, the others go between as lines of their
 * own. The caret ends after the pasted text.
 */
function insertLines(line, blocks, range) {
  const lines = cellLines(blocks);
  if (!lines.length) return;
  if (lines.length === 1) {
    insertInline(lines[0]);
    return;
  }
  const doc = line.ownerDocument;
  const cut = doc.createRange();
  cut.setStart(range.startContainer, range.startOffset);
  cut.setEnd(line, line.childNodes.length);
  const plainLine = () => {
    const el = line.cloneNode(false);
    el.removeAttribute('id');
    el.classList.remove(...ONE_LINE_CLASSES);
    if (!el.getAttribute('class')) el.removeAttribute('class');
    return el;
  };
  const tail = plainLine();
  tail.append(cut.extractContents());
  if (isEmpty(line) && !line.querySelector('ul, ol')) line.replaceChildren();
  if (isEmpty(tail) && !tail.querySelector('ul, ol')) tail.replaceChildren();
  // The first half's own nested list (an item's sub-items) goes after its text.
  line.append(...nodesOf(lines[0]));
  const middle = lines.slice(1, -1).map((html) => {
    const el = plainLine();
    el.append(...nodesOf(html));
    return el;
  });
  const before = tail.firstChild;
  tail.prepend(...nodesOf(lines[lines.length - 1]));
  line.after(...middle, tail);
  for (const el of [line, ...middle, tail]) withContent(el);
  const selection = doc.getSelection();
  if (before && before.parentNode === tail && before.localName !== 'br') selection.collapse(tail, [...tail.childNodes].indexOf(before));
  else placeCaret(tail, true);
}

/**
 * Inserts blocks at the caret: the paragraph holding it is cut there, a
 * first and last pasted paragraph join the two halves, the other blocks go
 * between. In a line of a list, quotation or callout they become lines of
 * it at the caret; beside any other feature they go after it. The caret
 * ends after the pasted text.
 */
function insertBlocks(blocks) {
  if (blocks.length === 1 && blocks[0].type === 'p') {
    insertInline(blocks[0].html);
    return;
  }
  const range = clearSelection();
  if (!range) return;
  const line = featureLine(range);
  if (line) {
    insertLines(line, blocks, range);
    return;
  }
  const doc = ed.editor.ownerDocument;
  const nodes = nodesOf(blocksToEditorHTML(blocks)).filter((n) => n.nodeType === 1);
  if (!nodes.length) return;
  const block = topBlock(range.startContainer);
  const selection = doc.getSelection();
  if (!block || !/^(p|h[1-6])$/.test(block.localName)) {
    const frag = doc.createDocumentFragment();
    frag.append(...nodes);
    if (block) block.after(frag);
    else range.insertNode(frag);
    placeCaret(nodes[nodes.length - 1], true);
    return;
  }
  const cut = doc.createRange();
  cut.setStart(range.startContainer, range.startOffset);
  cut.setEnd(block, block.childNodes.length);
  const tail = block.cloneNode(false);
  tail.removeAttribute('id');
  tail.append(cut.extractContents());
  // An empty line's own line break goes when pasted text fills it.
  if (isEmpty(block)) block.replaceChildren();
  if (isEmpty(tail)) tail.replaceChildren();
  const plainP = (n) => n.localName === 'p' && !n.attributes.length;
  if (nodes.length > 1 && plainP(nodes[0])) block.append(...nodes.shift().childNodes);
  // The caret goes where the pasted text ends: inside the tail when the
  // last pasted paragraph joins it, else after the last pasted block.
  let caretNode = nodes[nodes.length - 1];
  let caretBefore = null;
  if (nodes.length > 1 && plainP(caretNode)) {
    const last = nodes.pop();
    caretBefore = tail.firstChild;
    tail.prepend(...last.childNodes);
    caretNode = tail;
  }
  block.after(...nodes, tail);
  if (caretNode !== tail && isEmpty(tail)) tail.remove();
  if (isEmpty(block) && block.nextElementSibling) block.remove();
  for (const el of [block, tail]) if (el.isConnected && !el.firstChild) el.append(doc.createElement('br'));
  if (caretNode === tail && caretBefore && caretBefore.parentNode === tail) {
    selection.collapse(tail, [...tail.childNodes].indexOf(caretBefore));
  } else {
    placeCaret(caretNode, true);
  }
}

function cellLines(blocks) {
  const lines = [];
  for (const b of blocks) {
    if (b.type === 'p' || b.type === 'subhead') lines.push(b.html);
    else if (b.type === 'texts') lines.push(...b.items.map((m) => m.html));
    else if (Array.isArray(b.items)) lines.push(...b.items.filter((i) => typeof i === 'string'));
    else if (b.type === 'code') lines.push(...String(b.text).split('\n').map(esc));
    else if (b.type === 'table') for (const row of b.rows) lines.push(row.filter(Boolean).join(' '));
  }
  return lines.filter((l) => l && l.trim());
}

/** Inserts a web or store link for a pasted address (over the selection, which becomes its text). */
function pasteLink(address, range) {
  const doc = ed.editor.ownerDocument;
  const a = doc.createElement('a');
  const found = detectStoreURL(address);
  if (found) {
    a.className = 'store-link';
    a.setAttribute('data-ids', JSON.stringify({ [found.p]: found.r }));
  } else {
    a.setAttribute('href', address);
  }
  const line = (n) => (n.nodeType === 1 ? n : n.parentNode).closest('p, li, h1, h2, h3, h4, h5, h6, td, th, figcaption, pre');
  if (!range.collapsed && line(range.startContainer) === line(range.endContainer) && line(range.startContainer)) {
    // Within one line the selected text keeps its formatting inside the link.
    a.append(range.extractContents());
    range.insertNode(a);
  } else {
    const text = range.collapsed ? address : range.toString();
    a.textContent = text.trim() || address;
    const at = clearSelection();
    if (!at) return;
    at.insertNode(a);
  }
  const parent = a.parentNode;
  doc.getSelection().collapse(parent, [...parent.childNodes].indexOf(a) + 1);
  if (found) toast(`Made a store link for ${PLATFORMS[found.p]?.label || found.p}. Click it to add the other stores.`);
}

/**
 * Pastes clipboard content at the editor's selection: `text` (plain) and
 * `html` (empty when the clipboard holds none). Ends with an input event.
 */
export function pasteContent({ text = '', html = '' }) {
  const range = editorRange();
  if (!range) return false;
  const trimmed = text.trim();
  if (LONE_ADDRESS.test(trimmed)) {
    pasteLink(trimmed, range);
    editorChanged();
    return true;
  }
  const oneLine = Boolean(trimmed) && !/[\r\n]/.test(trimmed);
  if (oneLine && hook('trackingOn')) {
    const caret = hook('markDeleted', range);
    hook('insertTracked', caret || range, text.replace(/[\r\n]+/g, ' '));
    editorChanged();
    return true;
  }
  if (oneLine && !html) {
    runEngine('insertText', text.replace(/[\r\n]+/g, ''));
    editorChanged();
    return true;
  }
  const book = state.book;
  const opts = html.includes('data-cmt=') ? { marks: 'paste', comments: book && book.comments } : {};
  let blocks = html ? toBlocks(safeHTML(html), opts) : [];
  if (!blocks.length) {
    // Markup that holds nothing the book can keep: its plain text is pasted instead.
    if (oneLine) {
      runEngine('insertText', text.replace(/[\r\n]+/g, ''));
      editorChanged();
      return true;
    }
    blocks = plainTextBlocks(text);
  }
  if (!blocks.length) return false;
  const holder = range.startContainer.nodeType === 1 ? range.startContainer : range.startContainer.parentNode;
  if (holder.closest(CELLS)) insertInline(cellLines(blocks).join('<br>'));
  else insertBlocks(blocks);
  editorChanged();
  return true;
}
