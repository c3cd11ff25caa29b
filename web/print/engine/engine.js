// The engine state of one layout and the preparation before it: the fonts
// of every role loaded, and the hyphenator of the book's language.
import { FALLBACK, loadFamily } from './faces.js';
import { loadHyphenator } from './hyphenate.js';
import { engineGeometry } from './pages.js';
import { installNotes } from './notes.js';

/** The model's font roles, in the order their families are loaded. */
export const FONT_ROLES = ['body', 'head', 'num', 'mono', 'drop', 'sans', 'note', 'note2', 'note3'];

/**
 * A fresh engine state for a print model: its geometry in points, the
 * fonts and design, the header record, the picture map, the hyphenator (or
 * null), the emoji map, the set of characters no font could print, the
 * page list with the position, and the footnote hooks.
 */
export function createEngine(model, { hyphenator = null } = {}) {
  const emoji = model.emoji && typeof model.emoji === 'object' ? model.emoji : {};
  if (!model.images || typeof model.images !== 'object') model.images = {};
  return unsettled(installNotes({
    model,
    ...engineGeometry(model),
    fonts: model.fonts || {},
    style: model.style || {},
    header: model.header || null,
    images: model.images,
    hyph: model.hyphenate === false ? null : hyphenator,
    hyphOn: true,
    emoji,
    emojiKeys: Object.keys(emoji).length,
    missing: new Set(),
    unplaced: [],
    pages: [],
    page: null,
    // No page yet. (Not 0: the position holds fractions from the first
    // page on, and a whole number first would give the state another shape.)
    y: Number.NaN,
    wrap: null,
    listRun: 0,
    prevLabels: null,
    labels: null,
    contents: null,
    // Set as the layout goes (memo keys, reflow and spread trials, the
    // notes' hooks): named here so that the engine keeps one shape.
    setKey: undefined,
    piecesKey: undefined,
    cuts: null,
    backMoves: null,
    loosen: null,
    evened: null,
    pending: null,
    trial: null,
    canReflow: null,
    canLoosen: null,
    onSet: null,
    judge: null,
    carried: null,
    addNotes: null,
    drawNotes: null,
    takeCarried: null,
  }));
}

// The fields a layout changes as it goes.
const CHANGING = [
  'hyphOn', 'missing', 'page', 'y', 'wrap', 'listRun', 'prevLabels', 'labels', 'contents', 'setKey', 'piecesKey',
  'cuts', 'backMoves', 'loosen', 'evened', 'pending', 'trial', 'canReflow', 'canLoosen', 'onSet', 'judge', 'carried',
];

// Each changing field written once, before the layout begins: the engine
// takes a field that has never changed for a constant in the code it
// compiles, and the first change in the middle of a layout would throw
// that code away (for every function that reads the state).
function unsettled(E) {
  for (const key of CHANGING) {
    const value = E[key];
    E[key] = typeof value === 'number' ? (value === 1 ? 2 : 1) : typeof value === 'boolean' ? !value : value === null ? undefined : null;
    E[key] = value;
  }
  return E;
}

/**
 * Loads what a layout of the model needs, all at once: each role's family
 * (once), the fallback family, and the hyphenator when the book is
 * hyphenated (which it resolves to, else null). Fails when a family's
 * regular face or the pattern file cannot be read.
 */
export async function loadFor(model) {
  const families = [];
  for (const role of FONT_ROLES) {
    const family = model.fonts?.[role];
    if (family && !families.includes(family)) families.push(family);
  }
  if (!families.includes(FALLBACK)) families.push(FALLBACK);
  const [, hyphenator] = await Promise.all([
    Promise.all(families.map(loadFamily)),
    model.hyphenate === false ? null : loadHyphenator(model.lang),
  ]);
  return hyphenator;
}

/** What a layout of the model needs loaded (`loadFor`), and a fresh engine state for it. */
export async function prepare(model) {
  return createEngine(model, { hyphenator: await loadFor(model) });
}
