// Inline book markup: the one canonical form of a paragraph's contents, and
// the inert parsing every reader of book text goes through.
import { esc } from './text.js';

let inertDoc = null;

/**
 * Parses a fragment of markup inside a wrapping `div` of a document that has
 * no window: nothing in it loads and no script runs. Use it for every piece
 * of markup that did not come from the live editor.
 */
export function fragmentRoot(html) {
  if (!inertDoc) inertDoc = new DOMParser().parseFromString('<!doctype html><title></title>', 'text/html');
  const root = inertDoc.createElement('div');
  const s = String(html ?? '');
  const swapped = s.length > LONG_VALUE ? withoutLongData(s) : null;
  if (swapped) {
    root.innerHTML = swapped.html;
    if (putBackData(root, swapped.values)) return root;
  }
  root.innerHTML = s;
  return root;
}

// Pictures stored in the text are data addresses of megabytes, which the
// HTML tokenizer reads a character at a time: a book's worth took a tenth
// of a second to parse. They are parsed as short stand-ins and put back
// afterwards. Only values the parser would keep as written (no character
// references, carriage returns or NULs) are swapped.
const LONG_VALUE = 1024;
const STAND_IN = '\uE000data\uE000';
const NAME_BEFORE = /\s([a-z][a-z-]*)$/;

// The text with each long data value of an attribute written in double
// quotes replaced by a stand-in, and the values ({name, value}) in order;
// null when there is none. Found with indexOf: a pattern run over
// megabytes of picture data costs what the parser did.
function withoutLongData(s) {
  if (s.includes(STAND_IN)) return null;
  const values = [];
  let html = '';
  let from = 0;
  let at = s.indexOf('="data:');
  while (at >= 0) {
    const end = s.indexOf('"', at + 2);
    if (end < 0) break;
    const value = s.slice(at + 2, end);
    const name = value.length >= LONG_VALUE && !value.includes('&') && !value.includes('\r') && !value.includes('\0')
      ? NAME_BEFORE.exec(s.slice(Math.max(from, at - 64), at)) : null;
    if (name) {
      html += `${s.slice(from, at + 2)}${STAND_IN}${values.length}`;
      values.push({ name: name[1], value });
      from = end;
    }
    at = s.indexOf('="data:', end);
  }
  return values.length ? { html: html + s.slice(from), values } : null;
}

// Puts the swapped values back on their elements. False when some stand-in
// did not end up as an attribute (it was in text, a duplicate attribute or
// a template): the fragment is then parsed again as it was written.
function putBackData(root, values) {
  // The parser may copy an element (misnested formatting): a value can be
  // put back more than once.
  const restored = new Set();
  for (const name of new Set(values.map((v) => v.name))) {
    for (const el of root.querySelectorAll(`[${name}^="${STAND_IN}"]`)) {
      const k = Number(el.getAttribute(name).slice(STAND_IN.length));
      if (!(k >= 0 && k < values.length) || values[k].name !== name) return false;
      el.setAttribute(name, values[k].value);
      restored.add(k);
    }
  }
  return restored.size === values.length;
}

/**
 * Escapes text for element content the way the browser serialises it (the
 * editor stores its own serialisation): ampersands, angle brackets and
 * no-break spaces. Quotes stay as typed so plain text reads back unchanged.
 */
export function escText(text) {
  return String(text ?? '').replace(/[&<>\u00a0]/g, (c) =>
    c === '&' ? '&amp;' : c === '<' ? '&lt;' : c === '>' ? '&gt;' : '&nbsp;');
}

/** Runs of spaces, tabs and line breaks as one space (no-break spaces stay). */
export function collapseSpace(text) {
  return String(text ?? '').replace(/[ \t\n\r\f]+/g, ' ');
}

// Formats in nesting order from the inside out; the link comes last.
const FORMATS = ['em', 'strong', 'underline', 'strike', 'smallcaps', 'mono', 'sans', 'nohyph', 'sup', 'sub'];
const OPEN = {
  em: ['<em>', '</em>'],
  strong: ['<strong>', '</strong>'],
  underline: ['<span class="underline">', '</span>'],
  strike: ['<span class="strike">', '</span>'],
  smallcaps: ['<span class="smallcaps">', '</span>'],
  mono: ['<span class="mono">', '</span>'],
  sans: ['<span class="sans">', '</span>'],
  nohyph: ['<span class="nohyph">', '</span>'],
  sup: ['<sup>', '</sup>'],
  sub: ['<sub>', '</sub>'],
};
const CLASS_FORMATS = ['underline', 'strike', 'smallcaps', 'mono', 'sans', 'nohyph'];

// Pictures, media, scripts and styles never become text.
const DROPPED = new Set([
  'img', 'picture', 'svg', 'canvas', 'video', 'audio', 'iframe', 'object', 'embed',
  'script', 'noscript', 'template', 'style', 'title', 'meta', 'link',
]);

const WEB_HREF = /^(?:https?:|mailto:)/i;
const PRINT_MODES = new Set(['address', 'qr']);

function formatsOf(el) {
  const tag = el.localName;
  const cls = el.classList;
  const style = el.getAttribute('style') || '';
  const f = new Set();
  if (tag === 'em' || tag === 'i') f.add('em');
  if (tag === 'strong' || tag === 'b') f.add('strong');
  if (tag === 'u') f.add('underline');
  if (tag === 's' || tag === 'strike' || (tag === 'del' && !cls.contains('tc'))) f.add('strike');
  if (tag === 'sup') f.add('sup');
  else if (tag === 'sub') f.add('sub');
  for (const name of CLASS_FORMATS) if (cls.contains(name)) f.add(name);
  if (style) {
    if (/font-style\s*:\s*italic/i.test(style)) f.add('em');
    // An explicit normal setting undoes the tag: pasted documents wrap
    // whole passages in <b style="font-weight:normal">.
    else if (/font-style\s*:\s*normal/i.test(style)) f.delete('em');
    if (/font-weight\s*:\s*(?:bold|[6-9]00)\b/i.test(style)) f.add('strong');
    else if (/font-weight\s*:\s*(?:normal|[1-4]00)\b/i.test(style)) f.delete('strong');
    if (/text-decoration[\w-]*\s*:[^;]*underline/i.test(style)) f.add('underline');
    if (/text-decoration[\w-]*\s*:[^;]*line-through/i.test(style)) f.add('strike');
    if (/small-caps/i.test(style)) f.add('smallcaps');
  }
  return f;
}

// The opening tag of the link an `a` stands for, or '' when it links nowhere
// the book can keep.
function linkOpen(el) {
  const cls = el.classList;
  const target = el.getAttribute('data-target');
  if (cls.contains('internal-link') && target) return `<a class="internal-link" data-target="${esc(target)}">`;
  const ids = el.getAttribute('data-ids');
  if (cls.contains('store-link') && ids !== null) return `<a class="store-link" data-ids="${esc(ids)}">`;
  const href = (el.getAttribute('href') || '').trim();
  if (!WEB_HREF.test(href)) return '';
  const mode = el.getAttribute('data-print');
  return `<a href="${esc(href)}"${PRINT_MODES.has(mode) ? ` data-print="${mode}"` : ''}>`;
}

function markAttrs(el, names) {
  let out = '';
  for (const name of names) {
    const value = el.getAttribute(name);
    if (value !== null) out += ` ${name}="${esc(value)}"`;
  }
  return out;
}

// Tracked changes and comment spans, by review-mark mode: null when the node
// is an ordinary element, else the markup it stands for.
function reviewMark(el, opts, active) {
  const tag = el.localName;
  const tc = el.classList.contains('tc');
  const keep = opts.marks === 'keep';
  if (tag === 'del' && tc) {
    return keep ? `<del class="tc"${markAttrs(el, ['data-tc', 'data-at'])}>${childrenHTML(el, opts, active)}</del>` : '';
  }
  if (tag === 'ins' && tc) {
    const inner = childrenHTML(el, opts, active);
    return keep ? `<ins class="tc"${markAttrs(el, ['data-tc', 'data-at'])}>${inner}</ins>` : inner;
  }
  if (tag === 'span' && el.classList.contains('cmt')) {
    const inner = childrenHTML(el, opts, active);
    const id = el.getAttribute('data-cmt');
    const kept = keep || (opts.marks === 'paste' && id !== null && opts.comments
      && Object.prototype.hasOwnProperty.call(opts.comments, id));
    return kept ? `<span class="cmt"${markAttrs(el, ['data-cmt'])}>${inner}</span>` : inner;
  }
  return null;
}

function nodeHTML(node, opts, active) {
  if (node.nodeType === 3) return escText(collapseSpace(node.data));
  if (node.nodeType !== 1) return '';
  const el = node;
  const tag = el.localName;
  if (tag === 'br') return '<br/>';
  if (DROPPED.has(tag)) return '';
  if (tag === 'sup' && el.classList.contains('noteref') && el.hasAttribute('data-note')) {
    // The marker the editor shows inside is recomputed, never stored.
    return `<sup class="noteref" data-note="${esc(el.getAttribute('data-note'))}"></sup>`;
  }
  const mark = reviewMark(el, opts, active);
  if (mark !== null) return mark;

  const wanted = formatsOf(el);
  const added = FORMATS.filter((f) => wanted.has(f) && !active.has(f));
  const link = tag === 'a' && !active.has('a') ? linkOpen(el) : '';
  const inner = new Set(active);
  for (const f of added) inner.add(f);
  if (link) inner.add('a');
  let html = childrenHTML(el, opts, inner);
  if (html === '') return '';
  for (const f of added) html = OPEN[f][0] + html + OPEN[f][1];
  if (link) html = `${link}${html}</a>`;
  return html;
}

function childrenHTML(el, opts, active) {
  let out = '';
  for (const child of el.childNodes) out += nodeHTML(child, opts, active);
  return out;
}

/**
 * The canonical inline markup of a node's children: known formats in their
 * fixed nesting order, web, mail, internal and store links, note markers,
 * line breaks; every other element replaced by its content, pictures and
 * scripts dropped. `opts.marks` chooses how review marks are read: "normal"
 * (deletions dropped, insertions and comment spans unwrapped), "keep" (all
 * kept), or "paste" (comment spans kept when `opts.comments`, the book's
 * comments keyed by id, still holds their comment).
 */
export function inlineHTML(node, opts = {}) {
  return childrenHTML(node, opts, new Set());
}

/** The canonical inline markup of one node, the node itself included. */
export function inlineNodeHTML(node, opts = {}) {
  return nodeHTML(node, opts, new Set());
}
