// Text-message conversations in print: bubbles in the design's message
// style (filled, outlined, a rule beside them or none), the author's own
// messages at the right, contact names, times and status lines in small
// grey sans-serif, and no bubble ever split over two pages.
import { face, measure } from './faces.js';
import { fam } from './segments.js';
import { decodeEntities, runsFromHTML } from './runs.js';
import { words } from './words.js';
import { breakLines, drawLine } from './lines.js';
import { ensure } from './pages.js';

const plainText = (html) => decodeEntities(String(html ?? '').replace(/<[^>]*>/g, '')).trim();

/** The corner radius of a bubble: square, soft or round (at most half its height). */
export function bubbleRadius(corners, s, height) {
  if (corners === 'square') return 0.2 * s;
  if (corners === 'soft') return 0.45 * s;
  return Math.min(0.9 * s, height / 2);
}

/**
 * The look of one bubble in a message style: its fill (a grey, or the
 * style's colour when pictures print in colour), whether it is outlined
 * and whether its text is white; null when the style draws no bubble.
 */
export function bubbleLook(t, me, colour) {
  if (t.fill === 'color') {
    const white = me && /^#f{6}$/i.test(t.meText || '');
    const look = { fill: white ? 0.35 : me ? 0.8 : 0.9, outline: !me && Boolean(t.outlineThem), white };
    const rgb = me ? t.me : t.them;
    if (colour && rgb) look.rgbFill = rgb;
    return look;
  }
  if (t.fill === 'outline') return { fill: me ? 0.86 : 1, outline: true, white: false };
  return null;
}

/**
 * Lays out a conversation block: its messages, contact names, times and
 * status lines, with the design's message style.
 */
export function texts(E, el, b) {
  const t = E.style.textStyle || { fill: 'color', corners: 'round' };
  const colour = Boolean(E.model.colorImages);
  const s = 0.82 * E.size;
  const lineLead = 1.3 * s;
  const inset = 1.2 * E.size;
  const padding = t.fill === 'none' || !t.fill ? 0.15 * s : 0.6 * s;
  const sans = face(fam(E, 'sans'), false, false);
  const items = (b.items || []).filter((m) => m && typeof m === 'object');
  const isMessage = (m) => m.kind !== 'status' && m.kind !== 'time' && m.kind !== 'contact';
  let previous = null;
  const small = (text, size, gray, align, y) => {
    const w = measure(sans, text, size);
    const x = align === 'center' ? E.page.x + (E.colW - w) / 2 : align === 'right' ? E.page.x + E.colW - inset - w : E.page.x + inset;
    E.page.ops.push({ op: 'text', x, y, t: text, face: sans.key, size, gray });
  };

  E.y += 0.4 * E.lead;
  items.forEach((m, k) => {
    if (m.kind === 'time' || m.kind === 'status') {
      const ts = 0.88 * s;
      const text = plainText(m.html);
      if (m.kind === 'time') {
        E.y += 0.35 * s;
        ensure(E, 1.5 * ts + 2.4 * s, el);
        if (text) small(text, ts, 0.45, 'center', E.y + ts);
        E.y += 1.6 * ts;
      } else {
        E.y -= 0.2 * s;
        ensure(E, 1.5 * ts, el);
        if (text) small(text, ts, 0.45, previous?.kind === 'me' ? 'right' : 'left', E.y + ts);
        E.y += 1.7 * ts;
      }
      return;
    }
    if (m.kind === 'contact') {
      const cs = 0.85 * s;
      let text = plainText(m.html).replace(/\s*:\s*$/, '');
      if (!t.plainNames) text = text.toUpperCase();
      const next = items.slice(k + 1).find(isMessage);
      E.y += 0.5 * s;
      ensure(E, 1.4 * cs + 2.4 * s, el);
      if (text) small(text, cs, 0.4, next?.kind === 'me' ? 'right' : 'left', E.y + cs);
      E.y += 1.45 * cs;
      return;
    }
    const me = m.kind === 'me';
    const runs = runsFromHTML(m.html || '', t.mono ? { mono: true } : {});
    const list = words(E, runs, t.mono ? 'body' : 'sans', s);
    previous = m;
    if (!list.length) return;
    E.hyphOn = true;
    const align = me && t.rule ? 'right' : 'left';
    const lines = breakLines(E, list, { role: t.mono ? 'body' : 'sans', size: s, width: 0.72 * E.colW - 2 * padding, align });
    const textW = Math.max(...lines.map((line) => line.natural || 0));
    const w = textW + 2 * padding;
    const h = lines.length * lineLead + 1.2 * padding;
    ensure(E, h + 0.5 * s, el);
    const x = me ? E.page.x + E.colW - inset - w : E.page.x + inset;
    const top = E.y;
    const ops = E.page.ops;
    const look = bubbleLook(t, me, colour);
    if (look) {
      const r = t.fill === 'outline' ? (t.corners === 'square' ? 0.2 * s : Math.min(0.9 * s, h / 2)) : bubbleRadius(t.corners, s, h);
      const box = { op: 'rrect', x, y: top, w, h, r, fill: look.fill };
      if (look.rgbFill) box.rgbFill = look.rgbFill;
      if (!look.outline) box.noStroke = true;
      ops.push(box);
    }
    if (t.rule) {
      const rx = me ? x + w + 0.3 * s : x - 0.3 * s;
      ops.push({ op: 'line', x1: rx, y1: top + 0.3 * padding, x2: rx, y2: top + h - 0.3 * padding, w: 1 });
    }
    const from = ops.length;
    lines.forEach((line, i) => drawLine(E, ops, line, x + padding, top + 0.6 * padding + 0.78 * lineLead + i * lineLead, textW));
    if (look?.white) for (let i = from; i < ops.length; i++) if (ops[i].op === 'text') ops[i].rgb = '#ffffff';
    E.y = top + h + 0.45 * s;
  });
  E.y += 0.4 * E.lead;
}
