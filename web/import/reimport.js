// A revised manuscript merged into its book: the elements that came from
// the last import are replaced by the file's, matched old to new so each
// keeps its id, settings and planning data; everything the author added in
// the program stays where it was.
import { hashText, textKey } from './split.js';

/** Types a manuscript's story is made of; only these replace in a book never imported. */
export const STORY_TYPES = Object.freeze(['chapter', 'part', 'volume', 'prologue', 'epilogue', 'uncategorized']);
const NEVER_IMPORTED_FROM_FILE = ['chapter', 'part', 'prologue', 'epilogue', 'uncategorized'];

/** Fields a matched element keeps: always, and when the new one does not set them. */
export const KEEP = Object.freeze({
  always: ['id', 'snapshots', 'synopsis', 'status', 'label', 'pov', 'when'],
  unlessSet: ['headImage', 'includeIn', 'beginOn', 'showHeading', 'headOwn', 'numbered', 'subtitle', 'reuse', 'span', 'extent', 'scale'],
});

/** The text key of element markup (note-marker numbers left out). */
export const importTextKey = textKey;
export { hashText };

/** Title compared loosely: lower case, tags gone, runs of anything but letters and digits one space. */
export function normTitle(text) {
  return String(text || '').replace(/<[^>]*>/g, ' ').toLowerCase().replace(/[^\p{L}\p{N}]+/gu, ' ').trim();
}

/** The elements edited in the program since the last import: text or title changed. */
export function editedElements(book) {
  return (book?.elements || []).filter((el) => el.fromImport && (
    (el.importText && textKey(el.html) !== el.importText)
    || (el.importTitle !== undefined && el.importTitle !== null && (el.title || '') !== el.importTitle)));
}

const isEmpty = (v) => v === undefined || v === null || v === '' || (Array.isArray(v) && !v.length)
  || (typeof v === 'object' && !Array.isArray(v) && !Object.keys(v).length);

function carry(from, to) {
  for (const k of KEEP.always) if (!isEmpty(from[k])) to[k] = from[k];
  for (const k of KEEP.unlessSet) if (isEmpty(to[k]) && !isEmpty(from[k])) to[k] = from[k];
}

const wordsOf = (html) => new Set(String(html || '').replace(/<[^>]*>/g, ' ').toLowerCase().match(/[\p{L}\p{N}]+/gu) || []);
/** Fewer distinct words than this and two texts are not compared: a renamed part or short page still matches. */
export const AKIN_MIN_WORDS = 8;

/**
 * Whether an old element can be a new one renamed: too short to tell, or a
 * third of the shorter one's words are in the other. A chapter cut and
 * another written in its place share little, and the new one must not take
 * over the cut one's id, synopsis and snapshots.
 */
export function akin(oldEl, newEl) {
  const a = wordsOf(oldEl.html);
  const b = wordsOf(newEl.html);
  const [small, big] = a.size <= b.size ? [a, b] : [b, a];
  if (small.size < AKIN_MIN_WORDS) return true;
  let shared = 0;
  for (const w of small) if (big.has(w)) shared++;
  return shared * 3 >= small.size;
}

const BACK_MATTER = new Set(['epilogue', 'afterword', 'endnotes', 'bibliography', 'acknowledgments', 'glossary', 'about', 'alsoby', 'newsletter']);

/**
 * Merges a revised manuscript's elements into a book's. `flagged`: the book
 * came from an import (its elements from file are those marked so).
 * Returns `{ elements, kept, added, matched, skipped, changed, removed }`:
 * `changed` the matched elements whose text or title differs, `added` the
 * new elements with no old one, `removed` the old ones from file with no
 * new one.
 */
export function mergeReimport(oldEls, newEls, flagged) {
  const fromFile = (el) => (flagged ? Boolean(el.fromImport) : NEVER_IMPORTED_FROM_FILE.includes(el.type));
  const kept = oldEls.filter((el) => !fromFile(el));
  const keptTypes = new Set(kept.map((el) => el.type));
  let skipped = 0;
  const incoming = newEls.filter((el) => {
    if (el.type === 'toc') return false;
    if (!STORY_TYPES.includes(el.type) && keptTypes.has(el.type)) {
      skipped++;
      return false;
    }
    return true;
  });
  const oldFromFile = oldEls.filter(fromFile);
  if (!oldFromFile.length) {
    const at = oldEls.findIndex((el) => BACK_MATTER.has(el.type));
    const elements = at < 0 ? [...oldEls, ...incoming] : [...oldEls.slice(0, at), ...incoming, ...oldEls.slice(at)];
    return { elements, kept, added: incoming, matched: 0, skipped, changed: [], removed: [] };
  }

  // Three rounds of matching; a matched old element leaves the pool.
  const pool = new Set(oldFromFile);
  const match = new Map(); // new element → old element
  const take = (nw, old) => {
    match.set(nw, old);
    pool.delete(old);
  };
  const fileTitle = (el) => el.importTitle || el.title || '';
  for (const nw of incoming) {
    const t = normTitle(nw.title);
    if (!t) continue;
    const old = [...pool].find((o) => o.type === nw.type && normTitle(fileTitle(o)) === t);
    if (old) take(nw, old);
  }
  const position = (list, el) => list.filter((x) => x.type === el.type).indexOf(el);
  for (const nw of incoming) {
    if (match.has(nw) || normTitle(nw.title)) continue;
    const untitled = [...pool].filter((o) => o.type === nw.type && !normTitle(fileTitle(o)));
    const at = position(incoming, nw);
    const old = untitled.find((o) => position(oldFromFile, o) === at) || untitled[0];
    if (old) take(nw, old);
  }
  for (const nw of incoming) {
    if (match.has(nw)) continue;
    const old = [...pool].find((o) => o.type === nw.type && akin(o, nw));
    if (old) take(nw, old);
  }
  const changed = [];
  for (const [nw, old] of match) {
    if (old.importText !== nw.importText || fileTitle(old) !== (nw.title || '')) changed.push(nw);
    carry(old, nw);
  }
  const added = incoming.filter((nw) => !match.has(nw));
  const removed = [...pool];

  // Old elements before the first from file, the new ones with the author's
  // pages put back after the element they followed, then the rest.
  const first = oldEls.findIndex(fromFile);
  let last = oldEls.length - 1;
  while (!fromFile(oldEls[last])) last--;
  const newFor = (old) => incoming.find((nw) => nw.id === old.id) || incoming.find((nw) => nw.type === old.type && nw.title === old.title);
  const after = new Map();
  const atEnd = [];
  let lastFromFile = null;
  for (const el of oldEls.slice(first, last + 1)) {
    if (fromFile(el)) {
      lastFromFile = el;
      continue;
    }
    const anchor = lastFromFile && newFor(lastFromFile);
    if (anchor) {
      if (!after.has(anchor)) after.set(anchor, []);
      after.get(anchor).push(el);
    } else atEnd.push(el);
  }
  const middle = incoming.flatMap((nw) => [nw, ...(after.get(nw) || [])]);
  const elements = [...oldEls.slice(0, first), ...middle, ...atEnd, ...oldEls.slice(last + 1)];
  return { elements, kept, added, matched: match.size, skipped, changed, removed };
}
