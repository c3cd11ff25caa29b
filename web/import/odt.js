// OpenDocument text manuscripts: content, styles and properties read from
// the package's XML, pictures kept as data URLs.
import JSZip from '../vendor/jszip.js';
import { escHTML, safeHref, noteBook, dataURL, pictureType } from './outside.js';

const MAX_DEPTH = 200;

function parseXML(text) {
  const doc = new DOMParser().parseFromString(text, 'application/xml');
  if (doc.getElementsByTagName('parsererror').length) throw new Error('The document’s XML is damaged.');
  return doc;
}

const A = (el, qname) => el.getAttribute(qname);

// Style name → { quote, italic, bold, underline, heading, parent }, parents followed.
function readStyles(docs) {
  const raw = {};
  for (const doc of docs) {
    if (!doc) continue;
    for (const s of doc.getElementsByTagName('style:style')) {
      const name = A(s, 'style:name');
      if (!name) continue;
      const display = A(s, 'style:display-name') || name.replace(/_20_/g, ' ');
      const text = s.getElementsByTagName('style:text-properties')[0];
      const rec = { parent: A(s, 'style:parent-style-name') || '' };
      if (/quot|block text/i.test(display)) rec.quote = true;
      const h = /^heading[\s_]*(\d)/i.exec(display);
      if (h) rec.heading = Number(h[1]);
      for (const kind of ['Title', 'Subtitle', 'Author', 'Date']) if (display.toLowerCase() === kind.toLowerCase()) rec.line = kind.toLowerCase();
      if (text) {
        const style = A(text, 'fo:font-style');
        if (style) rec.italic = style === 'italic' || style === 'oblique';
        const weight = A(text, 'fo:font-weight');
        if (weight) rec.bold = weight === 'bold' || (Number(weight) >= 600 && Number(weight) <= 900);
        const under = A(text, 'style:text-underline-style');
        if (under) rec.underline = under !== 'none';
      }
      raw[name] = rec;
    }
  }
  const resolved = {};
  for (const name of Object.keys(raw)) {
    const out = {};
    let cur = raw[name];
    for (let depth = 0; cur && depth < 8; depth++) {
      for (const key of ['quote', 'italic', 'bold', 'underline', 'heading', 'line']) if (out[key] === undefined && cur[key] !== undefined) out[key] = cur[key];
      cur = raw[cur.parent];
    }
    resolved[name] = out;
  }
  return resolved;
}

/** The conversion of an OpenDocument text file: `{ html, title, author }`. */
export async function odtToHTML(bytes) {
  const zip = await JSZip.loadAsync(bytes);
  const read = async (name) => {
    const file = zip.file(name);
    return file ? parseXML(await file.async('string')) : null;
  };
  const content = await read('content.xml');
  if (!content) throw new Error('No content.xml in the document.');
  const styles = readStyles([await read('styles.xml'), content]);
  const pictures = {};
  for (const name of Object.keys(zip.files)) {
    const type = pictureType(name);
    if (name.startsWith('Pictures/') && type && type !== 'image/svg+xml') pictures[name] = dataURL(await zip.file(name).async('uint8array'), type);
  }
  const notes = noteBook();
  const st = (el) => styles[A(el, 'text:style-name')] || {};

  function inline(node, depth = 0) {
    if (depth > MAX_DEPTH) return '';
    let out = '';
    for (const n of node.childNodes) {
      if (n.nodeType === 3) {
        out += escHTML(n.data);
        continue;
      }
      if (n.nodeType !== 1) continue;
      switch (n.nodeName) {
        case 'text:s': out += ' '.repeat(Math.min(1000, Math.max(1, Number(A(n, 'text:c')) || 1))); break;
        case 'text:tab': out += ' '; break;
        case 'text:line-break': out += '<br>'; break;
        case 'text:note': {
          const body = n.getElementsByTagName('text:note-body')[0];
          const paras = body ? [...body.children].map((p) => inline(p, depth + 1)).join('<br>') : '';
          out += notes.add(paras, A(n, 'text:note-class') === 'endnote' ? 'endnote' : 'footnote');
          break;
        }
        case 'draw:frame': {
          const img = n.getElementsByTagName('draw:image')[0];
          const src = img && pictures[A(img, 'xlink:href')];
          if (src) out += `<img src="${src}" alt="${escHTML(A(n, 'draw:name') || '')}">`;
          break;
        }
        case 'text:a': {
          const href = safeHref(A(n, 'xlink:href'));
          const inner = inline(n, depth + 1);
          out += href ? `<a href="${escHTML(href)}">${inner}</a>` : inner;
          break;
        }
        case 'text:span': {
          const s = st(n);
          let inner = inline(n, depth + 1);
          if (s.underline) inner = `<span class="underline">${inner}</span>`;
          if (s.bold) inner = `<strong>${inner}</strong>`;
          if (s.italic) inner = `<em>${inner}</em>`;
          out += inner;
          break;
        }
        case 'office:annotation':
        case 'text:tracked-changes':
        case 'text:bookmark-ref':
          break;
        default:
          out += inline(n, depth + 1);
      }
    }
    return out;
  }

  const out = [];
  let quote = null;
  const flushQuote = () => {
    if (quote) out.push(`<blockquote>${quote.join('')}</blockquote>`);
    quote = null;
  };
  function blocks(parent, depth = 0) {
    if (depth > MAX_DEPTH) return;
    for (const n of parent.children) {
      const name = n.nodeName;
      if (name === 'text:h') {
        flushQuote();
        const level = Math.min(5, Math.max(1, Number(A(n, 'text:outline-level')) || 1));
        out.push(`<h${level}>${inline(n)}</h${level}>`);
      } else if (name === 'text:p') {
        const s = st(n);
        let html = inline(n);
        if (!html.trim() && !html.includes('<img')) html = '';
        if (s.heading) {
          flushQuote();
          const level = Math.min(6, s.heading);
          out.push(`<h${level}>${html}</h${level}>`);
        } else if (s.line) {
          flushQuote();
          out.push(`<p class="doc-${s.line}">${html}</p>`);
        } else if (s.quote) {
          (quote ||= []).push(`<p>${html}</p>`);
        } else {
          flushQuote();
          if (s.italic && html) html = `<em>${html}</em>`;
          out.push(`<p>${html}</p>`);
        }
      } else if (name === 'text:list') {
        flushQuote();
        const kind = /num/i.test(A(n, 'text:style-name') || '') ? 'ol' : 'ul';
        const items = [...n.children].filter((c) => c.nodeName === 'text:list-item' || c.nodeName === 'text:list-header')
          .map((li) => `<li>${[...li.children].filter((c) => c.nodeName === 'text:p' || c.nodeName === 'text:h').map((p) => inline(p)).join(' ')}</li>`);
        out.push(`<${kind}>${items.join('')}</${kind}>`);
      } else if (name === 'table:table') {
        flushQuote();
        out.push(tableHTML(n));
      } else if (name === 'text:section' || name === 'office:text' || name === 'text:soft-page-break') {
        blocks(n, depth + 1);
      }
    }
  }
  function tableHTML(table) {
    const rows = [];
    const walkRows = (el, header, depth = 0) => {
      if (depth > 8) return;
      for (const c of el.children) {
        if (c.nodeName === 'table:table-row') rows.push({ row: c, header });
        else if (c.nodeName === 'table:table-header-rows') walkRows(c, true, depth + 1);
        else if (c.nodeName === 'table:table-rows' || c.nodeName === 'table:table-row-group') walkRows(c, header, depth + 1);
      }
    };
    walkRows(table, false);
    return '<table>' + rows.map(({ row, header }) => '<tr>' + [...row.children]
      .filter((c) => c.nodeName === 'table:table-cell')
      .map((cell) => {
        const tag = header ? 'th' : 'td';
        const span = Math.min(1000, Number(A(cell, 'table:number-columns-spanned')) || 1);
        const text = [...cell.children].filter((p) => p.nodeName === 'text:p' || p.nodeName === 'text:h').map((p) => inline(p)).join('<br>');
        return `<${tag}${span > 1 ? ` colspan="${span}"` : ''}>${text}</${tag}>`;
      }).join('') + '</tr>').join('') + '</table>';
  }
  const body = content.getElementsByTagName('office:text')[0];
  if (body) blocks(body);
  flushQuote();

  const meta = await read('meta.xml');
  const field = (name) => (meta?.getElementsByTagName(name)[0]?.textContent || '').trim();
  return { html: out.join('\n') + notes.list(), title: field('dc:title'), author: field('meta:initial-creator') || field('dc:creator') };
}
