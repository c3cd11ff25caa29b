// Inline formatting in the editor: the engine's rich-text commands with a
// pending typing style at a caret, the character styles written as classed
// spans, and text transforms over a selection.
import { isTextType } from '../book/types.js';
import { toast } from '../look/toast.js';
import { ed, sel, TEXT_LINES } from './editor-state.js';
import { selPaths, restoreSelPaths } from './paths.js';
import { editorRange, topBlock, restoreRange, editorChanged } from './caret.js';

/** Rich-text commands of the editing engine that toolbar buttons show the state of. */
export const FORMAT_CMDS = Object.freeze(['bold', 'italic', 'underline', 'strikeThrough', 'superscript', 'subscript']);

export const SELECT_TEXT_FIRST = 'Select some text first.';
export const WITHIN_ONE_PARAGRAPH = 'Select text within one paragraph.';

// The engine writes b, i, u and strike; book markup keeps strong, em and
// classed spans for underline and strike. Before a command the classed spans
// become the engine's tags (so it can take them off again), afterwards
// everything goes back to the book's form. Swapping an element for another
// holding the same children keeps every selection path.
const TO_BOOK = [['b', 'strong', ''], ['i', 'em', ''], ['u', 'span', 'underline'], ['s', 'span', 'strike'], ['strike', 'span', 'strike']];
const TO_ENGINE = [['span.underline', 'u'], ['span.strike', 's']];

function swapTag(el, tag, cls) {
  const next = el.ownerDocument.createElement(tag);
  for (const { name, value } of el.attributes) next.setAttribute(name, value);
  if (cls) next.classList.add(cls);
  next.append(...el.childNodes);
  el.replaceWith(next);
  return next;
}

function blocksOf(range) {
  if (!range) return [];
  const first = topBlock(range.startContainer);
  const last = topBlock(range.endContainer);
  if (!first || !last) return ed.editor ? [ed.editor] : [];
  const out = [first];
  for (let n = first; n && n !== last; ) {
    n = n.nextElementSibling;
    if (n) out.push(n);
  }
  return out;
}

function swapAll(blocks, pairs) {
  const found = [];
  for (const block of blocks) {
    for (const [from] of pairs) {
      if (block.matches?.(from)) found.push(block);
      found.push(...block.querySelectorAll(from));
    }
  }
  if (!found.length) return false;
  const paths = selPaths(ed.editor);
  for (const el of found) {
    const pair = pairs.find(([from]) => el.matches(from));
    if (!pair) continue;
    if (pair.length === 3) swapTag(el, pair[1], pair[2]);
    else {
      // Back to the engine's tag: the class that made it underline or strike goes.
      const next = swapTag(el, pair[1], '');
      next.classList.remove('underline', 'strike');
      if (!next.getAttribute('class')) next.removeAttribute('class');
    }
  }
  if (paths) restoreSelPaths(ed.editor, paths);
  return true;
}

/** Puts the engine's tags in the given blocks (the caret's by default) back into the book's form. */
export function bookInline(blocks = blocksOf(editorRange())) {
  const live = blocks.filter((b) => b && b.querySelector?.('b, i, u, s, strike'));
  return live.length ? swapAll(live, TO_BOOK) : false;
}

function engineCommand(cmd, range) {
  const blocks = blocksOf(range);
  if (cmd === 'underline' || cmd === 'strikeThrough') swapAll(blocks, TO_ENGINE);
  ed.inCommand = true;
  try {
    ed.editor.ownerDocument.execCommand(cmd, false, null);
  } finally {
    ed.inCommand = false;
  }
}

const caretInEditor = () => {
  const range = editorRange();
  return range && range.collapsed ? range : null;
};

/** Whether a command is on at the caret: the pending typing style's wish when the caret stands where it was made. */
export function formatState(cmd) {
  const ts = ed.typingStyle;
  const selection = ed.editor?.ownerDocument.getSelection();
  if (ts && selection && selection.isCollapsed && selection.anchorNode === ts.node && selection.anchorOffset === ts.offset
    && Object.hasOwn(ts.map, cmd)) return ts.map[cmd];
  try {
    return Boolean(ed.editor?.ownerDocument.queryCommandState(cmd));
  } catch {
    return false;
  }
}

/**
 * Runs a rich-text command (bold, italic, underline, strikeThrough,
 * superscript, subscript). At a caret it becomes the pending typing style,
 * kept while the caret stays; over a range it applies at once.
 */
export function runFormat(cmd) {
  if (!ed.editor) return;
  const caret = caretInEditor();
  const before = caret ? formatState(cmd) : null;
  const range = editorRange();
  if (!range) return;
  engineCommand(cmd, range);
  if (caret) {
    const selection = ed.editor.ownerDocument.getSelection();
    const ts = ed.typingStyle;
    const same = ts && ts.node === selection.anchorNode && ts.offset === selection.anchorOffset;
    const map = same ? { ...ts.map } : {};
    map[cmd] = !before;
    ed.typingStyle = { node: selection.anchorNode, offset: selection.anchorOffset, map };
  } else {
    ed.typingStyle = null;
    bookInline(blocksOf(editorRange()));
  }
  editorChanged();
  updateFormatButtons();
}

/** Re-applies the pending typing style at the caret's new place and anchors it there. */
export function carryTypingStyle() {
  const ts = ed.typingStyle;
  const caret = caretInEditor();
  if (!ts || !caret) return;
  for (const [cmd, want] of Object.entries(ts.map)) {
    let on = false;
    try {
      on = Boolean(ed.editor.ownerDocument.queryCommandState(cmd));
    } catch { /* unknown command: leave it */ }
    if (on !== want) engineCommand(cmd, caretInEditor());
  }
  const selection = ed.editor.ownerDocument.getSelection();
  ed.typingStyle = { node: selection.anchorNode, offset: selection.anchorOffset, map: ts.map };
}

/** Drops the pending typing style (the author typed, or the caret left the editor). */
export function endTypingStyle() {
  ed.typingStyle = null;
}

let frame = 0;

/**
 * Once per animation frame after a selection change or input: carries or
 * drops the pending typing style, then shows each command button pressed or
 * not.
 */
export function updateFormatButtons() {
  if (frame) return;
  const run = () => {
    frame = 0;
    const ts = ed.typingStyle;
    const selection = ed.editor?.ownerDocument.getSelection();
    if (ts && selection && !(selection.isCollapsed && selection.anchorNode === ts.node && selection.anchorOffset === ts.offset)) {
      if (caretInEditor() && ts.node.isConnected) carryTypingStyle();
      else ed.typingStyle = null;
    }
    if (!ed.screen) return;
    const inside = Boolean(editorRange());
    for (const button of ed.screen.querySelectorAll('[data-cmd]')) {
      button.setAttribute('aria-pressed', String(inside && formatState(button.dataset.cmd)));
    }
  };
  frame = typeof requestAnimationFrame === 'function' ? requestAnimationFrame(run) : (run(), 0);
}

/** True when the desk shows a text element in the editor, so text commands apply. */
export function inText() {
  const el = sel();
  return ed.deskMode === 'element' && ed.sideMode === 'contents' && Boolean(el) && isTextType(el.type) && Boolean(ed.editor);
}

/** For menu items that need the editor: true (disabled) when no text element is shown. */
export const needText = () => !inText();

/** A toolbar or menu command on the text: focus the editor, put the kept range back, run the format. */
export function editorCmd(cmd) {
  if (!inText() || !ed.editor.isContentEditable) return;
  ed.editor.focus({ preventScroll: true });
  restoreRange();
  runFormat(cmd);
}

// ——— Character styles ———

function innermostLines(range) {
  const root = ed.editor;
  const lines = [];
  for (const line of root.querySelectorAll(TEXT_LINES)) {
    if (line.querySelector(TEXT_LINES)) continue;
    if (range.intersectsNode(line)) lines.push(line);
  }
  return lines;
}

function clipTo(range, line) {
  const part = line.ownerDocument.createRange();
  part.selectNodeContents(line);
  if (range.compareBoundaryPoints(Range.START_TO_START, part) > 0) part.setStart(range.startContainer, range.startOffset);
  if (range.compareBoundaryPoints(Range.END_TO_END, part) < 0) part.setEnd(range.endContainer, range.endOffset);
  return part;
}

function unwrap(el) {
  el.replaceWith(...el.childNodes);
}

/**
 * Wraps the selected part of every innermost text line the selection
 * touches in one span of class `cls` (unwrapping spans of that class inside
 * it), then selects from the first to the last new span.
 */
export function wrapSelection(cls) {
  const range = editorRange();
  if (!range || range.collapsed || !range.toString().trim()) {
    toast(SELECT_TEXT_FIRST);
    return false;
  }
  const lines = innermostLines(range);
  const parts = lines.map((line) => clipTo(range, line)).filter((part) => part.toString().trim());
  if (!parts.length) {
    toast(WITHIN_ONE_PARAGRAPH);
    return false;
  }
  const spans = [];
  // From the last to the first, so earlier ranges stay valid.
  for (const part of parts.reverse()) {
    const span = ed.editor.ownerDocument.createElement('span');
    span.className = cls;
    span.append(part.extractContents());
    for (const inner of span.querySelectorAll(`span.${cls}`)) unwrap(inner);
    part.insertNode(span);
    spans.unshift(span);
  }
  const selection = ed.editor.ownerDocument.getSelection();
  const last = spans[spans.length - 1];
  selection.setBaseAndExtent(spans[0], 0, last, last.childNodes.length);
  editorChanged();
  return true;
}

function textPieces(range) {
  const pieces = [];
  const root = range.commonAncestorContainer;
  const add = (node) => {
    if (!range.intersectsNode(node)) return;
    const start = node === range.startContainer ? range.startOffset : 0;
    const end = node === range.endContainer ? range.endOffset : node.data.length;
    if (end > start) pieces.push({ node, start, end });
  };
  if (root.nodeType === 3) add(root);
  else {
    const walker = root.ownerDocument.createTreeWalker(root, 4);
    while (walker.nextNode()) add(walker.currentNode);
  }
  return pieces;
}

/**
 * Applies a text function (upper case and the like) to the selection: the
 * pieces are joined (a line feed between pieces of different text lines),
 * changed as a whole and cut back by position when the length is kept, else
 * changed one by one. The selection then covers the changed text.
 */
export function transformSel(fn) {
  const range = editorRange();
  if (!range || range.collapsed || !range.toString()) {
    toast(SELECT_TEXT_FIRST);
    return false;
  }
  const pieces = textPieces(range);
  if (!pieces.length) {
    toast(SELECT_TEXT_FIRST);
    return false;
  }
  const lineOf = (node) => node.parentNode.closest(TEXT_LINES);
  let joined = '';
  const at = [];
  pieces.forEach((p, i) => {
    if (i && lineOf(p.node) !== lineOf(pieces[i - 1].node)) joined += '\n';
    at.push(joined.length);
    joined += p.node.data.slice(p.start, p.end);
  });
  const whole = String(fn(joined));
  const texts = whole.length === joined.length
    ? pieces.map((p, i) => whole.slice(at[i], at[i] + (p.end - p.start)))
    : pieces.map((p) => String(fn(p.node.data.slice(p.start, p.end))));
  pieces.forEach((p, i) => {
    p.node.data = p.node.data.slice(0, p.start) + texts[i] + p.node.data.slice(p.end);
    p.end = p.start + texts[i].length;
  });
  const first = pieces[0];
  const last = pieces[pieces.length - 1];
  ed.editor.ownerDocument.getSelection().setBaseAndExtent(first.node, first.start, last.node, last.end);
  editorChanged();
  return true;
}
