// The preview pane beside the editor. Until the device preview takes the
// pane over (through `setPreviewSeams`), it shows the selected element as
// the ebook renders it, styled by the design's stylesheet, on a plain page.
import { state } from '../state.js';
import { computeListRunBefore } from '../book/markup.js';
import { renderContext } from '../render/context.js';
import { elementHTML } from '../render/element.js';
import { buildCSS } from '../design/stylesheet.js';
import { currentStyle } from '../render/style-seam.js';
import { ed } from './editor-state.js';
import { seamSet } from '../seam-set.js';

// The page the element sits on; the book's own rules come after it. Blocks
// out of sight are laid out only when scrolled to, so a long chapter shows
// at once. The first blocks stay whole, so an opening drop cap is laid out
// as in the book.
const PAGE_CSS = `:host{display:block}
.page{box-sizing:border-box;width:calc(100% - 32px);max-width:400px;min-height:calc(100% - 40px);margin:20px auto;padding:36px 32px 48px;
background:#fff;color:#1d1d1d;box-shadow:0 1px 3px rgba(0,0,0,.08),0 4px 18px rgba(0,0,0,.06);border-radius:3px;
font-size:15px;overflow-wrap:break-word}
.page img{max-width:100%;height:auto}
.page .text>*:nth-child(n+9){content-visibility:auto;contain-intrinsic-size:auto 3em}`;

let cssFor = { style: null, opts: '', text: '' };
let lastShown = null;

function stylesheet(book) {
  const style = currentStyle();
  const opts = JSON.stringify(book.opts || {});
  if (cssFor.style !== style || cssFor.opts !== opts) {
    let text = '';
    try {
      text = buildCSS(style, book.opts || {}, '.page');
    } catch { /* a design the stylesheet can't read shows plain */ }
    cssFor = { style, opts, text };
  }
  return cssFor.text;
}

/** The pane's own rendering: the element on a page (and the page's top when another element is shown). */
export function showElement(element, jump = false) {
  const pane = ed.screen?.querySelector('#previewBody');
  const book = state.book;
  if (!pane || !book) return;
  const root = pane.shadowRoot || pane.attachShadow({ mode: 'open' });
  if (!root.firstChild) root.innerHTML = `<style class="page-css">${PAGE_CSS}</style><style class="book-css"></style><div class="page"></div>`;
  const page = root.querySelector('.page');
  const index = element ? book.elements.indexOf(element) : -1;
  if (index < 0) {
    page.innerHTML = '';
    return;
  }
  const css = stylesheet(book);
  const bookCSS = root.querySelector('.book-css');
  if (bookCSS.textContent !== css) bookCSS.textContent = css;
  const ctx = renderContext({ book, preview: true });
  ctx.listRun = element.id === ed.shownId ? ed.listRunBefore
    : computeListRunBefore(book.elements.slice(0, index).map((el) => el.html));
  page.innerHTML = elementHTML(element, index, ctx.numbers[index], ctx);
  if (jump || lastShown !== element.id) pane.scrollTop = 0;
  lastShown = element.id;
}

const DEFAULTS = {
  /** Shows an element in the preview pane, optionally turning the preview to its start. */
  refreshPreview: showElement,
};

const seams = seamSet('preview seam', DEFAULTS);
const installed = seams.fns;

/** Lets the device preview take the pane over; unknown names throw. */
export const setPreviewSeams = seams.set;

/** Puts the plain preview back (for tests). */
export const resetPreviewSeams = seams.reset;

/** Re-renders the preview for an element (the selected one when it is shown). */
export function refreshPreview(element, jump = false) {
  try {
    installed.refreshPreview(element, jump);
  } catch { /* the preview never stops the editor */ }
}
