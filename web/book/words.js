// Word counts of plain text and of book markup.
import { fragmentRoot } from './inline.js';

/**
 * Counts words: a hyphenated compound counts as its parts, and only pieces
 * holding a letter or a digit count, so dashes and stray marks do not.
 */
export function countWords(text) {
  const t = String(text ?? '').trim();
  if (!t) return 0;
  let n = 0;
  for (const piece of t.replace(/(\p{L})[-\u2010\u2011](?=\p{L})/gu, '$1 ').split(/\s+/)) {
    if (/[\p{L}\p{N}]/u.test(piece)) n++;
  }
  return n;
}

const MEMO_LIMIT = 4000;
const memo = new Map();

// Block ends and line breaks separate words that the markup writes together.
const WORD_BREAKS = /<\/(?:p|li|h[1-6]|div|blockquote|td|th|figcaption)\s*>|<br\b/gi;

/**
 * Word count of a fragment of book markup, leaving out tracked deletions and
 * note markers. Memoised per fragment: the element list recounts every
 * chapter after every keystroke.
 */
export function wordsOfHTML(html) {
  const key = String(html ?? '');
  const known = memo.get(key);
  if (known !== undefined) return known;
  const root = fragmentRoot(key.replace(WORD_BREAKS, ' $&'));
  for (const el of root.querySelectorAll('del.tc, sup.noteref')) el.remove();
  const n = countWords(root.textContent);
  if (memo.size >= MEMO_LIMIT) memo.clear();
  memo.set(key, n);
  return n;
}
