// The print faces: loading a family's four variants once (with stand-ins
// for the variants a family lacks), the table of loaded faces, and text
// measurement with the real font files, so that the preview and the PDF
// break lines in the same places.
import fontkit from '../../vendor/fontkit.js';
import { loadBytes } from './assets.js';

/** The variants of a family, in loading order. */
export const VARIANTS = ['regular', 'italic', 'bold', 'bolditalic'];

/** The family that stands in for characters the chosen font lacks. */
export const FALLBACK = 'eb-garamond';

/** Variants known to be absent, for families the catalogue has no list for. */
export const MISSING = {
  manrope: ['italic', 'bolditalic'],
  'pinyon-script': ['italic', 'bold', 'bolditalic'],
};

// Ligatures and contextual forms are off, so that each character keeps the
// advance it was measured with; the PDF embeds the fonts with the same set.
// fontkit writes into the features it is given, so every layout gets a copy.
/** Layout features for measuring: ligatures, contextual forms and kerning off. */
export const MEASURE_FEATURES = Object.freeze({
  liga: false, clig: false, dlig: false, calt: false, rlig: false, rvrn: false, kern: false,
});

/** The same features with kerning left to the font. */
export const NO_LIGA = Object.freeze({
  liga: false, clig: false, dlig: false, calt: false, rlig: false, rvrn: false,
});

const KERN_FEATURES = Object.freeze({ ...NO_LIGA, kern: true });

/** Loaded faces by "{family}-{variant}", kept for the life of the page. */
export const FACES = {};

const loading = new Map();

function fontGlobals() {
  const g = globalThis;
  return {
    variants: g.OMBRY_FONT_VARIANTS || {},
    ext: g.OMBRY_FONT_EXT || {},
    data: g.OMBRY_FONT_DATA || {},
  };
}

// The bytes of one variant: the author's own font data, or the file in the
// fonts folder.
async function variantBytes(family, variant) {
  const { ext, data } = fontGlobals();
  if (data[family]) {
    const stored = data[family][variant];
    if (!stored) throw new Error('missing');
    // A copy: the stored bytes belong to the catalogue.
    return stored instanceof ArrayBuffer ? new Uint8Array(stored.slice(0)) : new Uint8Array(stored);
  }
  return loadBytes(`fonts/${family}-${variant}.${ext[family] === 'otf' ? 'otf' : 'ttf'}`);
}

// Family ids name files in the fonts folder, so they are plain names only.
const FAMILY_ID = /^[A-Za-z0-9][A-Za-z0-9_-]*$/;

// Whether a variant is known to be absent without asking for its file.
function knownAbsent(family, variant) {
  const listed = fontGlobals().variants[family];
  if (Array.isArray(listed)) return !listed.includes(variant);
  return (MISSING[family] || []).includes(variant);
}

// Faces are registered with the page for canvas drawing only when pages
// are drawn: only the preview needs them, and every face added to the
// page's fonts has the browser shape all the page's text again (a layout
// for the PDF alone need not cost that).
const unregistered = new Set();

// Adds a face to the page's fonts; the promise of its loading, or null.
function register(faceRecord) {
  unregistered.delete(faceRecord);
  const doc = globalThis.document;
  if (typeof globalThis.FontFace !== 'function' || !doc?.fonts) return null;
  try {
    const ff = new globalThis.FontFace(faceRecord.css, faceRecord.bytes);
    doc.fonts.add(ff);
    // A face that cannot be read still measures and goes into the PDF.
    return ff.load().catch(() => {});
  } catch {
    return null;
  }
}

/** Registers the loaded faces with the page at once, for a page drawn now; the promises of their loading. */
export function registerFacesNow() {
  return [...unregistered].map(register);
}

/**
 * Registers the loaded faces with the page for drawing; resolves once they
 * are ready to draw with (some browsers read a face's bytes later).
 */
export async function facesForDrawing() {
  await Promise.all(registerFacesNow());
}

// fontkit 1.1.1 reads a glyph header even for a glyph without outlines;
// for such a glyph stored at the very end of the glyph table (the space of
// IBM Plex Mono is one) that read fails. Empty glyphs get the empty box of
// their (empty) path instead; the measuring, the layout and the PDF
// embedding all go through this.
let mended = false;
function mendEmptyGlyphs(fk) {
  if (mended || !fk.loca) return;
  const glyph = fk.getGlyph(0);
  const proto = Object.getPrototypeOf(glyph);
  const parent = Object.getPrototypeOf(proto);
  if (typeof proto._getCBox !== 'function' || typeof parent?._getCBox !== 'function') return;
  const own = proto._getCBox;
  proto._getCBox = function getCBox(internal) {
    const offsets = this._font.loca?.offsets;
    if (offsets && offsets[this.id] === offsets[this.id + 1]) return parent._getCBox.call(this, internal);
    return own.call(this, internal);
  };
  mended = true;
}

/** Parses font bytes with fontkit (with the empty-glyph mend in place). */
export function parseFont(bytes) {
  const fk = fontkit.create(bytes);
  mendEmptyGlyphs(fk);
  return fk;
}

async function load(family) {
  // The variants are read at once; an absent one takes a stand-in below.
  const regular = variantBytes(family, 'regular');
  const others = ['italic', 'bold', 'bolditalic'].map((variant) => (knownAbsent(family, variant) ? null : variantBytes(family, variant).catch(() => null)));
  const bytes = { regular: await regular };
  [bytes.italic, bytes.bold, bytes.bolditalic] = await Promise.all(others);
  if (!bytes.bold) bytes.bold = bytes.regular;
  if (!bytes.italic) bytes.italic = bytes.regular;
  if (!bytes.bolditalic) bytes.bolditalic = bytes.bold;
  const parsed = new Map();
  for (const variant of VARIANTS) {
    const b = bytes[variant];
    if (!parsed.has(b)) parsed.set(b, parseFont(b));
    const faceRecord = {
      key: `${family}-${variant}`,
      fk: parsed.get(b),
      bytes: b,
      faux: (variant === 'italic' && b === bytes.regular) || (variant === 'bolditalic' && b === bytes.bold),
      family,
      variant,
      css: `OP-${family}-${variant}`,
      widths: new Map(),
      kerns: null,
      // Filled on first use (tablesOf, hasGlyph, the PDF writer); named
      // here so that every face keeps one shape from the start.
      adv: null,
      gidOf: null,
      lookup: null,
      glyphs: null,
      pdfText: null,
    };
    unregistered.add(faceRecord);
    FACES[faceRecord.key] = faceRecord;
  }
}

/**
 * Loads the four faces of a family, once for the life of the page. A
 * variant the family lacks stands in: italic is the regular slanted, bold
 * italic the bold slanted, bold the regular (there is no artificial bold).
 * Fails when the regular face cannot be had.
 */
export function loadFamily(family) {
  if (FACES[`${family}-regular`]) return Promise.resolve();
  if (!FAMILY_ID.test(String(family))) return Promise.reject(new Error(`missing ${family}`));
  if (!loading.has(family)) {
    const job = load(family).finally(() => loading.delete(family));
    loading.set(family, job);
  }
  return loading.get(family);
}

/**
 * The face of a family for a weight and slant. A family that is not loaded
 * is replaced by the fallback family (which every layout loads).
 */
export function face(family, bold, italic) {
  const variant = bold && italic ? 'bolditalic' : bold ? 'bold' : italic ? 'italic' : 'regular';
  const f = FACES[`${family}-${variant}`] || FACES[`${FALLBACK}-${variant}`];
  if (!f) throw new Error(`missing ${family}`);
  return f;
}

// Each face's glyph advances (from the metrics table, all at once) and its
// character map answers, kept as plain tables: measuring a word the face
// has not seen is a few table reads per character, not a shaping run.
function tablesOf(f) {
  if (!f.adv) {
    const fk = f.fk;
    const metrics = fk.hmtx.metrics;
    const last = metrics.length - 1;
    const n = Math.max(1, fk.numGlyphs || metrics.length);
    const adv = new Float64Array(n);
    for (let i = 0; i < n; i++) adv[i] = metrics.get(Math.min(i, last))?.advance || 0;
    f.adv = adv;
    f.gidOf = new Map();
    const cmap = fk._cmapProcessor;
    f.lookup = cmap && typeof cmap.lookup === 'function' ? (cp) => cmap.lookup(cp) || 0 : (cp) => fk.glyphForCodePoint(cp).id;
  }
  return f;
}

/**
 * The glyph ids of a text in a face, one per character from the character
 * map: the glyphs that are measured are the glyphs the PDF writes
 * (ligatures and contextual forms are off, so each character keeps its
 * own glyph).
 */
export function glyphIds(f, text) {
  tablesOf(f);
  const ids = [];
  for (const ch of text) {
    const cp = ch.codePointAt(0);
    let id = f.gidOf.get(cp);
    if (id === undefined) {
      id = f.lookup(cp);
      f.gidOf.set(cp, id);
    }
    ids.push(id);
  }
  return ids;
}

/**
 * The width of a text in a face at a size, in points: the sum of its
 * glyphs' advances, without kerning; cached per face and text.
 */
export function measure(f, text, size) {
  let ems = f.widths.get(text);
  if (ems === undefined) {
    tablesOf(f);
    let units = 0;
    const adv = f.adv;
    const last = adv.length - 1;
    for (const ch of text) {
      const cp = ch.codePointAt(0);
      let id = f.gidOf.get(cp);
      if (id === undefined) {
        id = f.lookup(cp);
        f.gidOf.set(cp, id);
      }
      units += adv[id > last ? last : id];
    }
    ems = units / f.fk.unitsPerEm;
    f.widths.set(text, ems);
  }
  return ems * size;
}

/**
 * The kerning of a pair of characters in a face, in ems: what the font's
 * kerning takes off (or adds to) the first character's advance.
 */
export function kernPair(f, pair) {
  if (!f.kerns) f.kerns = new Map();
  let k = f.kerns.get(pair);
  if (k === undefined) {
    try {
      const run = f.fk.layout(pair, { ...KERN_FEATURES });
      k = run.positions?.length ? (run.positions[0].xAdvance - run.glyphs[0].advanceWidth) / f.fk.unitsPerEm : 0;
    } catch {
      k = 0;
    }
    f.kerns.set(pair, k);
  }
  return k;
}

/** True when the face's font has a glyph for a code point. */
export function hasGlyph(f, cp) {
  // Every character of every word is checked: the answers are kept per face.
  if (!f.glyphs) f.glyphs = new Map();
  let has = f.glyphs.get(cp);
  if (has === undefined) {
    has = f.fk.hasGlyphForCodePoint(cp);
    f.glyphs.set(cp, has);
  }
  return has;
}
