// The contents page: the listed elements as nested ordered lists, parts and
// volumes holding the entries inside them.
import { TYPES } from '../book/types.js';
import { fillTitle, partIndexOf, showsHeading, volIndexOf } from '../book/record.js';
import { term } from '../book/languages.js';
import { blocksOf } from './blocks.js';
import { displayTitle } from './labels.js';
import { anchorHref, inEdition, indexOf } from './pages.js';
import { shownBlocks } from './body.js';
import { ownHeadClasses } from './heading.js';
import { classes, text, xmlSafe } from './safe.js';

const MARKER = /<sup class="noteref" data-note="[^"]*"><\/sup>/g;
const unlink = (html) => String(html ?? '').replace(/<a\b[^>]*>|<\/a>/gi, '').replace(MARKER, '');

/**
 * The contents entries after a contents element: the elements the edition
 * shows whose type is listed in contents and whose own `toc` is not false,
 * with chapters inside parts, or elements inside volumes, left out when the
 * contents asks so. Each entry: `index`, `element`, `level` (0 to 2) and
 * `container` (a volume, or a part when parts hold their chapters).
 */
export function tocEntries(tocElement, ctx) {
  const elements = ctx.book.elements || [];
  const options = tocElement?.tocOptions || {};
  const inParts = options.chaptersInParts !== false;
  const inVolumes = options.chaptersInVolumes !== false;
  const entries = [];
  for (let i = indexOf(ctx, tocElement) + 1; i < elements.length; i++) {
    const el = elements[i];
    if (!TYPES[el?.type]?.toc || el.toc === false || !inEdition(ctx, i)) continue;
    const inPart = partIndexOf(elements, i) >= 0;
    const inVolume = volIndexOf(elements, i) >= 0;
    if ((!inParts && inPart) || (!inVolumes && inVolume)) continue;
    entries.push({
      index: i,
      element: el,
      level: (inPart && inParts ? 1 : 0) + (inVolume && inVolumes ? 1 : 0),
      container: el.type === 'volume' || (el.type === 'part' && inParts),
    });
  }
  return entries;
}

function subheadsHTML(el, i, ctx, href, tocElement, depth) {
  let k = 0;
  const items = [];
  for (const block of shownBlocks(blocksOf(el.html), ctx)) {
    if (block.type !== 'subhead') continue;
    const id = `${el.id}-sh${++k}`;
    const level = Math.max(1, Math.min(5, Number(block.level) || 1));
    if (level > depth) continue;
    const address = anchorHref(href, el, id, tocElement);
    items.push(`<li class="toc-subhead level-${level}"><a href="${text(address)}">${unlink(block.html)}</a></li>`);
  }
  return items.length ? `<ol>${items.join('')}</ol>` : '';
}

function entryHTML(entry, ctx, href, tocElement) {
  const { element: el, index: i } = entry;
  const book = ctx.book;
  const options = tocElement.tocOptions || {};
  const numbers = ctx.style?.toc?.numbers || 'dot';
  const n = ctx.numbers[i];
  let out = '';
  if (el.type === 'chapter' && n !== null && n !== undefined && fillTitle(el.title, book).trim() && numbers !== 'none') {
    out += `<span class="toc-num">${n}${numbers === 'dot' ? '.' : ''}</span> `;
  }
  const title = text(displayTitle(el, i, ctx.numbers, book));
  out += typeof href === 'function' ? `<a href="${text(href(el))}">${title}</a>` : title;
  const subtitle = String(el.subtitle ?? '').trim();
  if (options.subtitles && subtitle) out += `<span class="toc-subtitle">${text(subtitle)}</span>`;
  const author = TYPES[el.type]?.author ? String(el.author ?? '').trim() : '';
  if (author) out += `<span class="toc-author">${text(author)}</span>`;
  if (options.subheads) {
    const depth = Math.max(1, Math.min(5, Number(options.subheadLevels) || 1));
    out += subheadsHTML(el, i, ctx, href, tocElement, depth);
  }
  return out;
}

function entryClass(entry) {
  const type = entry.element.type;
  if (type === 'part' || type === 'volume') return `toc-${type}`;
  return classes(`toc-${type}`, entry.level > 0 && 'toc-nested');
}

/**
 * The contents page: the heading (when the contents element shows one),
 * then `nav.toc` with the entries as nested ordered lists. A container
 * holds the following entries of a higher level; one left without entries
 * is a plain item. `href` gives the address of an element's page.
 */
export function tocHTML(tocElement, ctx, href) {
  const open = [];
  let list = '<ol>';
  const close = () => {
    const top = open.pop();
    list += top.hasList ? '</ol></li>' : '</li>';
  };
  for (const entry of tocEntries(tocElement, ctx)) {
    while (open.length && open[open.length - 1].level >= entry.level) close();
    const parent = open[open.length - 1];
    if (parent && !parent.hasList) {
      list += '<ol>';
      parent.hasList = true;
    }
    list += `<li class="${entryClass(entry)}">${entryHTML(entry, ctx, href, tocElement)}`;
    if (entry.container) open.push({ level: entry.level, hasList: false });
    else list += '</li>';
  }
  while (open.length) close();
  list += '</ol>';
  let head = '';
  if (showsHeading(tocElement)) {
    const title = fillTitle(tocElement.title, ctx.book).trim() || term('contents', ctx.book);
    head = `<header class="${classes('chapter-head', 'toc-head', ownHeadClasses(tocElement, ctx.style))}"><h1 class="chapter-title">${text(title)}</h1></header>`;
  }
  return xmlSafe(`${head}<nav class="toc">${list}</nav>`);
}
