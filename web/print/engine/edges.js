// Painted page edges: each leaf's fore edge carries its thin slice of a
// picture (or a colour), so that the closed book shows the whole picture;
// the top and bottom edges can take a plain colour. The pictures are
// prepared before the layout; the strips are added on top of every page.

// Prepared edge pictures by their settings, a few kept.
const PREPARED = new Map();

const hasCanvas = () => typeof globalThis.document?.createElement === 'function' && typeof globalThis.Image === 'function';

/**
 * The horizontal slice [u0, u1] of an edge picture that leaf `leaf` shows,
 * for leaves a … b − 1 sharing the series slice [s0, s1]: the first leaf
 * shows the picture's right end (the fore edge is seen from the front with
 * the first leaf nearest the right).
 */
export function edgeSlice(leaf, a, b, s0 = 0, s1 = 1) {
  const n = Math.max(1, b - a);
  const t0 = (leaf - a) / n;
  const t1 = (leaf - a + 1) / n;
  return { u0: s0 + (1 - t1) * (s1 - s0), u1: s0 + (1 - t0) * (s1 - s0) };
}

/** The leaf from which the second book of a "split" edge runs, or null. */
export function splitLeaf(E) {
  const at = E.model.edges?.splitAt;
  if (!Number.isInteger(at)) return null;
  const i = E.pages.findIndex((page) => page.el === at);
  return i >= 2 ? Math.floor(i / 2) : null;
}

/**
 * What the fore edge of page i shows: {src ("A" or "B"), u0, u1}, or null
 * when there is no picture (the strip is then the edge colour).
 */
export function edgeOf(E, i) {
  const e = E.model.edges;
  const leaves = Math.ceil(E.pages.length / 2);
  const leaf = Math.floor(i / 2);
  const verso = i % 2 === 1;
  let src = 'A';
  let a = 0;
  let b = leaves;
  if (e.mode === 'dual' && verso) src = 'B';
  if (e.mode === 'split') {
    const at = splitLeaf(E);
    if (at !== null) {
      if (leaf >= at) {
        src = 'B';
        a = at;
      } else b = at;
    }
  }
  let s0 = 0;
  let s1 = 1;
  if (e.mode === 'series') {
    const of = Math.max(1, e.of || 1);
    const part = Math.min(of, Math.max(1, e.part || 1));
    s0 = Math.max(0, (part - 1) / of);
    s1 = Math.min(1, part / of);
  }
  if (src === 'B' && !E.images['edge:B']) src = 'A';
  if (!E.images[`edge:${src}`]) return null;
  return { src, ...edgeSlice(leaf, a, b, s0, s1) };
}

/**
 * The fill of an edge colour: the colour itself when the book prints in
 * colour, else its grey (0.299 R + 0.587 G + 0.114 B), as pictures are.
 */
export function edgeFill(hex, colour) {
  if (colour) return { rgbFill: hex };
  const m = /^#?([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(String(hex));
  if (!m) return { fill: 0 };
  const [r, g, b] = [1, 2, 3].map((i) => parseInt(m[i], 16) / 255);
  return { fill: Math.round((0.299 * r + 0.587 * g + 0.114 * b) * 1000) / 1000 };
}

/**
 * Adds the painted edges on top of every page: the top and bottom colour
 * boxes, and the fore edge strip with the page's slice of the picture, or
 * the edge colour without one (greys unless the book prints in colour).
 */
export function edges(E) {
  const e = E.model.edges;
  if (!e) return;
  const { W, H, BLEED } = E;
  const ins = e.inside ?? 4.5;
  const colour = Boolean(E.model.colorImages);
  E.pages.forEach((page, i) => {
    const recto = i % 2 === 0;
    const ops = [];
    if (e.tb) {
      const x = recto ? 0 : -BLEED;
      ops.push({ op: 'rrect', x, y: -BLEED, w: W + BLEED, h: ins + BLEED, r: 0, ...edgeFill(e.tb, colour), noStroke: true, edge: true });
      ops.push({ op: 'rrect', x, y: H - ins, w: W + BLEED, h: ins + BLEED, r: 0, ...edgeFill(e.tb, colour), noStroke: true, edge: true });
    }
    const strip = { x: recto ? W - ins : -BLEED, y: -BLEED, w: ins + BLEED, h: H + 2 * BLEED };
    const slice = edgeOf(E, i);
    if (slice) ops.push({ op: 'edge', ...strip, ...slice });
    else if (e.color) ops.push({ op: 'rrect', ...strip, r: 0, ...edgeFill(e.color, colour), noStroke: true, edge: true });
    page.ops.push(...ops);
  });
}

/**
 * The part of an edge picture (iw × ih pixels) that is used: all of it
 * when stretched, else the largest centred part with the edge's aspect
 * (the whole series' edges side by side for a series picture).
 */
export function edgeCrop(iw, ih, e) {
  const aspect = (e.aspect || 0) * (e.mode === 'series' ? Math.max(1, e.of || 1) : 1);
  if (e.fit === 'stretch' || !(aspect > 0)) return { sx: 0, sy: 0, sw: iw, sh: ih };
  if (iw / ih > aspect) return { sx: (iw - ih * aspect) / 2, sy: 0, sw: ih * aspect, sh: ih };
  return { sx: 0, sy: (ih - iw / aspect) / 2, sw: iw, sh: iw / aspect };
}

/**
 * Prepares the edge pictures "edge:A" and "edge:B": decoded (a picture
 * that cannot be read is skipped), cropped centrally to the edge's aspect
 * (the whole series' edges side by side for a series picture) unless
 * stretched, drawn on white at most 2400 pixels high, grey unless
 * the book prints in colour, kept as a raster without bytes.
 */
export async function prepareEdges(model) {
  const e = model.edges;
  if (!e || !hasCanvas()) return;
  for (const [name, src] of [['A', e.a], ['B', e.b]]) {
    if (!src || model.images[`edge:${name}`]) continue;
    // A layout after an unrelated change finds the same raster ready.
    const memo = JSON.stringify([src, e.aspect, e.fit, e.mode, e.of, model.colorImages]);
    if (PREPARED.has(memo)) {
      model.images[`edge:${name}`] = PREPARED.get(memo);
      continue;
    }
    let img;
    try {
      img = new globalThis.Image();
      img.src = src;
      await img.decode();
    } catch {
      continue;
    }
    const { sx, sy, sw, sh } = edgeCrop(img.naturalWidth || 1, img.naturalHeight || 1, e);
    const h = Math.min(2400, Math.round(sh));
    const w = Math.max(1, Math.round(Math.min(3600, (sw * h) / sh)));
    const c = globalThis.document.createElement('canvas');
    c.width = w;
    c.height = Math.max(1, h);
    const g = c.getContext('2d');
    g.fillStyle = '#ffffff';
    g.fillRect(0, 0, w, c.height);
    g.drawImage(img, sx, sy, sw, sh, 0, 0, w, c.height);
    if (!model.colorImages) {
      const data = g.getImageData(0, 0, w, c.height);
      const d = data.data;
      for (let i = 0; i < d.length; i += 4) {
        const v = 0.299 * d[i] + 0.587 * d[i + 1] + 0.114 * d[i + 2];
        d[i] = v;
        d[i + 1] = v;
        d[i + 2] = v;
      }
      g.putImageData(data, 0, 0);
    }
    model.images[`edge:${name}`] = { aspect: w / c.height, bytes: null, type: 'image/png', canvas: c };
    if (PREPARED.size >= 4) PREPARED.delete(PREPARED.keys().next().value);
    PREPARED.set(memo, model.images[`edge:${name}`]);
  }
}
