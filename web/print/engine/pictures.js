// Pictures before a layout: every picture the book prints becomes a
// prepared raster (grey unless the book prints in colour), spreads are cut
// into halves and bleed pictures cropped to their page, and the ornament
// and emoji pictures join the map. In the page this is done on canvases;
// where there is no canvas (node), PNG and JPEG pictures are taken as they
// are and other kinds are reported and left out.
import { base64ToBytes } from '../../book/base64.js';
import { engineGeometry } from './pages.js';
import { imageBox } from './begin.js';
import { prepareBackgrounds } from './backgrounds.js';
import { prepareEdges } from './edges.js';
import { encodeCanvas } from './canvas-bytes.js';
import { canDeflateBeside, deflateBeside } from './deflate-pool.js';
import { deflateBytes } from './compress.js';
import { greyCanvasPixels } from './grey.js';

/** The widest a prepared book picture may be, in pixels. */
export const MAX_WIDTH = 3600;

/**
 * The most pixels a prepared picture may have, and its longest side: a
 * tall picture must stay well inside what the web view's canvases can
 * hold (their area is bounded), not only a wide one.
 */
export const MAX_SIDE = 3600;
export const MAX_PIXELS = 3600 * 2400;

/**
 * The pixel size a picture of natural size w × h is drawn at: scaled up to
 * `minWidth` when narrower, then down so that it is at most 3600 wide, its
 * longest side at most 3600 and its area at most `MAX_PIXELS`, keeping its
 * aspect; whole pixels, at least 1.
 */
export function rasterSize(w0, h0, minWidth = 0) {
  let w = w0 > 0 ? w0 : 300;
  let h = h0 > 0 ? h0 : 100;
  if (w < minWidth) {
    h *= minWidth / w;
    w = minWidth;
  }
  const k = Math.min(1, MAX_WIDTH / w, MAX_SIDE / Math.max(w, h), Math.sqrt(MAX_PIXELS / (w * h)));
  return { w: Math.max(1, Math.floor(w * k)), h: Math.max(1, Math.floor(h * k)) };
}

// Prepared pictures, kept between layouts so that a layout after an edit
// does not decode, grey, cut or crop the book's pictures again. They are
// found first by their source, then by how they are drawn: a source is a
// long data URL, and a key joined from it and anything else would copy
// and compare megabytes on every look-up, where the same string is found
// at once. Entries a layout uses stay while it runs; older ones go, least
// recently used first, when the cache holds more than CACHE_MAX entries or
// CACHE_BYTES of pixels, file bytes and sources.
const CACHE = new Map();
const CACHE_MAX = 400;
const CACHE_BYTES = 256 * 1024 * 1024;
let cached = { entries: 0, bytes: 0 };
let generation = 0;

// What a prepared picture holds in memory, roughly.
function footprint(src, pic) {
  const pixels = pic.canvas ? pic.canvas.width * pic.canvas.height * 4 : 0;
  // The grey channel counts twice: once a PDF is made it is kept deflated too.
  const grey = 2 * (pic.grey?.length || 0);
  return pixels + (pic.bytes?.length || 0) + grey + 2 * src.length;
}

function recall(src, variant) {
  const variants = CACHE.get(src);
  const entry = variants?.get(variant);
  if (!entry) return null;
  entry.used = generation;
  CACHE.delete(src);
  CACHE.set(src, variants);
  return entry.pic;
}

function remember(src, variant, pic) {
  let variants = CACHE.get(src);
  if (!variants) CACHE.set(src, (variants = new Map()));
  const old = variants.get(variant);
  if (old) {
    cached.entries--;
    cached.bytes -= old.bytes;
  }
  const entry = { pic, bytes: footprint(src, pic), used: generation };
  variants.set(variant, entry);
  cached.entries++;
  cached.bytes += entry.bytes;
  evict();
  return pic;
}

// Drops the least recently used entries that the layout under way has not
// asked for, until the cache is within its bounds.
function evict() {
  for (const [src, variants] of CACHE) {
    if (cached.entries <= CACHE_MAX && cached.bytes <= CACHE_BYTES) return;
    for (const [variant, entry] of variants) {
      if (entry.used === generation) continue;
      variants.delete(variant);
      cached.entries--;
      cached.bytes -= entry.bytes;
    }
    if (!variants.size) CACHE.delete(src);
  }
}

/** Forgets the prepared pictures (for tests). */
export function forgetPictures() {
  CACHE.clear();
  cached = { entries: 0, bytes: 0 };
}

/** How many prepared pictures are kept, and their rough size in bytes (for tests). */
export function keptPictures() {
  return { ...cached };
}

const DATA_URL = /^data:([^;,]+)(;base64)?,/i;

/** The bytes and type of a data URL, or null. */
export function dataURLBytes(src) {
  const m = DATA_URL.exec(String(src));
  if (!m) return null;
  const body = String(src).slice(m[0].length);
  let bytes;
  if (m[2]) bytes = typeof Buffer !== 'undefined' ? new Uint8Array(Buffer.from(body, 'base64')) : base64ToBytes(body);
  else bytes = new TextEncoder().encode(decodeURIComponent(body));
  return { type: m[1].toLowerCase(), bytes };
}

/** The pixel size of a PNG or JPEG file, or null. */
export function pictureSize(bytes) {
  if (bytes.length > 24 && bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47) {
    const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    return { w: v.getUint32(16), h: v.getUint32(20), type: 'image/png' };
  }
  if (bytes[0] === 0xff && bytes[1] === 0xd8) {
    let i = 2;
    while (i + 9 < bytes.length) {
      if (bytes[i] !== 0xff) {
        i++;
        continue;
      }
      const marker = bytes[i + 1];
      const len = (bytes[i + 2] << 8) | bytes[i + 3];
      if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
        return { h: (bytes[i + 5] << 8) | bytes[i + 6], w: (bytes[i + 7] << 8) | bytes[i + 8], type: 'image/jpeg' };
      }
      i += 2 + len;
    }
  }
  return null;
}

const hasCanvas = () => typeof globalThis.document?.createElement === 'function' && typeof globalThis.Image === 'function';

function newCanvas(w, h) {
  const c = globalThis.document.createElement('canvas');
  c.width = Math.max(1, Math.round(w));
  c.height = Math.max(1, Math.round(h));
  return c;
}

// A picture's pixels to draw: an image bitmap made from the file's bytes,
// which the browser decodes off the page's thread (several times sooner
// than an image element reading the data address), else an image element
// (SVG, other addresses, and browsers that cannot make the bitmap).
// {source, width, height, close()}.
async function decode(src) {
  const data = typeof globalThis.createImageBitmap === 'function' && !/^data:image\/svg/i.test(src) ? dataURLBytes(src) : null;
  if (data) {
    try {
      const bitmap = await globalThis.createImageBitmap(new Blob([data.bytes], { type: data.type }), { imageOrientation: 'from-image' });
      return { source: bitmap, width: bitmap.width, height: bitmap.height, close: () => bitmap.close() };
    } catch {
      // The image element below reads it, or says it cannot.
    }
  }
  const img = new globalThis.Image();
  img.decoding = 'async';
  img.src = src;
  try {
    await img.decode();
  } catch {
    throw new Error('A picture couldn’t be read.');
  }
  return { source: img, width: img.naturalWidth, height: img.naturalHeight, close: () => {} };
}

// Turns a canvas grey; returns its grey channel, one byte per pixel, which
// the PDF takes as it is when the picture is opaque.
function toGrey(canvas) {
  const g = canvas.getContext('2d');
  const data = g.getImageData(0, 0, canvas.width, canvas.height);
  const grey = greyCanvasPixels(data.data);
  g.putImageData(data, 0, 0);
  return grey;
}

// Decodes and redraws a picture at its raster size (`rasterSize`), on
// white unless it keeps its transparency (SVG always does), grey when asked.
async function rasterizeOnCanvas(src, grey, minWidth, keep) {
  const img = await decode(src);
  const { w, h } = rasterSize(img.width, img.height, minWidth);
  const canvas = newCanvas(w, h);
  const g = canvas.getContext('2d');
  const transparent = keep || /^data:image\/svg/i.test(src);
  if (!transparent) {
    g.fillStyle = '#ffffff';
    g.fillRect(0, 0, canvas.width, canvas.height);
  }
  g.drawImage(img.source, 0, 0, canvas.width, canvas.height);
  img.close();
  const channel = grey ? toGrey(canvas) : null;
  const type = transparent ? 'image/png' : 'image/jpeg';
  // The file's bytes are made only when a PDF asks for them: a grey PDF
  // takes the grey channel, and the pages on screen draw the canvas.
  let encoding = null;
  const pic = { aspect: canvas.width / canvas.height, bytes: null, type, canvas, encode: () => (encoding ||= encodeCanvas(canvas, type, 0.9)) };
  if (channel && !transparent) pic.grey = channel;
  return pic;
}

// A grey PDF takes a picture's channel deflated: for a layout made for a
// PDF that is done beside the layout, rather than on the page when the PDF
// is written, and kept with the picture for the PDFs after it. A layout
// only drawn on screen leaves it.
function deflateGreyAhead(pic) {
  if (!pic.grey || pic.greyDeflated || !canDeflateBeside()) return;
  pic.greyDeflated = deflateBeside(pic.grey.slice(), () => deflateBytes(pic.grey));
  pic.greyDeflated.catch(() => {});
}

// Without a canvas: PNG and JPEG pictures as they are.
function rasterizeAsIs(src) {
  const data = dataURLBytes(src);
  const size = data && pictureSize(data.bytes);
  if (!size || !size.w || !size.h) return null;
  return { aspect: size.w / size.h, bytes: data.bytes, type: size.type, canvas: null };
}

/**
 * A prepared picture from a source (a data URL): {aspect, bytes, type,
 * canvas}, where a picture drawn on a canvas has `encode()` making its
 * bytes instead. Grey unless `grey` is false; `minWidth` in pixels; `keep`
 * keeps transparency (PNG). Without a canvas, a picture that is neither
 * PNG nor JPEG gives null.
 */
export function rasterize(src, { grey = true, minWidth = 0, keep = false } = {}) {
  const variant = `${grey ? 'g' : 'c'}${minWidth}${keep ? 't' : ''}`;
  const known = recall(src, variant);
  if (known) return Promise.resolve(known);
  // Asked for again while it is being drawn (a layout begun while the
  // pictures are made ready ahead of it), it is drawn once.
  let drawing = DRAWING.get(src);
  if (!drawing) DRAWING.set(src, (drawing = new Map()));
  if (!drawing.has(variant)) {
    const made = (async () => {
      const pic = hasCanvas() ? await rasterizeOnCanvas(src, grey, minWidth, keep) : rasterizeAsIs(src);
      return pic ? remember(src, variant, pic) : null;
    })();
    drawing.set(variant, made);
    const done = () => {
      drawing.delete(variant);
      if (!drawing.size && DRAWING.get(src) === drawing) DRAWING.delete(src);
    };
    made.then(done, done);
  }
  return drawing.get(variant);
}

// Pictures being drawn, by source and variant, until they are remembered.
const DRAWING = new Map();

// Cuts a picture across a spread into its two halves (the box of the
// extent on each side), covering or fitting the pair on white.
async function cutSpread(pic, L, R, scale) {
  const ph = Math.min(3000, Math.max(pic.canvas.height, 800));
  const total = Math.round(((L.w + R.w) * ph) / L.h);
  const canvas = newCanvas(total, ph);
  const g = canvas.getContext('2d');
  g.fillStyle = '#ffffff';
  g.fillRect(0, 0, canvas.width, canvas.height);
  const aspect = pic.canvas.width / pic.canvas.height;
  const boxAspect = canvas.width / canvas.height;
  const cover = scale === 'fill';
  let w;
  let h;
  if ((aspect > boxAspect) === cover) {
    h = canvas.height;
    w = h * aspect;
  } else {
    w = canvas.width;
    h = w / aspect;
  }
  g.drawImage(pic.canvas, (canvas.width - w) / 2, (canvas.height - h) / 2, w, h);
  const lw = Math.round((L.w * ph) / L.h);
  const half = async (x, width) => {
    const c = newCanvas(width, ph);
    c.getContext('2d').drawImage(canvas, x, 0, width, ph, 0, 0, width, ph);
    return { aspect: c.width / c.height, bytes: await encodeCanvas(c, 'image/jpeg', 0.92), type: 'image/jpeg', canvas: c };
  };
  return [await half(0, lw), await half(lw, canvas.width - lw)];
}

// The largest centred part of a picture with the box's aspect.
async function cropTo(pic, box) {
  const want = box.w / box.h;
  const sw = pic.canvas.width;
  const sh = pic.canvas.height;
  let w = sw;
  let h = w / want;
  if (h > sh) {
    h = sh;
    w = h * want;
  }
  const c = newCanvas(w, h);
  c.getContext('2d').drawImage(pic.canvas, (sw - w) / 2, (sh - h) / 2, w, h, 0, 0, c.width, c.height);
  return { aspect: c.width / c.height, bytes: await encodeCanvas(c, 'image/jpeg', 0.92), type: 'image/jpeg', canvas: c };
}

// Spread halves and bleed crops of a prepared picture, by the boxes they
// were cut for: they live as long as the picture they were cut from, and
// only the last few boxes of each are kept (a change of trim or extent).
const CUTS = new WeakMap();
const CUTS_PER_PICTURE = 4;
const boxKey = (b) => `${b.w}x${b.h}`;

async function cutOnce(pic, key, cut) {
  let cuts = CUTS.get(pic);
  if (!cuts) CUTS.set(pic, (cuts = new Map()));
  if (cuts.has(key)) return cuts.get(key);
  const made = await cut();
  if (cuts.size >= CUTS_PER_PICTURE) cuts.delete(cuts.keys().next().value);
  cuts.set(key, made);
  return made;
}

/** Every picture source a model's elements print. */
export function pictureSources(model) {
  const out = new Set();
  const add = (src) => {
    if (typeof src === 'string' && src) out.add(src);
  };
  for (const el of model.elements || []) {
    for (const b of el.blocks || []) if (b?.type === 'image') add(b.src);
    add(el.image);
    add(el.headImage);
    add(el.picturePage);
    add(el.titlePage?.logo?.src);
  }
  return [...out];
}

// The full-page pictures: {key, extent, scale, spread}.
function fullPages(model) {
  const out = [];
  for (const el of model.elements || []) {
    if (el.type === 'fullimage' && el.image) out.push({ key: el.image, extent: el.extent || 'margins', scale: el.scale || 'fit', spread: el.span === 'spread' });
    if (el.picturePage) {
      const extent = el.picturePageExtent || 'margins';
      if (el.pictureSpread) out.push({ key: el.picturePage, extent, scale: extent === 'bleed' ? 'fill' : 'fit', spread: true });
      else if (extent === 'bleed') out.push({ key: el.picturePage, extent, scale: 'fill', spread: false });
    }
  }
  return out;
}

/** True when something the book prints reaches the trim edge, so the PDF needs a bleed. */
export function needsBleedOf(model) {
  for (const el of model.elements || []) {
    if (el.type === 'fullimage' && el.extent === 'bleed') return true;
    if (el.picturePage && el.picturePageExtent === 'bleed') return true;
  }
  if (model.edges) return true;
  const used = new Set();
  for (const el of model.elements || []) for (const id of Object.values(el.bg || {})) if (id) used.add(id);
  return (model.backgrounds || []).some((b) => used.has(b.id) && b.image && !b.preset
    && (b.extent || (b.kind === 'border' ? 'safe' : 'bleed')) === 'bleed');
}

// How many pictures are started beyond the one awaited.
const AHEAD = 2;

// The results of `fn` over `items`, asked for in order: when the i-th is
// asked for, the next AHEAD are started too. A picture decodes off the
// page's thread, so the next ones decode while this one is drawn; a few
// at a time, since each holds its pixels.
function startedAhead(items, fn) {
  const started = [];
  return (i) => {
    while (started.length < Math.min(items.length, i + 1 + AHEAD)) {
      const job = Promise.resolve(items[started.length]).then(fn);
      // A failure is reported when its picture is asked for.
      job.catch(() => {});
      started.push(job);
    }
    const job = started[i];
    started[i] = null;
    return job;
  };
}

/**
 * Fills the model's picture map before a layout: the book's pictures,
 * spread halves and bleed crops, emoji pictures and the ornament; sets
 * `needsBleed`. Pictures that cannot be prepared here are listed in the
 * model's `pictureProblems`. `forPdf`: the layout is made for a PDF (its
 * grey pictures are then deflated beside it).
 */
export async function preparePictures(model, { rasterizer = rasterize, forPdf = false } = {}) {
  generation++;
  const images = model.images && typeof model.images === 'object' ? model.images : {};
  model.images = images;
  const problems = [];
  const grey = !model.colorImages;
  const sources = pictureSources(model).filter((src) => !images[src]);
  const next = startedAhead(sources, (src) => rasterizer(src, { grey }));
  for (let i = 0; i < sources.length; i++) {
    const pic = await next(i);
    if (pic) images[sources[i]] = pic;
    else problems.push(sources[i]);
    if (pic && forPdf) deflateGreyAhead(pic);
  }
  for (const [key, src] of Object.entries(model.emoji || {})) {
    if (images[`emoji:${key}`]) continue;
    const pic = await rasterizer(src, { grey, keep: true });
    if (pic) images[`emoji:${key}`] = pic;
  }
  const E = engineGeometry(model);
  for (const fp of fullPages(model)) {
    const pic = images[fp.key];
    if (!pic?.canvas) continue;
    if (fp.spread && !images[`${fp.key}#L`]) {
      const L = imageBox(E, fp.extent, 'verso', true);
      const R = imageBox(E, fp.extent, 'recto', true);
      const [left, right] = await cutOnce(pic, `spread ${boxKey(L)} ${boxKey(R)} ${fp.scale}`, () => cutSpread(pic, L, R, fp.scale));
      images[`${fp.key}#L`] = left;
      images[`${fp.key}#R`] = right;
    } else if (!fp.spread && fp.scale === 'fill' && !images[`${fp.key}#fill:${fp.extent}`]) {
      const box = imageBox(E, fp.extent, 'recto');
      images[`${fp.key}#fill:${fp.extent}`] = await cutOnce(pic, `fill ${boxKey(box)}`, () => cropTo(pic, box));
    }
  }
  if (!images.ornament) {
    const src = model.ornamentImg || (model.ornamentSVG ? `data:image/svg+xml;charset=utf-8,${encodeURIComponent(model.ornamentSVG)}` : null);
    if (src) {
      try {
        const pic = await rasterizer(src, { grey: model.ornamentImg ? grey : true, minWidth: 600 });
        if (pic) images.ornament = pic;
      } catch {
        // A scene break without its ornament keeps its room.
      }
    }
  }
  await prepareBackgrounds(model, E);
  await prepareEdges(model);
  model.needsBleed = needsBleedOf(model);
  model.pictureProblems = problems;
  return images;
}
