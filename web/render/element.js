// One element of the book as an HTML fragment: the same fragment serves the
// on-screen preview and each XHTML page of the ebook.
import { TYPES } from '../book/types.js';
import { fillTitle, showsHeading } from '../book/record.js';
import { bookWord, bylineOf, term } from '../book/languages.js';
import { isImageDataURL } from '../book/sanitize.js';
import { plain } from '../book/text.js';
import { blocksOf } from './blocks.js';
import { partNumberText, volumeLabel } from './labels.js';
import { headHTML, headImageHTML, headPictureHTML } from './heading.js';
import { bodyHTML } from './body.js';
import { endnotesHTML, renderNotes, stripNoteMarkers } from './notes.js';
import { tocHTML } from './toc.js';
import { socialsHTML } from './socials.js';
import { volumeHasPage } from './pages.js';
import { classes, text, token, webLink } from './safe.js';

export const EMPTY_IMAGE_PAGE = 'Add an image for this page.';

const PLACES = new Set(['top', 'middle', 'bottom']);
const SIZES = new Set(['small', 'medium', 'large']);
const nonBlank = (v) => typeof v === 'string' && v.trim() !== '';

function logoHTML(book, ctx, place) {
  const logo = book.titleLogo;
  if (!logo || !isImageDataURL(logo.src)) return '';
  const at = PLACES.has(logo.place) ? logo.place : 'bottom';
  if (at !== place) return '';
  const src = ctx.img(logo.src);
  const size = SIZES.has(logo.size) ? logo.size : 'medium';
  return src ? `<div class="tp-logo tp-logo-${at} tp-logo-${size}"><img src="${text(src)}" alt=""/></div>` : '';
}

/**
 * The title page: the logo where it is placed, the title, subtitle, series
 * line, the authors joined by " & ", a line per other contributor with its
 * byline, and the publisher, linked in ebooks when it has a web or mail
 * address.
 */
export function titlePageHTML(ctx) {
  const book = ctx.book;
  const lang = book.language || 'en';
  const out = [logoHTML(book, ctx, 'top'), `<h1>${text(book.title)}</h1>`];
  if (nonBlank(book.subtitle)) out.push(`<p class="subtitle">${text(book.subtitle.trim())}</p>`);
  const series = nonBlank(book.seriesName) ? book.seriesName.trim() : '';
  const showName = series && book.seriesNameOnTitle !== false;
  const number = String(book.seriesNumber ?? '').trim();
  const showNumber = series && number && book.seriesNumberOnTitle !== false;
  if (showName || showNumber) {
    out.push('<p class="series">' + (showName ? text(series) : '') + (showName && showNumber ? '<br/>' : '')
      + (showNumber ? `<span class="series-number">${text(term('book', book))} ${text(number)}</span>` : '') + '</p>');
  }
  out.push(logoHTML(book, ctx, 'middle'));
  const contributors = Array.isArray(book.contributors) ? book.contributors.filter((c) => c && nonBlank(c.name)) : [];
  const authors = [book.author, ...contributors.filter((c) => c.role === 'aut').map((c) => c.name)]
    .filter(nonBlank).map((name) => text(name.trim()));
  if (authors.length) out.push(`<p class="author">${authors.join(' &amp; ')}</p>`);
  for (const c of contributors) {
    if (c.role === 'aut') continue;
    out.push(`<p class="contributor">${text(`${bylineOf(c.role, lang)} ${c.name.trim()}`.trim())}</p>`);
  }
  out.push(logoHTML(book, ctx, 'bottom'));
  if (nonBlank(book.publisher)) {
    const name = text(book.publisher.trim());
    const link = ctx.ebook ? webLink(book.publisherLink) : '';
    out.push(`<p class="publisher">${link ? `<a href="${text(link)}">${name}</a>` : name}</p>`);
  }
  return `<div class="title-page">${out.join('')}</div>`;
}

const subtitleOf = (el) => (nonBlank(el.subtitle) ? `<p class="chapter-subtitle">${text(el.subtitle.trim())}</p>` : '');

function partHTML(el, number, ctx) {
  const book = ctx.book;
  const style = ctx.style || {};
  const title = fillTitle(el.title, book).trim();
  const heading = title ? '' : ' role="heading" aria-level="1"';
  const volume = el.type === 'volume';
  const label = number === null || number === undefined ? '' : volume ? volumeLabel(number, book) : partNumberText(number, book);
  const author = volume && nonBlank(el.author) ? `<p class="volume-author">${text(el.author.trim())}</p>` : '';
  return headPictureHTML(style, el, ctx)
    + `<div class="${classes('part', volume && 'volume')}">`
    + headImageHTML(style, el, ctx, 'above')
    + (label ? `<p class="part-number"${heading}>${text(label)}</p>` : '')
    + (title ? `<h1 class="part-title">${text(title)}</h1>` : '')
    + subtitleOf(el) + author
    + headImageHTML(style, el, ctx, 'below')
    + '</div>';
}

function fullImageHTML(el, ctx) {
  const src = isImageDataURL(el.image) ? ctx.img(el.image) : '';
  if (!src) return `<p class="empty-note">${EMPTY_IMAGE_PAGE}</p>`;
  const alt = nonBlank(el.alt) ? el.alt.trim() : fillTitle(el.title, ctx.book).trim();
  return `<figure class="full-image"><img src="${text(src)}" alt="${text(alt)}"/></figure>`;
}

function textHTML(el, number, ctx, href) {
  const book = ctx.book;
  const style = ctx.style || {};
  let blocks = blocksOf(el.html);
  const bookTitle = String(book.title ?? '').trim().toLowerCase();
  if (el.type === 'alsoby' && el.excludeCurrent && bookTitle) {
    blocks = blocks.filter((b) => b.type !== 'p' || plain(b.html).trim().toLowerCase() !== bookTitle);
  }
  const heading = el.type !== 'volume' && showsHeading(el)
    ? headPictureHTML(style, el, ctx) + headHTML(style, el, number, ctx) : '';
  let body = bodyHTML(blocks, ctx, el);
  if (el.type === 'copyright' && el.credit !== false) body += `\n<p class="credit">${text(bookWord('credit', book.language || 'en'))}</p>`;
  if (el.type === 'about') {
    const socials = socialsHTML(el, ctx);
    if (socials) body += `\n${socials}`;
  }
  body = typeof href === 'function' ? renderNotes(body, el, ctx, href) : stripNoteMarkers(body);
  const own = el.headOwn && typeof el.headOwn === 'object' ? el.headOwn : {};
  const cls = classes(
    'text', TYPES[el.type]?.special,
    token(own.place) && `own-place-${own.place}`,
    token(own.text) && `own-text-${own.text}`,
    token(own.tsize) && `own-tsize-${own.tsize}`,
  );
  return `${heading}<div class="${cls}">${body}</div>`;
}

/**
 * The HTML fragment of one element: half title, title page, contents, part,
 * volume, endnotes, full page image, or a text element with its heading,
 * text and notes. `index` is the element's place in the book and `number`
 * its number from `numbering`; `href` gives the address of an element's page
 * (without it, note markers are removed and no note is written). Render the
 * elements in reading order with one context, so numbered lists continue.
 */
export function elementHTML(element, index, number, ctx, href) {
  const el = element || {};
  let html;
  switch (el.type) {
    case 'halftitle':
      html = `<div class="halftitle"><h1>${text(ctx.book.title)}</h1></div>`;
      break;
    case 'title':
      html = titlePageHTML(ctx);
      break;
    case 'toc':
      html = tocHTML(el, ctx, href);
      break;
    case 'part':
      html = partHTML(el, number, ctx);
      break;
    case 'volume':
      html = volumeHasPage(el) ? textHTML(el, number, ctx, href) : partHTML(el, number, ctx);
      break;
    case 'endnotes':
      html = (showsHeading(el) ? headHTML(ctx.style || {}, el, number, ctx) : '')
        + `<div class="text endnotes">${endnotesHTML(el, ctx, href)}</div>`;
      break;
    case 'fullimage':
      html = fullImageHTML(el, ctx);
      break;
    default:
      html = textHTML(el, number, ctx, href);
  }
  return html;
}
