// The whole book rendered in reading order, and the sections of the
// on-screen ebook preview.
import { includeOf } from '../book/record.js';
import { elementHTML } from './element.js';
import { resolveLinks } from './links.js';
import { inEdition, previewHref } from './pages.js';
import { text } from './safe.js';

/**
 * Renders the elements of the context's book in reading order, those for
 * which `include(index)` holds (by default: those the edition shows), and
 * returns [{index, element, html}] with links resolved for the context's
 * store. The running list counter starts again for each call.
 */
export function renderElements(ctx, href, include = (i) => inEdition(ctx, i)) {
  ctx.listRun = 0;
  const out = [];
  (ctx.book.elements || []).forEach((element, index) => {
    if (!include(index)) return;
    const html = elementHTML(element, index, ctx.numbers[index], ctx, href);
    out.push({ index, element, html: resolveLinks(html, ctx.platform, href, ctx.book) });
  });
  return out;
}

/**
 * The parts of the ebook preview: every element that is not print-only, as
 * a `section` with `data-i` its index and id "pv-" + its id, its links
 * pointing into the one preview document. Give a context made with
 * `preview` true and the previewed device's store.
 */
export function previewParts(ctx) {
  const elements = ctx.book.elements || [];
  return renderElements(ctx, previewHref, (i) => includeOf(elements, i) !== 'print').map(({ index, element, html }) => ({
    index,
    id: element.id,
    html: `<section data-i="${index}" id="pv-${text(element.id)}">${html}</section>`,
  }));
}
