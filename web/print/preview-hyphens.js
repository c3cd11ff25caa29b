// Hyphens in the ebook preview: the same patterns as print mark the break
// points of long words with soft hyphens, so the preview shows the
// hyphenation that print will use.
import { hyphenPoints, loadHyphenator } from './engine/hyphenate.js';

const SHY = '\u00ad';
const BLOCKS = 'p, li, blockquote, div';

let current = { lang: null, h: null };
const asked = new Set();

/** Forgets the loaded preview hyphenator (for tests). */
export function resetPreviewHyphens() {
  current = { lang: null, h: null };
  asked.clear();
}

/** A text with a soft hyphen at every break point of its runs of six or more letters. */
export function hyphenateText(text, h, caps = true) {
  if (!h || text.includes(SHY)) return text;
  return text.replace(/\p{L}{6,}/gu, (word) => {
    if (!caps && /^\p{Lu}/u.test(word)) return word;
    const points = hyphenPoints(h, word);
    if (!points.length) return word;
    let out = '';
    let from = 0;
    for (const p of points) {
      out += word.slice(from, p) + SHY;
      from = p;
    }
    return out + word.slice(from);
  });
}

function nearestBlock(node, root) {
  for (let el = node.parentElement; el && el !== root.parentElement; el = el.parentElement) {
    if (el.matches(BLOCKS)) return el;
    if (el === root) break;
  }
  return null;
}

/**
 * Puts soft hyphens into the preview under `root` for the book's language
 * (up to the first "-", "en" by default): every text node of a p, li,
 * blockquote or div whose computed `hyphens` is "auto", outside `nohyph`
 * marks; capitalised words are left whole when `caps` is false. When the
 * language's patterns are not loaded yet they are asked for once, and
 * `redraw` is called when they arrive; meanwhile nothing changes. Returns
 * true when the preview was hyphenated.
 */
export function previewHyphens(root, { lang = 'en', caps = true, redraw = null, load = loadHyphenator } = {}) {
  const language = String(lang || 'en').split('-')[0] || 'en';
  if (current.lang !== language) {
    if (!asked.has(language)) {
      asked.add(language);
      Promise.resolve(load(language)).then((h) => {
        current = { lang: language, h };
        if (typeof redraw === 'function') redraw();
      }, () => {
        // That language keeps its preview without hyphens.
      });
    }
    return false;
  }
  const h = current.h;
  if (!h || !root) return false;
  const view = root.ownerDocument.defaultView;
  for (const block of root.querySelectorAll(BLOCKS)) {
    if (view.getComputedStyle(block).hyphens !== 'auto' || block.closest('.nohyph')) continue;
    const walker = root.ownerDocument.createTreeWalker(block, 4);
    const texts = [];
    for (let n = walker.nextNode(); n; n = walker.nextNode()) texts.push(n);
    for (const t of texts) {
      if (nearestBlock(t, root) !== block || t.parentElement.closest('.nohyph')) continue;
      const next = hyphenateText(t.data, h, caps);
      if (next !== t.data) t.data = next;
    }
  }
  return true;
}
