// The book history: every book-level change is bracketed by
// `keepBookForUndo` before and `recordBookChange` (or `markBookChange`,
// `bookChanged`) after, and becomes one step that `restoreBook` undoes with
// a three-way merge, so later unrelated changes survive.
import { state } from '../state.js';
import { persist, renderAll } from '../book/seams.js';
import { toast } from '../look/toast.js';
import { ed, bumpEditSeq } from './editor-state.js';
import { bookState, stateChanged, applyBookState } from './book-merge.js';
import { nextTick, lastTick, bookFuture, clearBookRedo } from './undo-order.js';
import { clearTextRedo, editorUndo } from './text-undo.js';
import { hook } from './hooks.js';

/** Book steps kept. */
export const BOOK_UNDO_LIMIT = 30;
/** A grouped change joins the newest step when that step is younger than this. */
export const BOOK_GROUP_MS = 2000;

export const NEWER_CHANGE = 'Something newer was changed since. Use Edit › Undo to step back.';

export const bookPast = [];
export { bookFuture, clearBookRedo };

// The element array the history was made for: another book loaded into the
// record brings another array, and the history no longer applies.
let historyOf = null;
// The open bracket: { book, depth, token, group, join, before }.
let open = null;
// One token per synchronous run: brackets opened in it nest.
let token = null;

function runToken() {
  if (!token) {
    token = {};
    queueMicrotask(() => {
      token = null;
    });
  }
  return token;
}

function checkHistory(book) {
  if (historyOf && historyOf !== book.elements) clearBookUndo();
  historyOf = book.elements;
}

/** Empties the book history. */
export function clearBookUndo() {
  bookPast.length = 0;
  bookFuture.length = 0;
  historyOf = null;
  open = null;
}

/**
 * Opens the bracket of a book-level change: call before changing the book.
 * With a group name the change joins the newest step when that step has the
 * same group, is the newest of both histories and is under two seconds old
 * (a dragged slider is one step). A second call in the same synchronous run
 * only deepens the open bracket.
 */
export function keepBookForUndo(group) {
  const book = state.book;
  if (!book || !Array.isArray(book.elements)) return;
  const run = runToken();
  if (open && open.book === book && open.token === run) {
    open.depth++;
    return;
  }
  checkHistory(book);
  const top = bookPast[bookPast.length - 1];
  const join = group && top && top.book === book.id && top.group === group && top.tick === lastTick()
    && Date.now() - top.time < BOOK_GROUP_MS ? top : null;
  open = { book, depth: 1, token: run, group: group || null, join, before: join ? null : bookState(book, state.selected, ed.deskMode) };
}

/**
 * Closes the bracket: the change becomes a step (or updates the step it
 * joined) when the book state changed. Clears the open element's text redo
 * and the book redo. True when a step was recorded or updated.
 */
export function recordBookChange() {
  if (!open) return false;
  if (open.depth > 1) {
    open.depth--;
    return false;
  }
  const { book, before, group, join } = open;
  open = null;
  if (state.book !== book) return false;
  const after = bookState(book, state.selected, ed.deskMode);
  const now = Date.now();
  if (join) {
    join.after = after;
    join.time = now;
  } else {
    if (!stateChanged(before, after)) return false;
    bookPast.push({ book: book.id, before, after, group, tick: nextTick(), time: now });
    if (bookPast.length > BOOK_UNDO_LIMIT) bookPast.shift();
  }
  clearTextRedo();
  bookFuture.length = 0;
  return true;
}

/** `recordBookChange`, and the edit counter goes up. */
export function markBookChange() {
  const recorded = recordBookChange();
  bumpEditSeq();
  return recorded;
}

/** `markBookChange`, and the message shows with an "Undo" action. */
export function bookChanged(msg) {
  const recorded = markBookChange();
  if (msg) toast(msg, { action: 'Undo', onAction: undoAction(true) });
  return recorded;
}

/** Pushes a ready step (for code that builds its own states). */
export function pushBookStep(step) {
  bookPast.push({ ...step, tick: nextTick(), time: Date.now() });
  if (bookPast.length > BOOK_UNDO_LIMIT) bookPast.shift();
  bookFuture.length = 0;
}

function newestOf(stack, id) {
  for (let i = stack.length - 1; i >= 0; i--) if (stack[i].book === id) return i;
  return -1;
}

/** The tick of the open book's newest step to undo (or redo); 0 when none. */
export function bookTop(redo = false) {
  const book = state.book;
  if (!book) return 0;
  const stack = redo ? bookFuture : bookPast;
  const i = newestOf(stack, book.id);
  return i < 0 ? 0 : stack[i].tick;
}

/**
 * Undoes (or redoes) the open book's newest book step by the three-way
 * merge: the reverse step goes on the other stack, the book is saved and
 * redrawn, and "Undone" or "Redone" shown. False when there was none, or
 * when the history was made for another element list (it is then cleared).
 */
export function restoreBook(redo = false) {
  const book = state.book;
  if (!book || !Array.isArray(book.elements)) return false;
  if (historyOf && historyOf !== book.elements) {
    clearBookUndo();
    return false;
  }
  const from = redo ? bookFuture : bookPast;
  const to = redo ? bookPast : bookFuture;
  const i = newestOf(from, book.id);
  if (i < 0) return false;
  const [step] = from.splice(i, 1);
  const target = redo ? step.after : step.before;
  const base = redo ? step.before : step.after;
  // The reverse step holds the states around this restore, so that going
  // back again returns to the book as it is now, later changes included.
  const pre = bookState(book, state.selected, ed.deskMode);
  state.selected = applyBookState(book, target, base);
  if (target.deskMode) ed.deskMode = target.deskMode;
  const post = bookState(book, state.selected, ed.deskMode);
  to.push(redo ? { ...step, before: pre, after: post } : { ...step, before: post, after: pre });
  bumpEditSeq();
  persist();
  renderAll();
  hook('panelsRefresh');
  toast(redo ? 'Redone' : 'Undone');
  return true;
}

/**
 * The toast action "Undo" for a change just reported: it runs only when
 * nothing was edited since, undoing the newest book step (for a book-level
 * change) or the newest text step.
 */
export function undoAction(wholeBook) {
  const seq = ed.editSeq;
  return () => {
    if (ed.editSeq !== seq) {
      toast(NEWER_CHANGE);
      return;
    }
    if (wholeBook) restoreBook(false);
    else editorUndo(false);
  };
}

/** For tests: forget the book history. */
export function resetBookUndo() {
  clearBookUndo();
  token = null;
}
