// Soft hyphens in the laid-out preview, from the same patterns as print, so
// the preview breaks words where the paperback would. Every computed style
// is read before any text changes: reading styles between changes would
// make the browser work the styles out again for each block.
import { hyphenPoints, loadHyphenator } from '../print/engine/hyphenate.js';

const SHY = '\u00ad';
const BLOCKS = 'p, li, blockquote, div';

/**
 * A text with a soft hyphen at every break point of its runs of six or
 * more letters; capitalised runs stay whole unless `caps`. Text that holds
 * soft hyphens already keeps the author's own.
 */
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

// Patterns by language once loaded (null: that language has none), and the
// languages asked for.
const loaded = new Map();
const asked = new Set();

/** The language whose patterns the preview uses: the book's code up to the first "-", "en" by default. */
export function hyphenLanguage(lang) {
  return String(lang || 'en').split('-')[0].toLowerCase() || 'en';
}

/**
 * Puts soft hyphens into the text of `root` for a language: in every p, li,
 * blockquote and div whose computed hyphens are "auto", outside `nohyph`
 * marks (text belongs to its nearest such block); runs of six letters or
 * more get one at each break point, capitalised runs only with `caps`.
 * While the language's patterns load nothing changes, and `redraw` is
 * called once they have. Returns true when the text was hyphenated.
 */
export function softHyphens(root, { lang = 'en', caps = true, redraw = null, load = loadHyphenator } = {}) {
  const language = hyphenLanguage(lang);
  if (!loaded.has(language)) {
    if (!asked.has(language)) {
      asked.add(language);
      Promise.resolve(load(language)).then((h) => {
        loaded.set(language, h || null);
        if (h && typeof redraw === 'function') redraw();
      }, () => {
        // The language stays without hyphens in the preview.
        loaded.set(language, null);
      });
    }
    return false;
  }
  const h = loaded.get(language);
  if (!h || !root) return false;
  const view = root.ownerDocument.defaultView;
  const auto = new Map();
  for (const block of root.querySelectorAll(BLOCKS)) {
    const cs = view.getComputedStyle(block);
    auto.set(block, (cs.hyphens || cs.webkitHyphens) === 'auto' && !block.closest('.nohyph'));
  }
  const walker = root.ownerDocument.createTreeWalker(root, 4);
  const texts = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) texts.push(n);
  for (const t of texts) {
    const parent = t.parentElement;
    const block = parent?.closest(BLOCKS);
    if (!block || !auto.get(block) || parent.closest('.nohyph')) continue;
    const next = hyphenateText(t.data, h, caps);
    if (next !== t.data) t.data = next;
  }
  return true;
}

/** Forgets the loaded patterns (for tests). */
export function resetSoftHyphens() {
  loaded.clear();
  asked.clear();
}
