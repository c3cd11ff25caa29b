// Placing set lines on pages: the engine's page geometry, new pages and
// their sides, and lines placed with orphan and widow control. A line that
// carries footnote calls asks `E.addNotes` (installed by the notes module)
// before it is placed; a page that is left draws its notes with
// `E.drawNotes`, and a new page takes the notes carried over with
// `E.takeCarried`.
import { drawLine } from './lines.js';

/** The engine's geometry from the model, in points (y downwards from the top of the trim). */
export function engineGeometry(model) {
  const W = model.trim.w * 72;
  const H = model.trim.h * 72;
  const m = model.margins;
  const size = model.fontSize;
  const lead = model.leading;
  return {
    W,
    H,
    BLEED: model.bleed > 0 ? model.bleed : 9,
    top: m.top * 72,
    bottom: H - m.bottom * 72,
    inside: m.inside * 72,
    outside: m.outside * 72,
    colW: W - (m.inside + m.outside) * 72,
    size,
    lead,
    fnSize: 0.82 * size,
    fnLead: 0.8 * lead,
    fnGap: 1.1 * lead,
    // What the space above the notes may give on a page running long, so
    // that a note begins under its call rather than the spread end short.
    fnGive: 0.2 * lead,
  };
}

/** The height the footnotes of a page take from its text area. */
export function footnoteHeight(E, page = E.page) {
  const lines = (page?.fn || []).reduce((n, note) => n + note.lines.length, 0);
  return lines ? E.fnGap - (page.fnTight ? E.fnGive : 0) + lines * E.fnLead : 0;
}

/**
 * The foot of a page's text area: one line lower on the pages of a spread
 * that runs one line long, notes and all.
 */
export function footOf(E, page) {
  return E.bottom + (page?.long ? E.lead : 0);
}

/**
 * The lowest y the top of a line box may reach on the current page: above
 * its notes, one line lower on a page that runs long.
 */
export function limit(E) {
  const notes = footnoteHeight(E);
  // A page with notes may be cut short (its notes still end at the foot)
  // so that the page after it ends full.
  const usual = footOf(E, E.page) + 0.22 * E.lead - notes;
  const cut = E.cuts?.get(E.pages.length - 1);
  return cut === undefined ? usual : Math.min(usual, cut);
}

/**
 * Asked of the layout when a page without notes would end short: a page
 * with notes before it (`page`, its index) ends its text at `end` instead,
 * higher above its notes, which still end at the foot, so that the text
 * after it moves down and the short page ends full. Thrown to the block
 * loop, which lays the text out again from before that point.
 */
export class Reflow extends Error {
  constructor(page, end) {
    super('reflow');
    this.page = page;
    this.end = end;
  }
}

/**
 * Thrown to the block loop when a page without notes would end short and
 * no page of notes before it can make room: the loop may set a paragraph
 * on that spread a line longer or shorter (`E.canLoosen` says whether it
 * has one to try) and lay the text out again from before it.
 */
export class Uneven extends Error {
  constructor(page) {
    super('uneven');
    this.page = page;
  }
}

/**
 * True when a finished page (by its index) ends on its foot: no further
 * line would have fitted below its text. Pages with notes end at the foot
 * with their notes, and blank and picture pages have no text to end.
 */
export function endsFull(E, index) {
  const page = E.pages[index];
  if (!page || page.blank || page.picture || page.fn.length) return true;
  const usual = footOf(E, page) + 0.22 * E.lead;
  const cut = E.cuts?.get(index);
  const foot = cut === undefined ? usual : Math.min(usual, cut);
  return page.end !== undefined && page.end + E.lead > foot + 0.5;
}

/** True when nothing has been set on the current page yet (the position is at its top). */
export function atTop(E) {
  return !E.page || E.y <= E.top + 0.5;
}

/**
 * Starts a new page (after the current page's footnotes are drawn, and
 * where its text ended kept as its `end`): it belongs to `element` (or to
 * none), its side follows from its position, its text column from its
 * side. A page that is not blank takes the footnotes carried over from
 * earlier pages.
 */
export function newPage(E, element, { first = false, blank = false, picture = false } = {}) {
  if (E.page) E.page.end = E.y;
  // A trial layout is judged as soon as the page it was for is finished.
  if (E.trial && E.judge && E.pages.length - 1 === E.trial.page) E.judge(false);
  if (E.page && E.drawNotes) E.drawNotes(E.page);
  const side = E.pages.length % 2 === 0 ? 'recto' : 'verso';
  const page = {
    ops: [],
    el: element && Number.isInteger(element.index) ? element.index : -1,
    first,
    blank,
    picture,
    side,
    x: side === 'recto' ? E.inside : E.outside,
    fn: [],
    fnCount: 0,
    fnDone: false,
    fnTight: false,
    // Set as the page fills and is finished; named here so that every
    // page keeps one shape.
    fnIds: null,
    lastCall: undefined,
    long: false,
    end: undefined,
    figures: null,
    frame: undefined,
    white: false,
    label: undefined,
  };
  // The recto facing a verso that runs long runs long too: a spread ends level.
  const prev = E.pages[E.pages.length - 1];
  if (side === 'recto' && prev?.side === 'verso' && prev.long && !blank) page.long = true;
  E.pages.push(page);
  E.page = page;
  E.y = E.top;
  if (!blank && E.takeCarried) E.takeCarried(page);
  return page;
}

/** Adds a blank page (to make the next page fall on the other side). */
export function blankPage(E) {
  return newPage(E, null, { blank: true });
}

/** True when the next page to be added would be a recto. */
export const nextIsRecto = (E) => E.pages.length % 2 === 0;

/** Adds a blank page when the next page would be a verso. */
export function startOnRight(E) {
  if (!nextIsRecto(E)) blankPage(E);
}

/** Goes to a new page of the element when `height` does not fit below the position. */
export function ensure(E, height, element) {
  if (!E.page || E.y + height > limit(E) + 0.5) newPage(E, element);
}

/**
 * Moves the operations of a list from index `from` on down by `dy`
 * (every kind: text baselines, rules, pictures, boxes, shapes, clips).
 */
export function shiftOps(ops, from, dy) {
  if (!dy) return;
  for (let i = from; i < ops.length; i++) {
    const o = ops[i];
    if (o.op === 'line') {
      o.y1 += dy;
      o.y2 += dy;
    } else if (o.op === 'shape') o.cy += dy;
    else o.y += dy;
    if (o.clip) o.clip = { ...o.clip, y: o.clip.y + dy };
  }
}

/**
 * Records a line that no page could hold: the element's id and the page
 * (its index) in the engine's `unplaced` list, with the start of its text.
 */
export function unplaced(E, element, line) {
  if (!E.unplaced) E.unplaced = [];
  const text = (line?.words || []).map((w) => w.segs.map((s) => s.t || '').join('')).join(' ').slice(0, 40);
  E.unplaced.push({ element: element?.id ?? null, page: E.pages.length - 1, text });
}

const callsOf = (line) => {
  const ids = [];
  for (const w of line.words) for (const s of w.segs) if (s.fn) ids.push(s.fn);
  return ids;
};

// Whether the current page may run one line long: no picture wrapped
// beside the text, not already long. Its notes, if any, move down with it.
function mayRunLong(E) {
  const page = E.page;
  return Boolean(page) && !page.long && !page.blank && !page.picture && !(E.wrap && E.wrap.page === page);
}

// The baseline of the last line of a full page.
function fullBaseline(E) {
  const lines = Math.floor((E.bottom + 0.22 * E.lead - E.top + 0.5) / E.lead);
  return E.top + 0.78 * E.lead + (lines - 1) * E.lead;
}

/**
 * Draws a set line (one without note calls, which are renumbered where
 * they land) by copying the operations it was drawn with before, moved to
 * its new place: a layout after a small edit draws most lines again.
 */
function drawAgain(E, ops, line, x, baseline, width) {
  let drawn = line.drawn;
  if (!drawn || drawn.width !== width) {
    drawn = { width, ops: drawLine(E, [], line, 0, 0, width) };
    line.drawn = drawn;
  }
  for (const op of drawn.ops) ops.push(moveBy({ ...op }, x, baseline));
}

// Moves a text, rule or picture operation by (dx, dy), in place.
function moveBy(o, dx, dy) {
  if (o.op === 'line') {
    o.x1 += dx;
    o.x2 += dx;
    o.y1 += dy;
    o.y2 += dy;
  } else {
    o.x += dx;
    o.y += dy;
  }
  return o;
}

/**
 * Evens a spread whose recto would end a line short: the recto's first
 * line (plain body text) goes to the foot of the full verso before it, one
 * line long, the rest of the recto moves up a line, and both pages run a
 * line long. False (and nothing changed) when the spread does not allow it.
 */
export function moveFirstLineBack(E) {
  const page = E.page;
  const verso = E.pages[E.pages.length - 2];
  if (!page || page.side !== 'recto' || page.first || !mayRunLong(E)) return false;
  // A recto with notes keeps its lines: the line going back could call one.
  if (page.fn.length || E.carried?.some((c) => c.from === page)) return false;
  // A trial layout must stay undoable back to where it began.
  if (E.trial && E.pages.length - 1 < E.trial.floor) return false;
  if (!verso || verso.side !== 'verso' || verso.blank || verso.picture || verso.long || verso.fn.length || verso.el !== page.el) return false;
  const text = (o) => o.op === 'text' && !o.deco && !o.fn;
  const versoLast = Math.max(...verso.ops.filter(text).map((o) => o.y));
  // The verso is full: no further line fits below its last (an opening
  // page's text, set below its heading, may sit a little above the foot).
  if (!(versoLast + E.lead > E.bottom + 0.5 && versoLast < fullBaseline(E) + 0.5)) return false;
  if (verso.ops.some((o) => o.op !== 'text' && o.op !== 'line' && o.op !== 'image')) return false;
  // The recto holds only lines of text, its first at the top, in the body size.
  const first = E.top + 0.78 * E.lead;
  if (page.ops.some((o) => o.op !== 'text' && o.op !== 'line' && o.op !== 'image')) return false;
  const band = (o) => (o.op === 'line' ? Math.min(o.y1, o.y2) : o.op === 'image' ? o.y + o.h : o.y) <= first + 0.3 * E.lead;
  const moved = page.ops.filter(band);
  const rest = page.ops.filter((o) => !band(o));
  if (!moved.some(text) || moved.some((o) => o.op === 'text' && (o.size > E.size + 0.01 || o.y < first - 0.6 * E.lead))) return false;
  // Neither a paragraph's first line alone at the verso's foot nor its last
  // line alone at the recto's head.
  const rowAt = (ops, y) => ops.find((o) => o.row && Math.abs(o.y - y) < 0.3 * E.lead)?.row;
  if (rowAt(moved, first) === 'first' || rowAt(rest, first + E.lead) === 'last') return false;
  if (!rest.some(text)) return false;
  const dx = verso.x - page.x;
  const dy = versoLast + E.lead - first;
  for (const o of moved) verso.ops.push(moveBy(o, dx, dy));
  page.ops = rest;
  shiftOps(page.ops, 0, -E.lead);
  E.y -= E.lead;
  verso.long = true;
  page.long = true;
  // Both pages were rewritten in place: the recto's index tells how far
  // back the layout can no longer be undone.
  (E.backMoves ||= []).push(E.pages.length - 1);
  return true;
}

/**
 * Places set lines from the position down, page after page. Options: `x`
 * (offset in the column), `width` (default the column), `lead`, `size`,
 * `keepTogether`, `noWidow` (default true): a paragraph never leaves its
 * first line alone at the foot of a page, nor its last line alone at the
 * head of one. When avoiding the one would cause the other (three lines
 * with room for two), the paragraph moves on whole.
 */
export function placeLines(E, lines, element, options = {}) {
  const o = { x: 0, width: E.colW, lead: E.lead, size: E.size, keepTogether: false, noWidow: true, ...options };
  const lead = o.lead;
  if (o.keepTogether && lines.length * lead <= E.bottom - E.top) ensure(E, lines.length * lead, element);
  let i = 0;
  let guard = 0;
  while (i < lines.length) {
    if (!E.page) newPage(E, element);
    const remaining = lines.length - i;
    let fit = Math.floor((limit(E) - E.y + 0.5) / lead);
    if (fit <= 0) {
      if (++guard > 2) {
        // Not even a fresh page has room for it: drawing it would run below
        // the text area or over the notes, so it is left out and reported.
        unplaced(E, element, lines[i]);
        guard = 2;
        i++;
        continue;
      }
      newPage(E, element);
      continue;
    }
    if (o.noWidow && fit < remaining) {
      // Rather than end a page a line short, a verso runs a line long (its
      // recto follows), and a recto takes its first line back to a full
      // verso so that both run long: the pages of a spread end level.
      const lone = fit === 1 && remaining >= 2 && i === 0 && !atTop(E);
      const widow = remaining - fit === 1 && remaining >= 3 && fit >= 2;
      if (lone || widow) {
        if (E.page.side === 'verso' && mayRunLong(E) && (widow || remaining === 2 || remaining >= 4)) {
          E.page.long = true;
          continue;
        }
        if (E.page.side === 'recto' && moveFirstLineBack(E)) continue;
      }
      if (fit === 1 && remaining >= 2 && i === 0 && !atTop(E)) {
        endsShort(E, lead);
        newPage(E, element);
        continue;
      }
      if (remaining - fit === 1 && remaining >= 3 && fit >= 2) {
        fit--;
        // One line left at the foot would be the paragraph's first alone.
        if (fit === 1 && i === 0 && !atTop(E)) {
          endsShort(E, lead);
          newPage(E, element);
          continue;
        }
      }
    }
    guard = 0;
    const upto = Math.min(lines.length, i + fit);
    // Where each line set on this page began, to take lines back.
    const placed = [];
    let pushed = false;
    // The line a verso was made long for, to undo that if it did not help.
    let longFor = null;
    for (; i < upto; i++) {
      const line = lines[i];
      const calls = (line.callIds ??= callsOf(line));
      if (calls.length && E.addNotes && !E.addNotes(line, calls, element, lead, o.noWidow && E.page.long)) {
        // Rather than send the call and the lines that keep it company on,
        // leaving the page short, a verso runs a line long (its recto
        // follows it) and the note tries again there.
        if (o.noWidow && E.page.side === 'verso' && mayRunLong(E)) {
          E.page.long = true;
          longFor = line;
          i--;
          continue;
        }
        // Still no room: the page keeps its usual depth.
        if (longFor === line) E.page.long = false;
        pushed = true;
        break;
      }
      const from = E.page.ops.length;
      placed.push({ ops: from, y: E.y, calls: calls.length > 0 });
      const baseline = E.y + 0.78 * lead;
      const x = E.page.x + o.x;
      if (calls.length) drawLine(E, E.page.ops, line, x, baseline, o.width);
      else drawAgain(E, E.page.ops, line, x, baseline, o.width);
      // The line's place in its paragraph, for evening spreads later.
      if (lines.length > 1 && E.page.ops[from] && (i === 0 || i === lines.length - 1)) E.page.ops[from].row = i === 0 ? 'first' : 'last';
      if (line.drop) E.page.ops.push(line.drop(x, baseline));
      if (i === 0 && o.onFirst) o.onFirst(E.page, baseline);
      E.y += lead;
      if (calls.length) E.page.lastCall = E.y;
      if (calls.length && i + 1 < upto && E.y + lead > limit(E) + 0.5) {
        i++;
        break;
      }
    }
    if (pushed && o.noWidow) i = keepCompany(E, lines, i, placed);
    if (i < lines.length) {
      endsShort(E, lead);
      newPage(E, element);
    }
  }
}

/**
 * A line whose note cannot begin on the page goes to the next one; the
 * lines before it on this page (`placed`, the last being line `i - 1`) are
 * taken back with it so that neither the paragraph's last line nor its
 * first is left alone. Returns the index of the first line that goes on.
 */
function keepCompany(E, lines, i, placed) {
  let next = i;
  // Only lines without calls that do not begin the page are taken back.
  const free = () => placed.length > 0 && !placed[placed.length - 1].calls && placed[placed.length - 1].y > E.top + 0.5;
  const takeBack = () => {
    const at = placed.pop();
    E.page.ops.length = at.ops;
    E.y = at.y;
    next--;
  };
  // A drop cap spans the first lines: its paragraph is not split again here.
  if (lines[0].drop && placed.length === next) return next;
  if (next === lines.length - 1 && next >= 1 && free()) takeBack();
  if (next === 1 && placed.length === 1 && free()) takeBack();
  return next;
}

// A page without notes that would end short (a note call, a widow or an
// orphan sends its last lines on): first a page of notes before it may
// make room, else a paragraph on its spread may take a line more or less.
function endsShort(E, lead) {
  const page = E.page;
  const lines = Math.floor((limit(E) - E.y + 0.5) / E.lead);
  if (lines < 1 || lead !== E.lead || page.fn.length || E.carried?.some((c) => c.from === page)) return;
  askReflow(E, lines);
  const at = E.pages.length - 1;
  if (E.canLoosen && E.canLoosen(at)) throw new Uneven(at);
}

// Asks the nearest page before the current one in the same element that
// has notes to end `lines` lines earlier instead: the text between moves
// down and this page ends full.
function askReflow(E, lines) {
  const page = E.page;
  // A trial of a looser paragraph is judged as it falls.
  if (!E.canReflow || E.trial) return;
  for (let q = E.pages.length - 2; q >= Math.max(0, E.pages.length - 4); q--) {
    const prev = E.pages[q];
    if (prev.el !== page.el || prev.blank || prev.picture) return;
    if (!prev.fn.length) continue;
    // Where its text must now end, and the space that leaves over its notes.
    const end = prev.end - lines * E.lead;
    // Its notes stay with it: the line calling the last of them stays too.
    if (end < (prev.lastCall || 0) - 0.5) return;
    const gap = (footOf(E, prev) + 0.22 * E.lead - footnoteHeight(E, prev) - end) / E.lead;
    if (gap <= MOST_CUT + 0.5 && E.canReflow(q, end)) throw new Reflow(q, end);
    return;
  }
}

// The most lines of space a page with notes leaves over them for the pages after it.
const MOST_CUT = 3;
