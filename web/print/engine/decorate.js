// The finished pages' labels, running heads and page numbers: roman
// numerals before the first chapter and arabic from it, the header
// record's texts in spaced capitals, and the number where the header puts
// it. Everything drawn here is marked `deco`, so it can be redrawn alone.
import { face, measure } from './faces.js';
import { hfSettings } from '../headers.js';

const ROMAN = [[1000, 'm'], [900, 'cm'], [500, 'd'], [400, 'cd'], [100, 'c'], [90, 'xc'], [50, 'l'], [40, 'xl'], [10, 'x'], [9, 'ix'], [5, 'v'], [4, 'iv'], [1, 'i']];

/** A number in lower-case roman numerals. */
export function roman(n) {
  let out = '';
  let k = n;
  for (const [v, s] of ROMAN) while (k >= v) { out += s; k -= v; }
  return out;
}

/**
 * Labels every page: lower-case roman numerals of their position before
 * the first chapter, part or prologue, then "1", "2" … from it (from the
 * first page when numbering is "initial" or there is no such element).
 * Returns the label of each element's first page by element id.
 */
export function labelPages(E) {
  const model = E.model;
  const start = model.pageNumbering === 'initial' ? null : (model.elements || []).find((el) => el.isStart);
  const first = start && Number.isInteger(start.startPage) ? start.startPage : 0;
  E.pages.forEach((page, i) => {
    page.label = i < first ? roman(i + 1) : String(i - first + 1);
  });
  const labels = {};
  for (const el of model.elements || []) {
    if (Number.isInteger(el.startPage) && E.pages[el.startPage]) labels[el.id] = E.pages[el.startPage].label;
  }
  return labels;
}

// What a head or foot slot shows on a page of an element.
function slotText(E, slot, el) {
  if (!slot || slot === 'none') return '';
  const book = E.model.book || {};
  const heading = el.head?.title || '';
  if (!el.bodyMatter) return heading;
  if (slot === 'author') return el.runAuthor || book.author || '';
  if (slot === 'title') return el.runTitle || book.title || '';
  if (slot === 'chapter') return heading || el.runTitle || book.title || '';
  return '';
}

// The pieces of a text in spaced capitals: lower-case letters as capitals
// at 0.8 of the size, 0.1 of the size after every character but the last.
function spacedCaps(E, text, f, s) {
  const pieces = [];
  let w = 0;
  const chars = [...String(text)];
  chars.forEach((ch, i) => {
    const lower = /\p{Ll}/u.test(ch);
    const t = lower ? ch.toUpperCase() : ch;
    const size = lower ? 0.8 * s : s;
    const adv = measure(f, t, size);
    pieces.push({ t, size, dx: w });
    w += adv + (i < chars.length - 1 ? 0.1 * s : 0);
  });
  return { pieces, w };
}

/**
 * Draws the running heads, foot texts and page numbers of every page with
 * the engine's header record, after labelling the pages. Blank pages,
 * picture pages, pages of no element and pages of elements without running
 * heads get nothing.
 */
export function decorate(E) {
  const labels = labelPages(E);
  const h = hfSettings(E.header || E.model.header);
  const s = 0.78 * E.size;
  const f = face(E.fonts.body || 'eb-garamond', false, false);
  const topM = E.top;
  const bottomM = E.H - E.bottom;
  const headY = Math.min(E.top - 0.6 * s, Math.max(0.55 * topM, 18 + 0.75 * s));
  const footY = E.H - Math.max(0.45 * bottomM, 27);
  const byIndex = new Map((E.model.elements || []).map((el) => [el.index, el]));
  for (const page of E.pages) {
    if (page.blank || page.picture || page.el < 0) continue;
    const el = byIndex.get(page.el);
    if (!el || !el.headers) continue;
    const verso = page.side === 'verso';
    const lines = page.frame === 'lines';
    const hy = lines ? Math.min(E.top - 0.6 * s, Math.max(headY, 28 + 0.75 * s)) : headY;
    const fy = lines ? Math.max(E.bottom + 1.2 * s, Math.min(footY, E.H - 28 - 0.25 * s)) : footY;
    const headText = page.first ? '' : slotText(E, verso ? h.vh : h.rh, el);
    const footText = page.first ? '' : slotText(E, verso ? h.vf : h.rf, el);
    const texts = [];
    const centred = (text, y) => {
      const sc = spacedCaps(E, text, f, s);
      texts.push({ x: page.x + (E.colW - sc.w) / 2, y, sc });
    };
    if (headText) centred(headText, hy);
    if (footText) centred(footText, fy);
    let number = h.number !== 'none' && (!page.first || h.opening) ? page.label : '';
    if (number) {
      let where;
      let y;
      if (page.first) {
        y = fy;
        where = h.number === 'foot-outside' ? 'outside' : 'center';
      } else {
        y = h.number === 'head-outside' ? hy : fy;
        where = h.number === 'foot-center' && !footText ? 'center' : 'outside';
      }
      const w = measure(f, number, s);
      const x = where === 'center' ? page.x + (E.colW - w) / 2 : verso ? E.outside : E.W - E.outside - w;
      texts.push({ x, y, sc: { pieces: [{ t: number, size: s, dx: 0 }], w } });
      number = '';
    }
    for (const { x, y, sc } of texts) {
      if (page.frame === 'picture' && !page.white) {
        page.ops.push({ op: 'rrect', x: x - 0.5 * s, y: y - 0.95 * s, w: sc.w + s, h: 1.35 * s, r: 0, fill: 1, noStroke: true, deco: true });
      }
      for (const p of sc.pieces) {
        const op = { op: 'text', x: x + p.dx, y, t: p.t, face: f.key, size: p.size, deco: true };
        if (page.white) op.rgb = '#ffffff';
        page.ops.push(op);
      }
    }
  }
  return labels;
}

/**
 * Redraws the running heads and numbers of a layout with another header
 * record, without laying the book out again; false when the layout keeps
 * no engine.
 */
export function redecorate(layout, header) {
  const E = layout?.engine;
  if (!E) return false;
  E.header = header;
  for (const page of E.pages) page.ops = page.ops.filter((o) => !o.deco);
  layout.labels = decorate(E);
  return true;
}
