// The store listing kept with a book, and the restricted description markup
// Amazon accepts.
import { esc } from '../book/text.js';

export const DESC_LIMIT = 4000;

/** The book's store listing, created with its defaults on first use. */
export function listingOf(book) {
  if (!book.listing || typeof book.listing !== 'object') book.listing = {};
  const l = book.listing;
  if (typeof l.description !== 'string') l.description = '';
  if (!Array.isArray(l.keywords)) l.keywords = ['', '', '', '', '', '', ''];
  while (l.keywords.length < 7) l.keywords.push('');
  if (!Array.isArray(l.categories)) l.categories = ['', '', ''];
  while (l.categories.length < 3) l.categories.push('');
  if (!('ebookPrice' in l)) l.ebookPrice = 4.99;
  if (!('printPrice' in l)) l.printPrice = 14.99;
  if (!l.ink) l.ink = 'black';
  return l;
}

/** A price from typed text: the first "," read as "."; empty or not a number → null; never below 0. */
export function priceOf(text) {
  const t = String(text ?? '').trim().replace(',', '.');
  if (!t) return null;
  const n = Number(t);
  return Number.isFinite(n) ? Math.max(0, n) : null;
}

const TAGS = { b: 'b', strong: 'b', i: 'i', em: 'i', u: 'u', h1: 'h4', h2: 'h4', h3: 'h4', h4: 'h4', ul: 'ul', ol: 'ol', li: 'li', p: 'p', div: 'p' };
const BLOCKS = new Set(['p', 'h4', 'li']);

function styledTag(el) {
  const style = String(el.getAttribute?.('style') || '').toLowerCase();
  const weight = /font-weight\s*:\s*([a-z0-9]+)/.exec(style);
  if (weight && (weight[1] === 'bold' || weight[1] === 'bolder' || (/^\d+$/.test(weight[1]) && Number(weight[1]) >= 600))) return 'b';
  if (style.includes('italic')) return 'i';
  return '';
}

const hasBlockInside = (el) => Boolean(el.querySelector?.('ul,ol,h1,h2,h3,h4,h5,h6,p,div'));

/**
 * The description markup a store accepts, from an editable tree (or a
 * parsed fragment): b, i, u, h4, lists, p and br; everything else dropped
 * with its children kept.
 */
export function kdpHTML(root) {
  const walk = (node, inBlock) => {
    let out = '';
    for (const child of node.childNodes) {
      if (child.nodeType === 3) out += esc(child.nodeValue.replace(/\s+/g, ' '));
      else if (child.nodeType === 1) {
        const name = child.localName;
        if (name === 'br') {
          out += '<br>';
          continue;
        }
        if (name === 'script' || name === 'style' || name === 'template') continue;
        let tag = TAGS[name] || styledTag(child);
        if (tag === 'p' && (inBlock || hasBlockInside(child))) tag = '';
        const inner = walk(child, inBlock || BLOCKS.has(tag));
        out += tag ? `<${tag}>${inner}</${tag}>` : inner;
      }
    }
    return out;
  };
  let html = walk(root, false);
  // Empty formatting and blocks go, repeatedly, since removing one may empty its parent.
  for (let before = ''; before !== html;) {
    before = html;
    html = html.replace(/<(b|i|u|p|h4|li)>\s*<\/\1>/g, '');
  }
  return html.replace(/(?:<br>\s*)+<\/p>/g, '</p>').trim();
}

/** Plain text of description markup: paragraphs, headings and items on their own lines. */
export function plainOf(html) {
  const doc = new DOMParser().parseFromString(`<body>${String(html ?? '')}</body>`, 'text/html');
  doc.querySelectorAll('br').forEach((br) => br.replaceWith('\n'));
  doc.querySelectorAll('p, h4, li').forEach((el) => el.append('\n'));
  return (doc.body.textContent || '').replace(/\n{3,}/g, '\n\n').trim();
}
