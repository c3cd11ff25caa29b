// The text of an element: which blocks the edition shows, the role of each
// paragraph, and the HTML of every block kind.
import { PLATFORMS, TYPES } from '../book/types.js';
import { showsIn } from '../book/editions.js';
import { listBookHTML, listStart } from '../book/lists.js';
import { tableBookHTML } from '../book/tables.js';
import { isWebAddress, qrShort } from '../book/qr.js';
import { PARA_OPENINGS } from './style-seam.js';
import { openerHTML } from './opener.js';
import { attr, classes, text, xmlSafe } from './safe.js';

/** The edition a context renders: "print", a store key, or "ebook". */
export function editionOf(ctx) {
  return ctx.ebook === false ? 'print' : ctx.platform || 'ebook';
}

/**
 * The blocks an edition shows: blocks limited to other editions left out,
 * and page breaks turned into space breaks for stores whose ebooks do not
 * keep page breaks inside a chapter.
 */
export function shownBlocks(blocks, ctx) {
  const edition = editionOf(ctx);
  const pageBreaks = edition === 'print' || PLATFORMS[edition]?.pageBreaks !== false;
  const out = [];
  for (const block of blocks || []) {
    if (!block || !showsIn(block.include, edition)) continue;
    out.push(block.type === 'pagebreak' && !pageBreaks ? { type: 'space' } : block);
  }
  return out;
}

const isSpecialText = (special) => special === true || special === 'bibliography' || special === 'glossary';

/**
 * The role of each block: "first" for the paragraph that opens the text,
 * "after-break" for a paragraph after a scene break, page break or empty
 * line in body matter, "noindent" for one after any other break in the
 * flow (a picture, a subhead, a block followed by "continuation"), '' for
 * every other block. `body` says the element is body matter; `special` that
 * it is a bibliography or glossary, whose paragraphs take no role.
 */
export function paragraphRoles(blocks, body, special) {
  const plainText = isSpecialText(special);
  let first = true;
  let after = null;
  return (blocks || []).map((block) => {
    switch (block?.type) {
      case 'break':
      case 'pagebreak':
        after = 'break';
        return '';
      case 'space':
        after = body ? 'break' : 'plain';
        return '';
      case 'subhead':
      case 'image':
        after = 'plain';
        return '';
      case 'center':
        after = block.nextCont ? 'plain' : null;
        return '';
      case 'quote':
      case 'verse':
        // An opening quotation leaves the chapter opening to the paragraph after it.
        if (!(block.type === 'quote' && first)) first = false;
        after = first ? null : block.nextCont ? 'plain' : null;
        return '';
      case 'p': {
        if (plainText) return '';
        let role = '';
        if (first) {
          role = 'first';
          first = false;
        } else if (after === 'break' && body) role = 'after-break';
        else if (after) role = 'noindent';
        after = null;
        return role;
      }
      default:
        first = false;
        after = block?.nextCont ? 'plain' : null;
        return '';
    }
  });
}

const paragraphs = (items) => (items || []).map((html) => `<p>${html}</p>`).join('');
const unlink = (html) => String(html ?? '').replace(/<a\b[^>]*>|<\/a>/gi, '');

const KINDS = new Set(['photo', 'figure', 'portrait', 'free', 'cover', 'qr']);
const CALLOUTS = new Set(['note', 'tip', 'warning', 'plain']);
const CENTERS = new Set(['center', 'left', 'right']);
const NOTE_ALIGNS = new Set(['left', 'center', 'right', 'deep']);
const SENT_OR_RECEIVED = new Set(['me', 'them']);
const NOT_MESSAGES = new Set(['contact', 'status', 'time']);

function imageHTML(block, ctx) {
  if (block.kind === 'qr' && isWebAddress(block.qr)) {
    const caption = unlink(block.caption).trim();
    return `<p class="qr-link"><a href="${text(block.qr)}">${caption || text(qrShort(block.qr))}</a></p>`;
  }
  // The block reader has checked the picture; it is not read through again.
  if (typeof block.src !== 'string' || !block.src.startsWith('data:image/')) return '';
  const src = ctx.img(block.src);
  if (!src) return '';
  const size = [1, 2, 3, 4].includes(block.size) ? block.size : 4;
  const flow = size <= 2 && (block.flow === 'left' || block.flow === 'right') ? `flow-${block.flow}` : '';
  const cls = classes('inline-image', `kind-${KINDS.has(block.kind) ? block.kind : 'photo'}`, `size-${size}`, flow, size >= 3 && block.page && 'own-page');
  const caption = String(block.caption ?? '').trim();
  return `<figure class="${cls}"><img src="${attr(src)}" alt="${text(block.alt)}"/>`
    + (caption ? `<figcaption class="caption">${caption}</figcaption>` : '') + '</figure>';
}

// A contact line names the sender; the colon typed after the name goes.
const stripColon = (html) => html.replace(/\s*:\s*((?:<\/[a-z]+>)*)\s*$/i, '$1');

function textsHTML(block) {
  const items = block.items || [];
  const lines = items.map((m, k) => {
    if (m.kind === 'status') {
      let before = null;
      for (let j = k - 1; j >= 0 && !before; j--) if (SENT_OR_RECEIVED.has(items[j].kind)) before = items[j];
      return `<p class="${classes('msg-status', before?.kind === 'me' && 'right')}">${m.html}</p>`;
    }
    if (m.kind === 'time') return `<p class="msg-time">${m.html}</p>`;
    if (m.kind === 'contact') {
      const next = items.slice(k + 1).find((n) => !NOT_MESSAGES.has(n.kind));
      return `<p class="${classes('msg', 'contact', next?.kind === 'me' && 'right')}">${stripColon(m.html)}</p>`;
    }
    return `<p class="msg ${m.kind === 'me' ? 'me' : 'them'}">${m.html}</p>`;
  });
  return `<div class="${classes('texts', block.keep && 'keep')}">${lines.join('')}</div>`;
}

function paragraphHTML(block, role, w) {
  const { style, special } = w;
  if (special === 'bibliography') return `<p class="citation">${block.html}</p>`;
  if (special === 'glossary') return `<p class="glossary-entry">${block.html}</p>`;
  if (role === 'first') {
    const line = w.opening && PARA_OPENINGS[w.mode]?.lead === 'line';
    const html = w.opening ? openerHTML(block.html, w.mode, style.dropLines, style) : block.html;
    return `<p class="${classes('first', line && 'first-line')}">${html}</p>`;
  }
  if (role === 'after-break') {
    const mode = style.afterBreak || 'smallcaps';
    if (mode === 'indent') return `<p>${block.html}</p>`;
    if (PARA_OPENINGS[mode]?.lead === 'line') return `<p class="${classes('after-break', !style.accessible && 'first-line')}">${block.html}</p>`;
    return `<p class="after-break">${style.accessible ? block.html : openerHTML(block.html, mode, null, style)}</p>`;
  }
  if (role === 'noindent') return `<p class="noindent">${block.html}</p>`;
  return `<p>${block.html}</p>`;
}

function blockHTML(block, role, w) {
  const keep = block.keep && 'keep';
  switch (block.type) {
    case 'p': return paragraphHTML(block, role, w);
    case 'break': {
      const mark = w.ctx.ornament ? `<img class="ornament" src="${text(w.ctx.ornament)}" alt="* * *"/>` : '* * *';
      return `<div class="scene-break" role="separator">${mark}</div>`;
    }
    case 'space': return `<div class="${classes('space-break', !w.body && 'small')}" role="separator" aria-label="Scene break">&#160;</div>`;
    case 'pagebreak': return '<div class="page-break" role="separator">&#160;</div>';
    case 'subhead': {
      const level = Math.max(1, Math.min(5, Number(block.level) || 1));
      return `<h2 class="subhead level-${level}" id="${text(w.element?.id)}-sh${++w.subheads}">${block.html}</h2>`;
    }
    case 'image': return imageHTML(block, w.ctx);
    case 'list': return listBookHTML(block, listStart(block, w.ctx));
    case 'table': return tableBookHTML(block);
    case 'code': return `<pre class="${classes('code', keep)}">${text(block.text)}</pre>`;
    case 'callout': {
      const kind = CALLOUTS.has(block.kind) ? block.kind : 'note';
      const title = block.title ? `<p class="callout-title">${block.title}</p>` : '';
      return `<div class="${classes('callout', `callout-${kind}`, keep)}" role="note">${title}${paragraphs(block.items)}</div>`;
    }
    case 'texts': return textsHTML(block);
    case 'center': {
      const align = CENTERS.has(block.align) ? block.align : 'center';
      return `<div class="${classes('alignment-block', `align-${align}`, keep, block.inset && 'inset')}">${paragraphs(block.items)}</div>`;
    }
    case 'note': {
      const variant = block.variant === 2 || block.variant === 3 ? `note-v${block.variant}` : '';
      const aligns = block.aligns || [];
      const lines = (block.items || []).map((html, k) => `<p class="nal-${NOTE_ALIGNS.has(aligns[k]) ? aligns[k] : 'indent'}">${html}</p>`);
      return `<blockquote class="${classes('note', variant, keep)}">${lines.join('')}</blockquote>`;
    }
    case 'quote':
    case 'verse': {
      const attribution = block.attribution ? `<p class="attribution">— ${block.attribution}</p>` : '';
      return `<blockquote class="${classes(block.type, keep)}">${paragraphs(block.items)}${attribution}</blockquote>`;
    }
    default: return '';
  }
}

/**
 * The HTML of an element's text blocks (from `toBlocks`) for the edition of
 * the context, one block per line: the chapter opening applies to the
 * first paragraph of types that take it (not in accessible designs); the
 * book's opening (`opts.opener`) wins over the design's. Numbered lists
 * take their numbers from the context's running counter.
 */
export function bodyHTML(blocks, ctx, element) {
  const type = TYPES[element?.type] || {};
  const style = ctx.style || {};
  const shown = shownBlocks(blocks, ctx);
  const roles = paragraphRoles(shown, type.bodyMatter, type.special);
  const w = {
    ctx,
    element,
    style,
    body: Boolean(type.bodyMatter),
    special: type.special,
    mode: ctx.opts?.opener || style.opener || 'none',
    opening: Boolean(type.opening) && !style.accessible,
    subheads: 0,
  };
  const out = [];
  shown.forEach((block, i) => {
    const html = blockHTML(block, roles[i], w);
    if (html) out.push(html);
  });
  return xmlSafe(out.join('\n'));
}
