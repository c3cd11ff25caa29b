// Pictures as the book holds them (data URLs) and as the archive holds them
// (files): their type, their bytes and the names they may be written under.
import { base64ToBytes, bytesToBase64 } from '../book/base64.js';

export { markupWithoutData, withoutDataSources } from '../book/picture-data.js';

/**
 * The picture types an ebook file may be named after: MIME type → file
 * extension. Names inside the archive come from this table only, never from
 * the MIME text a data URL carries.
 */
export const PICTURE_EXT = Object.freeze({
  'image/png': 'png',
  'image/jpeg': 'jpg',
  'image/gif': 'gif',
  'image/webp': 'webp',
  'image/svg+xml': 'svg',
});

/** File extension → MIME type, for the same pictures. */
export const EXT_MIME = Object.freeze(Object.fromEntries(Object.entries(PICTURE_EXT).map(([m, e]) => [e, m])));

// Pictures every reading system shows; the others are turned into one of these.
export const CORE_TYPES = new Set(['image/png', 'image/jpeg', 'image/gif', 'image/svg+xml']);

const DATA_URL = /^data:([a-z]+\/[a-z0-9.+-]+)((?:;(?!base64[;,])[a-z0-9-]+(?:=[^;,]*)?)*)(;base64)?,/i;

/**
 * The parts of a data URL: `mime` (lower-cased, "image/jpg" read as
 * "image/jpeg"), `base64` and where the payload starts; null when the
 * value is not a data URL.
 */
export function dataURLParts(src) {
  if (typeof src !== 'string') return null;
  const m = DATA_URL.exec(src);
  if (!m) return null;
  let mime = m[1].toLowerCase();
  if (mime === 'image/jpg') mime = 'image/jpeg';
  return { mime, base64: Boolean(m[3]), start: m[0].length };
}

// A data address by a few of its characters: its length, and some from
// its middle and its end (the start says only the picture's type).
const addressPrint = (src) => {
  const mid = src.length >> 1;
  return `${src.length}:${src.slice(mid, mid + 24)}:${src.slice(-24)}`;
};

/**
 * A map by picture data addresses, in the order they were added (get,
 * has, set, delete, size, values): an address is megabytes that a plain
 * map hashes whole for every new string of it, and each reading of a
 * chapter gives new ones. Here an address is found by a few of its
 * characters and compared whole only with the addresses that share them.
 */
export function pictureMap() {
  const byPrint = new Map();
  const entries = new Set();
  const find = (src) => byPrint.get(addressPrint(src))?.find((entry) => entry.src === src);
  return {
    get: (src) => find(src)?.value,
    has: (src) => find(src) !== undefined,
    set(src, value) {
      const entry = find(src);
      if (entry) entry.value = value;
      else {
        const print = addressPrint(src);
        const made = { src, value };
        const list = byPrint.get(print);
        if (list) list.push(made);
        else byPrint.set(print, [made]);
        entries.add(made);
      }
      return this;
    },
    delete(src) {
      const print = addressPrint(src);
      const list = byPrint.get(print);
      const at = list ? list.findIndex((entry) => entry.src === src) : -1;
      if (at < 0) return false;
      entries.delete(list[at]);
      if (list.length === 1) byPrint.delete(print);
      else list.splice(at, 1);
      return true;
    },
    get size() { return entries.size; },
    *values() {
      for (const entry of entries) yield entry.value;
    },
  };
}

/** True for a base64 data URL of one of the given MIME types. */
export function isBase64Picture(src, types) {
  const parts = dataURLParts(src);
  return Boolean(parts && parts.base64 && types.has(parts.mime));
}

/** The bytes a data URL holds (base64 or percent-encoded); null for anything else. */
export function dataURLBytes(src) {
  const parts = dataURLParts(src);
  if (!parts) return null;
  const payload = src.slice(parts.start);
  if (parts.base64) return base64ToBytes(payload);
  try {
    return new TextEncoder().encode(decodeURIComponent(payload));
  } catch {
    return null;
  }
}

// Enough of a picture's start for its header, even behind a long EXIF
// block; most say it in the first few hundred bytes.
const HEAD_CHARS = 96 * 1024;
const SHORT_HEAD_CHARS = 4 * 1024;

/**
 * The pixel size a base64 data URL's header gives ({w, h}), read from the
 * start of the data only; null when the header does not say.
 */
export function dataURLHeaderSize(src) {
  const parts = dataURLParts(src);
  if (!parts?.base64) return null;
  const sizeIn = (chars) => {
    const head = src.slice(parts.start, parts.start + chars);
    return headerSize(base64ToBytes(head.slice(0, head.length - (head.length % 4))) || new Uint8Array(0));
  };
  // A header cut short says nothing rather than something wrong.
  return sizeIn(SHORT_HEAD_CHARS) || (src.length - parts.start > SHORT_HEAD_CHARS ? sizeIn(HEAD_CHARS) : null);
}

/** Bytes as a base64 data URL of a type. */
export function bytesToDataURL(bytes, mime) {
  return `data:${mime};base64,${bytesToBase64(bytes)}`;
}

/** The MIME type of picture bytes by their signature, or ''. */
export function sniffPicture(bytes) {
  if (!bytes || bytes.length < 12) return '';
  const b = bytes;
  if (b[0] === 0x89 && b[1] === 0x50 && b[2] === 0x4e && b[3] === 0x47) return 'image/png';
  if (b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff) return 'image/jpeg';
  if (b[0] === 0x47 && b[1] === 0x49 && b[2] === 0x46) return 'image/gif';
  if (b[0] === 0x52 && b[1] === 0x49 && b[2] === 0x46 && b[3] === 0x46 && b[8] === 0x57 && b[9] === 0x45 && b[10] === 0x42 && b[11] === 0x50) return 'image/webp';
  return '';
}

const u16be = (b, i) => (b[i] << 8) | b[i + 1];
const u32be = (b, i) => ((b[i] << 24) >>> 0) + (b[i + 1] << 16) + (b[i + 2] << 8) + b[i + 3];
const u16le = (b, i) => b[i] | (b[i + 1] << 8);
const u24le = (b, i) => b[i] | (b[i + 1] << 8) | (b[i + 2] << 16);

// JPEG start-of-frame markers (baseline, progressive and the rarer ones),
// which carry the picture's size.
const SOF = new Set([0xc0, 0xc1, 0xc2, 0xc3, 0xc5, 0xc6, 0xc7, 0xc9, 0xca, 0xcb, 0xcd, 0xce, 0xcf]);

function jpegSize(b) {
  let i = 2;
  while (i + 9 < b.length) {
    if (b[i] !== 0xff) return null;
    const marker = b[i + 1];
    if (marker === 0xff) {
      i++;
      continue;
    }
    if (marker === 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker === 0x01) {
      i += 2;
      continue;
    }
    const length = u16be(b, i + 2);
    if (SOF.has(marker)) return { w: u16be(b, i + 7), h: u16be(b, i + 5) };
    i += 2 + length;
  }
  return null;
}

function webpSize(b) {
  const chunk = String.fromCharCode(b[12], b[13], b[14], b[15]);
  if (chunk === 'VP8X' && b.length >= 30) return { w: u24le(b, 24) + 1, h: u24le(b, 27) + 1 };
  if (chunk === 'VP8L' && b.length >= 25) {
    const bits = b[21] | (b[22] << 8) | (b[23] << 16) | (b[24] << 24);
    return { w: (bits & 0x3fff) + 1, h: ((bits >> 14) & 0x3fff) + 1 };
  }
  if (chunk === 'VP8 ' && b.length >= 30) return { w: u16le(b, 26) & 0x3fff, h: u16le(b, 28) & 0x3fff };
  return null;
}

/**
 * The pixel size of PNG, JPEG, GIF or WebP bytes read from their headers
 * ({w, h}), or null when the header does not say.
 */
export function headerSize(bytes) {
  const type = sniffPicture(bytes);
  let size = null;
  if (type === 'image/png' && bytes.length >= 24) size = { w: u32be(bytes, 16), h: u32be(bytes, 20) };
  else if (type === 'image/jpeg') size = jpegSize(bytes);
  else if (type === 'image/gif') size = { w: u16le(bytes, 6), h: u16le(bytes, 8) };
  else if (type === 'image/webp') size = webpSize(bytes);
  return size && size.w > 0 && size.h > 0 ? size : null;
}

/**
 * True when PNG bytes can hold no transparency at all: a grey, RGB or
 * palette picture (no alpha channel) without a transparency chunk before
 * its picture data. False when it may have some, or is no PNG.
 */
export function pngWithoutAlpha(bytes) {
  if (sniffPicture(bytes) !== 'image/png' || bytes.length < 33) return false;
  const colourType = bytes[25];
  if (colourType !== 0 && colourType !== 2 && colourType !== 3) return false;
  // Chunks after the header: length, type, data, CRC; tRNS comes before IDAT.
  for (let at = 8; at + 8 <= bytes.length;) {
    const type = String.fromCharCode(bytes[at + 4], bytes[at + 5], bytes[at + 6], bytes[at + 7]);
    if (type === 'tRNS') return false;
    if (type === 'IDAT' || type === 'IEND') return true;
    at += 12 + u32be(bytes, at);
  }
  return false;
}
