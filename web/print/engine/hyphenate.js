// Hyphenation: Liang's patterns per language, break points of a word, and
// whether (and where) a word that does not fit may be hyphenated. The
// author's soft hyphens and "nohyph" marks win over the patterns.
import { loadJSON } from './assets.js';
import { kernPair, measure } from './faces.js';
import { KERN_PUNCT, segment, textWidth } from './segments.js';
import { wordRecord } from './records.js';

/** Book language code → pattern file. Other codes (en-GB too) are not hyphenated in print. */
export const LANG_FILE = Object.freeze({
  en: 'en-us', sv: 'sv', de: 'de', fr: 'fr', es: 'es', it: 'it',
  nl: 'nl', da: 'da', no: 'nb-no', fi: 'fi', pl: 'pl', pt: 'pt',
});

const hyphenators = new Map();

/**
 * A hyphenator from the contents of a pattern file: the patterns in a trie
 * (each node's children by character in `t`, a pattern's values in `v`),
 * at least 2 characters before a break and 3 after it, and a cache of
 * break points per word. The file's exceptions are not used.
 */
export function buildHyphenator(file) {
  const root = { t: Object.create(null), v: null };
  for (const [len, all] of Object.entries(file?.patterns || {})) {
    const n = Number(len);
    if (!(n > 0)) continue;
    for (let at = 0; at + n <= all.length; at += n) {
      const pattern = all.slice(at, at + n);
      let node = root;
      for (const ch of pattern.replace(/\d/g, '')) {
        node = node.t[ch] || (node.t[ch] = { t: Object.create(null), v: null });
      }
      node.v = pattern.split(/\D/).map((d) => (d ? Number(d) : 0));
    }
  }
  return {
    trie: root,
    leftmin: Math.max(2, Number(file?.leftmin) || 2),
    rightmin: Math.max(3, Number(file?.rightmin) || 2),
    cache: new Map(),
  };
}

/**
 * The hyphenator of a book language, loaded and built once per pattern
 * file for the life of the page; null for a language without patterns.
 * Fails when the pattern file cannot be read.
 */
export function loadHyphenator(lang) {
  const file = Object.hasOwn(LANG_FILE, lang) ? LANG_FILE[lang] : null;
  if (!file) return Promise.resolve(null);
  if (!hyphenators.has(file)) {
    const job = loadJSON(`hyph/${file}.json`).then(buildHyphenator);
    job.catch(() => hyphenators.delete(file));
    hyphenators.set(file, job);
  }
  return hyphenators.get(file);
}

/**
 * The break points of a word: the number of characters before each
 * allowed break, ascending. Words under six characters have none.
 */
export function hyphenPoints(h, word) {
  if (!h || word.length < 6) return [];
  const cached = h.cache.get(word);
  if (cached) return cached;
  const w = `_${word.toLowerCase()}_`;
  const values = new Uint8Array(w.length + 1);
  for (let i = 0; i < w.length; i++) {
    let node = h.trie;
    for (let j = i; j < w.length; j++) {
      node = node.t[w[j]];
      if (!node) break;
      const v = node.v;
      if (v) {
        for (let k = 0; k < v.length; k++) if (v[k] > values[i + k]) values[i + k] = v[k];
      }
    }
  }
  const points = [];
  for (let i = h.leftmin; i <= word.length - h.rightmin; i++) {
    if (values[i + 1] % 2 === 1) points.push(i);
  }
  h.cache.set(word, points);
  return points;
}

const SHAPE = /^(\P{L}*)(\p{L}+)(\P{L}*)$/u;
const CAPS_LANGS = /^(?:de|nl|lb)\b/i;

function part(seg, t, shy) {
  return segment({ ...seg, t, shy: shy?.length ? shy : undefined, w: textWidth(seg.f, t, seg.size, seg.track) });
}

/**
 * Hyphenates a word that does not fit into `maxWidth`: null, or the first
 * part (ending in "-", marked `hyphen`) and the rest. Only single-segment
 * words whose text is one run of letters with optional non-letters around
 * it qualify; the author's soft hyphens, when the word has any, are the
 * only points tried; otherwise the patterns, unless hyphenation is off for
 * the book, the word is part of a hyphenated compound, or it is capitalised and capitalised words are not
 * hyphenated (except in German, Dutch and Luxembourgish). The last point
 * whose first part fits wins.
 */
export function tryHyphenate(E, word, maxWidth) {
  if (!E.hyphOn || word.segs.length !== 1) return null;
  const seg = word.segs[0];
  if (seg.nh || seg.emoji) return null;
  const m = SHAPE.exec(seg.t);
  if (!m) return null;
  const [, lead, core, trail] = m;
  let points;
  let own = null;
  if (seg.shy?.length) {
    own = seg.shy.map((p) => p - lead.length).filter((p) => p > 0 && p < core.length);
    points = own;
  } else {
    const model = E.model || {};
    if (model.hyphenate === false || !E.hyph || word.compound) return null;
    if (model.hyphenateCaps === false && /^\p{Lu}/u.test(core) && !CAPS_LANGS.test(String(model.lang || ''))) return null;
    points = hyphenPoints(E.hyph, core);
  }
  for (let k = points.length - 1; k >= 0; k--) {
    const p = points[k];
    const firstText = `${lead}${core.slice(0, p)}-`;
    const first = part(seg, firstText);
    if (first.w > maxWidth) continue;
    const rest = own ? own.filter((q) => q > p).map((q) => q - p) : null;
    const second = part(seg, core.slice(p) + trail, rest);
    const head = wordRecord([first], first.w, word.spaceBefore);
    head.hyphen = true;
    return [head, wordRecord([second], second.w, false, word.noSpaceAfter)];
  }
  return null;
}

// Marks that may stand against a hyphenated word: punctuation and quotes.
const PUNCT_ONLY = /^[\p{P}\p{S}]+$/u;
const ALL_CAPS = /^\p{Lu}{2,}$/u;

/**
 * Where a word may be hyphenated, for optimum-fit breaking: its one
 * segment of letters (punctuation and quotes may stand before or after it
 * in segments of their own, as in "approvingly."), the letters' leading
 * and trailing marks, and the break points (the author's soft hyphens, or
 * the patterns under the same rules as `tryHyphenate`; besides, English
 * words all in capitals, mostly names, are left whole). Null when the
 * word may not be hyphenated.
 */
export function hyphenPointsOf(E, word) {
  if (!E.hyphOn || word.newline || !word.segs?.length) return null;
  // Under six characters the patterns find no point: most words end here,
  // before their letters are looked at (the author's soft hyphens still count).
  let chars = 0;
  let shy = false;
  for (const s of word.segs) {
    chars += s.t ? s.t.length : 0;
    if (s.shy?.length) shy = true;
  }
  if (chars < 6 && !shy) return null;
  let li = -1;
  for (let k = 0; k < word.segs.length; k++) {
    const s = word.segs[k];
    if (s.emoji || s.gap) return null;
    if (/\p{L}/u.test(s.t)) {
      if (li >= 0) return null;
      li = k;
    } else if (!PUNCT_ONLY.test(s.t)) return null;
  }
  if (li < 0) return null;
  const seg = word.segs[li];
  if (seg.nh) return null;
  const m = SHAPE.exec(seg.t);
  if (!m) return null;
  const [, lead, core, trail] = m;
  let points;
  let own = false;
  if (seg.shy?.length) {
    points = seg.shy.map((p) => p - lead.length).filter((p) => p > 0 && p < core.length);
    own = true;
  } else {
    const model = E.model || {};
    if (model.hyphenate === false || !E.hyph || word.compound) return null;
    const lang = String(model.lang || '');
    if (model.hyphenateCaps === false && /^\p{Lu}/u.test(core) && !CAPS_LANGS.test(lang)) return null;
    if (ALL_CAPS.test(core) && /^en\b/i.test(lang)) return null;
    points = hyphenPoints(E.hyph, core);
  }
  if (!points.length) return null;
  const hyphenW = measure(seg.f, '-', seg.size) + seg.track;
  return { li, lead, core, trail, points, own, hyphenW };
}

/**
 * A piece of a word with break points (from `hyphenPointsOf`): its letters
 * from point `from` (0 for the start) to point `to` (null for the end),
 * with the marks and segments before the letters when it is the first
 * piece, those after them when it is the last, and a hyphen when asked.
 * Returns the piece's segments and width (punctuation kerned again).
 */
export function hyphenSplit(E, word, shape, from, to, hyphen) {
  const { li, lead, core, trail, own } = shape;
  const seg = word.segs[li];
  const end = to ?? core.length;
  const text = `${from === 0 ? lead : ''}${core.slice(from, end)}${to === null ? trail : ''}${hyphen ? '-' : ''}`;
  const shy = own && seg.shy ? seg.shy.map((p) => p - lead.length - from).filter((p) => p > 0 && p < end - from).map((p) => p + (from === 0 ? lead.length : 0)) : null;
  const letters = part(seg, text, shy);
  const segs = [...(from === 0 ? word.segs.slice(0, li) : []), letters, ...(to === null ? word.segs.slice(li + 1) : [])];
  // Punctuation after the letters is kerned against them, as in the whole word.
  for (let k = 1; k < segs.length; k++) {
    const a = segs[k - 1];
    const b = segs[k];
    if (a !== letters || a.f !== b.f || !KERN_PUNCT.has(b.t[0])) continue;
    const kern = kernPair(a.f, [...a.t].pop() + b.t[0]);
    if (kern < 0) a.w += kern * a.size;
  }
  let width = 0;
  for (const s of segs) width += s.w;
  return { segs, width };
}
