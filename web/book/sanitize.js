// The one gate for markup that enters a book from outside: files, imports,
// pastes, store pages. Everything else in the page may then trust that book
// text holds no scripts, no loading addresses and no attribute breakouts.
import DOMPurify from '../vendor/dompurify.js';

const NOT_LOADED = 'The safety check didn’t load, so this content can’t be opened.';

const OPTIONS = {
  USE_PROFILES: { html: true },
  FORBID_TAGS: [
    'style', 'form', 'input', 'button', 'textarea', 'select', 'option', 'dialog',
    'template', 'slot', 'video', 'audio', 'source', 'track', 'picture',
  ],
  FORBID_ATTR: ['srcset', 'action', 'formaction', 'ping', 'background', 'poster', 'target', 'usemap'],
  ADD_ATTR: ['contenteditable', 'colspan', 'rowspan', 'spellcheck'],
};

// Pictures live inside the book as data URLs; anything else would load from
// somewhere. The data part may not hold characters that could end the value.
const IMAGE_DATA_URL = /^data:image\/(?:png|jpe?g|gif|webp|bmp|avif|svg\+xml)(?:;[\w.+=-]+)*,[^"'<>\s\\`]*$/i;
const SAFE_HREF = /^(?:https?:|mailto:|#)/i;
const SAFE_CUSTOM = /^https?:\/\/[^"'<>\s`\\]+$/i;
// Characters that could break out of an attribute, a script string or CSS.
const UNSAFE_DATA = /[<>'"`;{}()\\]/;
const UNSAFE_KEY = /[<>'"`;{}()\\]/;
const RESERVED_KEYS = new Set(['__proto__', 'constructor', 'prototype']);
const UNSAFE_STYLE = /url\s*\(|@import|expression\s*\(|image-set|-moz-binding|behavior\s*:/i;

/** True for a data URL of a picture that can be stored and shown safely. */
export function isImageDataURL(value) {
  return typeof value === 'string' && IMAGE_DATA_URL.test(value.trim());
}

function safeKey(key) {
  return !RESERVED_KEYS.has(key) && !UNSAFE_KEY.test(key);
}

function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// Free text inside a store entry: quotes become typographic ones and every
// character that could escape a string or a style is dropped.
function tame(text) {
  return text.replace(/'/g, '’').replace(/"/g, '”').replace(/[<>;{}()\\`]/g, '');
}

/**
 * Rebuilds the JSON of a store link's `data-ids` from its safe parts only:
 * store keys mapping to objects of string fields, `custom` only as a plain
 * web address. Anything that is not a JSON object becomes "{}".
 */
export function cleanStoreIds(text) {
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch {
    return '{}';
  }
  const out = {};
  if (!isRecord(parsed)) return '{}';
  for (const [key, entry] of Object.entries(parsed)) {
    if (!safeKey(key) || !isRecord(entry)) continue;
    const clean = {};
    for (const [field, value] of Object.entries(entry)) {
      if (!safeKey(field) || typeof value !== 'string') continue;
      if (field === 'custom') {
        if (SAFE_CUSTOM.test(value)) clean.custom = value;
      } else {
        clean[field] = tame(value);
      }
    }
    out[key] = clean;
  }
  return JSON.stringify(out);
}

function checkAttribute(node, data) {
  const name = data.attrName;
  const value = data.attrValue;
  if (name === 'src') {
    if (!IMAGE_DATA_URL.test(value)) data.keepAttr = false;
  } else if (name === 'href' || name === 'xlink:href') {
    if (!SAFE_HREF.test(value.trim())) data.keepAttr = false;
  } else if (name === 'data-ids') {
    data.attrValue = cleanStoreIds(value);
  } else if (name.startsWith('data-')) {
    if (UNSAFE_DATA.test(value)) data.keepAttr = false;
  } else if (name === 'style') {
    if (UNSAFE_STYLE.test(value)) data.keepAttr = false;
  }
}

let purifier = null;

// Our own instance, so hooks other modules may add never weaken this one.
function getPurifier() {
  if (purifier) return purifier;
  const win = typeof window === 'undefined' ? null : window;
  const instance = typeof DOMPurify === 'function' && win ? DOMPurify(win) : null;
  // An unsupported instance hands its input back untouched; never use it.
  if (!instance || !instance.isSupported || typeof instance.sanitize !== 'function') {
    throw new Error(NOT_LOADED);
  }
  instance.addHook('uponSanitizeAttribute', checkAttribute);
  purifier = instance;
  return purifier;
}

/**
 * Sanitises a fragment of HTML from outside the book: the HTML vocabulary
 * without forms, media or styles, pictures only as image data URLs, links only
 * to web, mail and in-page addresses. Returns the empty string for a
 * non-string or empty input; throws when the sanitiser failed to load.
 */
export function safeHTML(html) {
  const sanitizer = getPurifier();
  if (typeof html !== 'string' || html === '') return '';
  return sanitizer.sanitize(html, OPTIONS);
}
