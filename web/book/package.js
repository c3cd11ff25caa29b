// The book package: a ZIP holding the record as JSON, each picture once as a
// file of its own, and the user fonts the book's design uses.
import JSZip from '../vendor/jszip.js';
import { slug } from './text.js';
import { usedHeadImages } from './record.js';
import { base64ToBytes, bytesToBase64 } from './base64.js';
import { deflatedForZip, storedForZip } from '../zip-entries.js';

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
// one save to the next so a large picture is decoded and checksummed once
// (see zip-entries.js).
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
  const entry = await storedForZip(base64ToBytes(payload));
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
  // Heading pictures no element uses any more stay out of the file.
  const written = book && book.headImages ? { ...book, headImages: usedHeadImages(book) || undefined } : book;
  const json = JSON.stringify(withoutPictures(written, name));
  pictureSplits = splitsInUse;

  const header = { format: 'tessary', version: BOOK_FILE_VERSION, savedAt: new Date().toISOString() };
  zip.file('tessary.json', await deflatedForZip(JSON.stringify(header, null, 2)), { binary: true, ...DEFLATE });
  zip.file('book.json', await deflatedForZip(json), { binary: true, ...DEFLATE });
  if (byName.size) zip.file('images/', null, { dir: true });
  const previous = storedPictures;
  storedPictures = new Map();
  for (const [entry, payload] of byName) {
    if (entry.endsWith('.svg')) {
      zip.file(entry, await deflatedForZip(base64ToBytes(payload)), { binary: true, createFolders: false, ...DEFLATE });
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
  if (Object.keys(list).length) zip.file('fonts/fonts.json', await deflatedForZip(JSON.stringify(list, null, 2)), { binary: true, createFolders: false, ...DEFLATE });

  return zip.generateAsync({ type: 'uint8array', ...DEFLATE });
}

// ——— Reading packages from anywhere: limits, checksums, plain failures ———
//
// A package comes from outside (a cloud folder, a download, an e-mail) and
// may be damaged or made to hurt. Every size is checked against the limits
// below before anything is inflated, inflating stops where an entry's
// stated size ends, and every entry's checksum is checked.

/**
 * The largest `book.json` (and any other JSON entry) read: 32 MB. The record
 * holds the text without its pictures; a 600,000-word novel is about 4 MB of
 * it, so no real book comes near, while the text stays small enough for the
 * editor to open at all (a 100 MB chapter takes half a minute and gigabytes).
 */
export const RECORD_LIMIT = 32 * 1024 * 1024;
/**
 * The largest picture or font file read: 128 MB. A full-wrap print cover
 * at 600 dpi is about 50 MB as PNG; the largest font files (CJK families)
 * are about 20 MB.
 */
export const ENTRY_LIMIT = 128 * 1024 * 1024;
/**
 * The largest package: 320 MB inflated, all entries together (and the file
 * itself, and a plain JSON book file). The whole record, its pictures
 * written inline as base64, has to fit in one text of the page (about 512
 * million characters in Chromium): 32 MB of record and 288 MB of pictures
 * make about 416 million. A real book with many pictures is a few tens of MB.
 */
export const PACKAGE_LIMIT = 320 * 1024 * 1024;
/** Deeper nesting than this in a record is not a book (a book record nests fewer than ten levels). */
export const NESTING_LIMIT = 100;

const MB = 1024 * 1024;

/**
 * A package that can't be opened, in words for the author: `message` holds
 * "not a book" (so the callers say "It isn’t a Tessary book"), `detail`
 * says what is wrong, naming the entry.
 */
export class BookFileError extends Error {
  constructor(detail = '') {
    super(detail ? `not a book: ${detail}` : 'not a book');
    this.name = 'BookFileError';
    this.detail = detail;
  }
}

function asBytes(data) {
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  throw new BookFileError();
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

let crcTable = null;

/** CRC-32 (the ZIP checksum) of bytes, as an unsigned number. */
export function crc32(bytes) {
  if (!crcTable) {
    crcTable = new Int32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c;
    }
  }
  let c = -1;
  for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}

const statedSize = (entry) => (entry && entry._data && Number(entry._data.uncompressedSize)) || 0;

// The largest inflated size of one entry: JSON entries hold records, the
// others pictures and fonts.
const entryLimit = (entry) => (/\.json$/i.test(entry.name) ? RECORD_LIMIT : ENTRY_LIMIT);

async function openZip(bytes, { total = PACKAGE_LIMIT, limitOf = entryLimit } = {}) {
  if (bytes.length > total) throw new BookFileError(`it is larger than ${Math.round(total / MB)} MB`);
  if (entryCount(bytes) === 0xffff) throw new BookFileError('it has too many parts for a book');
  let zip;
  try {
    zip = await JSZip.loadAsync(bytes, { checkCRC32: false, createFolders: false });
  } catch {
    throw new BookFileError('it isn’t a ZIP package');
  }
  const entries = Object.values(zip.files);
  if (entries.length > MAX_ENTRIES) throw new BookFileError('it has too many parts for a book');
  // Every stated size, before anything is inflated.
  let sum = 0;
  for (const entry of entries) {
    if (entry.dir) continue;
    const size = statedSize(entry);
    if (!Number.isFinite(size) || size < 0) throw new BookFileError(`the part “${entry.name}” inside it is damaged`);
    const limit = limitOf(entry);
    if (size > limit) throw new BookFileError(`the part “${entry.name}” inside it would unpack to more than ${Math.round(limit / MB)} MB`);
    sum += size;
  }
  if (sum > total) throw new BookFileError(`it would unpack to more than ${Math.round(total / MB)} MB`);
  return zip;
}

/**
 * The bytes of one entry, inflated no further than its stated size (and
 * `limit`), with its checksum checked. Rejects with a BookFileError naming
 * the entry.
 */
export function readEntry(entry, limit = ENTRY_LIMIT) {
  const name = entry.name;
  const data = entry._data;
  const size = statedSize(entry);
  if (size > limit) {
    return Promise.reject(new BookFileError(`the part “${name}” inside it would unpack to more than ${Math.round(limit / MB)} MB`));
  }
  const damaged = () => new BookFileError(`the part “${name}” inside it is damaged`);
  return new Promise((resolve, reject) => {
    const chunks = [];
    let got = 0;
    let done = false;
    let helper;
    const fail = (err) => {
      if (done) return;
      done = true;
      try { helper && helper.pause(); } catch { /* stopped */ }
      reject(err);
    };
    try {
      helper = entry.internalStream('uint8array');
    } catch {
      fail(damaged());
      return;
    }
    helper
      .on('data', (chunk) => {
        if (done) return;
        got += chunk.length;
        // More than it said it holds: a lie (or damage); stop inflating.
        if (got > size) {
          fail(damaged());
          return;
        }
        chunks.push(chunk);
      })
      .on('error', () => fail(damaged()))
      .on('end', () => {
        if (done) return;
        if (got !== size) {
          fail(damaged());
          return;
        }
        const out = chunks.length === 1 ? chunks[0] : new Uint8Array(got);
        if (chunks.length !== 1) {
          let at = 0;
          for (const c of chunks) {
            out.set(c, at);
            at += c.length;
          }
        }
        if (data && typeof data.crc32 === 'number' && crc32(out) !== (data.crc32 >>> 0)) {
          fail(damaged());
          return;
        }
        done = true;
        resolve(out);
      })
      .resume();
  });
}

const utf8 = (bytes) => new TextDecoder().decode(bytes);

/** Throws when the JSON text nests deeper than a book record can. */
function checkNesting(text, name) {
  let depth = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 92) i++; // backslash: skip the escaped character
      else if (c === 34) inString = false;
    } else if (c === 34) {
      inString = true;
    } else if (c === 123 || c === 91) {
      if (++depth > NESTING_LIMIT) throw new BookFileError(name ? `the part “${name}” inside it is nested too deeply for a book` : '');
    } else if (c === 125 || c === 93) {
      depth--;
    }
  }
}

// `name`: the entry the text came from, or null for a plain JSON file.
function parseRecord(text, name) {
  checkNesting(text, name);
  try {
    return JSON.parse(text);
  } catch {
    throw new BookFileError(name ? `the part “${name}” inside it isn’t readable` : '');
  }
}

/**
 * Package bytes (or a plain JSON book file) to a book record, pictures back
 * inline as data URLs; fonts it carries come back in `userFonts`. A damaged
 * picture or font file is left out and its entry name added to
 * `report.damaged`; anything else wrong rejects with a BookFileError.
 */
export async function unpackBook(data, report = null) {
  const bytes = asBytes(data);
  const noted = (name) => {
    if (report) (report.damaged || (report.damaged = [])).push(name);
  };
  if (bytes[0] !== 0x50 || bytes[1] !== 0x4b) {
    if (bytes.length > PACKAGE_LIMIT) throw new BookFileError(`it is larger than ${Math.round(PACKAGE_LIMIT / MB)} MB`);
    return parseRecord(utf8(bytes), null);
  }

  const zip = await openZip(bytes);
  const bookEntry = zip.file('book.json');
  if (!bookEntry) throw new Error('This .tessary file has no book in it.');
  const text = utf8(await readEntry(bookEntry, RECORD_LIMIT));
  checkNesting(text, 'book.json');

  const urls = new Map();
  for (const [, name] of text.matchAll(FILE_REF_RE)) {
    if (urls.has(name)) continue;
    const entry = zip.file(name);
    const mime = PICTURE_MIME[name.slice(name.lastIndexOf('.') + 1)];
    let url = '';
    if (entry) {
      try {
        url = `data:${mime};base64,${bytesToBase64(await readEntry(entry))}`;
      } catch (err) {
        if (!(err instanceof BookFileError) || /more than/.test(err.detail)) throw err;
        // A damaged picture is left out, like a missing one, and said.
        noted(name);
      }
    }
    urls.set(name, url);
  }
  const record = parseRecord(text.replace(FILE_REF_RE, (_, name) => urls.get(name)), 'book.json');

  const listEntry = zip.file('fonts/fonts.json');
  if (listEntry) {
    let list = null;
    try {
      list = parseRecord(utf8(await readEntry(listEntry, RECORD_LIMIT)), 'fonts/fonts.json');
    } catch (err) {
      if (!(err instanceof BookFileError) || /more than/.test(err.detail)) throw err;
      // A damaged font list: the book opens without the fonts it carried.
      noted('fonts/fonts.json');
    }
    const userFonts = {};
    for (const [id, font] of Object.entries((list && typeof list === 'object' && list) || {})) {
      if (!font || typeof font !== 'object') continue;
      const files = {};
      for (const [variant, name] of Object.entries((font.files && typeof font.files === 'object' && font.files) || {})) {
        const entry = typeof name === 'string' && zip.file(name);
        if (!entry) continue;
        try {
          files[variant] = bytesToBase64(await readEntry(entry));
        } catch (err) {
          if (!(err instanceof BookFileError) || /more than/.test(err.detail)) throw err;
          noted(name);
        }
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
  // A library archive holds many books, each within the package limit.
  const zip = await openZip(asBytes(data), {
    total: Number.MAX_SAFE_INTEGER,
    limitOf: (entry) => (/\.tessary$/i.test(entry.name) ? PACKAGE_LIMIT : RECORD_LIMIT),
  });
  const authors = zip.file('Tessary authors.json');
  let profiles = [];
  if (authors) {
    try {
      const list = parseRecord(utf8(await readEntry(authors, RECORD_LIMIT)), 'Tessary authors.json');
      if (Array.isArray(list)) profiles = list;
    } catch {
      profiles = [];
    }
  }
  const books = [];
  for (const entry of Object.values(zip.files)) {
    if (entry.dir || !/\.tessary$/i.test(entry.name) || /(^|\/)__MACOSX\//.test(entry.name)) continue;
    books.push({ name: entry.name.slice(entry.name.lastIndexOf('/') + 1), bytes: await readEntry(entry, PACKAGE_LIMIT) });
  }
  return { profiles, books };
}

