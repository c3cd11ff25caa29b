// Small text helpers shared by every part of the page.

/** Eight random base-36 characters: ids of books, elements and notes. */
export function uid() {
  const bytes = new Uint8Array(8);
  crypto.getRandomValues(bytes);
  let out = '';
  for (const b of bytes) out += (b % 36).toString(36);
  return out;
}

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/** Escapes a value for use in HTML text or a quoted attribute. */
export function esc(value) {
  return String(value ?? '').replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

/**
 * Book markup to plain text: tags removed, non-breaking space entities as
 * spaces, the four basic entities decoded (ampersand last, so an escaped
 * entity name stays a name), trimmed.
 */
export function plain(html) {
  return String(html ?? '')
    .replace(/<[^>]*>/g, '')
    .replace(/&nbsp;|&#160;/g, ' ')
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"')
    .replace(/&amp;/g, '&')
    .trim();
}

/** "3 words", "1 word": the number in the user's format, "s" unless exactly 1. */
export function plural(n, word) {
  return `${Number(n).toLocaleString()} ${word}${n === 1 ? '' : 's'}`;
}

/**
 * File-name stem: accents removed, runs of anything but letters and digits
 * as one hyphen, at most 60 characters, "book" when nothing is left.
 */
export function slug(text) {
  const s = String(text || 'book')
    .normalize('NFD')
    .replace(/\p{M}+/gu, '')
    .trim()
    .replace(/[^\p{L}\p{N}]+/gu, '-')
    .replace(/^-/, '')
    .replace(/-$/, '')
    .slice(0, 60)
    .replace(/-+$/, '');
  return s || 'book';
}
