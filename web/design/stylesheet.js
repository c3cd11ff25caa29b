// The book's stylesheet, built from a design and the book's options: the
// same text serves the EPUB files (unscoped) and the on-screen previews
// (each scoped under a selector of its own). Plain string assembly; every
// value from the design record is checked before it is written, so only
// hex colours, finite numbers, known words and catalogue font stacks reach
// the CSS.
import { capMetrics, fontXHeight } from './stylesheet-fonts.js';
import { SUBHEAD_DEFAULT, hexColor } from './catalogues.js';
import { blockRules, frontMatterRules, conditionalRules } from './stylesheet-blocks.js';
import { decls, em, fmt, numberOr, oneOf, safeStack, MONO_STACK, SANS_STACK } from './stylesheet-values.js';

export { capMetrics, fontXHeight, MONO_STACK, SANS_STACK };

export const PALATINO_XHEIGHT = 0.469;
export const EBOOK_LEAD = 1.4;
export const EBOOK_MAX_GROW = 1.05;
export const EBOOK_CAPS_ONLY = 0.58;
export const EBOOK_MIN_LINE = 1.3;

const DROP_GAP = 0.12;

// ——— Writer ———

const ROOT = ':root';

/**
 * The text being built: rules with their selectors scoped, media blocks
 * whose rules are scoped alike, and comments when notes are asked for.
 */
function writer(scope, notes) {
  const parts = [];
  const prefix = scope ? `${scope} ` : '';
  const one = (s) => (s === ROOT ? scope || 'body' : prefix + s);
  return {
    scope,
    one,
    rule(selectors, body) {
      if (!body) return;
      const list = Array.isArray(selectors) ? selectors : [selectors];
      parts.push(`${list.map(one).join(',')}{${body}}`);
    },
    raw(text) {
      if (text) parts.push(text);
    },
    note(text) {
      if (notes) parts.push(`/* ${String(text).replace(/\*\//g, '* /')} */`);
    },
    media(query, fn) {
      parts.push(`@media ${query}{`);
      fn();
      parts.push('}');
    },
    text: () => parts.join('\n'),
  };
}

// ——— Body size and line height ———

/**
 * The body size factor: accessible designs use their `bodySize`; other
 * designs show their body font with the x-height of Palatino (0.469 / x),
 * within 0.8 and 1.05 and rounded to two decimals, except fonts with no
 * measured x-height or one above 0.58 (capitals only), which use `bodySize`.
 */
export function bodyScale(design) {
  const own = numberOr(design?.bodySize, 1) > 0 ? numberOr(design?.bodySize, 1) : 1;
  if (design?.accessible) return own;
  const x = fontXHeight(design?.body);
  if (!x || x > EBOOK_CAPS_ONLY) return own;
  const factor = Math.min(EBOOK_MAX_GROW, Math.max(0.8, PALATINO_XHEIGHT / x));
  return Math.round(factor * 100) / 100;
}

/** The line height: the design's for accessible designs, else divided by the body scale, at least 1.3. */
export function lineHeightOf(design, scale = bodyScale(design)) {
  const lead = numberOr(design?.lineHeight, EBOOK_LEAD) > 0 ? numberOr(design?.lineHeight, EBOOK_LEAD) : EBOOK_LEAD;
  if (design?.accessible) return lead;
  return Math.max(EBOOK_MIN_LINE, Math.round((lead / scale) * 1000) / 1000);
}

// ——— Drop caps ———

/**
 * The drop cap rules for a line height `lineHeight`: drop caps of 2, 3 and
 * 4 lines sized so that their capitals run from the top of the capitals of
 * the first line to the baseline of the last, with their own line height
 * and top margin from the cap metrics of the drop cap and body fonts; and
 * the raised capital. `sel` scopes a selector.
 */
export function dropCapCSS(design, lineHeight, sel = (s) => s) {
  const L = numberOr(lineHeight, EBOOK_LEAD);
  const dropStack = safeStack(design?.dropFont || design?.head);
  const D = capMetrics(dropStack);
  const B = capMetrics(design?.body);
  const k = numberOr(design?.dropScale, 1) > 0 ? numberOr(design?.dropScale, 1) : 1;
  const weight = Math.round(Math.min(900, Math.max(100, numberOr(design?.dropWeight, 400))));
  const b1 = (L - (B.ascent + B.descent)) / 2 + B.ascent;
  const c1 = b1 - B.capHeight;
  const geometry = (n) => {
    const s = (((n - 1) * L + B.capHeight) / D.capHeight) * k;
    const X = Math.floor((D.ascent - D.descent + (2 * DROP_GAP) / s) * 20) / 20;
    const baseline = ((X - D.ascent - D.descent) / 2 + D.ascent) * s;
    const m = c1 - baseline + D.capHeight * s;
    const top = Math.round(m / s / 0.05) * 0.05;
    return `font-size:${fmt(s, 3)}em;line-height:${fmt(X, 2)};margin:${em(top, 2)} 0.08em 0 0`;
  };
  return [
    `${sel('.dropcap')}{float:left;font-family:${dropStack};font-weight:${weight};font-style:normal;padding:0;${geometry(3)}}`,
    `${sel('.dropcap.lines-2')}{${geometry(2)}}`,
    `${sel('.dropcap.lines-4')}{${geometry(4)}}`,
    `${sel('.dropcap.raised')}{float:none;font-size:${fmt(2.4 * k, 2)}em;line-height:1;margin:0 0.02em 0 0;vertical-align:baseline}`,
  ].join('\n');
}

// ——— The values every part of the stylesheet uses ———

const LETTER_CASES = ['upper', 'smallcaps', 'none'];

/** Everything the rules need from a design and the book's options, checked. */
function settings(design, opts, scope, platform) {
  const d = design || {};
  const o = opts || {};
  const scale = bodyScale(d);
  const accent = hexColor(d.ruleColor);
  const body = safeStack(d.body);
  const head = safeStack(d.head, body);
  const num = d.numFont ? safeStack(d.numFont, head) : head;
  const align = d.accessible ? 'left' : oneOf(o.align, ['justify', 'left'], oneOf(d.align, ['justify', 'left'], 'justify'));
  return {
    d,
    opts: o,
    scope,
    platform,
    scale,
    size: platform === 'kindle' ? 1 : scale,
    lineHeight: lineHeightOf(d, scale),
    align,
    hyphenate: !d.noHyphens && o.hyphenate !== false,
    headAlign: oneOf(d.headAlign, ['center', 'left', 'right'], 'center'),
    accent,
    ink: accent || 'currentColor',
    body,
    head,
    num,
    titleCase: oneOf(d.titleCase, LETTER_CASES, 'none'),
    numSize: Math.max(0, numberOr(d.numSize, 1)),
    numWeight: Math.round(Math.min(900, Math.max(100, numberOr(d.numWeight, 400)))),
    titleSize: Math.max(0, numberOr(d.titleSize, 1)),
    titleWeight: Math.round(Math.min(900, Math.max(100, numberOr(d.titleWeight, 400)))),
    titleStyle: oneOf(d.titleStyle, ['normal', 'italic'], 'normal'),
    topSpace: Math.max(0, numberOr(d.topSpace, 3)),
    bottomSpace: Math.max(0, numberOr(d.bottomSpace, 2.2)),
    ornamentSize: numberOr(d.ornamentSize, 1) > 0 ? numberOr(d.ornamentSize, 1) : 1,
  };
}

/** Letters of a heading line: capitals, or small capitals with the text lowered first. */
export function letterCase(kind) {
  if (kind === 'upper') return 'text-transform:uppercase';
  if (kind === 'smallcaps') return 'text-transform:lowercase;font-variant:small-caps';
  return '';
}

// ——— Text ———

const MANUAL_HYPHENS = [
  '.chapter-head h1', '.chapter-head p', '.chapter-split', '.title-page h1', '.title-page p', '.halftitle h1',
  '.toc li', '.dedication p', '.epigraph p', '.alsoby p', '.align-center p', '.align-right p',
  '.part p', '.part h1', 'h2.subhead', 'li',
];

function textRules(w, c) {
  const { d } = c;
  w.note('The root: body font, line height and size. Body fonts are scaled to the x-height of Palatino.');
  let size = '';
  if (w.scope) size = `calc(var(--reader-size, 1em) * ${fmt(c.size, 3)})`;
  else if (c.size !== 1) size = `${Math.round(c.size * 100)}%`;
  w.rule(ROOT, decls({ 'font-family': c.body, 'line-height': fmt(c.lineHeight, 3), 'font-size': size }));
  w.note('Paragraphs: indented or spaced, aligned, hyphenated within limits, no lone lines.');
  const indent = Math.max(0, numberOr(d.indentSize, 1.3));
  const space = Math.max(0, numberOr(d.paraSpace, 0.7));
  const hyphens = c.hyphenate
    ? '-webkit-hyphens:auto;hyphens:auto;-webkit-hyphenate-limit-lines:2;hyphenate-limit-lines:2;'
      + '-webkit-hyphenate-limit-before:4;-webkit-hyphenate-limit-after:4;hyphenate-limit-chars:auto 4 4'
    : '-webkit-hyphens:manual;hyphens:manual';
  w.rule('p', decls({
    margin: '0',
    'text-indent': d.spaced ? '0' : em(indent),
    'text-align': c.align,
    'margin-bottom': d.spaced ? em(space) : '',
    orphans: '2',
    widows: '2',
    'overflow-wrap': 'break-word',
  }, hyphens));
  w.note('Headings, title lines, contents, short centred lines and list items break only at hyphens the author typed.');
  w.rule(MANUAL_HYPHENS, '-webkit-hyphens:manual;hyphens:manual');
  w.rule(['p.first', 'p.after-break', 'p.noindent'], 'text-indent:0');
  w.rule('a', `color:inherit;text-decoration:${d.links === 'plain' ? 'none' : 'underline'}`);
  w.rule('.smallcaps', 'font-variant:small-caps;letter-spacing:0.03em');
  w.rule('.underline', 'text-decoration:underline');
  w.rule('.strike', 'text-decoration:line-through');
  w.rule('.mono', `font-family:${MONO_STACK};font-size:0.9em`);
  w.rule('.sans', `font-family:${SANS_STACK}`);
  w.rule(['sup', 'sub'], 'font-size:0.7em;line-height:0');
}

// ——— Headings ———

function headingRules(w, c) {
  const { d } = c;
  const HA = c.headAlign;
  w.note('Heading pictures above or below the heading.');
  w.rule('.heading-image', `margin:0 0 1.4em;text-align:${HA};text-indent:0`);
  w.rule('.heading-image.below', 'margin:1.2em 0 0');
  const picture = numberOr(d.headImgSize, 0.6);
  w.rule('.heading-image img', `width:${Math.round(Math.min(1, Math.max(0.2, picture)) * 100)}%;max-width:100%;height:auto`);
  w.note('The chapter heading: space above as padding, since many readers drop a margin at the top of a page.');
  w.rule('.chapter-head', `margin-bottom:${em(c.bottomSpace)};padding-top:${em(c.topSpace)};text-align:${HA};page-break-inside:avoid;break-inside:avoid`);
  w.note('A chapter’s text starts about a third of the way down the first screen.');
  w.rule('.chapter-head:not(.toc-head)', 'min-height:10em;box-sizing:border-box');
  for (const a of ['left', 'center', 'right']) {
    w.rule([`.chapter-head.own-align-${a}`, `.chapter-head.own-align-${a} > *`, `.chapter-head.own-align-${a} .heading-image`], `text-align:${a}`);
  }
  for (const [size, f] of [['small', 0.8], ['large', 1.25]]) {
    w.rule(`.chapter-head.own-size-${size} .chapter-title`, `font-size:${em(c.titleSize * f)}`);
    w.rule(`.chapter-head.own-size-${size} .chapter-number`, `font-size:${em(c.numSize * f)}`);
  }
  w.rule('.chapter-head.own-space-less', `padding-top:${em(c.topSpace * 0.4)};min-height:0`);
  w.rule('.chapter-head.own-space-none', 'padding-top:0;min-height:0');
  if (d.topRule) w.rule('.chapter-head > :first-child', `border-top:2px solid ${c.ink};padding-top:0.8em`);

  w.note('The chapter number in the design’s format.');
  const format = d.number;
  const numCase = oneOf(d.numCase, ['', 'upper', 'smallcaps', 'none'], '');
  let tracking = '0.04em';
  let upper = '';
  if (format === 'chapter-word' && numCase !== 'none') {
    tracking = '0.18em';
    upper = 'uppercase';
  } else if (numCase === 'none') tracking = '0.01em';
  w.rule('.chapter-number', decls({
    'font-family': c.num,
    'font-size': em(c.numSize),
    'font-weight': c.numWeight,
    'text-indent': '0',
    'text-align': HA,
    margin: '0 0 0.6em',
    'letter-spacing': tracking,
    'text-transform': upper,
    'line-height': '1.1',
  }));
  w.note('The chapter title.');
  const track = numberOr(d.titleTrack, c.titleCase === 'smallcaps' ? 0.08 : 0.01);
  w.rule('.chapter-title', decls({
    'font-family': c.head,
    'font-size': em(c.titleSize),
    'font-weight': c.titleWeight,
    'font-style': c.titleStyle,
    'letter-spacing': em(track),
    'text-align': HA,
    'text-indent': '0',
    margin: '0',
    'line-height': '1.2',
  }, letterCase(c.titleCase)));
  if (d.rules) w.rule('.chapter-title', `border-top:1px solid ${c.ink};border-bottom:1px solid ${c.ink};padding:0.45em 0;margin-left:12%;margin-right:12%`);
  w.rule('.chapter-subtitle', `font-family:${c.head};font-style:italic;text-indent:0;text-align:${HA};margin-top:0.6em`);
  w.note('A split heading: the label and the title on one ruled line; a long title goes under the label.');
  w.rule('.chapter-split', `font-family:${c.num};text-indent:0;text-align:justify;text-align-last:justify;font-size:1em;font-weight:400;margin:0 0 1.1em;padding-bottom:0.3em;border-bottom:1.5px solid ${c.ink};line-height:1.1;-webkit-hyphens:none;hyphens:none`);
  w.rule(['.split-num', '.split-sub'], 'display:inline-block');
  w.rule('.split-num', `white-space:nowrap;font-size:${em(c.numSize)};font-weight:${c.numWeight};text-transform:uppercase;letter-spacing:0.03em`);
  w.rule('.split-sub', `max-width:100%;text-align:left;text-align-last:left;line-height:1.35;font-size:${em(c.numSize * 0.55, 2)};text-transform:uppercase;letter-spacing:0.16em;color:${c.accent || 'inherit'}`);
  w.rule('.chapter-author', `font-variant:small-caps;letter-spacing:0.08em;text-indent:0;text-align:${HA};margin-top:0.6em`);
  w.note('Lead-ins and small-caps first lines of chapter openings.');
  w.rule('.lead', 'font-variant:small-caps;letter-spacing:0.04em');
  w.rule('p.first-line::first-line', 'font-variant:small-caps;letter-spacing:0.05em');
  if (d.numColor && c.accent) w.rule('.chapter-number', `color:${c.accent}`);
  if (d.numStyle === 'italic') w.rule('.chapter-number', 'font-style:italic');
  if (numCase === 'upper') w.rule('.chapter-number', 'text-transform:uppercase;letter-spacing:0.14em');
  else if (numCase === 'smallcaps') w.rule('.chapter-number', 'text-transform:lowercase;font-variant:small-caps;letter-spacing:0.06em');
}

// ——— Subheads ———

/** The subhead rules: the common look, then each level's. */
function subheadRules(w, c) {
  const { d } = c;
  const base = d.accessible ? 'left' : c.headAlign === 'center' ? 'center' : 'left';
  w.note('Subheads, by level.');
  w.rule('h2.subhead', `font-family:${c.head};font-size:1em;font-weight:600;margin:1.6em 0 0.6em;text-align:${base};page-break-after:avoid;break-after:avoid`);
  const SIZES = [1.05, 1, 0.95, 0.95, 0.9];
  for (const level of [1, 2, 3, 4, 5]) {
    const own = d.subhead?.[level] || SUBHEAD_DEFAULT[level];
    let look = oneOf(own.case, ['smallcaps', 'upper', 'italic', 'bold', 'plain'], SUBHEAD_DEFAULT[level].case);
    if (d.accessible && look === 'smallcaps') look = 'bold';
    const align = d.accessible ? 'left' : oneOf(own.align, ['center', 'left'], c.headAlign === 'center' ? 'center' : 'left');
    const factor = numberOr(own.size, 1) > 0 ? numberOr(own.size, 1) : 1;
    const weight = look === 'bold' ? 700 : level === 1 && look !== 'plain' ? 600 : 400;
    w.rule(`h2.subhead.level-${level}`, decls({
      'font-size': em(SIZES[level - 1] * factor),
      'font-weight': weight,
      'font-style': look === 'italic' ? 'italic' : 'normal',
      'font-variant': look === 'smallcaps' ? 'small-caps' : 'normal',
      'text-transform': look === 'upper' ? 'uppercase' : 'none',
      'letter-spacing': look === 'smallcaps' ? '0.06em' : look === 'upper' ? '0.12em' : '0',
      'text-align': align,
    }));
  }
}

// A scope is a selector the page itself names; one that could end a rule
// or list a second selector is a programming error.
const BAD_SCOPE = /[{}();,<>@\\`"]/;

function build(design, opts, scope, platform, notes) {
  const where = typeof scope === 'string' ? scope.trim() : '';
  if (BAD_SCOPE.test(where)) throw new Error(`Not a stylesheet scope: ${where}`);
  const c = settings(design, opts, where, platform || null);
  const w = writer(c.scope, notes);
  textRules(w, c);
  headingRules(w, c);
  blockRules(w, c, { dropCaps: () => dropCapCSS(c.d, c.lineHeight, w.one), subheads: () => subheadRules(w, c) });
  frontMatterRules(w, c);
  conditionalRules(w, c);
  return w.text();
}

/**
 * The stylesheet of a design for the book's options: `scope` is a selector
 * every rule is put under (the root rule is written for the scope itself),
 * or empty for EPUB files (root rule on `body`); `platform` is the store of
 * the edition ("kindle" keeps the reader's own text size).
 */
export function buildCSS(design, opts, scope = '', platform = null) {
  return build(design, opts, scope, platform, false);
}

/** The same stylesheet with comments that explain its parts. */
export function buildCSSWithNotes(design, opts, scope = '', platform = null) {
  return build(design, opts, scope, platform, true);
}
