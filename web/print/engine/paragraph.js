// Setting a paragraph (with its drop or raised capital, first-line small
// capitals and the wrap of a picture beside it) and the display lines of
// headings and title pages.
import { DROP_INK } from '../../fonts/metrics.js';
import { face, measure } from './faces.js';
import { fam, segment } from './segments.js';
import { runsFromHTML } from './runs.js';
import { words } from './words.js';
import { copyWord, lineWithWords } from './records.js';
import { breakLines, drawLine } from './lines.js';
import { ensure, placeLines } from './pages.js';

/**
 * The ink of a drop cap letter in a family (the bold face's table when
 * bold): [left overhang, right overhang, depth below the baseline] in ems,
 * looked up by the letter's base character; [0, 0, 0] when not measured.
 */
export function dropInk(family, letter, bold) {
  const table = (bold && DROP_INK[`${family}-bold`]) || DROP_INK[family];
  const ch = String(letter || '');
  const entry = table && (table[ch.normalize('NFD')[0]] ?? table[ch]);
  return Array.isArray(entry) ? entry.map((v) => Number(v) || 0) : [0, 0, 0];
}

// The capital of a paragraph: its face and size, the room it takes from
// the first lines, and the maker of its text operation.
function capOf(E, run, size, lead) {
  const raised = run.dropLines === 0;
  const lines = raised ? 1 : run.dropLines || 3;
  const family = fam(E, 'drop');
  const bold = Boolean(E.style?.dropBold);
  const f = face(family, bold, false);
  const ds = raised ? 0.72 * size * 2.2 : lead * (lines - 1) + 0.72 * size;
  const fk = f.fk;
  const ratio = (fk.capHeight || 0.7 * fk.ascent) / fk.unitsPerEm;
  const capSize = ds / ratio;
  const text = run.text;
  const chars = [...text];
  const inkL = dropInk(family, chars[0], bold)[0] * capSize;
  const [, right, depth] = dropInk(family, chars[chars.length - 1], bold);
  const inkR = right * capSize;
  const inkD = depth * capSize;
  const dropW = measure(f, text, capSize) + inkL + inkR + size * (raised ? 0.06 : 0.25);
  const room = lead - 0.8 * size;
  const dropped = lines + (!raised && inkD > room ? 1 + Math.floor((inkD - room) / lead) : 0);
  const raise = raised ? ds - 0.72 * size : 0;
  const draw = (x, baseline) => ({ op: 'text', x: x + inkL, y: baseline + lead * (lines - 1), t: text, face: f.key, size: capSize });
  return { raised, lines, dropped, dropW, raise, draw, size: capSize, face: f };
}

/**
 * Sets a paragraph of markup at the current position and places its lines.
 * Options: `scale`, `base` (run style), `role`, `align`, `indent`, `left`,
 * `right`, `dropcap`, `firstLineCaps`, `nohyph`, `code`, `keepTogether`,
 * `noWidow`, `after`, `upper` (capitals throughout), `onFirst` (told the
 * page and baseline of the first line), `looseness` (set a line longer or
 * shorter than its best setting, when that can be done) and `vary` (tell
 * `E.onSet` what that would cost). Returns the lines (none for a paragraph
 * without words).
 */
export function paragraph(E, html, element, options = {}) {
  const o = options;
  const scale = o.scale ?? 1;
  const size = scale * E.size;
  const lead = scale * E.lead;
  const role = o.role || 'body';
  E.hyphOn = !(o.nohyph || o.code);
  const width = E.colW - (o.left || 0) - (o.right || 0);
  const wrapping = {};
  const wrap = E.wrap;
  if (wrap && wrap.page === E.page && E.y < wrap.bottom) {
    wrapping.wrapLines = Math.ceil((wrap.bottom - E.y) / lead - 1e-9);
    wrapping.wrapW = wrap.w;
    wrapping.wrapRight = Boolean(wrap.right);
  }
  const best = setOf(E, html, o, role, size, lead, width, wrapping, 0);
  const setWith = (looseness) => setOf(E, html, o, role, size, lead, width, wrapping, looseness, best.lines);
  let set = best;
  if (o.looseness) {
    const other = setWith(o.looseness);
    if (other.lines) set = other;
  }
  // The page builder may ask for this paragraph a line longer or shorter:
  // it is told what that would cost (the demerits and hyphenated lines it
  // adds to the best setting, and the ratio of its loosest line).
  if (o.vary && E.onSet && best.lines.length) {
    E.onSet({
      lines: best.lines.length,
      cost: (looseness) => {
        const hyph = E.hyphOn;
        E.hyphOn = !(o.nohyph || o.code);
        let other;
        try {
          other = setWith(looseness);
        } finally {
          E.hyphOn = hyph;
        }
        const a = other.lines?.[other.lines.length - 1]?.demerits;
        const b = best.lines[best.lines.length - 1].demerits;
        if (!Number.isFinite(a) || !Number.isFinite(b)) return null;
        return { demerits: a - b, hyphens: hyphensOf(other.lines) - hyphensOf(best.lines), loosest: loosestOf(other.lines) };
      },
    });
  }
  const { cap } = set;
  set.calls ??= set.lines.some(hasCall);
  const lines = set.calls ? withOwnCalls(set.lines) : set.lines;
  if (!lines.length) return [];
  let after = o.after || 0;
  if (cap) {
    lines[0].drop = cap.draw;
    if (lines.length < cap.dropped) after += (cap.dropped - lines.length) * lead;
    ensure(E, Math.max(cap.dropped, 2) * lead + cap.raise, element);
    E.y += cap.raise;
  }
  placeLines(E, lines, element, {
    x: o.left || 0, width, lead, size,
    keepTogether: Boolean(o.keepTogether), noWidow: o.noWidow !== false, onFirst: o.onFirst,
  });
  if (E.wrap && (E.wrap.page !== E.page || E.y >= E.wrap.bottom)) E.wrap = null;
  E.y += after;
  return lines;
}

const hyphensOf = (lines) => lines.reduce((n, line) => n + (line.hyphen ? 1 : 0), 0);
// The adjustment ratio of the loosest line stretched to the measure.
const loosestOf = (lines) => lines.reduce((r, line) => (line.last ? r : Math.max(r, line.ratio)), -1);

// Set paragraphs by their markup, then by the rest of their key, for the
// life of the page (two levels, so no long key is built for each look-up).
const SETS = new Map();
const SETS_MAX = 20000;

// A paragraph's set lines (null lines when the looseness asked for cannot
// be had). One set before with the same text, options and fonts is set
// the same way again: a re-layout after a small edit breaks only the
// paragraphs that changed.
function setOf(E, html, o, role, size, lead, width, wrapping, looseness, best = null) {
  const base = setKey(E, html, o, role, size, lead, width, wrapping);
  const key = base && looseness ? `${base}|${looseness}` : base;
  let set = key ? SETS.get(html)?.get(key) : undefined;
  if (set) {
    for (const ch of set.missing) E.missing.add(ch);
    return set;
  }
  const missing = E.missing;
  E.missing = new Set();
  try {
    set = breakParagraph(E, html, o, role, size, lead, width, wrapping, looseness, best);
    set.missing = [...E.missing];
  } finally {
    for (const ch of E.missing) missing.add(ch);
    E.missing = missing;
  }
  if (key) {
    if (SETS.size >= SETS_MAX) SETS.clear();
    if (!SETS.has(html)) SETS.set(html, new Map());
    SETS.get(html).set(key, set);
  }
  return set;
}

/**
 * The lines of a set paragraph for one placing: a line with footnote calls
 * is renumbered where it lands, so it is a copy (its words with calls and
 * their pieces copied too); the other lines are shared.
 */
export function withOwnCalls(lines) {
  return lines.map((line) => (hasCall(line) ? lineWithWords(line, line.words.map((w) => {
    if (!w.segs.some((seg) => seg.fn)) return w;
    const own = copyWord(w);
    own.segs = w.segs.map((seg) => segment(seg));
    return own;
  })) : line));
}

const hasCall = (line) => line.words.some((w) => w.segs.some((seg) => seg.fn));

/**
 * What a paragraph's lines depend on besides its own options: the fonts,
 * the language and hyphenation, the line breaking, the column and the
 * emoji pictures. Kept on the engine.
 */
export function engineKey(E) {
  if (E.setKey === undefined) {
    const m = E.model || {};
    E.setKey = JSON.stringify([E.fonts, m.lang, m.hyphenate, m.hyphenateCaps, m.lineBreaking, Boolean(E.hyph), E.colW, E.size, E.lead, Boolean(E.style?.dropBold), Object.keys(E.emoji || {}).sort().join(',')]);
  }
  return E.setKey;
}

function setKey(E, html, o, role, size, lead, width, wrapping) {
  if (typeof html !== 'string') return null;
  return `${engineKey(E)}|${JSON.stringify([o.base || null, Boolean(o.upper), Boolean(o.dropcap), Boolean(o.firstLineCaps), Boolean(o.nohyph), Boolean(o.code), role, size, lead, o.indent || 0, o.align || 'justify', width, wrapping])}`;
}

// Reads, measures and breaks a paragraph: its lines and its capital.
function breakParagraph(E, html, o, role, size, lead, width, wrapping, looseness = 0, best = null) {
  let runs = runsFromHTML(html, o.base || {});
  if (o.upper) runs = runs.map((r) => ({ ...r, text: r.text === '\n' ? r.text : r.text.toUpperCase() }));
  let cap = null;
  if (o.dropcap && runs[0]?.dropcap && runs[0].text.trim()) cap = capOf(E, runs.shift(), size, lead);
  let list = words(E, runs, role, size);
  if (!list.length) return { lines: [], cap };
  const lineOptions = {
    role, size, width,
    firstIndent: o.indent || 0,
    align: o.align || 'justify',
    dropLines: cap ? cap.dropped : 0,
    dropW: cap ? cap.dropW : 0,
    code: Boolean(o.code),
    ...wrapping,
  };
  if (o.firstLineCaps) {
    const caps = words(E, runs.map((r) => ({ ...r, smallcaps: true, track: 0.05 })), role, size);
    if (caps.length === list.length) {
      const hyph = E.hyphOn;
      E.hyphOn = false;
      const k = breakLines(E, caps, { ...lineOptions, fill: true })[0]?.words.length || 0;
      E.hyphOn = hyph;
      list = caps.slice(0, k).concat(list.slice(k));
      // The first line is exactly the words in small capitals: nothing of
      // the next word (not even a hyphenated piece) may join them.
      if (k > 0 && k < list.length) {
        list[k - 1] = copyWord(list[k - 1]);
        list[k - 1].breakAfter = true;
      }
    }
  }
  return { lines: breakLines(E, list, { ...lineOptions, looseness, best }), cap };
}

/**
 * Sets display lines (headings, title pages, part pages, contents
 * headings): never hyphenated, made smaller (down to half the size) when a
 * word is wider than the room. Options: `size`, `role`, `bold`, `italic`,
 * `upper`, `smallcaps`, `track`, `align`, `widthFactor`, `leadFactor`,
 * `rgb` (the colour of the text). Returns the number of lines set.
 */
export function centerText(E, text, element, options = {}) {
  const o = options;
  let size = o.size ?? E.size;
  const role = o.role || 'head';
  const align = o.align || 'center';
  const widthFactor = o.widthFactor ?? 1;
  const leadFactor = o.leadFactor ?? 1.25;
  const t = o.upper ? String(text ?? '').toUpperCase() : String(text ?? '');
  const track = o.track ?? (o.upper ? 0.14 : o.smallcaps ? 0.06 : 0);
  const run = { text: t };
  if (o.bold) run.bold = true;
  if (o.italic) run.italic = true;
  if (o.smallcaps) run.smallcaps = true;
  if (track) run.track = track;
  const room = E.colW * widthFactor;
  let list = words(E, [run], role, size);
  const widest = list.reduce((m, w) => Math.max(m, w.width), 0);
  if (widest > room) {
    size *= Math.max(0.5, (room / widest) * 0.98);
    list = words(E, [run], role, size);
  }
  E.hyphOn = false;
  const lines = breakLines(E, list, { role, size, width: room, align, track });
  const lead = size * leadFactor;
  for (const line of lines) {
    ensure(E, lead, element);
    const from = E.page.ops.length;
    drawLine(E, E.page.ops, line, E.page.x + E.colW * (1 - widthFactor) / 2, E.y + 0.8 * lead, room);
    if (o.rgb) for (let i = from; i < E.page.ops.length; i++) E.page.ops[i].rgb = o.rgb;
    E.y += lead;
  }
  return lines.length;
}
