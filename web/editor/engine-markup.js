// The editing engine writes markup of its own: `div` lines after Enter at
// the end of a heading or out of a list, style attributes and bare spans
// when Backspace joins blocks that look different, text typed straight into
// an empty editor. The record keeps only book markup, so what the engine
// made is read again through the block reader (lines) or taken off
// (styles), with the caret kept where it was.
import { toBlocks, blocksToEditorHTML } from '../book/markup.js';
import { posAtTextOffset, textOffset } from './paths.js';

/** The blocks book markup puts directly in the editor. */
const BOOK_BLOCKS = 'p, h1, h2, h3, h4, h5, h6, blockquote, ul, ol, table, pre, figure, hr, div.callout, div.texts, div.note, div.center';
const STRAY_TOP = `:scope > :not(${BOOK_BLOCKS})`;
// Inside blocks: engine styles and the elements that only carry them.
const STRAY_INSIDE = '[style], font, span:not([class]), div:not(.callout):not(.texts):not(.note):not(.center)';
const LINE_HOLDERS = 'blockquote, div.callout, div.texts, div.note, div.center';

/** Makes Enter start a paragraph rather than a `div` line (the engine's setting for the document). */
export function useBookParagraphs(doc) {
  try {
    doc.execCommand('defaultParagraphSeparator', false, 'p');
  } catch { /* an engine without the setting: the read-back turns its lines into paragraphs */ }
}

const isBlankText = (n) => n.nodeType === 3 && !n.data.trim();

function strayTop(editor) {
  const out = [];
  for (const node of editor.childNodes) {
    if (node.nodeType === 3 ? !isBlankText(node) : node.nodeType === 1 && !node.matches(BOOK_BLOCKS)) out.push(node);
  }
  return out;
}

/**
 * True when the editor holds markup the engine made that book markup has no
 * place for. With `among` (top-level nodes of the editor), only those are
 * looked at: the caller knows the others hold none.
 */
export function hasEngineMarkup(editor, among = null) {
  if (among) {
    for (const node of among) {
      if (node.nodeType === 3 ? !isBlankText(node) : node.nodeType === 1
        && (!node.matches(BOOK_BLOCKS) || node.matches(STRAY_INSIDE) || node.querySelector(STRAY_INSIDE))) return true;
    }
    return false;
  }
  if (editor.querySelector(STRAY_TOP) || editor.querySelector(STRAY_INSIDE)) return true;
  for (const node of editor.childNodes) if (node.nodeType === 3 && !isBlankText(node)) return true;
  return false;
}

function unwrap(el) {
  el.replaceWith(...el.childNodes);
}

function fromMarkup(doc, html) {
  const tpl = doc.createElement('template');
  tpl.innerHTML = html;
  return [...tpl.content.childNodes];
}

// Styles go, and elements that only carried them give way to their
// contents; a stray `div` inside a quotation or callout is a paragraph, one
// anywhere else gives way too.
function cleanInside(editor) {
  for (const el of [...editor.querySelectorAll(STRAY_INSIDE)]) {
    if (!el.isConnected) continue;
    el.removeAttribute('style');
    if (el.parentNode === editor) continue;
    const tag = el.localName;
    if (tag === 'font' || (tag === 'span' && !el.hasAttribute('class'))) unwrap(el);
    else if (tag === 'div' && !el.matches('.callout, .texts, .note, .center')) {
      if (el.parentNode.matches?.(LINE_HOLDERS)) {
        const p = el.ownerDocument.createElement('p');
        p.append(...el.childNodes);
        el.replaceWith(p);
      } else {
        if (el.previousSibling && !isBlankText(el.previousSibling)) el.before(el.ownerDocument.createElement('br'));
        unwrap(el);
      }
    }
  }
}

// A top-level line the engine made becomes the blocks the reader finds in
// it (an empty line one empty paragraph); loose text and inline elements at
// the top become a paragraph.
function cleanTop(editor, caret) {
  const doc = editor.ownerDocument;
  let moved = null;
  for (const node of strayTop(editor)) {
    if (node.parentNode !== editor) continue;
    if (node.nodeType === 3 || !/^(div|section|article|main|header|footer|aside|center|address)$/.test(node.localName)) {
      // A run of inline content: kept as it is, in a paragraph of its own.
      const p = doc.createElement('p');
      node.before(p);
      let n = p.nextSibling;
      while (n && !(n.nodeType === 1 && n.matches(BOOK_BLOCKS)) && !(n.nodeType === 1 && /^(div|section|article)$/.test(n.localName))) {
        const next = n.nextSibling;
        p.append(n);
        n = next;
      }
      continue;
    }
    const inside = caret && node.contains(caret.node);
    const chars = inside ? textOffset(node, caret.node, caret.offset) : 0;
    const blocks = toBlocks(node.outerHTML, { marks: 'keep' });
    let nodes = fromMarkup(doc, blocksToEditorHTML(blocks)).filter((n) => n.nodeType === 1);
    if (!nodes.length) nodes = fromMarkup(doc, '<p><br></p>');
    node.replaceWith(...nodes);
    if (inside) moved = { nodes, chars };
  }
  return moved;
}

function caretIn(nodes, chars) {
  let left = chars;
  for (const block of nodes) {
    const len = block.textContent.length;
    if (left <= len || block === nodes[nodes.length - 1]) {
      const pos = posAtTextOffset(block, left);
      return pos || { node: block, offset: 0 };
    }
    left -= len;
  }
  return null;
}

/**
 * Takes what the engine made out of the editor's markup (see above). The
 * caret stays at its place in the text. With `among`, only those top-level
 * nodes are looked into for such markup (see `hasEngineMarkup`). True when
 * something changed.
 */
export function cleanEngineMarkup(editor, among = null) {
  if (!hasEngineMarkup(editor, among)) return false;
  const doc = editor.ownerDocument;
  const selection = doc.getSelection();
  const caret = selection && selection.rangeCount && editor.contains(selection.anchorNode)
    ? { node: selection.anchorNode, offset: selection.anchorOffset } : null;
  // The caret by its text node, which cleaning moves but keeps.
  const textCaret = caret && caret.node.nodeType === 3 ? caret : null;
  const elementCaret = caret && !textCaret ? textOffset(editor, caret.node, caret.offset) : null;
  cleanInside(editor);
  const moved = cleanTop(editor, textCaret || (caret && { node: caret.node, offset: caret.offset }));
  if (!caret) return true;
  let at = null;
  if (moved) at = caretIn(moved.nodes, moved.chars);
  else if (textCaret && textCaret.node.isConnected) at = textCaret;
  else if (caret.node.isConnected && caret.node !== editor) at = caret;
  else if (elementCaret !== null) at = posAtTextOffset(editor, elementCaret);
  if (at) selection.collapse(at.node, Math.min(at.offset, at.node.nodeType === 3 ? at.node.data.length : at.node.childNodes.length));
  return true;
}
