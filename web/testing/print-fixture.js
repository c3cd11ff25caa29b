// For browser tests: the fixture book laid out by the print engine in the
// page, after `change(book)` has edited it; the book is made the open one.
import { setSeams } from '../book/seams.js';
import { fixtureBook } from '../render/fixture-book.js';
import { buildPrintLayout, printReady } from '../print/print-ready.js';

/** {book, engine, model, layout} of the fixture book; `forPdf` as for `buildPrintLayout`. */
export async function fixtureLayout(change = () => {}, { forPdf = false } = {}) {
  const book = fixtureBook();
  change(book);
  setSeams({ currentBook: () => book });
  const engine = await printReady();
  const { model, layout } = await buildPrintLayout(book, undefined, { forPdf });
  return { book, engine, model, layout };
}
