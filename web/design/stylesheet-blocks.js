// The stylesheet's rules for the blocks of the text (code, callouts, tables,
// frames, breaks, quotations, verse, notes, lists, conversations, pictures),
// the title page and the pages before and after the story, and the rules
// for small screens, Kindle and dark reading modes.
import { PHOTO_FRAMES, handFont, hexColor, noteLookOf, textStyleOf, NOTE_DEFAULTS, NOTE_FIELDS } from './catalogues.js';
import { SANS_STACK, MONO_STACK, decls, em, numberOr, oneOf } from './stylesheet-values.js';

// ——— Looks from the catalogues ———

const RADIUS = { round: 1.1, soft: 0.55, square: 0.25 };

/**
 * The conversation look of a design as declarations: `msg` for every
 * message, `me` for sent ones, `plainNames` when contact names keep their
 * letters.
 */
export function textsCSS(design) {
  const look = textStyleOf(design);
  let msg = 'display:table;text-indent:0;text-align:left;margin:0 auto 0.6em 1.4em;max-width:72%';
  let me = 'margin-left:auto;margin-right:1.4em';
  if (look.fill === 'none') {
    msg += look.rule ? ';padding:0.1em 0 0.1em 0.7em;border-left:2px solid currentColor' : ';padding:0.1em 0;border:none';
    if (look.rule) me += ';border-left:none;border-right:2px solid currentColor;padding:0.1em 0.7em 0.1em 0;text-align:right';
  } else {
    msg += `;padding:0.42em 0.95em;border-radius:${em(RADIUS[look.corners] || 0)}`;
    if (look.fill === 'outline') msg += ';border:1px solid currentColor';
  }
  if (look.fill === 'color') {
    msg += `;background:${hexColor(look.them) || '#e4e4e4'};color:#111`;
    if (look.outlineThem) msg += ';border:1px solid #c8c8c8';
    me += `;background:${hexColor(look.me) || '#b9cfe3'};color:${hexColor(look.meText) || '#111111'};border:none`;
  }
  if (look.mono) msg += `;font-family:${MONO_STACK};font-size:0.92em`;
  return { msg, me, plainNames: Boolean(look.plainNames) };
}

/** The frame of photographs as declarations ('' for none). */
export function photoFrameCSS(design) {
  const frame = PHOTO_FRAMES[design?.photo] || PHOTO_FRAMES.none;
  const w = `${Math.max(1, Math.round((frame.rule || 0) * 1.4))}px`;
  if (frame.shadow) return 'border:0.5em solid #fff;box-shadow:0 0.1em 0.5em rgba(0,0,0,0.3)';
  if (frame.ruled) return `border-top:${w} solid currentColor;border-bottom:${w} solid currentColor;padding:${frame.gap}pt 0`;
  if (frame.double) return 'border:3px double currentColor';
  if (frame.gap) return `border:${w} solid currentColor;padding:${frame.gap}pt`;
  if (frame.rule) return `border:${w} solid currentColor`;
  return '';
}

/** The caption look as declarations. */
export function captionCSS(design) {
  const look = oneOf(design?.caption, ['italic', 'smallcaps', 'sans', 'sans-caps', 'left', 'rule'], 'italic');
  let out;
  if (look === 'sans') out = `font-family:${SANS_STACK};font-size:0.75em`;
  else if (look === 'sans-caps') out = `font-family:${SANS_STACK};font-size:0.68em;text-transform:uppercase;letter-spacing:0.08em`;
  else if (look === 'smallcaps') out = 'font-size:0.85em;font-variant:small-caps;letter-spacing:0.04em';
  else out = 'font-size:0.85em;font-style:italic';
  out += `;text-indent:0;margin-top:0.45em;text-align:${look === 'left' ? 'left' : 'center'}`;
  if (look === 'rule') out += ';border-top:1px solid currentColor;padding-top:0.4em';
  return out;
}

// The declarations of a written note variant's look.
function noteLook(design, variant) {
  const look = noteLookOf(design, variant);
  if (look === 'boxed') return 'border:1px solid currentColor;padding:0.8em 1em;font-style:italic';
  if (look === 'letter') return 'font-style:italic;margin-left:2.2em';
  if (look === 'handwriting') {
    const hand = handFont(design?.[NOTE_FIELDS[variant].hand] || NOTE_DEFAULTS[variant].hand);
    return `font-family:'${hand.family}', 'Bradley Hand', cursive;font-size:${em(hand.size)};margin-left:1.6em`;
  }
  return "font-family:'Special Elite', 'Courier New', monospace;font-size:0.92em;margin-left:1.6em";
}

// ——— Blocks ———

/**
 * The rules of the text's blocks, in order; `hooks.dropCaps` gives the drop
 * cap rules and `hooks.subheads` writes the subhead rules at their places.
 */
export function blockRules(w, c, hooks) {
  const { d } = c;
  w.note('Code, callouts and tables.');
  w.rule('pre.code', `font-family:${MONO_STACK};font-size:0.78em;line-height:1.45;white-space:pre-wrap;background:rgba(127,127,127,0.1);border:1px solid rgba(127,127,127,0.35);border-radius:3px;padding:0.7em 0.9em;margin:1em 0;text-align:left;page-break-inside:auto;break-inside:auto`);
  w.rule('.callout', `margin:1.2em 0;padding:0.6em 1em;border-left:4px solid ${c.accent || '#5a6b7d'};background:rgba(127,127,127,0.09);page-break-inside:avoid;break-inside:avoid`);
  w.rule('.callout-tip', 'border-left-color:#3f7d4f');
  w.rule('.callout-warning', 'border-left-color:#b4572b');
  w.rule('.callout-plain', 'border-left-color:#8a8a8a');
  w.rule('.callout p', 'text-indent:0;margin:0.35em 0;text-align:left');
  w.rule('.callout p.callout-title', `font-family:${c.head};font-weight:bold;margin-top:0.2em`);
  w.rule('table.table', 'width:100%;border-collapse:collapse;margin:1em 0;font-size:0.88em;line-height:1.3;page-break-inside:auto;break-inside:auto');
  w.rule(['table.table th', 'table.table td'], 'border:1px solid #8a8a8a;padding:0.3em 0.5em;text-align:left;vertical-align:top;text-indent:0');
  w.rule('table.table th', 'font-weight:bold;background:rgba(127,127,127,0.12)');
  w.rule('table.table.keep', 'page-break-inside:avoid;break-inside:avoid');
  w.rule('.volume-author', 'font-variant:small-caps;letter-spacing:0.08em;text-align:center;text-indent:0;margin-top:1.4em');
  w.rule('.volume-cover', 'page-break-before:always;break-before:page;text-align:center;margin:0');

  w.note('Frames and flanking rules of chapter numbers, the heading ornament and rules under numbers and titles.');
  w.rule('.chapter-number .frame', `display:inline-block;width:2.3em;height:2.3em;line-height:2.3em;text-align:center;border:1.5px solid ${c.ink};letter-spacing:0;box-sizing:border-box`);
  w.rule('.chapter-number .frame.circle', 'border-radius:50%');
  w.rule('.chapter-number .frame.diamond', 'width:1.9em;height:1.9em;line-height:1.9em;transform:rotate(45deg);margin:0.35em 0');
  w.rule('.chapter-number .frame.diamond > span', 'display:inline-block;transform:rotate(-45deg)');
  w.rule('.chapter-number.framed', 'margin-bottom:0.9em');
  w.rule('.chapter-number .flank', `display:inline-block;width:2.6em;border-top:1px solid ${c.ink};vertical-align:middle;margin:0 0.7em`);
  w.rule('.chapter-number.flanked', 'display:inline-flex;align-items:center;max-width:100%');
  w.rule('.chapter-number.flanked .flank', 'flex:0 1 2.6em;min-width:0.8em');
  w.rule('.head-ornament', `text-align:${c.headAlign};text-indent:0;margin:0 0 1em;line-height:1`);
  w.rule('.chapter-head > .head-ornament:last-child', 'margin:1.1em 0 0');
  w.rule('.head-ornament .ornament', `height:${em(1.3 * c.ornamentSize, 2)}`);
  if (d.numRule) w.rule('.chapter-number', `display:inline-block;border-bottom:1.5px solid ${c.ink};padding:0 1.3em 0.4em;margin-bottom:0.9em`);
  if (d.titleRule) w.rule(['.halftitle h1', '.title-page h1'], `display:inline-block;border-bottom:1.5px solid ${c.ink};padding:0 0.4em 0.35em`);
  w.rule('.title-page .tp-logo', 'text-align:center;text-indent:0;margin:1.2em 0');
  w.rule('.title-page .tp-logo img', 'display:inline;height:auto');
  w.rule('.title-page .tp-logo-small img', 'width:22%');
  w.rule('.title-page .tp-logo-medium img', 'width:34%');
  w.rule('.title-page .tp-logo-large img', 'width:50%');
  w.rule('.title-page .tp-logo-top', 'margin:0 0 1.4em');
  w.rule('.title-page .tp-logo-bottom', 'margin-top:2.5em');

  w.note('Drop caps, fitted to the cap metrics of the drop cap and body fonts.');
  w.raw(hooks.dropCaps());
  w.rule('.lead.lead-caps', 'font-variant:normal;text-transform:uppercase;font-size:0.82em;letter-spacing:0.09em');
  w.rule('.lead.lead-italic', 'font-variant:normal;font-style:italic;letter-spacing:0');

  w.note('Breaks between scenes.');
  w.rule('.scene-break', 'text-align:center;margin:1.3em 0;page-break-inside:avoid;break-inside:avoid');
  w.rule('.ornament', `height:${em(1.2 * c.ornamentSize, 2)};width:auto;max-width:100%;object-fit:contain`);
  w.rule('.space-break', 'height:2.9em;margin:0;line-height:1;overflow:hidden;color:transparent');
  w.rule('.space-break.small', 'height:1.45em');
  w.rule('.page-break', 'page-break-before:always;break-before:page;height:0;overflow:hidden;color:transparent');

  hooks.subheads();

  w.note('Block quotations, verse and written notes.');
  w.rule('blockquote', 'margin:1.2em 1.5em');
  const quote = oneOf(d.quote, ['indent', 'italic', 'quotemark', 'rule'], 'indent');
  if (quote === 'italic') w.rule('blockquote.quote p', 'font-style:italic');
  else if (quote === 'rule') w.rule('blockquote.quote', 'border-left:2px solid currentColor;padding-left:1em;margin-left:0.5em');
  else if (quote === 'quotemark') {
    w.rule('blockquote.quote', 'position:relative;padding-left:1.6em');
    w.rule('blockquote.quote::before', `content:"\\201C";position:absolute;left:0;top:-0.15em;font-family:${c.head};font-size:3em;line-height:1;opacity:0.55`);
  }
  w.rule('blockquote p', 'text-indent:0;margin-bottom:0.5em');
  const verse = oneOf(d.verse, ['italic', 'roman', 'centered'], 'italic');
  const centered = verse === 'centered';
  w.rule('blockquote.verse', `margin-left:${centered ? '1em' : '2.5em'};margin-right:1em`);
  w.rule('blockquote.verse p', decls({
    'text-align': centered ? 'center' : 'left',
    'font-style': d.accessible || verse === 'roman' ? 'normal' : 'italic',
  }, centered ? 'padding-left:0;text-indent:0' : 'padding-left:1.5em;text-indent:-1.5em', 'margin-bottom:0.2em'));
  const reset = 'border:none;padding:0;font-style:normal;font-family:inherit;font-size:1em;margin-left:1.5em';
  w.rule('blockquote.note', noteLook(d, 1));
  w.rule('blockquote.note.note-v2', `${reset};${noteLook(d, 2)}`);
  w.rule('blockquote.note.note-v3', `${reset};${noteLook(d, 3)}`);
  w.rule('blockquote.note p.nal-indent', 'text-indent:1.5em');
  w.rule('blockquote.note p.nal-left', 'text-indent:0;text-align:left');
  w.rule('blockquote.note p.nal-center', 'text-indent:0;text-align:center');
  w.rule('blockquote.note p.nal-right', 'text-indent:0;text-align:right');
  w.rule('blockquote.note p.nal-deep', 'text-indent:0;text-align:left;margin-left:45%');
  w.rule('p.attribution', 'text-align:right;font-style:normal;font-variant:small-caps;letter-spacing:0.03em;margin-top:0.4em;text-indent:0');

  w.note('Centred blocks and lists.');
  w.rule('.alignment-block', 'margin:1.2em 0');
  w.rule('.alignment-block p', 'text-indent:0');
  w.rule('.alignment-block.inset', 'margin-left:2em;margin-right:2em');
  w.rule('.align-center p', 'text-align:center');
  w.rule('.align-left p', 'text-align:left');
  w.rule('.align-right p', 'text-align:right');
  w.rule(['ul.list', 'ol.list'], 'margin:1em 0;padding-left:1.6em');
  w.rule('.list.l-bullet', 'list-style-type:disc');
  w.rule('.list.sub.l-bullet', 'list-style-type:circle');
  w.rule('.list.l-num', 'list-style-type:decimal');
  w.rule('.list.l-lower', 'list-style-type:lower-alpha');
  w.rule('.list.l-upper', 'list-style-type:upper-alpha');
  w.rule('.list.sub', 'margin:0.3em 0 0');
  w.rule('.list li', 'text-align:left;margin-bottom:0.3em');

  w.note('Text conversations.');
  const texts = textsCSS(d);
  w.rule('.texts', `margin:1.2em 0;font-family:${SANS_STACK};font-size:0.85em`);
  w.rule('.texts p.msg', texts.msg);
  w.rule('.texts p.me', texts.me);
  w.rule('.texts p.contact', `border:none;background:none;padding:0 0.95em;font-size:0.78em;${texts.plainNames ? 'text-transform:none;letter-spacing:0' : 'text-transform:uppercase;letter-spacing:0.02em'};opacity:0.7;margin:0.9em auto 0.25em 1.4em;color:inherit;page-break-after:avoid;break-after:avoid`);
  w.rule('.texts p.msg', 'page-break-inside:avoid;break-inside:avoid');
  w.rule('.texts p.contact.right', 'margin-left:auto;margin-right:1.4em;text-align:right');
  w.rule('.texts p.msg-status', 'text-indent:0;text-align:left;font-size:0.72em;color:#777777;margin:-0.3em 1.4em 0.7em 1.4em;padding:0 0.95em');
  w.rule('.texts p.msg-status.right', 'text-align:right');
  w.rule('.texts p.msg-time', 'text-indent:0;text-align:center;font-size:0.72em;color:#777777;margin:0.4em 0 0.6em;page-break-after:avoid;break-after:avoid');
  w.rule('.keep', 'page-break-inside:avoid;break-inside:avoid');
  w.rule('.nohyph', '-webkit-hyphens:none;hyphens:none');

  w.note('Pictures in the text, their frames and captions, and full-page pictures.');
  w.rule('figure.inline-image', 'margin:1.2em auto;text-align:center;page-break-inside:avoid;break-inside:avoid');
  w.rule('figure.inline-image img', 'width:100%;max-width:100%;height:auto');
  [25, 45, 70, 100].forEach((pc, i) => w.rule(`figure.size-${i + 1}`, `width:${pc}%`));
  w.rule('figure.flow-left', 'float:left;margin:0.3em 1.1em 0.6em 0');
  w.rule('figure.flow-right', 'float:right;margin:0.3em 0 0.6em 1.1em');
  w.rule('figure.own-page', 'page-break-before:always;break-before:page;page-break-after:always;break-after:page;margin-top:0;margin-bottom:0;min-height:85vh;box-sizing:border-box;display:flex;flex-direction:column;justify-content:center;align-items:center');
  w.rule('.text:first-child > figure.own-page:first-child', 'page-break-before:auto;break-before:auto');
  w.rule('figure.kind-figure img', 'border:1px solid #9a9a9a');
  w.rule('figure.kind-cover img', 'box-shadow:0.15em 0.25em 0.7em rgba(0,0,0,0.38)');
  w.rule('figure.kind-photo img', photoFrameCSS(d));
  if (d.portrait === 'circle') w.rule('figure.kind-portrait img', 'border-radius:50%;aspect-ratio:1/1;object-fit:cover');
  else if (d.portrait === 'rounded') w.rule('figure.kind-portrait img', 'border-radius:0.8em');
  w.rule('figcaption.caption', captionCSS(d));
  w.rule('p.qr-link', 'text-align:center;text-indent:0;margin:0.8em 0');
  w.rule('figure.full-image', 'margin:0;text-align:center;min-height:85vh;display:flex;flex-direction:column;justify-content:center;align-items:center');
  w.rule('figure.full-image img', 'max-width:100%;max-height:92vh;width:auto;height:auto;object-fit:contain');
}

// ——— Title page, front and back matter ———

const LINES = [
  // selector, letter spacing, base size, letters field, default letters, look field, default look, size field
  ['.title-page h1', 0.04, 2.1, 'title', 'none', 'titleLook', 'auto', 'titleSize'],
  ['.title-page .subtitle', 0.06, 1, 'subtitle', 'none', 'subtitleLook', 'italic', 'subtitleSize'],
  ['.title-page .series', 0.06, 1, 'series', 'smallcaps', 'seriesLook', 'normal', 'seriesSize'],
  ['.title-page .author', 0.1, 1, 'author', 'smallcaps', 'authorLook', 'normal', 'authorSize'],
];

function titleLine(tp, [, spacing, base, lettersKey, lettersDefault, lookKey, lookDefault, sizeKey]) {
  const letters = oneOf(tp[lettersKey], ['none', 'smallcaps', 'upper'], lettersDefault);
  const look = oneOf(tp[lookKey], ['auto', 'normal', 'italic', 'bold', 'bolditalic'], lookDefault);
  const factor = numberOr(tp[sizeKey], 1) > 0 ? numberOr(tp[sizeKey], 1) : 1;
  let out = letters === 'upper' ? `text-transform:uppercase;letter-spacing:${em(spacing)}`
    : letters === 'smallcaps' ? `font-variant:small-caps;letter-spacing:${em(spacing)}`
      : 'text-transform:none;letter-spacing:0';
  out += `;font-style:${look === 'italic' || look === 'bolditalic' ? 'italic' : 'normal'}`;
  if (look === 'bold' || look === 'bolditalic') out += ';font-weight:700';
  else if (look !== 'auto') out += ';font-weight:400';
  return `${out};font-size:${em(base * factor)}`;
}

/** The rules of the title page and the pages before and after the story. */
export function frontMatterRules(w, c) {
  const { d } = c;
  const tp = d.titlePage || {};
  const toc = d.toc || {};
  w.note('Half title and title page.');
  w.rule('.halftitle', 'text-align:center;padding-top:35%');
  w.rule(['.halftitle h1', '.title-page h1'], `font-family:${c.head};font-weight:${c.titleWeight};line-height:1.15;margin:0 0 0.5em;text-align:center;text-indent:0`);
  w.rule('.halftitle h1', 'font-size:1.4em');
  w.rule('.title-page', 'text-align:center;padding-top:22%');
  w.rule('.title-page h1', 'font-size:2.1em');
  w.rule('.title-page p', 'text-align:center;text-indent:0');
  w.rule('.title-page .subtitle', 'font-style:italic;margin-bottom:1.5em');
  w.rule('.title-page .series', 'margin-bottom:1.5em');
  w.rule('.title-page .author', 'margin-top:2.5em');
  for (const line of LINES) w.rule(line[0], titleLine(tp, line));
  if (tp.vpos === 'center') {
    w.rule('.title-page', 'padding-top:0;min-height:88vh;display:flex;flex-direction:column;justify-content:center');
    w.rule('.title-page .author', 'margin-top:2em');
    if (w.scope) w.rule('.title-page', 'min-height:97cqh');
  }
  const gap = numberOr(tp.authorGap, NaN);
  if (gap >= 1 && gap <= 16) w.rule('.title-page .author', `margin-top:${em(gap * c.lineHeight, 2)}`);
  w.rule('.title-page .contributor', 'font-size:0.9em;margin-top:0.5em');
  w.rule('.title-page .publisher', 'margin-top:4em;font-size:0.85em;letter-spacing:0.08em');
  w.rule('.title-page .publisher a', 'text-decoration:none');

  w.note('Copyright, dedication, epigraph, blurbs and Also By pages.');
  w.rule('.copyright', 'padding-top:0');
  w.rule('.copyright p', 'text-indent:0;text-align:left;font-size:0.9em;margin-bottom:0.7em');
  w.rule('.copyright p.credit', 'margin-top:2em;font-size:0.8em;opacity:0.8');
  w.rule(['.dedication', '.epigraph'], 'padding-top:30%');
  w.rule('.dedication p', 'text-indent:0;text-align:center;font-style:italic;margin-bottom:0.4em');
  w.rule(['.dedication.own-place-top', '.epigraph.own-place-top'], 'padding-top:0');
  w.rule('.dedication.own-text-plain p', 'font-style:normal');
  w.rule(['.dedication.own-tsize-small p', '.epigraph.own-tsize-small p'], 'font-size:0.9em');
  w.rule('.epigraph p', 'text-indent:0;text-align:left;font-style:italic;margin:0 8%');
  w.rule('.epigraph p.attribution', 'text-align:right;font-style:normal;font-variant:small-caps;margin-top:0.6em');
  w.rule('.blurbs p', 'text-indent:0;margin-bottom:0.3em');
  w.rule('.blurbs p.attribution', 'font-variant:small-caps;margin-bottom:1.4em');
  w.rule('.alsoby p', `text-indent:0;text-align:${c.headAlign};margin-bottom:0.45em`);

  w.note('Notes.');
  w.rule('sup.noteref-wrap', 'font-size:0.68em;line-height:0;vertical-align:super');
  w.rule(['a.noteref', 'a.note-back'], 'color:inherit;text-decoration:none');
  w.rule('hr.notes-rule', 'border:none;border-top:1px solid currentColor;width:28%;margin:2em 0 0.8em;opacity:0.6');
  w.rule(['.endnote p', '.footnote p'], 'padding-left:1.3em;text-indent:-1.3em;font-size:0.86em;text-align:left;margin:0 0 0.45em');
  w.rule('.notes-label', 'text-indent:0;font-size:0.8em;letter-spacing:0.12em;text-transform:uppercase;margin:0 0 0.6em');
  w.rule('h2.endnotes-group', `font-family:${c.head};font-weight:400;font-size:1em;text-align:center;margin:1.6em 0 0.7em;font-variant:small-caps;letter-spacing:0.04em`);
  w.rule('p.glossary-entry', 'padding-left:1.5em;text-indent:-1.5em;text-align:left;-webkit-hyphens:manual;hyphens:manual;margin-bottom:0.45em');
  w.rule('.bibliography p.citation', 'padding-left:1.5em;text-indent:-1.5em;font-size:0.88em;text-align:left;margin-bottom:0.5em');
  w.rule('.socials', 'text-indent:0;text-align:center;margin-top:1.5em;font-size:0.85em;letter-spacing:0.03em');

  w.note('Parts and volumes.');
  w.rule('.part', 'text-align:center;padding-top:40%');
  const partCase = oneOf(d.partCase, ['', 'none', 'smallcaps'], '');
  w.rule('.part-number', `text-align:center;text-indent:0;font-family:${c.head};font-size:0.85em;${partCase === 'none' ? 'text-transform:none;letter-spacing:0.04em'
    : partCase === 'smallcaps' ? 'text-transform:lowercase;font-variant:small-caps;letter-spacing:0.08em' : 'text-transform:uppercase;letter-spacing:0.2em'};margin-bottom:0.8em`);
  w.rule('.part-title', `font-family:${c.head};font-weight:${c.titleWeight};font-style:${c.titleStyle};font-size:1.8em;margin:0;text-align:center;text-indent:0`);

  w.note('The contents page.');
  const place = oneOf(toc.place, ['auto', 'left', 'centre', 'lines'], 'auto');
  const lines = place === 'lines';
  w.rule('.toc', `margin:0;padding:${place === 'auto' ? '0 5%' : '0'}`);
  w.rule('.toc ol', 'list-style:none;padding:0;margin:0');
  const tocSize = numberOr(toc.size, 0.9);
  w.rule('.toc > ol', decls({
    'font-size': em(Math.min(1.3, Math.max(0.7, tocSize))),
    display: place === 'centre' ? 'table' : '',
    'margin-left': place === 'centre' ? 'auto' : '',
    'margin-right': place === 'centre' ? 'auto' : '',
    'font-family': toc.listFont === 'head' ? c.head : '',
  }));
  const gapBelow = { tight: '0.1em', normal: '0.45em', roomy: '0.9em' }[toc.spacing] || '0.1em';
  w.rule('.toc li', `margin-bottom:${gapBelow};line-height:1.2;text-align:${lines ? 'center' : 'left'};text-indent:0;page-break-inside:avoid;break-inside:avoid`);
  if (!lines) w.rule(['.toc li.toc-chapter', '.toc li.toc-nested'], 'padding-left:1.5em;text-indent:-1.5em');
  w.rule(['.toc li.toc-part', '.toc li.toc-volume'], 'margin-top:0.75em');
  w.rule(['.toc li.toc-part > ol', '.toc li.toc-volume > ol'], 'padding-left:1.5em;margin-bottom:0.5em');
  w.rule('.toc li.toc-subhead', 'margin-left:1.5em;font-size:0.9em');
  w.rule('.toc a', `color:inherit;text-decoration:${toc.underline === 'no' ? 'none' : 'underline'}`);
  w.rule('.toc .toc-num', 'font-size:0.8em;padding-right:0.3em;text-indent:0');
  w.rule(['.toc .toc-subtitle', '.toc .toc-author'], 'display:block;font-size:0.83em;font-style:italic;margin-top:0.1em;text-indent:0');
  w.rule('.toc-head', 'margin-bottom:2em');
  if (toc.headFont === 'body') w.rule('.toc-head .chapter-title', `font-family:${c.body}`);
  if (toc.headCase === 'upper') w.rule('.toc-head .chapter-title', 'text-transform:uppercase');
  else if (toc.headCase === 'smallcaps') w.rule('.toc-head .chapter-title', 'text-transform:lowercase;font-variant:small-caps');
  else if (toc.headCase === 'none') w.rule('.toc-head .chapter-title', 'text-transform:none;font-variant:normal');
  if (lines) {
    w.rule(['.toc li ol', '.toc li.toc-part > ol', '.toc li.toc-volume > ol', '.toc li.toc-subhead', '.toc .toc-subtitle', '.toc .toc-author'], 'padding-left:0;margin-left:0');
  }
  w.rule('.empty-note', 'text-align:center;text-indent:0;padding-top:40%;opacity:0.6');
}

// ——— Small screens, Kindle, dark mode ———

/** The conditional blocks at the end of the stylesheet. */
export function conditionalRules(w, c) {
  w.note('Narrow screens: less space above headings and beside quotations; pictures stop floating.');
  w.media('screen and (max-width: 420px)', () => {
    w.rule('.chapter-head', `padding-top:${em(Math.max(1.5, c.topSpace - 1.5))}`);
    w.rule('.toc', 'padding:0');
    w.rule('blockquote', 'margin-left:0.8em;margin-right:0.8em');
    w.rule('.texts p.msg', 'max-width:85%');
    w.rule(['figure.flow-left', 'figure.flow-right'], 'float:none;margin:1.2em auto');
  });
  w.note('Older Kindle readers: no floating drop caps, no message borders.');
  w.media('amzn-mobi', () => {
    w.rule('.toc', 'padding:0');
    w.rule(['.dropcap', '.dropcap.lines-2', '.dropcap.lines-4', '.dropcap.raised'], 'float:none;font-size:1em');
    w.rule('.texts p.msg', 'border:none');
  });
  w.note('Dark reading modes: ornaments drawn in dark ink are inverted.');
  w.media('(prefers-color-scheme: dark)', () => {
    w.rule('img.ornament', 'filter:invert(1)');
  });
}

