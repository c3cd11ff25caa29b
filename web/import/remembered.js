// The manuscript a book was made from, remembered per book in the page's
// store so that Reimport Immediately can read it again without asking.
import { metaGet, metaPut } from '../book/store.js';

const keyOf = (id) => `reimport:${id}`;

/** The manuscript remembered for a book: `{ path }` on the desktop, or null. */
export async function loadReimportHandle(book) {
  if (!book?.id) return null;
  const stored = await metaGet(keyOf(book.id));
  return stored && typeof stored.path === 'string' && stored.path ? stored : null;
}

/** Remembers where a book's manuscript is (desktop paths only: a file picked in a browser can't be read again). */
export function rememberManuscript(bookId, path) {
  return bookId && path ? metaPut(keyOf(bookId), { path }) : Promise.resolve(false);
}
