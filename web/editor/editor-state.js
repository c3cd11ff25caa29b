// What the writing screen keeps while a book is open: the selected element,
// what the desk and side pane show, the kept range and pending typing style,
// the edit counter, and where the caret was in each element.
import { state } from '../state.js';

/** The text lines of the editor: where a caret types and a line of text ends. */
export const TEXT_LINES = 'p, li, h1, h2, h3, h4, h5, h6, td, th, figcaption, pre';

/** Delay from the last input to the refreshed preview. */
export const PREVIEW_DELAY = 350;
/** Delay from the last keystroke in a head field to the refreshed preview. */
export const TITLE_PREVIEW_DELAY = 250;
/** Delays of the margin-notes and readiness refreshes after an input. */
export const MARGIN_DELAY = 900;
export const READINESS_DELAY = 1200;
/** Delay of the word counts and chapter bars after an input (counting a long chapter takes a while). */
export const COUNT_DELAY = 300;

export const ed = {
  /** The editing region, its scrolling box and the screen around them (null until mounted). */
  editor: null,
  scroll: null,
  screen: null,
  /** "element", "settings", "titleinfo" or "board". */
  deskMode: 'element',
  /** "contents" or "styles". */
  sideMode: 'contents',
  /** A copy of the editor selection taken when a control was pressed. */
  savedRange: null,
  /** The last non-collapsed selection in the editor, as paths. */
  kept: null,
  /** Pending inline format at a caret: { node, offset, map: { cmd: on } }. */
  typingStyle: null,
  /** Raised by every edit; toast undo actions compare it. */
  editSeq: 0,
  /** Element id → { scroll, offset } taken when the desk is re-rendered. */
  places: new Map(),
  /** Id of the element the editor shows, and the markup it was last in step with. */
  shownId: null,
  shownHTML: null,
  /** The numbered-list counter carried in from the elements before the shown one. */
  listRunBefore: 0,
  /** True while code changes the editor through the engine's own commands. */
  inCommand: false,
  /** True while an undo step is being put back. */
  applyingUndo: false,
};

/** Index of the selected element in the open book. */
export function selIndex() {
  return state.selected;
}

/** The selected element, or null. */
export function sel() {
  const book = state.book;
  const el = book && Array.isArray(book.elements) ? book.elements[state.selected] : null;
  return el || null;
}

/** Raises the edit counter (every edit does). */
export function bumpEditSeq() {
  ed.editSeq++;
  return ed.editSeq;
}
