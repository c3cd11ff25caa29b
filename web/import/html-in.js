// HTML manuscripts: the page's text with its notes, without scripts,
// styles, navigation or links the book may not keep.
import { parseHTML, bodyHTML, lineText } from './inert.js';
import { noteBook, safeHref } from './outside.js';

const NOTE_REF = 'a[role="doc-noteref"], a.footnote-ref, sup > a[href^="#fn"], a[href^="#footnote"]';
const BACK_LINK = 'a[role="doc-backlink"], a.footnote-back, a[href^="#fnref"]';
const NOTE_SECTIONS = 'section.footnotes, section[role="doc-endnotes"], div.footnotes, aside.footnotes';

/**
 * Links in an inert document: web and mail links keep their address, every
 * other link (scripts, files, other documents) is unwrapped to its text.
 * In-page links stay only when `keepInPage`.
 */
export function cleanLinks(root, keepInPage = false) {
  for (const a of [...root.querySelectorAll('a')]) {
    const href = a.getAttribute('href') || '';
    if (keepInPage && href.startsWith('#')) continue;
    const safe = safeHref(href);
    for (const name of [...a.getAttributeNames()]) a.removeAttribute(name);
    if (safe) a.setAttribute('href', safe);
    else a.replaceWith(...a.childNodes);
  }
}

/**
 * Heading levels of a document with one `h1` (its title) over several
 * `h2` chapters: the `h1` goes, the `h2` become `h1`.
 */
export function raiseH2(doc) {
  const body = doc.body;
  if (body.querySelectorAll('h1').length > 1 || body.querySelectorAll('h2').length < 2) return;
  body.querySelector('h1')?.remove();
  for (const h of [...body.querySelectorAll('h2')]) {
    const h1 = doc.createElement('h1');
    h1.append(...h.childNodes);
    h.replaceWith(h1);
  }
}

/** Deepest nesting of container tags kept; a manuscript never comes near it. */
export const MAX_NESTING = 256;
const CONTAINER = /<(\/?)(div|span|section|article|main|aside|header|footer|font|center|blockquote|ul|ol|b|i|em|strong|u|small)\b[^>]*>/gi;

/**
 * The page's text with container tags beyond `MAX_NESTING` levels left out
 * (their words stay). Parsers spend time on every open element per tag, so
 * a page nested thousands deep would take minutes to read.
 */
export function capNesting(text) {
  let depth = 0;
  let most = 0;
  for (const m of text.matchAll(CONTAINER)) {
    depth = Math.max(0, depth + (m[1] ? -1 : 1));
    most = Math.max(most, depth);
  }
  if (most <= MAX_NESTING) return text;
  const stack = [];
  let open = 0;
  return text.replace(CONTAINER, (tag, close) => {
    if (close) {
      const kept = stack.pop();
      if (kept) open--;
      return kept ? tag : '';
    }
    const keep = open < MAX_NESTING;
    stack.push(keep);
    if (keep) open++;
    return keep ? tag : '';
  });
}

/** The conversion of an HTML file: `{ html, title, author }`. */
export function htmlFileToHTML(text) {
  const doc = new DOMParser().parseFromString(capNesting(String(text ?? '')), 'text/html');
  const title = lineText(doc.querySelector('title'));
  const author = doc.querySelector('meta[name="author" i]')?.getAttribute('content')?.trim() || '';
  doc.body.querySelectorAll('script, style, nav, noscript, iframe, object, embed, template, link, meta').forEach((n) => n.remove());
  const notes = noteBook();
  for (const a of [...doc.body.querySelectorAll(NOTE_REF)]) {
    const id = decodeURIComponentSafe((a.getAttribute('href') || '').slice(1));
    const target = id && doc.getElementById(id);
    if (!target || target.contains(a)) continue;
    const copy = target.cloneNode(true);
    copy.querySelectorAll(BACK_LINK).forEach((b) => b.remove());
    const ref = parseHTML(notes.add(copy.innerHTML.trim())).body.firstChild;
    const outer = a.parentElement?.tagName === 'SUP' && a.parentElement.childNodes.length === 1 ? a.parentElement : a;
    outer.replaceWith(doc.importNode(ref, true));
    target.remove();
  }
  doc.body.querySelectorAll(NOTE_SECTIONS).forEach((n) => n.remove());
  raiseH2(doc);
  cleanLinks(doc.body, true);
  return { html: bodyHTML(doc) + notes.list(), title, author };
}

function decodeURIComponentSafe(s) {
  try {
    return decodeURIComponent(s);
  } catch {
    return s;
  }
}
