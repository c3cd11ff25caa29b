// Where the book renderer gets its design values: the current design, the
// base design and its modifications, the chapter openings and the drop-cap
// ink of a design's drop cap face. The designs module installs its own
// functions with `setStyleSeams`; until then a stand-in design with the
// usual defaults is used, so the renderer works and can be tested alone.
import { DESIGN_DEFAULTS } from '../design/styles.js';
import { seamSet } from '../seam-set.js';

/** Chapter openings: capital ("drop" or "raised"), lead ("line", "smallcaps", "caps", "italic"), lines, words. */
export const PARA_OPENINGS = Object.freeze({
  firstline: { label: 'Small caps first line', lead: 'line' },
  dropcap: { label: 'Drop cap', cap: 'drop', lead: 'smallcaps' },
  'dropcap-line': { label: 'Drop cap, small caps first line', cap: 'drop', lead: 'line' },
  'dropcap-plain': { label: 'Drop cap, no small caps', cap: 'drop' },
  'dropcap-2': { label: 'Two-line drop cap', cap: 'drop', lead: 'smallcaps', lines: 2 },
  'dropcap-small': { label: 'Small drop cap', cap: 'drop', lines: 2 },
  raised: { label: 'Raised cap', cap: 'raised', lead: 'smallcaps' },
  'raised-plain': { label: 'Raised cap, no small caps', cap: 'raised' },
  smallcaps: { label: 'Small-caps lead-in', lead: 'smallcaps' },
  firstword: { label: 'First word in small caps', lead: 'smallcaps', words: 1 },
  caps: { label: 'Capitals lead-in', lead: 'caps' },
  italic: { label: 'Italic lead-in', lead: 'italic' },
  none: { label: 'Plain, no indent' },
  noindent: { label: 'No indent' },
  indent: { label: 'Indented' },
});

const SUBHEAD_DEFAULT = {
  1: { case: 'smallcaps' },
  2: { case: 'italic' },
  3: { case: 'plain', align: 'left' },
  4: { case: 'plain', align: 'left' },
  5: { case: 'italic', align: 'left' },
};

/**
 * The stand-in design: the first built-in design's heading, opening and
 * break choices over every default a design record has when a field is
 * absent (`DESIGN_DEFAULTS`).
 */
export const DEFAULT_STYLE = Object.freeze({
  ...DESIGN_DEFAULTS,
  id: 'longitude',
  name: 'Longitude',
  cats: ['popular', 'serif'],
  body: "'Libre Baskerville', Georgia, serif",
  bodySize: 0.92,
  head: "'Libre Baskerville', Georgia, serif",
  number: 'numeral',
  numSize: 1.05,
  numWeight: 700,
  numStyle: 'normal',
  numCase: '',
  numFrame: false,
  numFlank: false,
  numRule: true,
  numColor: false,
  partCase: '',
  ruleColor: '#9e2b25',
  titleCase: 'upper',
  titleSize: 1.2,
  titleWeight: 700,
  titleStyle: 'normal',
  titleTrack: 0.02,
  titleRule: true,
  rules: false,
  topRule: false,
  headAlign: 'center',
  headSplit: false,
  headOrnament: false,
  topSpace: 4,
  bottomSpace: 2.2,
  opener: 'firstline',
  afterBreak: 'firstline',
  dropWeight: 400,
  dropScale: 1,
  ornament: 'ribbon',
  ornamentSize: 1,
  subhead: SUBHEAD_DEFAULT,
  titlePage: {
    title: 'none', subtitle: 'none', series: 'smallcaps', author: 'smallcaps',
    titleLook: 'auto', subtitleLook: 'italic', seriesLook: 'normal', authorLook: 'normal',
  },
  toc: { place: 'auto', numbers: 'dot', size: 0.9, spacing: 'tight', underline: 'yes' },
  align: 'justify',
  spaced: false,
});

const DEFAULTS = {
  /** The current design with its modifications and fonts. */
  currentStyle: () => DEFAULT_STYLE,
  /** The book's built-in design, without modifications. */
  baseStyle: () => DEFAULT_STYLE,
  /** The modifications record of the current design ({} when none). */
  styleMods: () => ({}),
  /**
   * The ink table of a design's drop cap face (the bold one for weights of
   * 600 and more): character → [left overhang, right overhang, depth] in
   * em, and "_" → [cap ascent, cap descent]. Empty until the stylesheet
   * generator provides its measured tables.
   */
  dropInk: () => ({}),
};

const seams = seamSet('style seam', DEFAULTS);
const installed = seams.fns;

/** Installs the designs module's functions by name; unknown names throw. */
export const setStyleSeams = seams.set;

/** Puts every stand-in back (for tests). */
export const resetStyleSeams = seams.reset;

export const currentStyle = () => installed.currentStyle();
export const baseStyle = () => installed.baseStyle();
export const styleMods = () => installed.styleMods() || {};
export const dropInk = (style) => installed.dropInk(style) || {};
