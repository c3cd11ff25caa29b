// The words for a book's edition: its kind (ebook or print), the text shown
// for it, and the label a file name suggests.
import { LANGUAGES } from '../book/languages.js';
export { editionKind } from '../book/record.js';

export const EDITION_KINDS = Object.freeze({ ebook: 'Ebook edition', print: 'Print edition' });

const languageName = (code) => LANGUAGES[String(code || 'en').split('-')[0]] || LANGUAGES.en;
const isEnglish = (x) => String(x?.language || 'en').split('-')[0] === 'en';

/** "Paperback edition", "Ebook edition", "German ebook edition" for a book or entry. */
export function editionText(x) {
  let label = String(x?.editionLabel || '').trim().replace(/\s*edition$/i, '') || 'Ebook';
  if (!isEnglish(x)) label = `${languageName(x.language)} ${label.toLowerCase()}`;
  const out = `${label} edition`;
  return out.charAt(0).toUpperCase() + out.slice(1);
}

/** The edition text inside a sentence: lower-case first letter for English books. */
export function editionPhrase(x) {
  const out = editionText(x);
  return isEnglish(x) ? out.charAt(0).toLowerCase() + out.slice(1) : out;
}

/** The title with its edition: "Salt (Paperback edition)", "Salt (German edition)". */
export function bookLabel(x) {
  const title = String(x?.title || '').trim() || 'Untitled';
  const label = String(x?.editionLabel || '').trim();
  if (label) return `${title} (${/edition$/i.test(label) ? label : `${label} edition`})`;
  if (!isEnglish(x)) return `${title} (${languageName(x.language)} edition)`;
  return title;
}

/** The edition label that names suggest: "Large Print", "Paperback", "Hardcover", "Print" or "". */
export function editionFromNames(...names) {
  const t = ` ${names.join(' ').toLowerCase().replace(/[_.-]/g, ' ')} `;
  if (/large\s*print/.test(t)) return 'Large Print';
  if (t.includes('paperback')) return 'Paperback';
  if (/hard\s*cover|hardback/.test(t)) return 'Hardcover';
  if (/\bprint\b/.test(t)) return 'Print';
  return '';
}
