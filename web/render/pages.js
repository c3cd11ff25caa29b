// Pages of the edition being rendered: which elements it shows and how links
// reach an anchor on an element's page.
import { inEbook, includeOf } from '../book/record.js';
import { blocksOf } from './blocks.js';

/** True when the element at an index is part of the edition the context renders. */
export function inEdition(ctx, i) {
  if (ctx.ebook) return inEbook(ctx.book, i);
  return includeOf(ctx.book.elements, i) !== 'ebook';
}

/** The preview's address of an element's page: its section in the one preview document. */
export function previewHref(element) {
  return '#pv-' + element.id;
}

/**
 * A link to an anchor on an element's page. On the page being written, and
 * when pages are sections of one document (addresses that start with "#"),
 * the anchor alone; otherwise the page's address and the anchor.
 */
export function anchorHref(href, element, anchor, here) {
  if (element === here || typeof href !== 'function') return '#' + anchor;
  const page = String(href(element) || '');
  if (!page || page.startsWith('#')) return '#' + anchor;
  return `${page.split('#')[0]}#${anchor}`;
}

/** The index of an element in the context's book, or -1. */
export function indexOf(ctx, element) {
  return (ctx.book.elements || []).indexOf(element);
}

const NO_CONTENT = new Set(['space', 'break', 'pagebreak']);

/** True when a volume has a page of its own: a picture or text in its markup. */
export function volumeHasPage(volume) {
  return blocksOf(volume?.html || '').some((b) => !NO_CONTENT.has(b.type));
}
