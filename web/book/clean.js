// Cleaning a book record that comes from outside (a file, an import, another
// window) before the page trusts it: dangerous keys, unsafe markup, pictures
// and links that could load or run something, and stray values in settings.
import { safeHTML, safeSvgDataURL } from './sanitize.js';
import { isLanguageTag } from './languages.js';
import { PLATFORMS } from './types.js';

const RESERVED_KEYS = new Set(['__proto__', 'constructor', 'prototype']);
const UNSAFE_KEY = /[<>"'`;{}()\\]/;

const PICTURE_KEYS = new Set(['src', 'image', 'cover', 'ornamentImg', 'photo', 'thumb']);
const NUMBER_KEYS = new Set([
  'printPageCount', 'seriesNumber', 'ebookPrice', 'printPrice', 'printCost', 'fileMB',
  'pages', 'outside', 'inside', 'fontAdj', 'leadAdj',
]);
const LINK_KEYS = new Set(['custom', 'url', 'web', 'news']);
const SETTINGS_KEYS = new Set([
  'opts', 'styleMods', 'savedStyle', 'fonts', 'backgrounds', 'stats', 'print', 'platforms',
  'store', 'numbering', 'noteFormats', 'storeIds',
]);
const TOKEN_KEYS = new Set([
  'id', 'uid', 'pid', 'vol', 'el', 'bg', 'tc', 'status', 'includeIn', 'presence', 'color', 'lang',
  'language', 'role', 'kind', 'type', 'heading', 'ornament', 'opener', 'deadline', 'styleId',
  'profileId', 'headImage', 'headImagePos', 'headImageExtent', 'minutes', 'words', 'align',
]);
const TOKEN_SUFFIX = /(?:Id|Color|Align|Weight|Track|Size|Style|Adj)$/;

// A picture stored in the record: a data URL of an image type, optional
// name=value parameters, and data that cannot end an attribute or a string.
const PICTURE_URL = /^data:image\/(png|jpe?g|gif|webp|bmp|avif|svg\+xml)((?:;[\w.+-]+=[^;,"'<>\s\\`]*)*)(;base64)?,([^"'<>\s\\`]*)$/i;
const SAFE_LINK = /^(?:https?:\/\/|mailto:)[^"'<>\s`\\]*$/i;
export { safeSvgDataURL };

const AMAZON_STORE = /^[a-z]{2,3}(?:\.[a-z]{2,3})?$/i;

/** True for a key that may stay in a record. */
export function isSafeKey(key) {
  return !RESERVED_KEYS.has(key) && !UNSAFE_KEY.test(key);
}

/** Quotes become typographic ones; characters that could escape a value are dropped. */
export function tame(text) {
  return text.replace(/'/g, '’').replace(/"/g, '”').replace(/[<>;{}()\\`]/g, '');
}

function isTokenKey(key) {
  return TOKEN_KEYS.has(key) || TOKEN_SUFFIX.test(key);
}

function readsAsNumber(text) {
  return text.trim() === '' || Number.isFinite(Number(text));
}

/** The picture stored for a value under a picture key, or '' when it may not stay. */
export function cleanPicture(value) {
  const parts = PICTURE_URL.exec(value);
  if (!parts) return '';
  // SVG pictures have their content checked, as they are in the text.
  if (parts[1].toLowerCase() === 'svg+xml') return safeSvgDataURL(value);
  return value;
}

// ----- The walk -----

// An SVG picture under any other key (edge artwork, cover designer
// layers): a document that may be drawn or written out like any picture.
const SVG_DATA = /^\s*data:image\/svg\+xml[;,]/i;

// Cleans one string under a key; returns undefined when it is to be removed.
function cleanString(key, value, inSettings) {
  if (key === 'html') return safeHTML(value);
  if (PICTURE_KEYS.has(key)) return cleanPicture(value) || undefined;
  if (SVG_DATA.test(value)) return safeSvgDataURL(value) || undefined;
  if (NUMBER_KEYS.has(key)) return readsAsNumber(value) ? value : undefined;
  if (LINK_KEYS.has(key)) return SAFE_LINK.test(value) ? value : undefined;
  if (inSettings || isTokenKey(key)) return tame(value);
  return value;
}

// Cleans a value under a key; returns undefined when it is to be removed.
function cleanValue(key, value, inSettings, seen) {
  if (typeof value === 'string') return cleanString(key, value, inSettings);
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (value && typeof value === 'object') walk(value, key, inSettings, seen);
  return value;
}

// Visits every object once, so shared or circular references are safe.
function walk(node, key, inSettings, seen) {
  if (seen.has(node)) return;
  seen.add(node);
  if (Array.isArray(node)) {
    // Entries take the rules of the key that holds the list (pictures under
    // `image`, links under `url`); removed entries close up.
    for (let i = node.length - 1; i >= 0; i--) {
      const value = cleanValue(key, node[i], inSettings, seen);
      if (value === undefined && node[i] !== undefined) node.splice(i, 1);
      else if (value !== node[i]) node[i] = value;
    }
    return;
  }
  for (const name of Object.keys(node)) {
    if (!isSafeKey(name)) {
      delete node[name];
      continue;
    }
    const value = node[name];
    const clean = cleanValue(name, value, inSettings || SETTINGS_KEYS.has(name), seen);
    if (clean === undefined && value !== undefined) delete node[name];
    else if (clean !== value) node[name] = clean;
  }
}

/**
 * Cleans a parsed record in place and returns it: unsafe keys removed,
 * markup sanitised, pictures kept only as image data URLs, links only as
 * web or mail links, number fields only when they read as numbers, ids and
 * settings tamed, then the book-level checks. Free text such as titles and
 * names stays as written. Safe to call on any parsed JSON value.
 */
export function sanitizeBook(book) {
  if (!book || typeof book !== 'object') return book;
  walk(book, '', false, new WeakSet());
  if (Array.isArray(book)) return book;

  if (book.listing && typeof book.listing === 'object' && typeof book.listing.description === 'string') {
    book.listing.description = safeHTML(book.listing.description);
  }
  if ('language' in book && !isLanguageTag(book.language)) book.language = 'en';
  if ('isbn' in book && typeof book.isbn !== 'string') {
    if (typeof book.isbn === 'number') book.isbn = String(book.isbn);
    else delete book.isbn;
  }
  if ('platforms' in book) {
    if (Array.isArray(book.platforms)) {
      book.platforms = [...new Set(book.platforms.filter((p) => typeof p === 'string' && Object.hasOwn(PLATFORMS, p)))];
    } else delete book.platforms;
  }
  const store = book.store;
  if (store && typeof store === 'object' && 'amazonStore' in store && !(typeof store.amazonStore === 'string' && AMAZON_STORE.test(store.amazonStore))) {
    store.amazonStore = 'com';
  }
  return book;
}
