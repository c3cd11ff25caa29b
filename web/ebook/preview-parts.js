// The book as the ebook preview lays it out: one part per element the
// device's EPUB contains (a `section` with `data-i` its index and id
// "pv-" + its id), after the cover when that store's EPUB carries one;
// the preview's additions to the book's stylesheet; the layout key; and the
// store's emoji pictures for the readers that need them.
import { computeListRunBefore } from '../book/markup.js';
import { isTextType } from '../book/types.js';
import { renderContext } from '../render/context.js';
import { elementHTML } from '../render/element.js';
import { resolveLinks } from '../render/links.js';
import { inEdition, previewHref } from '../render/pages.js';
import { displayTitle } from '../render/labels.js';
import { text } from '../render/safe.js';
import { coverInEbook } from './epub.js';
import { EMOJI_CSS, EMOJI_PICTURE_STORES, EMOJI_RE, emojiKey, isEmojiCluster } from './emoji.js';
import { hashText, textLength } from './preview-pages.js';

/** The selector every rule of the preview's book stylesheet is scoped to. */
export const PREVIEW_SCOPE = '#pvBook';

/** The cover part's index (it is no element). */
export const COVER_INDEX = -1;

/** The page line's name for the cover. */
export const COVER_TITLE = 'Cover';

/**
 * The parts of a book for a device's store (`platform`): the cover when
 * that store's EPUB includes it, then every element the EPUB includes,
 * with internal links pointing into the preview. Each part is {index, id,
 * title, html}.
 */
export function bookParts(book, { style, platform, ornament = '' }) {
  const ctx = previewContext(book, { style, platform, ornament });
  const parts = [];
  if (coverInEbook(platform, book)) parts.push(coverPart(book));
  const wide = bookWideKey(book, ctx, { style, platform, ornament });
  if (wide !== rendered.key) {
    rendered.key = wide;
    rendered.byId.clear();
  }
  const seen = new Set();
  rendered.fresh = 0;
  ctx.listRun = 0;
  (book.elements || []).forEach((element, index) => {
    if (!inEdition(ctx, index)) return;
    seen.add(element.id);
    const number = ctx.numbers[index];
    const listIn = ctx.listRun;
    const kept = rendered.byId.get(element.id);
    let section;
    if (kept && kept.html === element.html && kept.index === index && kept.number === number && kept.listIn === listIn) {
      // The very string of last time: comparing it with the part shown is then instant.
      section = kept.section;
      ctx.listRun = kept.listOut;
    } else {
      const html = resolveLinks(elementHTML(element, index, number, ctx, previewHref), ctx.platform, previewHref, ctx.book);
      section = sectionOf(index, element, html);
      rendered.fresh++;
      if (isTextType(element.type)) {
        rendered.byId.set(element.id, { html: element.html, index, number, listIn, listOut: ctx.listRun, section });
      }
    }
    parts.push({ index, id: element.id, title: displayTitle(element, index, ctx.numbers, book), html: section });
  });
  for (const id of rendered.byId.keys()) if (!seen.has(id)) rendered.byId.delete(id);
  return parts;
}

// Text elements as rendered last time: after a pause in typing only the
// elements whose text changed are rendered again. Pages that list or
// gather the others (contents, notes, title pages) are always rendered.
const rendered = { key: '', byId: new Map(), fresh: 0 };

// Long strings (pictures) stand in the key by their length and ends.
function shortLong(value) {
  return typeof value === 'string' && value.length > 512 ? `${value.length}:${value.slice(0, 64)}:${value.slice(-64)}` : value;
}

// Everything besides an element's own text that its rendering reads: the
// book's fields, every element's fields but its text, the notes' numbers,
// the design and the edition.
function bookWideKey(book, ctx, { style, platform, ornament }) {
  const bookFields = JSON.stringify(book, function fields(key, value) {
    if (this === book && key === 'elements') return undefined;
    return shortLong(value);
  });
  const elementFields = (book.elements || []).map((el) => JSON.stringify(el, function fields(key, value) {
    if (this === el && key === 'html') return undefined;
    return shortLong(value);
  }));
  const notes = [...ctx.noteIdx].map(([id, n]) => `${id}:${n.kind}:${n.n}:${n.marker}:${n.el}`);
  return [bookFields, elementFields.join('\n'), notes.join(','), JSON.stringify(style, (k, v) => shortLong(v)),
    platform, shortLong(ornament), ctx.endnotesAt].join('\n');
}

/** How many elements the last `bookParts` rendered (the others came from before). */
export function partsRenderedLast() {
  return rendered.fresh;
}

/** For tests: forget the elements rendered before. */
export function forgetRendered() {
  rendered.key = '';
  rendered.byId.clear();
}

function previewContext(book, { style, platform, ornament = '' }) {
  return renderContext({ book, style, opts: book.opts || {}, ornament, platform, ebook: true, preview: true });
}

function sectionOf(index, element, html) {
  return `<section data-i="${index}" id="pv-${text(element.id)}">${html}</section>`;
}

/**
 * The same parts before any is rendered, for showing a first page at once:
 * each part's HTML is null and its characters are those of the element's
 * own markup (the cover's HTML is there, it costs nothing).
 */
export function partOutline(book, { style, platform, ornament = '' }) {
  const ctx = previewContext(book, { style, platform, ornament });
  const parts = [];
  if (coverInEbook(platform, book)) parts.push(coverPart(book));
  (book.elements || []).forEach((element, index) => {
    if (!inEdition(ctx, index)) return;
    parts.push({ index, id: element.id, title: displayTitle(element, index, ctx.numbers, book), html: null, chars: textLength(element.html) });
  });
  return parts;
}

/**
 * Renders the outline's parts lo to hi (consecutive) as the whole book's
 * rendering would: the numbered lists count on from the elements before.
 */
export function renderOutline(book, outline, lo, hi, { style, platform, ornament = '' }) {
  const ctx = previewContext(book, { style, platform, ornament });
  const elements = book.elements || [];
  const first = outline.slice(lo, hi + 1).find((p) => p.index >= 0);
  if (!first) return;
  const before = [];
  for (let i = 0; i < first.index; i++) if (inEdition(ctx, i)) before.push(elements[i].html);
  ctx.listRun = computeListRunBefore(before);
  for (let k = lo; k <= hi; k++) {
    const part = outline[k];
    if (part.index < 0) continue;
    const element = elements[part.index];
    const html = elementHTML(element, part.index, ctx.numbers[part.index], ctx, previewHref);
    part.html = sectionOf(part.index, element, resolveLinks(html, ctx.platform, previewHref, ctx.book));
    part.chars = textLength(part.html);
  }
}

function coverPart(book) {
  const alt = String(book.coverAlt ?? '').trim() || String(book.title ?? '');
  return {
    index: COVER_INDEX,
    id: 'cover',
    title: COVER_TITLE,
    html: `<section data-i="${COVER_INDEX}" id="pv-cover" class="pv-cover"><figure class="full-image cover">`
      + `<img src="${text(book.cover.trim())}" alt="${text(alt)}"/></figure></section>`,
  };
}

/**
 * Gives each part its character count and HTML hash, reusing those of the
 * part with the same id whose HTML is unchanged (`memo`, kept by the
 * caller), so a book of pictures is not hashed again on every keystroke.
 * With `lazy`, new HTML is not hashed yet (`hash` null; see `hashPart`).
 * Returns how many parts had new HTML.
 */
export function describeParts(parts, memo, { lazy = false } = {}) {
  const seen = new Set();
  let fresh = 0;
  for (const part of parts) {
    seen.add(part.id);
    const old = memo.get(part.id);
    if (old && old.html === part.html) {
      if (!old.hash && !lazy) old.hash = hashText(part.html);
      part.hash = old.hash;
      part.chars = old.chars;
      continue;
    }
    fresh++;
    part.hash = lazy ? null : hashText(part.html);
    part.chars = textLength(part.html);
    memo.set(part.id, { html: part.html, hash: part.hash, chars: part.chars });
  }
  for (const id of memo.keys()) if (!seen.has(id)) memo.delete(id);
  return fresh;
}

/** The HTML hash of a part described lazily, worked out now and kept. */
export function hashPart(part, memo) {
  if (part.hash) return part.hash;
  part.hash = hashText(part.html);
  const kept = memo.get(part.id);
  if (kept && kept.html === part.html) kept.hash = part.hash;
  return part.hash;
}

/**
 * The layout key: everything besides a part's own HTML that changes how
 * many pages it takes: the stylesheet, reader size, reader font, page
 * colour, device and whether the emoji pictures are loaded.
 */
export function layoutKey({ css, size, font, colour, device, emoji }) {
  return [css, size, font, colour, device, emoji ? 'emoji' : 'text'].join('\n');
}

const SCREEN_QUERY = /@media screen and \((max|min)-width: ?(\d+(?:\.\d+)?)px\)/g;

/**
 * The book's stylesheet made fit for the device screen: queries on the
 * window's width ask the screen's width instead, and the preview's own
 * rules follow: every part starts a page, pages of their own start and end
 * one, heights measured in screen heights measure the page, reader fonts
 * win over the design's, and emoji pictures sit in the line.
 */
export function previewCSS(bookCSS, scope = PREVIEW_SCOPE) {
  const source = String(bookCSS);
  if (lastCSS.source === source && lastCSS.scope === scope) return lastCSS.out;
  lastCSS.source = source;
  lastCSS.scope = scope;
  lastCSS.out = screenCSS(source, scope);
  return lastCSS.out;
}

// The last stylesheet made fit, for the next layout of the same design.
const lastCSS = { source: null, scope: null, out: '' };

function screenCSS(bookCSS, scope) {
  const css = bookCSS.replace(SCREEN_QUERY, (all, edge, px) => `@container pvscreen (${edge}-width: ${px}px)`);
  const s = (list) => list.map((sel) => `${scope} ${sel}`).join(',');
  return [
    css,
    `${scope} section{break-before:column;-webkit-column-break-before:always}`,
    `${s(['.page-break', 'figure.own-page', '.volume-cover'])}{break-before:column;-webkit-column-break-before:always}`,
    `${s(['figure.own-page', 'figure.heading-picture'])}{break-after:column;-webkit-column-break-after:always}`,
    `${s(['.text:first-child > figure.own-page:first-child'])}{break-before:auto;-webkit-column-break-before:auto}`,
    `${s(['figure.own-page', 'figure.full-image'])}{min-height:85cqh}`,
    `${s(['figure.full-image img'])}{max-height:92cqh}`,
    `${s(['.pv-cover figure.full-image'])}{min-height:100cqh;box-sizing:border-box}`,
    `${s(['.pv-cover figure.full-image img'])}{max-height:100cqh}`,
    `${scope}.pv-font,${scope}.pv-font *:not(pre):not(code):not(.mono){font-family:var(--pv-font)!important}`,
    `${scope} ${EMOJI_CSS}`,
  ].join('\n');
}

const TAG_OR_TEXT = /(<[^>]*>)|([^<]+)/g;

/**
 * Markup with each emoji in text (never inside a tag) whose picture the
 * pack has shown as that picture, as the store's EPUB shows it: an
 * `img.emoji` with the emoji as its alternative text.
 */
export function previewEmoji(html, pack) {
  const source = String(html ?? '');
  if (!pack) return source;
  return source.replace(TAG_OR_TEXT, (all, tag, words) => {
    if (tag) return tag;
    return words.replace(EMOJI_RE, (cluster) => {
      if (!isEmojiCluster(cluster)) return cluster;
      const picture = pack.get(emojiKey(cluster));
      if (typeof picture !== 'string' || !/^[A-Za-z0-9+/=]+$/.test(picture)) return cluster;
      return `<img class="emoji" src="data:image/png;base64,${picture}" alt="${text(cluster)}"/>`;
    });
  });
}

/** True when a store's readers get emoji as pictures. */
export function emojiAsPictures(platform) {
  return EMOJI_PICTURE_STORES.has(platform);
}

// The first UTF-16 unit of every character that makes a match an emoji
// (see `isEmojiCluster`): a plain scan for these is many times quicker than
// the Unicode classes over a long chapter.
const EMOJI_UNITS = /[\u200d\u20e3\u231a-\u2b55\ufe0f\ud83c-\ud83e\udb40]/;

/** False when a text can hold no emoji: none of the characters that make one is in it. */
export function mayHoldEmoji(text) {
  return EMOJI_UNITS.test(text);
}

/** True when markup holds an emoji outside its tags. */
export function hasEmoji(html) {
  const source = String(html ?? '');
  // The markup an edit replaces was looked at as the edit before's new markup.
  const seen = emojiSeen.find((e) => e.source === source);
  if (seen) return seen.found;
  const found = emojiIn(source);
  emojiSeen.push({ source, found });
  if (emojiSeen.length > 4) emojiSeen.shift();
  return found;
}

const emojiSeen = [];

function emojiIn(source) {
  // Markup without any of the marking characters (most chapters) needs no
  // walk through its tags and text.
  if (!mayHoldEmoji(source)) return false;
  for (const m of source.matchAll(TAG_OR_TEXT)) {
    if (!m[2]) continue;
    for (const e of m[2].matchAll(EMOJI_RE)) if (isEmojiCluster(e[0])) return true;
  }
  return false;
}
