// Reading what the program needs from a TrueType or OpenType file: its
// names, weight, slant and embedding rights, its x-height and its kind.
// Only the table directory and the `name`, `OS/2` and `head` tables are
// read; every offset is checked against the file's length, so a damaged or
// hostile file is refused rather than misread.

/** Weight class → its usual name. */
export const WEIGHT_NAMES = {
  100: 'Thin',
  200: 'ExtraLight',
  300: 'Light',
  400: 'Regular',
  500: 'Medium',
  600: 'SemiBold',
  700: 'Bold',
  800: 'ExtraBold',
  900: 'Black',
};

/** A file that is not a usable font; `code` is "webfont" or "notfont". */
export class FontFileError extends Error {
  constructor(code, message) {
    super(message);
    this.code = code;
  }
}

const notFont = (why) => new FontFileError('notfont', why ? `not a font (${why})` : 'not a font');

function asBytes(data) {
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  throw notFont();
}

function tag(bytes, at) {
  return String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
}

/** "otf" for CFF-flavoured files (they start with "OTTO"), else "ttf". */
export function sfntKind(data) {
  const bytes = asBytes(data);
  return bytes.length >= 4 && tag(bytes, 0) === 'OTTO' ? 'otf' : 'ttf';
}

/** The first four bytes name a web font container. */
export function isWebFont(data) {
  const bytes = asBytes(data);
  if (bytes.length < 4) return false;
  const t = tag(bytes, 0);
  return t === 'wOFF' || t === 'wOF2';
}

// The table directory: tag → { offset, length }, each inside the file.
function tables(bytes) {
  if (bytes.length < 12) throw notFont('too short');
  const t = tag(bytes, 0);
  if (t === 'wOFF' || t === 'wOF2') throw new FontFileError('webfont', 'web font');
  const version = (bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]) >>> 0;
  if (t !== 'OTTO' && t !== 'true' && version !== 0x00010000) throw notFont();
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const count = view.getUint16(4);
  if (12 + count * 16 > bytes.length) throw notFont('table directory cut short');
  const out = {};
  for (let i = 0; i < count; i++) {
    const at = 12 + i * 16;
    const offset = view.getUint32(at + 8);
    const length = view.getUint32(at + 12);
    if (offset + length > bytes.length) continue; // a table past the end is treated as absent
    out[tag(bytes, at)] = { offset, length };
  }
  return { view, out };
}

function latin1(bytes, start, length) {
  let s = '';
  for (let i = 0; i < length; i++) s += String.fromCharCode(bytes[start + i]);
  return s;
}

function utf16(view, start, length) {
  const units = [];
  for (let i = 0; i + 1 < length; i += 2) units.push(view.getUint16(start + i));
  let s = '';
  for (let i = 0; i < units.length; i += 4096) s += String.fromCharCode(...units.slice(i, i + 4096));
  return s;
}

// Name id → text. A Windows record wins over Unicode and Macintosh ones, and
// among records of one platform US English wins, then the first.
function readNames(bytes, view, table) {
  if (!table || table.length < 6) return {};
  const base = table.offset;
  const end = base + table.length;
  const count = view.getUint16(base + 2);
  const strings = base + view.getUint16(base + 4);
  const best = {};
  const rank = (platform, language) => {
    if (platform === 3) return language === 0x409 ? 0 : 1;
    if (platform === 0) return 2;
    if (platform === 1) return language === 0 ? 3 : 4;
    return -1;
  };
  for (let i = 0; i < count; i++) {
    const at = base + 6 + i * 12;
    if (at + 12 > end) break;
    const platform = view.getUint16(at);
    const language = view.getUint16(at + 4);
    const id = view.getUint16(at + 6);
    const length = view.getUint16(at + 8);
    const start = strings + view.getUint16(at + 10);
    const r = rank(platform, language);
    if (r < 0 || start + length > end) continue;
    if (best[id] && best[id].rank <= r) continue;
    const text = platform === 1 ? latin1(bytes, start, length) : utf16(view, start, length);
    best[id] = { rank: r, text: text.replace(/\0/g, '').trim() };
  }
  return Object.fromEntries(Object.entries(best).map(([id, b]) => [id, b.text]));
}

/**
 * What a font file says about itself: `{ family, subfamily, weight, italic,
 * bold, fsType, restricted, viewPrintOnly, kind }`. `restricted` means the
 * font must not be embedded; `viewPrintOnly` that it may be embedded for
 * viewing and printing only. Throws a FontFileError ("webfont" for WOFF and
 * WOFF2 files, "notfont" for anything else that is not a TrueType or
 * OpenType font).
 */
export function readFontInfo(data) {
  const bytes = asBytes(data);
  const { view, out } = tables(bytes);
  const names = readNames(bytes, view, out.name);
  const family = names[16] || names[1] || '';
  const subfamily = names[17] || names[2] || '';

  let weight = 400;
  let italic = false;
  let bold = false;
  let fsType = 0;
  const os2 = out['OS/2'];
  if (os2 && os2.length >= 64) {
    weight = view.getUint16(os2.offset + 4) || 400;
    fsType = view.getUint16(os2.offset + 8);
    const fsSelection = view.getUint16(os2.offset + 62);
    italic = Boolean(fsSelection & 1);
    bold = Boolean(fsSelection & 0x20) || weight >= 600;
  } else {
    const head = out.head;
    if (head && head.length >= 46) {
      const macStyle = view.getUint16(head.offset + 44);
      bold = Boolean(macStyle & 1);
      italic = Boolean(macStyle & 2);
    }
    if (bold) weight = 700;
  }
  const sub = subfamily.toLowerCase();
  if (/italic|oblique/.test(sub)) italic = true;
  if (/bold|black|heavy/.test(sub)) bold = true;

  const restricted = (fsType & 0xf) === 2 || Boolean(fsType & 0x200);
  const viewPrintOnly = !restricted && Boolean(fsType & 0x4) && !(fsType & 0x8);
  return { family, subfamily, weight, italic, bold, fsType, restricted, viewPrintOnly, kind: sfntKind(bytes) };
}

/**
 * The x-height as a fraction of the em (three decimals), from the `OS/2`
 * table's sxHeight (version 2 on) and the `head` table's units per em; 0
 * when the file has none or the value is implausible (outside 0.2 to 0.9).
 */
export function sfntXHeight(data) {
  let parsed;
  try {
    parsed = tables(asBytes(data));
  } catch {
    return 0;
  }
  const { view, out } = parsed;
  const os2 = out['OS/2'];
  const head = out.head;
  if (!os2 || !head || os2.length < 88 || head.length < 20) return 0;
  if (view.getUint16(os2.offset) < 2) return 0;
  const upem = view.getUint16(head.offset + 18);
  const xh = view.getInt16(os2.offset + 86);
  if (!upem || xh <= 0) return 0;
  const value = Math.round((xh / upem) * 1000) / 1000;
  return value >= 0.2 && value <= 0.9 ? value : 0;
}

/**
 * The name of a file's weight: its subfamily without "Italic" or "Oblique",
 * unless that leaves nothing or a word for the plain weight, in which case
 * the weight class's name (or the number itself).
 */
export function weightName(info) {
  const rest = String((info && info.subfamily) || '')
    .replace(/italic|oblique/gi, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  if (rest && !/^(regular|normal|book|roman)$/i.test(rest)) return rest;
  const weight = Number(info && info.weight) || 400;
  return WEIGHT_NAMES[weight] || String(weight);
}
