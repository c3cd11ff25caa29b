// Quotation marks: the marks of each language and style, curling a typed
// straight mark by what stands before it, repairing the marks of existing
// text, and converting every mark of the book when its style changes.
import { state } from '../state.js';
import { persist, renderAll } from '../book/seams.js';
import { isTextType } from '../book/types.js';
import { LANGUAGES } from '../book/languages.js';
import { toast } from '../look/toast.js';
import { askConfirm } from '../look/dialogs.js';
import { ed, TEXT_LINES } from './editor-state.js';
import { editorRange, editorChanged } from './caret.js';
import { inText } from './format.js';
import { keepBookForUndo, recordBookChange, markBookChange, bookChanged } from './book-undo.js';

const NNBSP = '\u202f';

/** Marks by language (open double, close double, open single, close single); other languages use `en`. */
export const QUOTE_MARKS = Object.freeze({
  en: Object.freeze(['“', '”', '‘', '’']),
  de: Object.freeze(['„', '“', '‚', '‘']),
  pl: Object.freeze(['„', '”', '«', '»']),
  fr: Object.freeze([`«${NNBSP}`, `${NNBSP}»`, '“', '”']),
  sv: Object.freeze(['”', '”', '’', '’']),
  fi: Object.freeze(['”', '”', '’', '’']),
  da: Object.freeze(['»', '«', '›', '‹']),
  no: Object.freeze(['«', '»', '‘', '’']),
  nb: Object.freeze(['«', '»', '‘', '’']),
});

/** The quotation styles a book may choose, in menu order. */
export const QUOTE_MARK_STYLES = Object.freeze([
  { key: 'low', label: '„…“ ‚…‘ (German)', marks: Object.freeze(['„', '“', '‚', '‘']) },
  { key: 'angle-in', label: '»…« ›…‹ (German, Danish)', marks: Object.freeze(['»', '«', '›', '‹']) },
  { key: 'angle-out', label: '«…» ‹…› (Swiss, Italian, Spanish)', marks: Object.freeze(['«', '»', '‹', '›']) },
  { key: 'french', label: '« … » (French, with narrow spaces)', marks: Object.freeze([`«${NNBSP}`, `${NNBSP}»`, '“', '”']) },
  { key: 'english', label: '“…” ‘…’ (English)', marks: Object.freeze(['“', '”', '‘', '’']) },
]);

/** Words that begin with an apostrophe and never open a single quotation. */
export const ELISIONS = Object.freeze(new Set([
  'tis', 'twas', 'twere', 'twill', 'em', 'cause', 'cos', 'coz', 'til', 'till', 'bout', 'round', 'n', 'nuff', 'kay',
  'ello', 'ere', 'im', 'er', 'ow', 'ave', 'cept', 'fore', 'neath', 'gainst', 'ya', 'scuse', 'sup', 'cuz', 'less',
]));

/** Every curly mark the repairs look at. */
const CURLY = '“”‘’„‚«»‹›';
const OPENERS = '([{—–“‘„‚«‹';
const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;
const SPACE = /\s/u;

/**
 * The marks for a quotation style and a language: the style's when it is
 * one of `QUOTE_MARK_STYLES` (the old `guillemets` reads as `angle-in`),
 * else the language's, else the English marks.
 */
export function quoteMarksFor(style, language) {
  const key = style === 'guillemets' ? 'angle-in' : style;
  const found = QUOTE_MARK_STYLES.find((s) => s.key === key);
  if (found) return found.marks;
  const lang = String(language || '').slice(0, 2).toLowerCase();
  return QUOTE_MARKS[lang] || QUOTE_MARKS.en;
}

/** The marks of the open book. */
export function quoteMarks(book = state.book) {
  return quoteMarksFor(book?.quoteStyle, book?.language);
}

const lastChar = (text) => {
  const chars = Array.from(text || '');
  return chars.length ? chars[chars.length - 1] : '';
};

const count = (text, mark) => (mark ? String(text).split(mark).length - 1 : 0);

/**
 * The curly mark for a straight one (`"` or `'`), given the character
 * before it and the text of the line before it, in the marks `m`.
 */
export function curlQuote(q, prev, before = '', m = quoteMarks()) {
  if (q === "'" && prev && LETTER_OR_DIGIT.test(prev)) {
    // Inside an open single quotation the mark may close it; otherwise it is an apostrophe.
    if (m[2] !== m[3] && count(before, m[2]) > count(before, m[3])) return m[3];
    return '’';
  }
  const opens = !prev || SPACE.test(prev) || OPENERS.includes(prev) || (m[0] === '»' && (prev === '»' || prev === '›'));
  if (q === '"') return opens ? m[0] : m[1];
  return opens ? m[2] : m[3];
}

/** What a straight mark typed at the caret sees: the character before it and the line's text before it. */
export function typingContext(range = editorRange()) {
  if (!range) return { charBefore: '', textBefore: '' };
  const node = range.startContainer;
  const el = node.nodeType === 1 ? node : node.parentNode;
  const line = el && el.closest ? el.closest(TEXT_LINES) : null;
  let textBefore;
  if (line && ed.editor && ed.editor.contains(line)) {
    const r = node.ownerDocument.createRange();
    r.setStart(line, 0);
    r.setEnd(range.startContainer, range.startOffset);
    textBefore = r.toString();
  } else {
    textBefore = node.nodeType === 3 ? node.data.slice(0, range.startOffset) : '';
  }
  return { charBefore: lastChar(textBefore), textBefore };
}

/**
 * For a typed straight quote with smart quotes on, the curly mark to
 * insert instead; else null.
 */
export function smartQuoteFor(event, book = state.book) {
  if (!event || event.inputType !== 'insertText' || (event.data !== '"' && event.data !== "'")) return null;
  if (!book || book.smartQuotes === false) return null;
  const { charBefore, textBefore } = typingContext();
  return curlQuote(event.data, charBefore, textBefore, quoteMarks(book));
}

/** Curls every straight mark of a text, each decided with what was produced before it. */
export function smartenText(text, prev = '', m = quoteMarks()) {
  let out = '';
  let last = prev;
  for (const ch of Array.from(String(text))) {
    const next = ch === '"' || ch === "'" ? curlQuote(ch, last, out, m) : ch;
    out += next;
    last = lastChar(next);
  }
  return out;
}

const isOpenPosition = (prev) => !prev || SPACE.test(prev) || '([{“‘„‚«‹'.includes(prev);

// Whether a quotation that a mark at `i` would open ends later in the text:
// an apostrophe or closing single after a non-space, not followed by a letter or digit.
function closesLater(chars, i, m) {
  for (let k = i + 1; k < chars.length; k++) {
    const c = chars[k];
    if ((c === "'" || c === m[3] || c === '’') && chars[k - 1] && !SPACE.test(chars[k - 1])
      && !(chars[k + 1] && LETTER_OR_DIGIT.test(chars[k + 1]))) return true;
  }
  return false;
}

/**
 * Repairs the quotation marks of one line of text in the marks `m`:
 * straight marks are curled, marks of the set re-decided by their place,
 * an apostrophe that opens an elided word kept. Sets with a mark longer
 * than one character (the French ones) only have straight marks curled.
 */
export function fixQuotesText(text, m = quoteMarks()) {
  if (m.some((mark) => mark.length > 1)) return smartenText(text, '', m);
  const chars = Array.from(String(text));
  let out = '';
  let prev = '';
  chars.forEach((ch, i) => {
    let next = ch;
    if (ch === '"' || ch === "'") next = curlQuote(ch, prev, out, m);
    else if (CURLY.includes(ch) && (prev === '—' || prev === '–')) next = ch;
    else if ((ch === m[0] || ch === m[1]) && m[0] !== m[1]) next = curlQuote('"', prev, out, m);
    else if ((ch === m[2] || ch === m[3]) && m[2] !== m[3]) {
      if (!isOpenPosition(prev)) {
        if (ch === m[2]) next = curlQuote("'", prev, out, m);
      } else if (ch === m[3]) {
        const word = (chars.slice(i + 1).join('').match(/^\p{L}+/u) || [''])[0].toLowerCase();
        if (word && !ELISIONS.has(word) && closesLater(chars, i, m)) next = m[2];
      }
    }
    out += next;
    prev = lastChar(next) || prev;
  });
  return out;
}

const HAS_MARK = /["'“”‘’„‚«»‹›]/;

// A line's own text nodes: not those of nested lines, code, tracked deletions or note markers.
function ownTexts(line) {
  const out = [];
  const walker = line.ownerDocument.createTreeWalker(line, 4);
  while (walker.nextNode()) {
    const t = walker.currentNode;
    const parent = t.parentNode;
    if (parent.closest(TEXT_LINES) !== line) continue;
    if (parent.closest('code, del.tc, sup.noteref')) continue;
    out.push(t);
  }
  return out;
}

/**
 * Repairs the marks of every text line in `root` (or `root` itself when
 * it is a line), outside `pre` and `code`. Returns how many characters
 * changed.
 */
export function fixQuotesIn(root, m = quoteMarks()) {
  const lines = root.matches?.(TEXT_LINES) ? [root] : [...root.querySelectorAll(TEXT_LINES)];
  const french = m.some((mark) => mark.length > 1);
  let changed = 0;
  for (const line of lines) {
    if (line.closest('pre, code')) continue;
    const texts = ownTexts(line);
    const joined = texts.map((t) => t.data).join('');
    if (!HAS_MARK.test(joined)) continue;
    if (french) {
      let prev = '';
      for (const t of texts) {
        const next = smartenText(t.data, prev, m);
        if (next !== t.data) {
          changed += Array.from(t.data).filter((c) => c === '"' || c === "'").length;
          t.data = next;
        }
        prev = lastChar(next) || prev;
      }
      continue;
    }
    // Every mark of these sets is one code unit, so the text keeps its length.
    const fixed = fixQuotesText(joined, m);
    if (fixed === joined) continue;
    let at = 0;
    for (const t of texts) {
      const part = fixed.slice(at, at + t.data.length);
      for (let k = 0; k < part.length; k++) if (part[k] !== t.data[k]) changed++;
      if (part !== t.data) t.data = part;
      at += part.length;
    }
  }
  return changed;
}

const marksWord = (n) => (n === 1 ? '1 quotation mark' : `${n.toLocaleString()} quotation marks`);

/** "Apply smart quotes": repairs the marks of the open chapter. */
export function applySmartQuotes() {
  if (!inText() || !ed.editor.isContentEditable) return 0;
  const n = fixQuotesIn(ed.editor);
  if (n) {
    editorChanged();
    toast(`Fixed ${marksWord(n)} in this chapter. For the whole book: Edit › Transformations › Fix Quotation Marks in Whole Book…`);
  } else {
    toast('Every quotation mark in this chapter is already right.');
  }
  return n;
}

function inertRoot(html) {
  const doc = document.implementation.createHTMLDocument('');
  const root = doc.createElement('div');
  root.innerHTML = html;
  return root;
}

const editable = (el) => el && isTextType(el.type) && !el.reuse && !el.linked;

/**
 * "Fix Quotation Marks in Whole Book…": repairs every text element that
 * has text and is neither reused nor linked, as one book step. Returns the
 * number of marks changed.
 */
export function fixQuotesInBook(book = state.book) {
  if (!book || !Array.isArray(book.elements)) return 0;
  const m = quoteMarks(book);
  keepBookForUndo();
  let total = 0;
  let pages = 0;
  for (const el of book.elements) {
    if (!editable(el) || typeof el.html !== 'string' || !el.html) continue;
    const root = inertRoot(el.html);
    const n = fixQuotesIn(root, m);
    if (!n) continue;
    el.html = root.innerHTML;
    total += n;
    pages++;
  }
  if (!total) {
    recordBookChange();
    toast('Every quotation mark in the book is already right.');
    return 0;
  }
  bookChanged(`Fixed ${marksWord(total)} in ${pages === 1 ? '1 chapter or page' : `${pages} chapters and pages`}. Undo puts them back.`);
  persist();
  renderAll();
  return total;
}

const escapeRe = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const bare = (mark) => mark.replace(/[\s\u202f\u00a0]/gu, '');
// The space a French mark carries, as stored markup may write it.
const OPTIONAL_SPACE = '(?:\u202f|\u00a0|&nbsp;|&#8239;)?';

/** The pairs of (pattern, new mark) that turn marks of one set into another. */
function conversionPairs(from, to) {
  const pairs = [];
  if (bare(from[0]) !== bare(from[1])) {
    // The old mark's own narrow space is left out, so the optional space takes it.
    pairs.push([new RegExp(escapeRe(bare(from[0])) + OPTIONAL_SPACE, 'g'), to[0]]);
    pairs.push([new RegExp(OPTIONAL_SPACE + escapeRe(bare(from[1])), 'g'), to[1]]);
  }
  if (from[2] !== from[3] && from[3] !== '’') {
    pairs.push([new RegExp(escapeRe(from[2]), 'g'), to[2]]);
    pairs.push([new RegExp(escapeRe(from[3]), 'g'), to[3]]);
  }
  return pairs;
}

/**
 * Replaces the marks of one set by another in markup, in text outside tags
 * only (attribute values stay as they are). Returns { html, count }.
 */
export function convertMarkup(html, pairs) {
  let n = 0;
  const parts = String(html).split(/(<[^>]*>)/);
  for (let i = 0; i < parts.length; i += 2) {
    let text = parts[i];
    if (!text) continue;
    // Through placeholders first, so one pair's result is never taken by another.
    pairs.forEach(([re], k) => {
      text = text.replace(re, () => {
        n++;
        return String.fromCharCode(0xe000 + k);
      });
    });
    pairs.forEach(([, mark], k) => {
      text = text.split(String.fromCharCode(0xe000 + k)).join(mark);
    });
    parts[i] = text;
  }
  return { html: parts.join(''), count: n };
}

/**
 * Converts the marks of the set `from` into the set `to` in every text
 * element that is neither reused nor linked, and in every note. Returns the
 * number of marks replaced. The caller brackets it as a book step.
 */
export function convertQuotes(from, to, book = state.book) {
  if (!book) return 0;
  const pairs = conversionPairs(from, to);
  if (!pairs.length) return 0;
  let total = 0;
  for (const el of book.elements || []) {
    if (!editable(el) || typeof el.html !== 'string') continue;
    const { html, count: n } = convertMarkup(el.html, pairs);
    if (n) {
      el.html = html;
      total += n;
    }
  }
  for (const note of Object.values(book.notes || {})) {
    if (!note || typeof note.html !== 'string') continue;
    const { html, count: n } = convertMarkup(note.html, pairs);
    if (n) {
      note.html = html;
      total += n;
    }
  }
  return total;
}

/** The label of the entry that follows the book's language. */
export function languageEntry(book = state.book) {
  const code = String(book?.language || 'en').slice(0, 2).toLowerCase();
  const lang = code === 'nb' ? 'no' : code;
  return `As in ${LANGUAGES[lang] || 'English'}`;
}

const sample = (m) => `${m[0]}…${m[1]}`.replace(/\u202f/g, ' ');

/**
 * Chooses the book's quotation style (null: the marks of its language).
 * When the marks change, the author is asked whether the marks already in
 * the book should change too. Resolves with the number converted.
 */
export async function chooseQuoteStyle(key, book = state.book) {
  if (!book) return 0;
  const before = quoteMarks(book);
  keepBookForUndo();
  if (key) book.quoteStyle = key;
  else delete book.quoteStyle;
  markBookChange();
  persist();
  const after = quoteMarks(book);
  if (before.every((mark, i) => mark === after[i])) return 0;
  const yes = await askConfirm('Quotation Marks',
    `Quotes you type from now on are ${sample(after)}. Change the quotation marks already in the book to ${sample(after)} too?`,
    { ok: 'Change Them' });
  if (!yes || state.book !== book) return 0;
  keepBookForUndo();
  const n = convertQuotes(before, after, book);
  if (!n) {
    recordBookChange();
    toast('There were no quotation marks to change.');
    return 0;
  }
  bookChanged(`Changed ${marksWord(n)}. Undo puts them back.`);
  persist();
  renderAll();
  return n;
}

/** Flips one of the book's typing switches (`smartQuotes` or `autoCaps`) and saves. */
export function toggleTyping(field, book = state.book) {
  if (!book || (field !== 'smartQuotes' && field !== 'autoCaps')) return;
  keepBookForUndo();
  const on = book[field] !== false;
  if (field === 'autoCaps' && !on) delete book.autoCaps;
  else book[field] = !on;
  markBookChange();
  persist();
}
