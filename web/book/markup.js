// The block reader and writer of book text. Every output reads a text through
// `toBlocks`; the editor and importers write the canonical form back with
// `blocksToEditorHTML`.
import { esc } from './text.js';
import { isImageDataURL } from './sanitize.js';
import { collapseSpace, escText, fragmentRoot, inlineHTML, inlineNodeHTML } from './inline.js';
import { listEditorHTML, listStart, parseList } from './lists.js';
import { parseTable, tableEditorHTML } from './tables.js';
import { cleanInclude } from './editions.js';
import { isWebAddress, qrAfterParagraph } from './qr.js';

const BLOCK_TAGS = new Set([
  'pre', 'p', 'div', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'li', 'blockquote', 'ul', 'ol',
  'hr', 'section', 'article', 'table', 'tr', 'td', 'figure',
]);
const HEADINGS = /^h[1-6]$/;
const CALLOUT_KINDS = new Set(['note', 'tip', 'warning', 'plain']);
const TEXT_KINDS = ['me', 'contact', 'status', 'time'];
const NOTE_ALIGNS = new Set(['left', 'center', 'right', 'deep']);
const BREAK_TEXT = /^\s*(?:[*#~•·⁂❦]\s*){1,5}$/u;
const LEADING_DASH = /^(?:—|–|--?)(?:\s|&nbsp;)*/;

const isElement = (node) => node.nodeType === 1;
const isBlockTag = (node) => isElement(node) && BLOCK_TAGS.has(node.localName);

/** True for a paragraph text that reads as a scene break: one to five marks such as * # ~ • · ⁂ ❦. */
export function isBreakText(text) {
  return BREAK_TEXT.test(String(text ?? ''));
}

/** True when a node shows no text other than white space and no picture. */
export function isEmptyBlock(node) {
  if (node.nodeType === 3) return !node.data.trim();
  if (!isElement(node)) return true;
  if (node.localName === 'img' || node.querySelector('img')) return false;
  return !node.textContent.trim();
}

// An inline element that wraps blocks (pasted documents wrap everything in a
// `b` or `span`) is read as the blocks it holds.
function wrapsBlocks(node) {
  return isElement(node) && !BLOCK_TAGS.has(node.localName) && node.localName !== 'img'
    && [...node.children].some((c) => isBlockTag(c) || wrapsBlocks(c));
}

function hasBlockChildren(el) {
  return [...el.children].some((c) => isBlockTag(c) || wrapsBlocks(c));
}

const keepFields = (el) => ({
  keep: el.getAttribute('data-keep') === '1',
  nextCont: el.getAttribute('data-next') === 'cont',
});

function imageBlock(img, fields = {}) {
  const src = (img.getAttribute('src') || '').trim();
  if (!isImageDataURL(src)) return null;
  return { type: 'image', src, alt: img.getAttribute('alt') || '', kind: '', size: 0, flow: '', page: false, qr: '', ...fields };
}

function figureBlock(figure, img, opts) {
  const size = Number(figure.getAttribute('data-size'));
  const flow = figure.getAttribute('data-flow');
  const fields = {
    kind: figure.getAttribute('data-kind') || '',
    size: size >= 1 && size <= 4 && Number.isInteger(size) ? size : 0,
    flow: flow === 'left' || flow === 'right' ? flow : '',
    page: figure.getAttribute('data-page') === '1',
  };
  const include = cleanInclude(figure.getAttribute('data-include'));
  if (include) fields.include = include;
  const qr = (figure.getAttribute('data-qr') || '').trim();
  if (isWebAddress(qr)) fields.qr = qr;
  const caption = [...figure.children].find((c) => c.localName === 'figcaption');
  if (caption) fields.caption = inlineHTML(caption, opts).trim();
  return imageBlock(img, fields);
}

function stripDash(html) {
  return html.replace(LEADING_DASH, '');
}

/**
 * The paragraphs of a container: its inline markup when it holds no blocks,
 * else the paragraphs of its blocks (attribution lines skipped) and of the
 * loose content between them.
 */
function containerItems(el, opts, skip = () => false) {
  if (!hasBlockChildren(el)) {
    const html = inlineHTML(el, opts).trim();
    return html ? [html] : [];
  }
  const items = [];
  let run = '';
  const flush = () => {
    const html = run.trim();
    if (html) items.push(html);
    run = '';
  };
  for (const child of el.childNodes) {
    if (isBlockTag(child) || wrapsBlocks(child)) {
      flush();
      if (!child.classList.contains('attribution') && !skip(child)) items.push(...containerItems(child, opts));
    } else {
      run += inlineNodeHTML(child, opts);
    }
  }
  flush();
  return items;
}

function directP(el) {
  return [...el.children].filter((c) => c.localName === 'p');
}

function codeText(pre) {
  let text = '';
  const walk = (node) => {
    for (const child of node.childNodes) {
      if (child.nodeType === 3) text += child.data;
      else if (!isElement(child)) continue;
      else if (child.localName === 'br') text += '\n';
      else if (child.localName === 'div' || child.localName === 'p') {
        text += '\n';
        walk(child);
      } else walk(child);
    }
  };
  walk(pre);
  return text.replace(/^\n/, '').replace(/\n$/, '');
}

function calloutBlock(el, opts) {
  const kind = el.getAttribute('data-kind');
  const titleEl = directP(el).find((p) => p.classList.contains('callout-title'));
  const items = containerItems(el, opts, (c) => c === titleEl).filter((h) => h !== '<br/>');
  return {
    type: 'callout',
    kind: CALLOUT_KINDS.has(kind) ? kind : 'note',
    title: titleEl ? inlineHTML(titleEl, opts).trim() : '',
    items,
    ...keepFields(el),
  };
}

function textsBlock(el, opts) {
  const items = [];
  for (const p of el.querySelectorAll('p')) {
    const html = inlineHTML(p, opts).trim();
    if (!html.replace(/<br\/>/g, '').trim()) continue;
    const kind = TEXT_KINDS.find((k) => p.classList.contains(k)) || 'them';
    items.push({ kind, html });
  }
  return { type: 'texts', items, ...keepFields(el) };
}

function noteBlock(el, opts) {
  const variant = Number(el.getAttribute('data-variant'));
  const block = { type: 'note', items: [], aligns: [], variant: variant === 2 || variant === 3 ? variant : 1, ...keepFields(el) };
  const loose = [...el.childNodes].some((n) => n.nodeType === 3 && n.data.trim());
  const kids = [...el.children];
  if (kids.length && !loose && kids.every((c) => c.localName === 'p')) {
    for (const p of kids) {
      const align = p.getAttribute('data-nal');
      const html = inlineHTML(p, opts).trim();
      // An empty paragraph shows nothing; an empty line holds a <br>.
      if (!html) continue;
      block.items.push(html);
      block.aligns.push(NOTE_ALIGNS.has(align) ? align : '');
    }
  } else {
    block.items = containerItems(el, opts);
    block.aligns = block.items.map(() => '');
  }
  return block;
}

function centerBlock(el, opts) {
  const cls = el.classList;
  const block = {
    type: 'center',
    align: cls.contains('left') ? 'left' : cls.contains('right') ? 'right' : 'center',
    items: containerItems(el, opts),
    inset: el.getAttribute('data-inset') === '1',
    keepNext: el.getAttribute('data-keepnext') === '1',
    ...keepFields(el),
  };
  const include = cleanInclude(el.getAttribute('data-include'));
  if (include) block.include = include;
  return block;
}

function quoteBlock(el, opts) {
  const attr = [...el.children].find((c) => c.classList.contains('attribution'));
  return {
    type: el.classList.contains('verse') ? 'verse' : 'quote',
    items: containerItems(el, opts),
    attribution: attr ? stripDash(inlineHTML(attr, opts).trim()) : '',
    ...keepFields(el),
  };
}

// A paragraph's blocks: a space, a scene break, or the paragraph followed by
// what print adds for its links.
function pushParagraph(html, text, out) {
  if (html === '' || html === '<br/>') {
    out.push({ type: 'space' });
  } else if (isBreakText(text)) {
    out.push({ type: 'break' });
  } else {
    out.push({ type: 'p', html });
    qrAfterParagraph(html, out);
  }
}

function readElement(el, out, opts) {
  const tag = el.localName;
  const cls = el.classList;
  if (tag === 'img') {
    const block = imageBlock(el);
    if (block) out.push(block);
    return;
  }
  if (tag === 'figure') {
    const img = el.querySelector('img');
    if (img) {
      const block = figureBlock(el, img, opts);
      if (block) out.push(block);
      return;
    }
  }
  if (el.querySelector('img') && !el.textContent.trim()) {
    // One block per picture, so none of them is lost.
    for (const img of el.querySelectorAll('img')) {
      const block = imageBlock(img);
      if (block) out.push(block);
    }
    return;
  }
  if (tag === 'hr') {
    out.push({ type: cls.contains('page-break') ? 'pagebreak' : 'break' });
    return;
  }
  if (HEADINGS.test(tag)) {
    const html = inlineHTML(el, opts).trim();
    if (html) {
      const n = Number(tag[1]);
      out.push({ type: 'subhead', level: Math.max(1, Math.min(5, n - 1)), html });
      return;
    }
  }
  if (tag === 'blockquote') {
    out.push(quoteBlock(el, opts));
    return;
  }
  if (tag === 'ul' || tag === 'ol') {
    const block = parseList(el, opts);
    if (block.items.length) out.push(block);
    return;
  }
  if (tag === 'table') {
    const block = parseTable(el, opts);
    if (block.rows.length) out.push(block);
    return;
  }
  if (tag === 'pre') {
    out.push({ type: 'code', text: codeText(el), ...keepFields(el) });
    return;
  }
  const styled = cls.contains('callout') ? calloutBlock : cls.contains('texts') ? textsBlock
    : cls.contains('note') ? noteBlock : cls.contains('center') ? centerBlock : null;
  if (styled) {
    out.push(styled(el, opts));
    return;
  }
  if (tag === 'p' && cls.contains('attribution')) {
    const html = stripDash(inlineHTML(el, opts).trim());
    const prev = out[out.length - 1];
    if (prev && (prev.type === 'quote' || prev.type === 'verse') && !prev.attribution) prev.attribution = html;
    else if (html) pushParagraph(html, el.textContent, out);
    return;
  }
  if (hasBlockChildren(el)) {
    walk(el, out, opts);
    return;
  }
  const html = isEmptyBlock(el) ? '' : inlineHTML(el, opts).trim();
  pushParagraph(html, el.textContent, out);
}

function walk(parent, out, opts) {
  let run = '';
  const flush = () => {
    const html = run.trim();
    run = '';
    // Loose text is read like a paragraph of its own, so that writing it
    // back as one reads the same again.
    if (fragmentText(html).trim()) pushParagraph(html, fragmentText(html), out);
  };
  for (const node of parent.childNodes) {
    if (node.nodeType === 3) {
      run += escText(collapseSpace(node.data));
      continue;
    }
    if (!isElement(node)) continue;
    if (node.classList.contains('editor-hint')) continue;
    if (node.localName === 'p' && node.hasAttribute('data-edge') && isEmptyBlock(node)) continue;
    if (wrapsBlocks(node)) {
      flush();
      walk(node, out, opts);
      continue;
    }
    if (!isBlockTag(node) && node.localName !== 'img') {
      run += inlineNodeHTML(node, opts);
      continue;
    }
    flush();
    const from = out.length;
    readElement(node, out, opts);
    const include = cleanInclude(node.getAttribute('data-include'));
    if (include) for (let i = from; i < out.length; i++) if (!out[i].include) out[i].include = include;
  }
  flush();
}

function fragmentText(html) {
  return html.includes('<') || html.includes('&') ? fragmentRoot(html).textContent : html;
}

/**
 * Reads a fragment of book markup into blocks (paragraphs, spaces, breaks,
 * subheads, quotes, lists, tables, code, callouts, text conversations, notes,
 * centred passages, pictures). Whatever carries no meaning in book markup is
 * unwrapped to its text. `opts.marks` and `opts.comments` choose how review
 * marks are read, as for `inlineHTML`.
 */
export function toBlocks(html, opts = {}) {
  const out = [];
  walk(fragmentRoot(html), out, opts);
  return tidyBreaks(out.filter((b) => !Array.isArray(b.items) || b.items.length
    || (b.type === 'callout' && b.title)));
}

/**
 * Removes redundant spaces: a space first, after another space or after a
 * break; a break after a space takes its place; spaces at the end go.
 */
export function tidyBreaks(blocks) {
  const out = [];
  for (const block of blocks) {
    const prev = out[out.length - 1];
    if (block.type === 'space') {
      if (!prev || prev.type === 'space' || prev.type === 'break' || prev.type === 'pagebreak') continue;
    } else if ((block.type === 'break' || block.type === 'pagebreak') && prev && prev.type === 'space') {
      out.pop();
    }
    out.push(block);
  }
  while (out.length && out[out.length - 1].type === 'space') out.pop();
  return out;
}

/**
 * Blocks from plain text: one paragraph per non-blank line, scene break
 * marks as breaks, and an empty line where two or more blank lines stand
 * between paragraphs.
 */
export function plainTextBlocks(text) {
  const out = [];
  let blanks = 0;
  for (const line of String(text ?? '').split(/\r\n|\r|\n/)) {
    const t = line.trim();
    if (!t) {
      blanks++;
      continue;
    }
    if (blanks >= 2 && out.length) out.push({ type: 'space' });
    blanks = 0;
    out.push(isBreakText(t) ? { type: 'break' } : { type: 'p', html: escText(t.replace(/[ \t]+/g, ' ')) });
  }
  return tidyBreaks(out);
}

function blockAttrs(block) {
  return (block.keep ? ' data-keep="1"' : '') + (block.nextCont ? ' data-next="cont"' : '');
}

const paras = (items, attr = () => '') => items.map((h, i) => `<p${attr(i)}>${h || '<br/>'}</p>`).join('');

function imageHTML(block) {
  if (!isImageDataURL(block.src)) return '';
  let attrs = '';
  if (block.kind) attrs += ` data-kind="${esc(block.kind)}"`;
  if (block.size) attrs += ` data-size="${esc(block.size)}"`;
  if (block.flow) attrs += ` data-flow="${esc(block.flow)}"`;
  if (block.page) attrs += ' data-page="1"';
  if (block.include) attrs += ` data-include="${esc(block.include)}"`;
  if (block.qr && isWebAddress(block.qr)) attrs += ` data-qr="${esc(block.qr)}"`;
  const cls = block.kind === 'qr' ? 'image qr' : 'image';
  const caption = block.caption === undefined || block.caption === null ? ''
    : `<figcaption contenteditable="true">${block.caption}</figcaption>`;
  return `<figure class="${cls}" contenteditable="false"${attrs}><img src="${esc(block.src)}" alt="${esc(block.alt || '')}"/>${caption}</figure>`;
}

function codeHTML(block) {
  const text = String(block.text ?? '');
  if (!text) return '<br/>';
  // The parser drops one line break after <pre>, the reader one at each end.
  return (text.startsWith('\n') ? '\n\n' : '') + escText(text) + (text.endsWith('\n') ? '\n' : '');
}

function bareBlockHTML(block) {
  const attrs = blockAttrs(block);
  switch (block.type) {
    case 'space': return '<p><br/></p>';
    case 'break': return '<hr/>';
    case 'pagebreak': return '<hr class="page-break"/>';
    case 'subhead': {
      const level = Math.max(1, Math.min(5, Number(block.level) || 1)) + 1;
      return `<h${level} class="subhead">${block.html}</h${level}>`;
    }
    case 'quote':
    case 'verse': {
      const cls = block.type === 'verse' ? ' class="verse"' : '';
      const attribution = block.attribution ? `<p class="attribution">${block.attribution}</p>` : '';
      return `<blockquote${cls}${attrs}>${paras(block.items)}${attribution}</blockquote>`;
    }
    case 'list': return listEditorHTML(block);
    case 'table': return tableEditorHTML(block);
    case 'code': return `<pre class="code"${attrs}>${codeHTML(block)}</pre>`;
    case 'callout': {
      const kind = CALLOUT_KINDS.has(block.kind) ? block.kind : 'note';
      const title = block.title ? `<p class="callout-title">${block.title}</p>` : '';
      const items = block.items.length ? paras(block.items) : '<p><br/></p>';
      return `<div class="callout" data-kind="${kind}"${attrs}>${title}${items}</div>`;
    }
    case 'texts': {
      const lines = block.items.map((m) => `<p class="${TEXT_KINDS.includes(m.kind) ? m.kind : 'them'}">${m.html}</p>`);
      return `<div class="texts"${attrs}>${lines.join('')}</div>`;
    }
    case 'note': {
      const variant = block.variant === 2 || block.variant === 3 ? ` data-variant="${block.variant}"` : '';
      const aligns = block.aligns || [];
      const nal = (i) => (NOTE_ALIGNS.has(aligns[i]) ? ` data-nal="${aligns[i]}"` : '');
      return `<div class="note"${variant}${attrs}>${paras(block.items, nal)}</div>`;
    }
    case 'center': {
      const cls = block.align === 'left' || block.align === 'right' ? ` ${block.align}` : '';
      let extra = '';
      if (block.inset) extra += ' data-inset="1"';
      if (block.keepNext) extra += ' data-keepnext="1"';
      if (block.include) extra += ` data-include="${esc(block.include)}"`;
      return `<div class="center${cls}"${extra}${attrs}>${paras(block.items)}</div>`;
    }
    case 'image': return imageHTML(block);
    default: return `<p>${block.html || '<br/>'}</p>`;
  }
}

/**
 * One block in its canonical editor form, with `data-include` on its first
 * element when the block is limited to some editions. QR pictures that a
 * link adds for print are not written: the link makes them again.
 */
export function blockEditorHTML(block) {
  if (!block || block.linkQr) return '';
  const html = bareBlockHTML(block);
  const include = cleanInclude(block.include);
  if (!include || !html.startsWith('<') || /^<[a-z0-9]+\b[^>]*\sdata-include=/i.test(html)) return html;
  return html.replace(/^<([a-z0-9]+)/i, `<$1 data-include="${esc(include)}"`);
}

/** Blocks in their canonical editor form. */
export function blocksToEditorHTML(blocks) {
  return (blocks || []).map(blockEditorHTML).join('');
}

/**
 * The list counter before an element, from the markup of the elements before
 * it in reading order: what the editor needs to number the lists it shows.
 */
export function computeListRunBefore(texts) {
  const counter = { listRun: 0 };
  for (const html of texts || []) {
    if (typeof html !== 'string' || !/<ol[\s>]/i.test(html)) continue;
    for (const block of toBlocks(html)) if (block.type === 'list') listStart(block, counter);
  }
  return counter.listRun;
}

const SPACED = new Set(['p', 'li', 'h2', 'h3', 'h4', 'h5', 'h6', 'td', 'th', 'figcaption']);

/**
 * Line breaks in the text nodes of a text just loaded into the editor are
 * stray formatting of the stored markup: inside a line they become spaces,
 * elsewhere they go. Code keeps them.
 */
export function collapseStrayNewlines(root) {
  const doc = root.ownerDocument;
  const walker = doc.createTreeWalker(root, 4);
  const nodes = [];
  while (walker.nextNode()) nodes.push(walker.currentNode);
  for (const node of nodes) {
    if (!/[\r\n]/.test(node.data)) continue;
    let inLine = false;
    let inPre = false;
    for (let el = node.parentNode; el; el = el.parentNode) {
      if (el.localName === 'pre') inPre = true;
      if (SPACED.has(el.localName)) inLine = true;
      if (el === root) break;
    }
    if (inPre) continue;
    node.data = inLine ? node.data.replace(/[ \t]*[\r\n]+[ \t]*/g, ' ') : node.data.replace(/[\r\n]+/g, '');
  }
}

const INVISIBLE_LEAD = new Set(['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'div', 'blockquote']);
const SHOWS = 'br, img, hr, svg, figure, table, input, iframe, video';

/**
 * Removes leading lines of a text just loaded into the editor that show
 * nothing, keeping at least one element, then leading white space.
 */
export function dropInvisibleLeadingLines(root) {
  for (;;) {
    let first = root.firstChild;
    while (first && first.nodeType === 3 && !first.data.trim()) first = first.nextSibling;
    if (!first || !isElement(first) || !INVISIBLE_LEAD.has(first.localName)) break;
    if (first.textContent.trim() || first.querySelector(SHOWS) || !first.nextElementSibling) break;
    first.remove();
  }
  while (root.firstChild && root.firstChild.nodeType === 3 && !root.firstChild.data.trim()) root.firstChild.remove();
}
