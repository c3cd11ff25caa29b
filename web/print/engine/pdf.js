// The PDF interior: one PDF page per laid-out page, every drawing operation
// written as raw page content (text in batches, as glyph ids of the print
// faces embedded whole), pictures and edge slices embedded once, and the
// bleed with its trim and bleed boxes when the book needs one.
import { PDFDocument, PDFName } from '../../vendor/pdf-lib.js';
import fontkit from '../../vendor/fontkit.js';
import { FACES, NO_LIGA, glyphIds } from './faces.js';
import { encodeCanvas } from './canvas-bytes.js';
import { decodePNG, greyPixels } from './grey.js';
import { codePoints } from './segments.js';
import { canDeflateBeside, deflateBeside } from './deflate-pool.js';
import { canCompress, deflateBytes } from './compress.js';

/** The slant of a faux italic in the text matrix. */
export const FAUX_SLANT = 0.1944;
/** How often the writer reports progress and lets the page draw, in ms. */
export const PROGRESS_EVERY = 120;

const num = (v) => {
  const r = Math.round(v * 1000) / 1000;
  return Object.is(r, -0) ? '0' : String(r);
};

function rgbOf(hex) {
  const m = /^#?([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(String(hex || ''));
  return m ? [1, 2, 3].map((i) => parseInt(m[i], 16) / 255) : null;
}

const fillColor = (op) => {
  if (!op.rgb && op.gray === undefined) return '0 g';
  const rgb = rgbOf(op.rgb);
  return rgb ? `${rgb.map(num).join(' ')} rg` : `${num(op.gray ?? 0)} g`;
};

const strokeColor = (hex) => {
  const rgb = rgbOf(hex);
  return rgb ? `${rgb.map(num).join(' ')} RG` : '0 G';
};

// Page content and pictures are compressed one at a time, so the writer
// can still yield between pages: by node's own zlib where there is one
// (the engine also runs in node), in a page by the browser's own (a
// compression stream), else by the library's deflate. In a browser page
// the contents go to a worker instead, see `pdf`. Resolves to the bytes.
let nodeZlib;
async function deflater(doc) {
  if (nodeZlib === undefined) {
    nodeZlib = null;
    if (globalThis.process?.versions?.node) {
      try {
        nodeZlib = await import('node:zlib');
      } catch {
        nodeZlib = null;
      }
    }
  }
  // Pictures (level 1): photographs gain next to nothing from harder work.
  if (nodeZlib) return async (data, fast) => new Uint8Array(nodeZlib.deflateSync(data, fast ? { level: 1 } : undefined));
  // Text is turned into bytes first: the library's own conversion of a
  // string costs more than the encoder's (the output is the same UTF-8).
  const bytesOf = (data) => (typeof data === 'string' ? ENCODER.encode(data) : data);
  if (canCompress()) return (data) => deflateBytes(bytesOf(data));
  return async (data) => doc.context.flateStream(bytesOf(data)).contents;
}

const ENCODER = new TextEncoder();

const now = () => (globalThis.performance?.now ? globalThis.performance.now() : Date.now());
const pause = () => new Promise((resolve) => setTimeout(resolve, 0));

// The IDAT stream of a plain 8-bit grey or RGB PNG (no palette, no
// transparency, not interlaced), which a PDF can take as it is; else null.
function pngPassThrough(bytes) {
  if (bytes.length < 33 || bytes[0] !== 0x89 || bytes[1] !== 0x50) return null;
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const width = v.getUint32(16);
  const height = v.getUint32(20);
  const depth = bytes[24];
  const colour = bytes[25];
  const interlace = bytes[28];
  if (depth !== 8 || (colour !== 0 && colour !== 2) || interlace !== 0) return null;
  const parts = [];
  let total = 0;
  for (let i = 8; i + 8 <= bytes.length;) {
    const len = v.getUint32(i);
    const type = String.fromCharCode(bytes[i + 4], bytes[i + 5], bytes[i + 6], bytes[i + 7]);
    if (type === 'tRNS') return null;
    if (type === 'IDAT') {
      parts.push(bytes.subarray(i + 8, i + 8 + len));
      total += len;
    }
    if (type === 'IEND') break;
    i += 12 + len;
  }
  if (!parts.length) return null;
  const data = new Uint8Array(total);
  let at = 0;
  for (const p of parts) {
    data.set(p, at);
    at += p.length;
  }
  return { width, height, colors: colour === 2 ? 3 : 1, data };
}

// A face's font in the document, embedded whole on first use; faces that
// share their file (a slanted stand-in and its upright) share the font.
class Fonts {
  // `pack(bytes)`: a font file deflated (a promise), begun when the font is
  // first used; the library would deflate it with its own script deflate
  // while the file is written (see `usePacked`).
  constructor(doc, pack = null) {
    this.doc = doc;
    this.pack = pack;
    this.packed = new Map();
    this.byKey = new Map();
    this.byBytes = new Map();
    this.names = new Map();
    this.otto = [];
    this.count = 0;
  }

  async of(faceKey) {
    const f = FACES[faceKey];
    if (!f) throw new Error(`The font ${faceKey} isn’t loaded.`);
    let entry = this.byBytes.get(f.bytes);
    if (!entry) {
      let font;
      try {
        font = await this.doc.embedFont(f.bytes, { subset: false, features: { ...NO_LIGA } });
      } catch (error) {
        throw new Error(`The font ${f.family} couldn’t be embedded: ${error?.message || error}`);
      }
      entry = { font, name: PDFName.of(`F${++this.count}`), fk: f.fk, widths: widthsOf(f.fk) };
      if (this.pack) {
        const packed = Promise.resolve().then(() => this.pack(f.bytes));
        packed.catch(() => {});
        this.packed.set(f.bytes, packed);
      }
      // The library would ask every glyph of the character set for its
      // metrics to write the widths; the widths of every glyph are read
      // from the metrics table at once instead (see `mendFonts`).
      if (font.embedder && typeof font.embedder.computeWidths === 'function') font.embedder.computeWidths = () => [0, entry.widths];
      this.byBytes.set(f.bytes, entry);
      const b = f.bytes;
      if (b[0] === 0x4f && b[1] === 0x54 && b[2] === 0x54 && b[3] === 0x4f) this.otto.push(font);
    }
    const out = { ...entry, faux: Boolean(f.faux), face: f };
    this.byKey.set(faceKey, out);
    return out;
  }

  // The glyph ids of a text in a face as a hex string, with their advance
  // in thousandths of an em as the PDF widths give it; cached per face and text.
  glyphs(entry, text) {
    // Kept on the face for the page's life: every PDF writes the same words.
    if (!entry.face.pdfText) entry.face.pdfText = new Map();
    const cache = entry.face.pdfText;
    let out = cache.get(text);
    if (out === undefined) {
      const ids = glyphIds(entry.face, text);
      let adv = 0;
      for (const id of ids) adv += entry.widths[id] || 0;
      out = { hex: `<${ids.map((id) => id.toString(16).padStart(4, '0')).join('')}>`, adv };
      cache.set(text, out);
    }
    return out;
  }
}

// Has the library take the font files deflated beside the writing (by
// their bytes) when it embeds them, instead of deflating them itself; any
// other stream, or a font whose deflating failed, it deflates as before.
async function usePacked(doc, fonts) {
  const packed = new Map();
  for (const [bytes, made] of fonts.packed) {
    const out = await made.catch(() => null);
    if (out) packed.set(bytes, out);
  }
  const ctx = doc.context;
  const flate = ctx.flateStream;
  ctx.flateStream = function flateStream(contents, dict = {}) {
    const ready = packed.get(contents);
    return ready ? this.stream(ready, { ...dict, Filter: 'FlateDecode' }) : flate.call(this, contents, dict);
  };
}

// Every glyph's advance, so that glyphs reached by the layout features
// (not only those of the character map) are drawn with the advances they
// were measured with.
function widthsOf(fk) {
  const scale = 1000 / fk.unitsPerEm;
  const metrics = fk.hmtx.metrics;
  const count = fk.numGlyphs;
  const out = new Array(count);
  for (let i = 0; i < count; i++) {
    const m = metrics.get(Math.min(i, metrics.length - 1));
    out[i] = Math.round((m ? m.advance : 0) * scale * 1000) / 1000;
  }
  return out;
}

// Corrects what the embedding writes: widths for every glyph, and for an
// OpenType font with CFF outlines a CIDFontType0 whose font file is
// FontFile3 of subtype OpenType.
function mendFonts(doc, fonts) {
  const ctx = doc.context;
  for (const entry of fonts.byBytes.values()) {
    const type0 = ctx.lookup(entry.font.ref);
    const cid = ctx.lookup(type0.get(PDFName.of('DescendantFonts'))).lookup(0);
    cid.set(PDFName.of('W'), ctx.obj([0, entry.widths]));
    if (!fonts.otto.includes(entry.font)) continue;
    cid.set(PDFName.of('Subtype'), PDFName.of('CIDFontType0'));
    cid.delete(PDFName.of('CIDToGIDMap'));
    const descriptor = ctx.lookup(cid.get(PDFName.of('FontDescriptor')));
    const file = descriptor.get(PDFName.of('FontFile2')) || descriptor.get(PDFName.of('FontFile3'));
    descriptor.delete(PDFName.of('FontFile2'));
    descriptor.set(PDFName.of('FontFile3'), file);
    ctx.lookup(file).dict.set(PDFName.of('Subtype'), PDFName.of('OpenType'));
  }
}

// Pictures and edge slices embedded once each.
class Pictures {
  constructor(doc, images, { grey = false, deflate = null } = {}) {
    this.doc = doc;
    this.images = images || {};
    this.grey = grey;
    this.deflate = deflate;
    this.refs = new Map();
    this.names = new Map();
    this.missing = new Set();
    this.count = 0;
  }

  // The RGBA pixels of a picture: from its canvas, else from its PNG file
  // where node's zlib can open it; null when neither can be had.
  pixels(pic) {
    const g = pic.canvas?.getContext?.('2d');
    if (g) {
      const { width, height } = pic.canvas;
      return { width, height, data: g.getImageData(0, 0, width, height).data };
    }
    if (nodeZlib && pic.bytes) return decodePNG(pic.bytes, (d) => new Uint8Array(nodeZlib.inflateSync(d)));
    return null;
  }

  greyOf(pic) {
    if (pic.grey && pic.canvas && pic.grey.length === pic.canvas.width * pic.canvas.height) {
      return { width: pic.canvas.width, height: pic.canvas.height, data: pic.grey, deflated: pic.greyDeflated };
    }
    const px = this.pixels(pic);
    return px ? { width: px.width, height: px.height, data: greyPixels(px.data) } : null;
  }

  async embed(key, pic) {
    if (this.refs.has(key)) return this.refs.get(key);
    let ref;
    // A grey interior takes its pictures as one grey channel without a mask
    // (an opaque picture made grey on its canvas brings its channel along).
    const px = this.grey && this.deflate ? this.greyOf(pic) : null;
    if (px) {
      const deflated = px.deflated ? await px.deflated.catch(() => null) : null;
      const stream = this.doc.context.stream(deflated || (await this.deflate(px.data, true)), {
        Type: 'XObject', Subtype: 'Image', Width: px.width, Height: px.height,
        ColorSpace: 'DeviceGray', BitsPerComponent: 8, Filter: 'FlateDecode',
      });
      ref = this.doc.context.register(stream);
      this.refs.set(key, ref);
      this.names.set(key, PDFName.of(`Im${++this.count}`));
      return ref;
    }
    const bytes = pic.bytes || (await pic.encode());
    const isPng = pic.type === 'image/png' || (bytes[0] === 0x89 && bytes[1] === 0x50);
    const plain = isPng ? pngPassThrough(bytes) : null;
    try {
      if (plain) {
        const stream = this.doc.context.stream(plain.data, {
          Type: 'XObject', Subtype: 'Image', Width: plain.width, Height: plain.height,
          ColorSpace: plain.colors === 3 ? 'DeviceRGB' : 'DeviceGray', BitsPerComponent: 8,
          Filter: 'FlateDecode', DecodeParms: { Predictor: 15, Colors: plain.colors, BitsPerComponent: 8, Columns: plain.width },
        });
        ref = this.doc.context.register(stream);
      } else if (isPng) ref = (await this.doc.embedPng(bytes)).ref;
      else ref = (await this.doc.embedJpg(bytes)).ref;
    } catch (error) {
      throw new Error(`A picture couldn’t be written into the PDF: ${error?.message || error}`);
    }
    this.refs.set(key, ref);
    this.names.set(key, PDFName.of(`Im${++this.count}`));
    return ref;
  }

  async picture(key) {
    const pic = this.images[key];
    if (!pic || !(pic.bytes || pic.encode)) {
      this.missing.add(key);
      return null;
    }
    await this.embed(key, pic);
    return { ref: this.refs.get(key), name: this.names.get(key) };
  }

  // A slice of an edge picture, 2 px wide and at most 2400 px high.
  async edge(op) {
    const src = this.images[`edge:${op.src}`];
    const key = `edge:${op.src}:${Number(op.u0).toFixed(6)}`;
    if (this.refs.has(key)) return { ref: this.refs.get(key), name: this.names.get(key) };
    if (!src?.canvas || typeof globalThis.document?.createElement !== 'function') {
      this.missing.add(`edge:${op.src}`);
      return null;
    }
    const c = globalThis.document.createElement('canvas');
    c.width = 2;
    c.height = Math.min(2400, src.canvas.height);
    const sx = op.u0 * src.canvas.width;
    const sw = Math.max(0.5, (op.u1 - op.u0) * src.canvas.width);
    c.getContext('2d').drawImage(src.canvas, sx, 0, sw, src.canvas.height, 0, 0, 2, c.height);
    await this.embed(key, { bytes: await encodeCanvas(c, 'image/png'), type: 'image/png', canvas: c });
    return { ref: this.refs.get(key), name: this.names.get(key) };
  }
}

// A rounded rectangle path with cubic corners (0.5523 × the radius), in
// PDF coordinates with (x, top) its top-left corner.
function roundedPath(x, top, w, h, r) {
  const k = 0.5523 * r;
  const b = top - h;
  return [
    `${num(x + r)} ${num(top)} m`,
    `${num(x + w - r)} ${num(top)} l`,
    `${num(x + w - r + k)} ${num(top)} ${num(x + w)} ${num(top - r + k)} ${num(x + w)} ${num(top - r)} c`,
    `${num(x + w)} ${num(b + r)} l`,
    `${num(x + w)} ${num(b + r - k)} ${num(x + w - r + k)} ${num(b)} ${num(x + w - r)} ${num(b)} c`,
    `${num(x + r)} ${num(b)} l`,
    `${num(x + r - k)} ${num(b)} ${num(x)} ${num(b + r - k)} ${num(x)} ${num(b + r)} c`,
    `${num(x)} ${num(top - r)} l`,
    `${num(x)} ${num(top - r + k)} ${num(x + r - k)} ${num(top)} ${num(x + r)} ${num(top)} c`,
    'h',
  ].join(' ');
}

// A rounded box with quadratic corners, written as cubic curves.
function quadBoxPath(x, top, w, h, r) {
  const pts = [];
  const q = (x0, y0, cx, cy, x1, y1) => {
    const c1x = x0 + (2 / 3) * (cx - x0);
    const c1y = y0 + (2 / 3) * (cy - y0);
    const c2x = x1 + (2 / 3) * (cx - x1);
    const c2y = y1 + (2 / 3) * (cy - y1);
    pts.push(`${num(c1x)} ${num(c1y)} ${num(c2x)} ${num(c2y)} ${num(x1)} ${num(y1)} c`);
  };
  const Y = (v) => top - v;
  pts.push(`${num(x + r)} ${num(Y(0))} m`, `${num(x + w - r)} ${num(Y(0))} l`);
  q(x + w - r, Y(0), x + w, Y(0), x + w, Y(r));
  pts.push(`${num(x + w)} ${num(Y(h - r))} l`);
  q(x + w, Y(h - r), x + w, Y(h), x + w - r, Y(h));
  pts.push(`${num(x + r)} ${num(Y(h))} l`);
  q(x + r, Y(h), x, Y(h), x, Y(h - r));
  pts.push(`${num(x)} ${num(Y(r))} l`);
  q(x, Y(r), x, Y(0), x + r, Y(0));
  pts.push('h');
  return pts.join(' ');
}

function shapePath(op, X, Y) {
  const cx = X(op.cx);
  const cy = Y(op.cy);
  const r = op.r;
  if (op.kind === 'circle') {
    const k = 0.5523 * r;
    return [
      `${num(cx + r)} ${num(cy)} m`,
      `${num(cx + r)} ${num(cy + k)} ${num(cx + k)} ${num(cy + r)} ${num(cx)} ${num(cy + r)} c`,
      `${num(cx - k)} ${num(cy + r)} ${num(cx - r)} ${num(cy + k)} ${num(cx - r)} ${num(cy)} c`,
      `${num(cx - r)} ${num(cy - k)} ${num(cx - k)} ${num(cy - r)} ${num(cx)} ${num(cy - r)} c`,
      `${num(cx + k)} ${num(cy - r)} ${num(cx + r)} ${num(cy - k)} ${num(cx + r)} ${num(cy)} c`,
      'h',
    ].join(' ');
  }
  if (op.kind === 'diamond') {
    return `${num(cx)} ${num(cy + r)} m ${num(cx + r)} ${num(cy)} l ${num(cx)} ${num(cy - r)} l ${num(cx - r)} ${num(cy)} l h`;
  }
  return `${num(cx - r)} ${num(cy - r)} ${num(2 * r)} ${num(2 * r)} re`;
}

/**
 * The content stream of one page: its operations as PDF operators, with
 * the fonts (ready in `fonts`) and pictures (`pics`, by operation) they use
 * named in the page's resources. `X` and `Y` place the layout's points.
 */
function pageContent(page, node, fonts, pics, X, Y) {
  const usedFonts = new Set();
  const usedPics = new Set();
  const out = [];
  let inText = false;
  let font = null;
  let size = null;
  let color = null;
  let run = null;
  let tc = 0;
  const flushRun = () => {
    if (!run) return;
    out.push(run.parts.length === 1 ? `${run.head} ${run.parts[0]} Tj` : `${run.head} [${run.parts.join(' ')}] TJ`);
    run = null;
  };
  const endText = () => {
    flushRun();
    if (inText) out.push('ET Q');
    inText = false;
  };
  for (const op of page.ops) {
    if (op.op === 'text') {
      const entry = fonts.byKey.get(op.face);
      if (!usedFonts.has(entry.name)) {
        node.setFontDictionary(entry.name, entry.font.ref);
        usedFonts.add(entry.name);
      }
      if (!inText) {
        out.push('q BT');
        inText = true;
        font = null;
        size = null;
        color = null;
        tc = 0;
      }
      const c = fillColor(op);
      const g = fonts.glyphs(entry, op.t);
      // Letter spacing of a justified line: the character spacing operator;
      // its glyphs drawn wider or narrower: the text matrix's first term,
      // which scales the character spacing and the displacements as well.
      const ls = op.ls || 0;
      const sx = op.sx || 1;
      const advance = (g.adv * op.size * sx) / 1000 + (ls ? ls * codePoints(op.t) : 0);
      // Texts that follow on one baseline in one font, size, colour,
      // letter spacing and width go into one array, the gaps between them
      // written as displacements.
      if (run && run.entry === entry && run.size === op.size && run.color === c && run.ls === ls && run.sx === sx && Math.abs(run.y - op.y) < 1e-6) {
        const gap = ((op.x - run.x) * 1000) / op.size / sx;
        run.parts.push(num(-gap), g.hex);
        run.x = op.x + advance;
        continue;
      }
      flushRun();
      if (ls / sx !== tc) {
        tc = ls / sx;
        out.push(`${num(tc)} Tc`);
      }
      if (font !== entry.name || size !== op.size) {
        out.push(`${entry.name.toString()} ${num(op.size)} Tf`);
        font = entry.name;
        size = op.size;
      }
      if (c !== color) {
        out.push(c);
        color = c;
      }
      run = { entry, size: op.size, color: c, ls, sx, y: op.y, x: op.x + advance, head: `${sx === 1 ? 1 : Math.round(sx * 1e5) / 1e5} 0 ${entry.faux ? FAUX_SLANT : 0} 1 ${num(X(op.x))} ${num(Y(op.y))} Tm`, parts: [g.hex] };
      continue;
    }
    endText();
    if (op.op === 'line') {
      out.push(`q ${num(op.w)} w ${strokeColor(op.rgb)} ${num(X(op.x1))} ${num(Y(op.y1))} m ${num(X(op.x2))} ${num(Y(op.y2))} l S Q`);
    } else if (op.op === 'shape') {
      out.push(`q ${num(op.w)} w ${strokeColor(op.rgb)} ${shapePath(op, X, Y)} S Q`);
    } else if (op.op === 'rrect') {
      const fill = rgbOf(op.rgbFill) ? fillColor({ rgb: op.rgbFill }) : `${num(op.fill ?? 1)} g`;
      const path = op.r > 0 ? quadBoxPath(X(op.x), Y(op.y), op.w, op.h, op.r) : `${num(X(op.x))} ${num(Y(op.y) - op.h)} ${num(op.w)} ${num(op.h)} re`;
      out.push(`q ${fill} ${op.noStroke ? '' : '0.6 w 0 G '}${path} ${op.noStroke ? 'f' : 'B'} Q`);
    } else if (op.op === 'image' || op.op === 'edge') {
      const pic = pics.get(op);
      if (!pic) continue;
      if (!usedPics.has(pic.name)) {
        node.setXObject(pic.name, pic.ref);
        usedPics.add(pic.name);
      }
      const draw = `${num(op.w)} 0 0 ${num(op.h)} ${num(X(op.x))} ${num(Y(op.y) - op.h)} cm ${pic.name.toString()} Do`;
      if (op.clip) {
        const c = op.clip;
        out.push(`q ${roundedPath(X(c.x), Y(c.y), c.w, c.h, c.r || 0)} W n ${draw} Q`);
      } else out.push(`q ${draw} Q`);
    }
  }
  endText();
  return out.join('\n');
}

/**
 * Writes the PDF of a layout. `model` is the print model after layout (its
 * `images`, `book` and `lang`); options: `bleed` in points (0 for none),
 * `progress(pagesWritten, pageCount)`, and `warn(keys)`, told the pictures
 * that could not be placed (they are never left out silently). Resolves to
 * the file's bytes.
 */
export async function pdf(model, layout, { bleed = 0, progress = null, warn = null } = {}) {
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  const deflate = await deflater(doc);
  // In a browser page each page's content is compressed in a worker while
  // the next pages are written; its stream is put in place when it is back.
  const beside = !nodeZlib && canDeflateBeside();
  // The fonts' files likewise (a copy goes: the faces keep their bytes).
  const fonts = new Fonts(doc, beside ? (bytes) => deflateBeside(bytes.slice(), () => deflate(bytes)) : deflate);
  const pictures = new Pictures(doc, model.images || layout.images, { grey: !model.colorImages, deflate });
  const pending = [];
  const { W, H } = layout;
  const b = bleed > 0 ? bleed : 0;
  const total = layout.pages.length;
  let last = now();
  if (progress) progress(0, total);
  for (let i = 0; i < total; i++) {
    if (now() - last > PROGRESS_EVERY) {
      if (progress) progress(i, total);
      await pause();
      last = now();
    }
    const page = layout.pages[i];
    const verso = i % 2 === 1;
    const dx = verso ? b : 0;
    const pdfPage = doc.addPage([W + b, H + 2 * b]);
    if (b) {
      pdfPage.setTrimBox(verso ? b : 0, b, W, H);
      pdfPage.setBleedBox(0, 0, W + b, H + 2 * b);
    }
    // The page's fonts and pictures are made ready first, in the order its
    // operations meet them, so that its content is then written in one go.
    const pics = new Map();
    for (const op of page.ops) {
      if (op.op === 'text') {
        if (!fonts.byKey.has(op.face)) await fonts.of(op.face);
      } else if (op.op === 'image') pics.set(op, await pictures.picture(op.key));
      else if (op.op === 'edge') pics.set(op, await pictures.edge(op));
    }
    const node = pdfPage.node;
    const content = pageContent(page, node, fonts, pics, (x) => x + dx, (y) => H + b - y);
    if (beside) {
      const ref = doc.context.nextRef();
      node.addContentStream(ref);
      pending.push(deflateBeside(ENCODER.encode(content), () => deflate(content)).then((bytes) => {
        doc.context.assign(ref, doc.context.stream(bytes, { Filter: 'FlateDecode' }));
      }));
    } else node.addContentStream(doc.context.register(doc.context.stream(await deflate(content), { Filter: 'FlateDecode' })));
  }
  await Promise.all(pending);
  if (progress) progress(total, total);
  await usePacked(doc, fonts);
  await doc.flush();
  mendFonts(doc, fonts);
  const book = model.book || {};
  doc.setTitle(String(book.title || '').trim() || 'Untitled');
  doc.setAuthor(String(book.author || ''));
  doc.setCreator('Tessary');
  doc.setProducer('Tessary');
  if (model.lang) doc.setLanguage(model.lang);
  if (pictures.missing.size && warn) warn([...pictures.missing]);
  // The library pauses for a timer every 50 objects by default; a timer
  // waits 4 ms at least once timers nest, more than writing those objects.
  return doc.save({ useObjectStreams: false, objectsPerTick: 1000 });
}

