// The address of a book's page in a store, built from the identifier kept
// for that store.
import { currentBook } from '../book/seams.js';
import { webLink } from './safe.js';

const MARKETPLACE = /^[a-z]{2,3}(?:\.[a-z]{2,3})?$/i;
const LANG_AMAZON = { de: 'de', fr: 'fr', es: 'es', it: 'it', nl: 'nl', sv: 'se', pl: 'pl', ja: 'co.jp' };

/**
 * The Amazon marketplace (domain ending) of a book's Kindle links: the one
 * stored when the author picked it or it is not "com", else the one of the
 * book's language, else "com".
 */
export function amazonStoreOf(book = currentBook()) {
  const stored = String(book?.store?.amazonStore ?? '');
  const store = MARKETPLACE.test(stored) ? stored.toLowerCase() : 'com';
  if (book?.store?.amazonPicked || store !== 'com') return store;
  return LANG_AMAZON[String(book?.language || '').slice(0, 2).toLowerCase()] || 'com';
}

const enc = encodeURIComponent;

// The query text kept from a pasted Amazon address, reduced to what a query may hold.
const queryText = (aa) => String(aa ?? '').replace(/^\?/, '').replace(/[^A-Za-z0-9._~=&%+-]/g, '');

/**
 * The address of a book's page in a store, from its store entry (`id`, or
 * `custom`, and for Kindle `aa`), with the book's marketplace and affiliate
 * settings; null when the store has no address for the entry.
 */
export function storeURL(platform, entry, book = currentBook()) {
  if (!entry || typeof entry !== 'object') return null;
  if (typeof entry.custom === 'string' && entry.custom) return /^https?:\/\//i.test(entry.custom) ? webLink(entry.custom) || null : null;
  const id = typeof entry.id === 'string' ? entry.id.trim() : '';
  if (!id) return null;
  const settings = book?.store || {};
  switch (platform) {
    case 'kindle': {
      const aa = queryText(entry.aa);
      const tag = String(settings.amazonTag ?? '').trim();
      return `https://www.amazon.${amazonStoreOf(book)}/dp/${enc(id)}${aa ? `?${aa}` : tag ? `?tag=${enc(tag)}` : ''}`;
    }
    case 'apple': {
      const token = String(settings.appleToken ?? '').trim();
      return `https://books.apple.com/book/id${enc(id)}${token ? `?at=${enc(token)}` : ''}`;
    }
    case 'nook': return `https://www.barnesandnoble.com/w/?ean=${enc(id)}`;
    case 'kobo': return `https://www.kobo.com/ebook/${enc(id)}`;
    case 'google': return `https://play.google.com/store/books/details?id=${enc(id)}`;
    default: return null;
  }
}
