// Where the editor meets what is built on it later: text features and notes,
// tracked changes, typing transforms, find, spelling, the margin column and
// the menus. Those install their functions here; until then the defaults
// stand in and the editor works on its own.
import { seamSet } from '../seam-set.js';

const DEFAULTS = {
  /** after an element is loaded: spelling marks, find hits, note markers, the feature frame, the note editor. */
  afterLoad: (el) => {}, // eslint-disable-line no-unused-vars
  /** after every input that reached the record (spelling and codex marks). */
  afterInput: () => {},
  /** the margin-notes column, 900 ms after the last input. */
  marginNotes: () => {},
  /** the readiness marks, 1200 ms after the last input. */
  readiness: () => {},
  /** after a text undo or redo: notes whose references came back, note numbers. */
  afterTextUndo: () => {},
  /** after a book step was undone or redone: open boxes and panels. */
  panelsRefresh: () => {},
  /**
   * A before-input listener that runs before the editor's own (tracked
   * typing). True when it took the event.
   */
  beforeInputFirst: (event) => false, // eslint-disable-line no-unused-vars
  /** A paste handler that runs before the editor's own (block clipboard, tracked paste). True when it took the event. */
  pasteFirst: (event) => false, // eslint-disable-line no-unused-vars
  /** Whether tracked changes are on for the open book. */
  trackingOn: () => false,
  /** Marks a range deleted and returns a collapsed range for the caret. */
  markDeleted: (range) => range,
  /** Inserts text as a tracked insertion at a range and puts the caret after it. */
  insertTracked: (range, text) => {}, // eslint-disable-line no-unused-vars
  /**
   * The character a typed one becomes (curly quotes, a sentence capital), or
   * null to keep it. Given the input event.
   */
  typedChar: (event) => null, // eslint-disable-line no-unused-vars
  /** Redraws the workspace-dependent parts of the screen. */
  workspace: () => {},
};

const hooks = seamSet('editor hook', DEFAULTS);
const installed = hooks.fns;

/** Installs implementations by name; unknown names throw. */
export const setEditorHooks = hooks.set;

/** Puts every default back (for tests). */
export const resetEditorHooks = hooks.reset;

/** Calls a hook; a hook that throws never stops the editor. */
export function hook(name, ...args) {
  try {
    return installed[name](...args);
  } catch {
    return DEFAULTS[name](...args);
  }
}
