// The catalogues a design chooses from: chapter openings, block looks
// (quotations, verse, written notes, text conversations), subheads, picture
// frames, captions and colour swatches, with the lookups that turn a
// design's choice into the entry it names.
import { PARA_OPENINGS } from '../render/style-seam.js';

// The renderer reads the openings from its seam module; the designs use the
// same table so the two never disagree.
export { PARA_OPENINGS };

/** The openings offered for the first paragraph of a chapter. */
export const OPENERS = Object.freeze([
  'firstline', 'dropcap', 'dropcap-line', 'dropcap-plain', 'dropcap-2', 'raised', 'raised-plain',
  'smallcaps', 'firstword', 'caps', 'italic', 'none',
]);

/** The openings offered for the paragraph after a scene break. */
export const AFTER_BREAK = Object.freeze([
  'firstline', 'smallcaps', 'firstword', 'caps', 'italic', 'dropcap-small', 'raised-plain', 'noindent', 'indent',
]);

/** The openings that make a capital (hidden where the workspace has no drop caps). */
export const CAP_OPENINGS = Object.freeze(Object.keys(PARA_OPENINGS).filter((k) => PARA_OPENINGS[k].cap));

/** Drop cap heights: value ('' for the design's own) → label. */
export const DROP_LINE_CHOICES = Object.freeze([
  ['', 'Style default'], [2, '2 lines'], [3, '3 lines'], [4, '4 lines'],
]);

/** Gallery categories: value → label. */
export const CATEGORIES = Object.freeze({
  popular: 'Popular',
  serif: 'Serif',
  sans: 'Sans serif',
  script: 'Script',
  accessible: 'Accessible',
  saved: 'Saved Styles',
  all: 'All styles',
});

/** Block quotation looks. */
export const QUOTE_STYLES = Object.freeze({
  indent: 'Indented',
  italic: 'Indented italic',
  quotemark: 'Large quotation mark',
  rule: 'Rule at the left',
});

/** Verse looks. */
export const VERSE_STYLES = Object.freeze({
  italic: 'Inset italic',
  roman: 'Inset roman',
  centered: 'Centered italic',
});

/** Written note looks. */
export const NOTE_STYLES = Object.freeze({
  boxed: 'Boxed italic',
  letter: 'Letter, no box',
  handwriting: 'Handwriting',
  typewriter: 'Typewriter',
});

/** Line alignments inside a written note. */
export const NOTE_ALIGNS = Object.freeze({
  '': 'Indented',
  left: 'Left',
  center: 'Center',
  right: 'Right',
  deep: 'Deep Inset',
});

/** Handwriting fonts of written notes: id, catalogue family and size factor. */
export const HAND_FONTS = Object.freeze([
  Object.freeze({ id: 'caveat', family: 'Caveat', size: 1.25 }),
  Object.freeze({ id: 'homemade-apple', family: 'Homemade Apple', size: 0.95 }),
  Object.freeze({ id: 'dancing-script', family: 'Dancing Script', size: 1.2 }),
  Object.freeze({ id: 'satisfy', family: 'Satisfy', size: 1.15 }),
]);

/** The default look and hand font of each written note variant (1, 2, 3). */
export const NOTE_DEFAULTS = Object.freeze({
  1: Object.freeze({ look: 'boxed', hand: 'caveat' }),
  2: Object.freeze({ look: 'handwriting', hand: 'homemade-apple' }),
  3: Object.freeze({ look: 'typewriter', hand: 'dancing-script' }),
});

// The design fields of each note variant.
export const NOTE_FIELDS = Object.freeze({
  1: Object.freeze({ look: 'wnote', hand: 'whand' }),
  2: Object.freeze({ look: 'wnote2', hand: 'whand2' }),
  3: Object.freeze({ look: 'wnote3', hand: 'whand3' }),
});

/**
 * Text conversation looks. `fill` is "color", "outline" or "none"; sent
 * and received colours (`me`, `them`) and the sent text colour (`meText`)
 * where the look fixes them; `outlineThem` outlines received bubbles,
 * `plainNames` keeps contact names as typed, `rule` draws a line beside
 * each message, `mono` sets the log in the fixed-width face.
 */
export const TEXT_STYLES = Object.freeze({
  color: Object.freeze({ label: 'Colored bubbles', fill: 'color', corners: 'round' }),
  phone: Object.freeze({ label: 'Phone messages', fill: 'color', corners: 'round', me: '#0b84ff', them: '#e9e9eb', meText: '#ffffff', plainNames: true }),
  green: Object.freeze({ label: 'Green bubbles', fill: 'color', corners: 'soft', me: '#d9fdd3', them: '#ffffff', outlineThem: true, plainNames: true }),
  dark: Object.freeze({ label: 'Dark bubbles', fill: 'color', corners: 'round', me: '#3a3a3c', them: '#e5e5ea', meText: '#ffffff' }),
  rounded: Object.freeze({ label: 'Outlined bubbles', fill: 'outline', corners: 'round' }),
  square: Object.freeze({ label: 'Square bubbles', fill: 'outline', corners: 'square' }),
  lines: Object.freeze({ label: 'Line beside each message', fill: 'none', rule: true, plainNames: true }),
  typed: Object.freeze({ label: 'Typed chat log', fill: 'none', mono: true }),
  plain: Object.freeze({ label: 'No bubbles', fill: 'none' }),
});

/** Subhead alignments ('' follows the design). */
export const SUBHEAD_ALIGN = Object.freeze({ '': 'Style default', center: 'Centered', left: 'Left' });

/** Subhead looks. */
export const SUBHEAD_CASE = Object.freeze({
  smallcaps: 'Small caps',
  upper: 'Capitals',
  italic: 'Italic',
  bold: 'Bold',
  plain: 'Plain',
});

/** Subhead sizes: factor ('' for normal) → label. */
export const SUBHEAD_SIZE = Object.freeze({ 0.85: 'Smaller', '': 'Normal', 1.15: 'Larger', 1.3: 'Largest' });

/** The look of each subhead level; levels 1 and 2 follow the heading alignment. */
export const SUBHEAD_DEFAULT = Object.freeze({
  1: Object.freeze({ case: 'smallcaps' }),
  2: Object.freeze({ case: 'italic' }),
  3: Object.freeze({ case: 'plain', align: 'left' }),
  4: Object.freeze({ case: 'plain', align: 'left' }),
  5: Object.freeze({ case: 'italic', align: 'left' }),
});

/** Frames of photographs: rule width and gap in points, or a shadowed white frame. */
export const PHOTO_FRAMES = Object.freeze({
  none: Object.freeze({ label: 'No border' }),
  border: Object.freeze({ label: 'Thin border', rule: 0.5 }),
  heavy: Object.freeze({ label: 'Heavy border', rule: 2 }),
  double: Object.freeze({ label: 'Double border', double: true }),
  mat: Object.freeze({ label: 'Mat with fine line', rule: 0.5, gap: 5 }),
  rules: Object.freeze({ label: 'Rules above and below', rule: 0.5, gap: 4, ruled: true }),
  frame: Object.freeze({ label: 'White frame', shadow: true }),
});

/** Shapes of portraits. */
export const PORTRAIT_SHAPES = Object.freeze({ rect: 'Rectangle', rounded: 'Rounded', circle: 'Circle' });

/** Caption looks. */
export const CAPTION_STYLES = Object.freeze({
  italic: 'Italic',
  smallcaps: 'Small caps',
  sans: 'Sans serif',
  'sans-caps': 'Sans serif capitals',
  left: 'Italic, left aligned',
  rule: 'Italic under a rule',
});

/** Accent colours offered for rules, frames and coloured numbers. */
export const LINE_SWATCHES = Object.freeze([
  ['#9e2b25', 'Red'], ['#1f3a5f', 'Navy'], ['#2f6db5', 'Blue'], ['#2e5e4e', 'Forest'],
  ['#b08d3c', 'Gold'], ['#6b2f5c', 'Plum'], ['#5a5a5a', 'Grey'], ['#1b1b1b', 'Black'],
]);

/** The hint under the accent colours. */
export const LINE_SWATCH_HINT = 'Black-and-white paperbacks print this in grey.';

/** Bubble colours offered for the "Colored bubbles" look. */
export const BUBBLE_SWATCHES = Object.freeze([
  ['#b9cfe3', 'Blue'], ['#e4e4e4', 'Grey'], ['#cfe8d5', 'Green'], ['#f6d6dc', 'Pink'],
  ['#fbe7b5', 'Yellow'], ['#e1d5f2', 'Lavender'], ['#d4ecf2', 'Aqua'], ['#f3dcc7', 'Peach'],
]);

const HEX = /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i;

/** The colour when it is a hex colour (#rgb or #rrggbb), else null. */
export function hexColor(value) {
  return typeof value === 'string' && HEX.test(value) ? value.toLowerCase() : null;
}

/** The hand font entry of an id; the first one for an id not listed. */
export function handFont(id) {
  return HAND_FONTS.find((f) => f.id === id) || HAND_FONTS[0];
}

/**
 * The conversation look of a design with its colours: the catalogue entry
 * (the "color" look for a key not listed) with `me`, `them` and `meText`
 * filled in; the "Colored bubbles" look takes the design's bubble colours.
 */
export function textStyleOf(design) {
  const key = Object.hasOwn(TEXT_STYLES, design?.texts) ? design.texts : 'color';
  const look = TEXT_STYLES[key];
  const out = { key, ...look };
  if (key === 'color') {
    out.me = hexColor(design?.bubbleMe) || '#b9cfe3';
    out.them = hexColor(design?.bubbleThem) || '#e4e4e4';
  }
  if (look.fill === 'color') out.meText = look.meText || '#111111';
  return out;
}

/** The look of a written note variant (1, 2 or 3) in a design. */
export function noteLookOf(design, variant) {
  const v = NOTE_FIELDS[variant] ? variant : 1;
  const look = design?.[NOTE_FIELDS[v].look];
  return Object.hasOwn(NOTE_STYLES, look) ? look : NOTE_DEFAULTS[v].look;
}

/**
 * The font id a written note variant is set in: its hand font for the
 * handwriting look, "special-elite" for the typewriter look, else null.
 */
export function noteFontOf(design, variant) {
  const v = NOTE_FIELDS[variant] ? variant : 1;
  const look = noteLookOf(design, v);
  if (look === 'handwriting') return handFont(design?.[NOTE_FIELDS[v].hand] || NOTE_DEFAULTS[v].hand).id;
  if (look === 'typewriter') return 'special-elite';
  return null;
}
