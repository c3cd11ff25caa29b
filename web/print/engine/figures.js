// Pictures in the text: sized by their class, framed by the design's photo
// frame, clipped for portraits, captioned, on a page of their own or with
// the text running beside them.
import { atTop, endsFull, ensure, limit, newPage, shiftOps } from './pages.js';
import { paragraph } from './paragraph.js';

const WIDTHS = [0.25, 0.45, 0.7, 1];

function frameOf(E, kind) {
  if (kind === 'photo') return E.style.photoFrame || { rule: 0, gap: 0 };
  if (kind === 'figure') return { rule: 0.5, gap: 0 };
  return { rule: 0, gap: 0 };
}

// A rectangle of four rules around a box.
function rectangle(ops, x, y, w, h, t) {
  ops.push(
    { op: 'line', x1: x, y1: y, x2: x + w, y2: y, w: t },
    { op: 'line', x1: x + w, y1: y, x2: x + w, y2: y + h, w: t },
    { op: 'line', x1: x + w, y1: y + h, x2: x, y2: y + h, w: t },
    { op: 'line', x1: x, y1: y + h, x2: x, y2: y, w: t },
  );
}

// The picture and its frame at (x, y), w × h.
function drawPicture(E, b, fig, x, y) {
  const { w, h, pic, clip, frame } = fig;
  const ops = E.page.ops;
  if (clip) {
    // The picture covers its box and is clipped to it.
    let iw = w;
    let ih = w / (pic.aspect || 1);
    if (ih < h) {
      ih = h;
      iw = h * (pic.aspect || 1);
    }
    const r = clip === 'circle' ? w / 2 : 0.08 * Math.min(w, h);
    ops.push({ op: 'image', key: b.src, x: x + (w - iw) / 2, y: y + (h - ih) / 2, w: iw, h: ih, clip: { shape: clip, x, y, w, h, r } });
  } else {
    ops.push({ op: 'image', key: b.src, x, y, w, h });
  }
  const t = frame.rule || 0;
  if (!t) return;
  const gap = frame.gap || 0;
  if (frame.rules) {
    ops.push({ op: 'line', x1: x, y1: y - gap, x2: x + w, y2: y - gap, w: t });
    ops.push({ op: 'line', x1: x, y1: y + h + gap, x2: x + w, y2: y + h + gap, w: t });
    return;
  }
  rectangle(ops, x - gap, y - gap, w + 2 * gap, h + 2 * gap, t);
  if (frame.double) rectangle(ops, x - 2.5, y - 2.5, w + 5, h + 5, t);
}

const bare = (url) => String(url).replace(/^[a-z][a-z0-9+.-]*:\/\//i, '').replace(/^www\./i, '').replace(/\/$/, '');
const esc = (s) => String(s).replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);

// The caption under a picture, `left` and `right` being insets in the column.
function caption(E, el, b, fig, left, right) {
  if (b.kind === 'qr' && b.qr) {
    const text = [b.caption, esc(bare(b.qr))].filter(Boolean).join(' · ');
    paragraph(E, text, el, { base: { sans: true }, scale: 0.72, align: 'center', indent: 0, left, right, noWidow: false });
    E.y += 0.4 * E.lead;
    return;
  }
  if (!b.caption) return;
  const cs = E.style.captionStyle || {};
  if (cs.rule) {
    const x = E.page.x + left;
    E.page.ops.push({ op: 'line', x1: x, y1: E.y, x2: x + fig.w, y2: E.y, w: 0.5 });
    E.y += 0.35 * E.lead;
  }
  const base = {};
  let scale = 0.85;
  if (cs.caps) {
    Object.assign(base, { sans: true, track: 0.08 });
    scale = 0.72;
  } else if (cs.smallcaps) base.smallcaps = true;
  else if (cs.sans) base.sans = true;
  else base.italic = true;
  paragraph(E, b.caption, el, {
    base, scale, upper: Boolean(cs.caps), align: cs.align || 'center', indent: 0, left, right, noWidow: false,
  });
}

/**
 * Sets a picture block; false when its picture is not in the picture map
 * (it is then left out).
 */
export function figure(E, el, b) {
  const pic = E.images[b.src];
  if (!pic) return false;
  const size = [1, 2, 3, 4].includes(b.size) ? b.size : 4;
  const kind = b.kind || 'photo';
  const frame = frameOf(E, kind);
  const pad = frame.double ? 3 : frame.rules ? 0 : frame.gap || 0;
  let w = Math.min(E.colW * WIDTHS[size - 1], E.colW - 2 * pad);
  const ownPage = size >= 3 && Boolean(b.page);
  const shape = E.style.portrait;
  const clip = kind === 'portrait' && (shape === 'circle' || shape === 'rounded') ? shape : null;
  let h = w / (clip === 'circle' ? 1 : pic.aspect || 1);
  if (kind === 'qr') {
    w = Math.min(E.colW, Math.max(62, w));
    h = w;
  }
  const capLines = b.caption || (kind === 'qr' && b.qr) ? 2 : 0;
  const most = (limit(E) - E.top) * (ownPage ? 0.85 : kind === 'portrait' ? 0.4 : 0.7) - capLines * E.lead;
  if (h > most && most > 0) {
    w *= most / h;
    h = most;
  }
  const fig = { w, h, pic, clip, frame };
  if (size <= 2 && !ownPage && (b.flow === 'left' || b.flow === 'right')) {
    wrapPicture(E, el, b, fig, pad, capLines);
    return true;
  }
  if (ownPage) {
    if (!atTop(E)) newPage(E, el);
    E.y = E.top + Math.max(0, (E.bottom - E.top - h - capLines * E.lead) / 2);
  } else {
    ensure(E, h + (1 + capLines) * E.lead, el);
    if (!atTop(E)) E.y += 0.5 * E.lead;
  }
  const x = E.page.x + (E.colW - w) / 2;
  const page = E.page;
  const from = page.ops.length;
  const top = E.y;
  drawPicture(E, b, fig, x, E.y);
  E.y += h + 0.4 * E.lead;
  const inset = (E.colW - w) / 2;
  caption(E, el, b, fig, b.kind === 'qr' ? 0 : inset, b.kind === 'qr' ? 0 : inset);
  E.y += 0.3 * E.lead;
  // Whatever follows begins on the next page.
  if (ownPage) E.y = E.bottom + 2 * E.lead;
  else if (E.page === page) (page.figures ||= []).push({ op: page.ops[from], from, to: page.ops.length, top });
  return true;
}

/** The most lines' room a page's figure may take round it. */
export const FIGURE_ROOM = 2;

/**
 * Pages whose text ends short of the foot (the lines that would fill them
 * were kept with the next page) while the chapter goes on, and that hold a
 * picture in the text: the room left, whole lines of it and at most
 * FIGURE_ROOM, is given to the space round the picture, as book
 * typesetters do, so the page ends on its foot. The text below the picture
 * moves down by the whole room and stays on the lines of the page; the
 * picture by half of it (none when it heads the page). Pages with notes,
 * asked to end early, or running long are left as they are.
 */
export function fillFigurePages(E) {
  for (let i = 0; i + 1 < E.pages.length; i++) {
    const page = E.pages[i];
    const next = E.pages[i + 1];
    if (!page.figures || page.fn.length || page.long || E.cuts?.has(i)) continue;
    if (next.blank || next.first || next.el !== page.el || endsFull(E, i)) continue;
    // The last picture still on the page as it was placed there.
    const fig = page.figures.filter((f) => page.ops[f.from] === f.op).pop();
    if (!fig || !page.ops.slice(fig.to).some((o) => o.op === 'text')) continue;
    const rows = Math.floor((E.bottom + 0.22 * E.lead + 0.5 - page.end) / E.lead);
    if (rows < 1 || rows > FIGURE_ROOM) continue;
    const room = rows * E.lead;
    const lift = fig.top <= E.top + 0.5 ? 0 : room / 2;
    shiftOps(page.ops, fig.from, lift);
    shiftOps(page.ops, fig.to, room - lift);
    page.end += room;
  }
}

// A small picture at one side with the following paragraphs running
// beside it.
function wrapPicture(E, el, b, fig, pad, capLines) {
  E.wrap = null;
  ensure(E, fig.h + 2 * pad + capLines * 0.9 * E.lead + E.lead, el);
  const right = b.flow === 'right';
  const top = E.y + pad;
  const x = right ? E.page.x + E.colW - fig.w - pad : E.page.x + pad;
  drawPicture(E, b, fig, x, top);
  E.y = top + fig.h + pad + 0.35 * E.lead;
  const left = x - E.page.x;
  caption(E, el, b, fig, left, E.colW - left - fig.w);
  E.wrap = { page: E.page, w: fig.w + 2 * pad + 0.9 * E.size, bottom: E.y + 0.3 * E.lead, right };
  E.y = top - pad;
}
