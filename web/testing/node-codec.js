// An image codec for node (tests and benchmarks), with the functions of the
// page's canvas codec: PNG through pngjs, JPEG through jpeg-js, pixels
// scaled by area averaging. It cannot write WebP (it writes PNG instead, as
// a canvas does for a format it does not know) and cannot draw SVG.
import pngjs from 'pngjs';
import jpeg from 'jpeg-js';

const { PNG } = pngjs;

function parseColour(hex) {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex || '');
  return m ? [parseInt(m[1], 16), parseInt(m[2], 16), parseInt(m[3], 16)] : null;
}

// Area-averaging resample of premultiplied RGBA, one axis at a time.
function resampleAxis(src, sw, sh, dw, horizontal) {
  const outW = horizontal ? dw : sw;
  const outH = horizontal ? sh : dw;
  const out = new Float32Array(outW * outH * 4);
  const n = horizontal ? sw : sh;
  const scale = n / dw;
  for (let d = 0; d < dw; d++) {
    const from = d * scale;
    const to = from + scale;
    const weights = [];
    for (let s = Math.floor(from); s < Math.min(n, Math.ceil(to)); s++) {
      const w = Math.min(to, s + 1) - Math.max(from, s);
      if (w > 0) weights.push([s, w / scale]);
    }
    const lines = horizontal ? sh : sw;
    for (let line = 0; line < lines; line++) {
      let r = 0; let g = 0; let b = 0; let a = 0;
      for (const [s, w] of weights) {
        const i = horizontal ? (line * sw + s) * 4 : (s * sw + line) * 4;
        r += src[i] * w; g += src[i + 1] * w; b += src[i + 2] * w; a += src[i + 3] * w;
      }
      const o = horizontal ? (line * outW + d) * 4 : (d * outW + line) * 4;
      out[o] = r; out[o + 1] = g; out[o + 2] = b; out[o + 3] = a;
    }
  }
  return out;
}

function draw(picture, width, height, background) {
  const { width: sw, height: sh, data } = picture;
  let pixels = new Float32Array(sw * sh * 4);
  for (let i = 0; i < data.length; i += 4) {
    const a = data[i + 3] / 255;
    pixels[i] = data[i] * a; pixels[i + 1] = data[i + 1] * a; pixels[i + 2] = data[i + 2] * a; pixels[i + 3] = a;
  }
  if (width !== sw) pixels = resampleAxis(pixels, sw, sh, width, true);
  if (height !== sh) pixels = resampleAxis(pixels, width, sh, height, false);
  const bg = parseColour(background);
  const out = new Uint8Array(width * height * 4);
  for (let i = 0; i < out.length; i += 4) {
    let a = pixels[i + 3];
    let r = pixels[i]; let g = pixels[i + 1]; let b = pixels[i + 2];
    if (bg) {
      r += bg[0] * (1 - a); g += bg[1] * (1 - a); b += bg[2] * (1 - a);
      a = 1;
    } else if (a > 0) {
      r /= a; g /= a; b /= a;
    }
    out[i] = Math.round(r); out[i + 1] = Math.round(g); out[i + 2] = Math.round(b);
    out[i + 3] = Math.round(a * 255);
  }
  return { width, height, data: out };
}

/** The node codec (see pictures.js for what a codec does). */
export const nodeCodec = Object.freeze({
  async decode(bytes, mime) {
    if (mime === 'image/png') {
      const png = PNG.sync.read(Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length));
      return { width: png.width, height: png.height, data: new Uint8Array(png.data) };
    }
    if (mime === 'image/jpeg') {
      const pic = jpeg.decode(bytes, { useTArray: true, formatAsRGBA: true, maxMemoryUsageInMB: 2048 });
      return { width: pic.width, height: pic.height, data: pic.data };
    }
    throw new Error(`cannot decode ${mime}`);
  },
  draw,
  opaque(surface) {
    const { data } = surface;
    for (let i = 3; i < data.length; i += 4) if (data[i] !== 255) return false;
    return true;
  },
  async encode(surface, mime, quality) {
    if (mime === 'image/jpeg') {
      const out = jpeg.encode({ data: surface.data, width: surface.width, height: surface.height }, Math.round(quality * 100));
      return { bytes: new Uint8Array(out.data), type: 'image/jpeg' };
    }
    const png = new PNG({ width: surface.width, height: surface.height });
    png.data = Buffer.from(surface.data.buffer, surface.data.byteOffset, surface.data.length);
    return { bytes: new Uint8Array(PNG.sync.write(png)), type: 'image/png' };
  },
  async drawSVG() {
    throw new Error('SVG cannot be drawn in node');
  },
});
