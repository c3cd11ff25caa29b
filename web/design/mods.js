// The author's modifications of a design and the fonts chosen per role,
// applied to a built-in design to give the design record the book uses.
import { fontById } from '../fonts/catalogue.js';
import { isImageDataURL } from '../book/sanitize.js';
import { DESIGN_DEFAULTS, HEAD_KEYS, NUMBER_FORMATS, headingPreset } from './styles.js';
import {
  CAPTION_STYLES, HAND_FONTS, NOTE_STYLES, PARA_OPENINGS, PHOTO_FRAMES, PORTRAIT_SHAPES,
  QUOTE_STYLES, SUBHEAD_ALIGN, SUBHEAD_CASE, SUBHEAD_DEFAULT, TEXT_STYLES, VERSE_STYLES, hexColor,
} from './catalogues.js';
import { isOrnament } from './ornaments.js';

/** The heading settings a modifications record may set one by one (`custom`). */
export const CUSTOM_KEYS = Object.freeze([
  'headAlign', 'matterSpace', 'matterSize', 'matterAlign', 'matterHead', 'numFrame', 'numFlank', 'numColor',
  'numStyle', 'numCase', 'partCase', 'numWeight', 'numRule', 'numSize', 'titleCase', 'titleStyle',
  'titleWeight', 'titleTrack', 'titleSize', 'rules', 'topRule', 'headOrnament', 'topSpace', 'bottomSpace',
]);

/** Heading sizes: factor → label. */
export const HEADING_SIZES = Object.freeze([[0.85, 'Small'], [1, 'Medium'], [1.2, 'Large']]);

/** Title page defaults, field by field. */
export const TITLE_PAGE_DEFAULTS = Object.freeze({
  title: 'none', subtitle: 'none', series: 'smallcaps', author: 'smallcaps',
  titleLook: 'auto', subtitleLook: 'italic', seriesLook: 'normal', authorLook: 'normal',
});

/** Contents page defaults, field by field. */
export const TOC_DEFAULTS = Object.freeze({ place: 'auto', numbers: 'dot', size: 0.9, spacing: 'tight', underline: 'yes' });

// Allowed values of the title page and contents fields; sizes are numbers.
const LETTERS = ['none', 'smallcaps', 'upper'];
const LOOKS = ['auto', 'normal', 'italic', 'bold', 'bolditalic'];
const TITLE_PAGE_VALUES = {
  title: LETTERS, subtitle: LETTERS, series: LETTERS, author: LETTERS,
  titleLook: LOOKS, subtitleLook: LOOKS, seriesLook: LOOKS, authorLook: LOOKS,
  vpos: ['top', 'center'],
  titleSize: [0.6, 1.6], subtitleSize: [0.6, 1.6], seriesSize: [0.6, 1.6], authorSize: [0.6, 1.6],
  authorGap: [1, 16],
};
const TOC_VALUES = {
  place: ['auto', 'left', 'centre', 'lines'],
  numbers: ['dot', 'plain', 'none'],
  spacing: ['tight', 'normal', 'roomy'],
  underline: ['yes', 'no'],
  size: [0.7, 1.3],
  headCase: ['', 'upper', 'smallcaps', 'none'],
  headFont: ['head', 'body'],
  listFont: ['body', 'head'],
};

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const has = (obj, key) => isRecord(obj) && Object.hasOwn(obj, key) && obj[key] !== undefined && obj[key] !== null && obj[key] !== '';
const finite = (v) => typeof v === 'number' ? Number.isFinite(v) : (typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v)));

// A value of a field with a list of allowed words, or a [min, max] range of numbers.
function allowed(value, rule) {
  if (typeof rule[0] === 'number') return finite(value) && Number(value) >= rule[0] && Number(value) <= rule[1] ? Number(value) : undefined;
  return rule.includes(value) ? value : undefined;
}

// A record of allowed fields: the modification's, else the design's, else the default.
function mergeFields(mod, design, defaults, rules) {
  const out = {};
  for (const key of Object.keys(rules)) {
    const value = [mod?.[key], design?.[key]].map((v) => (v === undefined ? undefined : allowed(v, rules[key]))).find((v) => v !== undefined);
    if (value !== undefined) out[key] = value;
    else if (defaults[key] !== undefined) out[key] = defaults[key];
  }
  return out;
}

function subheadLevels(design, mods) {
  const out = {};
  for (const level of [1, 2, 3, 4, 5]) {
    const merged = { ...SUBHEAD_DEFAULT[level] };
    for (const source of [design?.subhead?.[level], mods?.subhead?.[level]]) {
      if (!isRecord(source)) continue;
      if (Object.hasOwn(SUBHEAD_ALIGN, source.align) && source.align) merged.align = source.align;
      if (Object.hasOwn(SUBHEAD_CASE, source.case)) merged.case = source.case;
      if (finite(source.size) && Number(source.size) > 0 && Number(source.size) <= 3) merged.size = Number(source.size);
    }
    out[level] = merged;
  }
  return out;
}

// Looks taken from the modification (under its own key), else the design, else the default.
const LOOK_FIELDS = [
  // [modification key, design field, allowed values]
  ['quote', 'quote', QUOTE_STYLES],
  ['verse', 'verse', VERSE_STYLES],
  ['texts', 'texts', TEXT_STYLES],
  ['note', 'wnote', NOTE_STYLES],
  ['note2', 'wnote2', NOTE_STYLES],
  ['note3', 'wnote3', NOTE_STYLES],
  ['photo', 'photo', PHOTO_FRAMES],
  ['portrait', 'portrait', PORTRAIT_SHAPES],
  ['caption', 'caption', CAPTION_STYLES],
];
const HANDS = [['hand', 'whand'], ['hand2', 'whand2'], ['hand3', 'whand3']];
const HEAD_IMAGE_VALUES = {
  headImgPos: ['above', 'below', 'fullpage', 'spread'],
  headImgInclude: ['all', 'ebook', 'print'],
  headImgExtent: ['margins', 'safe', 'bleed'],
};

const positive = (v) => finite(v) && Number(v) > 0;

// What each custom heading setting may hold: a range of numbers, a list of
// words, or a switch. A book file is outside data: a value of the wrong
// kind is passed over, so the design's own value stays.
const CASES = ['', 'upper', 'smallcaps', 'none'];
const CUSTOM_RULES = {
  headAlign: ['center', 'left', 'right'],
  matterSpace: 'word', matterSize: 'word', matterAlign: 'word', matterHead: 'word',
  numFrame: [false, 'circle', 'square', 'diamond'],
  numFlank: 'switch', numColor: 'switch', numRule: 'switch', rules: 'switch', topRule: 'switch',
  numStyle: ['normal', 'italic'],
  numCase: CASES, partCase: CASES,
  numWeight: [100, 900], numSize: [0.3, 4],
  titleCase: ['none', 'upper', 'smallcaps'], titleStyle: ['normal', 'italic'],
  titleWeight: [100, 900], titleTrack: [-0.1, 0.5], titleSize: [0.3, 4],
  headOrnament: [false, 'above', 'below'],
  topSpace: [0, 20], bottomSpace: [0, 20],
};

/** A custom heading setting when it is of its kind and in its range, else undefined. */
export function customValue(key, value) {
  const rule = CUSTOM_RULES[key];
  if (rule === 'switch') return typeof value === 'boolean' ? value : undefined;
  if (rule === 'word') return typeof value === 'string' && /^[a-z-]*$/.test(value) ? value : undefined;
  if (!Array.isArray(rule)) return undefined;
  return allowed(value, rule);
}

/**
 * A design with a modifications record applied, as a new record: the
 * heading preset, number format and opening, the custom heading settings,
 * drop cap lines, heading and title size scaling, subheads, the paragraph
 * after a break and body spacing, title page and contents settings, the
 * ornament, and every other look. Values that are not in their catalogue
 * fall back to the defaults.
 */
export function applyMods(design, mods) {
  const m = isRecord(mods) ? mods : {};
  const out = { ...design };

  // 1. Heading preset.
  const preset = typeof m.heading === 'string' ? headingPreset(m.heading) : null;
  if (preset) {
    for (const key of HEAD_KEYS) {
      if (preset.fields[key] !== undefined) out[key] = preset.fields[key];
      else delete out[key];
    }
    if (preset.head) out.head = preset.head;
  }
  // 2. Number format and opening.
  if (Object.hasOwn(NUMBER_FORMATS, m.number)) out.number = m.number;
  if (Object.hasOwn(PARA_OPENINGS, m.opener)) out.opener = m.opener;
  // 3. Heading settings one by one.
  if (isRecord(m.custom)) {
    for (const key of CUSTOM_KEYS) {
      if (!Object.hasOwn(m.custom, key) || m.custom[key] === undefined) continue;
      const value = customValue(key, m.custom[key]);
      if (value !== undefined) out[key] = value;
    }
  }
  // 4. Drop cap height.
  if ([2, 3, 4].includes(Number(m.dropLines))) out.dropLines = Number(m.dropLines);
  // 5. Heading size and title size.
  const hs = positive(m.headingSize) ? Number(m.headingSize) : 1;
  const ts = positive(m.textSize) ? Number(m.textSize) : 1;
  out.numSize = (positive(out.numSize) ? Number(out.numSize) : 1) * hs;
  out.titleSize = (positive(out.titleSize) ? Number(out.titleSize) : 1) * hs * ts;
  out.topSpace = (finite(out.topSpace) ? Number(out.topSpace) : 3) * hs;
  // 6. Subheads.
  out.subhead = subheadLevels(design, m);
  // 7. The paragraph after a break, and body spacing.
  out.afterBreak = [m.afterBreak, design?.afterBreak].find((v) => typeof v === 'string' && Object.hasOwn(PARA_OPENINGS, v)) || 'smallcaps';
  if (m.spacing === 'space' || m.spacing === 'indent') out.spaced = m.spacing === 'space';
  if (positive(m.indentSize)) out.indentSize = Number(m.indentSize);
  if (positive(m.paraSpace)) out.paraSpace = Number(m.paraSpace);
  if (m.links === 'plain') out.links = 'plain';
  // 8, 9. Title page and contents page.
  out.titlePage = mergeFields(m.titlePage, design?.titlePage, TITLE_PAGE_DEFAULTS, TITLE_PAGE_VALUES);
  out.toc = mergeFields(m.toc, design?.toc, TOC_DEFAULTS, TOC_VALUES);
  // 10. Ornament.
  if (isOrnament(m.ornament) || m.ornament === 'custom') out.ornament = m.ornament;
  if (out.ornament === 'custom' && isImageDataURL(m.ornamentImg)) out.ornamentImg = m.ornamentImg;
  else delete out.ornamentImg;
  out.ornamentSize = positive(m.ornamentSize) ? Number(m.ornamentSize) : 1;
  // 11. Every other look.
  for (const [key, field, table] of LOOK_FIELDS) {
    const value = [m[key], design?.[field]].find((v) => typeof v === 'string' && Object.hasOwn(table, v));
    if (value) out[field] = value;
    else if (key === 'quote' || key === 'verse' || key === 'texts') out[field] = DESIGN_DEFAULTS[field];
    else delete out[field];
  }
  for (const [key, field] of HANDS) {
    const value = [m[key], design?.[field]].find((v) => HAND_FONTS.some((f) => f.id === v));
    if (value) out[field] = value;
    else delete out[field];
  }
  if (m.clarify === false) out.clarify = false;
  if (m.emojiFont === 'mono') out.emojiFont = 'mono';
  const accent = hexColor(m.ruleColor);
  if (accent) out.ruleColor = accent;
  out.bubbleMe = hexColor(m.bubbleMe) || hexColor(design?.bubbleMe) || DESIGN_DEFAULTS.bubbleMe;
  out.bubbleThem = hexColor(m.bubbleThem) || hexColor(design?.bubbleThem) || DESIGN_DEFAULTS.bubbleThem;
  const size = [m.headImgSize, design?.headImgSize].find((v) => finite(v) && Number(v) >= 0.2 && Number(v) <= 1);
  out.headImgSize = size !== undefined ? Number(size) : DESIGN_DEFAULTS.headImgSize;
  for (const [field, values] of Object.entries(HEAD_IMAGE_VALUES)) {
    out[field] = [m[field], design?.[field]].find((v) => values.includes(v)) || DESIGN_DEFAULTS[field];
  }
  return out;
}

/** The catalogue entry of a chosen font id, or null when the id names no font here. */
const chosen = (fonts, role) => (isRecord(fonts) && typeof fonts[role] === 'string' ? fontById(fonts[role]) : null);

/**
 * A design with the book's chosen fonts in place (`fonts`: role → font
 * id). Ids that name no font of the catalogue are passed over; when none
 * of the heading, body, drop cap and number fonts is found, the design
 * comes back unchanged. A heading font also becomes the drop cap font of
 * a design whose drop cap is set in its heading font.
 */
export function withFonts(design, fonts) {
  const head = chosen(fonts, 'head');
  const body = chosen(fonts, 'body');
  const drop = chosen(fonts, 'drop');
  const num = chosen(fonts, 'num');
  if (!head && !body && !drop && !num) return design;
  const out = { ...design };
  if (num) out.numFont = num.stack;
  if (head) {
    if (!design.dropFont || design.dropFont === design.head) out.dropFont = head.stack;
    out.head = head.stack;
  }
  if (body) out.body = body.stack;
  if (drop) out.dropFont = drop.stack;
  return out;
}
