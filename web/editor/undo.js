// Undo and Redo: one entry point that decides between a field's own
// history, a control's native undo, the book history and the open
// element's text history; the field histories of the head fields; the keys.
import { ed } from './editor-state.js';
import { inEditor, isTypingControl, eventFor } from './caret.js';
import { editorUndo, textTop, UNDO_GROUP_MS } from './text-undo.js';
import { restoreBook, bookTop } from './book-undo.js';

/** The three head fields: a text step is never undone while one has the focus. */
export const HEAD_FIELDS = Object.freeze(['elTitle', 'elSubtitle', 'elAuthor']);

/** True on Apple systems, where ⌘ is the main modifier. */
export const IS_MAC = /Mac|iPhone|iPad/.test(`${globalThis.navigator?.platform || ''} ${globalThis.navigator?.userAgent || ''}`);

const fieldHistory = new Map();

function historyOf(field) {
  let h = fieldHistory.get(field.id);
  if (!h) {
    h = { past: [], future: [], typedAt: 0 };
    fieldHistory.set(field.id, h);
  }
  return h;
}

/** Empties the field histories (another element was loaded). */
export function fieldsLoaded() {
  fieldHistory.clear();
}

/**
 * Before a change of a field with its own history: a step (value and
 * selection) is kept, except when a non-space character is typed within
 * 1200 ms of the previous typed insertion.
 */
export function noteFieldChange(event, now = Date.now()) {
  const field = event.target;
  if (event.inputType === 'historyUndo' || event.inputType === 'historyRedo') return;
  const h = historyOf(field);
  const typed = event.inputType === 'insertText' && typeof event.data === 'string';
  if (!(typed && event.data !== ' ' && now - h.typedAt < UNDO_GROUP_MS)) {
    h.past.push({ value: field.value, start: field.selectionStart, end: field.selectionEnd });
    h.future.length = 0;
  }
  h.typedAt = typed ? now : 0;
}

/** True when a field's own history has a step to undo (or redo). */
export function fieldHasSteps(field, redo = false) {
  const h = fieldHistory.get(field.id);
  return Boolean(h && (redo ? h.future : h.past).length);
}

/** Undoes (or redoes) a step of a field's own history; the record follows through the field's input event. */
export function fieldUndo(field, redo = false) {
  const h = fieldHistory.get(field.id);
  const from = h && (redo ? h.future : h.past);
  if (!from || !from.length) return false;
  const step = from.pop();
  (redo ? h.past : h.future).push({ value: field.value, start: field.selectionStart, end: field.selectionEnd });
  field.value = step.value;
  try {
    field.setSelectionRange(step.start, step.end);
  } catch { /* not every field has a selection */ }
  h.typedAt = 0;
  field.dispatchEvent(eventFor(field, 'input', { bubbles: true }));
  return true;
}

/**
 * Undo (or, with `redo`, Redo): the one entry point for the keys, the
 * menus and the engine's own undo events. Returns true when something was
 * undone, "native" when the focused control's own undo should run, false
 * when there was nothing to undo.
 */
export function editUndo(redo = false) {
  const doc = ed.editor?.ownerDocument || globalThis.document;
  const active = doc.activeElement;
  const inHead = Boolean(active && HEAD_FIELDS.includes(active.id));
  if (active && active.hasAttribute?.('data-own-undo')) {
    if (fieldHasSteps(active, redo)) return fieldUndo(active, redo);
  } else if (isTypingControl(active) && !inEditor(active) && !active.closest('.undo-panel')) {
    return 'native';
  }
  const bookTick = bookTop(redo);
  const textTick = textTop(redo);
  const bookFirst = bookTick > 0 && (!textTick || (redo ? bookTick < textTick : bookTick > textTick));
  if (bookFirst && restoreBook(redo)) return true;
  if (textTick && !inHead) return editorUndo(redo);
  return false;
}

/** Which of undo and redo a key press asks for: false, true, or null for neither. */
export function undoKey(event) {
  const main = IS_MAC ? event.metaKey : event.ctrlKey;
  if (!main || event.altKey) return null;
  const key = String(event.key || '').toLowerCase();
  if (key === 'z') return event.shiftKey;
  if (key === 'y' && !event.shiftKey && !IS_MAC) return true;
  return null;
}

/** The page's undo keys (installed once, in the capture phase). */
export function onUndoKey(event) {
  const redo = undoKey(event);
  if (redo === null) return;
  if (event.target?.closest?.('.dialog-shade')) return;
  if (editUndo(redo) === 'native') return;
  event.preventDefault();
  event.stopPropagation();
}
