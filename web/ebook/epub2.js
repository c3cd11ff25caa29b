// The EPUB 2 form of pages and of the stylesheet, for stores and
// aggregators that take only the older format: XHTML 1.1 has no sectioning
// elements, no ARIA and no EPUB attributes.
import { XHTML_NS, XML_DECLARATION, elementsOf, parseXML, renameElement, serialize } from './xml.js';

const EPUB2_DOCTYPE = '<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.1//EN" "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd">';

/** Elements that become `div` and `span`, each keeping its old name as its first class. */
export const EPUB2_DIVS = ['section', 'nav', 'header', 'footer', 'aside', 'figure', 'figcaption', 'article', 'main'];
export const EPUB2_SPANS = ['mark', 'time', 'u', 's'];

const DROP = new Set(['role', 'hidden', 'lang', 'start', 'value', 'reversed']);
const DROP_PREFIX = /^(?:epub:|aria-|data-)/;
const NAME_START = /^[A-Za-z_]/;

// An id or fragment that XML 1.0 names refuse as a first character gets "q".
const fixId = (id) => (id && !NAME_START.test(id) ? `q${id}` : id);

function fixFragment(href) {
  const at = href.indexOf('#');
  if (at < 0) return href;
  return href.slice(0, at + 1) + fixId(href.slice(at + 1));
}

/**
 * A page in its EPUB 2 form: the XHTML 1.1 document type; no `lang`,
 * prefix declarations, EPUB, ARIA or data attributes, `role`, `hidden`,
 * `start`, `value`, `reversed` or list `type`; no `wbr`; ids and link
 * fragments that start with neither a letter nor "_" get "q" in front;
 * sectioning and figure elements become `div` and `mark`, `time`, `u` and
 * `s` become `span`, each with its old name as its first class.
 */
export function toEpub2Page(page) {
  const doc = parseXML(page);
  const root = doc.documentElement;
  for (const a of [...root.attributes]) {
    if (a.name.startsWith('xmlns:')) root.removeAttributeNode(a);
  }
  for (const el of elementsOf(root)) {
    if (el.namespaceURI !== XHTML_NS) continue;
    const name = el.localName;
    if (name === 'wbr') {
      el.remove();
      continue;
    }
    for (const a of [...el.attributes]) {
      if (DROP.has(a.name) || DROP_PREFIX.test(a.name) || (name === 'ol' && a.name === 'type')) el.removeAttributeNode(a);
    }
    if (el.hasAttribute('id')) el.setAttribute('id', fixId(el.getAttribute('id')));
    if (name === 'a' && el.hasAttribute('href')) el.setAttribute('href', fixFragment(el.getAttribute('href')));
    if (name === 'meta' && el.hasAttribute('charset')) {
      const meta = doc.createElementNS(XHTML_NS, 'meta');
      meta.setAttribute('http-equiv', 'Content-Type');
      meta.setAttribute('content', 'application/xhtml+xml; charset=utf-8');
      el.parentNode.replaceChild(meta, el);
      continue;
    }
    const to = EPUB2_DIVS.includes(name) ? 'div' : EPUB2_SPANS.includes(name) ? 'span' : '';
    if (to) {
      const cls = (el.getAttribute('class') || '').trim();
      const out = renameElement(el, to);
      out.setAttribute('class', cls ? `${name} ${cls}` : name);
    }
  }
  return `${XML_DECLARATION}\n${EPUB2_DOCTYPE}\n${serialize(root)}`;
}

const RENAMED = new Set([...EPUB2_DIVS, ...EPUB2_SPANS]);

// Element names standing alone in a selector: at its start or after a
// combinator, a comma, white space or an opening parenthesis.
function classSelectors(selector) {
  let out = '';
  let i = 0;
  let bracket = 0;
  let quote = '';
  while (i < selector.length) {
    const c = selector[i];
    if (quote) {
      out += c;
      if (c === '\\') {
        out += selector[i + 1] ?? '';
        i += 2;
        continue;
      }
      if (c === quote) quote = '';
      i++;
      continue;
    }
    if (c === '"' || c === "'") {
      quote = c;
      out += c;
      i++;
      continue;
    }
    if (c === '[') bracket++;
    if (c === ']') bracket--;
    const m = /^[A-Za-z][A-Za-z0-9-]*/.exec(selector.slice(i));
    if (m) {
      const standsAlone = bracket === 0 && (out.length === 0 || /[\s>+~,(]/.test(out.slice(-1)));
      out += standsAlone && RENAMED.has(m[0].toLowerCase()) ? `.${m[0]}` : m[0];
      i += m[0].length;
      continue;
    }
    out += c;
    i++;
  }
  return out;
}

/**
 * The stylesheet for EPUB 2 pages: in every selector (not in at-rule
 * preludes), the element names that pages turn into classes select those
 * classes; `.u` and `.s` are underlined and struck through.
 */
export function toEpub2CSS(css) {
  const text = String(css ?? '');
  let out = '';
  let i = 0;
  // Each open block: 'rules' (holds rules), 'decls' (holds declarations).
  const stack = [];
  while (i < text.length) {
    const c = text[i];
    if (c === '/' && text[i + 1] === '*') {
      const end = text.indexOf('*/', i + 2);
      const stop = end < 0 ? text.length : end + 2;
      out += text.slice(i, stop);
      i = stop;
      continue;
    }
    const inDecls = stack[stack.length - 1] === 'decls';
    if (inDecls) {
      // Copy declarations up to the closing brace, minding strings.
      if (c === '"' || c === "'") {
        let j = i + 1;
        while (j < text.length && text[j] !== c) j += text[j] === '\\' ? 2 : 1;
        out += text.slice(i, j + 1);
        i = j + 1;
        continue;
      }
      if (c === '}') stack.pop();
      out += c;
      i++;
      continue;
    }
    if (c === '}') {
      stack.pop();
      out += c;
      i++;
      continue;
    }
    if (/\s/.test(c)) {
      out += c;
      i++;
      continue;
    }
    // A prelude runs to the next "{" or ";" outside strings.
    let j = i;
    let q = '';
    while (j < text.length) {
      const d = text[j];
      if (q) {
        if (d === '\\') j++;
        else if (d === q) q = '';
      } else if (d === '"' || d === "'") q = d;
      else if (d === '{' || d === ';') break;
      j++;
    }
    const prelude = text.slice(i, j);
    if (prelude.startsWith('@')) {
      out += prelude + (text[j] ?? '');
      if (text[j] === '{') stack.push(/^@(?:media|supports|document|layer)\b/i.test(prelude) ? 'rules' : 'decls');
    } else {
      out += classSelectors(prelude) + (text[j] ?? '');
      if (text[j] === '{') stack.push('decls');
    }
    i = j + 1;
  }
  return `${out}\n.u{text-decoration:underline}\n.s{text-decoration:line-through}`;
}
