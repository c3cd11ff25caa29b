// Footnotes and endnotes: numbering them through the book, turning markers
// into links, and writing the notes at the end of their chapter or on the
// Endnotes page.
import { currentBook } from '../book/seams.js';
import { isTextType } from '../book/types.js';
import { term } from '../book/languages.js';
import { showsIn } from '../book/editions.js';
import { noteMarker } from './numbers.js';
import { displayTitle } from './labels.js';
import { blocksOf } from './blocks.js';
import { anchorHref, inEdition, indexOf } from './pages.js';
import { text, xmlSafe } from './safe.js';
import { elementMemo, recentMap } from '../recent-map.js';
import { markupWithoutData } from '../book/picture-data.js';

const FORMATS = new Set(['*', '1', 'i', 'a']);
const RESTARTS = new Set(['book', 'chapter', 'page']);

/** The marker formats of a book's notes: `end` ("1" by default) and `foot` ("*" by default). */
export function noteFormats(book = currentBook()) {
  const f = book?.noteFormats || {};
  return { end: FORMATS.has(f.end) ? f.end : '1', foot: FORMATS.has(f.foot) ? f.foot : '*' };
}

/**
 * Where note numbers start again, "book", "chapter" or "page": endnotes per
 * chapter by default, footnotes per page when their markers are symbols
 * (which run out quickly) and per chapter otherwise.
 */
export function noteRestart(book = currentBook()) {
  const r = book?.noteRestart || {};
  const foot = noteFormats(book).foot === '*' ? 'page' : 'chapter';
  return { end: RESTARTS.has(r.end) ? r.end : 'chapter', foot: RESTARTS.has(r.foot) ? r.foot : foot };
}

const ENTITIES = { '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"', '&#39;': "'" };
const unescape = (s) => s.replace(/&(?:amp|lt|gt|quot|#39);/g, (e) => ENTITIES[e]);

const NOTEREF_CLASS = /\bclass\s*=\s*(["'])[^"']*\bnoteref\b[^"']*\1/i;
const NOTE_ATTR = /\bdata-note\s*=\s*(?:"([^"]*)"|'([^']*)')/i;
const TRACKED_DELETION = /<del\b[^>]*\btc\b[^>]*>[\s\S]*?<\/del>/gi;

// The note ids of the markers in stored markup, in order; markers inside
// tracked deletions are not part of the text.
// Searching for "<" first keeps long texts and their pictures quick to pass.
function markerIds(html) {
  let s = String(html ?? '');
  if (!s.includes('<sup')) return [];
  if (s.includes('<del')) s = s.replace(TRACKED_DELETION, '');
  const ids = [];
  for (let at = s.indexOf('<sup'); at >= 0; at = s.indexOf('<sup', at + 4)) {
    const end = s.indexOf('>', at);
    if (end < 0) break;
    const attrs = s.slice(at + 4, end);
    if (attrs && !/^\s/.test(attrs)) continue;
    if (!NOTEREF_CLASS.test(attrs)) continue;
    const id = NOTE_ATTR.exec(attrs);
    if (id) ids.push(unescape(id[1] ?? id[2]));
  }
  return ids;
}

// The markup of a block in reading order: a list item before its sub-list,
// a callout's title before its paragraphs, a quotation's attribution last.
function blockTexts(block, out) {
  if (block?.type === 'list') {
    (block.items || []).forEach((item, k) => {
      if (typeof item === 'string') out.push(item);
      if (block.subs?.[k]) blockTexts(block.subs[k], out);
    });
    return out;
  }
  const collect = (v) => {
    if (typeof v === 'string') out.push(v);
    else if (Array.isArray(v)) v.forEach(collect);
    else if (v && typeof v === 'object') collect(v.html);
  };
  for (const key of ['title', 'html', 'items', 'rows', 'attribution', 'caption']) collect(block?.[key]);
  return out;
}

// The markers of a text that an edition shows: blocks limited to other
// editions are left out of the body, so their markers take no number.
// `plain`: the text has no block limited to some editions.
function shownMarkerIds(html, edition, plain) {
  const s = String(html ?? '');
  if (plain) return markerIds(s);
  const ids = [];
  for (const block of blocksOf(s)) {
    if (!block || !showsIn(block.include, edition)) continue;
    for (const part of blockTexts(block, [])) ids.push(...markerIds(part));
  }
  return ids;
}

// The shown markers of long texts, kept for the life of the page by text
// (and edition, for a text with blocks limited to some editions): the note
// index is asked for again by every layout and preview, and most chapters
// have not changed since. The oldest go first past a number of characters.
const KEPT = recentMap({ maxSize: 16_000_000 });
const KEEP_FROM = 2000;

// `light`: the text without its pictures' data, `plain` whether it has
// no block limited to some editions. A plain text has the markers of its
// light text, and is kept by that: a key of megabytes would be hashed.
function keptMarkerIds(html, edition, plain, light) {
  const s = String(html ?? '');
  if (s.length < KEEP_FROM) return shownMarkerIds(s, edition, plain);
  const key = plain ? light : s;
  const entry = KEPT.get(key) || KEPT.set(key, { ids: new Map() });
  const kind = plain ? '' : edition;
  let ids = entry.ids.get(kind);
  if (!ids) {
    ids = Object.freeze(shownMarkerIds(key, edition, plain));
    entry.ids.set(kind, ids);
  }
  return ids;
}

// The same answers by element while its text stays the same: the memo by
// text above holds a bounded number of characters, and a book whose
// pictures add up to more would find none of its chapters there again.
// A text with no block limited to some editions reads alike in all.
const markersOf = elementMemo((html) => ({ html, ids: new Map() }));

function elementMarkerIds(el, edition) {
  const entry = markersOf(el);
  const light = markupWithoutData(el);
  const plain = !light.includes('data-include');
  const key = plain ? '' : edition;
  let ids = entry.ids.get(key);
  if (!ids) {
    ids = keptMarkerIds(entry.html, edition, plain, light);
    entry.ids.set(key, ids);
  }
  return ids;
}

function noteOf(book, id) {
  const notes = book?.notes;
  return notes && Object.hasOwn(notes, id) && notes[id] && typeof notes[id] === 'object' ? notes[id] : null;
}

/**
 * The note index of a book in an edition ("print", a store key, or
 * "ebook"): note id → {kind ("end" or "foot"), n, marker, el (the index of
 * the element whose text marks it first)}. Text elements are walked in
 * book order; counters start again before each element unless their kind
 * restarts only per book (per page counts per element here: pages exist
 * only in print). Only the markers the edition shows are counted: none in
 * elements or blocks limited to other editions, none of missing notes, and
 * no second marker of a note.
 */
export function noteIndex(book = currentBook(), edition = 'ebook') {
  const index = new Map();
  const formats = noteFormats(book);
  const restart = noteRestart(book);
  const count = { end: 0, foot: 0 };
  const shown = { book: book || { elements: [] }, ebook: edition !== 'print' };
  (book?.elements || []).forEach((el, i) => {
    if (!isTextType(el?.type)) return;
    if (restart.end !== 'book') count.end = 0;
    if (restart.foot !== 'book') count.foot = 0;
    if (!inEdition(shown, i)) return;
    for (const id of elementMarkerIds(el, edition)) {
      const note = noteOf(book, id);
      if (!note || index.has(id)) continue;
      const kind = note.kind === 'end' ? 'end' : 'foot';
      const n = ++count[kind];
      index.set(id, { kind, n, marker: noteMarker(formats[kind], n), el: i });
    }
  });
  return index;
}

// Markers as inline markup writes them.
const MARKER = /<sup class="noteref" data-note="([^"]*)"><\/sup>/g;
const MARKER_START = '<sup class="noteref"';

/** The text with every note marker taken out (for outputs without note links). */
export function stripNoteMarkers(html) {
  const s = String(html ?? '');
  return s.includes(MARKER_START) ? s.replace(MARKER, '') : s;
}

// The index of the element on whose page a note is written: an endnote on
// the Endnotes page when the edition has one, else the element that marks it.
function notePage(ctx, entry) {
  return entry.kind === 'end' && ctx.endnotesAt >= 0 ? ctx.endnotesAt : entry.el;
}

function inlineOf(block) {
  if (typeof block.html === 'string') return block.html;
  if (Array.isArray(block.items)) return block.items.map((item) => (typeof item === 'string' ? item : item?.html || '')).filter(Boolean).join(' ');
  if (Array.isArray(block.rows)) return block.rows.flat().filter(Boolean).join(' ');
  if (typeof block.text === 'string') return text(block.text);
  return '';
}

// A note's text: the inline markup of each of its blocks on its own line.
function noteText(note) {
  const html = blocksOf(note.html).map(inlineOf).filter(Boolean).join('<br/>');
  return html ? stripNoteMarkers(html) : '&#160;';
}

function noteHTML(id, entry, note, back) {
  const end = entry.kind === 'end';
  const tag = end ? 'div' : 'aside';
  const kind = end ? 'endnote' : 'footnote';
  return `<${tag} class="${kind}" id="note-${text(id)}" epub:type="${kind}"${end ? '' : ' role="doc-footnote"'}>`
    + `<p><a class="note-back" href="${text(back)}">${text(entry.marker)}${end ? '.' : ''}</a> ${noteText(note)}</p></${tag}>`;
}

/**
 * Note markers made into links to their notes, and the element's own notes
 * after its text: endnotes under the `notes` word (unless the edition has
 * an Endnotes page), then footnotes. A marker of a missing note, or one
 * that repeats a note already marked in this text, is removed. `href` gives
 * the address of an element's page.
 */
export function renderNotes(html, element, ctx, href) {
  const here = indexOf(ctx, element);
  const elements = ctx.book.elements || [];
  const seen = new Set();
  const kept = [];
  const source = String(html ?? '');
  // Markers are found with indexOf and the text between them is kept as
  // slices: a chapter may carry megabytes of pictures, copied only once later.
  let out = '';
  let last = 0;
  for (let at = source.indexOf(MARKER_START); at >= 0; at = source.indexOf(MARKER_START, last)) {
    const end = source.indexOf('</sup>', at);
    if (end < 0) break;
    const m = /^<sup class="noteref" data-note="([^"]*)">$/.exec(source.slice(at, end));
    out += source.slice(last, at);
    last = end + 6;
    if (!m) {
      out += source.slice(at, last);
      continue;
    }
    const id = unescape(m[1]);
    const entry = ctx.noteIdx.get(id);
    if (!entry || !noteOf(ctx.book, id) || seen.has(id)) continue;
    seen.add(id);
    const page = notePage(ctx, entry);
    const mine = entry.el === here;
    if (mine && page === here) kept.push(id);
    const target = anchorHref(href, elements[page], `note-${id}`, element);
    // Only the marker the note was numbered by carries the id the note's back link names.
    const anchor = mine ? ` id="nref-${text(id)}"` : '';
    out += `<sup class="noteref-wrap"><a class="noteref" epub:type="noteref" role="doc-noteref"${anchor} href="${text(target)}">${text(entry.marker)}</a></sup>`;
  }
  out += last ? source.slice(last) : source;
  if (!kept.length) return out;
  const write = (id) => noteHTML(id, ctx.noteIdx.get(id), noteOf(ctx.book, id), anchorHref(href, element, `nref-${id}`, element));
  const ends = kept.filter((id) => ctx.noteIdx.get(id).kind === 'end');
  const foots = kept.filter((id) => ctx.noteIdx.get(id).kind === 'foot');
  let notes = '\n<hr class="notes-rule"/>';
  if (ends.length) {
    notes += '\n<section class="chapter-endnotes" epub:type="endnotes" role="doc-endnotes">'
      + `<p class="notes-label">${text(term('notes', ctx.book))}</p>${ends.map(write).join('')}</section>`;
  }
  if (foots.length) notes += `\n<div class="chapter-footnotes">${foots.map(write).join('')}</div>`;
  return out + xmlSafe(notes);
}

export const EMPTY_ENDNOTES = 'Endnotes you add to chapters are listed here, grouped by chapter.';

/**
 * The Endnotes page: the book's endnotes grouped by the element that marks
 * them, in book order, each group under that element's display title, the
 * back links leading to that element's page.
 */
export function endnotesHTML(element, ctx, href) {
  const elements = ctx.book.elements || [];
  const groups = new Map();
  for (const [id, entry] of ctx.noteIdx) {
    if (entry.kind !== 'end' || !inEdition(ctx, entry.el)) continue;
    if (!groups.has(entry.el)) groups.set(entry.el, []);
    groups.get(entry.el).push(id);
  }
  if (!groups.size) return `<p class="empty-note">${EMPTY_ENDNOTES}</p>`;
  let out = '';
  for (const [k, ids] of groups) {
    const from = elements[k];
    out += `<h2 class="endnotes-group">${text(displayTitle(from, k, ctx.numbers, ctx.book))}</h2>\n`;
    out += ids.map((id) => noteHTML(id, ctx.noteIdx.get(id), noteOf(ctx.book, id), anchorHref(href, from, `nref-${id}`, element))).join('\n') + '\n';
  }
  return xmlSafe(out.trimEnd());
}
