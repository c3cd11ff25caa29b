// Lists: reading them from markup, numbering them across a book, and
// writing their editor and book forms.
import { esc } from './text.js';
import { inlineNodeHTML } from './inline.js';

const LTYPES = new Set(['bullet', '1', 'a', 'A']);
const BOOK_CLASS = { A: 'l-upper', a: 'l-lower', 1: 'l-num' };

const isList = (node) => node.nodeType === 1 && (node.localName === 'ul' || node.localName === 'ol');

// An item's own markup: the `li` without the lists nested in it. Read node by
// node rather than from a copy, so a copy of live editor content never loads.
function itemHTML(li, opts) {
  let html = '';
  for (const child of li.childNodes) if (!isList(child)) html += inlineNodeHTML(child, opts);
  html = html.trim();
  return html === '<br/>' ? '' : html;
}

function attach(block, sub) {
  const last = block.items.length - 1;
  if (last < 0) {
    block.items.push('');
    block.subs.push(sub);
  } else if (!block.subs[last]) {
    block.subs[last] = sub;
  } else {
    const into = block.subs[last];
    into.items.push(...sub.items);
    into.subs.push(...sub.subs);
  }
}

/**
 * Reads a `ul` or `ol` into a list block. `items` holds each item's inline
 * markup and `subs` the nested list after each item (null when none); a
 * nested list without an item before it gets an empty one.
 */
export function parseList(el, opts = {}) {
  const ordered = el.localName === 'ol';
  const ltype = el.getAttribute('data-ltype');
  const block = {
    type: 'list',
    ordered,
    ltype: LTYPES.has(ltype) ? ltype : ordered ? '1' : 'bullet',
    items: [],
    subs: [],
    cont: el.getAttribute('data-cont') === '1',
    keep: el.getAttribute('data-keep') === '1',
    nextCont: el.getAttribute('data-next') === 'cont',
  };
  for (const child of el.children) {
    if (child.localName === 'li') {
      const html = itemHTML(child, opts);
      const nested = [...child.children].filter(isList);
      if (!html && !nested.length) continue;
      block.items.push(html);
      block.subs.push(null);
      for (const list of nested) attach(block, parseList(list, opts));
    } else if (isList(child)) {
      attach(block, parseList(child, opts));
    }
  }
  return block;
}

const numbered = (block) => block.ordered && block.ltype !== 'bullet';

/**
 * The number the first item of a list shows, moving the book's running
 * counter (`counter.listRun`, starting at 0) past the list. A list that
 * continues takes up after the counter; bullet lists leave it alone.
 */
export function listStart(block, counter) {
  if (!numbered(block)) return 1;
  const run = Number(counter.listRun) || 0;
  const first = block.cont ? run + 1 : 1;
  counter.listRun = first - 1 + block.items.length;
  return first;
}

// Blocks the reader takes as a whole, never looking for lists inside.
const WHOLE = 'blockquote, table, pre, figure, h1, h2, h3, h4, h5, h6, .callout, .texts, .note, .center';

// The lists the reader finds, in reading order: those at the top and those
// inside plain wrappers (a list in a list is part of it).
function readerLists(root, out = []) {
  for (const el of root.children) {
    if (isList(el)) out.push(el);
    else if (!el.matches(WHOLE) && el.firstElementChild) readerLists(el, out);
  }
  return out;
}

/**
 * Sets the `start` attribute of each numbered list the reader finds in the
 * editor (at the top or inside plain wrappers) from the counter before the
 * element: present only above 1.
 */
export function refreshListStarts(root, listRun) {
  const counter = { listRun: listRun || 0 };
  for (const el of readerLists(root)) {
    if (el.localName !== 'ol') continue;
    const block = parseList(el);
    const first = listStart(block, counter);
    if (numbered(block) && first > 1) {
      if (el.getAttribute('start') !== String(first)) el.setAttribute('start', String(first));
    } else if (el.hasAttribute('start')) {
      el.removeAttribute('start');
    }
  }
}

function listAttrs(block, start, depth) {
  const tag = block.ordered ? 'ol' : 'ul';
  const fallback = block.ordered ? '1' : 'bullet';
  let attrs = '';
  if (block.ltype && block.ltype !== fallback && LTYPES.has(block.ltype)) attrs += ` data-ltype="${esc(block.ltype)}"`;
  if (block.cont) attrs += ' data-cont="1"';
  if (block.keep) attrs += ' data-keep="1"';
  if (block.nextCont) attrs += ' data-next="cont"';
  if (depth === 0 && start > 1) attrs += ` start="${Number(start)}"`;
  return { tag, attrs };
}

/** The editor form of a list: `ul` or `ol` of `li`, nested lists inside the item they follow. */
export function listEditorHTML(block, start = 1, depth = 0) {
  const { tag, attrs } = listAttrs(block, start, depth);
  let out = `<${tag}${attrs}>`;
  block.items.forEach((item, i) => {
    const sub = block.subs && block.subs[i];
    out += `<li>${item || '<br/>'}${sub ? listEditorHTML(sub, 1, depth + 1) : ''}</li>`;
  });
  return `${out}</${tag}>`;
}

/** The book form of a list, with the classes the book stylesheet numbers by. */
export function listBookHTML(block, start = 1, depth = 0) {
  const tag = block.ordered ? 'ol' : 'ul';
  const classes = ['list', BOOK_CLASS[block.ltype] || 'l-bullet'];
  if (depth > 0) classes.push('sub');
  if (block.keep) classes.push('keep');
  let out = `<${tag} class="${classes.join(' ')}"${depth === 0 && start > 1 ? ` start="${Number(start)}"` : ''}>`;
  block.items.forEach((item, i) => {
    const sub = block.subs && block.subs[i];
    out += `<li>${item}${sub ? listBookHTML(sub, 1, depth + 1) : ''}</li>`;
  });
  return `${out}</${tag}>`;
}
