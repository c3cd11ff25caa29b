// Shared page state: the open book and its selected element. Other modules
// import it; nothing else keeps the open book.
export const state = {
  /** The open book record, or null. */
  book: null,
  /** Index of the selected element in the open book. */
  selected: -1,
};

const listeners = new Set();

/** Makes `book` the open book and selects the element at `selected`. */
export function setBook(book, selected = book && book.elements && book.elements.length ? 0 : -1) {
  state.book = book;
  state.selected = selected;
  for (const fn of listeners) fn(state);
}

/** Calls `fn` whenever the open book changes; returns a function that stops it. */
export function onBookChange(fn) {
  listeners.add(fn);
  return () => listeners.delete(fn);
}

/** Selects the element at `index` of the open book. */
export function selectAt(index) {
  state.selected = index;
  for (const fn of listeners) fn(state);
}

/** The book record's seams for the open book and its selection. */
export const BOOK_STATE_SEAMS = Object.freeze({
  currentBook: () => state.book,
  selectedIndex: () => state.selected,
  selectElement: selectAt,
});
