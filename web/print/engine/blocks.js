// The block loop: an element's body blocks laid out one after another
// below its heading, with the paragraph state that decides indents and
// openings, section and page breaks, the keep rules, and the boxes drawn
// behind blocks that may run over pages.
import { face, measure } from './faces.js';
import { fam } from './segments.js';
import { atTop, ensure, footOf, footnoteHeight, limit, newPage, Reflow } from './pages.js';
import { paragraph } from './paragraph.js';
import { canRestore, layKept, restore, snapshot } from './keep.js';
import { spreadTrials } from './loosening.js';
import { figure } from './figures.js';
import { table } from './tables.js';
import { texts } from './texts.js';

/** The specials whose paragraphs are set in their own way. */
const SPECIAL = new Set(['copyright', 'dedication', 'epigraph', 'alsoby', 'bibliography', 'glossary', 'blurbs']);

/** The three bullets that mark a section break at a page top or foot. */
export const BREAK_BULLETS = '•   •   •';

/** The rule colour: the design's accent when pictures print in colour, else black (none). */
export function ruleColor(E) {
  return E.model.colorImages && E.style.ruleColor ? E.style.ruleColor : undefined;
}

const esc = (s) => String(s).replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);

/** The design's first-line indent in points (0 in spaced designs). */
export const designIndent = (E) => (E.style.spaced ? 0 : E.size * (E.style.indentSize ?? 1.3));

/** The space after a body paragraph in points (only in spaced designs). */
export const designAfter = (E) => (E.style.spaced ? 0.5 * E.lead * ((E.style.paraSpace ?? 0.7) / 0.7) : 0);

// The paragraph options of a special page's paragraphs; null for others.
function specialOptions(E, el, b) {
  const size = E.size;
  const lead = E.lead;
  const own = el.headOwn || {};
  switch (el.special) {
    case 'copyright':
      return { align: 'left', indent: 0, scale: 0.82, after: 0.5 * lead };
    case 'dedication':
      return {
        align: 'center', indent: 0, base: own.text === 'plain' ? {} : { italic: true },
        scale: own.tsize === 'small' ? 0.9 : 1, after: 0.2 * lead,
      };
    case 'epigraph':
      return b.attr
        ? { left: 1.5 * size, right: 1.5 * size, indent: 0, align: 'right', base: { smallcaps: true } }
        : { left: 1.5 * size, right: 1.5 * size, indent: 0, align: 'left', base: { italic: true } };
    case 'alsoby':
      return { align: E.style.headAlign === 'left' ? 'left' : 'center', indent: 0, after: 0.3 * lead };
    case 'bibliography':
      return { align: 'left', indent: -1.5 * size, left: 1.5 * size, scale: 0.9, after: 0.3 * lead };
    case 'glossary':
      return { align: 'left', indent: -1.5 * size, left: 1.5 * size, after: 0.3 * lead, nohyph: true };
    case 'blurbs':
      return b.attr
        ? { align: 'right', base: { smallcaps: true }, after: 0.8 * lead, indent: 0 }
        : { align: E.style.align, after: 0.1 * lead, indent: 0 };
    default:
      return null;
  }
}

// A paragraph block: its options from the element and the paragraph state.
function bodyParagraph(E, el, b, st) {
  const html = typeof b.printHtml === 'string' ? b.printHtml : b.html || '';
  let o = specialOptions(E, el, b);
  if (!o) {
    const align = E.style.align === 'left' ? 'left' : 'justify';
    if (b.role === 'first' || (st.first && !b.role)) {
      o = { align, indent: 0, dropcap: Boolean(el.flourish), firstLineCaps: Boolean(b.firstLine) };
    } else if (b.role === 'after-break' || b.role === 'noindent' || st.after) {
      const afterBreak = b.role === 'after-break' || st.after === 'break';
      const indent = afterBreak && el.bodyMatter && E.style.afterBreak === 'indent' ? designIndent(E) : 0;
      o = { align, indent, dropcap: true, firstLineCaps: Boolean(b.firstLine) };
    } else {
      o = { align, indent: designIndent(E) };
    }
    o.after = designAfter(E);
    // A body paragraph may be set a line longer or shorter to even a spread.
    o.vary = true;
    o.looseness = E.loosen?.get(b) || 0;
    if (!E.style.spaced) onGrid(E);
  }
  paragraph(E, html, el, o);
}

/**
 * Moves the position down to the page's next line of text, so that body
 * text after a subheading, a picture or a list keeps to the lines of the
 * other pages and the page still ends on the usual foot. (An element's
 * opening page keeps the place its heading gives the text.)
 */
export function onGrid(E) {
  if (atTop(E) || E.page.first) return;
  const lines = (E.y - E.top) / E.lead;
  const whole = Math.ceil(lines - 0.5 / E.lead);
  if (whole > lines) E.y = E.top + whole * E.lead;
}

// The settings of a subheading level: case, alignment and size factor.
function subheadLook(E, level) {
  const own = E.style.subhead?.[level] || E.style.subhead?.[String(level)] || {};
  let kase = own.case || (level === 1 ? 'smallcaps' : level === 2 ? 'italic' : 'plain');
  let align = own.align || (level > 2 ? 'left' : '');
  if (E.style.accessible) {
    if (kase === 'smallcaps') kase = 'bold';
    align = 'left';
  } else if (!align) align = E.style.headAlign === 'left' ? 'left' : 'center';
  const size = Number(own.size);
  return { kase, align, scale: Number.isFinite(size) && size > 0 && size !== 1 ? size : 1 };
}

function subhead(E, el, b) {
  const level = Math.max(1, Math.min(5, Number(b.level) || 1));
  const look = subheadLook(E, level);
  ensure(E, 4 * E.lead, el);
  if (!atTop(E)) E.y += 0.8 * E.lead;
  const base = {};
  if (look.kase === 'smallcaps') base.smallcaps = true;
  if (look.kase === 'italic') base.italic = true;
  if (look.kase === 'bold') base.bold = true;
  if (look.kase === 'upper') base.track = 0.1;
  paragraph(E, b.html || '', el, {
    role: 'head', indent: 0, align: look.align, after: 0.3 * E.lead, keepTogether: true, noWidow: false,
    base, upper: look.kase === 'upper', scale: look.scale, nohyph: true,
  });
}

// An empty line between scenes: shown as three bullets where a page top or
// foot would hide it.
function spaceBreak(E, el) {
  if (!el.bodyMatter) {
    E.y += 0.6 * E.lead;
    return;
  }
  const top = atTop(E);
  const foot = !top && E.y + 2 * E.lead > limit(E) + 0.5;
  if (!top && !foot) {
    E.y += E.lead;
    return;
  }
  if (foot) newPage(E, el);
  if (E.style.clarify === false) return;
  const f = face(fam(E, 'body'), false, false);
  const size = 0.7 * E.size;
  const w = measure(f, BREAK_BULLETS, size);
  E.page.ops.push({ op: 'text', x: E.page.x + (E.colW - w) / 2, y: E.y + 0.72 * E.lead, t: BREAK_BULLETS, face: f.key, size });
  E.y += E.lead;
}

// An ornamental break: the ornament centred in a band, with room around it.
function ornamentBreak(E, el) {
  const bl = E.style.breakLines || {};
  const orn = E.style.ornamentSize || 1;
  const around = bl.around ?? 0.4;
  const img = bl.img ?? 0.9 * orn;
  const box = bl.box ?? 1 + 0.9 * (orn - 1);
  const lead = E.lead;
  ensure(E, (2 * around + box) * lead, el);
  if (!atTop(E)) E.y += around * lead;
  const pic = E.images.ornament;
  if (pic) {
    let h = img * lead;
    let w = h * (pic.aspect || 1);
    if (w > E.colW) {
      w = E.colW;
      h = w / (pic.aspect || 1);
    }
    E.page.ops.push({ op: 'image', key: 'ornament', x: E.page.x + (E.colW - w) / 2, y: E.y + (box * lead - h) / 2, w, h });
  }
  E.y += (box + around) * lead;
}

/**
 * The parts of a block on each page it reaches, for boxes and rules drawn
 * behind it: where in the page's list it starts, its top and bottom, and
 * whether it is the first and the last part.
 */
export function blockPages(E, startPage, startOps, startY, pad) {
  const out = [];
  for (let p = startPage; p < E.pages.length; p++) {
    const page = E.pages[p];
    const from = p === startPage ? startOps : 0;
    let hi = Infinity;
    let lo = -Infinity;
    let at = -1;
    for (let i = from; i < page.ops.length; i++) {
      const o = page.ops[i];
      if (o.fn || o.deco || (o.op !== 'text' && o.op !== 'image')) continue;
      if (at < 0) at = i;
      const top = o.op === 'text' ? o.y - o.size : o.y;
      const bottom = o.op === 'text' ? o.y + 0.3 * o.size : o.y + o.h;
      hi = Math.min(hi, top);
      lo = Math.max(lo, bottom);
    }
    if (at < 0) continue;
    const last = p === E.pages.length - 1;
    const fnLimit = footOf(E, page) - footnoteHeight(E, page);
    out.push({
      page,
      at: p === startPage ? startOps : at,
      y0: p === startPage ? startY : hi - pad,
      y1: Math.min(fnLimit, last ? E.y : lo + pad),
      first: false,
      last: false,
    });
  }
  if (out.length) {
    out[0].first = true;
    out[out.length - 1].last = true;
  }
  return out;
}

// Inserts operations at a part's start, so they are painted beneath it.
function beneath(portion, ops) {
  portion.page.ops.splice(portion.at, 0, ...ops);
}

const afterOf = (b) => (b.nextCont ? 'plain' : null);

function codeBlock(E, el, b) {
  const size = E.size;
  const pad = 0.6 * size;
  E.y += 0.5 * E.lead;
  ensure(E, 2 * E.lead, el);
  const startPage = E.pages.length - 1;
  const startOps = E.page.ops.length;
  const startY = E.y;
  E.y += 0.6 * pad;
  const text = String(b.text ?? '').replace(/\t/g, '    ');
  for (const raw of text.split('\n')) {
    const line = raw.replace(/^ +| {2,}/g, (m) => '\u00a0'.repeat(m.length)) || '\u00a0';
    paragraph(E, esc(line), el, {
      base: { mono: true }, scale: 0.8, left: pad, right: pad, indent: 0, align: 'left', noWidow: false, nohyph: true, code: true,
    });
  }
  E.y += 0.6 * pad;
  for (const part of blockPages(E, startPage, startOps, startY, 0.6 * pad)) {
    beneath(part, [{ op: 'rrect', x: part.page.x, y: part.y0, w: E.colW, h: part.y1 - part.y0, r: 2, fill: 0.95 }]);
  }
  E.y += 0.5 * E.lead;
}

const CALLOUT_INK = { note: '#5a6b7d', tip: '#3f7d4f', warning: '#b4572b', plain: '#8a8a8a' };

function callout(E, el, b) {
  const size = E.size;
  const pad = 0.9 * size;
  E.y += 0.5 * E.lead;
  ensure(E, 2 * E.lead, el);
  const startPage = E.pages.length - 1;
  const startOps = E.page.ops.length;
  const startY = E.y;
  E.y += 0.5 * size;
  if (b.title) paragraph(E, b.title, el, { role: 'head', base: { bold: true }, align: 'left', left: pad, right: 0.6 * pad, indent: 0, after: 0.15 * E.lead });
  for (const item of b.items || []) {
    paragraph(E, item, el, { align: 'left', left: pad, right: 0.6 * pad, indent: 0, scale: 0.95, after: 0.2 * E.lead });
  }
  E.y += 0.3 * size;
  const ink = E.model.colorImages ? CALLOUT_INK[b.kind] || CALLOUT_INK.note : undefined;
  for (const part of blockPages(E, startPage, startOps, startY, 0.4 * size)) {
    const bar = { op: 'line', x1: part.page.x + 1.5, y1: part.y0, x2: part.page.x + 1.5, y2: part.y1, w: 3 };
    if (ink) bar.rgb = ink;
    beneath(part, [{ op: 'rrect', x: part.page.x, y: part.y0, w: E.colW, h: part.y1 - part.y0, r: 0, fill: 0.95, noStroke: true }, bar]);
  }
  E.y += 0.5 * E.lead;
}

const letters = (n, upper) => {
  let out = '';
  for (let k = n; k > 0; k = Math.floor((k - 1) / 26)) out = String.fromCharCode(97 + ((k - 1) % 26)) + out;
  return upper ? out.toUpperCase() : out;
};

function listMarker(b, depth, n) {
  if (b.ordered || ['1', 'a', 'A'].includes(b.ltype)) {
    if (b.ltype === 'a') return `${letters(n)}.`;
    if (b.ltype === 'A') return `${letters(n, true)}.`;
    return `${n}.`;
  }
  return depth % 2 === 0 ? '•' : '–';
}

function listItems(E, el, b, depth, start) {
  const step = 1.6 * E.size;
  const inset = step * (depth + 1);
  const f = face(fam(E, 'body'), false, false);
  let n = start;
  (b.items || []).forEach((item, i) => {
    const marker = listMarker(b, depth, n);
    if (item) {
      paragraph(E, item, el, {
        align: 'left', left: inset, indent: 0, noWidow: false,
        onFirst: (page, baseline) => {
          const w = measure(f, marker, E.size);
          page.ops.push({ op: 'text', x: page.x + inset - 0.5 * E.size - w, y: baseline, t: marker, face: f.key, size: E.size });
        },
      });
    }
    const sub = b.subs?.[i];
    if (sub && Array.isArray(sub.items)) listItems(E, el, sub, depth + 1, 1);
    n++;
  });
  return n - 1;
}

function list(E, el, b) {
  E.y += 0.3 * E.lead;
  const ordered = b.ordered || ['1', 'a', 'A'].includes(b.ltype);
  const start = ordered && b.cont ? (E.listRun || 0) + 1 : 1;
  const last = listItems(E, el, b, 0, start);
  if (ordered) E.listRun = last;
  E.y += 0.3 * E.lead;
}

function center(E, el, b) {
  E.y += 0.4 * E.lead;
  const align = ['left', 'right', 'center'].includes(b.align) ? b.align : 'center';
  for (const item of b.items || []) {
    paragraph(E, item, el, { align, indent: 0, left: b.inset ? 2 * E.size : 0, right: b.inset ? 2 * E.size : 0, noWidow: false });
  }
  E.y += 0.4 * E.lead;
}

const EMSP = /^(?:\u2003|&emsp;|&#8195;)/;

function quoteLike(E, el, b) {
  const size = E.size;
  const style = E.style;
  const align = style.align === 'left' ? 'left' : 'justify';
  E.y += 0.5 * E.lead;
  ensure(E, E.lead, el);
  const startPage = E.pages.length - 1;
  const startOps = E.page.ops.length;
  const startY = E.y;
  let look = '';
  if (b.type === 'verse') {
    const upright = style.accessible || style.verse === 'roman';
    for (const raw of b.items || []) {
      if (style.verse === 'centered') {
        paragraph(E, raw, el, { left: size, right: size, align: 'center', indent: 0, base: style.accessible ? {} : { italic: true }, noWidow: false });
        continue;
      }
      // Each line of a stanza keeps its own indent.
      for (const line of String(raw).split(/<br\s*\/?>/i)) {
        let html = line;
        let extra = 0;
        while (EMSP.test(html)) {
          extra += 0.75 * size;
          html = html.replace(EMSP, '');
        }
        paragraph(E, html || '\u00a0', el, {
          left: 3.2 * size + extra, right: size, align: 'left', indent: -1.5 * size, base: upright ? {} : { italic: true }, noWidow: false,
        });
      }
    }
  } else if (b.type === 'note') {
    const variant = b.variant === 2 || b.variant === 3 ? b.variant : 1;
    look = style[variant === 1 ? 'wnote' : `wnote${variant}`] || 'boxed';
    const role = variant === 1 ? 'note' : `note${variant}`;
    if (look === 'boxed') E.y += 0.5 * size;
    (b.items || []).forEach((item, i) => {
      const lineAlign = b.aligns?.[i] || '';
      let o;
      if (look === 'boxed') o = { left: 2.2 * size, right: 2.2 * size, align, indent: 0, base: { italic: true }, after: 0.25 * E.lead };
      else if (look === 'letter') o = { left: 2.6 * size, right: size, align: 'left', indent: 0, base: { italic: true }, after: 0.25 * E.lead };
      else {
        const scale = look === 'handwriting' ? style.handScale?.[variant] || 1.15 : 0.95;
        o = { left: 2 * size, right: size, align: 'left', indent: 0, role, scale, after: 0.25 * E.lead };
      }
      if (lineAlign === '') o.indent = 1.5 * size;
      else if (lineAlign === 'deep') {
        o.align = 'left';
        o.left += 0.45 * (E.colW - o.left - o.right);
      } else o.align = lineAlign;
      o.noWidow = false;
      paragraph(E, item, el, o);
    });
  } else if (el.special === 'epigraph') {
    // An epigraph quoted as a quotation is set as the epigraph's own lines
    // are: ragged and italic, never stretched across the short measure.
    for (const item of b.items || []) paragraph(E, item, el, { ...specialOptions(E, el, { attr: false }), after: 0.25 * E.lead });
  } else {
    look = style.quote || 'indent';
    for (const item of b.items || []) {
      paragraph(E, item, el, {
        left: look === 'quotemark' ? 2.4 * size : 1.6 * size, right: 1.6 * size, align, indent: 0,
        base: look === 'italic' ? { italic: true } : {}, after: 0.25 * E.lead,
      });
    }
  }
  if (b.attribution) {
    paragraph(E, `— ${b.attribution}`, el, { align: 'right', base: { smallcaps: true }, left: 1.6 * size, right: 1.6 * size, indent: 0, noWidow: false });
  }
  if (b.type === 'note' && look === 'boxed') {
    E.y += 0.3 * size;
    for (const part of blockPages(E, startPage, startOps, startY, 0.5 * size)) {
      beneath(part, [{ op: 'rrect', x: part.page.x + 1.4 * size, y: part.y0, w: E.colW - 2.8 * size, h: part.y1 - part.y0, r: 0, fill: 1 }]);
    }
  } else if (b.type === 'quote' && look === 'rule') {
    for (const part of blockPages(E, startPage, startOps, startY, 0.15 * E.lead)) {
      const y1 = part.y0 + (part.first ? 0.15 * E.lead : 0);
      const y2 = part.y1 - (part.last ? 0.2 * E.lead : 0);
      part.page.ops.push({ op: 'line', x1: part.page.x + 0.8 * size, y1, x2: part.page.x + 0.8 * size, y2, w: 1.2 });
    }
  } else if (b.type === 'quote' && look === 'quotemark') {
    const first = blockPages(E, startPage, startOps, startY, 0)[0];
    if (first) {
      const f = face(fam(E, 'head'), false, false);
      first.page.ops.push({ op: 'text', x: first.page.x + 0.3 * size, y: first.y0 + 2.1 * size, t: '“', face: f.key, size: 3 * size, gray: 0.55 });
    }
  }
  E.y += 0.5 * E.lead;
}

// Blocks whose own layout is not built yet keep their text as plain
// paragraphs, so nothing the author wrote is lost.
function plainBlock(E, el, b) {
  const items = [];
  if (Array.isArray(b.rows)) for (const row of b.rows) items.push((row || []).map((c) => (typeof c === 'string' ? c : c?.html || '')).join(' \u2003 '));
  else if (Array.isArray(b.items)) for (const it of b.items) items.push(typeof it === 'string' ? it : it?.html || '');
  else if (typeof b.html === 'string') items.push(b.html);
  else if (typeof b.text === 'string') items.push(esc(b.text));
  E.y += 0.3 * E.lead;
  for (const html of items) if (html) paragraph(E, html, el, { align: 'left', indent: 0, noWidow: false });
  E.y += 0.3 * E.lead;
}

/**
 * Lays out an element's body blocks below its heading: paragraphs with
 * the indents and openings of their place, subheadings, notes, section and
 * page breaks, pictures and the other block kinds, each with its keep rule.
 */
export function blocks(E, el) {
  const list = el.blocks || [];
  let st = { first: true, after: null };
  // The state before each recent block, to lay the text out again from
  // there when a page must end earlier (see Reflow).
  const marks = [];
  E.cuts ||= new Map();
  // The latest state from before the text of `page` reached `end`.
  const markFor = (page, end) => {
    for (let k = marks.length - 1; k >= 0; k--) {
      const at = marks[k].snap.count - 1;
      if (at < page || (at === page && marks[k].snap.y < end - 0.5)) return canRestore(E, marks[k].snap) ? marks[k] : null;
    }
    return null;
  };
  E.canReflow = (page, end) => Boolean(markFor(page, end));
  const trial = spreadTrials(E, list, marks);
  try {
    for (let i = 0; i <= list.length; i++) {
      try {
        // A trial still open when the element ends is judged there.
        if (i === list.length) {
          if (E.trial) E.judge(true);
          break;
        }
        const b = list[i];
        if (!b || typeof b !== 'object') continue;
        if (b.type !== 'p' && E.wrap) clearWrap(E);
        if (!E.page) newPage(E, el);
        const here = E.pages.length;
        while (marks.length > 1 && marks[1].snap.count < here - 2) marks.shift();
        const mark = { i, snap: snapshot(E, st) };
        marks.push(mark);
        st = layKept(E, b, el, st, (state) => block(E, el, b, state));
        mark.last = E.pages.length - 1;
      } catch (err) {
        const next = trial(err);
        if (next) {
          st = next.st;
          i = next.i - 1;
          continue;
        }
        const mark = err instanceof Reflow ? markFor(err.page, err.end) : null;
        if (!mark) throw err;
        // Later pages are laid out anew: what was asked of them goes.
        for (const page of E.cuts.keys()) if (page > err.page) E.cuts.delete(page);
        E.cuts.set(err.page, err.end);
        st = restore(E, mark.snap);
        marks.length = marks.indexOf(mark);
        i = mark.i - 1;
      }
    }
  } finally {
    E.canReflow = null;
    E.canLoosen = null;
    E.onSet = null;
    E.judge = null;
    E.trial = null;
  }
}

/** Ends a picture's wrap: the position moves below it when it is on the current page. */
export function clearWrap(E) {
  if (E.wrap && E.wrap.page === E.page) E.y = Math.max(E.y, E.wrap.bottom);
  E.wrap = null;
}

// One block from a paragraph state; returns the state after it.
function block(E, el, b, state) {
  const st = { ...state };
  switch (b.type) {
    case 'p':
      if (b.role === 'first') st.first = true;
      else if (b.role === 'after-break') st.after = 'break';
      else if (b.role === 'noindent') st.after = 'plain';
      else if (b.role === '') {
        st.first = false;
        st.after = null;
      }
      bodyParagraph(E, el, b, st);
      return { first: false, after: null };
    case 'notepara':
      paragraph(E, b.html || '', el, { align: 'left', scale: 0.88, indent: -1.5 * E.size, left: 1.5 * E.size, after: 0.3 * E.lead, noWidow: false });
      return { first: false, after: 'plain' };
    case 'subhead':
      subhead(E, el, b);
      return { ...st, after: 'plain' };
    case 'space':
      spaceBreak(E, el);
      return { ...st, after: el.bodyMatter ? 'break' : 'plain' };
    case 'break':
      ornamentBreak(E, el);
      return { ...st, after: 'break' };
    case 'pagebreak':
      newPage(E, el);
      return { ...st, after: 'break' };
    case 'image':
      if (figure(E, el, b)) return { ...st, after: 'plain' };
      return st;
    case 'quote':
    case 'verse':
    case 'note': {
      const opening = b.type === 'quote' && st.first;
      quoteLike(E, el, b);
      return opening ? { first: true, after: null } : { first: false, after: afterOf(b) };
    }
    case 'center':
      center(E, el, b);
      return { ...st, after: afterOf(b) };
    case 'code':
      codeBlock(E, el, b);
      return { first: false, after: afterOf(b) };
    case 'callout':
      callout(E, el, b);
      return { first: false, after: afterOf(b) };
    case 'list':
      list(E, el, b);
      return { first: false, after: afterOf(b) };
    case 'table':
      table(E, el, b);
      return { first: false, after: afterOf(b) };
    case 'texts':
      texts(E, el, b);
      return { first: false, after: afterOf(b) };
    default:
      if (typeof b.html === 'string' || typeof b.printHtml === 'string') {
        bodyParagraph(E, el, { ...b, role: b.role || '' }, st);
        return { first: false, after: null };
      }
      plainBlock(E, el, b);
      return { first: false, after: null };
  }
}

