// The design a book is laid out in: its own, whichever book is open.
import { currentBook } from '../book/seams.js';
import { currentStyle } from '../render/style-seam.js';
import { currentStyle as designOfBook } from '../design/designs.js';

/**
 * The design of a book with its modifications and fonts: the open book's
 * current design, or, for any other book (a box set's volume, a batch
 * export), the design its own record names.
 */
export function styleOfBook(book = currentBook()) {
  return book && book !== currentBook() ? designOfBook(book) : currentStyle();
}
