// The finished print cover around the book's front picture: the back fill,
// the blurb in a box clear of the barcode, the spine with title, author and
// an optional series badge, and fades into the spine. The layout rules are
// plain functions in inches; drawing takes a canvas and a scale, and sets
// text only after its fonts have loaded.
import { currentBook } from '../book/seams.js';
import { currentStyle } from '../render/style-seam.js';
import { famOf, fontById } from '../fonts/catalogue.js';
import { barcodeRect, COVER_SAFE } from './cover.js';
import { blurbFromListing } from '../publish/blurb.js';

/** The full cover's settings when the book has not changed them. */
export const CC_DEFAULTS = Object.freeze({
  bgMode: 'color', bg: '#1d2a33', tint: 0.45, blur: 0.12, headline: '', headFont: 'head', headSize: 18, blurb: '',
  font: 'body', size: 11, lead: 1.42, align: 'left', ink: 'auto', box: null, title: '', author: '',
  spineFont: 'head', spineScale: 1, spineCaps: true, spineInk: 'auto', spineBg: '', spineImg: '', spinePos: 0.5, spineZoom: 1,
  fade: 0.4, backFade: 0, badgeOn: false, badgeStyle: 'circle', badgeColor: '#c9a227', badgeNo: null, badgeFont: 'spine', badgeImg: '',
  frontMode: 'ebook', frontImg: '',
});

export const CC_BADGES = Object.freeze({ circle: 'Circle', ring: 'Ring', square: 'Square', shield: 'Shield', book: 'Book №', mine: 'My Picture' });
export const CC_BG_MODES = Object.freeze({ color: 'A colour', blur: 'My cover picture, blurred', picture: 'A picture of my own' });
export const LIGHT_INK = '#f7f4ee';
export const DARK_INK = '#1b1b1b';

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

/**
 * The book's full-cover record, created the first time with the blurb from
 * the store listing (its bold and italics kept as marks) and the spine texts
 * from the book.
 */
export function coverCreator(book = currentBook()) {
  if (!isRecord(book.coverCreator)) {
    book.coverCreator = {
      blurb: blurbFromListing(book.listing?.description),
      title: String(book.title || '').trim(),
      author: String(book.author || '').trim(),
    };
  }
  return book.coverCreator;
}

/** The full-cover settings with the defaults filled in (the record is not changed). */
export function ccSettings(book = currentBook()) {
  const cc = { ...CC_DEFAULTS, ...coverCreator(book) };
  if (cc.ink === 'light') cc.ink = LIGHT_INK;
  if (cc.ink === 'dark') cc.ink = DARK_INK;
  return cc;
}

/** The relative luminance of a "#rrggbb" colour (sRGB). */
export function luminance(hex) {
  const m = /^#?([0-9a-f]{6})$/i.exec(String(hex || '').trim());
  if (!m) return 0;
  const n = parseInt(m[1], 16);
  const lin = (c) => {
    const v = c / 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(n >> 16) + 0.7152 * lin((n >> 8) & 255) + 0.0722 * lin(n & 255);
}

/** Light ink on colours darker than 0.35, dark ink otherwise. */
export const autoInk = (hex) => (luminance(hex) < 0.35 ? LIGHT_INK : DARK_INK);

/** The back text colour, the spine colour and the spine text colour. */
export function ccColours(cc) {
  const spineBg = cc.spineBg || cc.bg;
  return {
    ink: cc.ink && cc.ink !== 'auto' ? cc.ink : autoInk(cc.bg),
    spineBg,
    spineInk: cc.spineInk && cc.spineInk !== 'auto' ? cc.spineInk : autoInk(spineBg),
  };
}

/**
 * Where things lie on the cover (inches from its top-left corner): the
 * back panel with its bleed, the spine, the front panel with its bleed,
 * the back's safe area, the barcode area, the back trim corner the text
 * box is measured from, and the text box (automatic, or the stored one
 * kept inside the safe area).
 */
export function ccLayout(g, cc, at = 1) {
  const sx = g.E + g.pw;
  const ex = sx + g.spine;
  const back = g.rtl ? { x: ex, y: 0, w: g.w - ex, h: g.h } : { x: 0, y: 0, w: sx, h: g.h };
  const front = g.rtl ? { x: 0, y: 0, w: sx, h: g.h } : { x: ex, y: 0, w: g.w - ex, h: g.h };
  const spine = { x: sx, y: 0, w: g.spine, h: g.h };
  const corner = { x: g.rtl ? ex : g.E, y: g.E };
  const safe = {
    x: corner.x + COVER_SAFE + (g.rtl ? g.hinge : 0),
    y: g.E + COVER_SAFE,
    w: g.pw - 2 * COVER_SAFE - g.hinge,
    h: g.ph - 2 * COVER_SAFE,
  };
  const barcode = barcodeRect(g, at);
  let box;
  if (isRecord(cc.box) && [cc.box.x, cc.box.y, cc.box.w, cc.box.h].every((v) => Number.isFinite(Number(v)))) {
    const w = clamp(Number(cc.box.w), 1, safe.w);
    const h = clamp(Number(cc.box.h), 0.6, safe.h);
    const x = clamp(corner.x + Number(cc.box.x), safe.x, safe.x + safe.w - w);
    const y = clamp(corner.y + Number(cc.box.y), safe.y, safe.y + safe.h - h);
    box = { x, y, w, h, auto: false };
  } else {
    const x = safe.x + 0.25;
    const y = safe.y + 0.45;
    box = { x, y, w: safe.w - 0.5, h: barcode.y - 0.25 - y, auto: true };
  }
  return { sx, ex, back, front, spine, safe, barcode, corner, box };
}

/** Whether a box overlaps the barcode area. */
export function boxInBarcode(box, bc) {
  return box.x < bc.x + bc.w && box.x + box.w > bc.x && box.y < bc.y + bc.h && box.y + box.h > bc.y;
}

/** The badge's natural diameter on a spine, and at most the series' agreed one. */
export function badgeDiameter(g, seriesD = null) {
  const d = Math.min(g.spine - 0.145, 0.62);
  const s = Number(seriesD);
  return seriesD !== null && seriesD !== undefined && s > 0 ? Math.min(d, s) : d;
}

/** The badge's number: its own, else the book's series number, else null. */
export function badgeNumber(cc, book) {
  const own = cc.badgeNo === null || cc.badgeNo === undefined ? '' : String(cc.badgeNo).trim();
  if (own) return own;
  const s = String(book?.seriesNumber ?? '').trim();
  return s || null;
}

/**
 * The spine text's size (inches) and extent: room across is the spine
 * less 0.165; the text runs from 0.5 below the top trim (or 0.2 below the
 * badge) to 0.5 above the bottom trim; the size starts at min(0.72 × room,
 * 0.42) × the scale and shrinks by 6 % until title, author at 0.8 of the
 * size and 1.5 sizes of space fit, not below 0.05.
 */
export function spineTextFit(g, cc, measure, badgeBottom = null) {
  const room = g.spine - 0.165;
  const start = badgeBottom === null ? g.E + 0.5 : badgeBottom + 0.2;
  const end = g.E + g.ph - 0.5;
  const length = end - start;
  const title = cc.spineCaps ? String(cc.title || '').toUpperCase() : String(cc.title || '');
  const author = cc.spineCaps ? String(cc.author || '').toUpperCase() : String(cc.author || '');
  let size = Math.min(0.72 * room, 0.42) * clamp(Number(cc.spineScale) || 1, 0.5, 1);
  const fits = (s) => measure(title, s, false) + (author ? measure(author, 0.8 * s, false) : 0) + (title && author ? 1.5 * s : 0) <= length;
  while (!fits(size) && size > 0.05) size = Math.max(0.05, size * 0.94);
  return { size, start, end, title, author };
}

// A paragraph as words, each a list of runs {text, bold, italic}: "**" toggles bold, "_" italic.
function wordsOf(par, state) {
  const words = [];
  for (const raw of par.split(/[ \t]+/)) {
    if (!raw) continue;
    const runs = [];
    for (const piece of raw.split(/(\*\*|_)/)) {
      if (piece === '**') state.bold = !state.bold;
      else if (piece === '_') state.italic = !state.italic;
      else if (piece) runs.push({ text: piece, bold: state.bold, italic: state.italic });
    }
    if (runs.length) words.push(runs);
  }
  return words;
}

/**
 * The back text set in a box (inches): the headline (at its size, spacing
 * 1.25) and 1.1 blurb sizes of space, then the blurb's paragraphs broken
 * greedily at spaces. Each baseline lies one size below the previous
 * line's foot, the foot (spacing − 1) sizes under its baseline; 0.5 sizes
 * part paragraphs. A line whose baseline would pass the box's bottom
 * stops the text: `overflow` is then true. `measure(text, size, bold,
 * italic, headline)` gives widths in inches.
 */
export function setBackText(cc, box, measure) {
  const size = clamp(Number(cc.size) || 11, 8, 16) / 72;
  const lead = clamp(Number(cc.lead) || 1.42, 1.1, 2);
  const headSize = clamp(Number(cc.headSize) || 18, 10, 36) / 72;
  const lines = [];
  let foot = box.y;
  let first = true;
  const place = (size0, spacing, gapBefore) => {
    const base = (first ? box.y : foot + gapBefore) + size0;
    if (base > box.y + box.h) return null;
    first = false;
    foot = base + (spacing - 1) * size0;
    return base;
  };
  const space = (s, headline) => measure(' ', s, false, false, headline);
  const breakWords = (words, s, headline) => {
    const out = [];
    let line = [];
    let width = 0;
    const wordWidth = (w) => w.reduce((n, r) => n + measure(r.text, s, r.bold, r.italic, headline), 0);
    for (const w of words) {
      const ww = wordWidth(w);
      const add = line.length ? space(s, headline) + ww : ww;
      if (line.length && width + add > box.w) {
        out.push({ words: line, width });
        line = [w];
        width = ww;
      } else {
        line.push(w);
        width += add;
      }
    }
    if (line.length) out.push({ words: line, width });
    return out.map((l, i, all) => ({ ...l, last: i === all.length - 1, widths: l.words.map(wordWidth) }));
  };
  let overflow = false;
  const headline = String(cc.headline || '').trim();
  let gap = 0;
  if (headline) {
    for (const l of breakWords(wordsOf(headline, { bold: false, italic: false }), headSize, true)) {
      const base = place(headSize, 1.25, 0);
      if (base === null) return { lines, overflow: true };
      lines.push({ ...l, base, size: headSize, headline: true });
    }
    gap = 1.1 * size;
  }
  const state = { bold: false, italic: false };
  const pars = String(cc.blurb || '').split(/\n\s*\n/).map((p) => p.replace(/\s*\n\s*/g, ' ').trim()).filter(Boolean);
  pars.forEach((par, pi) => {
    if (overflow) return;
    const broken = breakWords(wordsOf(par, state), size, false);
    broken.forEach((l, li) => {
      if (overflow) return;
      const before = li === 0 ? (pi === 0 ? gap : 0.5 * size) : 0;
      const base = place(size, lead, before);
      if (base === null) {
        overflow = true;
        return;
      }
      lines.push({ ...l, base, size, headline: false });
    });
  });
  return { lines, overflow };
}

/** A catalogue font id for a cover font value ("head", "body", "spine" or an id). */
export function ccFontId(value, cc, style = currentStyle()) {
  if (value === 'spine') return ccFontId(cc.spineFont, cc, style);
  if (value === 'head') return famOf(style?.head || style?.body);
  if (value === 'body') return famOf(style?.body);
  return fontById(value) ? value : famOf(style?.body);
}

/** The CSS family a cover font is drawn with once loaded. */
export const ccFamily = (id) => `cc-${id}`;

const FACE = { regular: ['normal', 'normal'], bold: ['bold', 'normal'], italic: ['normal', 'italic'], bolditalic: ['bold', 'italic'] };
const fontJobs = new Map();

/**
 * Loads the regular, bold and italic faces of the fonts a cover uses from
 * the print fonts, so that no text is drawn in a stand-in face. A face the
 * family lacks is left to the regular one.
 */
export async function loadCoverFonts(ids, doc = globalThis.document) {
  const jobs = [];
  for (const id of new Set(ids)) {
    const f = fontById(id);
    if (!f) continue;
    for (const face of ['regular', 'bold', 'italic']) {
      if (!f.variants.includes(face)) continue;
      const key = `${id}-${face}`;
      if (!fontJobs.has(key)) {
        const url = new URL(`./fonts/${id}-${face}.${id === 'opendyslexic' ? 'otf' : 'ttf'}`, import.meta.url).href;
        const [weight, style] = FACE[face];
        const ff = new globalThis.FontFace(ccFamily(id), `url("${url}")`, { weight, style });
        fontJobs.set(key, ff.load().then((loaded) => { doc.fonts.add(loaded); return true; }, () => { fontJobs.delete(key); return false; }));
      }
      jobs.push(fontJobs.get(key));
    }
  }
  await Promise.all(jobs);
  try {
    await doc.fonts.ready;
  } catch {
    // Drawing goes on with what loaded.
  }
}
