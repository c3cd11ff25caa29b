// Page geometry from the print settings and the design: margins, the text
// size fitted to the body font's x-height, the leading, the heading
// sinkage, and the side each element begins on.
import { currentBook } from '../book/seams.js';
import { zoneOf } from '../book/types.js';
import { includeOf, emptyPage } from '../book/record.js';
import { FONT_ADJ, FONT_XHEIGHT } from '../fonts/metrics.js';
import { famOf, fontById, FONT_LIB } from '../fonts/catalogue.js';
import { baseStyle, currentStyle, styleMods } from '../render/style-seam.js';
import { hfSettings, headCarries } from './headers.js';
import { MARGIN_MAX, printPrefs, settingNumber } from './settings.js';
import { trimOf } from './trims.js';

export { FONT_ADJ };

/** Families with a fixed fit [size, leading] at the 10.5 pt base. */
export const PRINT_VELLUM = Object.freeze({ 'crimson-pro': [11, 14.5], 'eb-garamond': [11, 14] });
/** Leadings of imported body fonts the catalogue does not hold, by lower-cased name. */
export const VELLUM_LEAD = Object.freeze({ 'hoefler text': 14.2 });
/** The x-height in points that body text is fitted to. */
export const PRINT_XH = 4.5;
/** Leading per point of x-height. */
export const PRINT_LEAD_X = 3.1;

/** The least leading, as a share of the text size, so that lines never touch. */
export const LEADING_FLOOR = 1.05;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

/**
 * The paperback body family: the book's chosen paperback font when the
 * catalogue has it, else the design's body font.
 */
export function bodyFamily(book = currentBook(), style = currentStyle()) {
  const chosen = book?.fonts?.printBody;
  if (typeof chosen === 'string' && fontById(chosen)) return chosen;
  return famOf(style?.body);
}

/**
 * A family's fit at the 10.5 pt base: [text size, leading]. Fixed for the
 * families in `PRINT_VELLUM`; otherwise the size that gives an x-height of
 * `PRINT_XH` points (9.5 to 11.5) with a leading from the x-height; a
 * family without a usable x-height gets 10.5 pt (plus its adjustment) on
 * 1.34 times that.
 */
export function printBodyFit(fam, stack) {
  if (PRINT_VELLUM[fam]) return [...PRINT_VELLUM[fam]];
  let xh = FONT_XHEIGHT[fam];
  if (!(xh > 0)) xh = fontById(fam)?.xh;
  if (!(xh > 0) && stack) xh = FONT_LIB.find((f) => f.stack === stack)?.xh;
  if (!(xh >= 0.3 && xh <= 0.58)) {
    const s2 = 10.5 + (FONT_ADJ[fam] || 0);
    return [s2, 1.34 * s2];
  }
  const s = clamp(PRINT_XH / xh, 9.5, 11.5);
  return [s, clamp(PRINT_LEAD_X * xh * s, 1.2 * s, 1.45 * s)];
}

/** The text size a trim starts from, before the family's fit. */
export function baseSize(trim) {
  if (trim.large) return 15.5;
  if (trim.w <= 4.5) return 9.5;
  if (trim.w <= 5.1) return 10.5;
  if (trim.w <= 5.6) return 11;
  if (trim.w <= 6.3) return 11.5;
  return 12;
}

// A typed margin, kept within what the settings pane allows.
function override(value, min) {
  const n = settingNumber(value);
  return n === null ? null : clamp(n, min, MARGIN_MAX);
}

/**
 * The page geometry of a book and design: `trim`, `margins` (inches),
 * `fontSize` (points, a multiple of 0.25) and `leading` (points, unrounded).
 */
export function printGeometry(book = currentBook(), style = currentStyle()) {
  const p = printPrefs(book);
  const t = trimOf(p.trim);
  const h = hfSettings(p.header);
  const baseTB = t.w <= 4.5 ? 0.55 : 0.7;
  const autoTop = headCarries(h) ? baseTB : baseTB - 0.22;
  let outside = t.w <= 5.6 ? 0.5 : t.w <= 6.3 ? 0.7 : 0.8;
  if (t.large) outside -= 0.1;
  const margins = {
    top: override(p.top, 0.375) ?? autoTop,
    bottom: override(p.bottom, 0.375) ?? baseTB,
    inside: override(p.inside, 0.375) ?? (t.w >= 7 ? 1 : 0.875),
    outside: override(p.outside, 0.25) ?? Math.round(outside * 1000) / 1000,
  };
  const fam = bodyFamily(book, style);
  const base = baseSize(t);
  const fontAdj = settingNumber(p.fontAdj) ?? 0;
  const leadAdj = settingNumber(p.leadAdj) ?? 0;
  const la = 1 + 0.03 * leadAdj;
  let size;
  let leading;
  if (t.large || style?.accessible) {
    size = base + (FONT_ADJ[fam] || 0) + fontAdj;
    leading = size * (style?.accessible ? 1.5 : 1.34) * la;
  } else {
    const [s0, l0] = printBodyFit(fam, style?.body);
    const k = base / 10.5;
    size = s0 * k + fontAdj;
    const vellum = typeof p.vellumFont === 'string' ? VELLUM_LEAD[p.vellumFont.toLowerCase()] : undefined;
    leading = Math.max((vellum ?? l0) * k, 1.2 * size) * la;
  }
  // However far the spacing is turned down, lines never overlap.
  leading = Math.max(leading, LEADING_FLOOR * size);
  return { trim: t, margins, fontSize: Math.round(size * 4) / 4, leading };
}

/**
 * How far down the text area a chapter heading starts, as a share of its
 * height: 0.2 scaled by the design's space above the heading against the
 * base design's (with the author's heading changes), within 0.04 to 0.45.
 */
export function headingSink(style = currentStyle()) {
  const mods = styleMods() || {};
  const own = ((Number(mods.custom?.topSpace) || Number(baseStyle()?.topSpace) || 3) * (Number(mods.headingSize) || 1)) || 3;
  const design = Number(style?.topSpace) || own;
  return clamp((0.2 * design) / own, 0.04, 0.45);
}

const CHAPTER_LIKE = new Set(['chapter', 'prologue', 'part', 'volume']);
const SIDES = new Set(['right', 'left', 'either']);

/** The index of the first printed chapter, prologue or part, or -1. */
export function firstStartIndex(book) {
  const elements = book?.elements || [];
  return elements.findIndex((el, i) => ['chapter', 'prologue', 'part'].includes(el?.type)
    && includeOf(elements, i) !== 'ebook' && !emptyPage(book, el));
}

/**
 * The side an element begins on: "right", "left" or "either". Chapters
 * after the first begin on either side unless every chapter begins on the
 * right, or they follow front matter or a part; volumes always begin on the
 * right; other elements may choose their own side; a full-page picture
 * across a spread begins on the left.
 */
export function beginOn(book, i, first = firstStartIndex(book)) {
  const elements = book?.elements || [];
  const el = elements[i] || {};
  const type = el.type;
  const begin = printPrefs(book).chapterBegin;
  const chapterLike = CHAPTER_LIKE.has(type);
  if (type === 'fullimage' && el.span === 'spread') return 'left';
  if (type === 'volume') return 'right';
  if (!chapterLike && SIDES.has(el.beginOn)) return el.beginOn;
  if (type === 'copyright') return 'either';
  if (chapterLike && begin === 'any') return 'either';
  if (type !== 'part' && chapterLike && begin !== 'every' && i !== first) {
    const prev = elements[i - 1];
    const prevType = prev ? prev.type : 'chapter';
    if (zoneOf(prevType) !== 'front' && prevType !== 'part') return 'either';
  }
  return 'right';
}

