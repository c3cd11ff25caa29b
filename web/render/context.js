// The render context every routine of the book renderer is given.
import { currentBook } from '../book/seams.js';
import { inEdition } from './pages.js';
import { currentStyle } from './style-seam.js';
import { numbering } from './numbers.js';
import { noteIndex } from './notes.js';
import { editionOf } from './body.js';

const same = (src) => src;

/**
 * A render context for a book (the open one by default):
 * - `book`, `style` (the design, `currentStyle` by default), `opts` (the book's);
 * - `ornament`: the address of the scene break picture;
 * - `img`: maps a picture's data URL to the address written (identity by default);
 * - `platform`: the store key of the edition, or null;
 * - `ebook`, `preview`, `picturePagesApart` flags;
 * - `numbers` (the book's numbering) and `noteIdx` (its note index), worked out once;
 * - `endnotesAt`: the index of the Endnotes element the edition shows, or -1;
 * - `listRun`: the running counter of numbered lists, carried from element
 *   to element as they are rendered in reading order.
 */
export function renderContext(options = {}) {
  const book = options.book || currentBook() || { elements: [] };
  const ctx = {
    book,
    style: options.style || currentStyle(),
    opts: options.opts || book.opts || {},
    ornament: options.ornament || '',
    img: typeof options.img === 'function' ? options.img : same,
    platform: options.platform || null,
    ebook: options.ebook !== false,
    preview: options.preview === true,
    picturePagesApart: options.picturePagesApart === true,
    listRun: 0,
  };
  ctx.numbers = numbering(book);
  ctx.noteIdx = noteIndex(book, editionOf(ctx));
  ctx.endnotesAt = endnotesPage(ctx);
  return ctx;
}

function endnotesPage(ctx) {
  const elements = ctx.book.elements || [];
  for (let i = 0; i < elements.length; i++) {
    if (elements[i]?.type === 'endnotes' && inEdition(ctx, i)) return i;
  }
  return -1;
}

export { previewHref } from './pages.js';
