// A converted manuscript cut into the elements of a book: notes taken out,
// document front lines lifted, headings classified, the title-page chunk and
// a dedication recognised, heading pictures taken from the text.
import { uid } from '../book/text.js';
import { TYPES, HEAD_IMAGE_TYPES } from '../book/types.js';
import { EMPTY_HTML, newHeadImageKey } from '../book/record.js';
import { toBlocks, blocksToEditorHTML, isEmptyBlock } from '../book/markup.js';
import { parseHTML, lineText, breathe } from './inert.js';
import { classifyHeading, headingLine, isNumberOnly } from './headings.js';

const NOTE_HREF = /^#(footnote|endnote)-(\d+)$/;
const BACK_HREF = /^#(?:footnote|endnote)-ref-\d+$/;

/**
 * Footnotes and endnotes as book notes: each numbered anchor that points at
 * a note list item becomes a note marker, and the item's content (without
 * its back links) the note. Returns `{ html, notes }`, notes keyed by id.
 */
export function importNotes(html) {
  if (!/#(?:footnote|endnote)-\d/.test(html)) return { html, notes: {} };
  const doc = parseHTML(html);
  const body = doc.body;
  const notes = {};
  const items = new Set();
  for (const a of [...body.querySelectorAll('a[href]')]) {
    const m = NOTE_HREF.exec(a.getAttribute('href'));
    if (!m) continue;
    const item = doc.getElementById(`${m[1]}-${m[2]}`);
    if (!item || item.tagName !== 'LI') continue;
    const copy = item.cloneNode(true);
    copy.querySelectorAll('a[href]').forEach((back) => {
      if (BACK_HREF.test(back.getAttribute('href'))) back.remove();
    });
    let id = uid();
    while (notes[id]) id = uid();
    notes[id] = { kind: m[1] === 'footnote' ? 'foot' : 'end', html: blocksToEditorHTML(toBlocks(copy.innerHTML, { marks: 'keep' })) || EMPTY_HTML };
    items.add(item);
    const marker = doc.createElement('sup');
    marker.className = 'noteref';
    marker.setAttribute('data-note', id);
    // The anchor and every superscript wrapped around it alone (a run set
    // superscript in Word adds one of its own) give way to the marker.
    let outer = a;
    while (outer.parentElement?.tagName === 'SUP' && outer.parentElement.childNodes.length === 1) outer = outer.parentElement;
    outer.replaceWith(marker);
  }
  if (!items.size) return { html, notes: {} };
  for (const item of items) {
    const list = item.parentElement;
    item.remove();
    if (list && !list.children.length) list.remove();
  }
  return { html: body.innerHTML, notes };
}

// ----- Splitting -----

const isEmptyNode = (node) => node.nodeType === 3 ? !node.data.trim()
  : node.nodeType !== 1 || (isEmptyBlock(node) && !['HR', 'TABLE'].includes(node.tagName));
const wordCount = (text) => (text.match(/[\p{L}\p{N}]+(?:['’-][\p{L}\p{N}]+)*/gu) || []).length;
const outer = (node) => (node.nodeType === 1 ? node.outerHTML : node.nodeType === 3 ? escapeText(node.data) : '');
const escapeText = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// Whole content italic: every piece of text sits inside em or i.
function allItalic(p) {
  const walker = p.ownerDocument.createTreeWalker(p, NodeFilter.SHOW_TEXT);
  let any = false;
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (!n.data.trim()) continue;
    any = true;
    if (!n.parentElement.closest('em, i')) return false;
  }
  return any;
}

const NAME_WORD = /^(?:\p{Lu}[\p{L}'’-]*\.?|\p{Lu}\.(?:\p{Lu}\.)*|de|van|von|du|da|di|le|la)$/u;

/** The name of a by-line ("by Ann Lee", "Ann Lee"), or ''. */
function byLineName(text) {
  const line = lineText(text);
  const name = line.replace(/^by\s+/i, '');
  const words = name.split(' ');
  if (!name || words.length > 6 || !words.every((w) => NAME_WORD.test(w))) return '';
  if (!/^\p{Lu}/u.test(name)) return '';
  return name;
}

const TITLE_END = /[.!?…,;:"”’'»)]$/;
const TITLE_START = /^[\p{Lu}\p{N}]/u;

/**
 * A short line that names the chapter right after a heading that is only a
 * number ("Chapter 3", "I"): not a sentence, not a heading of its own.
 */
function isTitleLine(node) {
  if (node.nodeType !== 1 || node.tagName !== 'P' || node.className) return false;
  // Pictures, notes and review marks would be lost in a title.
  if (node.querySelector('img, sup.noteref, del, ins, span.cmt')) return false;
  const text = lineText(node);
  return text.length > 0 && text.length <= 60 && wordCount(text) <= 10 && TITLE_START.test(text)
    && !TITLE_END.test(text) && !headingLine(text) && !isNumberOnly(text);
}

const DEDICATION_START = /^(?:for|to|in memory|in loving memory|dedicated to|für|pour|para|voor|för|til|dla|per)(?![\p{L}\p{N}])/iu;

/**
 * Cuts the manuscript HTML into elements at its headings. Each element:
 * `id`, `type`, `title`, `html`, and where they apply `numbered` (false),
 * `showHeading` (false), `subtitle`, `author`. With `raw` the pieces keep
 * the converter's markup (for the steps that still read its classes).
 */
export function splitDocument(html, { raw = false } = {}) {
  const doc = parseHTML(html);
  const nodes = [...doc.body.childNodes];
  const heads = nodes.filter((n) => n.nodeType === 1 && (n.tagName === 'H1' || n.tagName === 'H2'));
  const piecesH2 = heads.some((h, i) => h.tagName === 'H1' && heads[i + 1]?.tagName === 'H2'
    && classifyHeading(h.textContent).type === 'part');

  const elements = [];
  let cur = null;
  let fromHeading = false; // the current element was opened by a heading
  let afterHeading = false; // nothing but empty blocks since that heading
  const open = (type, title) => {
    cur = { id: uid(), type, title, parts: [] };
    elements.push(cur);
    return cur;
  };

  for (const node of nodes) {
    const tag = node.nodeType === 1 ? node.tagName : '';
    const isHead = tag === 'H1' || (piecesH2 && tag === 'H2');
    if (isHead) {
      const text = lineText(node);
      if (!text && !node.querySelector('img')) continue;
      const c = classifyHeading(text);
      const dataType = node.getAttribute('data-type');
      if (c.plain && text.length <= 60 && !dataType && cur && fromHeading && afterHeading
        && cur.type === 'chapter' && !cur.title && cur.numbered !== false) {
        cur.title = text;
        continue;
      }
      const el = open(c.type, c.title);
      if (dataType && TYPES[dataType] && dataType !== c.type) {
        el.type = dataType;
        el.title = text;
      }
      if (c.numbered === false) el.numbered = false;
      if (node.classList.contains('hidden-heading')) el.showHeading = false;
      fromHeading = true;
      afterHeading = true;
      continue;
    }
    if (tag === 'A' && !node.textContent.trim() && !node.querySelector('img')) continue; // bookmarks
    if (isEmptyNode(node)) {
      if (cur && !(afterHeading && cur.type === 'part')) cur.parts.push(outer(node));
      continue;
    }
    if (cur && afterHeading && tag === 'P') {
      if (node.classList.contains('el-subtitle') || node.classList.contains('el-author')) {
        cur[node.classList.contains('el-subtitle') ? 'subtitle' : 'author'] = lineText(node);
        continue;
      }
      if (cur.type === 'chapter' && !cur.author && allItalic(node)) {
        const text = lineText(node);
        const name = byLineName(text);
        if (name && (piecesH2 || /^by\s/i.test(text))) {
          cur.author = name;
          if (piecesH2) cur.numbered = false;
          continue;
        }
      }
      if (fromHeading && cur.type === 'chapter' && !cur.title && cur.numbered !== false && isTitleLine(node)) {
        cur.title = lineText(node);
        continue;
      }
    }
    if (!cur || cur.type === 'part') {
      open('chapter', '');
      fromHeading = false;
    }
    afterHeading = false;
    cur.parts.push(outer(node));
  }
  for (const el of elements) {
    el.html = el.parts.join('');
    delete el.parts;
  }
  splitDedication(elements);
  return raw ? elements : normalizeElements(elements);
}

/**
 * Every text element's markup in the editor's canonical form, tracked
 * changes kept; an empty one gets one empty paragraph, other kinds none.
 */
export function normalizeElements(elements) {
  for (const el of elements) {
    if (TYPES[el.type]?.kind === 'text') {
      el.html = blocksToEditorHTML(toBlocks(el.html, { marks: 'keep' })) || EMPTY_HTML;
    } else el.html = '';
  }
  return elements;
}

// The first untitled chunk, cut into pages at empty paragraphs: a short page
// that reads as a dedication becomes one.
function splitDedication(elements) {
  const first = elements[0];
  if (!first || first.type !== 'chapter' || first.title || first.numbered === false) return;
  const doc = parseHTML(first.html);
  const pages = [[]];
  for (const node of [...doc.body.childNodes]) {
    if (isEmptyNode(node) && node.nodeType === 1 && node.tagName === 'P') {
      if (pages[pages.length - 1].length) pages.push([]);
    } else if (!isEmptyNode(node)) pages[pages.length - 1].push(node);
  }
  const at = pages.findIndex((page) => {
    const text = lineText(page.map((n) => n.textContent).join(' '));
    return text && wordCount(text) <= 40 && DEDICATION_START.test(text);
  });
  if (at < 0) return;
  const dedication = {
    id: uid(), type: 'dedication', title: TYPES.dedication.defaultTitle || 'Dedication',
    html: pages[at].map(outer).join(''),
  };
  const rest = pages.filter((page, i) => i !== at && page.length);
  if (!rest.length) {
    elements.splice(0, 1, dedication);
    return;
  }
  first.html = rest.flat().map(outer).join('');
  elements.splice(1, 0, dedication);
}

// ----- From a conversion record to elements -----

const BY_WORDS = /^(?:by|von|par|por|door|av|af|di|de)\s+(.{2,59})$/iu;
const CREDITS = Object.freeze({
  'edited by': 'edt', 'illustrated by': 'ill', 'translated by': 'trl', 'photographs by': 'pht',
  'foreword by': 'aui', 'narrated by': 'nrt',
});
const CREDIT_RE = /^(edited by|illustrated by|translated by|photographs by|foreword by|narrated by) (.+)$/i;
const hasText = (html) => Boolean(lineText(parseHTML(html).body.textContent));
const hasPicture = (html) => /<img\b/i.test(html);

function takeFrontLines(html, conv) {
  if (!/\bdoc-(?:title|subtitle|author|date)\b/.test(html)) return html;
  const doc = parseHTML(html);
  for (const p of [...doc.body.querySelectorAll('p.doc-title, p.doc-subtitle, p.doc-author, p.doc-date')]) {
    if (p.classList.contains('doc-title') && !conv.title) conv.title = lineText(p);
    if (p.classList.contains('doc-author') && !conv.author) conv.author = lineText(p);
    p.remove();
  }
  return doc.body.innerHTML;
}

// The only picture of a block that shows no text, or null.
function lonePicture(node) {
  if (node.nodeType !== 1 || lineText(node)) return null;
  const imgs = node.tagName === 'IMG' ? [node] : [...node.querySelectorAll('img')];
  return imgs.length === 1 ? imgs[0] : null;
}

function moveFullPagePictures(elements, fullPagePics) {
  if (!fullPagePics?.size) return elements;
  for (let i = 0; i < elements.length - 1; i++) {
    const el = elements[i];
    const next = elements[i + 1];
    if (!HEAD_IMAGE_TYPES.includes(next.type)) continue;
    const doc = parseHTML(el.html);
    const kids = [...doc.body.childNodes];
    let end = kids.length - 1;
    while (end >= 0 && isEmptyNode(kids[end]) && !lonePicture(kids[end])) end--;
    const img = end >= 0 ? lonePicture(kids[end]) : null;
    if (!img || !fullPagePics.has(img.getAttribute('src'))) continue;
    kids.slice(end).forEach((n) => n.remove());
    el.html = doc.body.innerHTML || '';
    next.html = `<p>${img.outerHTML}</p>` + next.html;
  }
  return elements.filter((el) => el.title || hasText(el.html) || hasPicture(el.html) || TYPES[el.type]?.kind !== 'text');
}

// The untitled opening chunk of a manuscript that holds a title page: its
// by-line and credits name the people; the chunk goes when it is short and
// holds nothing but those.
function takeTitleChunk(elements, conv) {
  const first = elements[0];
  if (elements.length < 2 || first.type !== 'chapter' || first.title) return elements;
  const doc = parseHTML(first.html);
  const contributors = [];
  for (const p of doc.body.querySelectorAll('p')) {
    const text = lineText(p);
    const credit = text.length < 80 && CREDIT_RE.exec(text);
    if (credit) {
      contributors.push({ name: credit[2].replace(/[.,;:]+$/, '').trim(), role: CREDITS[credit[1].toLowerCase()] });
      continue;
    }
    const by = !conv.author && BY_WORDS.exec(text);
    if (by) conv.author = by[1].replace(/[.,;:]+$/, '').trim();
  }
  if (contributors.length && !conv.contributors?.length) conv.contributors = contributors;
  const text = lineText(doc.body.textContent);
  const lower = text.toLowerCase();
  const mentions = (s) => s && lower.includes(String(s).toLowerCase());
  // "by" as a word of its own: "maybe", "baby" or "nearby" are no by-line.
  const byWord = /(?<![\p{L}\p{N}])by(?![\p{L}\p{N}])/iu.test(text);
  if (text.length < 160 && (!text || mentions(conv.title) || mentions(conv.author) || byWord
    || contributors.some((c) => mentions(c.name)))) {
    return elements.slice(1);
  }
  return elements;
}

function takeHeadingPictures(elements, conv, headImages) {
  for (const el of elements) {
    if (!HEAD_IMAGE_TYPES.includes(el.type)) continue;
    const doc = parseHTML(el.html);
    const first = [...doc.body.children].find((n) => lineText(n) || n.querySelector('img') || n.tagName === 'IMG');
    if (!first || lineText(first) || first.classList.contains('inline-image') || first.closest('.inline-image')) continue;
    const img = first.tagName === 'IMG' ? first : first.querySelector('img');
    const src = img?.getAttribute('src') || '';
    if (!/^data:image\//i.test(src)) continue;
    const key = newHeadImageKey();
    headImages[key] = { src, alt: img.getAttribute('alt') || '' };
    el.headImage = key;
    if (conv.fullPagePics?.has(src)) el.headImagePos = 'fullpage';
    first.remove();
    el.html = doc.body.innerHTML || EMPTY_HTML;
  }
}

/** djb2 over UTF-16 code units, as an unsigned base-36 number. Keys are stored in books: never change it. */
export function hashText(text) {
  let h = 5381;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 33) + text.charCodeAt(i)) | 0;
  return (h >>> 0).toString(36);
}

// A note marker's content is a display number that changes whenever notes
// are added or moved; it is not the author's words.
const NOTE_MARKER = /<sup\b[^>]*\bclass="[^"]*\bnoteref\b[^"]*"[^>]*>[\s\S]*?<\/sup>/gi;

/**
 * The key of an element's text, for telling later whether it changed: tags
 * as spaces, whitespace collapsed, hashed and followed by the length.
 */
export function textKey(html) {
  const text = String(html || '').replace(NOTE_MARKER, ' ').replace(/<[^>]*>/g, ' ').replace(/&nbsp;/g, ' ').replace(/\s+/g, ' ').trim();
  return `${hashText(text)}:${text.length}`;
}

// The steps of `manuscriptElements`, pausing (yield) where a long manuscript
// may let the window draw.
function* elementSteps(conv) {
  const { html: withMarkers, notes } = importNotes(conv.html || '');
  const html = takeFrontLines(withMarkers, conv);
  yield;
  let elements = splitDocument(html, { raw: true });
  elements = moveFullPagePictures(elements, conv.fullPagePics);
  elements = takeTitleChunk(elements, conv);
  if (!elements.some((el) => hasText(el.html) || hasPicture(el.html))) return null;
  const headImages = {};
  takeHeadingPictures(elements, conv, headImages);
  for (let i = 0; i < elements.length; i += 12) {
    yield;
    normalizeElements(elements.slice(i, i + 12));
  }
  elements.forEach((el, i) => {
    el.fromImport = true;
    el.importText = textKey(el.html);
    el.importTitle = el.title || '';
    for (const [k, v] of Object.entries(conv.meta?.[i] || {})) if (v) el[k] = v;
  });
  return { elements, notes, headImages };
}

/**
 * The elements of a conversion record, with the notes and heading pictures
 * found in it: `{ elements, notes, headImages }`, or null when the
 * manuscript holds no text and no picture. Fills in the record's title,
 * author and contributors where the text names them.
 */
export function manuscriptElements(conv) {
  const steps = elementSteps(conv);
  for (;;) {
    const { done, value } = steps.next();
    if (done) return value;
  }
}

/** `manuscriptElements` with pauses between its steps, so a long manuscript never holds the window for long. */
export async function manuscriptElementsInSteps(conv) {
  const steps = elementSteps(conv);
  for (;;) {
    const { done, value } = steps.next();
    if (done) return value;
    await breathe();
  }
}
