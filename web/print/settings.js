// The print settings a book keeps in `print`: read with their defaults,
// lengths shown in the author's unit, the bleed, the margin limits and the
// gutter printers ask for by page count. Reading the settings is never an
// edit of the book: nothing here saves or records an undo step.
import { currentBook } from '../book/seams.js';
import { hfSettings } from './headers.js';

const DEFAULTS = {
  trim: '5x8',
  chapterBegin: 'first',
  pageNumbering: 'first-chapter',
  images: 'bw',
  fontAdj: 0,
  leadAdj: 0,
};

/**
 * The book's print settings (the open book's by default), created on first
 * use, with the defaults filled into the stored record and the header
 * normalised.
 */
export function printPrefs(book = currentBook()) {
  if (!book || typeof book !== 'object') return { ...DEFAULTS, header: hfSettings(null) };
  if (!book.print || typeof book.print !== 'object' || Array.isArray(book.print)) book.print = {};
  const p = book.print;
  for (const [key, value] of Object.entries(DEFAULTS)) if (p[key] === undefined || p[key] === null) p[key] = value;
  p.header = hfSettings(p.header);
  return p;
}

/** How justified paragraphs are broken into lines: "optimum" (the default) or "simple" (first fit). */
export function lineBreakingOf(book = currentBook()) {
  return printPrefs(book).lineBreaking === 'simple' ? 'simple' : 'optimum';
}

/** A number stored in the settings (numbers may arrive as numeric strings), else null. */
export function settingNumber(value) {
  if (value === undefined || value === null || (typeof value === 'string' && !value.trim())) return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

/** "mm" when the author shows lengths in millimetres, else "in". */
export function units(book = currentBook()) {
  return printPrefs(book).units === 'mm' ? 'mm' : 'in';
}

/** A length in inches as shown: "{value} mm" with one decimal, or "{value} in" with up to three. */
export function lengthText(inches, unit = units()) {
  if (unit === 'mm') return `${(inches * 25.4).toFixed(1)} mm`;
  return `${Number(Number(inches).toFixed(3))} in`;
}

/** The bleed most printers ask for, and the 3 mm many UK and EU printers use, in inches. */
export const BLEED_KDP = 0.125;
export const BLEED_3MM = 3 / 25.4;

/** The bleed in inches: the stored size when it is above 0 and at most 0.5, else 0.125. */
export function bleedIn(book = currentBook()) {
  const size = settingNumber(printPrefs(book).bleedSize);
  return size !== null && size > 0 && size <= 0.5 ? size : BLEED_KDP;
}

/** "custom" (chosen so, or any other size), "kdp" (0.125 in) or "3mm". */
export function bleedKind(book = currentBook()) {
  if (printPrefs(book).bleedCustom) return 'custom';
  const b = bleedIn(book);
  if (b === BLEED_KDP) return 'kdp';
  if (Math.abs(b - BLEED_3MM) <= 1e-6) return '3mm';
  return 'custom';
}

/** The widest any margin may be, in inches. */
export const MARGIN_MAX = 1.5;

/**
 * The narrowest a margin may be, in inches: the top and bottom need room
 * for running heads and page numbers when they carry them.
 */
export function marginMin(key, book = currentBook()) {
  const h = hfSettings(printPrefs(book).header);
  if (key === 'inside') return 0.375;
  if (key === 'outside') return 0.25;
  if (key === 'top') return h.vh !== 'none' || h.rh !== 'none' || h.number === 'head-outside' ? 0.5 : 0.375;
  if (key === 'bottom') return h.vf !== 'none' || h.rf !== 'none' || h.number.startsWith('foot') ? 0.5 : 0.375;
  return 0;
}

/** The least inside margin by page count that KDP asks for: [up to pages, inches]. */
export const KDP_GUTTER = Object.freeze([
  [150, 0.375], [300, 0.5], [500, 0.625], [700, 0.75], [828, 0.875], [Infinity, 0.875],
]);

/** The least inside margin in inches for a book of `pages` pages. */
export function kdpGutter(pages) {
  return KDP_GUTTER.find(([upTo]) => upTo >= pages)[1];
}
