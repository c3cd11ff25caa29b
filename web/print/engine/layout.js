// A layout of the whole book: every element in order, footnotes that
// still run on, an even page count, backgrounds and painted edges, then
// labels, running heads and page numbers. A book with a contents page is
// laid out twice, the second time with the page labels of the first, so
// the contents can print them.
import { prepare, createEngine } from './engine.js';
import { blankPage, newPage } from './pages.js';
import { element } from './openings.js';
import { decorate } from './decorate.js';
import { preparePictures } from './pictures.js';
import { fillFigurePages } from './figures.js';
import { backgrounds } from './backgrounds.js';
import { edges } from './edges.js';

/**
 * One pass over the model with a fresh engine state; `labels` are the page
 * labels of a previous pass (for the contents page). Returns the engine.
 */
export function run(model, { hyphenator = null, labels = null } = {}) {
  const E = createEngine(model, { hyphenator });
  E.prevLabels = labels;
  for (const el of model.elements || []) element(E, el);
  while (E.carried.length) newPage(E, null);
  if (E.page) E.drawNotes(E.page);
  fillFigurePages(E);
  if (E.pages.length % 2 === 1) blankPage(E);
  backgrounds(E);
  edges(E);
  E.labels = decorate(E);
  return E;
}

/** The layout result of an engine state. */
export function resultOf(E) {
  return { pages: E.pages, W: E.W, H: E.H, labels: E.labels, engine: E, missing: [...E.missing], unplaced: [...(E.unplaced || [])] };
}

/**
 * Lays out a print model: loads its fonts and hyphenator, prepares its
 * pictures, runs the layout (twice when it has a contents page) and
 * returns the layout result of the last run. The model gains `images`,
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
  let E = run(model, { hyphenator: E0.hyph, labels: LAST_LABELS.get(key) || null });
  if (!LAST_LABELS.has(key) || !sameLabels(E.labels, LAST_LABELS.get(key))) E = run(model, { hyphenator: E0.hyph, labels: E.labels });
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
