// A book's title and series from the name of the manuscript file, as authors
// name their files: "The Long Road (Harbour Series Book 2) - Large Print.docx".
import { LANGUAGES, NATIVE_NAMES } from '../book/languages.js';

const EDITION_WORDS = ['large print', 'paperback', 'hardcover', 'hardback', 'print', 'ebook', 'e-book', 'edition', 'kindle', 'epub'];
const escRe = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

const stemOf = (name) => String(name ?? '').replace(/^.*[\\/]/, '').replace(/\.[^.\s]{1,8}$/, '');

/** The names (English and native) of the language a file name mentions, lower case. */
function languageWordsIn(text) {
  const lower = text.toLowerCase();
  const words = new Set(lower.match(/\p{L}+/gu) || []);
  const out = [];
  for (const [code, english] of Object.entries(LANGUAGES)) {
    const names = [english.toLowerCase(), ...Object.entries(NATIVE_NAMES).filter(([, c]) => c === code).map(([n]) => n)];
    if (names.some((n) => words.has(n))) out.push(...names);
  }
  return out;
}

/**
 * The book title a manuscript's file name gives: the extension, edition
 * words ("Large Print", "ebook") and language names at the end taken off.
 */
export function titleFromFileName(name) {
  const stem = stemOf(name).replace(/_/g, ' ');
  const words = [...EDITION_WORDS, ...languageWordsIn(stem)].sort((a, b) => b.length - a.length).map(escRe).join('|');
  const tail = new RegExp(`[\\s\\-–—(),]+(?:${words})[)\\]\\s]*$`, 'iu');
  let title = stem;
  for (let prev = ''; prev !== title;) {
    prev = title;
    title = title.replace(tail, '');
  }
  title = title.replace(/[-\s]+$/, '').replace(/\s+/g, ' ').trim();
  return title || stem.trim();
}

export const SERIES_WORDS = Object.freeze(['one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten', 'eleven', 'twelve']);
const NUM = `(?<number>\\d{1,3}(?:\\.\\d)?|${SERIES_WORDS.join('|')})(?![\\p{L}\\p{N}])`;
const MARK = '(?:book|bk\\.?|vol\\.?|volume|part|no\\.?|episode|installment)';
const NOT_SERIES = new Set(['chapter', 'ch', 'part', 'section', 'draft', 'version', 'v', 'book', 'volume', 'vol', 'episode', 'act', 'scene', 'edit', 'revision', 'copy']);
const TRIM = /^[\s,:;.\-–—]+|[\s,:;.\-–—]+$/g;

const PATTERNS = [
  // Title (Series, Book 2) or Title [Series #2]
  new RegExp(`^(?<title>.*?)\\s*[([](?<series>[^()[\\]]+?),?\\s+(?:${MARK}\\s*#?\\s*|#\\s*)${NUM}\\s*[)\\]]\\s*$`, 'iu'),
  // Series Book 2 - Title, or Series Book 2
  new RegExp(`^(?<series>.+?)[\\s,:;.\\-–—]+${MARK}\\s*#?\\s*${NUM}(?:[\\s,:;.\\-–—]+(?<title>.*))?$`, 'iu'),
  // Series #2 Title
  new RegExp(`^(?<series>.+?)\\s*#\\s*${NUM}(?:[\\s,:;.\\-–—]+(?<title>.*))?$`, 'iu'),
  // Series 2 - Title
  new RegExp(`^(?<series>.+?)\\s+(?<number>\\d{1,3})\\s*[-–—:]\\s*(?<title>.+)$`, 'iu'),
];

/**
 * The series a file name names: `{ series, number, title }` (title when the
 * name holds one besides the series), or null.
 */
export function seriesFromName(name) {
  const text = String(name ?? '').replace(/^.*[\\/]/, '').replace(/\.[^.\s]{2,8}$/, '').replace(/_/g, ' ').replace(/\s+/g, ' ').trim();
  for (const [i, re] of PATTERNS.entries()) {
    const m = re.exec(text);
    if (!m) continue;
    let series = (m.groups.series || '').replace(TRIM, '');
    let title = (m.groups.title || '').replace(TRIM, '');
    const number = m.groups.number;
    if (i === 1 && !title) {
      const dash = /^(.*)\s[-–—]\s(.*)$/.exec(series);
      if (dash) {
        title = dash[1].replace(TRIM, '');
        series = dash[2].replace(TRIM, '');
      }
    }
    if (!series || series.length > 60 || /^\d+$/.test(series) || !/\p{L}/u.test(series)
      || NOT_SERIES.has(series.toLowerCase())) return null;
    const word = SERIES_WORDS.indexOf(String(number).toLowerCase());
    return { series, number: word >= 0 ? String(word + 1) : String(number), title };
  }
  return null;
}
