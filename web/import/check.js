// The import check: what in a freshly imported manuscript may need a look
// (run-together chapters, chapter lines without a heading style, typed scene
// breaks and lists, double spaces, straight quotes, double hyphens,
// underlining, text-message lines), each with its places and, where one
// click can mend it, a fix that is one undoable book step.
import { isTextType, TYPES } from '../book/types.js';
import { plain, uid } from '../book/text.js';
import { wordsOfHTML } from '../book/words.js';
import { EMPTY_HTML } from '../book/record.js';
import { keepBookForUndo, persist, renderAll } from '../book/seams.js';
import { bookChanged } from '../editor/book-undo.js';
import { fixQuotesIn, quoteMarks } from '../editor/quotes.js';
import { state } from '../state.js';
import { parseHTML, lineText } from './inert.js';
import { headingLine } from './headings.js';
import { detectChats } from './chats.js';

const n$ = (n, one, many) => `${n} ${n === 1 ? one : many}`;
// Paragraphs that are running text: not conversations, callouts, code, tables, quotations or verse.
const SET_APART = 'div.texts, div.callout, pre, table, blockquote';

/** The elements the check reads: text elements with text, not reused from elsewhere. */
function checkedElements(book) {
  return (book?.elements || []).map((el, index) => ({ el, index }))
    .filter(({ el }) => isTextType(el.type) && !el.reuse && typeof el.html === 'string' && plain(el.html));
}

// Every running-text paragraph of an element: `{ p, block, sub }`, `block`
// its top-level block and `sub` its place inside that block (-1 at the top).
function paragraphs(doc) {
  const out = [];
  [...doc.body.children].forEach((b, block) => {
    if (b.tagName === 'P') out.push({ p: b, block, sub: -1 });
    else if (!b.matches(SET_APART)) {
      [...b.querySelectorAll('p')].forEach((p) => {
        if (!p.closest(SET_APART)) out.push({ p, block, sub: [...b.children].indexOf(p) });
      });
    }
  });
  return out;
}

const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const letters = (text) => String(text || '').toLowerCase().replace(/[^\p{L}\p{N}]/gu, '');

const LIST_ITEM = /^(?:\d{1,2}[.)]|[a-z][.)]|[•●▪◦\-–] )/;
const SYMBOL_LINE = /^[^\p{L}\p{N}]{1,12}$/u;
const ONLY_STOPS = /^[\s.…!?"'“”‘’«»„]+$/;
const LETTER_BREAK = /^(?:o0o|0o0|x{2,}|o{3,})$/i;
const DOUBLE_SPACE = /(\S)[ \u00a0]{2,}(?=\S)/g;
const DOUBLE_HYPHEN = /(\S--\S)|( -- )/;
const DASH_RUN = /[ \u00a0]*--[ \u00a0]*/g;

function typedBreak(text) {
  const t = lineText(text);
  if (!t) return false;
  return (SYMBOL_LINE.test(t) && !ONLY_STOPS.test(t)) || LETTER_BREAK.test(t);
}

/**
 * The findings of the import check for a book (the open one by default),
 * in order: `icon`, `text`, `more`, `hits` (`index` of the element, `block`
 * and `sub` of the place), optional `fix` (`label`, `run` → message) and
 * optional `act` (`label`, `run`).
 */
export function importFindings(book = state.book) {
  const els = checkedElements(book);
  const findings = [];
  const words = new Map(els.map(({ el, index }) => [index, wordsOfHTML(el.html)]));
  const total = [...words.values()].reduce((a, b) => a + b, 0);
  const chapters = els.filter(({ el }) => el.type === 'chapter');
  const scrivener = book?.importSource?.ext === 'scriv' || book?.importSource?.ext === 'scrivx';

  if (chapters.length <= 1 && total > 8000) {
    findings.push({
      icon: '⚠️', text: 'No chapter breaks were found.', hits: chapters.map(({ index }) => ({ index })),
      more: 'Give each chapter title the Heading 1 style in Word, or start it with a line like “Chapter 3”, and import again. Or split the text in place.',
    });
  } else if (chapters.length) {
    const counts = chapters.map(({ index }) => words.get(index));
    const mid = median(counts);
    const long = chapters.filter(({ index }) => words.get(index) > 9000 && words.get(index) > 3 * mid);
    if (long.length) {
      findings.push({
        icon: '⚠️', text: `${n$(long.length, 'chapter', 'chapters')} much longer than the rest.`,
        hits: long.map(({ index }) => ({ index })),
        more: scrivener ? 'A folder may hold two chapters.' : 'A chapter title may be missing its Heading 1 style, so two chapters ran together.',
      });
    }
    const short = chapters.filter(({ index }) => words.get(index) >= 1 && words.get(index) <= 39);
    if (chapters.length > 2 && total > 3000 && short.length && short.length < chapters.length) {
      findings.push({
        icon: '💡', text: `${short.length} very short ${short.length === 1 ? 'chapter' : 'chapters'}.`,
        hits: short.map(({ index }) => ({ index })),
        more: scrivener ? 'Folders became chapters of their own.' : 'A heading inside a chapter may have used the Heading 1 style.',
      });
    }
  }

  // Copies of the title page before the first chapter.
  const title = letters(book?.title);
  const firstChapter = (book?.elements || []).findIndex((el) => el.type === 'chapter');
  if (title && title !== 'untitled') {
    const copies = els.filter(({ el, index }) => (firstChapter < 0 || index < firstChapter)
      && ['uncategorized', 'chapter', 'halftitle'].includes(el.type) && words.get(index) < 60
      && letters(plain(el.html)).includes(title));
    if (copies.length) {
      const ids = copies.map(({ el }) => el.id);
      findings.push({
        icon: '⚠️', text: copies.length === 1 ? 'A second title page.' : `${copies.length} extra title pages.`,
        hits: copies.map(({ index }) => ({ index })),
        more: 'The manuscript’s own title page came in as text. The book makes its title page from the title and author.',
        fix: {
          label: 'Remove',
          // In place: the book history belongs to this element list.
          run: () => bookStep(book, () => {
            for (let i = book.elements.length - 1; i >= 0; i--) if (ids.includes(book.elements[i].id)) book.elements.splice(i, 1);
          }, copies.length === 1 ? 'Removed the second title page.' : 'Removed the extra title pages.'),
        },
      });
    }
  }

  const hits = { heading: [], list: [], symbols: [], spaces: [], quotes: [], dashes: [], underline: [], pictures: [] };
  let breaks = 0;
  let paraCount = 0;
  const marks = quoteMarks(book);
  for (const { el, index } of els) {
    const doc = parseHTML(el.html);
    const ps = paragraphs(doc);
    if (el.type === 'chapter') {
      breaks += doc.body.querySelectorAll(':scope > hr:not(.page-break)').length;
      paraCount += ps.length;
    }
    ps.forEach(({ p, block, sub }, k) => {
      const text = lineText(p);
      const raw = p.textContent;
      const at = { index, block, sub };
      if (text && headingLine(text)) hits.heading.push(at);
      const isItem = (q) => q && LIST_ITEM.test(lineText(q.p));
      if (isItem(ps[k]) && (isItem(ps[k - 1]) || isItem(ps[k + 1]))) hits.list.push(at);
      if (typedBreak(text)) hits.symbols.push(at);
      DOUBLE_SPACE.lastIndex = 0;
      if (DOUBLE_SPACE.test(raw)) hits.spaces.push(at);
      const copy = p.cloneNode(true);
      if (fixQuotesIn(copy, marks) > 0) hits.quotes.push(at);
      if (DOUBLE_HYPHEN.test(raw)) hits.dashes.push(at);
    });
    doc.body.querySelectorAll('span.underline').forEach(() => hits.underline.push({ index }));
    doc.body.querySelectorAll('img').forEach((img) => {
      if (!img.closest('.emoji') && !(img.getAttribute('alt') || '').trim()) hits.pictures.push({ index });
    });
  }

  if (hits.heading.length) {
    findings.push({
      icon: '⚠️',
      text: hits.heading.length === 1 ? '1 line that looks like a chapter title inside the text.'
        : `${hits.heading.length} lines that look like chapter titles inside the text.`,
      hits: hits.heading,
      more: 'These lines read like chapter titles but had no heading style, so they stayed inside the text.',
      fix: { label: 'Start Chapters There', run: () => splitAtLines(hits.heading, book) },
    });
  }
  if (hits.list.length) {
    findings.push({
      icon: '💡', text: `${n$(hits.list.length, 'paragraph', 'paragraphs')} with typed list numbers or bullets.`, hits: hits.list,
      more: 'Numbers and bullets typed by hand stay as text. Use Text › List to make real lists that keep their numbering.',
    });
  }
  if (hits.symbols.length) {
    const places = hits.symbols;
    findings.push({
      icon: '💡', text: `${n$(places.length, 'line', 'lines')} of symbols that may be meant as scene breaks.`, hits: places,
      more: 'A line of symbols shows as typed. A scene break takes the design’s ornament.',
      fix: { label: 'Make Scene Breaks', run: () => makeSceneBreaks(places, book) },
    });
  }
  if (breaks > 20 && breaks * 4 > paraCount) {
    findings.push({
      icon: '⚠️', text: `${breaks} scene breaks: far more than usual.`, hits: [],
      more: 'Empty lines between paragraphs were read as scene breaks. In Word, replace double paragraph marks (^p^p) with single ones and import again.',
    });
  }
  if (hits.spaces.length) {
    const places = hits.spaces;
    findings.push({
      icon: '💡', text: `${n$(places.length, 'double space', 'double spaces')} between words or sentences.`, hits: places,
      more: 'Books set one space between sentences.',
      fix: { label: 'Fix All', run: () => editParagraphs(places, book, (p) => replaceInText(p, DOUBLE_SPACE, '$1 '), 'Removed the double spaces') },
    });
  }
  if (hits.quotes.length) {
    const places = hits.quotes;
    findings.push({
      icon: '💡', text: `Straight or wrong-way quotes in ${n$(places.length, 'paragraph', 'paragraphs')}.`, hits: places,
      more: `This book uses ${marks[0]}${marks[1]} and ${marks[2]}${marks[3]}.`,
      fix: { label: 'Make Curly', run: () => editParagraphs(places, book, (p) => fixQuotesIn(p, quoteMarks(book)), 'Changed straight quotes to curly ones') },
    });
  }
  if (hits.dashes.length) {
    const places = hits.dashes;
    findings.push({
      icon: '💡', text: `Double hyphens (--) in ${n$(places.length, 'paragraph', 'paragraphs')}.`, hits: places,
      more: 'Typewriter dashes. Books use the em dash (—).',
      fix: { label: 'Make Em Dashes', run: () => editParagraphs(places, book, (p) => replaceInText(p, DASH_RUN, '—'), 'Changed -- to em dashes') },
    });
  }
  if (hits.underline.length) {
    findings.push({
      icon: '💡', text: `Underlined text in ${n$(hits.underline.length, 'place', 'places')}.`, hits: hits.underline,
      more: 'Manuscripts underline what books set in italics.',
      fix: { label: 'Make Italic', run: () => underlineToItalic(book) },
    });
  }
  if (hits.pictures.length) {
    findings.push({
      icon: '💡', text: `${n$(hits.pictures.length, 'picture', 'pictures')} without a description.`, hits: hits.pictures,
      more: 'Readers who listen to the book hear the description instead of the picture. Click a picture to add one.',
    });
  }
  const chats = detectChats(book);
  if (chats.length) {
    findings.push({
      icon: '💬', text: `${n$(chats.length, 'text conversation', 'text conversations')} found.`, hits: chats.map((r) => ({ index: r.index, block: r.start, sub: -1 })),
      more: 'Lines like “Name: message” can show as chat bubbles.',
      act: { label: 'Make Chat Bubbles…', run: async () => (await import('./chats.js')).openFindChats(false, book) },
    });
  }
  return findings;
}

// ----- Fixes: each one book step -----

function bookStep(book, change, message) {
  keepBookForUndo();
  change();
  bookChanged(message);
  persist();
  renderAll();
  return message;
}

// Applies `edit` to each paragraph of `places` in the stored element texts.
function editParagraphs(places, book, edit, message) {
  return bookStep(book, () => {
    for (const [index, list] of groupBy(places)) {
      const el = book.elements[index];
      if (!el) continue;
      const doc = parseHTML(el.html);
      const kids = [...doc.body.children];
      for (const at of list) {
        const target = nodeAt(kids, at);
        if (target) edit(target);
      }
      el.html = doc.body.innerHTML;
    }
  }, message);
}

function groupBy(places) {
  const map = new Map();
  for (const at of places) (map.get(at.index) || map.set(at.index, []).get(at.index)).push(at);
  return map;
}

function nodeAt(kids, at) {
  const block = kids[at.block];
  if (!block) return null;
  return at.sub === -1 || at.sub === undefined ? block : block.children[at.sub] || null;
}

// Replaces in the text nodes of a node (outside tracked deletions), joined across nodes is not needed: runs sit in one node.
function replaceInText(node, re, by) {
  const walker = node.ownerDocument.createTreeWalker(node, NodeFilter.SHOW_TEXT);
  for (let t = walker.nextNode(); t; t = walker.nextNode()) {
    if (t.parentElement.closest('del.tc, code')) continue;
    const next = t.data.replace(re, by);
    if (next !== t.data) t.data = next;
  }
}

function makeSceneBreaks(places, book) {
  let made = 0;
  const message = () => `Made ${made} scene breaks`;
  keepBookForUndo();
  for (const [index, list] of groupBy(places)) {
    const el = book.elements[index];
    const doc = parseHTML(el.html);
    const kids = [...doc.body.children];
    for (const at of list) {
      const target = nodeAt(kids, at);
      if (!target) continue;
      target.replaceWith(doc.createElement('hr'));
      made++;
    }
    el.html = doc.body.innerHTML;
  }
  bookChanged(message());
  persist();
  renderAll();
  return message();
}

function underlineToItalic(book) {
  return bookStep(book, () => {
    for (const el of book.elements) {
      if (!isTextType(el.type) || !el.html?.includes('underline')) continue;
      const doc = parseHTML(el.html);
      for (const span of [...doc.body.querySelectorAll('span.underline')]) {
        const em = doc.createElement('em');
        em.append(...span.childNodes);
        span.replaceWith(em);
      }
      el.html = doc.body.innerHTML;
    }
  }, 'Changed underlining to italics');
}

const PROLOGUE = /^pr[oó]log/i;
const EPILOGUE = /^ep[ií]log/i;

/** The element a chosen heading line starts: `{ type, title, numbered? }`. */
function elementOfLine(text, fromType) {
  const hit = headingLine(text) || { kind: 'chapter', title: '', numbered: true };
  const line = lineText(text);
  if (hit.kind === 'part') return { type: 'part', title: hit.title };
  if (hit.kind === 'alone') {
    const type = PROLOGUE.test(hit.word) ? 'prologue' : EPILOGUE.test(hit.word) ? 'epilogue' : TYPES[hit.word] ? hit.word : 'chapter';
    return { type, title: line };
  }
  return { type: fromType === 'chapter' ? 'chapter' : 'uncategorized', title: hit.numbered ? hit.title : line };
}

/**
 * "Start Chapters There": cuts elements at the chosen lines (`{ index,
 * block, sub }`), each line starting a new element after it, titled from the
 * line. A line inside a block is first lifted out of it. One book step.
 */
export function splitAtLines(lines, book = state.book) {
  let started = 0;
  keepBookForUndo();
  const groups = [...groupBy(lines)].sort((a, b) => b[0] - a[0]);
  for (const [index, list] of groups) {
    const el = book.elements[index];
    if (!el) continue;
    const doc = parseHTML(el.html);
    // Lift nested lines to the top level, splitting their block around them.
    const marked = new Set();
    const kids = [...doc.body.children];
    for (const at of list) {
      const node = nodeAt(kids, at);
      if (!node) continue;
      if (node.parentElement !== doc.body) {
        const block = node.parentElement;
        const after = block.cloneNode(false);
        while (node.nextSibling) after.append(node.nextSibling);
        block.after(node);
        node.after(after);
        if (!after.childNodes.length) after.remove();
        if (!block.childNodes.length) block.remove();
      }
      marked.add(node);
    }
    const pieces = [];
    let current = null;
    const head = [];
    for (const node of [...doc.body.childNodes]) {
      if (marked.has(node)) {
        current = { line: lineText(node), nodes: [] };
        pieces.push(current);
      } else if (current) current.nodes.push(node);
      else head.push(node);
    }
    const html = (nodes) => nodes.map((n) => (n.nodeType === 1 ? n.outerHTML : n.textContent)).join('');
    el.html = html(head) || EMPTY_HTML;
    const made = [];
    for (const piece of pieces) {
      const kind = elementOfLine(piece.line, el.type);
      const body = html(piece.nodes);
      if (kind.type === 'part') {
        made.push({ id: uid(), type: 'part', title: kind.title, html: '' });
        if (plain(body)) made.push({ id: uid(), type: 'chapter', title: '', html: body });
      } else {
        made.push({ id: uid(), type: kind.type, title: kind.title, html: body || EMPTY_HTML });
      }
      started++;
    }
    for (const m of made) if (el.vol) m.vol = el.vol;
    book.elements.splice(index + 1, 0, ...made);
  }
  const message = `Started ${started} new chapters`;
  bookChanged(message);
  persist();
  renderAll();
  return message;
}

/** The counts line of the review: chapters, parts, words, notes, pictures (zeros left out but chapters and words). */
export function summaryLine(book = state.book) {
  const els = book?.elements || [];
  const chapters = els.filter((el) => el.type === 'chapter').length;
  const parts = els.filter((el) => el.type === 'part').length;
  const words = els.filter((el) => isTextType(el.type)).reduce((a, el) => a + wordsOfHTML(el.html || ''), 0);
  const notes = Object.keys(book?.notes || {}).length;
  const pictures = els.reduce((a, el) => a + ((el.html || '').match(/<img\b/g) || []).length, 0) + Object.keys(book?.headImages || {}).length;
  const out = [n$(chapters, 'chapter', 'chapters')];
  if (parts) out.push(n$(parts, 'part', 'parts'));
  out.push(`${words.toLocaleString()} ${words === 1 ? 'word' : 'words'}`);
  if (notes) out.push(n$(notes, 'note', 'notes'));
  if (pictures) out.push(n$(pictures, 'picture', 'pictures'));
  return out.join(' · ');
}

export async function openImportReview(auto = false) {
  const { openReview } = await import('./review.js');
  return openReview(auto);
}
