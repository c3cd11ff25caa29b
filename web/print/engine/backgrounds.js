// Page backgrounds and borders: rendered once per side before a layout
// (at print resolution, grey unless the book prints in colour), then put
// under or over each finished page. Blank pages borrow the background of
// the pages around them; a page on a white-text background has its text
// turned white, except inside the boxes that keep their own ground.
import { imageBox } from './begin.js';
import { encodeCanvas } from './canvas-bytes.js';

const extentOf = (bg) => bg.extent || (bg.kind === 'border' ? 'safe' : 'bleed');

/** The side's text area grown by 7 points on every side. */
export function textRect(E, side) {
  return { x: (side === 'verso' ? E.outside : E.inside) - 7, y: E.top - 7, w: E.colW + 14, h: E.bottom - E.top + 14 };
}

/**
 * Where a background or border picture is drawn on a side: the box of its
 * extent, or, for a tall narrow border picture (aspect below 0.4), a strip
 * in the outside margin, and for a short wide one (above 2.5) a strip above
 * the text (below it when its position is "bottom"). {x, y, w, h, strip};
 * null when the box is 2 points or less either way.
 */
export function bgBox(E, bg, side, aspect) {
  const box = imageBox(E, extentOf(bg), side);
  const t = textRect(E, side);
  let out = { ...box, strip: false };
  if (bg.kind === 'border' && aspect < 0.4) {
    out = side === 'recto'
      ? { x: t.x + t.w + 4, y: box.y, w: box.x + box.w - (t.x + t.w + 4), h: box.h, strip: true }
      : { x: box.x, y: box.y, w: t.x - 4 - box.x, h: box.h, strip: true };
  } else if (bg.kind === 'border' && aspect > 2.5) {
    out = bg.position === 'bottom'
      ? { x: box.x, y: t.y + t.h + 4, w: box.w, h: box.y + box.h - (t.y + t.h + 4), strip: true }
      : { x: box.x, y: box.y, w: box.w, h: t.y - 4 - box.y, strip: true };
  }
  return out.w > 2 && out.h > 2 ? out : null;
}

// Rendered backgrounds by their settings and page geometry, a few kept.
const RENDERED = new Map();

const hasCanvas = () => typeof globalThis.document?.createElement === 'function' && typeof globalThis.Image === 'function';

function toGrey(g, w, h) {
  const data = g.getImageData(0, 0, w, h);
  const d = data.data;
  for (let i = 0; i < d.length; i += 4) {
    const v = 0.299 * d[i] + 0.587 * d[i + 1] + 0.114 * d[i + 2];
    d[i] = v;
    d[i + 1] = v;
    d[i + 2] = v;
  }
  g.putImageData(data, 0, 0);
}

/**
 * Renders every background and border picture of the model for rectos
 * and versos under "bg:{id}:{side}", recording each box in the model's
 * `bgBoxes`. Pictures that cannot be decoded are skipped; without a canvas
 * nothing is rendered.
 */
export async function prepareBackgrounds(model, E) {
  model.bgBoxes = model.bgBoxes || {};
  if (!hasCanvas()) return;
  const images = model.images;
  for (const bg of model.backgrounds || []) {
    if (!bg?.image || bg.preset) continue;
    // A layout after an unrelated change finds the same rasters ready.
    const memo = JSON.stringify([bg, model.colorImages, E.W, E.H, E.BLEED, E.top, E.bottom, E.inside, E.outside]);
    if (RENDERED.has(memo)) {
      for (const [key, value] of Object.entries(RENDERED.get(memo))) {
        images[key] = value.pic;
        model.bgBoxes[key] = value.box;
      }
      continue;
    }
    const made = {};
    let img;
    try {
      img = new globalThis.Image();
      img.src = bg.image;
      await img.decode();
    } catch {
      continue;
    }
    const aspect = (img.naturalWidth || 1) / (img.naturalHeight || 1);
    const border = bg.kind === 'border';
    for (const side of ['recto', 'verso']) {
      const key = `bg:${bg.id}:${side}`;
      if (images[key]) continue;
      const box = bgBox(E, bg, side, aspect);
      if (!box) continue;
      // 300 dpi, bounded like every prepared picture.
      const ppp = Math.min(300 / 72, 3600 / box.w, 3600 / box.h);
      const c = globalThis.document.createElement('canvas');
      c.width = Math.max(1, Math.round(box.w * ppp));
      c.height = Math.max(1, Math.round(box.h * ppp));
      const g = c.getContext('2d');
      if (!border) {
        g.fillStyle = '#ffffff';
        g.fillRect(0, 0, c.width, c.height);
        g.globalAlpha = Math.min(1, Math.max(0.05, Number(bg.presence) || 1));
      }
      if (bg.mirror && side === 'verso') {
        g.translate(c.width, 0);
        g.scale(-1, 1);
      }
      let w = c.width;
      let h = c.height;
      if (!border && bg.scale !== 'stretch') {
        const cover = bg.scale !== 'fit';
        if ((aspect > c.width / c.height) === cover) w = h * aspect;
        else h = w / aspect;
      }
      g.drawImage(img, (c.width - w) / 2, (c.height - h) / 2, w, h);
      g.setTransform(1, 0, 0, 1, 0, 0);
      g.globalAlpha = 1;
      if (border && !box.strip) {
        const t = textRect(E, side);
        g.clearRect((t.x - box.x) * ppp, (t.y - box.y) * ppp, t.w * ppp, t.h * ppp);
      }
      if (!model.colorImages) toGrey(g, c.width, c.height);
      const type = border ? 'image/png' : 'image/jpeg';
      images[key] = { aspect: c.width / c.height, bytes: await encodeCanvas(c, type, 0.88), type, canvas: c };
      model.bgBoxes[key] = { x: box.x, y: box.y, w: box.w, h: box.h };
      made[key] = { pic: images[key], box: model.bgBoxes[key] };
    }
    if (RENDERED.size >= 4) RENDERED.delete(RENDERED.keys().next().value);
    RENDERED.set(memo, made);
  }
}

// The lines of a preset border on the safe box of a side.
function presetOps(E, preset, side) {
  const box = imageBox(E, 'safe', side);
  const rect = (b, w) => [
    { op: 'line', x1: b.x, y1: b.y, x2: b.x + b.w, y2: b.y, w },
    { op: 'line', x1: b.x + b.w, y1: b.y, x2: b.x + b.w, y2: b.y + b.h, w },
    { op: 'line', x1: b.x + b.w, y1: b.y + b.h, x2: b.x, y2: b.y + b.h, w },
    { op: 'line', x1: b.x, y1: b.y + b.h, x2: b.x, y2: b.y, w },
  ];
  if (preset === 'double') return [...rect(box, 1.2), ...rect({ x: box.x + 4, y: box.y + 4, w: box.w - 8, h: box.h - 8 }, 0.5)];
  if (preset === 'corners') {
    const L = 0.16 * Math.min(box.w, box.h);
    const ops = [];
    for (const [cx, sx] of [[box.x, 1], [box.x + box.w, -1]]) {
      for (const [cy, sy] of [[box.y, 1], [box.y + box.h, -1]]) {
        ops.push({ op: 'line', x1: cx, y1: cy, x2: cx + sx * L, y2: cy, w: 1 });
        ops.push({ op: 'line', x1: cx, y1: cy, x2: cx, y2: cy + sy * L, w: 1 });
        ops.push({ op: 'line', x1: cx + sx * 4, y1: cy + sy * 4, x2: cx + sx * (4 + 0.6 * L), y2: cy + sy * 4, w: 0.5 });
        ops.push({ op: 'line', x1: cx + sx * 4, y1: cy + sy * 4, x2: cx + sx * 4, y2: cy + sy * (4 + 0.6 * L), w: 0.5 });
        ops.push({ op: 'shape', kind: 'diamond', cx: cx + sx * 10, cy: cy + sy * 10, r: 2.2, w: 0.7 });
      }
    }
    return ops;
  }
  return rect(box, 0.7);
}

// The operations of one background on a page, and the frame it gives.
function placeOps(E, bg, page) {
  if (bg.preset && bg.kind === 'border') return { ops: presetOps(E, bg.preset, page.side), frame: 'lines' };
  const key = `bg:${bg.id}:${page.side}`;
  const box = E.model.bgBoxes?.[key];
  if (bg.image && E.images[key] && box) {
    return { ops: [{ op: 'image', key, x: box.x, y: box.y, w: box.w, h: box.h, bg: true }], frame: bg.kind === 'border' ? 'picture' : null };
  }
  if (bg.textColor === 'white' && bg.kind !== 'border') {
    const b = imageBox(E, bg.extent || 'bleed', page.side);
    return { ops: [{ op: 'rrect', x: b.x, y: b.y, w: b.w, h: b.h, r: 0, fill: 0, noStroke: true, bg: true }], frame: null };
  }
  return { ops: [], frame: null };
}

/** The boxes on a page that keep their text black on a white-text page: rounded boxes whose fill is not black. */
function keptBoxes(ops) {
  return ops.filter((o) => o.op === 'rrect' && !o.bg && (o.rgbFill || (o.fill ?? 1) !== 0));
}

const inside = (o, b) => o.x >= b.x - 1 && o.x <= b.x + b.w && o.y >= b.y && o.y <= b.y + b.h + 2;

// A line that lies in a box: both its ends within it.
const lineIn = (o, b) => [[o.x1, o.y1], [o.x2, o.y2]].every(([x, y]) => x >= b.x - 1 && x <= b.x + b.w + 1 && y >= b.y - 1 && y <= b.y + b.h + 1);

/**
 * Turns a page's text, lines and shapes white, except what lies inside a
 * kept box: its text, and its own lines (a callout's bar would vanish
 * white on its light ground).
 */
export function whiten(page) {
  const boxes = keptBoxes(page.ops);
  for (const o of page.ops) {
    if (o.op === 'text' && !boxes.some((b) => inside(o, b))) o.rgb = '#ffffff';
    else if (o.op === 'line' && !boxes.some((b) => lineIn(o, b))) o.rgb = '#ffffff';
    else if (o.op === 'shape') o.rgb = '#ffffff';
  }
}

/**
 * The page background each page shows, by page: its element's, or for a
 * blank page or one of no element, that of the nearest earlier page whose
 * element has one, else the nearest later one; null for none.
 */
export function pageBackgrounds(E) {
  const byIndex = new Map((E.model.elements || []).map((el) => [el.index, el]));
  const own = E.pages.map((page) => (page.blank || page.el < 0 ? undefined : byIndex.get(page.el)?.bg?.page || null));
  return own.map((id, i) => {
    if (id !== undefined) return id;
    for (let k = i - 1; k >= 0; k--) if (own[k]) return own[k];
    for (let k = i + 1; k < own.length; k++) if (own[k]) return own[k];
    return null;
  });
}

/**
 * Puts the backgrounds and borders on every finished page: the page
 * background and (on an element's first page) the heading background
 * under the content, the border over it (on the first page only for
 * borders of openings); marks each page's `frame` and `white`.
 */
export function backgrounds(E) {
  const list = E.model.backgrounds || [];
  if (!list.length) return;
  const byId = new Map(list.map((b) => [b.id, b]));
  const byIndex = new Map((E.model.elements || []).map((el) => [el.index, el]));
  const pageBg = pageBackgrounds(E);
  E.pages.forEach((page, i) => {
    const el = page.blank || page.el < 0 ? null : byIndex.get(page.el);
    const under = [];
    const page0 = byId.get(pageBg[i]);
    const head = el && page.first ? byId.get(el.bg?.heading) : null;
    let white = false;
    for (const bg of [page0, head]) {
      if (!bg) continue;
      under.push(...placeOps(E, bg, page).ops);
      if (bg.textColor === 'white') white = true;
    }
    const border = el ? byId.get(el.bg?.border) : null;
    if (white) {
      page.white = true;
      whiten(page);
    }
    page.ops.unshift(...under);
    if (border && (border.where !== 'openings' || page.first)) {
      const placed = placeOps(E, border, page);
      if (placed.frame) page.frame = placed.frame;
      if (white) for (const o of placed.ops) if (o.op === 'line' || o.op === 'shape') o.rgb = '#ffffff';
      page.ops.push(...placed.ops);
    }
  });
}
