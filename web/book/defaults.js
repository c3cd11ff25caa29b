// Completing a cleaned record: the defaults every part of the page may rely
// on, element types this program does not know, and repairs of older forms.
import { uid, esc } from './text.js';
import { TYPES, DEFAULT_PLATFORMS, isTextType } from './types.js';
import { EMPTY_HTML, firstChapterNumber, pruneHeadImages } from './record.js';
import { isLanguageTag } from './languages.js';

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/**
 * Fills in the defaults of a record and repairs older forms, in place, and
 * returns it: the filled fields, element types (unknown ones kept as
 * uncategorized with their name in `newerType`, restored once known),
 * duplicate frames, and the volumes of imported books.
 */
export function ensureDefaults(book) {
  fillFields(book);
  fixElements(book);
  mergeFrames(book);
  repairVolumes(book);
  pruneHeadImages(book);
  return book;
}

function fillFields(book) {
  if (!isRecord(book.opts)) book.opts = {};
  if (!Array.isArray(book.platforms)) book.platforms = [...DEFAULT_PLATFORMS];
  if (!isRecord(book.store)) book.store = {};
  if (typeof book.store.amazonStore !== 'string') book.store.amazonStore = 'com';
  if (typeof book.store.amazonTag !== 'string') book.store.amazonTag = '';
  if (typeof book.store.appleToken !== 'string') book.store.appleToken = '';
  if (!isRecord(book.numbering)) book.numbering = {};
  // Numbering reads 0 or a value that is no number as 1; storing what is
  // read keeps the settings showing the number the book prints.
  book.numbering.initial = firstChapterNumber(book);
  if (typeof book.numbering.resetParts !== 'boolean') book.numbering.resetParts = false;
  if (!isLanguageTag(book.language)) book.language = 'en';
  if (!isRecord(book.terms)) book.terms = {};
  if (!Array.isArray(book.contributors)) book.contributors = [];
  if (!('smartQuotes' in book)) book.smartQuotes = true;
  if (!Array.isArray(book.elements)) book.elements = [];
}

function fixElements(book) {
  const ids = new Set();
  // Entries that are not element records cannot be shown or kept apart.
  book.elements = book.elements.filter(isRecord);
  for (const el of book.elements) {
    if (typeof el.id !== 'string' || !el.id || ids.has(el.id)) el.id = uid();
    ids.add(el.id);
    fixType(el);
    if (typeof el.title !== 'string') el.title = typeof el.title === 'number' ? String(el.title) : '';
    if (typeof el.html !== 'string') el.html = '';
    if (isTextType(el.type) && !el.html.trim()) el.html = EMPTY_HTML;
  }
}

function fixType(el) {
  if (el.type === 'sneakpeek') {
    el.type = 'uncategorized';
    return;
  }
  if (!Object.hasOwn(TYPES, el.type)) {
    if (typeof el.type === 'string' && el.type) el.newerType = el.type;
    el.type = 'uncategorized';
    return;
  }
  if (el.type === 'uncategorized' && typeof el.newerType === 'string' && Object.hasOwn(TYPES, el.newerType)) {
    el.type = el.newerType;
    delete el.newerType;
  }
}

// Of the page frames, only the first border and the first picture are kept;
// elements that named a dropped one name the kept one of its sort.
function mergeFrames(book) {
  if (!Array.isArray(book.backgrounds)) return;
  const kept = { border: null, picture: null };
  const moved = new Map();
  book.backgrounds = book.backgrounds.filter((bg) => {
    if (!isRecord(bg)) return false;
    const sort = bg.kind === 'border' ? 'border' : 'picture';
    if (!kept[sort]) {
      kept[sort] = bg;
      return true;
    }
    if (typeof bg.id === 'string') moved.set(bg.id, kept[sort]);
    return false;
  });
  if (!moved.size) return;
  for (const el of book.elements) {
    if (!isRecord(el.bg)) continue;
    for (const [kind, id] of Object.entries(el.bg)) {
      const to = moved.get(id);
      if (!to) continue;
      delete el.bg[kind];
      el.bg[to.kind] = to.id;
    }
  }
}

// ----- Volumes of imported books -----

const FIGURE_FIRST = /^\s*<figure\b[^>]*>(?:(?!<\/figure>)[\s\S])*?<img\b/i;

function hasNoText(html) {
  const s = String(html || '');
  return !/<(?:img|hr)\b/i.test(s) && !s.replace(/<[^>]*>/g, '').replace(/&nbsp;|&#160;|\s/g, '');
}

// Volumes of a book from another program came in as parts that open with
// the volume's cover. Only such books are turned, and only once: an
// author's own part that begins with a picture must stay a part.
function needsVolumeRepair(book) {
  return !book.volumesRepaired && /^vellum$/i.test(String(book.importSource?.ext || ''));
}

function repairVolumes(book) {
  const elements = book.elements;
  const turnParts = needsVolumeRepair(book);
  for (let i = 0; i < elements.length; i++) {
    const el = elements[i];
    if (turnParts && el.type === 'part' && FIGURE_FIRST.test(el.html)) {
      el.type = 'volume';
      delete el.numbered;
      for (let j = i + 1; j < elements.length; j++) {
        const next = elements[j];
        if (next.type === 'volume' || TYPES[next.type]?.zone !== 'body') break;
        next.vol = el.id;
      }
    }
    if (el.type !== 'volume') continue;
    const next = elements[i + 1];
    if (hasNoText(el.html) && next && next.type === 'uncategorized' && next.vol === el.id
      && String(next.title || '').trim() === String(el.title || '').trim()
      && next.showHeading === false && next.toc === false) {
      el.html = next.html;
      elements.splice(i + 1, 1);
    }
    if ('cover' in el) {
      if (typeof el.cover === 'string' && el.cover) {
        const figure = '<figure class="image" contenteditable="false" data-kind="photo" data-size="4" data-page="1">'
          + `<img src="${esc(el.cover)}" alt="${esc(el.title || '')}"></figure>`;
        el.html = figure + el.html;
      }
      delete el.cover;
    }
  }
  if (turnParts) book.volumesRepaired = true;
}
