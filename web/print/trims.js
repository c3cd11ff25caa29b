// The trim sizes a paperback can have, in inches, and how they are named.
import { units } from './settings.js';

const size = (id, w, h, label) => (label ? { id, w, h, label } : { id, w, h });

/** The trim sizes in groups, in the order they are offered. */
export const TRIMS = Object.freeze([
  { group: 'Popular', sizes: [size('5x8', 5, 8), size('5.25x8', 5.25, 8), size('5.5x8.5', 5.5, 8.5), size('6x9', 6, 9)] },
  { group: 'More sizes', sizes: [size('5.06x7.81', 5.06, 7.81), size('5.5x8.25', 5.5, 8.25), size('6.14x9.21', 6.14, 9.21)] },
  { group: 'Mass market', sizes: [size('4x6', 4, 6), size('4.2x6', 4.2, 6), size('4.12x6.75', 4.12, 6.75), size('4.25x7', 4.25, 7), size('4.37x7', 4.37, 7)] },
  {
    group: 'International',
    sizes: [
      size('a6', 4.13, 5.83, '105 × 148 mm (A6)'), size('125x190', 4.92, 7.48, '125 × 190 mm'),
      size('130x180', 5.12, 7.09, '130 × 180 mm'), size('135x205', 5.31, 8.07, '135 × 205 mm'),
      size('a5', 5.83, 8.27, '148 × 210 mm (A5)'), size('135x215', 5.31, 8.46, '135 × 215 mm'),
    ],
  },
  {
    group: 'Full size',
    sizes: [
      size('6.69x10.24', 6.69, 10.24, '6.69 × 10.24 in (comics)'), size('7x10', 7, 10), size('8x10', 8, 10),
      size('8.5x11', 8.5, 11), size('a4', 8.27, 11.69, '210 × 297 mm (A4)'),
    ],
  },
  { group: 'Square (picture books)', sizes: [size('8x8', 8, 8), size('8.25x8.25', 8.25, 8.25), size('8.5x8.5', 8.5, 8.5)] },
  {
    group: 'Large print',
    sizes: [
      size('lp-5.5x8.5', 5.5, 8.5, '5.5 × 8.5 in, large print'), size('lp-6x9', 6, 9, '6 × 9 in, large print'),
      size('lp-7x10', 7, 10, '7 × 10 in, large print'),
    ],
  },
]);

/** The four sizes offered first. */
export const POPULAR_TRIMS = Object.freeze(['5x8', '5.25x8', '5.5x8.5', '6x9']);

/**
 * The trim record of an id: `id`, `w`, `h`, `label` ("{w} × {h} in" unless
 * the table names it) and `large` for large print sizes. An unknown id
 * gives 5 × 8 in.
 */
export function trimOf(id) {
  for (const g of TRIMS) {
    const t = g.sizes.find((s) => s.id === id);
    if (!t) continue;
    const out = { id: t.id, w: t.w, h: t.h, label: t.label || `${t.w} × ${t.h} in` };
    if (t.id.startsWith('lp-')) out.large = true;
    return out;
  }
  return { id: '5x8', w: 5, h: 8, label: '5 × 8 in' };
}

const mm = (inches) => Math.round(inches * 25.4);

/** A trim as shown: whole millimetres when the author uses them, else its label. */
export function trimText(trim, unit = units()) {
  return unit === 'mm' ? `${mm(trim.w)} × ${mm(trim.h)} mm` : trim.label;
}

/** A trim's two sides without label or unit, in the author's unit. */
export function trimShort(trim, unit = units()) {
  return unit === 'mm' ? `${mm(trim.w)} × ${mm(trim.h)}` : `${trim.w} × ${trim.h}`;
}
