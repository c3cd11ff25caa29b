// Markdown manuscripts: the common block and inline forms, front matter,
// footnotes, callouts and tables.
import { escHTML, BREAK_LINE, safeHref, noteBook } from './outside.js';
import { senderOf } from './chats.js';
import { parseHTML, bodyHTML, lineText } from './inert.js';

const CALLOUTS = { note: 'note', tip: 'tip', important: 'note', warning: 'warning', caution: 'warning' };
const BY_WORDS = /^(?:by|von|de|par|di|door|av|af)\s+/i;

const WORD_CHAR = /[\p{L}\p{N}_]/u;

// Double delimiters paired in one pass (a regular expression would rescan
// to the end of the line for every opener that has no closer). Pieces are
// gathered in arrays: reading the end of a long joined string would copy it.
function pair(s, delim, wordEdge, tag) {
  const parts = s.split(delim);
  if (parts.length < 3) return s;
  const close = tag.split(' ')[0];
  const out = [parts[0]];
  let run = null; // pieces of an open run
  let last = parts[0].slice(-1); // the character before the next delimiter
  for (let i = 1; i < parts.length; i++) {
    const next = parts[i];
    if (!run) {
      if (/^\S/.test(next) && !(wordEdge && WORD_CHAR.test(last))) run = [next];
      else out.push(delim, next);
    } else if (/\S/.test(last) && !(wordEdge && WORD_CHAR.test(next.charAt(0)))) {
      out.push(`<${tag}>`, run.join(''), `</${close}>`, next);
      run = null;
    } else run.push(delim, next);
    last = next ? next.slice(-1) : delim.slice(-1);
  }
  if (run) out.push(delim, run.join(''));
  return out.join('');
}

/**
 * Inline Markdown after HTML escaping: pictures with data-URL sources, web
 * links, bold, italic, struck and code spans.
 */
export function mdInline(text) {
  const codes = [];
  let s = escHTML(text).replace(/`([^`]+)`/g, (m, code) => {
    codes.push(`<span class="mono">${code}</span>`);
    return `\u0000${codes.length - 1}\u0000`;
  });
  s = s.replace(/!\[([^\]]*)\]\((data:image\/[a-z+.-]+;base64,[A-Za-z0-9+/=]+)\)/gi, (m, alt, src) => `<img src="${src}" alt="${alt}">`);
  s = s.replace(/\[([^\]]+)\]\(((?:[^()\s]|\([^()\s]*\))+)\)/g, (m, label, href) => {
    const safe = safeHref(href.replace(/&amp;/g, '&'));
    return safe && /^https?:/i.test(safe) ? `<a href="${escHTML(safe)}">${label}</a>` : label;
  });
  s = pair(s, '**', false, 'strong');
  s = pair(s, '__', true, 'strong');
  s = pair(s, '~~', false, 'span class="strike"');
  s = s.replace(/\*(?=\S)([^*]*?\S)\*/g, '<em>$1</em>')
    .replace(/(^|[^\p{L}\p{N}_])_(?=\S)([^_]*?\S)_(?![\p{L}\p{N}_])/gu, '$1<em>$2</em>');
  return s.replace(/\u0000(\d+)\u0000/g, (m, i) => codes[Number(i)]);
}

function splitRow(line) {
  const inner = line.trim().replace(/^\|/, '').replace(/\|$/, '');
  const cells = [];
  let cur = '';
  for (let i = 0; i < inner.length; i++) {
    if (inner[i] === '\\' && inner[i + 1] === '|') {
      cur += '|';
      i++;
    } else if (inner[i] === '|') {
      cells.push(cur.trim());
      cur = '';
    } else cur += inner[i];
  }
  cells.push(cur.trim());
  return cells;
}

const isTableSep = (line) => /^\|[\s|:-]*\|$/.test(line.trim()) && line.includes('-');

function frontMatter(lines, meta) {
  if (lines[0]?.trim() !== '---') return 0;
  const end = lines.indexOf('---', 1) >= 0 ? lines.findIndex((l, i) => i > 0 && l.trim() === '---') : -1;
  if (end < 0) return 0;
  for (const line of lines.slice(1, end)) {
    const m = /^\s*(title|author|subtitle|lang|language)\s*:\s*(.*)$/i.exec(line);
    if (m) meta[m[1].toLowerCase() === 'lang' ? 'language' : m[1].toLowerCase()] = m[2].trim().replace(/^(["'])(.*)\1$/, '$2');
  }
  return end + 1;
}

function quotationHTML(lines) {
  const first = /^\[!(note|tip|important|warning|caution)\]\s*(.*)$/i.exec(lines[0]?.trim() || '');
  const parts = [];
  let cur = [];
  for (const l of first ? lines.slice(1) : lines) {
    if (!l.trim()) {
      if (cur.length) parts.push(cur.join(' '));
      cur = [];
    } else cur.push(l.trim());
  }
  if (cur.length) parts.push(cur.join(' '));
  const paras = parts.map((p) => `<p>${mdInline(p)}</p>`).join('');
  if (first) {
    const title = first[2] ? `<p class="callout-title">${mdInline(first[2])}</p>` : '';
    return `<div class="callout" data-kind="${CALLOUTS[first[1].toLowerCase()]}">${title}${paras || '<p></p>'}</div>`;
  }
  return `<blockquote>${paras}</blockquote>`;
}

function tableHTML(rows, header) {
  const width = Math.max(...rows.map((r) => r.length));
  return '<table>' + rows.map((r, i) => {
    const tag = header && i === 0 ? 'th' : 'td';
    const cells = [...r, ...Array(width - r.length).fill('')];
    return '<tr>' + cells.map((c) => `<${tag}>${mdInline(c)}</${tag}>`).join('') + '</tr>';
  }).join('') + '</table>';
}

/**
 * The HTML of a Markdown manuscript. Front-matter values are left in
 * `markdownToHTML.meta`.
 */
export function markdownToHTML(text) {
  const meta = {};
  markdownToHTML.meta = meta;
  let lines = String(text ?? '').replace(/^\ufeff/, '').replace(/\r\n?/g, '\n').split('\n');
  lines = lines.slice(frontMatter(lines, meta));

  // Footnote definitions come out first; references become numbered placeholders.
  const defs = new Map();
  const kept = [];
  for (let i = 0; i < lines.length; i++) {
    const m = /^\[\^([^\]\s]+)\]:\s*(.*)$/.exec(lines[i]);
    if (!m) {
      kept.push(lines[i]);
      continue;
    }
    const body = [m[2]];
    while (i + 1 < lines.length && /^(?: {2}|\t)/.test(lines[i + 1])) body.push(lines[++i].trim());
    defs.set(m[1], body.join(' '));
  }
  const notes = noteBook();
  const used = new Map();
  const REF = /\[\^([^\]\s]+)\]/g;
  const withRefs = (s) => {
    const parts = [];
    let last = 0;
    for (const m of s.matchAll(REF)) {
      if (!defs.has(m[1])) continue;
      parts.push(mdInline(s.slice(last, m.index)));
      if (!used.has(m[1])) used.set(m[1], notes.add(mdInline(defs.get(m[1]))));
      parts.push(used.get(m[1]));
      last = m.index + m[0].length;
    }
    parts.push(mdInline(s.slice(last)));
    return parts.join('');
  };

  const out = [];
  let para = [];
  let list = null; // { kind, items }
  let quote = null;
  let table = null; // { rows, header }
  let blankRun = 0;
  const closePara = () => {
    if (para.length) out.push(`<p>${withRefs(para.join(' '))}</p>`);
    para = [];
  };
  const closeList = () => {
    if (list) out.push(`<${list.kind}>${list.items.map((it) => `<li>${withRefs(it)}</li>`).join('')}</${list.kind}>`);
    list = null;
  };
  const closeQuote = () => {
    if (quote) out.push(quotationHTML(quote));
    quote = null;
  };
  const closeTable = () => {
    if (table) out.push(tableHTML(table.rows, table.header));
    table = null;
  };
  const closeAll = () => {
    closePara();
    closeList();
    closeQuote();
    closeTable();
  };
  let afterChat = false;

  for (let i = 0; i < kept.length; i++) {
    const line = kept[i];
    const t = line.trim();
    const fence = /^(`{3,}|~{3,})/.exec(t);
    if (fence) {
      closeAll();
      const code = [];
      let j = i + 1;
      while (j < kept.length && !kept[j].trim().startsWith(fence[1])) code.push(kept[j++]);
      out.push(`<pre>${escHTML(code.join('\n'))}</pre>`);
      i = j;
      blankRun = 0;
      continue;
    }
    if (!t) {
      if (quote && kept[i + 1]?.trim().startsWith('>')) {
        quote.push('');
        continue;
      }
      closeAll();
      blankRun++;
      if (blankRun === 2) out.push('<p></p>');
      afterChat = false;
      continue;
    }
    blankRun = 0;
    if (t.startsWith('|') && t.endsWith('|') && t.length > 1) {
      if (!table) {
        closePara();
        closeList();
        closeQuote();
        table = { rows: [], header: false };
      }
      if (isTableSep(t) && table.rows.length === 1) table.header = true;
      else table.rows.push(splitRow(t));
      continue;
    }
    closeTable();
    const head = /^(#{1,6})\s+(.*?)\s*#*\s*$/.exec(t);
    if (head) {
      closeAll();
      const n = head[1].length;
      out.push(`<h${n}>${withRefs(head[2])}</h${n}>`);
      continue;
    }
    if (/^(?:(?:-\s*){3,}|(?:\*\s*){3,}|(?:_\s*){3,})$/.test(t) || BREAK_LINE.test(t)) {
      closeAll();
      out.push('<hr>');
      continue;
    }
    if (t.startsWith('>')) {
      closePara();
      closeList();
      (quote ||= []).push(t.replace(/^>\s?/, ''));
      continue;
    }
    closeQuote();
    const item = /^(?:([-*+])|(\d+)[.)])\s+(.*)$/.exec(t);
    if (item) {
      closePara();
      const kind = item[1] ? 'ul' : 'ol';
      if (list && list.kind !== kind) closeList();
      (list ||= { kind, items: [] }).items.push(item[3]);
      continue;
    }
    if (list && /^\s+/.test(line)) {
      list.items[list.items.length - 1] += ' ' + t;
      continue;
    }
    closeList();
    const chat = Boolean(senderOf(t));
    if (chat || afterChat) closePara();
    para.push(t);
    if (chat) closePara();
    afterChat = chat;
  }
  closeAll();
  while (out[out.length - 1] === '<p></p>') out.pop();
  return liftTitle(out.join('\n'), meta) + notes.list();
}

// A single `#` title over `##` chapters: title (and by-line) lifted out, the
// chapters raised to `h1`. Otherwise a leading title block with a by-line.
function liftTitle(html, meta) {
  const doc = parseHTML(html);
  const body = doc.body;
  const h1s = body.querySelectorAll('h1');
  const h2s = body.querySelectorAll('h2');
  if (h1s.length <= 1 && h2s.length >= 2) {
    const title = h1s[0];
    if (title) {
      if (!meta.title) meta.title = lineText(title);
      let next = title.nextElementSibling;
      while (next && next.tagName === 'P' && !lineText(next)) next = next.nextElementSibling;
      const firstH2 = h2s[0];
      const after = next?.nextElementSibling;
      if (next && next.tagName === 'P' && (after === firstH2 || (after?.tagName === 'P' && !lineText(after) && after.nextElementSibling === firstH2))) {
        const line = lineText(next);
        if (line.length >= 2 && line.length <= 60) {
          if (!meta.author) meta.author = line.replace(BY_WORDS, '');
          next.remove();
        }
      }
      title.remove();
    }
    for (const h of h2s) {
      const h1 = doc.createElement('h1');
      h1.append(...h.childNodes);
      h.replaceWith(h1);
    }
    return bodyHTML(doc);
  }
  const first = body.firstElementChild;
  if (first?.tagName === 'H1') {
    const by = first.nextElementSibling;
    const line = by ? lineText(by) : '';
    if (by?.tagName === 'P' && BY_WORDS.test(line) && line.length <= 60) {
      let end = by.nextElementSibling;
      while (end && end.tagName === 'P' && /^\w+(?:\s\w+)?\s+by\s+/i.test(lineText(end))) end = end.nextElementSibling;
      if (end?.tagName === 'H1') {
        if (!meta.title) meta.title = lineText(first);
        if (!meta.author) meta.author = line.replace(BY_WORDS, '');
        const credits = [];
        for (let n = by.nextElementSibling; n !== end; n = n.nextElementSibling) credits.push(n);
        const contributors = credits.map((p) => /^(.*?)\s+by\s+(.*)$/i.exec(lineText(p))).filter(Boolean)
          .map((m) => ({ role: m[1], name: m[2] }));
        if (contributors.length) meta.contributors = contributors;
        credits.forEach((n) => n.remove());
        by.remove();
        first.remove();
        return bodyHTML(doc);
      }
    }
  }
  return html;
}
