// The text history of each element shown in the editor: steps of whole
// element markup with the selection, grouped the way typing is read (a word,
// a sentence, a run of deletions), sharing one ordering with the book
// history through `undoTick`.
import { ed } from './editor-state.js';
import { selPaths, restoreSelPaths } from './paths.js';
import { placeCaret, showCaret, editorChanged } from './caret.js';
import { hook } from './hooks.js';
import { nextTick, lastTick, clearBookRedo, resetTicks } from './undo-order.js';

/** Elements whose text history is kept; the least recently loaded goes first. */
export const UNDO_ELEMENTS = 6;
/** Edits closer together than this may join one step. */
export const UNDO_GROUP_MS = 1200;
/** Steps kept per element. */
export const UNDO_LIMIT = 200;
/** A key pressed this recently names the kind of an input event that has no type. */
const KEY_MEMORY_MS = 200;
const SENTENCE_ENDS = new Set(['.', '!', '?', '…']);

/** Element id → its text history. */
export const undoLog = new Map();

let openId = null;
let seenSel = null;
let lastKey = null;
let caretMoved = false;

/** The history of the element the editor shows, or null. */
export function openLog() {
  return openId ? undoLog.get(openId) || null : null;
}

/**
 * Opens an element's text history as it is loaded into the editor (whose
 * markup is `html`): the existing one when the element's text is still what
 * the history last saw, else a new, empty one.
 */
export function undoLoad(el, html) {
  let log = undoLog.get(el.id);
  if (!log || log.saved !== el.html) {
    log = { id: el.id, past: [], future: [], cur: html, saved: el.html, kind: null, time: 0, sentenceEnd: false, lastChar: '' };
  }
  log.cur = html;
  log.kind = null;
  undoLog.delete(el.id);
  undoLog.set(el.id, log);
  while (undoLog.size > UNDO_ELEMENTS) undoLog.delete(undoLog.keys().next().value);
  openId = el.id;
  seenSel = null;
  caretMoved = false;
  return log;
}

/** The selection just before an edit (taken at key-down, before-input and selection change). */
export function noteSelection() {
  if (ed.editor) seenSel = selPaths(ed.editor) || seenSel;
}

/** A key went down in the editor: typing keys name the kind of the next edit, caret keys break the step. */
export function noteKey(event, now = Date.now()) {
  const key = event.key;
  if (/^(Arrow|Page)|^(Home|End)$/.test(key)) caretMoved = true;
  let kind = null;
  if (!event.ctrlKey && !event.metaKey && !event.altKey) {
    if (key === ' ') kind = 'space';
    else if (key === 'Backspace') kind = 'back';
    else if (key === 'Delete') kind = 'del';
    else if (key && key.length === 1) kind = 'type';
  } else if (event.ctrlKey && !event.metaKey && (key === 'Backspace' || key === 'Delete')) {
    kind = key === 'Backspace' ? 'back' : 'del';
  }
  lastKey = { kind, char: key && key.length === 1 ? key : '', time: now };
}

/** The mouse put the caret somewhere: the next edit starts a new step. */
export function noteMouse() {
  caretMoved = true;
}

/** The kind of an edit: "type", "space", "back", "del", or null. */
export function editKind(event, now = Date.now()) {
  const type = event && event.inputType;
  if (type) {
    if (type === 'insertText' || type === 'insertCompositionText') return event.data === ' ' ? 'space' : 'type';
    if (type === 'deleteContentBackward' || type === 'deleteWordBackward') return 'back';
    if (type === 'deleteContentForward' || type === 'deleteWordForward') return 'del';
    return null;
  }
  return lastKey && now - lastKey.time < KEY_MEMORY_MS ? lastKey.kind : null;
}

const typing = (kind) => kind === 'type' || kind === 'space';

/**
 * Records an input of the editor (now holding `html`) in the open history:
 * it joins the last step or opens a new one. Returns true when the markup
 * changed.
 */
export function recordInput(event, html, now = Date.now()) {
  const log = openLog();
  if (!log || html === log.cur) return false;
  const kind = editKind(event, now);
  const top = log.past[log.past.length - 1];
  const joins = Boolean(kind) && Boolean(top) && top.tick === lastTick() && now - log.time < UNDO_GROUP_MS
    && !log.sentenceEnd && !caretMoved && (kind === log.kind || (typing(kind) && typing(log.kind)));
  if (!joins) {
    log.past.push({ html: log.cur, sel: seenSel, tick: nextTick() });
    if (log.past.length > UNDO_LIMIT) log.past.shift();
  }
  const typed = event && typeof event.data === 'string' && event.data ? event.data : (lastKey && kind === 'type' ? lastKey.char : '');
  log.sentenceEnd = kind === 'space' && SENTENCE_ENDS.has(log.lastChar);
  log.lastChar = kind === 'type' ? typed.slice(-1) : kind === 'space' ? ' ' : '';
  log.cur = html;
  log.kind = kind;
  log.time = now;
  caretMoved = false;
  log.future.length = 0;
  clearBookRedo();
  return true;
}

/** The markup the record now holds for the open element (after a read-back). */
export function noteSaved(html) {
  const log = openLog();
  if (log) log.saved = html;
}

/** The tick of the newest step to undo (or, with `redo`, to redo) in the open element; 0 when none. */
export function textTop(redo = false) {
  const log = openLog();
  const stack = log && (redo ? log.future : log.past);
  return stack && stack.length ? stack[stack.length - 1].tick : 0;
}

/** Drops the open element's redo steps (a book step was recorded). */
export function clearTextRedo() {
  const log = openLog();
  if (log) log.future.length = 0;
}

/**
 * Undoes (or redoes) the newest text step of the open element: the markup
 * and selection come back, the scroll stays, notes and the record follow.
 * False when there was nothing to undo.
 */
export function editorUndo(redo = false) {
  const log = openLog();
  const editor = ed.editor;
  if (!log || !editor) return false;
  const from = redo ? log.future : log.past;
  const to = redo ? log.past : log.future;
  if (!from.length) return false;
  const step = from.pop();
  to.push({ html: editor.innerHTML, sel: selPaths(editor), tick: step.tick });
  const scroll = ed.scroll ? ed.scroll.scrollTop : 0;
  editor.innerHTML = step.html;
  editor.focus({ preventScroll: true });
  if (!restoreSelPaths(editor, step.sel)) placeCaret(editor.lastElementChild || editor, true);
  hook('afterTextUndo');
  log.cur = editor.innerHTML;
  log.kind = null;
  ed.applyingUndo = true;
  try {
    editorChanged();
  } finally {
    ed.applyingUndo = false;
  }
  if (ed.scroll) ed.scroll.scrollTop = scroll;
  showCaret();
  return true;
}

/** For tests: forget every text history and the tick counter. */
export function resetTextUndo() {
  undoLog.clear();
  openId = null;
  seenSel = null;
  lastKey = null;
  caretMoved = false;
  resetTicks();
}
