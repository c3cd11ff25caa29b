// One store's EPUB of the open book, saved where the author chooses. The
// Generate dialog makes every store's file in one run; this is the single
// file, with the same name the run gives it.
import { PLATFORMS } from '../book/types.js';
import { slug } from '../book/text.js';
import { currentBook } from '../book/seams.js';
import { toast } from '../look/toast.js';
import { buildEpub } from './epub.js';

/** The file name of a store's EPUB: "{slug}-{tag}.epub", ".kepub.epub" for Kobo. */
export function ebookFileName(book, store) {
  const tag = (PLATFORMS[store] || PLATFORMS.generic).tag;
  return `${slug(book?.title)}-${tag}${store === 'kobo' ? '.kepub' : ''}.epub`;
}

/**
 * Builds the open book's EPUB for a store and hands it to `offer(name,
 * blob)` (the desk's save dialog). Resolves with what `offer` gave back, or
 * null when the book could not be built (the author is told why).
 */
export async function exportEbook(store, offer, book = currentBook()) {
  if (!book) return null;
  const label = (PLATFORMS[store] || PLATFORMS.generic).label;
  toast(`Building the ${label} ebook…`);
  let blob;
  try {
    blob = await buildEpub(book, store);
  } catch (error) {
    toast(`Couldn’t build this file: ${error?.message || 'unknown problem'}. Try again. If it keeps happening, check the pictures and fonts in this book.`);
    return null;
  }
  return offer(ebookFileName(book, store), blob);
}
