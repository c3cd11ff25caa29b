// The line breaker and the line setter. Justified paragraphs are broken by
// total fit (optimum.js); ragged ones, the "simple" setting and paragraphs
// that cannot be set that way are filled first-fit, letting the spaces of a
// justified line shrink by up to 22 %, hyphenating a word that does not
// fit when it may be, and repairing a short last line. Each line is then
// set into drawing operations with the spacing of its alignment.
import { measure } from './faces.js';
import { codePoints, monoSpace, segment, segWidth, spaceW } from './segments.js';
import { tryHyphenate } from './hyphenate.js';
import { breakOptimum, glyphsWidth, lastLetterSize } from './optimum.js';
import { lineRecord, wordRecord } from './records.js';

/** How far the spaces of a justified line may shrink, as a share of a space. */
export const SHRINK = 0.22;
/** The narrowest a word space may become in optimum-fit lines, in ems: a thin space. */
export const THIN = 1 / 6;
/** The line breaking methods of the print settings; the first is the default. */
export const LINE_BREAKING = ['optimum', 'simple'];
/** The most a pulled-down word may widen the spaces of the line it leaves, in spaces. */
export const RUNT_STRETCH = 0.6;

const EPS = 1e-6;

/** The gaps of a list of words: every word after the first that has a space before it. */
export function gapsOf(words) {
  let n = 0;
  for (let i = 1; i < words.length; i++) if (words[i].spaceBefore) n++;
  return n;
}

function naturalOf(words, sw) {
  let w = 0;
  for (const word of words) w += word.width;
  return w + gapsOf(words) * sw;
}

function wordOf(seg, { spaceBefore = false, noSpaceAfter = false } = {}) {
  return wordRecord([seg], seg.w, spaceBefore, noSpaceAfter);
}

// Cuts a single-segment word that is wider than the line: the longest
// start (with "-" unless it is code) that fits. Null when the word is to be
// set whole.
function cutWord(E, word, a, code) {
  const seg = word.segs[0];
  if (seg.emoji) return null;
  const chars = [...seg.t];
  const dash = code ? '' : '-';
  const widthOf = (k) => measure(seg.f, chars.slice(0, k).join('') + dash, seg.size) + seg.track * (k + dash.length);
  if (measure(seg.f, seg.t + dash, seg.size) <= a + EPS) return null;
  let k = chars.length;
  while (k > 1 && widthOf(k) > a + EPS) k--;
  if (k === chars.length) return null;
  const first = segment({ ...seg, t: chars.slice(0, k).join('') + dash, shy: undefined });
  first.w = segWidth(first);
  const rest = segment({ ...seg, t: chars.slice(k).join(''), shy: undefined });
  rest.w = segWidth(rest);
  return [
    wordOf(first, { spaceBefore: word.spaceBefore }),
    wordOf(rest, { noSpaceAfter: word.noSpaceAfter }),
  ];
}

/**
 * Breaks words into lines: by total fit when justified (unless the model's
 * `lineBreaking` is "simple" or the paragraph cannot be set so), else
 * first-fit. Options: `role`, `size`, `width`, `firstIndent`,
 * `align`, `dropLines`, `dropW`, `track` (added to the space), `wrapLines`,
 * `wrapW`, `wrapRight`, `code`, `fill` (first-fit whatever the setting: lines
 * as full as they go), `looseness` (lines more or fewer than the best
 * total-fit setting has; see breakOptimum: null when that cannot be done,
 * or when the paragraph is not set by total fit; `best`, the lines of its
 * best setting when known, spares finding them again). A word marked
 * `breakAfter` ends its line (which is still justified). Each line:
 * `words`, `natural`, `last`,
 * `avail`, `hyphen`, and for setting `sw`, `align`, `firstIndent`,
 * `indent`, `cut`.
 */
export function breakLines(E, words, options = {}) {
  const o = {
    role: 'body', size: E.size, width: E.colW, firstIndent: 0, align: 'justify',
    dropLines: 0, dropW: 0, track: 0, wrapLines: 0, wrapW: 0, wrapRight: false, code: false,
    ...options,
  };
  const sw = monoSpace(words) || spaceW(E, o.role, o.size, o.track);
  // The widths are read out of the options once: the options' shape varies
  // with the caller, and the line breaker asks this for every break.
  const { width, firstIndent, dropLines, dropW, wrapLines, wrapW } = o;
  const avail = (n) => width - (n === 0 ? firstIndent : 0) - (n < dropLines ? dropW : 0) - (n < wrapLines ? wrapW : 0);
  avail.steady = Math.max(1, o.dropLines, o.wrapLines);
  let lines = null;
  if (o.align === 'justify' && !o.code && !o.fill && E.model?.lineBreaking !== 'simple') {
    // Spaces shrink by up to 22 %, but never below a thin space.
    const shrinkW = Math.max(0, Math.min(SHRINK * sw, sw - THIN * o.size));
    lines = breakOptimum(E, words, { avail, sw, shrinkW, looseness: o.looseness || 0, best: o.best || null });
    if (lines) for (const ln of lines) ln.natural = naturalOf(ln.words, sw);
  }
  if (!lines && o.looseness) return null;
  if (!lines) lines = breakFirstFit(E, words, o, sw, avail);
  lines.forEach((ln, n) => {
    ln.sw = sw;
    ln.align = o.align;
    ln.firstIndent = o.firstIndent;
    const wrapped = n < o.wrapLines;
    ln.indent = (n === 0 ? o.firstIndent : 0) + (n < o.dropLines ? o.dropW : 0) + (wrapped && !o.wrapRight ? o.wrapW : 0);
    ln.cut = wrapped && o.wrapRight ? o.wrapW : 0;
  });
  return lines;
}

// First fit: each line takes as many words as fit, spaces shrinking by up
// to 22 % in justified text, with no limit to how far they stretch.
function breakFirstFit(E, words, o, sw, avail) {
  const shrink = o.align === 'justify' ? SHRINK : 0;
  const lines = [];
  let line = [];
  let lw = 0;
  let gaps = 0;
  let hyphRun = 0;
  const finishLine = (last = false, hyphen = false) => {
    lines.push(lineRecord(line, naturalOf(line, sw), last, hyphen, avail(lines.length)));
    line = [];
    lw = 0;
    gaps = 0;
  };
  const queue = words.slice();
  let i = 0;
  const putBack = (...ws) => {
    for (let k = ws.length - 1; k >= 0; k--) {
      if (i > 0) queue[--i] = ws[k];
      else queue.unshift(ws[k]);
    }
  };
  const add = (word, gap) => {
    if (line.length && gap) gaps++;
    line.push(word);
    lw += gap + word.width;
  };
  while (i < queue.length) {
    const w = queue[i++];
    if (w.newline) {
      finishLine(true);
      hyphRun = 0;
      continue;
    }
    const a = avail(lines.length);
    if (!line.length) {
      if (w.width <= a + EPS) {
        add(w, 0);
        if (w.breakAfter) finishLine();
        continue;
      }
      // An overfull word: its segments one by one, else hyphenated, else cut.
      if (w.segs.length > 1) {
        putBack(...w.segs.map((seg, k) => wordOf(seg, {
          spaceBefore: k === 0 ? w.spaceBefore : false,
          noSpaceAfter: k < w.segs.length - 1 ? true : w.noSpaceAfter,
        })));
        continue;
      }
      const hy = tryHyphenate(E, w, a);
      if (hy) {
        add(hy[0], 0);
        finishLine(false, true);
        putBack(hy[1]);
        continue;
      }
      const cut = cutWord(E, w, a, o.code);
      if (cut) {
        add(cut[0], 0);
        finishLine();
        putBack(cut[1]);
        continue;
      }
      add(w, 0);
      continue;
    }
    const gap = w.spaceBefore ? sw : 0;
    const spaces = gaps + (gap ? 1 : 0);
    const stretchable = spaces * sw * shrink;
    if (lw + gap + w.width <= a + stretchable + EPS) {
      add(w, gap);
      if (w.breakAfter) finishLine();
      continue;
    }
    if (hyphRun < 2) {
      const hy = tryHyphenate(E, w, a + stretchable - lw - gap);
      if (hy) {
        add(hy[0], gap);
        finishLine(false, true);
        putBack(hy[1]);
        hyphRun++;
        continue;
      }
    }
    hyphRun = 0;
    finishLine();
    putBack(w);
  }
  if (line.length) finishLine();
  if (lines.length) lines[lines.length - 1].last = true;
  repairLastLine(E, lines, o.width, sw);
  return lines;
}

// A last line of one short word: the hyphenated word above is set whole on
// it (when it fits there), or else the last word of the line above comes
// down to keep it company, when that leaves the line above no looser than
// RUNT_STRETCH spaces per gap.
function repairLastLine(E, lines, width, sw) {
  if (lines.length < 2) return;
  const last = lines[lines.length - 1];
  const prev = lines[lines.length - 2];
  // A line that ends at a forced break is the author's; nothing crosses it.
  if (prev.last) return;
  const runt = () => last.words.length === 1 && last.words[0].width < width / 4;
  if (runt() && prev.hyphen && prev.words.length >= 3) {
    const first = prev.words[prev.words.length - 1];
    const second = last.words[0];
    if (first.segs.length === 1 && second.segs.length === 1) {
      const seg = segment({ ...second.segs[0], t: first.segs[0].t.replace(/-$/, '') + second.segs[0].t, shy: undefined });
      seg.w = segWidth(seg);
      if (seg.w <= last.avail + EPS) {
        prev.words.pop();
        prev.hyphen = false;
        prev.natural = naturalOf(prev.words, sw);
        last.words = [wordOf(seg, { spaceBefore: first.spaceBefore, noSpaceAfter: second.noSpaceAfter })];
        last.natural = naturalOf(last.words, sw);
      }
    }
  }
  if (runt() && last.words[0].spaceBefore && prev.words.length >= 4 && !prev.hyphen) {
    const moved = prev.words.pop();
    const before = { prevNatural: prev.natural, lastWords: last.words };
    last.words = [moved, ...last.words];
    prev.natural = naturalOf(prev.words, sw);
    last.natural = naturalOf(last.words, sw);
    const gaps = gapsOf(prev.words);
    const keep = gaps >= 1 && (prev.avail - prev.natural) / gaps <= RUNT_STRETCH * sw && last.natural <= last.avail + EPS;
    if (!keep) {
      prev.words.push(moved);
      prev.natural = before.prevNatural;
      last.words = before.lastWords;
      last.natural = naturalOf(last.words, sw);
    }
  }
}

// The letters of some words, weighted by size: characters of text (not
// emoji, not room) times their size, but for the last of each word, after
// which the word space comes instead of letter spacing.
function lettersWidth(words) {
  let ems = 0;
  for (const word of words) {
    for (const seg of word.segs) if (!seg.emoji && !seg.gap && seg.t) ems += codePoints(seg.t) * seg.size;
    ems -= lastLetterSize(word);
  }
  return ems;
}

/**
 * Sets a line into drawing operations appended to `ops`: the line's left
 * edge is `x` (before its indent), its baseline `baseline`, its measure
 * `width`. Justified lines share out the difference between the usable
 * width and the natural width among their spaces (a last line only when it
 * is too wide); centred and right-aligned lines are placed in the usable
 * width.
 */
export function drawLine(E, ops, line, x, baseline, width) {
  const n = gapsOf(line.words);
  const usable = width - line.indent - line.cut;
  let space = line.sw;
  // Letter spacing in ems per character and the widening of the glyphs
  // (a share of their width) that a total-fit line gives its letters; the
  // spaces take the rest of the slack.
  const adjusted = line.align === 'justify' && (!line.last || line.natural > usable + 0.01);
  const ls = adjusted && line.letters ? line.letters : 0;
  const ex = adjusted && line.expand ? line.expand : 0;
  let spread = ls ? lettersWidth(line.words) * ls : 0;
  if (ex) for (const word of line.words) spread += glyphsWidth(word.segs) * ex;
  if (line.align === 'justify' && n > 0 && (!line.last || line.natural > usable + 0.01)) {
    space = line.sw + (usable - line.natural - spread) / n;
  }
  const sx = 1 + ex;
  let cx = x + line.indent;
  if (line.align === 'center') cx += (usable - line.natural) / 2;
  else if (line.align === 'right') cx += usable - line.natural;
  line.words.forEach((word, k) => {
    if (k > 0 && word.spaceBefore) cx += space;
    for (const seg of word.segs) {
      const text = !seg.emoji && !seg.gap && seg.t;
      const extra = ls && text ? ls * seg.size : 0;
      const wide = ex && text ? glyphsWidth([seg]) * ex : 0;
      const w = seg.w + wide + (extra ? extra * codePoints(seg.t) : 0);
      if (seg.emoji) {
        ops.push({ op: 'image', key: `emoji:${seg.emoji}`, x: cx + 0.03 * seg.size, y: baseline - seg.rise - 0.86 * seg.size, w: 1.06 * seg.size, h: 1.06 * seg.size });
      } else if (seg.track) {
        let tx = cx;
        for (const ch of seg.t) {
          const op = { op: 'text', x: tx, y: baseline - seg.rise, t: ch, face: seg.f.key, size: seg.size };
          if (wide) op.sx = sx;
          ops.push(op);
          tx += measure(seg.f, ch, seg.size) * (wide ? sx : 1) + seg.track + extra;
        }
      } else if (seg.t) {
        // A gap (a space the face lacks) is room only: no text, no face to embed.
        const op = { op: 'text', x: cx, y: baseline - seg.rise, t: seg.t, face: seg.f.key, size: seg.size };
        if (extra) op.ls = extra;
        if (wide) op.sx = sx;
        ops.push(op);
      }
      if (seg.u) ops.push({ op: 'line', x1: cx, y1: baseline + 0.12 * seg.size, x2: cx + w, y2: baseline + 0.12 * seg.size, w: 0.05 * seg.size });
      if (seg.s) ops.push({ op: 'line', x1: cx, y1: baseline - 0.28 * seg.size, x2: cx + w, y2: baseline - 0.28 * seg.size, w: 0.05 * seg.size });
      cx += w;
    }
    // No letter spacing after a word's last letter: the space follows it.
    if (ls) cx -= ls * lastLetterSize(word);
  });
  return ops;
}
