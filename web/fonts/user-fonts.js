// The author's own fonts and the fonts added from Google: stored in the page
// store's `meta` store (the list under "userfonts", each face as raw bytes
// under "userfont:{id}:{face}"), registered in the catalogue while the page
// runs, declared as screen faces, and carried by book packages.
import {
  BUNDLED_IDS, FONT_EXT, USER_FONT_DATA, VARIANTS, declareFontFaces, dropCatalogueEntry, fontById, putCatalogueEntry,
  safeFontId, safeFontName, stackFor,
} from './catalogue.js';
import { readFontInfo, sfntKind, sfntXHeight } from './sfnt.js';
import { idbGet, idbTx } from '../book/store.js';
import { base64ToBytes, bytesToBase64 } from '../book/base64.js';
import { currentBook, keepBookForUndo, persist, recordBookChange, renderAll } from '../book/seams.js';
import { askConfirm } from '../look/dialogs.js';
import { toast } from '../look/toast.js';

export const USER_FONT_CATS = ['serif', 'sans', 'display', 'script', 'mono'];
const LIST_KEY = 'userfonts';

/** The store key of one face of a user font. */
export const faceKey = (id, face) => `userfont:${id}:${face}`;

/** Ids the author's fonts may have: "user-…" or "g-…", never a bundled font's. */
export function isUserFontId(id) {
  return typeof id === 'string' && /^(user|g)-[A-Za-z0-9_-]+$/.test(id) && !BUNDLED_IDS.has(id);
}

function asBytes(data) {
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  if (typeof data === 'string') return base64ToBytes(data);
  return null;
}

/** A user font record with only its known fields, cleaned; null when its id is not a user font id. */
export function cleanFontRecord(record) {
  if (!record || typeof record !== 'object') return null;
  const id = safeFontId(record.id);
  if (!isUserFontId(id)) return null;
  const out = {
    id,
    name: safeFontName(record.name).slice(0, 60) || 'Font',
    cat: USER_FONT_CATS.includes(record.cat) ? record.cat : 'serif',
    addedAt: Number.isFinite(record.addedAt) ? record.addedAt : Date.now(),
    rights: record.rights === true,
  };
  if (record.restricted === true) out.restricted = true;
  if (record.source === 'google') out.source = 'google';
  if (record.fromBackup === true) out.fromBackup = true;
  return out;
}

// The faces given, as bytes, in face order; only the four known faces.
function cleanFaces(faces) {
  const out = {};
  for (const v of VARIANTS) {
    const bytes = faces && faces[v] ? asBytes(faces[v]) : null;
    if (bytes && bytes.length) out[v] = bytes;
  }
  return out;
}

// Screen faces declared per font id, so that registering again replaces them.
const screenFaces = new Map();

function dropScreenFaces(id) {
  const fonts = globalThis.document && globalThis.document.fonts;
  for (const face of screenFaces.get(id) || []) {
    try { fonts.delete(face); } catch { /* already gone */ }
  }
  screenFaces.delete(id);
}

function declareScreenFaces(entry, faces) {
  dropScreenFaces(entry.id);
  const fonts = globalThis.document && globalThis.document.fonts;
  if (typeof globalThis.FontFace !== 'function' || !fonts) return;
  const declared = [];
  for (const [v, bytes] of Object.entries(faces)) {
    try {
      const face = new globalThis.FontFace(entry.name, bytes, {
        weight: v.startsWith('bold') ? '700' : '400',
        style: v.endsWith('italic') ? 'italic' : 'normal',
        display: 'swap',
      });
      fonts.add(face);
      face.load().catch(() => {});
      declared.push(face);
    } catch { /* the browser refused this file; print still uses it */ }
  }
  screenFaces.set(entry.id, declared);
}

/**
 * Makes a stored or new font usable while the page runs: its faces become
 * its data, its entry joins (or replaces its own in) the catalogue, and its
 * screen faces are declared anew. Returns the entry, or null when the record
 * has no usable id or no regular face.
 */
export function registerUserFont(record, faces) {
  const clean = cleanFontRecord(record);
  const data = cleanFaces(faces);
  if (!clean || !data.regular) return null;
  const entry = {
    id: clean.id,
    name: clean.name,
    cat: clean.cat,
    variants: VARIANTS.filter((v) => data[v]),
    stack: stackFor(clean.name, clean.cat),
    user: true,
    source: clean.source || 'yours',
    xh: sfntXHeight(data.regular),
  };
  USER_FONT_DATA[clean.id] = data;
  if (sfntKind(data.regular) === 'otf') FONT_EXT[clean.id] = 'otf';
  else delete FONT_EXT[clean.id];
  putCatalogueEntry(entry);
  declareScreenFaces(entry, data);
  return entry;
}

/**
 * Stores a font (every face under its key, absent faces deleted, the record
 * replacing any with the same id in the list) in one transaction, then
 * registers it. Rejects, and changes nothing, when storing fails.
 */
export async function saveUserFont(record, faces) {
  const clean = cleanFontRecord(record);
  const data = cleanFaces(faces);
  if (!clean) throw new Error('not a user font id');
  if (!data.regular) throw new Error('a font needs a regular face');
  await idbTx(['meta'], 'readwrite', (tx) => {
    const meta = tx.objectStore('meta');
    for (const v of VARIANTS) {
      if (data[v]) meta.put(data[v].slice(), faceKey(clean.id, v));
      else meta.delete(faceKey(clean.id, v));
    }
    const read = meta.get(LIST_KEY);
    read.onsuccess = () => {
      const list = Array.isArray(read.result) ? read.result.filter((r) => r && r.id !== clean.id) : [];
      list.push(clean);
      meta.put(list, LIST_KEY);
    };
  });
  return registerUserFont(clean, data);
}

/** The stored user font records (cleaned), or [] when there are none or the store is out of reach. */
export async function storedUserFonts() {
  try {
    const list = await idbGet('meta', LIST_KEY);
    return Array.isArray(list) ? list.map(cleanFontRecord).filter(Boolean) : [];
  } catch {
    return [];
  }
}

/** At start: registers every stored font that has a regular face; resolves with their ids. */
export async function loadUserFonts() {
  const ids = [];
  for (const record of await storedUserFonts()) {
    try {
      const faces = {};
      for (const v of VARIANTS) {
        const bytes = await idbGet('meta', faceKey(record.id, v));
        if (bytes) faces[v] = bytes;
      }
      if (registerUserFont(record, faces)) ids.push(record.id);
    } catch { /* this one is skipped; the others still load */ }
  }
  return ids;
}

/** At start: the catalogue's screen faces, then the stored user fonts; resolves with their ids. */
export function startFonts() {
  declareFontFaces();
  return loadUserFonts();
}

/**
 * Removes a user font after asking: its record and faces leave the store,
 * its entry the catalogue, its screen faces the page, and the open book's
 * roles that used it go back to the design's font. Other books keep the id.
 * Resolves true when it was removed.
 */
export async function removeUserFont(id, { ask = true } = {}) {
  const entry = fontById(id);
  if (!entry || !entry.user) return false;
  if (ask && !(await askConfirm('Remove Font',
    `Remove ${entry.name} from Tessary? Books that use it go back to their style’s font.`, { ok: 'Remove', danger: true }))) {
    return false;
  }
  try {
    await idbTx(['meta'], 'readwrite', (tx) => {
      const meta = tx.objectStore('meta');
      for (const v of VARIANTS) meta.delete(faceKey(id, v));
      const read = meta.get(LIST_KEY);
      read.onsuccess = () => {
        const list = Array.isArray(read.result) ? read.result.filter((r) => r && r.id !== id) : [];
        meta.put(list, LIST_KEY);
      };
    });
  } catch {
    toast(`Couldn’t remove ${entry.name} from this computer.`);
    return false;
  }
  dropScreenFaces(id);
  dropCatalogueEntry(id);
  const book = currentBook();
  const roles = book && book.fonts ? Object.keys(book.fonts).filter((role) => book.fonts[role] === id) : [];
  if (roles.length) {
    keepBookForUndo();
    for (const role of roles) delete book.fonts[role];
    recordBookChange();
    persist();
  }
  renderAll();
  return true;
}

/**
 * Installs the fonts a book package carries (`{ id: { name, cat, files:
 * { face: base64 or bytes } } }`): each one not installed yet, with a user
 * font id and a regular face that reads as a font, is stored with
 * `fromBackup`; when storing fails it is only registered for this run.
 * Resolves with the ids installed.
 */
export async function installBackupFonts(fonts) {
  const ids = [];
  for (const [rawId, font] of Object.entries(fonts || {})) {
    const id = safeFontId(rawId);
    if (!isUserFontId(id) || USER_FONT_DATA[id] || !font || typeof font !== 'object') continue;
    const faces = {};
    let restricted = false;
    for (const v of VARIANTS) {
      const bytes = font.files && font.files[v] ? asBytes(font.files[v]) : null;
      if (!bytes) continue;
      try {
        restricted = readFontInfo(bytes).restricted || restricted;
        faces[v] = bytes;
      } catch { /* not a font: left out */ }
    }
    if (!faces.regular) continue;
    const record = { id, name: font.name, cat: font.cat, addedAt: Date.now(), fromBackup: true, restricted };
    if (id.startsWith('g-')) record.source = 'google';
    try {
      await saveUserFont(record, faces);
    } catch {
      registerUserFont(record, faces);
    }
    ids.push(id);
  }
  return ids;
}

// Base64 of a face, computed once per face while the page runs.
const base64Of = new WeakMap();
function facesAsBase64(faces) {
  const out = {};
  for (const [v, bytes] of Object.entries(faces)) {
    if (!base64Of.has(bytes)) base64Of.set(bytes, bytesToBase64(bytes));
    out[v] = base64Of.get(bytes);
  }
  return out;
}

/** What the book package needs of a font: its user font data, or null. */
export function packageFontLookup(id) {
  const entry = fontById(id);
  if (!entry || !entry.user || !USER_FONT_DATA[id]) return null;
  return { name: entry.name, cat: entry.cat, user: true, files: facesAsBase64(USER_FONT_DATA[id]) };
}

/**
 * Whether a font id a package carries is taken here already. A bundled id
 * counts as taken, so that a package can never replace it.
 */
export function fontIdTaken(id) {
  return BUNDLED_IDS.has(id) || Boolean(USER_FONT_DATA[id]);
}

/** What opening a package asks of the fonts: whether an id is taken, and installing a font it carries. */
export const PACKAGE_FONT_SEAMS = Object.freeze({
  hasUserFont: fontIdTaken,
  installUserFont: (id, font) => installBackupFonts({ [id]: font }),
});
