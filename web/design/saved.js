// Saved styles: designs the author keeps for all books, in the page's local
// storage under "ombry-saved-styles". Every window and every book reads the
// same list, so each entry is cleaned when it is read.
import { localGet, localSet } from '../book/store.js';
import { PARA_OPENINGS } from './catalogues.js';
import { FIRST_STYLE, styleById } from './styles.js';

/** The local storage key of the saved styles. */
export const SAVED_KEY = 'ombry-saved-styles';

/** The book options a saved style carries. */
export const SAVED_OPT_KEYS = Object.freeze(['opener', 'align', 'hyphenate', 'hyphenateCaps']);

const FONT_ROLES = ['head', 'body', 'drop', 'num', 'printBody'];
const RESERVED = new Set(['__proto__', 'constructor', 'prototype']);
const SAVED_ID = /^saved-[A-Za-z0-9_-]{1,40}$/;

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** A JSON-only copy of a record, without keys that could reach an object's prototype. */
export function plainCopy(value, depth = 0) {
  if (depth > 8) return undefined;
  if (Array.isArray(value)) return value.map((v) => plainCopy(v, depth + 1)).filter((v) => v !== undefined);
  if (isRecord(value)) {
    const out = {};
    for (const [key, v] of Object.entries(value)) {
      if (RESERVED.has(key)) continue;
      const copy = plainCopy(v, depth + 1);
      if (copy !== undefined) out[key] = copy;
    }
    return out;
  }
  if (typeof value === 'string' || typeof value === 'boolean') return value;
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  return undefined;
}

/** The book options a saved style keeps, from a book's (or a saved style's) `opts`. */
export function savedOpts(opts) {
  const out = {};
  if (!isRecord(opts)) return out;
  if (typeof opts.opener === 'string' && Object.hasOwn(PARA_OPENINGS, opts.opener)) out.opener = opts.opener;
  if (opts.align === 'justify' || opts.align === 'left') out.align = opts.align;
  if (typeof opts.hyphenate === 'boolean') out.hyphenate = opts.hyphenate;
  if (typeof opts.hyphenateCaps === 'boolean') out.hyphenateCaps = opts.hyphenateCaps;
  return out;
}

/** Fonts per role, keeping only font ids (text). */
export function savedFonts(fonts) {
  const out = {};
  if (!isRecord(fonts)) return out;
  for (const role of FONT_ROLES) {
    if (typeof fonts[role] === 'string' && /^[A-Za-z0-9_-]{1,80}$/.test(fonts[role])) out[role] = fonts[role];
  }
  return out;
}

/**
 * A saved style record cleaned for use: `id` ("saved-" + letters), `name`,
 * `base` (a built-in design, the first one when the stored base is
 * unknown), `mods`, `fonts`, `opts`, `savedAt`; null when it is not one.
 */
export function cleanSavedStyle(entry) {
  if (!isRecord(entry) || typeof entry.id !== 'string' || !SAVED_ID.test(entry.id)) return null;
  const name = typeof entry.name === 'string' && entry.name.trim() ? entry.name.trim().slice(0, 80) : 'Saved style';
  return {
    id: entry.id,
    name,
    base: styleById(entry.base) ? entry.base : FIRST_STYLE.id,
    mods: isRecord(entry.mods) ? plainCopy(entry.mods) : {},
    fonts: savedFonts(entry.fonts),
    opts: savedOpts(entry.opts),
    savedAt: typeof entry.savedAt === 'string' ? entry.savedAt : '',
  };
}

// The list as last read, kept while the stored text stays the same: the
// current design is worked out on every render.
let read = { raw: null, list: [] };

function readSaved(raw) {
  let list;
  try {
    list = JSON.parse(raw);
  } catch {
    return [];
  }
  if (!Array.isArray(list)) return [];
  const seen = new Set();
  const out = [];
  for (const entry of list) {
    const clean = cleanSavedStyle(entry);
    if (!clean || seen.has(clean.id)) continue;
    seen.add(clean.id);
    out.push(clean);
  }
  return out;
}

/** The saved styles of this computer, cleaned; [] when there are none or they can't be read. */
export function savedStyles() {
  const raw = localGet(SAVED_KEY, '[]');
  if (raw !== read.raw) read = { raw, list: readSaved(raw) };
  return read.list.map((s) => plainCopy(s));
}

/** Stores the list of saved styles; false when the storage refused it. */
export function writeSavedStyles(list) {
  const clean = (Array.isArray(list) ? list : []).map(cleanSavedStyle).filter(Boolean);
  return localSet(SAVED_KEY, JSON.stringify(clean));
}

/** The saved style of an id on this computer, or null. */
export function savedById(id) {
  if (typeof id !== 'string' || !id.startsWith('saved-')) return null;
  return savedStyles().find((s) => s.id === id) || null;
}

/**
 * The saved styles the gallery lists for a book: those of this computer,
 * then the book's own copy of its saved style when this computer lacks it,
 * marked `recovered` (shown as "Recovered", kept in this book only).
 */
export function savedForGallery(book) {
  const list = savedStyles().map((s) => ({ ...s, recovered: false }));
  const own = cleanSavedStyle(book?.savedStyle);
  if (own && !list.some((s) => s.id === own.id)) list.push({ ...own, recovered: true });
  return list;
}
