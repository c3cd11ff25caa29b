// Book states for the book history and the three-way merge that puts one
// back: what a step changed is undone, what changed since is kept.
import { fragmentRoot } from '../book/inline.js';

/** The book fields a book step keeps and restores (besides the elements). */
export const BOOK_UNDO_KEYS = Object.freeze([
  'codex', 'codexDeleted', 'codexHidden', 'codexMerged', 'codexNewScope', 'povFillAsked', 'seriesNameOnTitle',
  'seriesNumberOnTitle', 'store', 'numbering', 'terms', 'alsoByOff', 'autoBack', 'autoCaps', 'bonusFor',
  'bonusSeriesInEbook', 'chatMe', 'comments', 'docxEnabled', 'edges', 'editionLabel', 'kdp', 'listing', 'narrator',
  'noteFormats', 'notePlace', 'noteRestart', 'platforms', 'printEnabled', 'profileId', 'pubStore', 'scratch',
  'smartQuotes', 'spellIgnore', 'spelling', 'storeIds', 'trackChanges', 'notes', 'headImages', 'styleId', 'savedStyle',
  'styleMods', 'fonts', 'opts', 'cover', 'coverAlt', 'titleLogo', 'title', 'subtitle', 'author', 'authorParts',
  'seriesName', 'seriesNumber', 'contributors', 'publisher', 'publisherLink', 'isbn', 'language', 'quoteStyle',
  'backgrounds', 'print', 'coverCreator',
]);

const isPlain = (v) => {
  if (!v || typeof v !== 'object' || Array.isArray(v)) return false;
  const proto = Object.getPrototypeOf(v);
  return proto === Object.prototype || proto === null;
};

/** Copies plain objects and arrays all the way down and shares everything else (strings, pictures, dates). */
export function deepCopy(value) {
  if (Array.isArray(value)) return value.map(deepCopy);
  if (!isPlain(value)) return value;
  const out = {};
  for (const key of Object.keys(value)) out[key] = deepCopy(value[key]);
  return out;
}

/** True when two values are the same object or hold equal data. */
export function same(a, b) {
  if (a === b) return true;
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (!same(a[i], b[i])) return false;
    return true;
  }
  if (isPlain(a) && isPlain(b)) {
    const keys = Object.keys(a);
    if (keys.length !== Object.keys(b).length) return false;
    for (const key of keys) if (!Object.hasOwn(b, key) || !same(a[key], b[key])) return false;
    return true;
  }
  return Number.isNaN(a) && Number.isNaN(b);
}

/**
 * A book state: deep copies of all elements, the listed book fields that
 * are present, and the selection and desk mode to come back to.
 */
export function bookState(book, selIndex = -1, deskMode = 'element') {
  const fields = {};
  for (const key of BOOK_UNDO_KEYS) if (Object.hasOwn(book, key)) fields[key] = deepCopy(book[key]);
  return { elements: (book.elements || []).map(deepCopy), fields, selIndex, deskMode };
}

/** True when two book states differ in a listed field or in any element. */
export function stateChanged(a, b) {
  for (const key of BOOK_UNDO_KEYS) {
    const inA = Object.hasOwn(a.fields, key);
    if (inA !== Object.hasOwn(b.fields, key) || (inA && !same(a.fields[key], b.fields[key]))) return true;
  }
  if (a.elements.length !== b.elements.length) return true;
  return a.elements.some((el, i) => !same(el, b.elements[i]));
}

// The top-level blocks of a text, as markup strings.
function blocksOf(html) {
  return [...fragmentRoot(html).childNodes].map((n) => (n.nodeType === 1 ? n.outerHTML : n.nodeType === 3 ? n.data : ''))
    .filter((b) => b !== '');
}

function changedSpan(base, other) {
  let lo = 0;
  while (lo < base.length && lo < other.length && base[lo] === other[lo]) lo++;
  let tail = 0;
  while (tail < base.length - lo && tail < other.length - lo && base[base.length - 1 - tail] === other[other.length - 1 - tail]) tail++;
  return { lo, hi: base.length - tail, with: other.slice(lo, other.length - tail) };
}

/**
 * A text that both the step and later writing changed: block by block,
 * the step's change is put back and the later writing kept. Where both
 * changed the same block, the later writing stays when the text kept its
 * blocks (the step only touched their insides); otherwise the step's blocks
 * win there, and Redo brings the later writing back.
 */
export function mergeText(now, base, target) {
  const b = blocksOf(base);
  const n = blocksOf(now);
  const t = blocksOf(target);
  if (b.length === n.length && b.length === t.length) {
    return b.map((block, i) => (n[i] !== block ? n[i] : t[i])).join('');
  }
  const later = changedSpan(b, n);
  const step = changedSpan(b, t);
  if (later.hi <= step.lo || step.hi <= later.lo) {
    const [first, second] = later.lo <= step.lo ? [later, step] : [step, later];
    return [...b.slice(0, first.lo), ...first.with, ...b.slice(first.hi, second.lo), ...second.with, ...b.slice(second.hi)].join('');
  }
  return [...b.slice(0, step.lo), ...step.with, ...b.slice(step.hi)].join('');
}

/**
 * An element put back over its current form, field by field: a field the
 * step did not change keeps its current value (or stays gone); the others
 * take the target's value, or go when the target lacks them. A text both
 * changed is merged block by block. The current object is changed in place.
 */
function mergeElement(now, base, target) {
  const keys = new Set([...Object.keys(target), ...Object.keys(base), ...Object.keys(now)]);
  for (const key of keys) {
    const inT = Object.hasOwn(target, key);
    const inB = Object.hasOwn(base, key);
    if (inT === inB && (!inT || same(target[key], base[key]))) continue;
    const inN = Object.hasOwn(now, key);
    if (key === 'html' && inT && inB && inN && typeof now.html === 'string' && now.html !== base.html
      && typeof target.html === 'string' && typeof base.html === 'string') {
      now.html = mergeText(now.html, base.html, target.html);
    } else if (inT) {
      now[key] = deepCopy(target[key]);
    } else {
      delete now[key];
    }
  }
  return now;
}

/**
 * The element list that puts `target` back over `current`, where `base`
 * is the state the step led to: an element the step did not change stays
 * as it is now (or gone, when it was removed since); an element the step
 * changed takes back what the step changed and keeps what was changed in
 * it since; an element the step removed comes back, one it added goes;
 * elements added since are kept, after the element that precedes them now.
 */
export function mergeElements(current, base, target) {
  const baseById = new Map(base.map((el) => [el.id, el]));
  const nowById = new Map(current.map((el) => [el.id, el]));
  const targetIds = new Set(target.map((el) => el.id));
  const out = [];
  for (const t of target) {
    const b = baseById.get(t.id);
    const now = nowById.get(t.id);
    if (b && same(t, b)) {
      if (now) out.push(now);
    } else if (b && now) {
      out.push(mergeElement(now, b, t));
    } else {
      out.push(deepCopy(t));
    }
  }
  current.forEach((el, i) => {
    if (baseById.has(el.id) || targetIds.has(el.id)) return;
    let at = 0;
    for (let j = i - 1; j >= 0; j--) {
      const k = out.findIndex((o) => o.id === current[j].id);
      if (k >= 0) {
        at = k + 1;
        break;
      }
    }
    out.splice(at, 0, el);
  });
  return out;
}

/**
 * Puts the listed fields of `target` back on `book` by the same rule: a
 * field the step did not change keeps its current value; the others take
 * the target's value, or are deleted when the target lacks them.
 */
export function mergeFields(book, base, target) {
  for (const key of BOOK_UNDO_KEYS) {
    const inT = Object.hasOwn(target, key);
    const inB = Object.hasOwn(base, key);
    const untouched = inT === inB && (!inT || same(target[key], base[key]));
    if (untouched) continue;
    if (inT) book[key] = deepCopy(target[key]);
    else delete book[key];
  }
}

/**
 * Applies a book state to the book by the three-way merge, keeping the
 * element array itself (other code holds it). Returns the index to select:
 * the element the state had selected, else its place clamped to the list.
 */
export function applyBookState(book, target, base) {
  const merged = mergeElements(book.elements, base.elements, target.elements);
  book.elements.splice(0, book.elements.length, ...merged);
  mergeFields(book, base.fields, target.fields);
  const n = book.elements.length;
  if (!n) return -1;
  // The element that was selected, wherever it stands now; else the same place.
  const id = target.elements[target.selIndex]?.id;
  const at = id === undefined ? -1 : merged.findIndex((el) => el.id === id);
  return at >= 0 ? at : Math.max(0, Math.min(n - 1, Number(target.selIndex) || 0));
}
