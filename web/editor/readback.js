// The read-back: the editor's input handler, the one path by which what the
// author sees in the editor reaches the book record. It runs after every
// input, typed or made by code, stores the element's markup, marks the book
// changed and restarts the debounced refreshes.
import { persist } from '../book/seams.js';
import { refreshListStarts } from '../book/lists.js';
import { ed, sel, bumpEditSeq, PREVIEW_DELAY, MARGIN_DELAY, READINESS_DELAY, COUNT_DELAY } from './editor-state.js';
import { tidyEdges, placeCaret } from './caret.js';
import { recordInput, noteSaved } from './text-undo.js';
import { endTypingStyle, bookInline } from './format.js';
import { hook } from './hooks.js';
import { later } from './timers.js';
import { refreshPreview } from './preview-seam.js';
import { updateCounts } from './counts.js';
import { cleanEngineMarkup } from './engine-markup.js';
import { watchedMarkup, changedSinceClean, markClean } from './markup-watch.js';

// Beyond this many changed blocks one look through the whole editor is quicker.
const LOOK_INTO = 64;

// An edge paragraph left empty is never part of the text.
const EMPTY_EDGE = /<p data-edge="1">(?:<br>)?<\/p>/g;

/** The ends of the hint sentences that auto-filled pages show until the author types. */
export const HINT_ENDS = Object.freeze([
  'appear here as you add them to the Library.',
  'Add a newsletter link to this author in the Library.',
]);

/**
 * The editor's markup without the marks that only the editor shows (the
 * caret block's hidden badge, the picked break).
 */
export function editorMarkup(editor = ed.editor) {
  return markupOf(editor).raw;
}

// The editor's markup, and whether it mentions an edge paragraph.
function markupOf(editor) {
  const kept = watchedMarkup(editor);
  if (kept) return kept;
  const marked = [];
  for (const cls of ['caret-here', 'picked']) {
    for (const el of [...editor.getElementsByClassName(cls)]) marked.push([el, cls]);
  }
  for (const [el, cls] of marked) {
    el.classList.remove(cls);
    if (!el.getAttribute('class')) el.removeAttribute('class');
  }
  const raw = editor.innerHTML;
  for (const [el, cls] of marked) el.classList.add(cls);
  return { raw, edged: raw.includes('data-edge') };
}

/** What the record stores of the editor's markup: empty edge paragraphs left out. */
export function storedMarkup(raw) {
  return raw.includes('data-edge') ? raw.replace(EMPTY_EDGE, '') : raw;
}

// The hint sentence: from the sentence start before its known ending up to
// and including that ending.
function hintSentence(text) {
  for (const ending of HINT_ENDS) {
    const at = text.indexOf(ending);
    if (at < 0) continue;
    let start = 0;
    for (const m of text.slice(0, at).matchAll(/[.!?…]\s+/g)) start = m.index + m[0].length;
    return { start, end: at + ending.length };
  }
  return null;
}

function cutText(p, from, to) {
  const range = p.ownerDocument.createRange();
  const walker = p.ownerDocument.createTreeWalker(p, 4);
  let seen = 0;
  let started = false;
  while (walker.nextNode()) {
    const node = walker.currentNode;
    const len = node.data.length;
    if (!started && from <= seen + len) {
      range.setStart(node, from - seen);
      started = true;
    }
    if (started && to <= seen + len) {
      range.setEnd(node, to - seen);
      range.deleteContents();
      return;
    }
    seen += len;
  }
}

/**
 * Hint paragraphs give way to typing: once anything other than the hint
 * sentence is in one, the sentence is cut away, the hint class goes and the
 * caret moves to the paragraph's end.
 */
export function giveWayHints(editor = ed.editor) {
  for (const p of [...editor.querySelectorAll('p.editor-hint')]) {
    const text = p.textContent;
    const hint = hintSentence(text);
    const rest = hint ? text.slice(0, hint.start) + text.slice(hint.end) : text;
    if (!rest.trim()) continue;
    if (hint) {
      // The white space on either side of the sentence goes with it.
      let { start, end } = hint;
      while (start > 0 && /\s/.test(text[start - 1])) start--;
      while (end < text.length && /\s/.test(text[end])) end++;
      cutText(p, start, end);
    }
    p.classList.remove('editor-hint');
    if (!p.getAttribute('class')) p.removeAttribute('class');
    placeCaret(p, true);
  }
}

/** Edge paragraphs that gained text or a picture lose their mark; true when one did. */
function markFilledEdges(editor) {
  let changed = false;
  for (const p of editor.querySelectorAll('p[data-edge]')) {
    if (p.textContent.trim() || p.querySelector('img')) {
      p.removeAttribute('data-edge');
      changed = true;
    }
  }
  return changed;
}

/**
 * The editor's input handler. Every input, typed or dispatched by code,
 * passes here: markup the engine made is taken out, list numbers, hints
 * and edge paragraphs are brought up to date, the text history records
 * the edit, the element's `html` takes the editor's markup, the book is
 * marked changed, and counts, margin notes, readiness and the preview are
 * refreshed after their delays.
 */
export function readBack(event) {
  if (ed.inCommand) return;
  const editor = ed.editor;
  const el = sel();
  if (!editor || !el || el.id !== ed.shownId) return;
  if (event && event.inputType) {
    endTypingStyle();
    if (!event.isComposing && event.inputType !== 'insertCompositionText') bookInline();
  }
  // Never while a composition is open: the input method owns its text until it ends.
  const composing = Boolean(event && (event.isComposing || event.inputType === 'insertCompositionText'));
  if (!ed.applyingUndo && !composing) {
    // Only blocks changed since the text was last seen clean can hold what the engine made.
    const changed = changedSinceClean(editor);
    if (!cleanEngineMarkup(editor, changed && changed.length <= LOOK_INTO ? changed : null)) markClean(editor);
  }
  if (editor.querySelector('ol')) refreshListStarts(editor, ed.listRunBefore);
  if (editor.querySelector('p.editor-hint')) giveWayHints(editor);
  tidyEdges();
  let markup = markupOf(editor);
  if (markup.edged && markFilledEdges(editor)) markup = markupOf(editor);
  const { raw } = markup;
  if (!ed.applyingUndo) recordInput(event, raw);
  const html = markup.edged ? storedMarkup(raw) : raw;
  if (html !== el.html) {
    el.html = html;
    bumpEditSeq();
    persist();
  }
  noteSaved(html);
  ed.shownHTML = html;
  later('counts', COUNT_DELAY, updateCounts);
  later('margin', MARGIN_DELAY, () => hook('marginNotes'));
  later('readiness', READINESS_DELAY, () => hook('readiness'));
  later('preview', PREVIEW_DELAY, () => refreshPreview(sel()));
  hook('afterInput');
}
