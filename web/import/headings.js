// What a manuscript's headings and heading-like lines mean: chapter and part
// lines with their numbers in several languages, the words that stand alone
// (Prologue, Epilogue), and the named front and back matter.
import { TYPES } from '../book/types.js';
import { NUM_WORDS_IN } from '../render/numbers.js';
import { parseHTML, bodyHTML, lineText } from './inert.js';

export const CHAPTER_WORDS = Object.freeze(['chapter', 'chapitre', 'kapitel', 'kapittel', 'capítulo', 'capitulo', 'capitolo', 'hoofdstuk', 'rozdział', 'rozdzial', 'luku']);
export const PART_WORDS = Object.freeze(['part', 'partie', 'teil', 'parte', 'deel', 'del', 'osa', 'część']);
export const ALONE_WORDS = Object.freeze(['prologue', 'prolog', 'prólogo', 'epilogue', 'epilog', 'epílogo', 'interlude', 'afterword', 'foreword', 'introduction', 'preface']);
export const NUM_WORDS = Object.freeze((
  'one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen ' +
  'seventeen eighteen nineteen twenty thirty forty fifty sixty seventy eighty ninety hundred eins zwei ' +
  'drei vier fünf sechs sieben acht neun zehn un une deux trois quatre cinq six sept huit neuf dix uno ' +
  'dos tres cuatro cinco seis siete ocho nueve diez due tre quattro sei sette otto nove dieci een twee ' +
  'drie vijf zes zeven negen tien').split(' '));

/** Every number word, with 1 to 99 spelled out in the other languages, longest first. */
export const NUM_WORDS_ALL = Object.freeze([...new Set([
  ...NUM_WORDS,
  ...Object.values(NUM_WORDS_IN).flatMap((words) => Array.from({ length: 99 }, (_, i) => words(i + 1).toLowerCase())),
])].sort((a, b) => b.length - a.length || (a < b ? -1 : 1)));

const escRe = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const alt = (words) => words.map(escRe).join('|');
const NOT_WORD = '(?![\\p{L}\\p{N}])';

export const ROMAN_RE = /(?=[mdclxvi])m{0,3}(?:cm|cd|d?c{0,3})(?:xc|xl|l?x{0,3})(?:ix|iv|v?i{0,3})/iu;
const ROMAN = ROMAN_RE.source;
const NUMBER = `(?:\\d+|${ROMAN}|(?:${alt(NUM_WORDS_ALL)})(?:[- ](?:${alt(NUM_WORDS_ALL)}))*)${NOT_WORD}`;
export const NUMBER_RE = new RegExp(NUMBER, 'iu');

const CHAPTER = alt(CHAPTER_WORDS);
const PART = alt(PART_WORDS);
const SEPARATOR = '\\s*[:.\\-–—]\\s*';
// A title after plain whitespace must not end as a sentence does.
const BARE_TITLE = '[^]*[^.!?…,;:"”’\\s]';

export const HEADING_LINE = new RegExp(
  `^(?:(${CHAPTER}|${PART}|book)\\s+(${NUMBER})|(${alt(ALONE_WORDS)})${NOT_WORD})` +
  `(?:${SEPARATOR}([^]*)|\\s+(${BARE_TITLE}))?$`, 'iu');

/** Named headings: pattern → element type. All but the "by" lines are the whole line. */
export const KNOWN = Object.freeze([
  [/^prologue$/iu, 'prologue'],
  [/^epilogue$/iu, 'epilogue'],
  [/^foreword$/iu, 'foreword'],
  [/^preface$/iu, 'preface'],
  [/^introduction$/iu, 'introduction'],
  [/^afterword$/iu, 'afterword'],
  [/^acknowledge?ments?$/iu, 'acknowledgments'],
  [/^about the authors?$/iu, 'about'],
  [/^(?:about the contributors|notes on (?:the )?contributors|the contributors)$/iu, 'about'],
  [/^also by\b/iu, 'alsoby'],
  [/^(?:other )?books by\b/iu, 'alsoby'],
  [/^dedication$/iu, 'dedication'],
  [/^epigraph$/iu, 'epigraph'],
  [/^(?:bibliography|references)$/iu, 'bibliography'],
  [/^(?:notes|endnotes)$/iu, 'endnotes'],
  [/^copyright$/iu, 'copyright'],
  [/^(?:contents|table of contents)$/iu, 'toc'],
]);

/** The element type a named heading gives, or ''. */
export function knownType(text) {
  const line = lineText(text);
  return KNOWN.find(([re]) => re.test(line))?.[1] || '';
}

/**
 * A line that reads as a chapter, part or book heading ("Chapter 3: The
 * Storm", "Part Two", "Prologue"), or null. Lines over 90 characters never
 * are. The result: `kind` ("chapter", "part", "book" or "alone"), `word`
 * (lower case), `title` and `numbered`.
 */
export function headingLine(text) {
  const line = lineText(text);
  if (!line || line.length > 90) return null;
  const m = HEADING_LINE.exec(line);
  if (!m) return null;
  const title = (m[4] ?? m[5] ?? '').trim();
  if (m[3]) return { kind: 'alone', word: m[3].toLowerCase(), title, numbered: false };
  const word = m[1].toLowerCase();
  const kind = word === 'book' ? 'book' : PART_WORDS.includes(word) ? 'part' : 'chapter';
  return { kind, word, title, numbered: true, number: m[2] };
}

const NUMBER_ONLY = /^(?:\d{1,3}|[IVXLC]{1,7})\.?$/;
const CHAPTER_NAMED = new RegExp(`^(?:${CHAPTER})\\s*::\\s*([^]+)$`, 'iu');
const CHAPTER_NUMBERED = new RegExp(`^(?:${CHAPTER})\\s+${NUMBER}(?:${SEPARATOR}([^]*)|\\s+([^]*))?$`, 'iu');
const PART_NUMBERED = new RegExp(`^(?:${PART})\\s+${NUMBER}(?:${SEPARATOR}([^]*)|\\s+([^]*))?$`, 'iu');

/** True for a line that is only a chapter number: "12", "XIV." */
export const isNumberOnly = (text) => NUMBER_ONLY.test(lineText(text));

/**
 * What an element heading makes: `{ type, title, numbered }`. A heading that
 * is only a number is an untitled chapter, as "Chapter 3" is: the number is
 * the design's to print.
 */
export function classifyHeading(text) {
  const line = lineText(text);
  let m = CHAPTER_NAMED.exec(line);
  if (m) return { type: 'chapter', title: m[1].trim(), numbered: false };
  m = CHAPTER_NUMBERED.exec(line);
  if (m) return { type: 'chapter', title: (m[1] ?? m[2] ?? '').trim(), numbered: true };
  m = PART_NUMBERED.exec(line);
  if (m) return { type: 'part', title: (m[1] ?? m[2] ?? '').trim(), numbered: true };
  if (isNumberOnly(line)) return { type: 'chapter', title: '', numbered: true };
  const type = knownType(line);
  if (type) {
    const ownText = /contributors/i.test(line);
    return { type, title: ownText ? line : TYPES[type]?.defaultTitle || '', numbered: true };
  }
  return { type: 'chapter', title: line, numbered: true, plain: true };
}

// ----- Heading levels -----

/**
 * A manuscript with no Heading 1 whose chapters use a lower level (as many
 * converters write them) is lifted so that its highest level is h1.
 */
export function liftHeadings(html) {
  if (/<h1[\s>]/i.test(html) || !/<h[2-6][\s>]/i.test(html)) return html;
  const doc = parseHTML(html);
  const found = [2, 3, 4, 5, 6].find((n) => doc.body.querySelector('h' + n));
  if (!found) return html;
  const shift = found - 1;
  for (const h of [...doc.body.querySelectorAll('h2, h3, h4, h5, h6')]) {
    const level = Number(h.tagName[1]) - shift;
    const lifted = doc.createElement('h' + level);
    for (const a of h.attributes) lifted.setAttribute(a.name, a.value);
    lifted.append(...h.childNodes);
    h.replaceWith(lifted);
  }
  return bodyHTML(doc);
}

// ----- Chapter-line promotion -----

// The whole content in one bold run (whitespace around it allowed).
function isSingleBold(p) {
  const nodes = [...p.childNodes].filter((n) => !(n.nodeType === 3 && !n.nodeValue.trim()));
  if (nodes.length !== 1 || nodes[0].nodeType !== 1) return false;
  const el = nodes[0];
  if (el.tagName === 'STRONG' || el.tagName === 'B') return true;
  // mammoth nests a bold run inside emphasis or the reverse; either way it is one run.
  return (el.tagName === 'EM' || el.tagName === 'I') && isSingleBold(el);
}

/** Chapter line: a heading line other than a lone word, or a bare number. */
function chapterLine(text) {
  const hit = headingLine(text);
  return (hit && hit.kind !== 'alone') || isNumberOnly(text);
}

function namedLine(text) {
  const line = lineText(text);
  if (line.length > 40) return false;
  const hit = headingLine(line);
  return Boolean(knownType(line) || (hit && hit.kind === 'alone'));
}

/**
 * A manuscript without Heading 1 styles: paragraphs that read as chapter
 * lines become `h1`, and named lines ("Epilogue", "Acknowledgments") too
 * when they are set in bold. A plain line holding only such a word is as
 * likely to be a sentence fragment and stays text.
 */
export function promoteChapterLines(html) {
  html = liftHeadings(html);
  if (/<h1[\s>]/i.test(html)) return html;
  const doc = parseHTML(html);
  const toHeading = (p, where) => {
    const h = doc.createElement('h1');
    h.append(...p.childNodes);
    if (where) where.before(h);
    else p.replaceWith(h);
  };
  let changed = false;
  for (const node of [...doc.body.children]) {
    if (node.tagName === 'P') {
      const text = lineText(node);
      if (chapterLine(text) || (namedLine(text) && isSingleBold(node))) {
        toHeading(node);
        changed = true;
      }
    } else if (node.tagName === 'DIV' && node.classList.contains('center') && node.children.length <= 3) {
      const first = node.firstElementChild;
      if (!first || first.tagName !== 'P') continue;
      const text = lineText(first);
      if (chapterLine(text) || (namedLine(text) && node.children.length === 1)) {
        toHeading(first, node);
        first.remove();
        if (!node.children.length && !node.textContent.trim()) node.remove();
        changed = true;
      }
    }
  }
  return changed ? bodyHTML(doc) : html;
}
