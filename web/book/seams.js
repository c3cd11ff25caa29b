// Where the book record meets the rest of the page: the open book and its
// selection, author profiles, designs, workspaces and undo. Those modules
// install their functions here at start-up, so the record modules stay free
// of them (and testable alone). Until one is installed, the default stands in.
import { seamSet } from '../seam-set.js';

const DEFAULTS = {
  /** The open book record, or null. */
  currentBook: () => null,
  /** Index of the selected element in the open book, or -1. */
  selectedIndex: () => -1,
  /** Selects the element at an index of the open book. */
  selectElement: () => {},
  /** The author profile a book belongs to, or null. */
  profileOf: () => null,
  /** Generated markup of a page linked to a profile, or '' to keep the element's own. */
  linkedHTML: () => '',
  /** The first design, given to new books. */
  firstDesign: () => 'longitude',
  /** The workspace remembered for new books: {workspace, wsOff}, or null. */
  defaultWorkspace: () => null,
  /** Asks which workspace a new book needs (right after it is made). */
  chooseWorkspace: () => {},
  /** Undo bracket opened before a book-level change. */
  keepBookForUndo: () => {},
  /** Undo bracket closed after a book-level change. */
  recordBookChange: () => {},
  /** Marks the open book changed so that it is saved. */
  persist: () => {},
  /** Redraws everything that shows the open book. */
  renderAll: () => {},
};

const seams = seamSet('seam', DEFAULTS);
const installed = seams.fns;

/**
 * Installs implementations by name, for example
 * `setSeams({ currentBook: () => book })`. Unknown names are a programming
 * error and throw.
 */
export const setSeams = seams.set;

/** Puts every default back (for tests). */
export const resetSeams = seams.reset;

export const currentBook = () => installed.currentBook();
export const selectedIndex = () => installed.selectedIndex();
export const selectElement = (index) => installed.selectElement(index);
export const profileOf = (book) => installed.profileOf(book);
export const linkedHTML = (element, profile) => installed.linkedHTML(element, profile);
export const firstDesign = () => installed.firstDesign();
export const defaultWorkspace = () => installed.defaultWorkspace();
export const chooseWorkspace = () => installed.chooseWorkspace();
export const keepBookForUndo = (group) => installed.keepBookForUndo(group);
export const recordBookChange = () => installed.recordBookChange();
export const persist = () => installed.persist();
export const renderAll = (jump) => installed.renderAll(jump);
