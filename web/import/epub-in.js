// EPUB manuscripts: the spine's documents in order, each an element with
// its navigation title, notes and pictures kept, the book's own markup
// classes read back.
import JSZip from '../vendor/jszip.js';
import { escHTML, noteBook, dataURL, pictureType } from './outside.js';
import { cleanLinks } from './html-in.js';
import { lineText } from './inert.js';

export const BAD_PATH = 'The ebook names a file with a broken address, so it can’t be read.';
const MAX_DOCS = 5000;

const TYPE_MAP = {
  chapter: 'chapter', prologue: 'prologue', epilogue: 'epilogue', dedication: 'dedication', epigraph: 'epigraph',
  copyright: 'copyright', 'copyright-page': 'copyright', imprint: 'copyright', colophon: 'copyright', license: 'copyright', licence: 'copyright',
  foreword: 'foreword', introduction: 'introduction', preface: 'preface', afterword: 'afterword',
  acknowledgments: 'acknowledgments', acknowledgements: 'acknowledgments',
  'about-the-author': 'about', 'about-author': 'about', aboutauthor: 'about', 'also-by': 'alsoby', alsoby: 'alsoby',
  part: 'part', volume: 'part', bibliography: 'bibliography', none: 'uncategorized', uncategorized: 'uncategorized',
};
const SKIP_TYPES = /\b(?:titlepage|halftitlepage|toc|cover|title-page|halftitle|frontispiece-cover)\b/;
const SKIP_CLASSES = ['element-title', 'element-toc', 'element-halftitle', 'titlepage', 'halftitlepage', 'element-type-title', 'element-type-toc', 'element-type-halftitle'];
const NOTE_ID = /^(?:fn|en|note|footnote|endnote)[-_]?\d+$/i;

function parseXML(text, what) {
  const doc = new DOMParser().parseFromString(text, 'application/xml');
  if (doc.getElementsByTagName('parsererror').length) throw new Error(`The ebook’s ${what} is damaged.`);
  return doc;
}
const byLocal = (root, name) => [...root.getElementsByTagName('*')].filter((e) => e.localName === name);

/** A manifest address resolved against a folder: percent-decoded, `..` followed; throws on a bad escape. */
export function resolvePath(base, href) {
  let path = String(href).split('#')[0];
  try {
    path = decodeURIComponent(path);
  } catch {
    throw new Error(BAD_PATH);
  }
  const parts = (path.startsWith('/') ? [] : base.split('/').filter(Boolean));
  for (const p of path.split('/')) {
    if (!p || p === '.') continue;
    if (p === '..') parts.pop();
    else parts.push(p);
  }
  return parts.join('/');
}
const folderOf = (path) => path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : '';

const epubType = (el) => el.getAttribute('epub:type') || [...el.attributes].find((a) => a.localName === 'type' && a.name.includes(':'))?.value || '';

function typeOf(doc) {
  const body = doc.body;
  const classes = [body, ...body.querySelectorAll('section, div, article')].slice(0, 4);
  for (const el of classes) {
    const m = [...el.classList].map((c) => /^element-type-(.+)$/.exec(c)?.[1]).find((t) => t && TYPE_MAP[t]);
    if (m) return TYPE_MAP[m];
  }
  for (const el of classes) {
    const t = epubType(el).split(/\s+/).find((x) => TYPE_MAP[x]);
    if (t) return TYPE_MAP[t];
  }
  for (const el of classes) {
    const t = [...el.classList].find((c) => TYPE_MAP[c]);
    if (t) return TYPE_MAP[t];
  }
  return '';
}

function skipped(doc) {
  const els = [doc.body, ...doc.body.querySelectorAll('section, div, article')].slice(0, 4);
  if (els.some((el) => SKIP_CLASSES.some((c) => el.classList.contains(c)) || SKIP_TYPES.test(epubType(el)))) return true;
  const text = lineText(doc.body.textContent);
  return !text && doc.body.querySelectorAll('img, image').length <= 1;
}

function isNote(el) {
  const t = epubType(el);
  if (/\b(?:footnote|endnote|rearnote|note)\b/.test(t)) return true;
  if (['ASIDE', 'LI', 'DIV', 'P'].includes(el.tagName) && NOTE_ID.test(el.id)) return true;
  return ['ASIDE', 'DIV', 'LI'].includes(el.tagName) && (el.classList.contains('footnote') || el.classList.contains('endnote'));
}

function rename(el, tag, doc) {
  const out = doc.createElement(tag);
  out.append(...el.childNodes);
  el.replaceWith(out);
  return out;
}

// The book's own classes and common ones, back into book markup.
function mapMarkup(body, doc) {
  for (const el of [...body.querySelectorAll('.ornamental-break, .scene-break')]) el.replaceWith(doc.createElement('hr'));
  for (const el of [...body.querySelectorAll('.space-break')]) el.replaceWith(doc.createElement('p'));
  for (const el of [...body.querySelectorAll('.page-break')]) {
    const hr = doc.createElement('hr');
    hr.className = 'page-break';
    el.replaceWith(hr);
  }
  for (const el of [...body.querySelectorAll('.alignment-block')]) {
    const div = rename(el, 'div', doc);
    div.className = 'center' + (el.classList.contains('align-left') ? ' left' : el.classList.contains('align-right') ? ' right' : '');
  }
  for (const el of [...body.querySelectorAll('.texts, .text-conversation, .text-message')]) {
    if (el.parentElement?.closest('.texts, .text-conversation, .text-message')) continue;
    const div = doc.createElement('div');
    div.className = 'texts';
    for (const line of el.querySelectorAll('p')) {
      const c = line.classList;
      const kind = c.contains('msg-status') ? 'status' : c.contains('msg-time') ? 'time'
        : ['me', 'sent', 'right'].some((k) => c.contains(k)) ? 'me' : ['contact', 'sender', 'name'].some((k) => c.contains(k)) ? 'contact' : 'them';
      const p = doc.createElement('p');
      p.className = kind;
      p.append(...line.childNodes);
      div.append(p);
    }
    el.replaceWith(div);
  }
  for (const el of [...body.querySelectorAll('blockquote.note, .written-note')]) {
    const div = rename(el, 'div', doc);
    div.className = 'note';
    if (el.classList.contains('note-v2')) div.setAttribute('data-variant', '2');
    if (el.classList.contains('note-v3')) div.setAttribute('data-variant', '3');
    for (const p of div.querySelectorAll('p')) {
      const nal = ['left', 'center', 'right', 'deep'].find((k) => p.classList.contains('nal-' + k));
      if (nal) p.setAttribute('data-nal', nal);
      p.removeAttribute('class');
    }
  }
  for (const el of [...body.querySelectorAll('[class*="verse"]')]) {
    if (el.classList.contains('note') || el.closest('.texts')) continue;
    const q = rename(el, 'blockquote', doc);
    q.className = 'verse';
  }
  for (const el of [...body.querySelectorAll('.block-quotation, .blockquote, .block-quote')]) rename(el, 'blockquote', doc);
  for (const el of [...body.querySelectorAll('.first-phrase, .lead, .dropcap, .drop-cap, .cspan, .lead-in')]) el.replaceWith(...el.childNodes);
}

/** The conversion of an EPUB file: `{ html, title, author, language, cover }`. */
export async function epubToHTML(bytes) {
  const zip = await JSZip.loadAsync(bytes);
  const readText = async (path) => {
    const f = zip.file(path);
    return f ? f.async('string') : null;
  };
  const container = await readText('META-INF/container.xml');
  if (!container) throw new Error('The ebook has no container file.');
  const rootfile = byLocal(parseXML(container, 'container'), 'rootfile')[0]?.getAttribute('full-path');
  if (!rootfile) throw new Error('The ebook names no package document.');
  const opfPath = resolvePath('', rootfile);
  const opfText = await readText(opfPath);
  if (!opfText) throw new Error('The ebook’s package document is missing.');
  const opf = parseXML(opfText, 'package document');
  const base = folderOf(opfPath);

  const manifest = new Map();
  for (const item of byLocal(opf, 'item')) {
    manifest.set(item.getAttribute('id'), {
      path: resolvePath(base, item.getAttribute('href') || ''),
      type: item.getAttribute('media-type') || '',
      props: item.getAttribute('properties') || '',
    });
  }
  const dc = (name) => lineText(byLocal(opf, name)[0]?.textContent || '');
  const title = dc('title');
  const author = dc('creator');
  const language = dc('language');

  const pictureCache = new Map();
  const picture = async (path) => {
    if (pictureCache.has(path)) return pictureCache.get(path);
    const type = pictureType(path);
    const f = type && zip.file(path);
    const url = f ? dataURL(await f.async('uint8array'), type) : '';
    pictureCache.set(path, url);
    return url;
  };

  let cover = '';
  const coverItem = [...manifest.values()].find((m) => /\bcover-image\b/.test(m.props))
    || manifest.get(byLocal(opf, 'meta').find((m) => m.getAttribute('name') === 'cover')?.getAttribute('content'));
  if (coverItem && pictureType(coverItem.path) && !coverItem.path.endsWith('.svg')) cover = await picture(coverItem.path);

  // Navigation titles: the navigation document first, then the NCX.
  const titles = new Map();
  const navItem = [...manifest.values()].find((m) => /\bnav\b/.test(m.props));
  if (navItem) {
    const text = await readText(navItem.path);
    if (text) {
      const nav = new DOMParser().parseFromString(text, 'text/html');
      for (const a of nav.querySelectorAll('nav a[href]')) {
        const path = resolvePath(folderOf(navItem.path), a.getAttribute('href'));
        if (!titles.has(path) && lineText(a)) titles.set(path, lineText(a));
      }
    }
  }
  const ncxId = byLocal(opf, 'spine')[0]?.getAttribute('toc');
  const ncxItem = manifest.get(ncxId) || [...manifest.values()].find((m) => m.type === 'application/x-dtbncx+xml');
  if (ncxItem) {
    const text = await readText(ncxItem.path);
    if (text) {
      const ncx = parseXML(text, 'navigation');
      for (const point of byLocal(ncx, 'navPoint')) {
        const src = byLocal(point, 'content')[0]?.getAttribute('src');
        const label = lineText(byLocal(point, 'text')[0]?.textContent || '');
        if (!src || !label) continue;
        const path = resolvePath(folderOf(ncxItem.path), src);
        if (!titles.has(path)) titles.set(path, label);
      }
    }
  }

  const spine = byLocal(opf, 'itemref').filter((r) => r.getAttribute('linear') !== 'no')
    .map((r) => manifest.get(r.getAttribute('idref'))).filter((m) => m && m !== navItem).slice(0, MAX_DOCS);
  const docs = [];
  for (const item of spine) {
    const text = await readText(item.path);
    if (text === null) continue;
    // Read as HTML: inert, forgiving, and with the same element names for XHTML.
    const doc = new DOMParser().parseFromString(text, 'text/html');
    if (!doc.body) continue;
    docs.push({ item, doc });
  }

  // Notes of every document, by path and id.
  const noteMap = new Map();
  for (const { item, doc } of docs) {
    for (const el of doc.body.querySelectorAll('[id]')) {
      if (isNote(el)) noteMap.set(`${item.path}#${el.id}`, el);
    }
  }
  const notes = noteBook();
  const taken = new Map();

  const out = [];
  for (const { item, doc } of docs) {
    if (skipped(doc)) continue;
    const body = doc.body;
    const type = typeOf(doc);
    const head = body.querySelector('.element-title, .chapter-title, .part-title') || body.querySelector('h1, h2, h3');
    const docTitle = lineText(doc.querySelector('title'));
    let elTitle = titles.get(item.path) || lineText(head) || docTitle;
    if (/^(?:chapter|part) /i.test(docTitle) && docTitle.length > elTitle.length) elTitle = docTitle;
    let subtitle = lineText(body.querySelector('.subtitle, .subhead, .element-subtitle, .chapter-subtitle'));
    if (!subtitle && head) {
      const next = head.nextElementSibling;
      if (next && /^H[2-6]$/.test(next.tagName) && Number(next.tagName[1]) > Number(head.tagName[1])) subtitle = lineText(next);
    }
    if (subtitle.length > 200 || subtitle === elTitle) subtitle = '';
    if (subtitle && elTitle.endsWith(subtitle) && elTitle !== subtitle) elTitle = elTitle.slice(0, -subtitle.length).replace(/[\s:–—-]+$/, '');
    body.querySelectorAll('.subtitle, .subhead, .element-subtitle, .chapter-subtitle, .element-number, .chapter-number, .part-number, .element-heading, .chapter-heading').forEach((n) => n.remove());
    if (head?.isConnected) {
      const next = head.nextElementSibling;
      if (subtitle && next && lineText(next) === subtitle) next.remove();
      head.remove();
    }
    body.querySelectorAll('script, style, nav, iframe, object, embed, noscript').forEach((n) => n.remove());
    mapMarkup(body, doc);

    // Note links become numbered references; other internal links are unwrapped.
    for (const a of [...body.querySelectorAll('a[href]')]) {
      const href = a.getAttribute('href');
      if (/^[a-z][a-z0-9+.-]*:/i.test(href)) continue;
      let target;
      try {
        target = resolvePath(folderOf(item.path), href.split('#')[0] ? href : item.path.split('/').pop() + href) + (href.includes('#') ? '#' + href.split('#').pop() : '');
      } catch {
        a.replaceWith(...a.childNodes);
        continue;
      }
      const note = noteMap.get(target);
      if (!note || !a.isConnected || note.contains(a)) {
        if (a.isConnected) a.replaceWith(...a.childNodes);
        continue;
      }
      if (!taken.has(target)) {
        const copy = note.cloneNode(true);
        copy.querySelectorAll('a').forEach((b) => {
          const t = lineText(b);
          if (b.classList.contains('note-back') || b.getAttribute('role') === 'doc-backlink' || /^(?:\d+|[*†‡§]|back|↩\ufe0e?)$/i.test(t)) b.remove();
        });
        cleanLinks(copy);
        const end = /\bendnote|rearnote/.test(epubType(note)) || note.classList.contains('endnote');
        taken.set(target, notes.add(copy.innerHTML.trim().replace(/^(<p>)?\s*\d+\.\s*/, '$1'), end ? 'endnote' : 'footnote'));
      }
      const holder = a.parentElement?.tagName === 'SUP' && a.parentElement.childNodes.length === 1 ? a.parentElement : a;
      const tpl = doc.createElement('template');
      tpl.innerHTML = taken.get(target);
      holder.replaceWith(tpl.content.firstChild ? doc.importNode(tpl.content.firstChild, true) : '');
    }
    for (const el of [...body.querySelectorAll('[id]')]) if (isNote(el) && el.isConnected) el.remove();
    body.querySelectorAll('section.footnotes, section.endnotes, [role="doc-endnotes"], [role="doc-footnotes"]').forEach((n) => n.remove());

    // Pictures as data URLs; missing ones go.
    for (const img of [...body.querySelectorAll('img')]) {
      let src = '';
      try {
        src = await picture(resolvePath(folderOf(item.path), img.getAttribute('src') || ''));
      } catch { /* a broken address is a missing picture */ }
      if (!src) img.remove();
      else {
        const alt = img.getAttribute('alt') || '';
        for (const name of [...img.getAttributeNames()]) img.removeAttribute(name);
        img.setAttribute('src', src);
        img.setAttribute('alt', alt);
      }
    }
    body.querySelectorAll('svg').forEach((s) => s.remove());
    // Every in-page link left is a note reference made above.
    cleanLinks(body, true);
    for (const box of [...body.querySelectorAll('section, article, main')]) box.replaceWith(...box.childNodes);

    const content = body.innerHTML.trim();
    const hasBody = lineText(body.textContent) || body.querySelector('img');
    if (!hasBody && type !== 'part') continue;
    const dataType = type ? ` data-type="${type}"` : '';
    const sub = subtitle ? `<p class="el-subtitle">${escHTML(subtitle)}</p>` : '';
    out.push(`<h1${dataType}>${escHTML(elTitle)}</h1>${sub}${content}`);
  }
  return { html: out.join('\n') + notes.list(), title, author, language, cover };
}
