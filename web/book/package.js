// The book package: a ZIP holding the record as JSON, each picture once as a
// file of its own, and the user fonts the book's design uses.
import JSZip from '../vendor/jszip.js';
import { slug } from './text.js';
import { base64ToBytes, bytesToBase64 } from './base64.js';

export const BOOK_FILE_VERSION = 1;

export const PICTURE_EXT = {
  'image/png': 'png',
  'image/jpeg': 'jpg',
  'image/gif': 'gif',
  'image/webp': 'webp',
  'image/avif': 'avif',
  'image/bmp': 'bmp',
  'image/svg+xml': 'svg',
};
export const PICTURE_MIME = Object.fromEntries(Object.entries(PICTURE_EXT).map(([mime, ext]) => [ext, mime]));

export const PICTURE_RE = /data:(image\/(?:png|jpeg|gif|webp|avif|bmp|svg\+xml));base64,([A-Za-z0-9+/]+=*)/g;
export const FILE_REF_RE = /tessary-file:(images\/[\w-]+\.(?:png|jpg|gif|webp|avif|bmp|svg))/g;

const FILE_REF = 'tessary-file:';
const DEFLATE = { compression: 'DEFLATE', compressionOptions: { level: 6 } };
const STORE = { compression: 'STORE' };
// More entries than a ZIP without extensions can hold is not a package of ours.
const MAX_ENTRIES = 65535;

/** Payload → key, for the page's life: a picture saved every few seconds is hashed once. */
export const pictureNames = new Map();

// Payload → the picture as a stored ZIP entry with its checksum, kept from
// one save to the next so a large picture is decoded and checksummed once.
// The entry comes from JSZip's own reader (its internal compressed-object
// field, JSZip 3.10); when that is not there the bytes are passed instead.
let storedPictures = new Map();

/** Forgets the picture memos (for measuring a first save). */
export function clearPictureMemos() {
  pictureNames.clear();
  pictureSplits = new Map();
  storedPictures = new Map();
}

async function storedEntry(payload) {
  const known = storedPictures.get(payload);
  if (known) return known;
  const bytes = base64ToBytes(payload);
  const single = new JSZip();
  single.file('p', bytes, { binary: true, ...STORE });
  const read = await JSZip.loadAsync(await single.generateAsync({ type: 'uint8array', compression: 'STORE' }));
  const data = read.files.p && read.files.p._data;
  const entry = data && typeof data.crc32 === 'number' && data.compressedSize === bytes.length ? data : bytes;
  storedPictures.set(payload, entry);
  return entry;
}

/**
 * The 16-digit key of a picture, from its base64 payload text: two 32-bit
 * FNV-style accumulators over the UTF-16 code units, side by side.
 */
export function pictureKey(payload) {
  let h1 = 0x811c9dc5;
  let h2 = 0x01000193;
  for (let i = 0; i < payload.length; i++) {
    const c = payload.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 0x01000193) >>> 0;
    h2 = Math.imul(h2 ^ c, 0x85ebca6b) >>> 0;
  }
  return h1.toString(16).padStart(8, '0') + h2.toString(16).padStart(8, '0');
}

function keyOf(payload) {
  let key = pictureNames.get(payload);
  if (key === undefined) {
    key = pictureKey(payload);
    pictureNames.set(payload, key);
  }
  return key;
}

/** True for names a book can be opened from: ".tessary" and ".json", any case. */
export function isBookFile(name) {
  return /\.(tessary|json)$/i.test(String(name || ''));
}

// The font catalogue fills this in: id → { name, cat, user, files: { variant: base64 } }
// for fonts whose data is loaded in the page, or nothing.
let fontLookup = () => null;
export function setFontLookup(lookup) {
  fontLookup = lookup;
}

/** The user fonts a book's design uses, in order of first use, with their loaded files. */
export function bookFonts(book, lookup = fontLookup) {
  const out = [];
  const seen = new Set();
  for (const id of Object.values((book && book.fonts) || {})) {
    if (typeof id !== 'string' || seen.has(id)) continue;
    seen.add(id);
    const font = lookup(id);
    if (!font || !font.user || !font.files || !Object.keys(font.files).length) continue;
    out.push({ id, name: font.name, cat: font.cat, files: font.files });
  }
  return out;
}

function fontEntryName(id, variant) {
  return `fonts/${id}-${variant}.font`.replace(/[^A-Za-z0-9_./-]/g, '_');
}

const PICTURE_START = 'data:image/';

// Text with pictures → its pieces: literal text at even places, the
// pictures ([extension, payload]) between. Kept from one save to the next,
// since a chapter's text is mostly unchanged and scanning large pictures
// again would cost more than the rest of a save.
let pictureSplits = new Map();
let splitsInUse = new Map();

function splitPictures(text) {
  let parts = pictureSplits.get(text);
  if (!parts) {
    parts = [];
    let last = 0;
    for (const match of text.matchAll(PICTURE_RE)) {
      parts.push(text.slice(last, match.index), [PICTURE_EXT[match[1]], match[2]]);
      last = match.index + match[0].length;
    }
    parts.push(text.slice(last));
  }
  splitsInUse.set(text, parts);
  return parts;
}

// Replaces every picture data URL in one string, left to right; `name`
// gives each payload its entry name.
function replacePictures(text, name) {
  if (text.indexOf(PICTURE_START) < 0) return text;
  const parts = splitPictures(text);
  if (parts.length === 1) return text;
  let out = parts[0];
  for (let i = 1; i < parts.length; i += 2) out += FILE_REF + name(parts[i][0], parts[i][1]) + parts[i + 1];
  return out;
}

// The record with picture data URLs replaced, in the order the serialised
// record would meet them (keys in JSON order, arrays in order). Walking the
// values is much faster than scanning the whole serialised text, which is
// mostly picture payloads; no data URL can span two JSON strings.
function withoutPictures(value, name) {
  if (typeof value === 'string') return replacePictures(value, name);
  if (Array.isArray(value)) return value.map((item) => (item === undefined || typeof item === 'function' ? null : withoutPictures(item, name)));
  if (value && typeof value === 'object') {
    if (typeof value.toJSON === 'function') return withoutPictures(value.toJSON(), name);
    const out = {};
    for (const key of Object.keys(value)) {
      const item = value[key];
      if (item === undefined || typeof item === 'function' || typeof item === 'symbol') continue;
      out[replacePictures(key, name)] = withoutPictures(item, name);
    }
    return out;
  }
  return value;
}

/** Packs a book record into package bytes. The record is not changed. */
export async function packBook(book, { fonts = bookFonts(book) } = {}) {
  const zip = new JSZip();
  const byName = new Map(); // entry name → payload, in order of first occurrence
  const name = (ext, payload) => {
    const key = keyOf(payload);
    let entry = `images/${key}.${ext}`;
    for (let n = 2; byName.has(entry) && byName.get(entry) !== payload; n++) entry = `images/${key}-${n}.${ext}`;
    byName.set(entry, payload);
    return entry;
  };
  splitsInUse = new Map();
  const json = JSON.stringify(withoutPictures(book, name));
  pictureSplits = splitsInUse;

  const header = { format: 'tessary', version: BOOK_FILE_VERSION, savedAt: new Date().toISOString() };
  zip.file('tessary.json', JSON.stringify(header, null, 2), DEFLATE);
  zip.file('book.json', json, DEFLATE);
  if (byName.size) zip.file('images/', null, { dir: true });
  const previous = storedPictures;
  storedPictures = new Map();
  for (const [entry, payload] of byName) {
    if (entry.endsWith('.svg')) {
      zip.file(entry, base64ToBytes(payload), { binary: true, createFolders: false, ...DEFLATE });
      continue;
    }
    const known = previous.get(payload);
    if (known) storedPictures.set(payload, known);
    zip.file(entry, await storedEntry(payload), { binary: true, createFolders: false, ...STORE });
  }

  const list = {};
  for (const font of fonts) {
    const files = {};
    for (const variant of Object.keys(font.files)) {
      if (!font.files[variant]) continue;
      const entry = fontEntryName(font.id, variant);
      if (!Object.keys(list).length && !Object.keys(files).length) zip.file('fonts/', null, { dir: true });
      zip.file(entry, base64ToBytes(font.files[variant]), { binary: true, createFolders: false, ...STORE });
      files[variant] = entry;
    }
    if (Object.keys(files).length) list[font.id] = { name: font.name, cat: font.cat, files };
  }
  if (Object.keys(list).length) zip.file('fonts/fonts.json', JSON.stringify(list, null, 2), { createFolders: false, ...DEFLATE });

  return zip.generateAsync({ type: 'uint8array', ...DEFLATE });
}

function asBytes(data) {
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  throw new Error('not a book: no bytes to read');
}

// Counts the entries from the end-of-archive record before the reader builds
// anything, so a hostile archive cannot make it allocate without end.
function entryCount(bytes) {
  const stop = Math.max(0, bytes.length - 22 - 0xffff);
  for (let i = bytes.length - 22; i >= stop; i--) {
    if (bytes[i] === 0x50 && bytes[i + 1] === 0x4b && bytes[i + 2] === 5 && bytes[i + 3] === 6) {
      return bytes[i + 10] | (bytes[i + 11] << 8);
    }
  }
  return -1;
}

async function openZip(bytes) {
  if (entryCount(bytes) === 0xffff) throw new Error('Corrupted zip: too many entries for a book package');
  const zip = await JSZip.loadAsync(bytes, { checkCRC32: false, createFolders: false });
  if (Object.keys(zip.files).length > MAX_ENTRIES) throw new Error('Corrupted zip: too many entries for a book package');
  return zip;
}

/**
 * Package bytes (or a plain JSON book file) to a book record, pictures back
 * inline as data URLs; fonts it carries come back in `userFonts`.
 */
export async function unpackBook(data) {
  const bytes = asBytes(data);
  if (bytes[0] !== 0x50 || bytes[1] !== 0x4b) return JSON.parse(new TextDecoder().decode(bytes));

  const zip = await openZip(bytes);
  const bookEntry = zip.file('book.json');
  if (!bookEntry) throw new Error('This .tessary file has no book in it.');
  const text = await bookEntry.async('string');

  const urls = new Map();
  for (const [, name] of text.matchAll(FILE_REF_RE)) {
    if (urls.has(name)) continue;
    const entry = zip.file(name);
    const mime = PICTURE_MIME[name.slice(name.lastIndexOf('.') + 1)];
    urls.set(name, entry ? `data:${mime};base64,${bytesToBase64(await entry.async('uint8array'))}` : '');
  }
  const record = JSON.parse(text.replace(FILE_REF_RE, (_, name) => urls.get(name)));

  const listEntry = zip.file('fonts/fonts.json');
  if (listEntry) {
    const list = JSON.parse(await listEntry.async('string'));
    const userFonts = {};
    for (const [id, font] of Object.entries(list || {})) {
      if (!font || typeof font !== 'object') continue;
      const files = {};
      for (const [variant, name] of Object.entries(font.files || {})) {
        const entry = typeof name === 'string' && zip.file(name);
        if (entry) files[variant] = bytesToBase64(await entry.async('uint8array'));
      }
      userFonts[id] = { name: font.name, cat: font.cat, files };
    }
    if (Object.keys(userFonts).length && record && typeof record === 'object') record.userFonts = userFonts;
  }
  return record;
}

/** "Tessary-Library-2026-12-13.zip", by the UTC date. */
export function libraryArchiveName(now = new Date()) {
  return `Tessary-Library-${now.toISOString().slice(0, 10)}.zip`;
}

/** A book's name inside the library archive: title, edition, language when not English. */
export function libraryEntryName(book, used) {
  let name = slug(book.title || 'Untitled');
  if (book.editionLabel) name += '-' + slug(book.editionLabel);
  if (book.language && book.language !== 'en') name += '-' + book.language;
  while (used.has(name + '.tessary')) name += '-2';
  used.add(name + '.tessary');
  return name + '.tessary';
}

/** The library archive: one package per book (deleted ones left out) and the author profiles. */
export async function packLibrary(books, profiles = []) {
  const zip = new JSZip();
  const used = new Set();
  for (const book of books) {
    if (book.deleted) continue;
    zip.file(libraryEntryName(book, used), await packBook(book), STORE);
  }
  zip.file('Tessary authors.json', JSON.stringify(profiles), STORE);
  return zip.generateAsync({ type: 'uint8array', compression: 'STORE' });
}

/** Reads a library archive: its profiles and each package's bytes, in archive order. */
export async function readLibrary(data) {
  const zip = await openZip(asBytes(data));
  const authors = zip.file('Tessary authors.json');
  let profiles = [];
  if (authors) {
    try {
      const list = JSON.parse(await authors.async('string'));
      if (Array.isArray(list)) profiles = list;
    } catch {
      profiles = [];
    }
  }
  const books = [];
  for (const entry of Object.values(zip.files)) {
    if (entry.dir || !/\.tessary$/i.test(entry.name) || /(^|\/)__MACOSX\//.test(entry.name)) continue;
    books.push({ name: entry.name.slice(entry.name.lastIndexOf('/') + 1), bytes: await entry.async('uint8array') });
  }
  return { profiles, books };
}

