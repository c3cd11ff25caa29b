// Book projects of the formatting program that keeps its book as a keyed
// archive in a binary property list (content.vellumcontent) with its
// pictures beside it: the whole book comes over, elements, text features,
// notes, pictures, store links, cover, series, numbering and print
// settings, and whatever has no equal here is listed for the author.
// Pictures are found by walking the archive's own file list, never by
// building a path from a key in the book.
import JSZip from '../vendor/jszip.js';
import { uid } from '../book/text.js';
import { blankBook, ensureBookId, EMPTY_HTML } from '../book/record.js';
import { TYPES, PLATFORMS } from '../book/types.js';
import { guessLanguage, languageFromName, languageCode } from '../book/languages.js';
import { sanitizeBook } from '../book/clean.js';
import { ensureDefaults } from '../book/defaults.js';
import { TRIMS } from '../print/trims.js';
import { FONT_LIB } from '../fonts/catalogue.js';
import { parseBplist, unarchive } from './bplist.js';
import { escHTML, safeHref, dataURL } from './outside.js';
import { ProjectError } from './scrivener.js';

export const NOT_VELLUM = 'This doesn’t look like a Vellum book file.';
export const NO_BOOK = 'No book found in the Vellum file.';
export const UNREADABLE_VELLUM = 'That Vellum file couldn’t be read. If it came from a Mac, make sure it’s the .vellum file itself.';

/** Type names of the other program, compared in lower case without non-letters. */
export const VELLUM_TYPES = Object.freeze({
  chapter: 'chapter', prologue: 'prologue', epilogue: 'epilogue', dedication: 'dedication', epigraph: 'epigraph',
  foreword: 'foreword', introduction: 'introduction', preface: 'preface', afterword: 'afterword',
  acknowledgments: 'acknowledgments', acknowledgements: 'acknowledgments',
  abouttheauthor: 'about', aboutauthor: 'about', about: 'about', alsoby: 'alsoby',
  bibliography: 'bibliography', endnotes: 'endnotes', blurbs: 'blurbs', praise: 'blurbs', part: 'part', volume: 'volume',
  uncategorized: 'uncategorized', none: 'uncategorized', fullpageimage: 'fullimage', halftitle: 'halftitle',
  sneakpeek: 'uncategorized', teaser: 'uncategorized',
});

/** Store keys (matched without case) to platforms. */
export const VELLUM_STORES = Object.freeze([
  [/amazon|kindle/i, 'kindle'], [/apple|ibook/i, 'apple'], [/barnes|nook|^bn$/i, 'nook'], [/kobo/i, 'kobo'],
  [/google/i, 'google'], [/generic|universal|other/i, 'generic'],
]);

/** Conversation line roles to line kinds. */
export const VELLUM_TEXT_KINDS = Object.freeze({ 'message-sent': 'me', 'message-received': 'them', 'contact-name': 'contact' });

/** The other program's design names to ours. */
export const VELLUM_DESIGNS = Object.freeze({
  meridian: 'longitude', kindred: 'harbor', metro: 'signal', ironside: 'ironside', westwood: 'willow',
  tuscan: 'lantern', dyslexic: 'dyslexic', legible: 'clearview',
});

const STYLE_TAGS = [
  [['OGItalicText'], (h) => `<em>${h}</em>`],
  [['OGBoldText'], (h) => `<strong>${h}</strong>`],
  [['OGUnderlineText', 'OGUnderlinedText'], (h) => `<span class="underline">${h}</span>`],
  [['OGStrikethroughText', 'OGStrikeThroughText'], (h) => `<span class="strike">${h}</span>`],
  [['OGSmallCapsText'], (h) => `<span class="smallcaps">${h}</span>`],
  [['OGMonospaceText', 'OGMonospacedText'], (h) => `<span class="mono">${h}</span>`],
  [['OGSansSerifText', 'OGSansText'], (h) => `<span class="sans">${h}</span>`],
  [['OGSuperscriptText'], (h) => `<sup>${h}</sup>`],
  [['OGSubscriptText'], (h) => `<sub>${h}</sub>`],
];
const KNOWN_STYLE_KEYS = new Set(STYLE_TAGS.flatMap(([keys]) => keys));
const MAX_ELEMENTS = 5000;
const MAX_DEPTH = 16;

/** The element type of a type name, or null. */
export function vellumType(name) {
  return VELLUM_TYPES[String(name || '').toLowerCase().replace(/[^a-z]/g, '')] || null;
}

// Variable-length unsigned numbers, 7 bits a byte, low group first.
function varints(bytes) {
  const out = [];
  let v = 0;
  let shift = 0;
  for (const byte of bytes || []) {
    v += (byte & 0x7f) * 2 ** shift;
    shift += 7;
    if (!(byte & 0x80)) {
      out.push(v);
      v = 0;
      shift = 0;
    } else if (shift > 49) return out;
  }
  return out;
}

/**
 * An attributed string as paragraphs, each a list of segments `{ text,
 * attrs }`. Paragraphs end at line feeds and U+2029.
 */
export function vellumParagraphs(attributed) {
  const text = typeof attributed === 'string' ? attributed : String(attributed?.NSString ?? '');
  const raw = attributed?.NSAttributes;
  const list = Array.isArray(raw) ? raw : raw ? [raw] : [];
  const runs = [];
  const info = attributed?.NSAttributeInfo instanceof Uint8Array ? varints(attributed.NSAttributeInfo) : null;
  if (info && info.length >= 2) {
    let at = 0;
    for (let i = 0; i + 1 < info.length && at < text.length; i += 2) {
      runs.push({ text: text.slice(at, at + info[i]), attrs: list[info[i + 1]] || {} });
      at += info[i];
    }
    if (at < text.length) runs.push({ text: text.slice(at), attrs: {} });
  } else runs.push({ text, attrs: list[0] || {} });
  const paras = [[]];
  for (const run of runs) {
    const pieces = run.text.split(/\n|\u2029/);
    pieces.forEach((piece, i) => {
      if (i > 0) paras.push([]);
      if (piece) paras[paras.length - 1].push({ text: piece, attrs: run.attrs || {} });
    });
  }
  return paras;
}

/**
 * The address a link record names: the first http(s) or mailto string
 * anywhere inside it, else an e-mail address (given mailto:), else a bare
 * domain (given https://); '' when there is none.
 */
export function linkAddress(link) {
  const strings = [];
  const seen = new Set();
  const walk = (v, depth) => {
    if (depth > 8 || strings.length > 200) return;
    if (typeof v === 'string') strings.push(v.trim());
    else if (v && typeof v === 'object' && !seen.has(v) && !(v instanceof Uint8Array)) {
      seen.add(v);
      for (const x of Array.isArray(v) ? v : Object.values(v)) walk(x, depth + 1);
    }
  };
  walk(link, 0);
  const web = strings.find((s) => /^(https?:\/\/|mailto:)\S+$/i.test(s));
  if (web) return safeHref(web) || '';
  const mail = strings.find((s) => /^[^\s@/:]+@[^\s@/:]+\.[a-z]{2,}$/i.test(s));
  if (mail) return `mailto:${mail}`;
  const domain = strings.find((s) => /^(www\.)?[a-z0-9-]+(\.[a-z0-9-]+)*\.[a-z]{2,}(\/\S*)?$/i.test(s));
  return domain ? `https://${domain}` : '';
}

const storeOf = (key) => VELLUM_STORES.find(([re]) => re.test(key))?.[1] || null;

/**
 * Edition limits of a feature state: not in print → the stores named in
 * `platforms` (or ebooks), not in ebooks → print, else ''.
 */
export function vellumOnly(state = {}) {
  if (state.includeInPrint === false) {
    const names = [];
    const platforms = Array.isArray(state.platforms) ? state.platforms : state.platforms && typeof state.platforms === 'object' ? Object.keys(state.platforms) : [];
    for (const p of platforms) {
      const s = String(p);
      const store = /amazon|kindle/i.test(s) ? 'kindle' : /ibook|apple/i.test(s) ? 'apple' : /nook|barnes/i.test(s) ? 'nook' : /kobo/i.test(s) ? 'kobo' : /google/i.test(s) ? 'google' : null;
      if (store && !names.includes(store)) names.push(store);
    }
    return names.length ? names.join(',') : 'ebook';
  }
  if (state.includeInEBook === false || state.includeInEbook === false) return 'print';
  return '';
}

/** Inline markup of a paragraph's segments; unknown styles and links are noted in `cx.notes`. */
export function vellumInline(segments, cx) {
  const parts = [];
  for (const seg of segments) {
    if (seg.text === '\ufffc') continue;
    let h = escHTML(seg.text);
    const attrs = seg.attrs || {};
    for (const [keys, wrap] of STYLE_TAGS) if (keys.some((k) => attrs[k])) h = wrap(h);
    const variant = attrs.OGFontVariantText;
    if (variant && /small|caps|upper|1|2/i.test(String(typeof variant === 'object' ? JSON.stringify(variant) : variant)) && !attrs.OGSmallCapsText) h = `<span class="smallcaps">${h}</span>`;
    for (const key of Object.keys(attrs)) {
      if (/^OG.*Text$/.test(key) && !KNOWN_STYLE_KEYS.has(key) && key !== 'OGFontVariantText') {
        cx.note(`a text style Vellum calls “${key.replace(/^OG|Text$/g, '')}” (the words came over in plain type)`);
      }
    }
    const link = attrs.OGLink;
    if (link) {
      const type = String(link.type || '');
      if (/store/i.test(type) && link.storeIdentifiers && typeof link.storeIdentifiers === 'object') {
        const ids = {};
        for (const [k, v] of Object.entries(link.storeIdentifiers)) {
          const store = storeOf(k);
          if (store && store !== 'generic' && typeof v === 'string' && v) ids[store] = { id: v };
          else if (store === 'generic' && typeof v === 'string' && safeHref(v)) ids.generic = { custom: safeHref(v) };
        }
        h = Object.keys(ids).length ? `<a class="store-link" data-ids="${escHTML(JSON.stringify(ids))}">${h}</a>` : h;
      } else {
        const href = linkAddress(link);
        if (href) h = `<a href="${escHTML(href)}">${h}</a>`;
        else if (type && !/web|url/i.test(type)) cx.note(`“${type}” links (the words are kept, without the link)`);
        else cx.note('web links whose address was missing (the words are kept, without the link)');
      }
    }
    parts.push(h);
  }
  return parts.join('').replace(/<\/(em|strong)><\1>/g, '');
}

const FIGURE_KIND = { bookcover: 'cover', cover: 'cover', photograph: 'photo', photo: 'photo', figure: 'figure', portrait: 'portrait', freestanding: 'free' };
const FIGURE_SIZE = { full: 4, large: 3, medium: 2, small: 1 };

/** Markup of an attachment (`{ kind, state }`); notes go to `cx.addNote`. */
export function vellumAttachmentHTML(format, cx) {
  const kind = String(format?.kind || '').toLowerCase();
  const state = format?.state || {};
  switch (kind) {
    case 'attribution':
      return `<p class="attribution">${escHTML(state.text || '')}</p>`;
    case 'ornament':
      return '<hr>';
    case 'pagebreak':
      return '<hr class="page-break">';
    case 'subhead': {
      const level = Math.min(5, Math.max(1, Number(state.level) || 1));
      return `<h${level + 1} class="subhead">${escHTML(state.text || '')}</h${level + 1}>`;
    }
    case 'image': {
      const src = cx.picture(state.imageHandle?.imageKey || state.imageKey);
      if (!src) {
        cx.note('an image whose file was missing');
        return '';
      }
      const size = FIGURE_SIZE[String(state.size || '').toLowerCase()] || 4;
      const attrs = [`data-kind="${FIGURE_KIND[String(state.kind || state.type || '').toLowerCase()] || 'photo'}"`, `data-size="${size}"`];
      if (size <= 2 && /^(left|right)$/i.test(state.flow || '')) attrs.push(`data-flow="${state.flow.toLowerCase()}"`);
      if (size >= 3 && state.separatePage) attrs.push('data-page="1"');
      const only = vellumOnly(state);
      if (only) attrs.push(`data-include="${only}"`);
      const caption = state.caption ? `<figcaption>${escHTML(String(state.caption))}</figcaption>` : '';
      return `<figure class="image" ${attrs.join(' ')}><img src="${src}" alt="${escHTML(String(state.imageDescription || state.description || ''))}">${caption}</figure>`;
    }
    case 'footnote':
    case 'endnote': {
      const paras = vellumParagraphs(state.text || '');
      const html = paras.map((p) => `<p>${vellumInline(p, cx) || '<br>'}</p>`).join('');
      return cx.addNote(kind === 'endnote' ? 'end' : 'foot', html);
    }
    default:
      cx.note(`a “${kind || 'unknown'}” item`);
      return '';
  }
}

const roleOf = (attrs) => {
  for (const [k, v] of Object.entries(attrs || {})) if (/ContentType$/.test(k) && v) return String(typeof v === 'object' ? v.kind || v.type || '' : v);
  return '';
};

/** An attributed string as book markup. */
export function vellumElementHTML(attributed, cx) {
  const paras = vellumParagraphs(attributed);
  const blocks = [];
  let group = null;
  const flush = () => {
    if (group) blocks.push(featureHTML(group, cx));
    group = null;
  };
  for (const segs of paras) {
    const attach = segs.filter((s) => s.text.includes('\ufffc') && s.attrs.OGAttachmentFormat);
    const words = segs.some((s) => s.text.replace(/\ufffc/g, '').trim());
    const format = segs.find((s) => s.attrs.OGParagraphFormat)?.attrs.OGParagraphFormat;
    const noteAttach = (s) => /note$/i.test(String(s.attrs.OGAttachmentFormat.kind || ''));
    if (attach.length && !words && !attach.every(noteAttach)) {
      flush();
      blocks.push(attach.map((s) => vellumAttachmentHTML(s.attrs.OGAttachmentFormat, cx)).join(''));
      continue;
    }
    const refs = attach.filter(noteAttach).map((s) => vellumAttachmentHTML(s.attrs.OGAttachmentFormat, cx)).join('');
    const inline = vellumInline(segs, cx) + refs;
    if (format) {
      if (group && group.format !== format) flush();
      if (!group) group = { format, lines: [] };
      group.lines.push({ html: inline, role: roleOf(segs[0]?.attrs) });
      continue;
    }
    flush();
    blocks.push(inline ? `<p>${inline}</p>` : '<p><br></p>');
  }
  flush();
  while (blocks[0] === '<p><br></p>') blocks.shift();
  while (blocks[blocks.length - 1] === '<p><br></p>') blocks.pop();
  // An attribution right after a quotation (one empty line between at most) joins it.
  for (let i = 1; i < blocks.length; i++) {
    if (!blocks[i].startsWith('<p class="attribution">')) continue;
    const q = blocks[i - 1] === '<p><br></p>' && i >= 2 ? i - 2 : i - 1;
    if (/^<blockquote\b/.test(blocks[q])) {
      blocks[q] = blocks[q].replace(/<\/blockquote>$/, `${blocks[i]}</blockquote>`);
      blocks.splice(q + 1, i - q);
      i = q;
    }
  }
  return blocks.join('');
}

function featureHTML({ format, lines }, cx) {
  const kind = String(format.kind || '').toLowerCase();
  const state = format.state || {};
  const p = (l, extra = '') => `<p${extra}>${l.html || '<br>'}</p>`;
  const keep = state.keepLinesTogether || state.keepLinesOnSamePage ? ' data-keep="1"' : '';
  if (/align/.test(kind) || state.alignment) {
    const align = /left|right/i.test(state.alignment || '') ? state.alignment.toLowerCase() : '';
    const only = vellumOnly(state);
    return `<div class="center${align ? ` ${align}` : ''}"${keep}${state.keepWithNext ? ' data-keepnext="1"' : ''}${state.inset ? ' data-inset="1"' : ''}${only ? ` data-include="${only}"` : ''}>${lines.map((l) => p(l)).join('')}</div>`;
  }
  if (/verse|poem|quot/.test(kind)) {
    const verse = /verse|poem/.test(kind) || /verse|poem/i.test(String(state.blockquoteType || ''));
    const body = lines.map((l) => (/attribution|citation|source/i.test(l.role) ? p(l, ' class="attribution"') : p(l))).join('');
    return `<blockquote${verse ? ' class="verse"' : ''}${keep}>${body}</blockquote>`;
  }
  if (/conversation|message/.test(kind)) {
    return `<div class="texts"${keep}>${lines.map((l) => p(l, ` class="${VELLUM_TEXT_KINDS[l.role.toLowerCase()] || 'them'}"`)).join('')}</div>`;
  }
  if (/note|letter/.test(kind)) return `<div class="note"${keep}>${lines.map((l) => p(l)).join('')}</div>`;
  if (/list/.test(kind)) {
    const ordered = /number|order/i.test(String(state.listType || state.type || ''));
    const tag = ordered ? 'ol' : 'ul';
    return `<${tag}>${lines.map((l) => `<li>${l.html}</li>`).join('')}</${tag}>`;
  }
  cx.note(`a “${kind || 'unnamed'}” text feature (its paragraphs came over as plain text)`);
  return lines.map((l) => p(l)).join('');
}

const BEGIN_ON = { beginonrecto: 'right', beginonverso: 'left', beginoneitherside: 'either' };
const CLASS_TYPES = [
  [/^OGAboutTheAuthorElement$|^OGAboutAuthorElement$/, 'about'], [/^OGAlsoByElement$/, 'alsoby'],
  [/^OGCopyrightElement$/, 'copyright'], [/^OGTableOfContents$/, 'toc'],
];

function typeOf(el, cx) {
  const cls = String(el.$class || '');
  if (cls === 'OGTitlePage') return /half/i.test(String(el.titlePageTypeName || '')) ? 'halftitle' : 'title';
  const byClass = CLASS_TYPES.find(([re]) => re.test(cls));
  if (byClass) return byClass[1];
  const named = vellumType(el.typeName);
  if (named) return named;
  if (/volume/i.test(cls)) return 'volume';
  if (/part/i.test(cls)) return 'part';
  cx.note(`element type “${el.typeName || cls || 'unknown'}” (added as Uncategorized)`);
  return 'uncategorized';
}

const onlyPicture = (html) => /^<figure class="image"[^>]*><img src="data:[^"]+"[^>]*>(<figcaption>.*<\/figcaption>)?<\/figure>$/s.test(html);
const NOT_TO_IMAGE = new Set(['part', 'volume', 'title', 'halftitle', 'toc', 'fullimage', 'chapter']);

/** One element record of the book (and its members after it, for volumes). */
function elementsOf(list, cx, depth = 0, vol = null) {
  const out = [];
  for (const el of Array.isArray(list) ? list : []) {
    if (!el || typeof el !== 'object' || cx.seen.has(el)) continue;
    cx.seen.add(el);
    if (cx.seen.size > MAX_ELEMENTS || depth > MAX_DEPTH) throw new ProjectError(UNREADABLE_VELLUM);
    const type = typeOf(el, cx);
    const info = TYPES[type];
    const rec = { id: uid(), type, title: ['title', 'halftitle'].includes(type) ? '' : String(el.title || '') };
    if (!rec.title && type === 'alsoby') rec.title = info.defaultTitle;
    if (info.kind === 'text' || type === 'part') {
      rec.html = el.text ? vellumElementHTML(el.text, cx) : '';
      if (!rec.html && info.kind === 'text') rec.html = EMPTY_HTML;
    }
    if (type === 'uncategorized' && !rec.title) rec.showHeading = false;
    if (el.numbered === false && (type === 'chapter' || type === 'part')) rec.numbered = false;
    if (typeof el.displayTitleInHeading === 'boolean' && el.displayTitleInHeading !== info.heading) rec.showHeading = el.displayTitleInHeading;
    if (el.includeInEBook === false) rec.includeIn = 'print';
    else if (el.includeInPrint === false && info.include !== 'ebook') rec.includeIn = 'ebook';
    const begin = BEGIN_ON[String(el.beginOnBehavior || '').toLowerCase()];
    if (begin && type !== 'chapter' && type !== 'part') rec.beginOn = begin;
    if (el.subtitle) rec.subtitle = String(el.subtitle);
    if (el.authorName || el.chapterAuthor) rec.author = String(el.authorName || el.chapterAuthor);
    if (type === 'copyright' && typeof el.includeBadge === 'boolean') rec.credit = el.includeBadge;
    if (type === 'toc') rec.tocOptions = { chaptersInParts: el.listChildrenOfParts !== false, chaptersInVolumes: el.listChildrenOfVolumes !== false };
    if (vol && type !== 'volume') rec.vol = vol;
    if (el.wasCreatedByImport) rec.fromImport = true;
    const key = el.imageHandle?.imageKey;
    if (!NOT_TO_IMAGE.has(type) && rec.html && onlyPicture(rec.html)) {
      const m = /<img src="([^"]+)" alt="([^"]*)"/.exec(rec.html);
      Object.assign(rec, { type: 'fullimage', image: m[1], alt: m[2] });
      delete rec.html;
    }
    if (rec.type === 'fullimage' && !rec.image && key && cx.picture(key)) {
      rec.image = cx.picture(key);
      rec.alt = String(el.imageDescription || '');
    }
    out.push(rec);
    out.push(...elementsOf(el.children, cx, depth + 1, type === 'volume' ? rec.id : vol));
  }
  return out;
}

const PICTURE_FILE = /(?:^|\/)images\/([^/]+)\/original\/[^/]+\.(jpe?g|png|gif|webp|tiff?)$/i;

function designFrom(name, overrides = {}) {
  const design = VELLUM_DESIGNS[String(name || '').toLowerCase()] || 'longitude';
  const get = (key) => {
    const v = overrides[`${key}`] ?? overrides[`${name}-${key}`];
    return v === undefined || v === null ? '' : String(typeof v === 'object' ? JSON.stringify(v) : v).toLowerCase();
  };
  const opts = {};
  const mods = {};
  const first = get('preset-OGFirstParagraphStyle');
  const line = /first ?line|line/.test(first);
  if (/small ?caps/.test(first) && line && !/drop|rais/.test(first)) opts.opener = 'firstline';
  else if (/drop/.test(first)) opts.opener = line ? 'dropcap-line' : 'dropcap';
  else if (/rais/.test(first)) opts.opener = /small ?caps/.test(first) ? 'raised' : 'raised-plain';
  else if (/small ?caps/.test(first)) opts.opener = 'smallcaps';
  const after = get('preset-OGParagraphAfterBreakStyle');
  if (/small ?caps/.test(after) && /line/.test(after)) mods.afterBreak = 'firstline';
  else if (/small ?caps/.test(after)) mods.afterBreak = 'smallcaps';
  else if (/indent/.test(after)) mods.afterBreak = 'indent';
  const spacing = get('subsequentParagraphIndicator-OGBodyStyle');
  if (/space/.test(spacing)) mods.spacing = 'space';
  else if (/indent/.test(spacing)) mods.spacing = 'indent';
  const justify = get('justifyText-OGBodyStyle');
  if (justify === 'true' || justify === '1') opts.align = 'justify';
  else if (justify === 'false' || justify === '0') opts.align = 'left';
  const font = get('printFontFamily-OGBodyStyle');
  const known = font ? FONT_LIB.find((f) => f.name.toLowerCase() === font) : null;
  return { design, opts, mods, printBody: known?.id || '', vellumFont: !known && font ? font : '' };
}

/**
 * Reads a project package (`{ name, bytes }`): `{ book, counts, notBrought,
 * pictures, design, designName }`. Throws a plain message.
 */
export async function importVellum(file) {
  let zip;
  try {
    zip = await JSZip.loadAsync(file.bytes);
  } catch {
    throw new ProjectError(UNREADABLE_VELLUM);
  }
  const names = [];
  zip.forEach((name, entry) => {
    if (!entry.dir && !/(^|\/)__MACOSX\//.test(name)) names.push(name);
  });
  const contentName = names.filter((n) => /(^|\/)content\.vellumcontent$/.test(n)).sort((a, b) => a.split('/').length - b.split('/').length)[0];
  if (!contentName) throw new ProjectError(NOT_VELLUM);
  const base = contentName.slice(0, contentName.length - 'content.vellumcontent'.length);
  let top;
  try {
    top = unarchive(parseBplist(await zip.file(contentName).async('uint8array')));
  } catch {
    throw new ProjectError(UNREADABLE_VELLUM);
  }
  const vb = top?.book;
  if (!vb || typeof vb !== 'object') throw new ProjectError(NO_BOOK);

  const notBrought = [];
  const note = (text) => {
    if (!notBrought.includes(text)) notBrought.push(text);
  };
  // Pictures by key, from the package's own list of files.
  const pictures = new Map();
  for (const name of names) {
    if (!name.startsWith(base)) continue;
    const m = PICTURE_FILE.exec(name.slice(base.length));
    if (!m || pictures.has(m[1])) continue;
    const ext = m[2].toLowerCase();
    if (ext.startsWith('tif')) {
      note('TIFF images (convert to JPEG or PNG and re-add)');
      continue;
    }
    const type = ext === 'jpg' || ext === 'jpeg' ? 'image/jpeg' : `image/${ext}`;
    pictures.set(m[1], dataURL(await zip.file(name).async('uint8array'), type));
  }
  const notes = {};
  const cx = {
    seen: new Set(),
    note,
    picture: (key) => (typeof key === 'string' ? pictures.get(key) || '' : ''),
    addNote: (kind, html) => {
      let id = uid();
      while (notes[id]) id = uid();
      notes[id] = { kind, html: html || EMPTY_HTML };
      return `<sup class="noteref" data-note="${id}"></sup>`;
    },
  };
  const elements = elementsOf(vb.rootElementContainer?.children, cx);

  const book = blankBook();
  delete book.cover;
  book.elements = elements.length ? elements : book.elements;
  book.notes = notes;
  book.title = String(vb.title || '') || String(file.name || '').replace(/\.vellum$/i, '') || 'Untitled';
  book.subtitle = String(vb.subtitle || '');
  const a = vb.author && typeof vb.author === 'object' ? vb.author : {};
  const parts = { first: String(a.firstName || vb.authorFirstName || ''), middle: String(a.middleName || ''), last: String(a.lastName || vb.authorLastName || '') };
  const author = [parts.first, parts.middle, parts.last].filter(Boolean).join(' ');
  if (author) {
    book.author = author;
    book.authorParts = parts;
  }
  book.seriesName = String(vb.seriesName || '');
  book.seriesNumber = String(vb.seriesPositionString || '');
  const meta = vb.metadata && typeof vb.metadata === 'object' ? vb.metadata : {};
  book.isbn = String(meta.isbn || '');
  book.publisher = String(meta.publisher || '');
  const text = elements.map((el) => String(el.html || '').replace(/<[^>]*>/g, ' ')).join(' ');
  book.language = guessLanguage(text) || languageFromName(file.name) || languageCode(String(meta.language || vb.language || '')) || 'en';
  book.numbering = { initial: Number.isInteger(vb.initialChapterNumber) ? vb.initialChapterNumber : 1, resetParts: Boolean(vb.resetNumberingPerPart) };
  const cover = cx.picture(vb.coverImageHandle?.imageKey || vb.coverImageKey);
  if (cover) book.cover = cover;
  const gen = top.bookGenerationState || {};
  const platforms = [];
  for (const p of Array.isArray(gen.platforms) ? gen.platforms : []) {
    const store = storeOf(String(typeof p === 'object' && p ? p.name || p.identifier || '' : p));
    if (store && PLATFORMS[store] && !platforms.includes(store)) platforms.push(store);
  }
  if (platforms.length) book.platforms = platforms;

  const ps = top.printSettings || {};
  const trimId = String(ps.trimSize || '').replace(/-x-/g, 'x').replace(/-/g, '.');
  const trims = new Set(TRIMS.flatMap((g) => g.sizes.map((s) => s.id)));
  book.print = {
    trim: trims.has(trimId) ? trimId : '5x8',
    chapterBegin: ps.chaptersAlwaysBeginOnRecto ? 'every' : 'first',
    pageNumbering: 'first-chapter',
    images: ps.imagesInColor ? 'color' : 'bw',
    fontAdj: Number.isFinite(ps.fontSizeAdjustment) ? ps.fontSizeAdjustment * 0.5 : 0,
    leadAdj: Number.isFinite(ps.leadingAdjustment) ? Math.round(ps.leadingAdjustment * 1.83 * 100) / 100 : 0,
  };
  if (Number.isFinite(ps.insideMargin)) book.print.inside = ps.insideMargin;
  if (Number.isFinite(ps.customOutsideMargin)) book.print.outside = ps.customOutsideMargin;

  const config = top.bookStyleConfiguration || {};
  const designName = String(config.styleName || config.name || config.bookStyleName || '');
  const chosen = designFrom(designName, config.overrides && typeof config.overrides === 'object' ? config.overrides : config);
  book.styleId = chosen.design;
  book.opts = { ...(book.opts || {}), ...chosen.opts };
  if (Object.keys(chosen.mods).length) book.styleMods = { ...(book.styleMods || {}), [chosen.design]: chosen.mods };
  if (chosen.printBody) book.fonts = { ...(book.fonts || {}), printBody: chosen.printBody };
  if (chosen.vellumFont) book.print.vellumFont = chosen.vellumFont;
  if (Object.values(notes).some((n) => n.kind === 'end') && !book.elements.some((el) => el.type === 'endnotes')) {
    book.elements.push({ id: uid(), type: 'endnotes', title: TYPES.endnotes.defaultTitle });
    book.endnotesAdded = true;
  }
  book.importSource = { name: String(file.name || ''), ext: 'vellum', at: new Date().toISOString() };
  repairVellumVolumes(book);
  ensureBookId(book);
  sanitizeBook(book);
  ensureDefaults(book);
  const counts = {};
  for (const el of book.elements) counts[el.type] = (counts[el.type] || 0) + 1;
  return { book, counts, notBrought, pictures: pictures.size, design: chosen.design, designName };
}

const BODY = (type) => TYPES[type]?.zone === 'body';

/**
 * Mends volumes as the other program's books arrive: a part that opens
 * with a picture is a volume holding the body elements after it; a volume
 * followed by a hidden-heading member of its own title takes that member's
 * text; a volume's `cover` becomes a full-page picture at its start. Runs
 * once, on a book just imported from such a project.
 */
export function repairVellumVolumes(book) {
  const els = book.elements || [];
  for (let i = 0; i < els.length; i++) {
    const el = els[i];
    if (el.type === 'part' && /^\s*<figure\b[^>]*>\s*<img\b/.test(el.html || '')) {
      el.type = 'volume';
      el.numbered = false;
      for (let j = i + 1; j < els.length && els[j].type !== 'volume' && BODY(els[j].type); j++) els[j].vol = el.id;
    }
  }
  for (let i = 0; i < els.length; i++) {
    const el = els[i];
    if (el.type !== 'volume') continue;
    const next = els[i + 1];
    const empty = !String(el.html || '').replace(/<[^>]*>/g, '').trim() && !/<img\b/.test(el.html || '');
    if (empty && next && next.vol === el.id && next.type === 'uncategorized' && next.title === el.title && next.showHeading === false && next.toc === false) {
      el.html = next.html;
      els.splice(i + 1, 1);
    }
    if (el.cover) {
      el.html = `<figure class="image" data-kind="cover" data-size="4" data-page="1"><img src="${escHTML(el.cover)}" alt=""></figure>${el.html || ''}`;
    }
  }
  return book;
}
