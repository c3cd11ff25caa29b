// Capitals: the automatic capital at the start of a sentence while typing,
// the case changes over a selection, and the character a typed one becomes
// (the editor's typing-transform hook).
import { state } from '../state.js';
import { ed } from './editor-state.js';
import { editorRange, inEditor } from './caret.js';
import { transformSel } from './format.js';
import { smartQuoteFor } from './quotes.js';

/** Abbreviations after which no capital is made. */
export const NO_CAPS_AFTER = Object.freeze(['e.g', 'i.e', 'etc', 'vs', 'cf', 'approx', 'ca']);

const CAP_BLOCKS = 'p, li, h2, h3, h4, h5, caption, figcaption';
const OPENING = '[“‘"\'(\\[«]';
const START = new RegExp(`^[\\s“‘"'(\\[«—–-]*$`, 'u');
const AFTER_SENTENCE = new RegExp(`[.?!][”’"'»)\\]]*\\s+${OPENING}*$`, 'u');
const AFTER_ELLIPSIS = new RegExp(`(?:\\.\\.\\.|…)[”’"'»)\\]]*\\s+${OPENING}*$`, 'u');
const SPEECH_TAG = /[?!][”’"'»]\s+$/u;
const ABBREVIATION = new RegExp(`(?:^|[^\\p{L}.])(?:${NO_CAPS_AFTER.map((a) => a.replace('.', '\\.')).join('|')})\\.\\s+$`, 'iu');

/**
 * Whether a capital is due after `before`, the text of the block up to
 * the caret: at the block's start, or after a sentence, but not after an
 * ellipsis, an abbreviation or quoted speech followed by its tag.
 */
export function capitalDue(before) {
  const text = String(before).replace(/[\u00a0\u202f]/g, ' ');
  if (START.test(text)) return true;
  if (!AFTER_SENTENCE.test(text)) return false;
  return !AFTER_ELLIPSIS.test(text) && !ABBREVIATION.test(text) && !SPEECH_TAG.test(text);
}

// The block's text before the caret, tracked deletions left out.
function blockTextBefore(block, range) {
  const r = block.ownerDocument.createRange();
  r.setStart(block, 0);
  r.setEnd(range.startContainer, range.startOffset);
  const part = r.cloneContents();
  for (const del of part.querySelectorAll('del.tc')) del.remove();
  return part.textContent;
}

const LOWER = /^\p{Ll}$/u;

// One lower-case letter. Plain ASCII is told at once: the Unicode class
// takes the pattern engine a while to build the first time.
function isLowerLetter(data) {
  if (data.length === 1 && data.charCodeAt(0) < 0x80) return data >= 'a' && data <= 'z';
  return LOWER.test(data);
}

/**
 * For one typed lower-case letter at a caret where a sentence begins, its
 * capital; else null. Off when the book's `autoCaps` is false, and in verse.
 */
export function autoCapFor(event, book = state.book) {
  if (!event || event.inputType !== 'insertText' || typeof event.data !== 'string') return null;
  if (!isLowerLetter(event.data) || event.data.toUpperCase() === event.data) return null;
  if (!book || book.autoCaps === false) return null;
  const range = editorRange();
  if (!range || !range.collapsed) return null;
  const node = range.startContainer;
  const el = node.nodeType === 1 ? node : node.parentNode;
  const block = el && el.closest ? el.closest(CAP_BLOCKS) : null;
  if (!block || !inEditor(block) || block === ed.editor || block.closest('blockquote.verse')) return null;
  return capitalDue(blockTextBefore(block, range)) ? event.data.toUpperCase() : null;
}

/** The character a typed one becomes: its curly mark or its capital, or null to keep it. */
export function typedChar(event) {
  return smartQuoteFor(event) || autoCapFor(event) || null;
}

/** "Capitalize": everything lower case, then a capital at the start and after a space, an opening mark or a dash. */
export function capitalizeText(text) {
  const lower = String(text).toLowerCase();
  const chars = Array.from(lower);
  return chars.map((ch, i) => {
    if (!/\p{L}/u.test(ch)) return ch;
    const prev = chars[i - 1];
    if (i === 0 || /[\s“‘(—–-]/u.test(prev)) return ch.toUpperCase();
    // A straight quote opens only where a word does not stand before it (so "don't" stays).
    if ((prev === '"' || prev === "'") && (i === 1 || !/[\p{L}\p{N}]/u.test(chars[i - 2]))) return ch.toUpperCase();
    return ch;
  }).join('');
}

/** The case changes of the selection. */
export const CASE_CHANGES = Object.freeze([
  { id: 'upper', label: 'Make Upper Case', fn: (s) => s.toUpperCase() },
  { id: 'lower', label: 'Make Lower Case', fn: (s) => s.toLowerCase() },
  { id: 'capitalize', label: 'Capitalize', fn: capitalizeText },
]);

/** Runs a case change over the selection. */
export function changeCase(id) {
  const change = CASE_CHANGES.find((c) => c.id === id);
  return change ? transformSel(change.fn) : false;
}
