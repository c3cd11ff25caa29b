// A layout of the whole book: every element in order, footnotes that
// still run on, an even page count, backgrounds and painted edges, then
// labels, running heads and page numbers. A book with a contents page is
// laid out twice, the second time with the page labels of the first, so
// the contents can print them.
import { prepare, createEngine } from './engine.js';
import { blankPage, newPage } from './pages.js';
import { element } from './openings.js';
import { decorate, labelPages } from './decorate.js';
import { preparePictures } from './pictures.js';
import { fillFigurePages } from './figures.js';
import { backgrounds } from './backgrounds.js';
import { edges } from './edges.js';

/**
 * One pass over the model with a fresh engine state; `labels` are the page
 * labels of a previous pass (for the contents page). Returns the engine.
 */
export function run(model, { hyphenator = null, labels = null } = {}) {
  return finish(paginate(model, { hyphenator, labels }));
}

// The elements laid out in order, with the notes still running on: every
// page the book has and what it holds, before the finishing touches.
function paginate(model, { hyphenator = null, labels = null } = {}) {
  const E = createEngine(model, { hyphenator });
  E.prevLabels = labels;
  for (const el of model.elements || []) {
    const before = el.type === 'toc' ? { count: E.pages.length, carried: E.carried.length } : null;
    element(E, el);
    // A book of several contents pages is laid out again whole.
    if (before) E.contents = E.contents === null ? { el, ...before, after: E.pages.length, carriedAfter: E.carried.length } : false;
  }
  while (E.carried.length) newPage(E, null);
  if (E.page) E.drawNotes(E.page);
  return E;
}

// Pictures that leave room, an even page count, backgrounds and painted
// edges, then labels, running heads and page numbers.
function finish(E) {
  fillFigurePages(E);
  if (E.pages.length % 2 === 1) blankPage(E);
  backgrounds(E);
  edges(E);
  E.labels = decorate(E);
  return E;
}

/**
 * Lays the contents element of a paginated book out again, alone, with
 * `labels`, in place of its pages: the labels it prints change nothing
 * but its own pages, as long as it takes as many pages as it did (every
 * element begins a page of its own, and no note runs on into or out of
 * it). True when its pages were replaced; false, with nothing changed,
 * when the whole book must be laid out again.
 */
function relayContents(E, hyphenator, labels) {
  const c = E.contents;
  if (!c || c.carried || c.carriedAfter) return false;
  const S = createEngine(E.model, { hyphenator });
  S.prevLabels = labels;
  // The pages before it, for the sides its pages fall on; none is changed.
  S.pages = E.pages.slice(0, c.count);
  element(S, c.el);
  // Its last page is closed as the element after it closes it.
  if (S.page) {
    S.page.end = S.y;
    S.drawNotes(S.page);
  }
  if (S.pages.length !== c.after || S.carried.length) return false;
  for (let k = c.count; k < c.after; k++) E.pages[k] = S.pages[k];
  for (const ch of S.missing) E.missing.add(ch);
  E.unplaced = [...E.unplaced.filter((u) => u.element !== (c.el.id ?? null)), ...S.unplaced];
  E.prevLabels = labels;
  return true;
}

/** The layout result of an engine state. */
export function resultOf(E) {
  return { pages: E.pages, W: E.W, H: E.H, labels: E.labels, engine: E, missing: [...E.missing], unplaced: [...(E.unplaced || [])] };
}

/**
 * Lays out a print model: loads its fonts and hyphenator, prepares its
 * pictures, runs the layout (its contents page a second time, or the
 * whole book when that no longer fits its pages) and returns the layout
 * result. The model gains `images`,
 * `needsBleed` and `pageLabels`, and each element its `startPage`.
 * `options` go to `preparePictures` (`forPdf`: made for a PDF).
 */
export async function layout(model, options = {}) {
  // The pictures are decoded beside the page while its fonts are read.
  const [E0] = await Promise.all([prepare(model), preparePictures(model, options)]);
  const elements = model.elements || [];
  if (!elements.some((el) => el.type === 'toc')) {
    const E = run(model, { hyphenator: E0.hyph });
    model.pageLabels = E.labels;
    return resultOf(E);
  }
  // The contents page prints the labels of the pages it lists, which the
  // layout itself decides. The labels this book got last time are the
  // first guess; a pass that ends with other labels than it printed is
  // run again with its own, as a layout without a guess is.
  const key = elements.map((el) => el.id).join(' ');
  const guess = LAST_LABELS.get(key) || null;
  let E = paginate(model, { hyphenator: E0.hyph, labels: guess });
  const labels = labelPages(E);
  // Another pass prints the labels this one gave: the contents pages alone
  // when they still fit their pages, else the whole book again.
  if (!guess || !sameLabels(labels, guess)) {
    if (!relayContents(E, E0.hyph, labels)) E = paginate(model, { hyphenator: E0.hyph, labels });
  }
  E = finish(E);
  if (LAST_LABELS.size >= 20) LAST_LABELS.clear();
  LAST_LABELS.set(key, E.labels);
  model.pageLabels = E.labels;
  return resultOf(E);
}

// The page labels last laid out per list of elements.
const LAST_LABELS = new Map();

function sameLabels(a, b) {
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((k) => a[k] === b[k]);
}
