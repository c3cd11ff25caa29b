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

// CSS reads `u\72l(`, `u\rl(` and `\75 rl(` as `url(`: styles are checked
// with their escapes decoded. Comments are taken out first, so a value that
// spells a loading word around one is removed too (the safe side).
const CSS_ESCAPE = /\\(?:([0-9a-f]{1,6})[ \t\n\r\f]?|\r\n|([\s\S]))/gi;
const CSS_COMMENT = /\/\*[\s\S]*?(?:\*\/|$)/g;

function cssCodePoint(hex) {
  const cp = parseInt(hex, 16);
  return cp === 0 || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) ? '\ufffd' : String.fromCodePoint(cp);
}

/** CSS text with its comments taken out and its escapes decoded, as the style engine reads it. */
export function cssAsRead(css) {
  return String(css)
    .replace(CSS_COMMENT, '')
    .replace(CSS_ESCAPE, (all, hex, ch) => (hex ? cssCodePoint(hex) : ch === undefined || ch === '\n' || ch === '\r' || ch === '\f' ? '' : ch));
}

// The last value checked and its answer: a cover of megabytes is asked
// about by every store of a run.
let lastChecked = null;
let lastAnswer = false;

/** True for a data URL of a picture that can be stored and shown safely. */
export function isImageDataURL(value) {
  if (typeof value !== 'string') return false;
  if (value !== lastChecked) {
    lastAnswer = IMAGE_DATA_URL.test(value.trim());
    lastChecked = value;
  }
  return lastAnswer;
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
    else if (SVG_TYPE.test(value)) {
      // An SVG picture is a document of its own: its content is checked too.
      const clean = safeSvgDataURL(value);
      if (clean) data.attrValue = clean;
      else data.keepAttr = false;
    }
  } else if (name === 'href' || name === 'xlink:href') {
    if (!SAFE_HREF.test(value.trim())) data.keepAttr = false;
  } else if (name === 'data-ids') {
    data.attrValue = cleanStoreIds(value);
  } else if (name.startsWith('data-')) {
    if (UNSAFE_DATA.test(value)) data.keepAttr = false;
  } else if (name === 'style') {
    if (UNSAFE_STYLE.test(cssAsRead(value))) data.keepAttr = false;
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

// ----- SVG pictures -----
// A picture of type svg+xml is a document: it can hold scripts, event
// handlers and references that load from elsewhere, and it is written out
// as a file of its own in ebooks. Wherever it stands in a book (under a
// picture key or in the text) its content is sanitised as SVG and stored
// again as base64; one that holds nothing drawable is dropped.

const SVG_TYPE = /^\s*data:image\/svg\+xml[;,]/i;
const SVG_DATA_URL = /^\s*data:image\/svg\+xml((?:;[^;,"'<>\s\\`]*)*),([^"'<>\s\\`]*)\s*$/i;

const SVG_OPTIONS = {
  USE_PROFILES: { svg: true, svgFilters: true },
  PARSER_MEDIA_TYPE: 'application/xhtml+xml',
  FORBID_TAGS: ['foreignObject', 'a'],
};

// CSS that loads from somewhere else; references inside the picture (#id) stay.
const LOADING_CSS = /url\s*\(\s*(?!['"]?\s*#)|@import|expression\s*\(|image-set|-moz-binding|behavior\s*:/i;
const loadsFromOutside = (css) => LOADING_CSS.test(cssAsRead(css));

let svgPurifier = null;

function getSvgPurifier() {
  if (svgPurifier) return svgPurifier;
  const instance = typeof window !== 'undefined' && typeof DOMPurify === 'function' ? DOMPurify(window) : null;
  if (!instance?.isSupported) return null;
  // Only references inside the picture survive; nothing is fetched.
  instance.addHook('uponSanitizeAttribute', (node, data) => {
    const name = data.attrName;
    if ((name === 'href' || name === 'xlink:href') && !data.attrValue.trim().startsWith('#')) data.keepAttr = false;
    else if (name === 'style' && loadsFromOutside(data.attrValue)) data.keepAttr = false;
  });
  instance.addHook('uponSanitizeElement', (node, data) => {
    if (data.tagName === 'style' && loadsFromOutside(node.textContent || '')) node.textContent = '';
  });
  svgPurifier = instance;
  return svgPurifier;
}

function decodeSvgData(data, base64) {
  try {
    if (!base64) return decodeURIComponent(data);
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}

function encodeBase64(text) {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

/**
 * An SVG data URL with its content sanitised (no scripts, handlers, foreign
 * content or outside references), as base64; the same string when nothing
 * needed removing; '' when it is no SVG data URL, cannot be read or holds
 * no SVG.
 */
export function safeSvgDataURL(url) {
  const parts = typeof url === 'string' ? SVG_DATA_URL.exec(url) : null;
  if (!parts) return '';
  const base64 = parts[1].split(';').some((p) => p.toLowerCase() === 'base64');
  const text = decodeSvgData(parts[2], base64);
  if (text === null) return '';
  // An internal subset can declare entities; such a picture is not taken.
  if (/<!DOCTYPE[^>]*\[/i.test(text)) return '';
  const body = text.replace(/^\uFEFF?\s*<\?xml[^>]*\?>/i, '').replace(/<!DOCTYPE[^>]*>/gi, '').trim();
  const purifier = getSvgPurifier();
  if (!purifier) return '';
  const clean = purifier.sanitize(body, SVG_OPTIONS);
  if (!/^<svg[\s>]/i.test(clean)) return '';
  if (clean === text) return url;
  return 'data:image/svg+xml;base64,' + encodeBase64(clean);
}
