// Optimum-fit line breaking: the whole paragraph is weighed at once (boxes,
// glue that stretches and shrinks, penalties at hyphens), and the breaks
// with the least total demerits win, so loose lines are traded against
// tight ones and hyphens instead of being left wherever the text ran out.
import { measure } from './faces.js';
import { hyphenSplit, hyphenPointsOf } from './hyphenate.js';
import { lineRecord, wordRecord } from './records.js';

/** How far a justified space may stretch before a line counts as loose, as a share of a space. */
export const STRETCH = 0.5;
/**
 * How far the letters of a justified line may be spaced out, and drawn
 * together, in ems per character: a little of a line's slack goes into
 * the letters, invisibly, so that its word spaces stay even.
 */
export const LETTER_STRETCH = 0.02;
export const LETTER_SHRINK = 0.008;
/**
 * How far the glyphs of a justified line may be drawn wider or narrower,
 * as a share of their width: two per cent either way cannot be seen in
 * running text, and it takes much of what would otherwise widen the word
 * spaces of a loose line.
 */
export const EXPAND = 0.02;
/** Demerits of every line, so fewer lines are preferred. */
export const LINE_PENALTY = 10;
/** Penalty for breaking at a hyphenation point or after an explicit hyphen. */
export const HYPHEN_PENALTY = 50;
/** Extra demerits for two hyphenated lines in a row. */
export const DOUBLE_HYPHEN = 3000;
/** Extra demerits for a hyphen at the end of the last full line. */
export const FINAL_HYPHEN = 5000;
/** Extra demerits when neighbouring lines differ by more than one fitness class. */
export const ADJ_DEMERITS = 3000;
/**
 * Badness allowed in each pass: without hyphenation, with it, with loose
 * lines, and a last pass that takes any stretch rather than give up (so
 * only a word wider than its line sends a paragraph to first fit).
 */
export const TOLERANCES = [100, 200, 3000, 10000];

const INF = 10000;
const FILL = 1e6;
const EPS = 1e-6;

/**
 * The fitness class of a line from its adjustment ratio: 0 tight, 1
 * decent, 2 loose, 3 very loose. Lines two classes apart are not set
 * next to each other without extra demerits.
 */
export function fitnessOf(r) {
  if (r < -0.5) return 0;
  if (r <= 0.5) return 1;
  if (r <= 1) return 2;
  return 3;
}

/** The badness of a line adjusted by ratio r: 100 r³, capped at INF beyond the shrink limit. */
export function badnessOf(r) {
  if (r < -1) return Infinity;
  const a = r < 0 ? -r : r;
  return a > 4.65 ? INF : Math.min(INF, 100 * a * a * a);
}

/**
 * The demerits of a line of badness b ending at a break of penalty p,
 * before the extra demerits for hyphens and fitness classes.
 */
export function demeritsOf(b, p) {
  const base = (LINE_PENALTY + b) ** 2;
  if (p >= 0) return base + p * p;
  if (p > -INF) return base - p * p;
  return base;
}

// The items of a paragraph: boxes (word pieces), glue (word spaces) and
// penalties (hyphenation points, breaks after dashes, forced ends). Each
// box and hyphen penalty remembers its word and its piece of it.
// The letter stretch and shrink of a piece of a word, in points per unit
// ratio: characters of text (not emoji, not room) times their size, each
// character counting the room after it (the last of a word has none).
function lettersOf(segs) {
  let ems = 0;
  for (const seg of segs) {
    if (seg.emoji || seg.gap || !seg.t) continue;
    ems += charCount(seg.t) * seg.size;
  }
  return ems;
}

/**
 * The width of the glyphs of some segments, which expansion widens: text
 * only (not emoji, not room), without the tracking of spaced capitals.
 */
export function glyphsWidth(segs) {
  let w = 0;
  for (const seg of segs) {
    if (seg.emoji || seg.gap || !seg.t) continue;
    w += seg.track ? seg.w - seg.track * charCount(seg.t) : seg.w;
  }
  return w;
}

// Code points of a text (surrogate pairs count once).
function charCount(t) {
  let n = t.length;
  for (let i = 0; i < t.length; i++) {
    const c = t.charCodeAt(i);
    if (c >= 0xdc00 && c <= 0xdfff) n--;
  }
  return n;
}

/** The size of a word's last character of text (its letter spacing would stand in the word space), or 0. */
export function lastLetterSize(word) {
  const segs = word.segs || [];
  const seg = segs[segs.length - 1];
  return seg && !seg.emoji && !seg.gap && seg.t ? seg.size : 0;
}

// Items of every kind have the same fields, in the same order: a search
// reads hundreds of thousands of them.
const box = (w, st, sh, word, from, to) => ({ type: 'box', w, st, sh, p: 0, flag: false, forced: false, justify: false, hy: false, word, from, to, at: 0 });
const glue = (w, st, sh) => ({ type: 'glue', w, st, sh, p: 0, flag: false, forced: false, justify: false, hy: false, word: -1, from: 0, to: null, at: 0 });
const pen = (w, p, flag, { forced = false, justify = false, hy = false, word = -1, at = 0 } = {}) => ({
  type: 'pen', w, st: 0, sh: 0, p, flag, forced, justify, hy, word, from: 0, to: null, at,
});
const FORCED = { forced: true };
const FORCED_JUSTIFIED = { forced: true, justify: true };

function itemsOf(E, words, sw, shrinkW, hyphenate) {
  const items = [];
  const shapes = new Map();
  // Items are only read once made: the paragraph's spaces share one.
  const space = glue(sw, sw * STRETCH, shrinkW);
  const fillEnd = () => {
    items.push(glue(0, FILL, 0));
    items.push(pen(0, -INF, false, FORCED));
  };
  words.forEach((w, j) => {
    if (w.newline) {
      fillEnd();
      return;
    }
    const prev = items[items.length - 1];
    if (prev && prev.type === 'box') {
      if (w.spaceBefore) items.push(space);
      else {
        // A break after a dash or slash; after a hyphen it counts as one.
        const dashed = /-$/.test(lastText(words[j - 1]));
        items.push(pen(0, dashed ? HYPHEN_PENALTY : 0, dashed));
      }
    }
    const shape = hyphenate && !w.breakAfter ? hyphenPointsOf(E, w) : null;
    const tail = lastLetterSize(w);
    if (!shape) {
      const l = lettersOf(w.segs) - tail;
      const g = glyphsWidth(w.segs) * EXPAND;
      items.push(box(w.width, l * LETTER_STRETCH + g, l * LETTER_SHRINK + g, j, 0, null));
      // A line that must end here, still justified.
      if (w.breakAfter && j < words.length - 1) items.push(pen(0, -INF, false, FORCED_JUSTIFIED));
      return;
    }
    shapes.set(j, shape);
    const { points } = shape;
    let used = 0;
    let usedL = 0;
    // Pieces are measured straight from the letters' segment (the word is
    // rebuilt only where a line really breaks inside it).
    const seg = w.segs[shape.li];
    let before = 0;
    let beforeL = 0;
    const beforeG = glyphsWidth(w.segs.slice(0, shape.li));
    for (let k = 0; k < shape.li; k++) {
      before += w.segs[k].w;
      beforeL += lettersOf([w.segs[k]]);
    }
    let usedG = 0;
    points.forEach((p, k) => {
      const from = k === 0 ? 0 : points[k - 1];
      const text = k === 0 ? shape.lead + shape.core.slice(0, p) : shape.core.slice(from, p);
      const n = charCount(text);
      const glyphs = measure(seg.f, text, seg.size);
      const width = glyphs + seg.track * n + (k === 0 ? before : 0);
      const l = n * seg.size + (k === 0 ? beforeL : 0);
      const g = (glyphs + (k === 0 ? beforeG : 0)) * EXPAND;
      used += width;
      usedL += l;
      usedG += g;
      items.push(box(width, l * LETTER_STRETCH + g, l * LETTER_SHRINK + g, j, from, p));
      items.push(pen(shape.hyphenW, HYPHEN_PENALTY, true, { hy: true, word: j, at: p }));
    });
    const rest = lettersOf(w.segs) - usedL - tail;
    const restG = Math.max(0, glyphsWidth(w.segs) * EXPAND - usedG);
    items.push(box(w.width - used, rest * LETTER_STRETCH + restG, rest * LETTER_SHRINK + restG, j, points[points.length - 1], null));
  });
  fillEnd();
  return { items, shapes, hyphens: hyphenate };
}

function lastText(word) {
  const segs = word?.segs || [];
  return segs.length ? segs[segs.length - 1].t : '';
}

// The best breaks for one tolerance (the chain of break nodes), or null
// when no set of breaks keeps every line within it. With `count`, the best
// breaks that make exactly that many lines: the search then keeps the best
// node for every line number, and a last line of one short word is refused.
function search(items, avail, tolerance, hyphens, count = 0) {
  const n = items.length;
  const sumW = new Float64Array(n + 1);
  const sumSt = new Float64Array(n + 1);
  const sumSh = new Float64Array(n + 1);
  for (let i = 0; i < n; i++) {
    const it = items[i];
    const g = it.type === 'glue' || it.type === 'box';
    sumW[i + 1] = sumW[i] + (g ? it.w : 0);
    sumSt[i + 1] = sumSt[i] + (g ? it.st : 0);
    sumSh[i + 1] = sumSh[i] + (g ? it.sh : 0);
  }
  // Glue before each item, to tell a one-word line.
  const sumGlue = new Int32Array(n + 1);
  for (let i = 0; i < n; i++) sumGlue[i + 1] = sumGlue[i] + (items[i].type === 'glue' ? 1 : 0);
  // A line after break b begins at the next box (glue and penalties at a
  // break are dropped), or at the next forced end for an empty line.
  const after = (b) => {
    let i = b + 1;
    while (i < n && items[i].type !== 'box' && !items[i].forced) i++;
    return i;
  };
  // Break nodes all have the same fields, in the same order.
  let active = [{ at: -1, start: after(-1), line: 0, fit: 1, run: 0, total: 0, prev: null, flag: false, r: 0 }];
  // The best new node at this break for each fitness class, run of
  // hyphens and line (or kind of line), by a number made of the three.
  const next = new Map();
  for (let i = 0; i < n; i++) {
    const it = items[i];
    let legal = false;
    if (it.type === 'pen') legal = hyphens || !it.hy;
    else if (it.type === 'glue') legal = it.st < FILL && i > 0 && items[i - 1].type === 'box';
    if (!legal) continue;
    const penalty = it.type === 'pen' ? it.p : 0;
    const extra = it.type === 'pen' ? it.w : 0;
    const forced = Boolean(it.forced);
    const flag = Boolean(it.flag);
    next.clear();
    let start = -1;
    // The nodes that stay active are kept in place, in order.
    let kept = 0;
    for (let k = 0; k < active.length; k++) {
      const a = active[k];
      const width = avail(a.line);
      const natural = sumW[i] - sumW[a.start] + extra;
      const st = sumSt[i] - sumSt[a.start] + (forced && !it.justify ? FILL : 0);
      const sh = sumSh[i] - sumSh[a.start];
      let r = 0;
      if (natural < width - EPS) r = st > 0 ? (width - natural) / st : Infinity;
      else if (natural > width + EPS) r = sh > 0 ? (width - natural) / sh : -Infinity;
      // From a node whose line is already too long no later break can be reached.
      if (r >= -1 - EPS && !forced) active[kept++] = a;
      if (r < -1 - EPS) continue;
      const b = badnessOf(Math.max(r, -1));
      if (b > tolerance && !it.justify) continue;
      const run = it.hy ? a.run + 1 : 0;
      // Never three hyphenated lines in a row.
      if (run > 2) continue;
      let d = demeritsOf(b, penalty);
      if (flag && a.flag) d += DOUBLE_HYPHEN;
      const fit = fitnessOf(r);
      if (Math.abs(fit - a.fit) > 1) d += ADJ_DEMERITS;
      if (forced && a.flag) d += FINAL_HYPHEN;
      // A paragraph set to a count of lines must not end on a lone short word.
      // (Worked out for every paragraph's end, counted or not, so that the
      // search has met these sums before its first counted paragraph.)
      if (i === n - 1 && sumGlue[i] - sumGlue[a.start] <= 1 && natural < width / 4 && count) continue;
      const total = a.total + d;
      const line = a.line + 1;
      if (count && line > count) continue;
      const key = ((count ? line : Math.min(line, avail.steady)) * 4 + fit) * 3 + run;
      const best = next.get(key);
      if (!best || total < best.total) {
        if (start < 0) start = after(i);
        next.set(key, { at: i, start, line, fit, run, total, prev: a, flag, r });
      }
    }
    active.length = kept;
    if (forced) {
      // After a forced end only the best way to reach it goes on (the best
      // for each line count when counting), as a fresh start.
      const best = new Map();
      for (const node of next.values()) {
        const k = count ? node.line : 0;
        if (!best.has(k) || node.total < best.get(k).total) best.set(k, node);
      }
      if (!best.size) return null;
      // Written out like every other node (a copy made by spreading has a
      // shape of its own), in a list made like the first one.
      active = [];
      for (const node of best.values()) {
        active.push({ at: node.at, start: node.start, line: node.line, fit: 1, run: 0, total: node.total, prev: node.prev, flag: false, r: node.r });
      }
      continue;
    }
    for (const node of next.values()) active.push(node);
    if (!active.length) return null;
  }
  const end = active.find((a) => a.at === n - 1 && (!count || a.line === count));
  if (!end) return null;
  const breaks = [];
  for (let node = end; node && node.at >= 0; node = node.prev) breaks.unshift(node);
  return breaks;
}

/**
 * Breaks justified words into lines by total fit. `avail(n)` is the width
 * of line n and `avail.steady` the first line number from which every
 * line has the same width; `sw` the natural space and `shrinkW` how far a
 * space may shrink. Returns the lines ({words, last, hyphen, avail,
 * ratio, demerits: the total up to and including the line}), or null when
 * the paragraph cannot be set this way (a word wider than its line).
 *
 * `looseness` (a whole number, default 0) asks for the best breaks with
 * that many lines more (or fewer, when negative) than the best breaks
 * have, within the tolerance those were found in (a paragraph set whole-
 * worded in the strictest pass: within the next, still whole-worded), and
 * never ending on a lone short word: the page builder
 * uses it to make a paragraph a line longer or shorter so that a spread
 * ends level. Null when no such setting exists. `best`, the lines of the
 * best setting when they are known, spares finding them again.
 */
export function breakOptimum(E, words, { avail, sw, shrinkW, looseness = 0, best = null }) {
  const hyphenate = E.hyphOn !== false;
  const passes = hyphenate
    ? [[TOLERANCES[0], false], [TOLERANCES[1], true], [TOLERANCES[2], true], [TOLERANCES[3], true]]
    : [[TOLERANCES[0], false], [TOLERANCES[2], false], [TOLERANCES[3], false]];
  // The paragraph is first tried whole-worded; the hyphenation points of
  // its words are looked up only when that fails.
  let built = itemsOf(E, words, sw, shrinkW, false);
  let breaks = null;
  let pass = 0;
  if (looseness && best?.length && best[0].pass !== undefined) {
    // The best setting is known (its lines): only its pass is needed.
    pass = best[0].pass;
    if (passes[pass][1]) built = itemsOf(E, words, sw, shrinkW, true);
    breaks = best;
  } else {
    for (const [tolerance, hyphens] of passes) {
      if (hyphens && !built.hyphens) built = itemsOf(E, words, sw, shrinkW, true);
      breaks = search(built.items, avail, tolerance, hyphens);
      if (breaks) break;
      pass++;
    }
  }
  if (breaks && looseness) {
    const count = breaks.length + looseness;
    breaks = null;
    // Within the tolerance of the pass that set the paragraph; a paragraph
    // set whole-worded in the strictest pass (which seldom has room for a
    // line more or less) stays whole-worded within the next tolerance.
    const tries = [passes[pass]];
    if (pass === 0) tries.push([TOLERANCES[1], false]);
    for (const [tolerance, hyphens] of tries) {
      if (breaks || count < 1) break;
      breaks = search(built.items, avail, tolerance, hyphens, count);
    }
  }
  const { items, shapes } = built;
  if (!breaks) return null;
  const lines = [];
  let from = 0;
  for (const node of breaks) {
    const end = items[node.at];
    const isLast = Boolean(end.forced && !end.justify);
    const r = node.r;
    // The letters take their share of the line's slack (a last line is
    // only ever shrunk), never more than their limit: a looser line
    // widens its spaces.
    const share = r > 0 ? (isLast ? 0 : Math.min(r, 1)) : Math.max(r, -1);
    const letters = share * (r > 0 ? LETTER_STRETCH : LETTER_SHRINK);
    const expand = share * EXPAND;
    const line = lineRecord([], 0, isLast, Boolean(end.hy), avail(lines.length));
    line.ratio = r;
    line.demerits = node.total;
    line.pass = pass;
    line.letters = letters;
    line.expand = expand;
    // The boxes of one word on a line are consecutive: each run is the whole
    // word, or the piece of it between two breaks.
    let k = from;
    while (k < node.at) {
      const it = items[k];
      if (it.type !== 'box') {
        k++;
        continue;
      }
      let last = it;
      let m = k + 1;
      while (m < node.at && (items[m].type !== 'box' ? items[m].hy && items[m].word === it.word : items[m].word === it.word)) {
        if (items[m].type === 'box') last = items[m];
        m++;
      }
      const w = words[it.word];
      if (it.from === 0 && last.to === null) line.words.push(w);
      else {
        const built = hyphenSplit(E, w, shapes.get(it.word), it.from, last.to, last.to !== null);
        const piece = wordRecord(built.segs, built.width, it.from === 0 ? w.spaceBefore : false, last.to === null ? w.noSpaceAfter : false);
        piece.hyphen = last.to !== null;
        line.words.push(piece);
      }
      k = m;
    }
    lines.push(line);
    from = node.at + 1;
  }
  return lines;
}
