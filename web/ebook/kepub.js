// The Kobo form of a page: every sentence in a span of its own, so Kobo
// readers can count reading progress, highlight and resume by sentence.
import { SVG_NS, XHTML_NS, XML_DECLARATION, parseXML, serialize } from './xml.js';

/** Elements that hold a paragraph's text when they hold no other such element. */
export const PARAGRAPH_LIKE = new Set(['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'li', 'dt', 'dd', 'figcaption', 'td', 'th', 'caption', 'pre']);

const SKIP = new Set(['script', 'style', 'svg', 'math']);
const SENTENCE_END = /[.!?…]+["'”’»›)\]}]*\s*/g;

/**
 * A text cut into sentences: each runs to the next ".", "!", "?" or "…"
 * (a run of them counts as one), with any closing quotes and brackets and
 * the white space after them; the rest is a last sentence. The pieces join
 * back into the text.
 */
export function sentences(text) {
  const out = [];
  let at = 0;
  SENTENCE_END.lastIndex = 0;
  for (let m = SENTENCE_END.exec(text); m; m = SENTENCE_END.exec(text)) {
    if (m[0].length === 0) {
      SENTENCE_END.lastIndex++;
      continue;
    }
    out.push(text.slice(at, m.index + m[0].length));
    at = m.index + m[0].length;
  }
  if (at < text.length) out.push(text.slice(at));
  return out;
}

const isXHTML = (node, name) => node.nodeType === 1 && node.namespaceURI === XHTML_NS && (!name || node.localName === name);

function holdsParagraph(el) {
  for (const inner of el.getElementsByTagNameNS(XHTML_NS, '*')) if (PARAGRAPH_LIKE.has(inner.localName)) return true;
  return false;
}

function span(doc, p, s) {
  const out = doc.createElementNS(XHTML_NS, 'span');
  out.setAttribute('class', 'koboSpan');
  out.setAttribute('id', `kobo.${p}.${s}`);
  return out;
}

// The text nodes and pictures of a paragraph, in order, outside SVG and scripts.
function pieces(el, out = []) {
  for (const child of [...el.childNodes]) {
    if (child.nodeType === 3) out.push(child);
    else if (isXHTML(child, 'img')) out.push(child);
    else if (child.nodeType === 1 && !SKIP.has(child.localName) && child.namespaceURI !== SVG_NS) pieces(child, out);
  }
  return out;
}

function spanParagraph(el, p) {
  const doc = el.ownerDocument;
  let s = 0;
  for (const node of pieces(el)) {
    if (node.nodeType === 1) {
      const wrap = span(doc, p, ++s);
      node.parentNode.replaceChild(wrap, node);
      wrap.appendChild(node);
      continue;
    }
    const parts = sentences(node.data);
    if (parts.length === 1 && !parts[0].trim()) continue;
    const frag = doc.createDocumentFragment();
    for (const part of parts) {
      if (!part.trim()) {
        frag.appendChild(doc.createTextNode(part));
        continue;
      }
      const wrap = span(doc, p, ++s);
      wrap.appendChild(doc.createTextNode(part));
      frag.appendChild(wrap);
    }
    node.parentNode.replaceChild(frag, node);
  }
}

function walk(el, state) {
  for (const child of [...el.childNodes]) {
    if (child.nodeType !== 1 || child.namespaceURI !== XHTML_NS || SKIP.has(child.localName)) continue;
    if (PARAGRAPH_LIKE.has(child.localName) && !holdsParagraph(child)) {
      spanParagraph(child, ++state.p);
    } else if (child.localName === 'img') {
      const wrap = span(child.ownerDocument, ++state.p, 1);
      child.parentNode.replaceChild(wrap, child);
      wrap.appendChild(child);
    } else {
      walk(child, state);
    }
  }
}

/**
 * A page in its Kobo form: each paragraph-like element that holds no other
 * one is paragraph P (counting from 1); its sentences and pictures are
 * wrapped in `span.koboSpan` with the id "kobo.P.S"; a picture outside
 * paragraphs gets a paragraph of its own; the body's content is wrapped in
 * `div#book-columns` > `div#book-inner`.
 */
export function kepubPage(page) {
  const doc = parseXML(page);
  const body = doc.getElementsByTagNameNS(XHTML_NS, 'body')[0];
  if (body) {
    walk(body, { p: 0 });
    const columns = doc.createElementNS(XHTML_NS, 'div');
    columns.setAttribute('id', 'book-columns');
    const inner = doc.createElementNS(XHTML_NS, 'div');
    inner.setAttribute('id', 'book-inner');
    while (body.firstChild) inner.appendChild(body.firstChild);
    columns.appendChild(inner);
    body.appendChild(columns);
  }
  return `${XML_DECLARATION}\n<!DOCTYPE html>\n${serialize(doc.documentElement)}`;
}
