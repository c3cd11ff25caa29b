// What an element opens with: a chapter heading composed from the design's
// heading settings, or one of the display pages with a layout of their own
// (half title, title page, part and volume pages, full-page pictures, the
// contents page), and the placement of dedications, epigraphs and the
// copyright page.
import { face, measure } from './faces.js';
import { fam } from './segments.js';
import { breakLines, drawLine } from './lines.js';
import { runsFromHTML } from './runs.js';
import { words } from './words.js';
import { ensure, newPage, shiftOps } from './pages.js';
import { centerText, paragraph } from './paragraph.js';
import { beginElement, fillBox, fullPicture, imageBox } from './begin.js';
import { blocks, clearWrap, ruleColor } from './blocks.js';

const ALIGNS = new Set(['left', 'right', 'center']);
const area = (E) => E.bottom - E.top;

/** A centred rule of a width at the position. */
export function rule(E, width, thickness = 0.6, rgb) {
  const x = E.page.x + (E.colW - width) / 2;
  const op = { op: 'line', x1: x, y1: E.y, x2: x + width, y2: E.y, w: thickness };
  if (rgb) op.rgb = rgb;
  E.page.ops.push(op);
}

/** A 0.9 pt rule of a width at the position, aligned in the column. */
export function ruleAt(E, width, align, rgb) {
  const x = align === 'left' ? E.page.x : align === 'right' ? E.page.x + E.colW - width : E.page.x + (E.colW - width) / 2;
  const op = { op: 'line', x1: x, y1: E.y, x2: x + width, y2: E.y, w: 0.9 };
  if (rgb) op.rgb = rgb;
  E.page.ops.push(op);
}

// A picture of a given width at the position, aligned; the position moves below it.
function placeImage(E, key, w, h, align, gapAfter) {
  const x = align === 'left' ? E.page.x : align === 'right' ? E.page.x + E.colW - w : E.page.x + (E.colW - w) / 2;
  E.page.ops.push({ op: 'image', key, x, y: E.y, w, h });
  E.y += h + gapAfter;
}

/** A heading picture: the design's share of the column wide, at most a third of the text area high. */
export function headImage(E, key, align, gapAfter) {
  const pic = E.images[key];
  if (!pic) return;
  let w = E.colW * (E.style.headImgSize || 0.6);
  let h = w / (pic.aspect || 1);
  if (h > 0.34 * area(E)) {
    h = 0.34 * area(E);
    w = h * (pic.aspect || 1);
  }
  placeImage(E, key, w, h, align, gapAfter);
}

/** The design's ornament in a heading, in a band of 1.15 × the text size × its size. */
export function headOrnament(E, align, gapAfter) {
  const pic = E.images.ornament;
  if (!pic) return;
  const band = E.size * 1.15 * (E.style.ornamentSize || 1);
  let h = band;
  let w = h * (pic.aspect || 1);
  if (w > E.colW) {
    w = E.colW;
    h = w / (pic.aspect || 1);
  }
  const x = align === 'left' ? E.page.x : align === 'right' ? E.page.x + E.colW - w : E.page.x + (E.colW - w) / 2;
  E.page.ops.push({ op: 'image', key: 'ornament', x, y: E.y + (band - h) / 2, w, h });
  E.y += band + gapAfter;
}

// The width of a display text as it is set: tracked capitals add 0.14 em a character.
function textWidth(E, text, role, size, { bold = false, italic = false, track = 0 } = {}) {
  const f = face(fam(E, role), bold, italic);
  return measure(f, text, size) + track * size * [...text].length;
}

// Sets one line of text centred on x, baseline y.
function textAt(E, text, opts, cx, baseline) {
  const run = { text };
  if (opts.bold) run.bold = true;
  if (opts.italic) run.italic = true;
  if (opts.smallcaps) run.smallcaps = true;
  if (opts.track) run.track = opts.track;
  const list = words(E, [run], opts.role || 'head', opts.size);
  const hyph = E.hyphOn;
  E.hyphOn = false;
  const [line] = breakLines(E, list, { role: opts.role || 'head', size: opts.size, width: 1e6, align: 'left', track: opts.track || 0 });
  E.hyphOn = hyph;
  if (!line) return;
  const from = E.page.ops.length;
  drawLine(E, E.page.ops, line, cx - line.natural / 2, baseline, 1e6);
  if (opts.rgb) for (let i = from; i < E.page.ops.length; i++) E.page.ops[i].rgb = opts.rgb;
}

// The split heading: label at the left, title at the right on one line
// when they fit, over a rule.
function splitHeading(E, el, h) {
  const st = E.style;
  const size = E.size;
  const ls = size * (st.numSize || 1);
  const small = 0.55 * ls;
  const lead = 1.25 * ls;
  const color = ruleColor(E);
  ensure(E, lead + 1.5 * size, el);
  const label = String(h.label || '').toUpperCase();
  const title = String(h.title || '').toUpperCase();
  const bold = (st.numWeight || 400) >= 600;
  const labelW = label ? textWidth(E, label, 'num', ls, { bold, track: 0.03 }) : 0;
  const titleW = title ? textWidth(E, title, 'num', small, { track: 0.16 }) : 0;
  const beside = labelW + 0.5 * ls + titleW <= E.colW;
  const top = E.y;
  if (label) centerText(E, label, el, { size: ls, role: 'num', upper: true, track: 0.03, bold, align: 'left', leadFactor: 1.25 });
  if (title) {
    if (beside && label) {
      const afterLabel = E.y;
      E.y = top;
      centerText(E, title, el, { size: small, role: 'num', upper: true, track: 0.16, align: 'right', leadFactor: lead / small, rgb: color });
      E.y = Math.max(E.y, afterLabel);
    } else {
      E.y += 0.05 * ls;
      centerText(E, title, el, { size: small, role: 'num', upper: true, track: 0.16, align: 'left', leadFactor: 1.35, rgb: color });
    }
  }
  E.y += 0.12 * ls;
  const op = { op: 'line', x1: E.page.x, y1: E.y, x2: E.page.x + E.colW, y2: E.y, w: 1.1 };
  if (color) op.rgb = color;
  E.page.ops.push(op);
  E.y += 1.1 * size;
}

// The chapter label with its frame, flanking rules or rule below.
function chapterLabel(E, el, h, align, scale) {
  const st = E.style;
  const size = E.size;
  const color = ruleColor(E);
  const numSize = st.numSize || 1;
  const big = numSize > 1.5;
  const ls = size * numSize * (big ? 1 : 1.05) * scale;
  const kase = st.numCase || '';
  const upper = kase === 'upper' || (kase !== 'smallcaps' && kase !== 'none' && st.number === 'chapter-word');
  const smallcaps = kase === 'smallcaps';
  const text = smallcaps ? String(h.label).toLowerCase() : String(h.label);
  const bold = (st.numWeight || 400) >= 600;
  const italic = st.numStyle === 'italic';
  const leadFactor = big ? 1.1 : 1.6;
  const shown = upper ? text.toUpperCase() : text;
  const tw = measure(face(fam(E, 'num'), bold, italic), shown, ls) + (upper ? 0.14 * ls * [...shown].length : 0);
  if (st.numFrame) {
    const kind = st.numFrame === 'circle' || st.numFrame === 'diamond' ? st.numFrame : 'square';
    const r = Math.max(tw, 0.7 * ls) / 2 + ls * (kind === 'diamond' ? 0.75 : 0.5);
    ensure(E, 2 * r + size, el);
    const cx = align === 'left' ? E.page.x + r : align === 'right' ? E.page.x + E.colW - r : E.page.x + E.colW / 2;
    const cy = E.y + r;
    const shape = { op: 'shape', kind, cx, cy, r, w: 1.1 };
    if (color) shape.rgb = color;
    E.page.ops.push(shape);
    textAt(E, shown, { size: ls, role: 'num', bold, italic, smallcaps, track: upper ? 0.14 : 0, rgb: st.numColor ? color : undefined }, cx, cy + 0.34 * ls);
    E.y += 2 * r;
    if (st.numRule) {
      E.y += 0.45 * size;
      ruleAt(E, Math.max(3.2 * size, 2 * r + 1.4 * size), align, color);
      E.y += 0.9 * size;
    }
  } else {
    const page = E.page;
    const top = E.y;
    const from = page.ops.length;
    centerText(E, text, el, { size: ls, role: 'num', upper, smallcaps, bold, italic, align, leadFactor });
    const stayed = E.page === page;
    const mine = stayed ? page.ops.slice(from) : [];
    if (st.numFlank && stayed && mine.length) {
      const L = Math.min(3.4 * size, (E.colW - tw) / 2 - 0.6 * ls - 2);
      if (L > 0.4 * ls) {
        const gap = 0.6 * ls;
        const shift = align === 'left' ? L + gap : align === 'right' ? -(L + gap) : 0;
        for (const o of mine) o.x += shift;
        const x0 = Math.min(...mine.map((o) => o.x));
        const y = top + ls * leadFactor * 0.8 - 0.3 * ls;
        for (const [a, b] of [[x0 - gap - L, x0 - gap], [x0 + tw + gap, x0 + tw + gap + L]]) {
          const op = { op: 'line', x1: a, y1: y, x2: b, y2: y, w: 0.7 };
          if (color) op.rgb = color;
          page.ops.push(op);
        }
      }
    }
    if (st.numRule) {
      E.y += 0.15 * size;
      ruleAt(E, 3.2 * size, align, color);
      E.y += 0.9 * size;
    }
    if (st.numColor && color && stayed) for (const o of mine) if (o.op === 'text') o.rgb = color;
  }
  E.y += 0.4 * size;
}

/**
 * Sets a chapter heading: sinkage, heading picture and ornament, the rule
 * on top, the label (framed, flanked or ruled), the title between rules,
 * subtitle and author, and the space below it.
 */
export function chapterHead(E, el) {
  const st = E.style;
  const own = el.headOwn || {};
  const h = el.head || {};
  const size = E.size;
  const scale = own.size === 'small' ? 0.8 : own.size === 'large' ? 1.25 : 1;
  const sink = st.sink ?? 0.2;
  const sinkage = own.space === 'none' ? 0 : own.space === 'less' ? 0.4 * sink : sink;
  E.y = E.top + area(E) * sinkage;
  const align = ALIGNS.has(own.align) ? own.align : st.headAlign === 'left' || st.headAlign === 'right' ? st.headAlign : 'center';
  const picPos = el.headImgPos || st.headImgPos;
  const pic = el.headImage && E.images[el.headImage] ? el.headImage : null;
  const picBelow = pic && picPos === 'below' && align === 'center';
  const color = ruleColor(E);
  if (pic && !picBelow) {
    E.y = E.top + area(E) * Math.min(sinkage, 0.08);
    headImage(E, pic, align, 1.4 * size);
  }
  if (st.topRule) {
    const op = { op: 'line', x1: E.page.x, y1: E.y, x2: E.page.x + E.colW, y2: E.y, w: 1.4 };
    if (color) op.rgb = color;
    E.page.ops.push(op);
    E.y += 0.9 * size;
  }
  if (st.headOrnament === 'above') headOrnament(E, align, 1.1 * size);
  if (st.headSplit && (h.label || h.title)) {
    splitHeading(E, el, h);
  } else {
    if (h.label) chapterLabel(E, el, h, align, scale);
    if (h.title) {
      if (st.rules) {
        rule(E, 0.76 * E.colW);
        E.y += 0.5 * size;
      }
      const kase = st.titleCase || 'none';
      const ts = size * (st.titleSize || 1) * (kase === 'upper' ? 1 : 1.05) * scale;
      const text = kase === 'smallcaps' ? String(h.title).toLowerCase() : String(h.title);
      const o = {
        size: ts, upper: kase === 'upper', smallcaps: kase === 'smallcaps', bold: (st.titleWeight || 400) >= 600,
        italic: st.titleStyle === 'italic', align, widthFactor: align === 'center' ? 0.86 : 1,
      };
      if (st.titleTrack !== undefined && st.titleTrack !== null) o.track = Number(st.titleTrack) || 0;
      centerText(E, text, el, o);
      if (st.rules) {
        E.y += 0.2 * size;
        rule(E, 0.76 * E.colW);
        E.y += 0.3 * size;
      }
    }
  }
  if (h.subtitle) centerText(E, h.subtitle, el, { size, italic: true, align });
  if (h.author) centerText(E, h.author, el, { size: 0.95 * size, smallcaps: true, align });
  if (st.headOrnament === 'below') {
    E.y += 0.9 * size;
    headOrnament(E, align, 0);
  }
  if (picBelow) {
    E.y += 1.2 * size;
    headImage(E, pic, align, 0);
  }
  const gap = (E.lead * 2 * (st.bottomSpace ?? 2.2)) / 2.2;
  E.y += gap;
  if (!own.space) E.y = Math.max(E.y, E.top + 0.4 * area(E) + gap - 2 * E.lead);
}

function halfTitle(E, el) {
  const st = E.style;
  E.y = E.top + 0.28 * area(E);
  centerText(E, E.model.book?.title || '', el, { size: 1.4 * E.size, smallcaps: st.titleCase === 'smallcaps', bold: (st.titleWeight || 400) >= 600 });
}

// The case, look and size of a title page line kind.
function tpLine(E, kind) {
  const tp = E.style.titlePage || {};
  const kase = tp[kind] ?? (kind === 'series' || kind === 'author' ? 'smallcaps' : 'none');
  const look = tp[`${kind}Look`] ?? (kind === 'title' ? 'auto' : kind === 'subtitle' ? 'italic' : 'normal');
  const factor = Number(tp[`${kind}Size`]) || 1;
  return (own, options) => {
    const o = { ...options, ...own };
    if (kase === 'upper') o.upper = true;
    if (kase === 'smallcaps') o.smallcaps = true;
    if (look === 'italic') Object.assign(o, { italic: true, bold: false });
    else if (look === 'bold') Object.assign(o, { bold: true, italic: false });
    else if (look === 'bolditalic') Object.assign(o, { bold: true, italic: true });
    else if (look === 'normal') Object.assign(o, { bold: false, italic: false });
    o.size = (o.size || E.size) * factor;
    return o;
  };
}

function logoAt(E, logo) {
  const pic = E.images[logo.src];
  if (!pic) return;
  let w = E.colW * (logo.width || 0.34);
  let h = w / (pic.aspect || 1);
  if (h > 0.25 * area(E)) {
    h = 0.25 * area(E);
    w = h * (pic.aspect || 1);
  }
  placeImage(E, logo.src, w, h, 'center', 0);
}

function logoHeight(E, logo) {
  const pic = E.images[logo.src];
  if (!pic) return 0;
  const w = E.colW * (logo.width || 0.34);
  return Math.min(w / (pic.aspect || 1), 0.25 * area(E));
}

function titlePage(E, el) {
  const st = E.style;
  const tp = st.titlePage || {};
  const rec = el.titlePage || {};
  const size = E.size;
  const lead = E.lead;
  const centred = tp.vpos === 'center';
  const page = E.page;
  const logo = rec.logo && E.images[rec.logo.src] ? rec.logo : null;
  E.y = centred ? E.top : E.top + 0.18 * area(E);
  if (logo?.place === 'top') {
    if (!centred) E.y = E.top + 0.06 * area(E);
    logoAt(E, logo);
    E.y += 1.6 * size;
  }
  const title = tpLine(E, 'title');
  if (rec.title) centerText(E, rec.title, el, title({}, { size: 2.3 * size, bold: (st.titleWeight || 400) >= 600, leadFactor: 1.15 }));
  if (st.titleRule) {
    E.y += 0.3 * size;
    rule(E, Math.min(0.7 * E.colW, 9 * size), 0.9);
    E.y += 0.5 * size;
  }
  if (rec.subtitle) {
    E.y += 0.6 * size;
    centerText(E, rec.subtitle, el, tpLine(E, 'subtitle')({}, { size: 1.1 * size, italic: true, role: 'body' }));
  }
  const series = tpLine(E, 'series');
  if (rec.series) {
    E.y += 1.2 * size;
    centerText(E, rec.series, el, series({}, { size: 0.95 * size, role: 'body' }));
  }
  if (rec.seriesNumber) {
    E.y += 1.2 * size;
    centerText(E, rec.seriesNumber, el, series({}, { size: 0.95 * size, role: 'body' }));
  }
  const middle = logo?.place === 'middle';
  if (middle) {
    E.y += 1.6 * size;
    logoAt(E, logo);
  }
  if (tp.authorGap !== undefined && tp.authorGap !== null && tp.authorGap !== '') E.y += lead * (Number(tp.authorGap) || 0);
  else if (centred) E.y += 3 * lead;
  else {
    const above = rec.series || rec.seriesNumber || middle;
    const f = above && rec.subtitle ? 0.55 : above ? 0.47 : 0.42;
    E.y = Math.max(E.y + 3 * lead, E.top + area(E) * f);
  }
  if (rec.authors) centerText(E, rec.authors, el, tpLine(E, 'author')({}, { size: 1.15 * size, role: 'body' }));
  for (const line of rec.contributors || []) centerText(E, line, el, { size: 0.9 * size, role: 'head' });
  if (centred && E.page === page) shiftOps(page.ops, 0, Math.max(0, (area(E) - (E.y - E.top)) / 2));
  if (logo?.place === 'bottom') {
    E.y = E.bottom - (rec.publisher ? 2.2 * lead : 0) - logoHeight(E, logo);
    logoAt(E, logo);
  }
  if (rec.publisher) {
    E.y = E.bottom - 1.5 * lead;
    centerText(E, rec.publisher, el, { size: 0.85 * size, smallcaps: true, role: 'body' });
  }
}

// The label of a part or volume page: capitals unless the design sets it
// in small capitals or as written.
function partLabelOptions(E, size) {
  const kase = E.style.partCase || '';
  return { size, upper: kase !== 'none' && kase !== 'smallcaps', smallcaps: kase === 'smallcaps', leadFactor: 1.8 };
}

function titleOptions(E, size) {
  return { size, italic: E.style.titleStyle === 'italic', bold: (E.style.titleWeight || 400) >= 600 };
}

function volumePage(E, el) {
  const size = E.size;
  const h = el.head || {};
  E.y = E.top + 0.3 * area(E);
  if (el.partLabel) centerText(E, el.partLabel, el, partLabelOptions(E, 0.85 * size));
  if (h.title) centerText(E, h.title, el, titleOptions(E, 2.1 * size));
  if (h.subtitle) centerText(E, h.subtitle, el, { size: 1.05 * size, italic: true });
  if (h.author) {
    E.y += 2.2 * size;
    centerText(E, h.author, el, { size: 1.05 * size, smallcaps: true });
  }
}

function partPage(E, el) {
  const size = E.size;
  const h = el.head || {};
  const pic = el.headImage && E.images[el.headImage] ? el.headImage : null;
  const below = pic && el.headImgPos === 'below';
  E.y = E.top + area(E) * (pic ? 0.12 : 0.32);
  if (pic && !below) headImage(E, pic, 'center', 1.6 * size);
  if (el.partLabel) centerText(E, el.partLabel, el, partLabelOptions(E, 0.85 * size));
  if (h.title) centerText(E, h.title, el, titleOptions(E, 1.9 * size));
  if (h.subtitle) centerText(E, h.subtitle, el, { size, italic: true });
  if (below) {
    E.y += 1.4 * size;
    headImage(E, pic, 'center', 0);
  }
}

function fullImage(E, el) {
  const key = el.image;
  const extent = el.extent || 'margins';
  if (el.span === 'spread' && E.images[`${key}#L`] && E.images[`${key}#R`]) {
    fillBox(E, `${key}#L`, imageBox(E, extent, E.page.side, true));
    newPage(E, el);
    fillBox(E, `${key}#R`, imageBox(E, extent, E.page.side, true));
    return;
  }
  fullPicture(E, key, extent, el.scale || 'fit');
}

function tocPage(E, el) {
  const st = E.style;
  const tcs = st.toc || {};
  const own = el.headOwn || {};
  const size = E.size;
  const lead = E.lead;
  const h = el.head;
  if (h && h.title) {
    E.y = E.top + area(E) * (own.space === 'none' ? 0 : own.space === 'less' ? 0.05 : 0.12);
    const kase = tcs.headCase || st.titleCase;
    const scale = own.size === 'small' ? 0.8 : own.size === 'large' ? 1.25 : 1;
    centerText(E, kase === 'smallcaps' ? h.title.toLowerCase() : h.title, el, {
      role: tcs.headFont === 'body' ? 'body' : 'head',
      size: size * (st.titleSize || 1) * scale,
      upper: kase === 'upper', smallcaps: kase === 'smallcaps',
      italic: st.titleStyle === 'italic',
      align: ALIGNS.has(own.align) ? own.align : 'center',
    });
    E.y += 1.5 * lead;
  }
  const role = tcs.listFont === 'head' ? 'head' : 'body';
  const numFace = face(fam(E, role), false, false);
  const labels = E.prevLabels || {};
  for (const entry of el.tocEntries || []) {
    const level = Number.isInteger(entry.level) ? entry.level : entry.nested ? 1 : 0;
    const indent = level * 1.2 * size;
    const label = labels[entry.id] || '';
    const nw = label ? measure(numFace, label, size) : 0;
    if (entry.part) E.y += 0.4 * lead;
    const base = entry.part ? { smallcaps: true } : {};
    E.hyphOn = true;
    const list = words(E, runsFromHTML(escText(entry.text), base), role, size);
    const lines = breakLines(E, list, { role, size, width: E.colW - indent - nw - 1.5 * size, align: 'left' });
    ensure(E, Math.max(1, lines.length) * lead, el);
    lines.forEach((line, k) => {
      const baseline = E.y + 0.78 * lead;
      drawLine(E, E.page.ops, line, E.page.x + indent, baseline, E.colW - indent - nw - 1.5 * size);
      if (k === lines.length - 1 && label) {
        E.page.ops.push({ op: 'text', x: E.page.x + E.colW - nw, y: baseline, t: label, face: numFace.key, size });
      }
      E.y += lead;
    });
    for (const extra of [entry.subtitle, entry.author]) {
      if (!extra) continue;
      const small = 0.85 * size;
      const sl = 0.9 * lead;
      const width = E.colW - indent - nw - 2.1 * size;
      const sub = breakLines(E, words(E, runsFromHTML(escText(extra), { italic: true }), role, small), { role, size: small, width, align: 'left' });
      for (const line of sub) {
        ensure(E, sl, el);
        drawLine(E, E.page.ops, line, E.page.x + indent + 0.6 * size, E.y + 0.7 * sl, width);
        E.y += sl;
      }
    }
  }
}

const escText = (s) => String(s ?? '').replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);

// Dedications, epigraphs, the copyright page and every element with text.
function textElement(E, el) {
  const own = el.headOwn || {};
  const spaced = el.special === 'dedication' || el.special === 'epigraph';
  if (spaced) E.y = own.place === 'top' || own.place === 'center' ? E.top : E.top + 0.28 * area(E);
  if (el.head && (el.head.title || el.head.label || el.head.subtitle)) chapterHead(E, el);
  else if (el.special === 'copyright') E.y = E.top;
  const firstPage = E.page;
  const afterHead = firstPage.ops.length;
  blocks(E, el);
  clearWrap(E);
  if (el.socials) {
    E.y += E.lead;
    paragraph(E, el.socials, el, { align: 'center', scale: 0.85, indent: 0 });
  }
  if (el.credit) {
    E.y += E.lead;
    paragraph(E, escText(el.credit), el, { align: 'center', scale: 0.7, indent: 0 });
  }
  const onePage = E.page === firstPage;
  if (onePage && own.place === 'center') {
    const dy = (E.bottom - E.y) / 2;
    if (dy > 0) shiftOps(firstPage.ops, afterHead, dy);
  }
  if (onePage && el.special === 'copyright') {
    const dy = E.bottom - E.y;
    if (dy > 0) shiftOps(firstPage.ops, 0, dy);
  }
}

/**
 * Lays out one element: its beginning (side, blank and picture pages),
 * then its display page or its heading and text.
 */
export function element(E, el) {
  E.wrap = null;
  beginElement(E, el);
  switch (el.type) {
    case 'halftitle':
      halfTitle(E, el);
      return;
    case 'title':
      titlePage(E, el);
      return;
    case 'part':
      partPage(E, el);
      return;
    case 'fullimage':
      fullImage(E, el);
      return;
    case 'toc':
      tocPage(E, el);
      return;
    case 'volume':
      if (!el.blocks) {
        volumePage(E, el);
        return;
      }
      textElement(E, { ...el, head: null });
      return;
    default:
      textElement(E, el);
  }
}
