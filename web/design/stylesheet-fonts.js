// What the stylesheet knows about a font stack: which catalogue font it is,
// and that font's measured x-height, cap metrics and drop cap ink.
import { FONTS, FONT_FILE, FONT_LIB, firstFamily } from '../fonts/catalogue.js';
import { DROP_INK, FONT_CAPS, FONT_XHEIGHT } from '../fonts/metrics.js';

/** Cap metrics of fonts without a measured entry: ascent, descent, cap height. */
export const DEFAULT_CAPS = Object.freeze([0.92, 0.26, 0.66]);

/**
 * The catalogue entry a font stack names: a named stack, an entry with that
 * stack, or an entry named like the stack's first family. Null when the
 * stack names no font of the catalogue (unlike `famOf`, no stand-in).
 */
export function catalogueFontOf(stack) {
  const text = String(stack ?? '');
  if (!text) return null;
  for (const [key, value] of Object.entries(FONTS)) {
    if (value === text) return FONT_LIB.find((f) => f.id === FONT_FILE[key]) || null;
  }
  const byStack = FONT_LIB.find((f) => f.stack === text);
  if (byStack) return byStack;
  const first = firstFamily(text).toLowerCase();
  return FONT_LIB.find((f) => f.name.toLowerCase() === first) || null;
}

/**
 * The x-height of a stack's font as a fraction of the em: a user font's own
 * measurement, else the catalogue's; 0 when there is none.
 */
export function fontXHeight(stack) {
  const entry = catalogueFontOf(stack);
  if (!entry) return 0;
  const x = entry.user ? Number(entry.xh) : Number(FONT_XHEIGHT[entry.id]);
  return Number.isFinite(x) && x > 0 ? x : 0;
}

/** The ascent, descent and cap height of a stack's font ({ascent, descent, capHeight}). */
export function capMetrics(stack) {
  const entry = catalogueFontOf(stack);
  const row = (entry && FONT_CAPS[entry.id]) || DEFAULT_CAPS;
  return { ascent: row[0], descent: row[1], capHeight: row[2] };
}

/**
 * The ink table of a design's drop cap face (its drop cap font, else its
 * heading font; the bold table from weight 600): character → [left
 * overhang, right overhang, depth], "_" → [ascent, descent]. Empty for
 * fonts that were not measured.
 */
export function dropInkOf(design) {
  const entry = catalogueFontOf(design?.dropFont || design?.head);
  if (!entry) return {};
  const bold = Number(design?.dropWeight) >= 600;
  return (bold && DROP_INK[`${entry.id}-bold`]) || DROP_INK[entry.id] || {};
}
