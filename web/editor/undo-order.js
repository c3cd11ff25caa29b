// What the text history and the book history share: one counter that
// orders the steps of both, and the book's redo steps, which any new edit
// clears. Both histories build on this module; neither imports the other
// for it.

let undoTick = 0;

/** The book's redo steps (newest last). */
export const bookFuture = [];

/** The next value of the counter every new step of either history takes. */
export function nextTick() {
  undoTick++;
  return undoTick;
}

/** The value the newest step of either history took. */
export function lastTick() {
  return undoTick;
}

/** Drops the book redo steps (a new edit was made). */
export function clearBookRedo() {
  bookFuture.length = 0;
}

/** For tests: the counter starts again. */
export function resetTicks() {
  undoTick = 0;
}
