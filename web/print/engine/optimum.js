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

// A paragraph's items are kept column by column, in one set of columns
// that every paragraph uses in turn (a paragraph is broken to the end
// before the next is begun) and that grows for a longer one: a book has
// hundreds of thousands of items, read by every search, and as objects
// they were most of what the breaker allocated.
const BOX = 0;
const GLUE = 1;
const PEN = 2;
// Bits of an item: a flagged (hyphen) break, a forced end, a forced end
// that still justifies its line, a hyphenation point.
const FLAGGED = 1;
const FORCED = 2;
const JUSTIFY = 4;
const HY = 8;

function columns(size) {
  return {
    n: 0,
    kind: new Uint8Array(size),
    bits: new Uint8Array(size),
    w: new Float64Array(size),
    st: new Float64Array(size),
    sh: new Float64Array(size),
    p: new Float64Array(size),
    // The word of a box or hyphenation point, and a box's piece of it: from
    // the break point `from` to the point `to` (-1: to the word's end).
    word: new Int32Array(size),
    from: new Int32Array(size),
    to: new Int32Array(size),
    // Running sums of the width, stretch and shrink of the boxes and glue,
    // and the count of glue, before each item (entry i + 1: up to item i):
    // every search of the paragraph measures its lines by them.
    sumW: new Float64Array(size + 1),
    sumSt: new Float64Array(size + 1),
    sumSh: new Float64Array(size + 1),
    sumGlue: new Int32Array(size + 1),
  };
}

let shared = columns(4096);

// Columns made by `make` twice as long as `cols` (`size` long), holding
// what those hold.
function doubled(cols, make, size) {
  const more = make(2 * size);
  for (const key of Object.keys(more)) if (ArrayBuffer.isView(more[key])) more[key].set(cols[key]);
  return more;
}

function grown(c) {
  const more = doubled(c, columns, c.kind.length);
  more.n = c.n;
  return more;
}

function itemsOf(E, words, sw, shrinkW, hyphenate) {
  let c = shared;
  c.n = 0;
  const shapes = new Map();
  const add = (kind, w, st, sh, p, bits, word, from, to) => {
    if (c.n === c.kind.length) shared = c = grown(c);
    const i = c.n++;
    c.kind[i] = kind;
    c.bits[i] = bits;
    c.w[i] = w;
    c.st[i] = st;
    c.sh[i] = sh;
    c.p[i] = p;
    c.word[i] = word;
    c.from[i] = from;
    c.to[i] = to;
    const g = kind !== PEN;
    c.sumW[i + 1] = c.sumW[i] + (g ? w : 0);
    c.sumSt[i + 1] = c.sumSt[i] + (g ? st : 0);
    c.sumSh[i + 1] = c.sumSh[i] + (g ? sh : 0);
    c.sumGlue[i + 1] = c.sumGlue[i] + (kind === GLUE ? 1 : 0);
  };
  const box = (w, st, sh, word, from, to) => add(BOX, w, st, sh, 0, 0, word, from, to);
  const fillEnd = () => {
    add(GLUE, 0, FILL, 0, 0, 0, -1, 0, -1);
    add(PEN, 0, 0, 0, -INF, FORCED, -1, 0, -1);
  };
  words.forEach((w, j) => {
    if (w.newline) {
      fillEnd();
      return;
    }
    if (c.n > 0 && c.kind[c.n - 1] === BOX) {
      if (w.spaceBefore) add(GLUE, sw, sw * STRETCH, shrinkW, 0, 0, -1, 0, -1);
      else {
        // A break after a dash or slash; after a hyphen it counts as one.
        const dashed = /-$/.test(lastText(words[j - 1]));
        add(PEN, 0, 0, 0, dashed ? HYPHEN_PENALTY : 0, dashed ? FLAGGED : 0, -1, 0, -1);
      }
    }
    const shape = hyphenate && !w.breakAfter ? hyphenPointsOf(E, w) : null;
    const tail = lastLetterSize(w);
    if (!shape) {
      const l = lettersOf(w.segs) - tail;
      const g = glyphsWidth(w.segs) * EXPAND;
      box(w.width, l * LETTER_STRETCH + g, l * LETTER_SHRINK + g, j, 0, -1);
      // A line that must end here, still justified.
      if (w.breakAfter && j < words.length - 1) add(PEN, 0, 0, 0, -INF, FORCED | JUSTIFY, -1, 0, -1);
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
      box(width, l * LETTER_STRETCH + g, l * LETTER_SHRINK + g, j, from, p);
      add(PEN, shape.hyphenW, 0, 0, HYPHEN_PENALTY, FLAGGED | HY, j, 0, -1);
    });
    const rest = lettersOf(w.segs) - usedL - tail;
    const restG = Math.max(0, glyphsWidth(w.segs) * EXPAND - usedG);
    box(w.width - used, rest * LETTER_STRETCH + restG, rest * LETTER_SHRINK + restG, j, points[points.length - 1], -1);
  });
  fillEnd();
  return { items: c, shapes, hyphens: hyphenate };
}

function lastText(word) {
  const segs = word?.segs || [];
  return segs.length ? segs[segs.length - 1].t : '';
}

// Break nodes, column by column in one pool that every search uses in
// turn (numbered from 0 at its start, grown as needed): a book's searches
// make millions of them, and only those on the chosen chain are wanted
// afterwards. A node is its number: the item it breaks at (-1 for the
// paragraph's start), the item its line begins at, its line number,
// fitness class, run of hyphenated lines, total demerits, the node before
// it (-1), whether it breaks at a hyphen, and its line's ratio.
function nodePool(size) {
  return {
    at: new Int32Array(size),
    start: new Int32Array(size),
    line: new Int32Array(size),
    fit: new Uint8Array(size),
    run: new Uint8Array(size),
    total: new Float64Array(size),
    prev: new Int32Array(size),
    flag: new Uint8Array(size),
    r: new Float64Array(size),
  };
}

let pool = nodePool(4096);


// The best breaks for one tolerance (the chain of break nodes, as
// {at, line, total, r}), or null when no set of breaks keeps every line
// within it. With `count`, the best breaks that make exactly that many
// lines: the search then keeps the best node for every line number, and a
// last line of one short word is refused.
function search(items, avail, tolerance, hyphens, count = 0) {
  const { n, kind, bits, sumW, sumSt, sumSh, sumGlue } = items;
  let q = pool;
  let made = 0;
  const node = (at, start, line, fit, run, total, prev, flag, r) => {
    if (made === q.at.length) pool = q = doubled(q, nodePool, q.at.length);
    const k = made++;
    q.at[k] = at;
    q.start[k] = start;
    q.line[k] = line;
    q.fit[k] = fit;
    q.run[k] = run;
    q.total[k] = total;
    q.prev[k] = prev;
    q.flag[k] = flag ? 1 : 0;
    q.r[k] = r;
    return k;
  };
  // A line after break b begins at the next box (glue and penalties at a
  // break are dropped), or at the next forced end for an empty line.
  const after = (b) => {
    let i = b + 1;
    while (i < n && kind[i] !== BOX && !(bits[i] & FORCED)) i++;
    return i;
  };
  // The most lines a setting may have (compared at every node, counting
  // or not, so that the compiled search has met the comparison).
  const most = count > 0 ? count : Infinity;
  // The width of each line, read once: the same from line `steady` on.
  const steady = avail.steady;
  const widths = new Float64Array(steady + 1);
  for (let k = 0; k <= steady; k++) widths[k] = avail(k);
  let active = [node(-1, after(-1), 0, 1, 0, 0, -1, false, 0)];
  // The best new node at this break for each fitness class, run of
  // hyphens and line (or kind of line), by a number made of the three, in
  // the order the numbers were first met: a pair of lists emptied at each
  // break (clearing a map gives it a new table, at every break of a book).
  const nextKeys = [];
  const next = [];
  for (let i = 0; i < n; i++) {
    const type = kind[i];
    const mark = bits[i];
    let legal = false;
    if (type === PEN) legal = hyphens || !(mark & HY);
    else if (type === GLUE) legal = items.st[i] < FILL && i > 0 && kind[i - 1] === BOX;
    if (!legal) continue;
    const penalty = type === PEN ? items.p[i] : 0;
    const extra = type === PEN ? items.w[i] : 0;
    const forced = (mark & FORCED) !== 0;
    const flag = (mark & FLAGGED) !== 0;
    const justify = (mark & JUSTIFY) !== 0;
    const hy = (mark & HY) !== 0;
    nextKeys.length = 0;
    next.length = 0;
    let start = -1;
    // The nodes that stay active are kept in place, in order.
    let kept = 0;
    for (let k = 0; k < active.length; k++) {
      const a = active[k];
      const aLine = q.line[a];
      const aStart = q.start[a];
      const width = widths[aLine < steady ? aLine : steady];
      const natural = sumW[i] - sumW[aStart] + extra;
      const st = sumSt[i] - sumSt[aStart] + (forced && !justify ? FILL : 0);
      const sh = sumSh[i] - sumSh[aStart];
      let r = 0;
      if (natural < width - EPS) r = st > 0 ? (width - natural) / st : Infinity;
      else if (natural > width + EPS) r = sh > 0 ? (width - natural) / sh : -Infinity;
      // From a node whose line is already too long no later break can be reached.
      if (r >= -1 - EPS && !forced) active[kept++] = a;
      if (r < -1 - EPS) continue;
      const b = badnessOf(Math.max(r, -1));
      if (b > tolerance && !justify) continue;
      const run = hy ? q.run[a] + 1 : 0;
      // Never three hyphenated lines in a row.
      if (run > 2) continue;
      const aFlag = q.flag[a] === 1;
      let d = demeritsOf(b, penalty);
      if (flag && aFlag) d += DOUBLE_HYPHEN;
      const fit = fitnessOf(r);
      if (Math.abs(fit - q.fit[a]) > 1) d += ADJ_DEMERITS;
      if (forced && aFlag) d += FINAL_HYPHEN;
      // A paragraph set to a count of lines must not end on a lone short word.
      // (Worked out for every paragraph's end, counted or not, so that the
      // search has met these sums before its first counted paragraph.)
      if (i === n - 1 && sumGlue[i] - sumGlue[aStart] <= 1 && natural < width / 4 && count) continue;
      const total = q.total[a] + d;
      const line = aLine + 1;
      if (line > most) continue;
      const key = ((count ? line : Math.min(line, steady)) * 4 + fit) * 3 + run;
      const at = nextKeys.indexOf(key);
      if (at < 0 || total < q.total[next[at]]) {
        if (start < 0) start = after(i);
        const fresh = node(i, start, line, fit, run, total, a, flag, r);
        if (at < 0) {
          nextKeys.push(key);
          next.push(fresh);
        } else next[at] = fresh;
      }
    }
    active.length = kept;
    if (forced) {
      // After a forced end only the best way to reach it goes on (the best
      // for each line count when counting), as a fresh start.
      const lines = [];
      const best = [];
      for (const k of next) {
        const line = q.line[k];
        const key = count ? line : 0;
        const at = lines.indexOf(key);
        if (at < 0) {
          lines.push(key);
          best.push(k);
        } else if (q.total[k] < q.total[best[at]]) best[at] = k;
      }
      if (!best.length) return null;
      // In a list made like the first one (a list made by `map` has another
      // kind of elements, and the compiled search would be thrown away).
      active = [];
      for (const k of best) active.push(node(q.at[k], q.start[k], q.line[k], 1, 0, q.total[k], q.prev[k], false, q.r[k]));
      continue;
    }
    for (const k of next) active.push(k);
    if (!active.length) return null;
  }
  const end = active.find((a) => q.at[a] === n - 1 && (!count || q.line[a] === count));
  if (end === undefined) return null;
  const breaks = [];
  for (let k = end; k >= 0 && q.at[k] >= 0; k = q.prev[k]) breaks.unshift({ at: q.at[k], line: q.line[k], total: q.total[k], r: q.r[k] });
  return breaks;
}

// The best breaks of a paragraph, the passes tried in turn (first whole-
// worded: the hyphenation points of its words are looked up only when
// that fails): {built, breaks, pass}, or null.
function bestBreaks(E, words, avail, sw, shrinkW, passes) {
  let built = itemsOf(E, words, sw, shrinkW, false);
  let pass = 0;
  for (const [tolerance, hyphens] of passes) {
    if (hyphens && !built.hyphens) built = itemsOf(E, words, sw, shrinkW, true);
    const breaks = search(built.items, avail, tolerance, hyphens);
    if (breaks) return { built, breaks, pass };
    pass++;
  }
  return null;
}

// The best breaks with `looseness` lines more or fewer than the best ones
// (see `breakOptimum`), or null. Apart from `bestBreaks`, so that a first
// looser paragraph late in a book does not throw away the compiled code
// of every paragraph's breaking.
function looserBreaks(E, words, avail, sw, shrinkW, passes, looseness, best) {
  let found;
  if (best?.length && best[0].pass !== undefined) {
    // The best setting is known (its lines): only its pass is needed.
    const pass = best[0].pass;
    found = { built: itemsOf(E, words, sw, shrinkW, passes[pass][1]), breaks: best, pass };
  } else found = bestBreaks(E, words, avail, sw, shrinkW, passes);
  if (!found) return null;
  const count = found.breaks.length + looseness;
  if (count < 1) return null;
  // Within the tolerance of the pass that set the paragraph; a paragraph
  // set whole-worded in the strictest pass (which seldom has room for a
  // line more or less) stays whole-worded within the next tolerance.
  const tries = [passes[found.pass]];
  if (found.pass === 0) tries.push([TOLERANCES[1], false]);
  for (const [tolerance, hyphens] of tries) {
    const breaks = search(found.built.items, avail, tolerance, hyphens, count);
    if (breaks) return { built: found.built, breaks, pass: found.pass };
  }
  return null;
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
  const found = looseness ? looserBreaks(E, words, avail, sw, shrinkW, passes, looseness, best) : bestBreaks(E, words, avail, sw, shrinkW, passes);
  if (!found) return null;
  const { built, breaks, pass } = found;
  const { items, shapes } = built;
  const lines = [];
  let from = 0;
  const { kind, bits, word, to } = items;
  for (const node of breaks) {
    const end = bits[node.at];
    const isLast = (end & FORCED) !== 0 && !(end & JUSTIFY);
    const r = node.r;
    // The letters take their share of the line's slack (a last line is
    // only ever shrunk), never more than their limit: a looser line
    // widens its spaces.
    const share = r > 0 ? (isLast ? 0 : Math.min(r, 1)) : Math.max(r, -1);
    const letters = share * (r > 0 ? LETTER_STRETCH : LETTER_SHRINK);
    const expand = share * EXPAND;
    const line = lineRecord([], 0, isLast, (end & HY) !== 0, avail(lines.length));
    line.ratio = r;
    line.demerits = node.total;
    line.pass = pass;
    line.letters = letters;
    line.expand = expand;
    // The boxes of one word on a line are consecutive: each run is the whole
    // word, or the piece of it between two breaks.
    let k = from;
    while (k < node.at) {
      if (kind[k] !== BOX) {
        k++;
        continue;
      }
      const j = word[k];
      let last = k;
      let m = k + 1;
      while (m < node.at && word[m] === j && (kind[m] === BOX || (bits[m] & HY))) {
        if (kind[m] === BOX) last = m;
        m++;
      }
      const w = words[j];
      const start = items.from[k];
      const stop = to[last] < 0 ? null : to[last];
      if (start === 0 && stop === null) line.words.push(w);
      else {
        const built = hyphenSplit(E, w, shapes.get(j), start, stop, stop !== null);
        const piece = wordRecord(built.segs, built.width, start === 0 ? w.spaceBefore : false, stop === null ? w.noSpaceAfter : false);
        piece.hyphen = stop !== null;
        line.words.push(piece);
      }
      k = m;
    }
    lines.push(line);
    from = node.at + 1;
  }
  return lines;
}
