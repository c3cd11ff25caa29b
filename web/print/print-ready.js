// The page's way into the print engine: loading it (with fontkit and
// pdf-lib) once, and building a layout of a book: its print model, its
// emoji pictures, the engine's layout with the model's pictures attached.
import { currentBook } from '../book/seams.js';
import { styleOfBook } from './book-style.js';
import { printModel } from './model.js';

// What is loaded, in order, relative to this folder.
const SOURCES = ['../vendor/fontkit.js', '../vendor/pdf-lib.js', './ombry-print.js'];
const loaded = new Map();

// Loads one module once; a failed load is forgotten so the next call tries again.
function load(src, importer) {
  if (!loaded.has(src)) {
    const job = importer(src).catch(() => {
      loaded.delete(src);
      throw new Error(`Couldn’t load ${src.replace(/^\.\.?\//, '')}`);
    });
    loaded.set(src, job);
  }
  return loaded.get(src);
}

let importer = (src) => import(new URL(src, import.meta.url).href);

/** Replaces how the engine files are loaded (for tests); none puts the default back. */
export function setEngineImporter(fn) {
  importer = typeof fn === 'function' ? fn : (src) => import(new URL(src, import.meta.url).href);
  loaded.clear();
}

/**
 * Loads fontkit, pdf-lib and the print engine, once each; resolves to the
 * engine's global. The three are asked for at once (the engine's modules
 * come while the libraries are read) and taken in order: a load that
 * fails rejects with "Couldn’t load {src}" for the first of them that
 * failed, and is tried again on the next call.
 */
export async function printReady() {
  const jobs = SOURCES.map((src) => load(src, importer));
  // Those after a failed one are not waited for.
  for (const job of jobs) job.catch(() => {});
  let engine = null;
  for (const job of jobs) engine = await job;
  return engine?.OmbryPrint || globalThis.OmbryPrint;
}

/**
 * Makes ready what laying out a book (the open one) in a design (the
 * book's own) for a PDF needs first: the engine, the design's families and
 * the book's hyphenation patterns (each once for the page's life), and the
 * book's pictures prepared for the PDF (kept as a layout keeps them).
 * Nothing is laid out; a print job begun afterwards starts laying out at
 * once.
 */
export async function warmPrint(book = currentBook(), style = styleOfBook(book)) {
  const engine = await printReady();
  const model = printModel(book, style);
  await Promise.all([engine.loadFor(model), engine.preparePictures(model, { forPdf: true })]);
}

/**
 * Builds a layout of a book (the open one) in a design (the book's own):
 * the print model with its emoji pictures (none when they cannot be had),
 * laid out by the engine, with the model's pictures attached to the result
 * as `images`. `forPdf`: the layout is made for a PDF. Resolves to
 * {model, layout}.
 */
export async function buildPrintLayout(book = currentBook(), style = styleOfBook(book), { forPdf = false } = {}) {
  const engine = await printReady();
  const model = printModel(book, style);
  try {
    const { printEmoji } = await import('./engine/emoji.js');
    await printEmoji(model, style?.emojiFont === 'mono' ? 'mono' : 'color');
  } catch {
    model.emoji = {};
  }
  const layout = await engine.layout(model, { forPdf });
  layout.images = model.images;
  return { model, layout };
}
