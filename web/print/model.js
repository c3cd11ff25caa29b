// The print model: one plain record made from the open book, its design
// and its print settings, which is all the print engine receives. It is
// made afresh on every call (note texts and unchanged blocks are read once
// and kept, by their markup) and changes nothing in the book beyond the
// print defaults that reading the settings fills in.
import { currentBook } from '../book/seams.js';
import { RUNNING_HEAD_TYPES, TYPES } from '../book/types.js';
import { showsIn } from '../book/editions.js';
import { emptyPage, fillTitle, includeOf, partIndexOf, showsHeading, volIndexOf } from '../book/record.js';
import { bookWord, bylineOf, term } from '../book/languages.js';
import { isImageDataURL } from '../book/sanitize.js';
import { plain } from '../book/text.js';
import { toBlocks } from '../book/markup.js';
import { PARA_OPENINGS } from '../render/style-seam.js';
import { styleOfBook } from './book-style.js';
import { renderContext } from '../render/context.js';
import { blocksOf } from '../render/blocks.js';
import { paragraphRoles } from '../render/body.js';
import { openerHTML } from '../render/opener.js';
import { chapterLabel, displayTitle, partNumberText, volumeLabel } from '../render/labels.js';
import { headImageOf, headImagePos, ownHeadSettings } from '../render/heading.js';
import { noteFormats, noteRestart } from '../render/notes.js';
import { tocEntries } from '../render/toc.js';
import { volumeHasPage } from '../render/pages.js';
import { socialURL } from '../render/socials.js';
import { FONT_XHEIGHT } from '../fonts/metrics.js';
import { famOf, fontById } from '../fonts/catalogue.js';
import { ornamentSVG } from '../design/ornaments.js';
import { PHOTO_FRAMES, handFont, noteFontOf, noteLookOf, textStyleOf, hexColor } from '../design/catalogues.js';
import { hfSettings } from './headers.js';
import { recentMap } from '../recent-map.js';
import { bleedIn, printPrefs, settingNumber } from './settings.js';
import { beginOn, bodyFamily, firstStartIndex, headingSink, printGeometry } from './geometry.js';

/** Ink of the ornament drawing in print. */
export const ORNAMENT_INK = '#111111';

/** Thickness of one leaf per paper, in inches. */
export const SE_PAPERS = Object.freeze({ white: 0.002252, cream: 0.0025, color: 0.002347 });

const round = (v, d) => Math.round(v * 10 ** d) / 10 ** d;
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const nonBlank = (v) => typeof v === 'string' && v.trim() !== '';

/** The print family of each text role. */
export function printFonts(book, style) {
  const body = bodyFamily(book, style);
  const head = famOf(style.head);
  const note = (v) => noteFontOf(style, v) || body;
  return {
    body,
    head,
    drop: style.dropFont ? famOf(style.dropFont) : head,
    num: style.numFont ? famOf(style.numFont) : head,
    sans: 'manrope',
    mono: 'ibm-plex-mono',
    note: note(1),
    note2: note(2),
    note3: note(3),
  };
}

// The body size factor of the ebook stylesheet: body fonts are shown with
// the x-height of Palatino, within 80 % to 105 %.
function bodyScale(style) {
  if (style.accessible) return Number(style.bodySize) || 1;
  const x = FONT_XHEIGHT[famOf(style.body)] || fontById(famOf(style.body))?.xh || 0;
  if (!x || x > 0.58) return Number(style.bodySize) || 1;
  return round(clamp(0.469 / x, 0.8, 1.05), 2);
}

/** Scene-break spacing in lines, matched to the room a break takes in the ebook. */
export function breakLinesOf(style) {
  const height = Number(style.lineHeight) || 1.4;
  const lh = style.accessible ? height : Math.max(1.3, round(height / bodyScale(style), 3));
  const size = Number(style.ornamentSize) || 1;
  const img = (1.2 * size) / lh;
  return { around: 1.3 / lh, img, box: Math.max(1, img + 0.25 / lh) };
}

const CAPTION_LOOKS = {
  italic: { italic: true },
  smallcaps: { smallcaps: true },
  sans: { sans: true },
  'sans-caps': { sans: true, caps: true },
  left: { italic: true, align: 'left' },
  rule: { italic: true, rule: true },
};

function captionStyle(key) {
  return { italic: false, smallcaps: false, sans: false, caps: false, align: 'center', rule: false, ...(CAPTION_LOOKS[key] || CAPTION_LOOKS.italic) };
}

function photoFrame(key) {
  const f = PHOTO_FRAMES[key] || PHOTO_FRAMES.none;
  return { rule: f.rule || 0, gap: f.gap || 0, double: Boolean(f.double), rules: Boolean(f.ruled || f.rules), shadow: Boolean(f.shadow) };
}

/** The design's print settings that the engine reads. */
export function printStyle(book, style) {
  const s = style;
  const opts = book.opts || {};
  const align = s.accessible ? 'left' : opts.align || s.align || 'justify';
  const headOrnament = s.headOrnament === 'above' || s.headOrnament === 'below' ? s.headOrnament : '';
  const hand = (field, fallback) => round(handFont(s[field] || fallback).size * 0.92, 4);
  const out = {
    align: align === 'left' ? 'left' : 'justify',
    headAlign: s.headAlign || 'center',
    number: s.number,
    numSize: s.numSize ?? 1,
    numWeight: s.numWeight ?? 400,
    numStyle: s.numStyle || 'normal',
    numCase: s.numCase || '',
    numFrame: s.numFrame || null,
    numFlank: Boolean(s.numFlank),
    numRule: Boolean(s.numRule),
    numColor: Boolean(s.numColor),
    headSplit: Boolean(s.headSplit),
    titleSize: s.titleSize ?? 1,
    titleWeight: s.titleWeight ?? 400,
    titleStyle: s.titleStyle || 'normal',
    titleCase: s.titleCase || 'none',
    titlePage: s.titlePage ? structuredClone(s.titlePage) : {},
    toc: { listFont: s.toc?.listFont, headFont: s.toc?.headFont, headCase: s.toc?.headCase, numbers: s.toc?.numbers || 'dot' },
    rules: Boolean(s.rules),
    topRule: Boolean(s.topRule),
    titleRule: Boolean(s.titleRule),
    headOrnament,
    headImgSize: s.headImgSize ?? 0.6,
    headImgPos: s.headImgPos || 'above',
    spaced: Boolean(s.spaced),
    indentSize: s.indentSize ?? 1.3,
    paraSpace: s.paraSpace ?? 0.7,
    accessible: Boolean(s.accessible),
    dropBold: (Number(s.dropWeight) || 400) >= 600,
    sink: headingSink(s),
    bottomSpace: s.bottomSpace ?? null,
    partCase: s.partCase || '',
    afterBreak: s.afterBreak || 'smallcaps',
    portrait: s.portrait || 'rect',
    photoFrame: photoFrame(s.photo),
    captionStyle: captionStyle(s.caption),
    quote: s.quote || 'indent',
    verse: s.verse || 'italic',
    textStyle: textStyleOf(s),
    wnote: noteLookOf(s, 1),
    wnote2: noteLookOf(s, 2),
    wnote3: noteLookOf(s, 3),
    handScale: { 1: hand('whand', 'caveat'), 2: hand('whand2', 'homemade-apple'), 3: hand('whand3', 'dancing-script') },
    clarify: s.clarify !== false,
    ornamentSize: Number(s.ornamentSize) || 1,
    breakLines: breakLinesOf(s),
  };
  if (s.titleTrack !== undefined && s.titleTrack !== null) out.titleTrack = s.titleTrack;
  const rule = hexColor(s.ruleColor);
  if (rule) out.ruleColor = rule;
  if (s.subhead) out.subhead = structuredClone(s.subhead);
  return out;
}

// ---- notes -----------------------------------------------------------

const MARKER = /<sup class="noteref" data-note="([^"]*)"><\/sup>/g;
const unescapeAttr = (s) => s.replace(/&(amp|lt|gt|quot|#39);/g, (e, n) => ({ amp: '&', lt: '<', gt: '>', quot: '"', '#39': "'" })[n]);
const escapeAttr = (s) => String(s).replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
const escapeText = (s) => String(s).replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);
const unlink = (html) => String(html ?? '').replace(/<a\b[^>]*>|<\/a>/gi, '');

// The state of the notes while the model is made: the note index, where
// footnotes print, and the footnote texts collected for the page foot.
function noteState(book, ctx) {
  return {
    book,
    idx: ctx.noteIdx,
    atFoot: (book.notePlace?.print || 'page') === 'page',
    notes: {},
  };
}

// Note texts as printed, by their stored markup. Reading a note parses it
// as a document, and most notes are the same from one layout to the next;
// the most recently read are kept, up to NOTE_CHARS characters in all.
const NOTE_BODIES = recentMap({ maxSize: 8 * 1024 * 1024, sizeOf: (html, body) => html.length + body.length });

// A note's text: the inline markup of its blocks joined by line breaks.
function noteBody(note) {
  const html = String(note?.html ?? '');
  const body = NOTE_BODIES.get(html);
  return body !== undefined ? body : NOTE_BODIES.set(html, readNoteBody(html));
}

function readNoteBody(html) {
  const parts = toBlocks(html).map((b) => {
    if (typeof b.html === 'string') return b.html;
    if (Array.isArray(b.items)) return b.items.map((it) => (typeof it === 'string' ? it : it?.html || '')).filter(Boolean).join(' ');
    if (Array.isArray(b.rows)) return b.rows.flat().filter(Boolean).join(' ');
    if (typeof b.text === 'string') return escapeText(b.text);
    return '';
  }).filter(Boolean);
  return unlink(parts.join('<br/>'));
}

const noteOf = (book, id) => (book.notes && Object.hasOwn(book.notes, id) && book.notes[id] && typeof book.notes[id] === 'object' ? book.notes[id] : null);

// Rewrites the note references of printed markup: a footnote printed at
// the page foot becomes a call `sup.fn`, any other note its plain marker,
// a reference to a missing note nothing.
function rewriteNotes(html, N) {
  const s = String(html ?? '');
  if (!s.includes('<sup class="noteref"')) return s;
  return s.replace(MARKER, (all, raw) => {
    const id = unescapeAttr(raw);
    const entry = N.idx.get(id);
    const note = noteOf(N.book, id);
    if (!entry || !note) return '';
    if (entry.kind === 'foot' && N.atFoot) {
      if (!Object.hasOwn(N.notes, id)) N.notes[id] = rewriteNotes(noteBody(note), { ...N, atFoot: false });
      return `<sup class="fn" data-fn="${escapeAttr(id)}">${escapeText(entry.marker)}</sup>`;
    }
    return `<sup>${escapeText(entry.marker)}</sup>`;
  });
}

const printed = (html, N) => rewriteNotes(unlink(html), N);

function notePara(id, N) {
  const entry = N.idx.get(id);
  const html = `${escapeText(entry.marker)}.&#160;${rewriteNotes(noteBody(noteOf(N.book, id)), { ...N, atFoot: false })}`;
  return { type: 'notepara', html, role: '' };
}

// ---- blocks ----------------------------------------------------------

const ATTRIBUTION = /^(?:—|–|--? )/;

function printedItems(items, N) {
  return items.map((it) => {
    if (typeof it === 'string') return printed(it, N);
    if (it && typeof it === 'object' && typeof it.html === 'string') return { ...it, html: printed(it.html, N) };
    return it;
  });
}

function printedBlock(block, N) {
  const b = { ...block };
  if (typeof b.html === 'string') b.html = printed(b.html, N);
  if (typeof b.printHtml === 'string') b.printHtml = printed(b.printHtml, N);
  if (Array.isArray(b.items)) b.items = printedItems(b.items, N);
  if (Array.isArray(b.rows)) b.rows = b.rows.map((row) => (Array.isArray(row) ? printedItems(row, N) : row));
  if (Array.isArray(b.subs)) b.subs = b.subs.map((sub) => (sub && typeof sub === 'object' ? printedBlock(sub, N) : sub));
  if (typeof b.attribution === 'string') b.attribution = printed(b.attribution, N);
  if (typeof b.caption === 'string') b.caption = printed(b.caption, N);
  if (typeof b.title === 'string' && b.type === 'callout') b.title = printed(b.title, N);
  return b;
}

// Blocks as printed, by the block read from the element's text (blocks are
// shared and never changed, so they can key a WeakMap): an element that did
// not change is not rewritten again on every layout. Only flat blocks
// without note calls are kept; a call prints as the note index says, and
// lists and tables would share their rewritten items between models.
const PRINTED = new WeakMap();
const NOTE_CALL = '<sup class="noteref"';
const MARKUP_FIELDS = ['html', 'printHtml', 'attribution', 'caption', 'title'];

function keepsPrinted(block) {
  if (Array.isArray(block.items) || Array.isArray(block.rows) || Array.isArray(block.subs)) return false;
  return !MARKUP_FIELDS.some((f) => typeof block[f] === 'string' && unlink(block[f]).includes(NOTE_CALL));
}

// A fresh printed block, and whether it opens like an attribution.
function printedOf(block, N) {
  let kept = PRINTED.get(block);
  if (kept === undefined) {
    kept = keepsPrinted(block) ? withAttr(printedBlock(block, N)) : null;
    PRINTED.set(block, kept);
  }
  return kept ? { b: { ...kept.b }, attr: kept.attr } : withAttr(printedBlock(block, N));
}

const withAttr = (b) => ({ b, attr: b.type === 'p' && ATTRIBUTION.test(plain(b.html)) });

/** The opening of a book's first paragraphs: "none" in accessible designs, else the book's, else the design's. */
export function openingOf(book, style) {
  if (style.accessible) return 'none';
  return book.opts?.opener || style.opener || 'none';
}

function elementBlocks(el, info, book, style, N) {
  let blocks = blocksOf(el.html).filter((b) => b && showsIn(b.include, 'print'));
  const title = String(book.title ?? '').trim().toLowerCase();
  if (el.type === 'alsoby' && el.excludeCurrent && title) {
    blocks = blocks.filter((b) => b.type !== 'p' || plain(b.html).trim().toLowerCase() !== title);
  }
  const type = TYPES[el.type] || {};
  const roles = paragraphRoles(blocks, type.bodyMatter, type.special);
  const mode = info.mode;
  return blocks.map((block, i) => {
    const { b, attr } = printedOf(block, N);
    b.role = roles[i];
    if (b.type !== 'p') return b;
    b.attr = attr;
    if (b.role === 'first' && info.flourish) {
      b.html = openerHTML(b.html, mode, style.dropLines, style);
      if (PARA_OPENINGS[mode]?.lead === 'line') b.firstLine = true;
    } else if (b.role === 'after-break' && type.bodyMatter && !style.accessible) {
      const after = style.afterBreak || 'smallcaps';
      if (PARA_OPENINGS[after]?.lead === 'line') b.firstLine = true;
      else b.html = openerHTML(b.html, after, null, style);
    }
    return b;
  });
}

// The notes printed at the end of an element: its endnotes (without a
// printed endnotes element) and, when footnotes print per chapter, its
// footnotes, under one subhead.
function chapterNotes(index, N, endnotesPrinted) {
  const ids = { end: [], foot: [] };
  for (const [id, entry] of N.idx) {
    if (entry.el !== index || !noteOf(N.book, id)) continue;
    if (entry.kind === 'end' && !endnotesPrinted) ids.end.push(id);
    if (entry.kind === 'foot' && (N.book.notePlace?.print || 'page') === 'chapter') ids.foot.push(id);
  }
  const all = [...ids.end, ...ids.foot];
  if (!all.length) return [];
  return [{ type: 'subhead', level: 1, html: escapeText(term('notes', N.book)), role: '' }, ...all.map((id) => notePara(id, N))];
}

function endnotesBlocks(book, ctx, N, isPrinted) {
  const groups = new Map();
  for (const [id, entry] of N.idx) {
    if (entry.kind !== 'end' || !noteOf(book, id) || !isPrinted(entry.el)) continue;
    if (!groups.has(entry.el)) groups.set(entry.el, []);
    groups.get(entry.el).push(id);
  }
  const out = [];
  for (const [k, ids] of [...groups].sort((a, b) => a[0] - b[0])) {
    out.push({ type: 'subhead', level: 1, html: escapeText(displayTitle(book.elements[k], k, ctx.numbers, book)), role: '' });
    for (const id of ids) out.push(notePara(id, N));
  }
  return out;
}

// ---- element records -------------------------------------------------

function titlePageRecord(book) {
  const lang = book.language || 'en';
  const series = nonBlank(book.seriesName) ? book.seriesName.trim() : '';
  const number = String(book.seriesNumber ?? '').trim();
  const contributors = Array.isArray(book.contributors) ? book.contributors.filter((c) => c && nonBlank(c.name)) : [];
  const rec = {
    title: String(book.title ?? ''),
    subtitle: nonBlank(book.subtitle) ? book.subtitle.trim() : '',
    series: series && book.seriesNameOnTitle !== false ? series : '',
    seriesNumber: series && number && book.seriesNumberOnTitle !== false ? `${term('book', book)} ${number}` : '',
    authors: [book.author, ...contributors.filter((c) => c.role === 'aut').map((c) => c.name)].filter(nonBlank).map((n) => n.trim()).join(' & '),
    contributors: contributors.filter((c) => c.role !== 'aut').map((c) => `${bylineOf(c.role, lang)} ${c.name.trim()}`.trim()),
    publisher: nonBlank(book.publisher) ? book.publisher.trim() : '',
  };
  const logo = book.titleLogo;
  if (logo && isImageDataURL(logo.src)) {
    const place = ['top', 'middle', 'bottom'].includes(logo.place) ? logo.place : 'bottom';
    const width = { small: 0.22, medium: 0.34, large: 0.5 }[logo.size] || 0.34;
    rec.logo = { src: logo.src, place, width };
  }
  return rec;
}

// A social link as printed: the address without its scheme, a leading
// "www." and a trailing slash.
const bareAddress = (url) => url.replace(/^[a-z][a-z0-9+.-]*:\/\//i, '').replace(/^www\./i, '').replace(/\/$/, '');

function socialsLine(el) {
  if (!Array.isArray(el.socials) || el.socialsPrint === false) return '';
  const out = [];
  for (const entry of el.socials) {
    const url = socialURL(entry?.service, entry?.value);
    if (url) out.push(escapeText(bareAddress(url)));
  }
  return out.join(' &#160;·&#160; ');
}

const APPLIES = { chapters: 'chapter', parts: 'part', volumes: 'volume' };

function backgroundsOf(book) {
  return (Array.isArray(book.backgrounds) ? book.backgrounds : [])
    .filter((b) => b && typeof b === 'object' && (isImageDataURL(b.image) || b.preset || b.textColor === 'white'))
    .map((b) => structuredClone(b));
}

function bgChoice(el, backgrounds) {
  const out = {};
  for (const kind of ['heading', 'page', 'border']) {
    const own = el.bg?.[kind];
    const mine = typeof own === 'string' && backgrounds.find((b) => b.id === own && b.kind === kind);
    const match = mine || backgrounds.find((b) => {
      if (b.kind !== kind) return false;
      const to = b.applyTo || 'chapters';
      if (to === 'book') return kind !== 'heading';
      return APPLIES[to] === el.type;
    });
    out[kind] = match ? match.id : null;
  }
  return out;
}

function tocRecords(tocEl, book, ctx, style, isPrinted) {
  const options = tocEl.tocOptions || {};
  const numbers = style.toc?.numbers || 'dot';
  return tocEntries(tocEl, ctx).filter((e) => isPrinted(e.index)).map(({ element: el, index: i, level }) => {
    const n = ctx.numbers[i];
    const title = displayTitle(el, i, ctx.numbers, book);
    const numbered = el.type === 'chapter' && n !== null && n !== undefined && fillTitle(el.title, book).trim() && numbers !== 'none';
    const rec = {
      id: el.id,
      text: numbered ? `${n}${numbers === 'dot' ? '. ' : ' '}${title}` : title,
      nested: partIndexOf(book.elements, i) >= 0 && el.type !== 'part' && el.type !== 'volume',
      level,
      part: el.type === 'part' || el.type === 'volume',
    };
    if (TYPES[el.type]?.author && nonBlank(el.author)) rec.author = el.author.trim();
    if (options.subtitles && nonBlank(el.subtitle)) rec.subtitle = el.subtitle.trim();
    return rec;
  });
}

/** The painted page edges of a book for print, or null when there are none. */
export function edgesForPrint(book) {
  const e = book.edges;
  if (!e || typeof e !== 'object' || !e.on) return null;
  const a = isImageDataURL(e.a) ? e.a : null;
  const tb = e.tbOn ? hexColor(e.tb) || '#ffffff' : null;
  const color = a ? null : hexColor(e.color);
  if (!a && !color && !tb) return null;
  const mode = ['single', 'dual', 'split', 'series'].includes(e.mode) ? e.mode : 'single';
  const t = printGeometry(book).trim;
  const pages = Math.max(24, Math.round(Number(book.printPageCount) || 200));
  const thickness = pages * (SE_PAPERS[e.paper] || SE_PAPERS.white);
  const out = {
    mode, a,
    tb,
    fit: e.fit === 'stretch' ? 'stretch' : 'fill',
    inside: (settingNumber(e.inside) ?? 0.0625) * 72,
    aspect: thickness / t.h,
  };
  if (color) out.color = color;
  if ((mode === 'dual' || mode === 'split') && isImageDataURL(e.b)) out.b = e.b;
  if (mode === 'split') {
    const at = (book.elements || []).findIndex((el) => el.id === e.splitAt);
    out.splitAt = at >= 0 ? at : null;
  }
  if (mode === 'series') {
    out.of = Math.max(1, Math.round(Number(e.of)) || 2);
    out.part = Math.max(1, Math.round(Number(e.part)) || 1);
  }
  return out;
}

/**
 * The print model of a book (the open one) in a design (the current one):
 * geometry, fonts, design settings, headers, ornament, backgrounds, edges,
 * and every printed element with its blocks, openings and notes. A fresh
 * record on every call.
 */
export function printModel(book = currentBook(), style = styleOfBook(book)) {
  const s = style || {};
  const prefs = printPrefs(book);
  const geo = printGeometry(book, s);
  const ctx = renderContext({ book, style: s, ebook: false });
  const elements = book.elements || [];
  const N = noteState(book, ctx);
  const printedAt = elements.map((el, i) => includeOf(elements, i) !== 'ebook' && !emptyPage(book, el));
  const isPrinted = (i) => Boolean(printedAt[i]);
  const endnotesPrinted = elements.some((el, i) => el?.type === 'endnotes' && isPrinted(i));
  const first = firstStartIndex(book);
  const mode = openingOf(book, s);
  const backgrounds = backgroundsOf(book);
  const picturesInPrint = (s.headImgInclude || 'all') !== 'ebook';
  const ornamentImg = s.ornament === 'custom' && isImageDataURL(s.ornamentImg) ? s.ornamentImg : null;

  const records = [];
  elements.forEach((el, i) => {
    if (!isPrinted(i)) return;
    const type = TYPES[el.type] || TYPES.uncategorized;
    const n = ctx.numbers[i];
    const rec = {
      index: i,
      id: el.id,
      type: el.type,
      special: type.special,
      bodyMatter: type.bodyMatter,
      flourish: type.opening && mode !== 'none',
      headers: RUNNING_HEAD_TYPES.includes(el.type),
      isStart: i === first,
      beginOn: beginOn(book, i, first),
    };
    const ownPage = el.type === 'volume' && volumeHasPage(el);
    const hasText = type.kind === 'text' && (el.type !== 'volume' || ownPage);
    if (hasText) {
      rec.blocks = elementBlocks(el, { flourish: rec.flourish, mode }, book, s, N);
      rec.blocks.push(...chapterNotes(i, N, endnotesPrinted));
    } else if (el.type === 'endnotes') {
      rec.blocks = endnotesBlocks(book, ctx, N, isPrinted);
    }
    const shows = showsHeading(el);
    if (shows && !['title', 'halftitle', 'fullimage'].includes(el.type)) {
      const title = fillTitle(el.title, book).trim();
      rec.head = {
        label: el.type === 'chapter' ? chapterLabel(s, n, book) : '',
        title: title || (el.type === 'chapter' ? '' : displayTitle(el, i, ctx.numbers, book)),
        subtitle: nonBlank(el.subtitle) ? el.subtitle.trim() : '',
        author: type.author && nonBlank(el.author) ? el.author.trim() : '',
      };
    }
    const own = ownHeadSettings(el, s);
    if (Object.keys(own).length) rec.headOwn = own;
    if (el.type === 'copyright' && el.credit !== false) rec.credit = bookWord('credit', book.language || 'en');
    if (el.type === 'about') {
      const line = socialsLine(el);
      if (line) rec.socials = line;
    }
    if (el.type === 'title') rec.titlePage = titlePageRecord(book);
    if (el.type === 'part' && n !== null && n !== undefined) rec.partLabel = partNumberText(n, book);
    if (el.type === 'volume' && !ownPage && n !== null && n !== undefined) rec.partLabel = volumeLabel(n, book);
    const v = volIndexOf(elements, i);
    if (v >= 0) {
      rec.runTitle = fillTitle(elements[v].title, book).trim();
      rec.runAuthor = nonBlank(elements[v].author) ? elements[v].author.trim() : '';
    }
    if (backgrounds.length) rec.bg = bgChoice(el, backgrounds);
    const pic = picturesInPrint && (shows || el.type === 'part') ? headImageOf(el, book) : null;
    if (pic) {
      const pos = headImagePos(s, el);
      if (pos === 'fullpage' || pos === 'spread') {
        rec.picturePage = pic.src;
        rec.picturePageExtent = ['margins', 'safe', 'bleed'].includes(el.headImageExtent) ? el.headImageExtent
          : ['margins', 'safe', 'bleed'].includes(s.headImgExtent) ? s.headImgExtent : 'margins';
        rec.pictureSpread = pos === 'spread';
      } else {
        rec.headImage = pic.src;
        rec.headImgPos = pos;
      }
    }
    if (el.type === 'fullimage') {
      rec.image = el.image;
      rec.span = el.span === 'spread' ? 'spread' : 'single';
      rec.extent = ['safe', 'bleed'].includes(el.extent) ? el.extent : 'margins';
      rec.scale = el.scale === 'fill' ? 'fill' : 'fit';
    }
    if (el.type === 'toc') rec.tocEntries = tocRecords(el, book, ctx, s, isPrinted);
    records.push(rec);
  });

  return {
    lang: book.language || 'en',
    hyphenate: book.opts?.hyphenate !== false && !s.noHyphens,
    hyphenateCaps: book.opts?.hyphenateCaps !== false,
    trim: geo.trim,
    margins: geo.margins,
    fontSize: geo.fontSize,
    leading: geo.leading,
    fonts: printFonts(book, s),
    style: printStyle(book, s),
    bleed: bleedIn(book) * 72,
    pageNumbering: prefs.pageNumbering === 'initial' ? 'initial' : 'first-chapter',
    lineBreaking: prefs.lineBreaking === 'simple' ? 'simple' : 'optimum',
    colorImages: prefs.images === 'color',
    header: hfSettings(prefs.header),
    ornamentSVG: ornamentImg ? null : ornamentSVG(s.ornament, ORNAMENT_INK),
    ornamentImg,
    backgrounds,
    edges: edgesForPrint(book),
    book: { title: String(book.title ?? ''), author: String(book.author ?? '') },
    elements: records,
    notes: N.notes,
    footFormat: noteFormats(book).foot,
    footRestart: noteRestart(book).foot,
  };
}
