// The book record and its elements: creating them, placing new elements, and
// the structure rules (parts, volumes, editions, reading start) that every
// output reads the same way.
import { uid, esc } from './text.js';
import { TYPES, FRONT_ORDER, zoneOf } from './types.js';
import { TERM_DEFAULTS, bookWord, term } from './languages.js';
import {
  currentBook, selectedIndex, selectElement, profileOf, linkedHTML, firstDesign,
  defaultWorkspace, keepBookForUndo, recordBookChange, persist, renderAll,
} from './seams.js';

/** Markup of a text element with nothing written yet. */
export const EMPTY_HTML = '<p><br></p>';

/** The author of the sample book; new books do not inherit it. */
export const SAMPLE_AUTHOR = 'Sample Author';

const EDITIONS = new Set(['all', 'ebook', 'print']);
const PART_MEMBERS = new Set(['chapter', 'uncategorized', 'fullimage']);
const PROFILE_PAGES = new Set(['alsoby', 'about', 'newsletter']);

/** Gives a record a book id ("b" + uid) when it has none, and returns it. */
export function ensureBookId(book) {
  if (typeof book.id !== 'string' || !book.id) book.id = 'b' + uid();
  return book.id;
}

/** A new key for a picture in `headImages`. */
export function newHeadImageKey() {
  return 'hi-' + uid();
}

/**
 * The book's heading pictures that some element still refers to, as a new
 * object (the book is not changed); null when none is left.
 */
export function usedHeadImages(book) {
  const pictures = book && book.headImages && typeof book.headImages === 'object' ? book.headImages : null;
  if (!pictures) return null;
  const used = new Set((book.elements || []).map((el) => el && el.headImage).filter((key) => typeof key === 'string'));
  const out = {};
  for (const key of Object.keys(pictures)) if (used.has(key)) out[key] = pictures[key];
  return Object.keys(out).length ? out : null;
}

/**
 * Drops the heading pictures no element uses any more. Only for a book
 * being opened or written: while it is edited, Undo may bring an element
 * and its picture back.
 */
export function pruneHeadImages(book) {
  if (!book || !('headImages' in book)) return book;
  const used = usedHeadImages(book);
  if (used) book.headImages = used;
  else delete book.headImages;
  return book;
}

/** A new id for a page background or border. */
export function newBackgroundId() {
  return 'bg' + uid();
}

function storeLinkParagraph(text) {
  return `<p><a class="store-link" data-ids="{}">${esc(text)}</a></p>`;
}

/**
 * A new element of a type. Text kinds start with one empty paragraph; an
 * About the Author page takes the book language's title; back-matter pages
 * that follow an author profile are linked to it when the book has one and
 * keeps its back matter up to date. `book` is the book the element is made
 * for, the open one by default.
 */
export function newElement(type, book = currentBook()) {
  const info = TYPES[type];
  const el = { id: uid(), type, title: info?.defaultTitle || '', html: '' };
  if (type === 'about' && book) el.title = bookWord('about', book.language || 'en');
  if (info?.kind === 'text') el.html = EMPTY_HTML;
  if (type === 'toc') el.tocOptions = { chaptersInParts: true };

  const profile = book && book.autoBack !== false && PROFILE_PAGES.has(type) ? profileOf(book) : null;
  if (profile?.id) {
    el.linked = { pid: profile.id };
    if (type === 'alsoby') el.excludeCurrent = true;
    const generated = linkedHTML(el, profile);
    if (typeof generated === 'string' && generated) el.html = generated;
    else if (type === 'alsoby') el.html = [1, 2, 3].map((k) => storeLinkParagraph(`Book Title ${k}`)).join('');
  } else if (type === 'alsoby') {
    el.html = [1, 2, 3].map((k) => storeLinkParagraph(`Book Title ${k}`)).join('');
  }
  // Linked or not, the page offers the three usual links to fill in; empty ones show nothing.
  if (type === 'about') el.socials = ['instagram', 'facebook', 'tiktok'].map((service) => ({ service, value: '' }));
  return el;
}

/** "Copyright © 2025 Ann Lee": the first line of a new copyright page. */
export function copyrightLine(author, year = new Date().getFullYear()) {
  return `Copyright © ${year} ${author || ''}`.trim();
}

/**
 * The record of a new, empty book: title page, copyright page, contents and
 * one untitled chapter. The author carries over from the open book unless
 * that is the sample; the workspace remembered for new books is applied.
 */
export function blankBook() {
  const open = currentBook();
  const author = open && typeof open.author === 'string' && open.author !== SAMPLE_AUTHOR ? open.author : '';
  const book = {
    title: 'Untitled',
    subtitle: '',
    author,
    publisher: '',
    publisherLink: '',
    isbn: '',
    language: 'en',
    contributors: [],
    styleId: firstDesign(),
    opts: {},
    elements: [],
  };
  const ws = defaultWorkspace();
  if (ws && typeof ws.workspace === 'string') {
    book.workspace = ws.workspace;
    if (Array.isArray(ws.wsOff)) book.wsOff = [...ws.wsOff];
  }
  const copyright = newElement('copyright', book);
  copyright.html = `<p>${esc(copyrightLine(author))}</p><p>${esc(TERM_DEFAULTS.en.rights)}</p>`;
  book.elements = [newElement('title', book), copyright, newElement('toc', book), newElement('chapter', book)];
  return book;
}

/**
 * Where a new element of a type goes in a list, given the selected index
 * (-1 for none): front matter by `FRONT_ORDER`, back matter at the end, body
 * elements after the selection (or after the front matter) but never past
 * the back matter, full page images and uncategorized elements right after
 * the selection.
 */
export function placeIndex(elements, type, selected = -1) {
  const zones = elements.map((el) => zoneOf(el?.type));
  const hasSelection = selected >= 0 && selected < elements.length;
  const firstBack = zones.indexOf('back') < 0 ? elements.length : zones.indexOf('back');

  if ((type === 'fullimage' || type === 'uncategorized') && hasSelection) return selected + 1;
  const zone = zoneOf(type);
  if (zone === 'front') {
    const rank = (t) => (FRONT_ORDER.includes(t) ? FRONT_ORDER.indexOf(t) : FRONT_ORDER.length);
    const mine = rank(type);
    const higher = elements.findIndex((el, i) => zones[i] === 'front' && rank(el.type) > mine);
    if (higher >= 0) return higher;
    return zones.lastIndexOf('front') + 1;
  }
  if (zone === 'back') return elements.length;
  let at;
  if (!hasSelection) at = firstBack;
  else if (zones[selected] === 'front') {
    at = zones.findIndex((z) => z !== 'front');
    if (at < 0) at = elements.length;
  } else at = selected + 1;
  return Math.min(at, firstBack);
}

/**
 * Inserts an element into a book at its usual place (see `placeIndex`) and
 * sets its volume: it joins the volume of the element before it when that
 * element is the volume, when the element after it belongs to the same
 * volume, or when it is a body element; otherwise it belongs to none. A
 * volume, or a copy that names a volume of this book, keeps its own `vol`.
 * Returns the index.
 */
export function insertElement(book, el, selected = -1, copied = false) {
  const elements = book.elements;
  const at = placeIndex(elements, el.type, selected);
  // A copy keeps a volume of this book (a chapter duplicated in place, say);
  // one that names a volume of another book is placed like a new element.
  const keepsVol = el.type === 'volume' || (copied && volumeOf(elements, el.vol) !== null);
  if (!keepsVol) {
    const before = at - 1;
    const volAt = before < 0 ? -1 : elements[before]?.type === 'volume' ? before : volIndexOf(elements, before);
    const joins = volAt >= 0 && (
      volAt === before
      || (at < elements.length && volIndexOf(elements, at) === volAt)
      || zoneOf(el.type) === 'body'
    );
    if (joins) el.vol = elements[volAt].id;
    else delete el.vol;
  }
  elements.splice(at, 0, el);
  return at;
}

/**
 * Adds a new element of a type to the open book (or a deep copy of `copy`
 * with a new id) at its usual place, selects it and returns it. `quiet`
 * skips undo, saving and redrawing, for callers that add several at once.
 */
export function addElement(type, copy, quiet = false) {
  const book = currentBook();
  if (!book || !Array.isArray(book.elements)) return null;
  const el = copy ? { ...structuredClone(copy), id: uid() } : newElement(type, book);
  if (!quiet) keepBookForUndo();
  const at = insertElement(book, el, selectedIndex(), Boolean(copy));
  selectElement(at);
  if (!quiet) {
    recordBookChange();
    persist();
    renderAll();
  }
  return el;
}

/**
 * Index of the part an element belongs to, or -1: chapters, uncategorized
 * elements and full page images belong to the nearest part before them when
 * only such elements stand between.
 */
export function partIndexOf(elements, i) {
  if (!PART_MEMBERS.has(elements[i]?.type)) return -1;
  for (let j = i - 1; j >= 0; j--) {
    const type = elements[j]?.type;
    if (type === 'part') return j;
    if (!PART_MEMBERS.has(type)) return -1;
  }
  return -1;
}

/**
 * Index of the volume an element belongs to, or -1: its `vol` must name the
 * nearest volume before it.
 */
export function volIndexOf(elements, i) {
  const el = elements[i];
  if (!el || typeof el.vol !== 'string' || !el.vol || el.type === 'volume') return -1;
  for (let j = i - 1; j >= 0; j--) {
    if (elements[j]?.type === 'volume') return elements[j].id === el.vol ? j : -1;
  }
  return -1;
}

/** The volume element with an id, or null. */
export function volumeOf(elements, id) {
  return elements.find((el) => el?.type === 'volume' && el.id === id) || null;
}

/** Outline level: 1 for belonging to a volume plus 1 for belonging to a part. */
export function outlineLevel(elements, i) {
  return (volIndexOf(elements, i) >= 0 ? 1 : 0) + (partIndexOf(elements, i) >= 0 ? 1 : 0);
}

/**
 * The editions an element is part of ("all", "ebook" or "print"): its
 * volume's when that volume is limited to one edition, else its own, else
 * its type's.
 */
export function includeOf(elements, i) {
  const el = elements[i];
  const v = volIndexOf(elements, i);
  const volume = v >= 0 ? elements[v].includeIn : undefined;
  if (EDITIONS.has(volume) && volume !== 'all') return volume;
  if (EDITIONS.has(el?.includeIn)) return el.includeIn;
  return TYPES[el?.type]?.include || 'all';
}

/** True when the book has at least one endnote. */
export function hasEndnotes(book) {
  return Object.values(book?.notes || {}).some((note) => note?.kind === 'end');
}

/** An Endnotes page without endnotes, or a full page image without a picture. */
export function emptyPage(book, el) {
  if (el?.type === 'endnotes') return !hasEndnotes(book);
  if (el?.type === 'fullimage') return !el.image;
  return false;
}

/** True when the element at an index shows in ebooks. */
export function inEbook(book, i) {
  const include = includeOf(book.elements, i);
  return (include === 'all' || include === 'ebook') && !emptyPage(book, book.elements[i]);
}

/** Whether an element's heading shows: its own choice, else its type's. */
export function showsHeading(el) {
  if (typeof el?.showHeading === 'boolean') return el.showHeading;
  return Boolean(TYPES[el?.type]?.heading);
}

/**
 * Where ebook reading starts: the first included prologue, foreword,
 * introduction or preface when it comes before the first included chapter,
 * part or volume, else that one, else the first included element; -1 when
 * nothing is included.
 */
export function startIndex(book) {
  const elements = book.elements || [];
  let first = -1;
  for (let i = 0; i < elements.length; i++) {
    if (!inEbook(book, i)) continue;
    // The reading-start types are exactly these seven, so the first one
    // found is the answer either way.
    if (TYPES[elements[i].type]?.start) return i;
    if (first < 0) first = i;
  }
  return first;
}

/**
 * A title with its placeholders filled for a book (the open one by
 * default): "Also by {author}" as a whole becomes the language's words
 * first; then "{book}", "{author}" and "{contents}" are each replaced once.
 */
export function fillTitle(title, book = currentBook()) {
  let text = String(title ?? '');
  if (text === 'Also by {author}') text = bookWord('alsoby', book?.language || 'en');
  const bookTitle = typeof book?.title === 'string' && book.title.trim() ? book.title : 'this book';
  const author = typeof book?.author === 'string' && book.author.trim() ? book.author : 'the Author';
  // Replacer functions, so a "$" in a title is never read as a pattern.
  return text
    .replace('{book}', () => bookTitle)
    .replace('{author}', () => author)
    .replace('{contents}', () => term('contents', book));
}

const PRINT_LABEL = /print|paperback|hard\s*cover|hardback/i;

/** "print" or "ebook", from the edition label of a book or library entry. */
export function editionKind(record) {
  return PRINT_LABEL.test(String(record?.editionLabel || '')) ? 'print' : 'ebook';
}

/**
 * The author's name in parts: the stored `authorParts`, else derived from
 * `author` (first word, last word, the words between; a single word is the
 * last name).
 */
export function authorPartsOf(book) {
  const parts = book?.authorParts;
  if (parts && typeof parts === 'object' && !Array.isArray(parts)) {
    return { first: parts.first || '', middle: parts.middle || '', last: parts.last || '' };
  }
  const words = String(book?.author || '').trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return { first: '', middle: '', last: '' };
  if (words.length === 1) return { first: '', middle: '', last: words[0] };
  return { first: words[0], middle: words.slice(1, -1).join(' '), last: words[words.length - 1] };
}

/** The printed author name for name parts: the non-empty parts joined by single spaces. */
export function authorFromParts(parts) {
  return [parts?.first, parts?.middle, parts?.last]
    .map((p) => String(p || '').trim())
    .filter(Boolean)
    .join(' ');
}

/**
 * The number of the first chapter: `numbering.initial` as a whole number,
 * with a missing value, one that is not a number, or one below 1 giving 1
 * (roman numerals and number words have nothing for 0 or less).
 */
export function firstChapterNumber(book) {
  const n = Math.trunc(Number(book?.numbering?.initial));
  return Number.isFinite(n) && n >= 1 ? n : 1;
}
