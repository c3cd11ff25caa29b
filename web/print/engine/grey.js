// Pictures of a black-and-white interior as plain grey pixels: printers
// reject colour images and transparency in a grey book, so every picture
// becomes one grey channel with its transparency flattened onto the paper.

/**
 * One grey byte per pixel from RGBA pixels (0.299 R + 0.587 G + 0.114 B),
 * transparent parts blended onto the paper's grey (white, 255).
 */
export function greyPixels(rgba, paper = 255) {
  const n = rgba.length >> 2;
  const out = new Uint8Array(n);
  for (let i = 0, j = 0; i < n; i++, j += 4) {
    const v = 0.299 * rgba[j] + 0.587 * rgba[j + 1] + 0.114 * rgba[j + 2];
    const alpha = rgba[j + 3];
    if (alpha === 255) {
      out[i] = Math.round(v);
      continue;
    }
    const a = alpha / 255;
    out[i] = Math.round(v * a + paper * (1 - a));
  }
  return out;
}

// Whether the machine stores the low byte of a word first (as every
// browser's does): a pixel is then one word, red in its low byte.
const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

/**
 * Turns canvas pixels (RGBA, as `getImageData` gives them) grey where they
 * are (0.299 R + 0.587 G + 0.114 B, alpha kept) and gives the grey channel,
 * one byte per pixel, rounded as the canvas's own bytes round (half to
 * even). A loop of its own, so that it stays compiled from one picture to
 * the next.
 */
export function greyCanvasPixels(rgba) {
  const n = rgba.length >> 2;
  const grey = new Uint8ClampedArray(n);
  if (!LITTLE_ENDIAN || rgba.byteOffset % 4) {
    for (let i = 0, j = 0; i < n; i++, j += 4) {
      grey[i] = 0.299 * rgba[j] + 0.587 * rgba[j + 1] + 0.114 * rgba[j + 2];
      rgba[j] = rgba[j + 1] = rgba[j + 2] = grey[i];
    }
    return new Uint8Array(grey.buffer);
  }
  const words = new Uint32Array(rgba.buffer, rgba.byteOffset, n);
  for (let i = 0; i < n; i++) {
    const p = words[i];
    grey[i] = 0.299 * (p & 0xff) + 0.587 * ((p >>> 8) & 0xff) + 0.114 * ((p >>> 16) & 0xff);
    words[i] = (p & 0xff000000) | (grey[i] * 0x010101);
  }
  return new Uint8Array(grey.buffer);
}

const paeth = (a, b, c) => {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
};

/**
 * The RGBA pixels of an 8-bit PNG that is not interlaced (grey, grey with
 * alpha, RGB, RGBA or palette), with `inflate` the zlib decompressor:
 * {width, height, data}; null for any other PNG.
 */
export function decodePNG(bytes, inflate) {
  if (bytes.length < 33 || bytes[0] !== 0x89 || bytes[1] !== 0x50) return null;
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const width = v.getUint32(16);
  const height = v.getUint32(20);
  const depth = bytes[24];
  const type = bytes[25];
  if (depth !== 8 || bytes[28] !== 0 || ![0, 2, 3, 4, 6].includes(type)) return null;
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
  const parts = [];
  let palette = null;
  let trns = null;
  for (let i = 8; i + 8 <= bytes.length;) {
    const len = v.getUint32(i);
    const kind = String.fromCharCode(bytes[i + 4], bytes[i + 5], bytes[i + 6], bytes[i + 7]);
    const body = bytes.subarray(i + 8, i + 8 + len);
    if (kind === 'IDAT') parts.push(body);
    else if (kind === 'PLTE') palette = body;
    else if (kind === 'tRNS') trns = body;
    else if (kind === 'IEND') break;
    i += 12 + len;
  }
  if (type === 3 && !palette) return null;
  const packed = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    packed.set(p, at);
    at += p.length;
  }
  const raw = inflate(packed);
  const stride = width * channels;
  if (raw.length < height * (stride + 1)) return null;
  const rows = unfiltered(raw, width, height, channels);
  return { width, height, data: rgbaOf(rows, width * height, type, channels, palette, trns) };
}

// The loops over a picture's bytes are functions of their own: each is
// then compiled once for every picture, rather than the whole decoder
// being compiled again in the middle of each picture's loop.

// A PNG's rows without their filter bytes, each unfiltered.
function unfiltered(raw, width, height, channels) {
  const stride = width * channels;
  const rows = new Uint8Array(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const src = y * (stride + 1) + 1;
    const dst = y * stride;
    // The common filters each in a loop of their own: pictures are large.
    if (filter === 0 || (filter === 2 && y === 0)) rows.set(raw.subarray(src, src + stride), dst);
    else if (filter === 1) subRow(raw, rows, src, dst, stride, channels);
    else if (filter === 2) upRow(raw, rows, src, dst, stride);
    else otherRow(raw, rows, src, dst, stride, channels, filter, y);
  }
  return rows;
}

function subRow(raw, rows, src, dst, stride, channels) {
  for (let x = 0; x < stride; x++) rows[dst + x] = (raw[src + x] + (x >= channels ? rows[dst + x - channels] : 0)) & 255;
}

function upRow(raw, rows, src, dst, stride) {
  for (let x = 0; x < stride; x++) rows[dst + x] = (raw[src + x] + rows[dst - stride + x]) & 255;
}

function otherRow(raw, rows, src, dst, stride, channels, filter, y) {
  for (let x = 0; x < stride; x++) {
    const a = x >= channels ? rows[dst + x - channels] : 0;
    const b = y > 0 ? rows[dst - stride + x] : 0;
    const c = x >= channels && y > 0 ? rows[dst - stride + x - channels] : 0;
    const r = raw[src + x];
    const pred = filter === 3 ? (a + b) >> 1 : filter === 4 ? paeth(a, b, c) : 0;
    rows[dst + x] = (r + pred) & 255;
  }
}

// Unfiltered rows of `n` pixels as RGBA.
function rgbaOf(rows, n, type, channels, palette, trns) {
  const data = new Uint8Array(n * 4);
  if (type === 0 || type === 4) {
    for (let i = 0, s = 0, d = 0; i < n; i++, s += channels, d += 4) {
      data[d] = data[d + 1] = data[d + 2] = rows[s];
      data[d + 3] = type === 4 ? rows[s + 1] : 255;
    }
  } else if (type === 3) {
    for (let i = 0, d = 0; i < n; i++, d += 4) {
      const k = rows[i];
      data[d] = palette[3 * k];
      data[d + 1] = palette[3 * k + 1];
      data[d + 2] = palette[3 * k + 2];
      data[d + 3] = trns && k < trns.length ? trns[k] : 255;
    }
  } else if (type === 2) {
    for (let i = 0, s = 0, d = 0; i < n; i++, s += 3, d += 4) {
      data[d] = rows[s];
      data[d + 1] = rows[s + 1];
      data[d + 2] = rows[s + 2];
      data[d + 3] = 255;
    }
  } else data.set(rows);
  return data;
}
