// The words that name chapters, parts and volumes, and the title every
// element is shown and listed under.
import { currentBook } from '../book/seams.js';
import { fillTitle } from '../book/record.js';
import { TYPES } from '../book/types.js';
import { TITLE_PAGE_WORD, term } from '../book/languages.js';
import { baseLanguage, numberWord, numberWordIn, numbering, roman } from './numbers.js';
import { baseStyle, styleMods } from './style-seam.js';

const isEnglish = (book) => baseLanguage(book?.language) === 'en';

function chapterCount(book) {
  let n = 0;
  for (const el of book?.elements || []) if (el?.type === 'chapter') n++;
  return n;
}

// The chapter number as a word in the book's language; books in other
// languages with more than 99 chapters use digits throughout.
function chapterWord(n, book) {
  if (!isEnglish(book) && chapterCount(book) > 99) return String(n);
  return numberWordIn(n, book?.language);
}

/**
 * A chapter's label in the design's number format ("numeral", "word",
 * "chapter-numeral", "chapter-word", "roman", "chapter-roman", "padded",
 * "none"); '' when the chapter has no number.
 */
export function chapterLabel(style, n, book = currentBook()) {
  if (n === null || n === undefined) return '';
  const chapter = term('chapter', book);
  switch (style?.number) {
    case 'none': return '';
    case 'word': return chapterWord(n, book);
    case 'chapter-numeral': return `${chapter} ${n}`;
    case 'chapter-word': return `${chapter} ${chapterWord(n, book)}`;
    case 'roman': return roman(n);
    case 'chapter-roman': return `${chapter} ${roman(n)}`;
    case 'padded': return String(n).padStart(2, '0');
    default: return String(n);
  }
}

/**
 * The name of an untitled chapter in lists and the contents: the chapter
 * word and the number, in words or roman numerals when the design's own
 * format (its modification, else the base design's) uses them.
 */
export function chapterName(n, book = currentBook()) {
  const format = String(styleMods()?.number || baseStyle()?.number || '');
  const number = format.includes('word') ? chapterWord(n, book) : format.includes('roman') ? roman(n) : String(n);
  return `${term('chapter', book)} ${number}`;
}

/** "Part Two": the part word and the number in the book's `partStyle` (words in English books, digits elsewhere, by default). */
export function partNumberText(n, book = currentBook()) {
  const style = book?.numbering?.partStyle || (isEnglish(book) ? 'word' : 'numeral');
  const number = style === 'roman' ? roman(n) : style === 'word' ? numberWordIn(n, book?.language) : String(n);
  return `${term('part', book)} ${number}`;
}

/** "Book One": the book word and the volume number, in words in English books. */
export function volumeLabel(n, book = currentBook()) {
  return `${term('book', book)} ${isEnglish(book) ? numberWord(n) : String(n)}`;
}

function titlePageWord(book) {
  const lang = book?.language || 'en';
  return TITLE_PAGE_WORD[lang] || TITLE_PAGE_WORD[baseLanguage(lang)] || TITLE_PAGE_WORD.en;
}

/**
 * The title an element is shown under: its filled title, else a chapter's
 * name (or the chapter word when it has no number), a part's number text,
 * a volume's label, the title page's word in the book's language, or the
 * type's label. `numbers` is the book's `numbering` (worked out when not
 * given).
 */
export function displayTitle(element, index, numbers, book = currentBook()) {
  const title = fillTitle(element?.title, book).trim();
  if (title) return title;
  const n = (numbers || numbering(book))[index] ?? null;
  switch (element?.type) {
    case 'chapter': return n === null ? term('chapter', book) : chapterName(n, book);
    case 'part': return n === null ? term('part', book) : partNumberText(n, book);
    case 'volume': return n === null ? term('book', book) : volumeLabel(n, book);
    case 'title': return titlePageWord(book);
    default: return TYPES[element?.type]?.label || TYPES.uncategorized.label;
  }
}
