// The numbers a book prints: number words in seven languages, roman
// numerals, note markers, and the chapter, part and volume numbering.
import { currentBook } from '../book/seams.js';
import { firstChapterNumber } from '../book/record.js';

const ONES = [
  'Zero', 'One', 'Two', 'Three', 'Four', 'Five', 'Six', 'Seven', 'Eight', 'Nine', 'Ten',
  'Eleven', 'Twelve', 'Thirteen', 'Fourteen', 'Fifteen', 'Sixteen', 'Seventeen', 'Eighteen', 'Nineteen',
];
const TENS = ['', '', 'Twenty', 'Thirty', 'Forty', 'Fifty', 'Sixty', 'Seventy', 'Eighty', 'Ninety'];

const isWhole = (n) => Number.isInteger(n);

/**
 * An English number word, capitalised and without "and": 21 is
 * "Twenty-One", 105 "One Hundred Five", 1100 "One Thousand One Hundred".
 * Numbers from 10000 up, negative numbers and fractions stay digits.
 */
export function numberWord(n) {
  if (!isWhole(n) || n < 0 || n >= 10000) return String(n);
  if (n < 20) return ONES[n];
  if (n < 100) return TENS[Math.floor(n / 10)] + (n % 10 ? '-' + ONES[n % 10] : '');
  if (n < 1000) return ONES[Math.floor(n / 100)] + ' Hundred' + (n % 100 ? ' ' + numberWord(n % 100) : '');
  return ONES[Math.floor(n / 1000)] + ' Thousand' + (n % 1000 ? ' ' + numberWord(n % 1000) : '');
}

const words = (line) => ['', ...line.split(' ')];
const tens = (line) => ['', '', ...line.split(' ')];

// Each language builds 1 to 99 from its words for 1 to 19 (1 to 29 in
// Spanish) and its tens.
const LANGS = {
  de: {
    ones: words('eins zwei drei vier fünf sechs sieben acht neun zehn elf zwölf dreizehn vierzehn fünfzehn sechzehn siebzehn achtzehn neunzehn'),
    tens: tens('zwanzig dreißig vierzig fünfzig sechzig siebzig achtzig neunzig'),
    join: (t, u, L) => (u === 1 ? 'ein' : L.ones[u]) + 'und' + L.tens[t],
  },
  fr: {
    ones: words('un deux trois quatre cinq six sept huit neuf dix onze douze treize quatorze quinze seize dix-sept dix-huit dix-neuf'),
    tens: tens('vingt trente quarante cinquante soixante soixante quatre-vingt quatre-vingt'),
  },
  es: {
    ones: words('uno dos tres cuatro cinco seis siete ocho nueve diez once doce trece catorce quince dieciséis diecisiete dieciocho diecinueve veinte veintiuno veintidós veintitrés veinticuatro veinticinco veintiséis veintisiete veintiocho veintinueve'),
    tens: tens('veinte treinta cuarenta cincuenta sesenta setenta ochenta noventa'),
    join: (t, u, L) => L.tens[t] + ' y ' + L.ones[u],
  },
  it: {
    ones: words('uno due tre quattro cinque sei sette otto nove dieci undici dodici tredici quattordici quindici sedici diciassette diciotto diciannove'),
    tens: tens('venti trenta quaranta cinquanta sessanta settanta ottanta novanta'),
    join: (t, u, L) => (u === 1 || u === 8 ? L.tens[t].slice(0, -1) : L.tens[t]) + (u === 3 ? 'tré' : L.ones[u]),
  },
  nl: {
    ones: words('een twee drie vier vijf zes zeven acht negen tien elf twaalf dertien veertien vijftien zestien zeventien achttien negentien'),
    tens: tens('twintig dertig veertig vijftig zestig zeventig tachtig negentig'),
    join: (t, u, L) => L.ones[u] + (L.ones[u].endsWith('e') ? 'ën' : 'en') + L.tens[t],
  },
  pt: {
    ones: words('um dois três quatro cinco seis sete oito nove dez onze doze treze catorze quinze dezesseis dezessete dezoito dezenove'),
    tens: tens('vinte trinta quarenta cinquenta sessenta setenta oitenta noventa'),
    join: (t, u, L) => L.tens[t] + ' e ' + L.ones[u],
  },
};

// French counts the seventies and nineties on from sixty and eighty with
// the words for 10 to 19, and joins one and eleven with "et" below 80.
function french(n, L) {
  const t = Math.floor(n / 10);
  const u = n % 10;
  const rest = t === 7 || t === 9 ? 10 + u : u;
  if (rest === 0) return n === 80 ? 'quatre-vingts' : L.tens[t];
  const joiner = (rest === 1 || rest === 11) && n < 80 ? ' et ' : '-';
  return L.tens[t] + joiner + L.ones[rest];
}

/** The number words of the languages that spell out 1 to 99 (`numberWordIn` uses them). */
export const NUM_WORDS_IN = Object.freeze(Object.fromEntries(Object.entries(LANGS).map(([code, L]) => [code, (n) => {
  if (n < L.ones.length) return L.ones[n];
  if (code === 'fr') return french(n, L);
  const t = Math.floor(n / 10);
  const u = n % 10;
  return u ? L.join(t, u, L) : L.tens[t];
}])));

/** "de-AT" → "de". */
export function baseLanguage(lang) {
  return String(lang || 'en').split('-')[0].toLowerCase();
}

/**
 * A number word in a book language, first letter in capitals: English as
 * `numberWord`; German, French, Spanish, Italian, Dutch and Portuguese for
 * 1 to 99; digits for every other number and language.
 */
export function numberWordIn(n, language) {
  const lang = baseLanguage(language);
  if (lang === 'en') return numberWord(n);
  const words = NUM_WORDS_IN[lang];
  if (!words || !isWhole(n) || n < 1 || n > 99) return String(n);
  const word = words(n);
  return word[0].toUpperCase() + word.slice(1);
}

const ROMAN = [
  [1000, 'M'], [900, 'CM'], [500, 'D'], [400, 'CD'], [100, 'C'], [90, 'XC'],
  [50, 'L'], [40, 'XL'], [10, 'X'], [9, 'IX'], [5, 'V'], [4, 'IV'], [1, 'I'],
];

/** Roman numerals in the subtractive form (49 is XLIX); '' for 0 and anything that is not a positive whole number. */
export function roman(n) {
  if (!isWhole(n) || n <= 0) return '';
  let left = n;
  let out = '';
  for (const [value, letters] of ROMAN) {
    while (left >= value) {
      out += letters;
      left -= value;
    }
  }
  return out;
}

const SYMBOLS = ['*', '†', '‡', '§', '‖', '¶'];

// a … z, aa, ab …: bijective base 26.
function letters(n) {
  let out = '';
  for (let k = n; k > 0; k = Math.floor((k - 1) / 26)) out = String.fromCharCode(97 + ((k - 1) % 26)) + out;
  return out;
}

/**
 * The marker of the n-th note in a format: "*" cycles through * † ‡ § ‖ ¶,
 * doubling on the second round (note 7 is **); "i" lower-case roman; "a"
 * letters a to z, then aa, ab…; "1" (and anything else) the number.
 */
export function noteMarker(format, n) {
  if (!isWhole(n) || n < 1) return String(n);
  if (format === '*') return SYMBOLS[(n - 1) % 6].repeat(Math.floor((n - 1) / 6) + 1);
  if (format === 'i') return roman(n).toLowerCase();
  if (format === 'a') return letters(n);
  return String(n);
}

/**
 * The number of every element of a book, in book order: a chapter's, part's
 * or volume's number, or null. Chapters count from the book's first
 * chapter number; a volume starts chapters and parts again; a numbered
 * part starts chapters again when `resetParts` is on. Elements with
 * `numbered` false have no number and change no count.
 */
export function numbering(book = currentBook()) {
  const initial = firstChapterNumber(book);
  const reset = book?.numbering?.resetParts === true;
  let chapter = initial - 1;
  let part = 0;
  let volume = 0;
  return (book?.elements || []).map((el) => {
    const counted = el?.numbered !== false;
    if (el?.type === 'volume') {
      chapter = initial - 1;
      part = 0;
      return counted ? ++volume : null;
    }
    if (el?.type === 'part') {
      if (!counted) return null;
      if (reset) chapter = initial - 1;
      return ++part;
    }
    if (el?.type === 'chapter' && counted) return ++chapter;
    return null;
  });
}
