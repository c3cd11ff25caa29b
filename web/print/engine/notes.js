// Footnotes at the foot of the page: the markers, the notes a line brings
// onto its page (or carries on to later pages), the notes a new page takes
// over, and drawing a page's notes under their separator rule.
import { footOf, footnoteHeight } from './pages.js';
import { breakLines, drawLine, gapsOf } from './lines.js';
import { runsFromHTML } from './runs.js';
import { words } from './words.js';
import { segWidth } from './segments.js';
import { engineKey } from './paragraph.js';

/** The footnote symbols, used once, then doubled, tripled and so on. */
export const FOOT_SYMBOLS = Object.freeze(['*', '†', '‡', '§', '‖', '¶']);

const ROMAN = [[10, 'x'], [9, 'ix'], [5, 'v'], [4, 'iv'], [1, 'i']];

/**
 * The marker of the nth footnote (from 1) in a format: "1" decimal, "i"
 * lower-case roman, "a" letters (a … z, aa, ab …), "*" the symbols.
 */
export function footMarker(n, format) {
  if (format === '1') return String(n);
  if (format === 'i') {
    let out = '';
    let k = n;
    for (const [v, s] of ROMAN) while (k >= v) { out += s; k -= v; }
    return out;
  }
  if (format === 'a') {
    let out = '';
    for (let k = n; k > 0; k = Math.floor((k - 1) / 26)) out = String.fromCharCode(97 + ((k - 1) % 26)) + out;
    return out;
  }
  const s = FOOT_SYMBOLS[(n - 1) % FOOT_SYMBOLS.length];
  return s.repeat(Math.floor((n - 1) / FOOT_SYMBOLS.length) + 1);
}

const esc = (s) => String(s).replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);

/**
 * The set lines of a note with its marker, at the footnote size across the
 * column. A note set before with the same text, marker and fonts is set
 * the same way again (its lines are only read when they are drawn).
 */
export function noteLines(E, id, marker) {
  const html = `<sup>${esc(marker)}</sup>\u00a0${E.model.notes?.[id] ?? ''}`;
  const align = E.style.align === 'left' ? 'left' : 'justify';
  const key = `${engineKey(E)}|${E.fnSize}|${align}|${html}`;
  const known = NOTES.get(key);
  if (known) {
    for (const ch of known.missing) E.missing.add(ch);
    return known.lines;
  }
  const hyph = E.hyphOn;
  const missing = E.missing;
  E.hyphOn = true;
  E.missing = new Set();
  let lines;
  try {
    const list = words(E, runsFromHTML(html), 'body', E.fnSize);
    lines = breakLines(E, list, { role: 'body', size: E.fnSize, width: E.colW, align });
  } finally {
    E.hyphOn = hyph;
    const own = [...E.missing];
    for (const ch of own) missing.add(ch);
    E.missing = missing;
    if (lines) {
      if (NOTES.size >= 5000) NOTES.clear();
      NOTES.set(key, { lines, missing: own });
    }
  }
  return lines;
}

// Set notes by their key, for the life of the page.
const NOTES = new Map();

// The call segments of a line, in order.
function callSegs(line) {
  const out = [];
  for (const w of line.words) for (const s of w.segs) if (s.fn) out.push({ word: w, seg: s });
  return out;
}

// Writes a marker into a call and measures the word and the line again.
function renumber(line, call, marker) {
  if (call.seg.t === marker) return;
  call.seg.t = marker;
  call.seg.w = segWidth(call.seg);
  call.word.width = call.word.segs.reduce((n, s) => n + s.w, 0);
  let w = 0;
  for (const word of line.words) w += word.width;
  line.natural = w + gapsOf(line.words) * line.sw;
}

/**
 * Adds the notes called by a line to the current page before the line is
 * placed; false when there is no room for them (the line then goes to the
 * next page). `tight`: the page runs long, and may make a little more
 * room (see below). Notes that do not fit are continued on later pages;
 * once a note of this page is carried on, the page's later notes follow
 * it whole. With numbering restarting on every page, each call is
 * renumbered here.
 */
export function addNotes(E, line, ids, element, lead = E.lead, tight = false) {
  const page = E.page;
  const model = E.model;
  const perPage = model.footRestart === 'page' || (!model.footRestart && (model.footFormat || '*') === '*');
  const format = model.footFormat || '*';
  if (!page.fnIds) page.fnIds = new Map();
  const calls = callSegs(line);
  const fresh = [];
  const markers = new Map();
  let count = page.fnCount;
  for (const call of calls) {
    const id = call.seg.fn;
    if (page.fnIds.has(id) || markers.has(id)) continue;
    const marker = perPage ? footMarker(++count, format) : call.seg.t;
    markers.set(id, marker);
    fresh.push({ id, marker });
  }
  const notes = fresh.map((n) => ({ ...n, lines: noteLines(E, n.id, n.marker) }));
  const used = footnoteHeight(E, page) || E.fnGap;
  // The room the page's text limit allows: a line box may reach 0.22 of a
  // line below the top of the notes' space (its descenders, not its ink).
  let room = footOf(E, page) + 0.22 * E.lead - used - (E.y + lead);
  const top = E.y <= E.top + 0.5;
  if (notes.length && !top && room + 0.5 < Math.min(2, Math.max(1, notes[0].lines.length)) * E.fnLead) {
    // A note begins with two of its lines, except on a page running long,
    // whose spread would otherwise end short: there it may begin with one,
    // the space above the notes giving a little.
    const give = tight && !page.fnTight ? E.fnGive : 0;
    if (!tight || room + give + 0.5 < E.fnLead) return false;
    page.fnTight = page.fnTight || give > 0;
    room += give;
  }
  for (const call of calls) {
    const id = call.seg.fn;
    const marker = page.fnIds.get(id) ?? markers.get(id);
    if (perPage) renumber(line, call, marker);
  }
  page.fnCount = count;
  for (const note of notes) {
    page.fnIds.set(note.id, note.marker);
    if (E.carried.some((c) => c.from === page)) {
      E.carried.push({ id: note.id, lines: note.lines, cont: false, from: page });
      continue;
    }
    const fit = Math.max(0, Math.floor((room + 0.5) / E.fnLead));
    if (note.lines.length <= fit) {
      page.fn.push({ id: note.id, lines: note.lines, cont: false });
      room -= note.lines.length * E.fnLead;
    } else {
      if (fit > 0) page.fn.push({ id: note.id, lines: note.lines.slice(0, fit), cont: false });
      E.carried.push({ id: note.id, lines: note.lines.slice(fit), cont: fit > 0, from: page });
      room = 0;
    }
  }
  return true;
}

/**
 * A new page takes the notes carried over, in order, as far as room for
 * them allows (while three lines of text stay free): whole notes, then the
 * first lines of the next one; the rest stays carried.
 */
export function takeCarried(E, page) {
  if (!E.carried.length) return;
  let room = Math.max(1, Math.floor((E.bottom - E.top - E.fnGap - 3 * E.lead) / E.fnLead));
  const rest = [];
  for (const note of E.carried) {
    if (room <= 0) {
      rest.push({ ...note, from: page });
    } else if (note.lines.length <= room) {
      page.fn.push({ id: note.id, lines: note.lines, cont: note.cont });
      room -= note.lines.length;
    } else {
      page.fn.push({ id: note.id, lines: note.lines.slice(0, room), cont: note.cont });
      rest.push({ id: note.id, lines: note.lines.slice(room), cont: true, from: page });
      room = 0;
    }
  }
  E.carried = rest;
}

/**
 * Draws a page's notes once: bottom-aligned on the foot of its text area,
 * under a 0.5 pt rule over 0.28 of the column (0.6 when the page begins
 * with a note continued from an earlier page).
 */
export function drawNotes(E, page) {
  if (page.fnDone) return;
  page.fnDone = true;
  const lines = page.fn.flatMap((n) => n.lines);
  if (!lines.length) return;
  const first = footOf(E, page) - lines.length * E.fnLead;
  // Where the space above the notes gave a little, the rule keeps to the
  // middle of what is left.
  const ruleY = first - 0.6 * E.fnLead + (page.fnTight ? E.fnGive / 2 : 0);
  const share = page.fn[0].cont ? 0.6 : 0.28;
  page.ops.push({ op: 'line', x1: page.x, y1: ruleY, x2: page.x + E.colW * share, y2: ruleY, w: 0.5, fn: true });
  const ops = [];
  lines.forEach((line, k) => drawLine(E, ops, line, page.x, first + k * E.fnLead + 0.78 * E.fnLead, E.colW));
  for (const o of ops) {
    o.fn = true;
    page.ops.push(o);
  }
}

/** Installs the footnote hooks of the page placer on an engine state. */
export function installNotes(E) {
  E.carried = [];
  E.addNotes = (line, ids, element, lead, tight) => addNotes(E, line, ids, element, lead, tight);
  E.drawNotes = (page) => drawNotes(E, page);
  E.takeCarried = (page) => takeCarried(E, page);
  return E;
}
