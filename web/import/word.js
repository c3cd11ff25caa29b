// Word manuscripts (.docx) to one string of book markup. The package's XML is
// rewritten twice (line kinds the program's own Word files carry in direct
// formatting; review marks and comment ranges as marker characters), mammoth
// converts it with the style map, and a last pass turns the markers into
// tracked changes and comment anchors. Every XML stage works on a parsed copy
// and gives back its input when anything fails: a damaged part costs only its
// feature, never the text.
import JSZip from '../vendor/jszip.js';
import { uid } from '../book/text.js';
import { safeHTML } from '../book/sanitize.js';
import { promoteChapterLines } from './headings.js';
import { parseHTML, bodyHTML, breathe } from './inert.js';

/** The marker characters written into the text before conversion. */
export const RV = Object.freeze({
  delA: '\uE000', delZ: '\uE001', insA: '\uE002', insZ: '\uE003',
  cA: '\uE004', cB: '\uE005', eA: '\uE006', eB: '\uE007',
});
const MARKERS = /[\uE000-\uE007]/;
// The same characters as the package may already hold them, raw or as character references.
const PACKAGE_MARKERS = /[\uE000-\uE007]|&#(?:x0*[eE]00[0-7]|0*5734[4-9]|0*5735[01]);/g;

/** The style map, in the order mammoth tries it. */
export const STYLE_MAP = Object.freeze([
  "p[style-name='Vellum Block Quote'] => blockquote > p:fresh",
  "p[style-name='Tessary Block Quote'] => blockquote > p:fresh",
  "p[style-name='Quote'] => blockquote > p:fresh",
  "p[style-name='Block Text'] => blockquote > p:fresh",
  "p[style-name='Title'] => p.doc-title:fresh",
  "p[style-name='Subtitle'] => p.doc-subtitle:fresh",
  "p[style-name='Author'] => p.doc-author:fresh",
  "p[style-name='Date'] => p.doc-date:fresh",
  "p[style-name='Intense Quote'] => blockquote > p:fresh",
  "p[style-name='Vellum Verse'] => blockquote.verse > p:fresh",
  "p[style-name='Tessary Verse'] => blockquote.verse > p:fresh",
  "p[style-name='Vellum Attribution'] => p.attribution:fresh",
  "p[style-name='Tessary Attribution'] => p.attribution:fresh",
  "p[style-name='Vellum Flush Left'] => div.center.left > p:fresh",
  "p[style-name='Tessary Flush Left'] => div.center.left > p:fresh",
  "p[style-name='Vellum Centered Text'] => div.center > p:fresh",
  "p[style-name='Tessary Centered Text'] => div.center > p:fresh",
  "p[style-name='Vellum Text Conversation'] => div.texts > p.them:fresh",
  "p[style-name='Tessary Text Conversation'] => div.texts > p.them:fresh",
  "p[style-name='Ombry Sent Message'] => div.texts > p.me:fresh",
  "p[style-name='Tessary Code'] => pre.code:separator('\\n')",
  "p[style-name='Ombry Code'] => pre.code:separator('\\n')",
  "p[style-name='Ombry Callout Title'] => div.callout > p.callout-title:fresh",
  "p[style-name='Ombry Callout'] => div.callout > p:fresh",
  "p[style-name='Tessary Callout Title'] => div.callout > p.callout-title:fresh",
  "p[style-name='Tessary Callout'] => div.callout > p:fresh",
  "p[style-name='Ombry Contact Name'] => div.texts > p.contact:fresh",
  "p[style-name='Ombry Note Deep'] => div.note > p.nal-deep:fresh",
  "p[style-name='Ombry Note Left'] => div.note > p.nal-left:fresh",
  "p[style-name='Ombry Note Center'] => div.note > p.nal-center:fresh",
  "p[style-name='Ombry Note Right'] => div.note > p.nal-right:fresh",
  "p[style-name='Vellum Inline Image'] => p.inline-image:fresh",
  "p[style-name='Tessary Inline Image'] => p.inline-image:fresh",
  "p[style-name='Vellum Written Note'] => div.note > p:fresh",
  "p[style-name='Tessary Written Note'] => div.note > p:fresh",
  "p[style-name='Vellum Element Subtitle'] => p.el-subtitle:fresh",
  "p[style-name='Tessary Element Subtitle'] => p.el-subtitle:fresh",
  "p[style-name='Vellum Element Author'] => p.el-author:fresh",
  "p[style-name='Tessary Element Author'] => p.el-author:fresh",
  "p[style-name='Vellum Hidden Heading'] => h1.hidden-heading:fresh",
  "p[style-name='Tessary Hidden Heading'] => h1.hidden-heading:fresh",
  "r[style-name='Vellum Small Caps'] => span.smallcaps",
  "r[style-name='Tessary Small Caps'] => span.smallcaps",
  "r[style-name='Vellum Monospace'] => span.mono",
  "r[style-name='Tessary Monospace'] => span.mono",
  "r[style-name='Vellum Sans Serif'] => span.sans",
  "r[style-name='Tessary Sans Serif'] => span.sans",
  'u => span.underline',
  'small-caps => span.smallcaps',
  "p[style-name='Tessary Direct Centered'] => div.center > p:fresh",
]);

/** Author names that word processors fill in by themselves: not a person. */
export const GENERIC_AUTHORS = Object.freeze(new Set([
  'python-docx', 'microsoft office user', 'windows user', 'user', 'author', 'unknown', 'admin',
  'administrator', 'owner', 'apache poi', 'libreoffice', 'pages', 'google doc', 'google docs',
]));

const DOCUMENT = 'word/document.xml';
const STYLES = 'word/styles.xml';

// ----- XML helpers -----

function parseXML(text) {
  const doc = new DOMParser().parseFromString(text, 'application/xml');
  if (doc.getElementsByTagName('parsererror').length) throw new Error('damaged XML');
  return doc;
}

const serialize = (doc) => new XMLSerializer().serializeToString(doc);
const tags = (root, name) => [...root.getElementsByTagName(name)];
const wAttr = (el, name) => (el ? el.getAttribute('w:' + name) ?? el.getAttribute(name) : null);
const childOf = (el, name) => [...(el?.children || [])].find((c) => c.tagName === name) || null;
// An on/off property: present and not switched off by its value.
const isOn = (el) => {
  if (!el) return false;
  const v = wAttr(el, 'val');
  return v === null || !['0', 'false', 'off'].includes(String(v).toLowerCase());
};

async function loadZip(bytes) {
  return JSZip.loadAsync(bytes);
}

async function zipBytes(zip) {
  return zip.generateAsync({ type: 'uint8array', compression: 'STORE' });
}

/** Style ids by style name (and the reverse) from a styles part. */
function styleNames(stylesDoc) {
  const byName = new Map();
  const byId = new Map();
  for (const style of tags(stylesDoc, 'w:style')) {
    const id = wAttr(style, 'styleId');
    const name = wAttr(childOf(style, 'w:name'), 'val');
    if (id && name) {
      if (!byName.has(name)) byName.set(name, id);
      byId.set(id, name);
    }
  }
  return { byName, byId };
}

const paraText = (p) => tags(p, 'w:t').map((t) => t.textContent).join('');

// ----- Stage 0: characters that would read as markers -----

/**
 * Takes the marker characters (U+E000 to U+E007) out of every XML part of a
 * package. They have no meaning in a manuscript, and left in they would turn
 * plain text into tracked deletions and comment ranges in the marker pass.
 */
export async function scrubMarkerChars(bytes) {
  try {
    const zip = await loadZip(bytes);
    let changed = false;
    for (const name of Object.keys(zip.files)) {
      if (!/^word\/.*\.xml$/i.test(name) || zip.files[name].dir) continue;
      const text = await zip.file(name).async('string');
      PACKAGE_MARKERS.lastIndex = 0;
      if (!PACKAGE_MARKERS.test(text)) continue;
      zip.file(name, text.replace(PACKAGE_MARKERS, ''));
      changed = true;
    }
    return changed ? await zipBytes(zip) : bytes;
  } catch {
    return bytes;
  }
}

// ----- Stage 1: line kinds in direct formatting -----

/**
 * Text-conversation and written-note lines that the program's own Word files
 * (and Vellum's) mark by indents, bold and alignment get style names of their
 * own, so the style map can tell sent messages, contact names and note lines
 * apart. Returns new package bytes, or the input when there is nothing to do.
 */
export async function vellumWordLines(bytes) {
  try {
    const zip = await loadZip(bytes);
    const docFile = zip.file(DOCUMENT);
    const stylesFile = zip.file(STYLES);
    if (!docFile || !stylesFile) return bytes;
    const stylesDoc = parseXML(await stylesFile.async('string'));
    const { byName } = styleNames(stylesDoc);
    const chat = byName.get('Tessary Text Conversation') || byName.get('Vellum Text Conversation');
    const note = byName.get('Tessary Written Note') || byName.get('Vellum Written Note');
    if (!chat && !note) return bytes;
    const doc = parseXML(await docFile.async('string'));
    const used = new Set();
    for (const p of tags(doc, 'w:p')) {
      const pPr = childOf(p, 'w:pPr');
      const styleId = wAttr(childOf(pPr, 'w:pStyle'), 'val');
      if (!styleId || (styleId !== chat && styleId !== note)) continue;
      const ind = childOf(pPr, 'w:ind');
      const left = Number(wAttr(ind, 'left') ?? wAttr(ind, 'start') ?? 0) || 0;
      const firstLine = wAttr(ind, 'firstLine');
      const jc = wAttr(childOf(pPr, 'w:jc'), 'val');
      let name = '';
      if (styleId === chat) {
        if (left >= 2880) name = 'Ombry Sent Message';
        else {
          const runs = tags(p, 'w:r').filter((r) => tags(r, 'w:t').some((t) => t.textContent.trim()));
          const bold = runs.length && runs.every((r) => isOn(childOf(childOf(r, 'w:rPr'), 'w:b')));
          if (bold && paraText(p).trim().length < 60) name = 'Ombry Contact Name';
        }
      } else if (left >= 2880) name = 'Ombry Note Deep';
      else if (jc === 'center') name = 'Ombry Note Center';
      else if (jc === 'right' || jc === 'end') name = 'Ombry Note Right';
      else if (firstLine !== null && Number(firstLine) === 0) name = 'Ombry Note Left';
      if (!name) continue;
      const id = name.replace(/ /g, '');
      childOf(pPr, 'w:pStyle').setAttribute('w:val', id);
      used.add(name);
    }
    if (!used.size) return bytes;
    const root = stylesDoc.documentElement;
    const ns = root.namespaceURI;
    for (const name of used) {
      const style = stylesDoc.createElementNS(ns, 'w:style');
      style.setAttribute('w:type', 'paragraph');
      style.setAttribute('w:styleId', name.replace(/ /g, ''));
      const n = stylesDoc.createElementNS(ns, 'w:name');
      n.setAttribute('w:val', name);
      style.append(n);
      root.append(style);
    }
    zip.file(DOCUMENT, serialize(doc));
    zip.file(STYLES, serialize(stylesDoc));
    return await zipBytes(zip);
  } catch {
    return bytes;
  }
}

// ----- Stage 2: review marks and comment ranges -----

const REVIEW_TAGS = /<w:(?:del|ins|moveFrom|moveTo|commentRangeStart)\b/;

function markerRun(doc, text) {
  const ns = doc.documentElement.namespaceURI;
  const r = doc.createElementNS(ns, 'w:r');
  const t = doc.createElementNS(ns, 'w:t');
  t.setAttribute('xml:space', 'preserve');
  t.textContent = text;
  r.append(t);
  return r;
}

function unwrap(el) {
  el.replaceWith(...el.childNodes);
}

function dateMs(value, now) {
  const t = Date.parse(value || '');
  return Number.isFinite(t) ? t : now;
}

/**
 * Deleted and inserted text and comment ranges as marker characters in the
 * text, and the comments with their reply links. Returns `{ bytes, comments,
 * replies }`: comments keyed by Word comment id (`text`, `at`, `author`), and
 * replies as Word id → the Word id it answers.
 */
export async function wordReviewMarks(bytes, now = Date.now()) {
  const none = { bytes, comments: {}, replies: {} };
  try {
    const zip = await loadZip(bytes);
    const docFile = zip.file(DOCUMENT);
    if (!docFile) return none;
    const xml = await docFile.async('string');
    if (!REVIEW_TAGS.test(xml)) return none;
    const doc = parseXML(xml);
    const change = (name) => tags(doc, name).filter((el) => el.parentNode?.tagName !== 'w:rPr');
    for (const el of [...change('w:del'), ...change('w:moveFrom')]) {
      for (const dt of tags(el, 'w:delText')) {
        const t = doc.createElementNS(doc.documentElement.namespaceURI, 'w:t');
        t.setAttribute('xml:space', 'preserve');
        t.textContent = RV.delA + dt.textContent + RV.delZ;
        dt.replaceWith(t);
      }
      unwrap(el);
    }
    for (const el of [...change('w:ins'), ...change('w:moveTo')]) {
      for (const t of tags(el, 'w:t')) t.textContent = RV.insA + t.textContent + RV.insZ;
      unwrap(el);
    }
    for (const el of tags(doc, 'w:commentRangeStart')) {
      el.replaceWith(markerRun(doc, RV.cA + wAttr(el, 'id') + RV.cB));
    }
    for (const el of tags(doc, 'w:commentRangeEnd')) {
      el.replaceWith(markerRun(doc, RV.eA + wAttr(el, 'id') + RV.eB));
    }
    const comments = {};
    const paraIds = new Map();
    const commentsFile = zip.file('word/comments.xml');
    if (commentsFile) {
      try {
        const cdoc = parseXML(await commentsFile.async('string'));
        for (const c of tags(cdoc, 'w:comment')) {
          const id = wAttr(c, 'id');
          if (id === null) continue;
          const paras = tags(c, 'w:p');
          comments[id] = {
            text: paras.map(paraText).join('\n').trim(),
            at: dateMs(wAttr(c, 'date'), now),
            author: (wAttr(c, 'author') || '').trim(),
          };
          const last = paras[paras.length - 1];
          const pid = last && (last.getAttribute('w14:paraId') || last.getAttribute('paraId'));
          if (pid) paraIds.set(pid, id);
        }
      } catch { /* the text keeps its ranges; the comments are lost */ }
    }
    const replies = {};
    const extFile = zip.file('word/commentsExtended.xml');
    if (extFile) {
      try {
        const edoc = parseXML(await extFile.async('string'));
        for (const ex of tags(edoc, 'w15:commentEx')) {
          const child = paraIds.get(ex.getAttribute('w15:paraId'));
          const parent = paraIds.get(ex.getAttribute('w15:paraIdParent'));
          if (child !== undefined && parent !== undefined && child !== parent) replies[child] = parent;
        }
      } catch { /* replies stay top-level comments */ }
    }
    zip.file(DOCUMENT, serialize(doc));
    return { bytes: await zipBytes(zip), comments, replies };
  } catch {
    return none;
  }
}

// ----- Stage 3: properties -----

/** `title` and `author` from the package's core properties; {} when missing or damaged. */
export async function docxProperties(bytes) {
  try {
    const zip = await loadZip(bytes);
    const core = zip.file('docProps/core.xml');
    if (!core) return {};
    const doc = parseXML(await core.async('string'));
    const field = (name) => (tags(doc, name)[0]?.textContent || '').trim();
    return { title: field('dc:title'), author: field('dc:creator') };
  } catch {
    return {};
  }
}

/** The author, or '' when it is a name a word processor fills in by itself. */
export function realAuthor(name) {
  const v = String(name || '').trim();
  return GENERIC_AUTHORS.has(v.toLowerCase()) ? '' : v;
}

// ----- Stage 4: character styles -----

const SKIPPED_CHAR_STYLES = /^(?:strong|emphasis|heading \d+ char|title char|subtitle char)$/i;
// A name goes into a rule between single quotes on a line of its own: quotes,
// backslashes, line breaks and other control characters could end it early and
// start a rule of the file's choosing.
const UNSAFE_STYLE_NAME = /['"\\\u2018\u2019\u201c\u201d\u0000-\u001f\u007f-\u009f\u2028\u2029]/;

/** Rules for the package's own bold and italic character styles, after the fixed map. */
export async function wordCharStyleMap(bytes) {
  try {
    const zip = await loadZip(bytes);
    const file = zip.file(STYLES);
    if (!file) return [];
    const doc = parseXML(await file.async('string'));
    const rules = [];
    for (const style of tags(doc, 'w:style')) {
      if (wAttr(style, 'type') !== 'character') continue;
      const name = wAttr(childOf(style, 'w:name'), 'val');
      if (!name || SKIPPED_CHAR_STYLES.test(name) || UNSAFE_STYLE_NAME.test(name)) continue;
      const rPr = childOf(style, 'w:rPr');
      const bold = isOn(childOf(rPr, 'w:b'));
      const italic = isOn(childOf(rPr, 'w:i'));
      if (!bold && !italic) continue;
      const to = bold && italic ? 'strong > em' : bold ? 'strong' : 'em';
      rules.push(`r[style-name='${name}'] => ${to}`);
    }
    return rules;
  } catch {
    return [];
  }
}

// ----- Stage 5: centred paragraphs: `wordCentered` in mammoth-run.js -----

// ----- Stage 7: markers to tracked changes and comments -----

const newCommentId = () => 'm' + uid();

/**
 * Top comments get new ids; each reply goes under the top-most comment above
 * it. A chain that loops back on itself is cut where it would repeat, so the
 * comment there stands as a top comment and every comment is kept once.
 */
export function linkReplies(wordComments, replies, now = Date.now()) {
  const order = Object.keys(wordComments).sort((a, b) => Number(a) - Number(b) || (a < b ? -1 : 1));
  // Links to comments that are missing, and the link that closes a loop, are dropped.
  const parent = {};
  for (const [child, up] of Object.entries(replies || {})) {
    if (wordComments[child] && wordComments[up] && child !== up) parent[child] = up;
  }
  for (const id of order) {
    const seen = new Set([id]);
    for (let at = id; parent[at] !== undefined; at = parent[at]) {
      if (seen.has(parent[at])) {
        delete parent[at];
        break;
      }
      seen.add(parent[at]);
    }
  }
  const topOf = (id) => {
    let at = id;
    while (parent[at] !== undefined) at = parent[at];
    return at;
  };
  const comments = {};
  const newIds = {};
  for (const id of order) {
    if (parent[id] !== undefined) continue;
    const c = wordComments[id];
    const nid = newCommentId();
    newIds[id] = nid;
    comments[nid] = { text: c.text, at: c.at ?? now, author: c.author || '', quote: '', el: '', replies: [] };
  }
  for (const id of order) {
    if (parent[id] === undefined) continue;
    const c = wordComments[id];
    comments[newIds[topOf(id)]].replies.push({ text: c.text, at: c.at ?? now, author: c.author || '' });
  }
  return { comments, newIds };
}

const COMMENT_MARK = /\uE004([^\uE005]*)\uE005|\uE006([^\uE007]*)\uE007|[\uE000-\uE003]/g;

/**
 * Turns the marker characters of the converted HTML into tracked insertions
 * and deletions and comment spans. Returns `{ html, comments }`, comments
 * keyed by their new ids.
 */
export function reviewMarksToHTML(html, marks = {}, now = Date.now()) {
  if (!MARKERS.test(html)) return { html, comments: {} };
  const { comments, newIds } = linkReplies(marks.comments || {}, marks.replies || {}, now);
  const doc = parseHTML(html);
  const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
  const texts = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) texts.push(n);
  let mode = '';
  const open = [];
  for (const node of texts) {
    const value = node.nodeValue;
    if (!MARKERS.test(value)) {
      if (mode || open.length) node.replaceWith(wrapPiece(doc, value, mode, open, newIds, now));
      continue;
    }
    const out = doc.createDocumentFragment();
    let last = 0;
    const flush = (end) => {
      if (end > last) out.append(wrapPiece(doc, value.slice(last, end), mode, open, newIds, now));
    };
    COMMENT_MARK.lastIndex = 0;
    for (let m = COMMENT_MARK.exec(value); m; m = COMMENT_MARK.exec(value)) {
      flush(m.index);
      last = m.index + m[0].length;
      if (m[1] !== undefined) open.push(m[1]);
      else if (m[2] !== undefined) {
        const at = open.lastIndexOf(m[2]);
        if (at >= 0) open.splice(at, 1);
      } else if (m[0] === RV.delA) mode = 'del';
      else if (m[0] === RV.insA) mode = 'ins';
      else mode = '';
    }
    flush(value.length);
    node.replaceWith(out);
  }
  return { html: bodyHTML(doc), comments };
}

function wrapPiece(doc, text, mode, open, newIds, now) {
  let node = doc.createTextNode(text.replace(/[\uE000-\uE007]/g, ''));
  if (mode) {
    const tc = doc.createElement(mode);
    tc.className = 'tc';
    tc.setAttribute('data-tc', 't' + uid());
    tc.setAttribute('data-at', String(now));
    tc.append(node);
    node = tc;
  }
  for (let i = open.length - 1; i >= 0; i--) {
    const id = newIds[open[i]];
    if (!id) continue;
    const span = doc.createElement('span');
    span.className = 'cmt';
    span.setAttribute('data-cmt', id);
    span.append(node);
    node = span;
    break;
  }
  return node;
}

/**
 * Gives the book the imported comments whose ranges survived into its
 * elements, with the element and the quoted text. Returns how many.
 */
export function linkImportedComments(book, imported = {}) {
  book.comments = book.comments || {};
  let n = 0;
  for (const el of book.elements || []) {
    if (!el.html || !el.html.includes('data-cmt')) continue;
    const root = parseHTML(el.html).body;
    const quotes = new Map();
    for (const span of root.querySelectorAll('span.cmt[data-cmt]')) {
      const copy = span.cloneNode(true);
      copy.querySelectorAll('del').forEach((d) => d.remove());
      const id = span.getAttribute('data-cmt');
      quotes.set(id, (quotes.get(id) || '') + copy.textContent + ' ');
    }
    for (const [id, text] of quotes) {
      if (!imported[id] || book.comments[id]) continue;
      book.comments[id] = { ...imported[id], el: el.id, quote: text.replace(/\s+/g, ' ').trim().slice(0, 240) };
      n++;
    }
  }
  return n;
}

// ----- Stage 10: full-page pictures -----

/** Picture sources whose drawing fills at least 80 % of the text height. */
export async function wordFullPagePictures(bytes, html) {
  if (!/<img\b/i.test(html)) return new Set();
  try {
    const zip = await loadZip(bytes);
    const doc = parseXML(await zip.file(DOCUMENT).async('string'));
    if (tags(doc, 'v:imagedata').length) return new Set();
    const sect = tags(doc, 'w:sectPr').pop();
    const h = Number(wAttr(childOf(sect, 'w:pgSz'), 'h'));
    const mar = childOf(sect, 'w:pgMar');
    const textHeight = (h - Number(wAttr(mar, 'top') || 0) - Number(wAttr(mar, 'bottom') || 0)) * 635;
    if (!(textHeight > 0)) return new Set();
    const heights = tags(doc, 'w:drawing').map((d) => Number(tags(d, 'wp:extent')[0]?.getAttribute('cy')) || 0);
    const srcs = [...parseHTML(html).body.querySelectorAll('img')].map((img) => img.getAttribute('src') || '');
    if (heights.length !== srcs.length) return new Set();
    return new Set(srcs.filter((src, i) => src && heights[i] >= 0.8 * textHeight));
  } catch {
    return new Set();
  }
}

// ----- The whole conversion -----

const EMPTY_PART = {
  'word/styles.xml': 'w:styles',
  'word/numbering.xml': 'w:numbering',
};
const DROPPABLE = ['word/comments.xml', 'word/footnotes.xml', 'word/endnotes.xml', 'word/settings.xml'];

/** Thrown when the converter's library did not load. */
export class ImporterMissing extends Error {}

let runner = null;

/**
 * Loads the converter (mammoth and the stage around it). Rejects with
 * `ImporterMissing` when it cannot be loaded; a later call tries again.
 */
export function loadWordImporter() {
  runner = runner || import('./mammoth-run.js').catch((err) => {
    runner = null;
    throw new ImporterMissing(String(err?.message || err));
  });
  return runner;
}

async function mammothHTML(bytes, styleMap) {
  return (await loadWordImporter()).mammothHTML(bytes, styleMap);
}

// In the page, mammoth runs in a worker; where there is none (or it fails to
// start), here.
async function mammothConvert(bytes, styleMap) {
  await loadWordImporter();
  if (typeof Worker !== 'function' || !globalThis.document) return mammothHTML(bytes, styleMap);
  return new Promise((resolve, reject) => {
    let worker;
    try {
      worker = new Worker(new URL('./mammoth-worker.js', import.meta.url), { type: 'module' });
    } catch {
      mammothHTML(bytes, styleMap).then(resolve, reject);
      return;
    }
    const copy = bytes.slice();
    worker.onmessage = (event) => {
      worker.terminate();
      if (event.data.error !== undefined) reject(new Error(event.data.error));
      else resolve(event.data.html);
    };
    worker.onerror = (event) => {
      event.preventDefault?.();
      worker.terminate();
      mammothHTML(bytes, styleMap).then(resolve, reject);
    };
    worker.postMessage({ bytes: copy, styleMap }, [copy.buffer]);
  });
}

// mammoth stops at the first part it cannot parse. The text lives in the
// document part alone, so a second try goes without the parts around it
// (styles, numbering, comments, notes) before the file counts as unreadable.
async function convertWithMammoth(bytes, styleMap) {
  try {
    return await mammothConvert(bytes, styleMap);
  } catch (first) {
    if (first instanceof ImporterMissing) throw first;
    let zip;
    try {
      zip = await loadZip(bytes);
    } catch {
      throw first;
    }
    const W_NS = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
    for (const [name, root] of Object.entries(EMPTY_PART)) {
      if (zip.file(name)) zip.file(name, `<?xml version="1.0" encoding="UTF-8"?><${root} xmlns:w="${W_NS}"/>`);
    }
    for (const name of DROPPABLE) if (zip.file(name)) zip.remove(name);
    return mammothConvert(await zipBytes(zip), styleMap);
  }
}

/** The note-line classes of written notes as their alignment attribute. */
export function noteAlignments(html) {
  if (!/\bnal-(?:deep|left|center|right)\b/.test(html)) return html;
  const doc = parseHTML(html);
  for (const p of doc.body.querySelectorAll('p.nal-deep, p.nal-left, p.nal-center, p.nal-right')) {
    const kind = [...p.classList].find((c) => c.startsWith('nal-')).slice(4);
    p.classList.remove('nal-' + kind);
    if (!p.classList.length) p.removeAttribute('class');
    p.setAttribute('data-nal', kind);
  }
  return bodyHTML(doc);
}

/**
 * A Word manuscript as a conversion record: `html` (book markup, sanitised),
 * `title`, `author`, `comments`, `fullPagePics`. Throws only when mammoth
 * cannot read the package at all.
 */
export async function docxToConv(bytes, now = Date.now(), onStage = () => {}) {
  const input = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  // Each stage is followed by a pause, so the window draws and takes input between them.
  const stage = async (fraction) => {
    onStage(fraction);
    await breathe();
  };
  const scrubbed = await scrubMarkerChars(input);
  const lines = await vellumWordLines(scrubbed);
  await stage(0.1);
  const marks = await wordReviewMarks(lines, now);
  const props = await docxProperties(marks.bytes);
  const charRules = await wordCharStyleMap(marks.bytes);
  await stage(0.2);
  const raw = await convertWithMammoth(marks.bytes, [...STYLE_MAP, ...charRules]);
  await stage(0.6);
  const author = realAuthor(props.author);
  const reviewed = reviewMarksToHTML(raw, marks, now);
  await stage(0.7);
  const promoted = promoteChapterLines(noteAlignments(reviewed.html));
  await stage(0.75);
  const html = safeHTML(promoted);
  await stage(0.85);
  const fullPagePics = await wordFullPagePictures(marks.bytes, raw);
  return { html, title: props.title || '', author, comments: reviewed.comments, fullPagePics };
}
