// The fonts an ebook carries: which catalogue fonts the design and the
// book use, which of their faces, cut down to the characters of the book.
import { FONT_EXT, FONT_FILE, USER_FONT_DATA, VARIANTS, fontById, fontFileName, safeFontName } from '../fonts/catalogue.js';
import { catalogueFontOf } from '../design/stylesheet-fonts.js';
import { noteFontOf } from '../design/catalogues.js';
import { MONO_STACK, SANS_STACK } from '../design/stylesheet.js';
import { loadBytes } from '../print/engine/assets.js';
import { subsetFontCached } from './subset.js';
import { markupWithoutData } from './data-url.js';

/** The features kept when the font use is not known. */
export const ALL_FEATURES = Object.freeze(['smcp', 'c2sc', 'pcap', 'c2pc', 'unic', 'titl', 'onum', 'lnum', 'pnum', 'tnum', 'zero', 'sups', 'subs', 'sinf', 'ordn', 'case', 'dlig', 'hlig']);

const SAFE_ID = /^[a-z0-9][a-z0-9_-]*$/i;

// The book's markup without the data of its pictures: megabytes of base64
// in which no class is to be found.
function texts(book) {
  return (book.elements || []).map(markupWithoutData).join('\n');
}

/**
 * The catalogue fonts an ebook of the book may need, without repeats:
 * OpenDyslexic for the "dyslexic" design; the design's body, heading, drop
 * cap and number fonts; the fixed-width font with code or a typed
 * conversation; the sans font with conversations or sans text; the book's
 * chosen fonts; the fonts of the written note variants in the text.
 */
export function fontCandidates(book, style) {
  const ids = [];
  const add = (id) => {
    if (id && fontById(id) && !ids.includes(id)) ids.push(id);
  };
  const stack = (s) => catalogueFontOf(s)?.id;
  if (style?.id === 'dyslexic') add('opendyslexic');
  for (const s of [style?.body, style?.head, style?.dropFont, style?.numFont]) add(stack(s));
  const html = texts(book);
  const conversations = /class="texts[\s"]/.test(html);
  if (/<pre\b[^>]*class="code|class="mono[\s"]/.test(html) || (conversations && style?.texts === 'typed')) add(stack(MONO_STACK) || FONT_FILE.mono);
  if (conversations || /class="sans[\s"]/.test(html)) add(stack(SANS_STACK) || FONT_FILE.manrope);
  for (const id of Object.values(book.fonts && typeof book.fonts === 'object' ? book.fonts : {})) add(id);
  for (const m of html.matchAll(/<[a-z]+\b[^>]*\bclass="note"[^>]*>/g)) {
    add(noteFontOf(style, Number(/\bdata-variant="([23])"/.exec(m[0])?.[1]) || 1));
  }
  return ids;
}

/**
 * The face of a font nearest to the one wanted: the same italic-ness
 * first (else any), then the same boldness, else the first of those.
 */
export function pickVariant(variants, wanted) {
  const italic = wanted.endsWith('italic');
  const bold = wanted.startsWith('bold');
  let pool = variants.filter((v) => v.endsWith('italic') === italic);
  if (!pool.length) pool = variants;
  return pool.find((v) => v.startsWith('bold') === bold) || pool[0];
}

const EXTRA_RANGES = [[32, 126], [160, 191], [215, 215], [247, 247], [338, 339], [352, 353], [376, 376], [381, 382], [402, 402],
  [710, 710], [732, 732], [8192, 8231], [8240, 8250], [8260, 8260], [8364, 8364], [8470, 8470], [8482, 8482], [8722, 8722],
  [9676, 9676], [64256, 64262]];

const REFERENCE = /&#(?:x([0-9a-f]{1,6})|([0-9]{1,7}));|\\([0-9a-f]{1,6})/gi;
// The text is mostly ASCII, whose printable part is kept anyway: the
// browser's own pattern matching picks out the rest (control characters,
// runs of other characters) faster than a loop over every character.
const NOT_CONTROL = /[^\x00-\x1f\x7f]+/g;
const NON_ASCII_RUN = /[^\x00-\x7f]+/g;

/**
 * The code points a book's fonts must cover: every character of the texts
 * (numeric character references and CSS escapes decoded), each with its
 * upper-case, lower-case, decomposed and composed forms, plus printable
 * ASCII, Latin-1 punctuation, common typographic marks and the Latin
 * ligatures. Sorted.
 */
export function ebookCodepoints(list) {
  const out = new Set();
  const seen = new Set();
  const add = (cp) => {
    if (cp >= 0 && cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff)) out.add(cp);
  };
  const addChar = (cp) => {
    if (seen.has(cp) || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return;
    seen.add(cp);
    const ch = String.fromCodePoint(cp);
    for (const form of [ch, ch.toUpperCase(), ch.toLowerCase(), ch.normalize('NFD'), ch.normalize('NFC')]) {
      for (const c of form) add(c.codePointAt(0));
    }
  };
  for (const text of list) {
    const s = String(text ?? '');
    const controls = s.replace(NOT_CONTROL, '');
    for (let i = 0; i < controls.length; i++) addChar(controls.charCodeAt(i));
    // Each run on its own: a lone surrogate never pairs with one of another run.
    for (const run of s.match(NON_ASCII_RUN) || []) for (const ch of run) addChar(ch.codePointAt(0));
    if (s.includes('&#') || s.includes('\\')) {
      for (const m of s.matchAll(REFERENCE)) addChar(parseInt(m[1] ?? m[3] ?? m[2], m[2] ? 10 : 16));
    }
  }
  for (const [from, to] of EXTRA_RANGES) for (let cp = from; cp <= to; cp++) add(cp);
  return [...out].sort((a, b) => a - b);
}

/** The bytes and extension of a face: a user font from the page's font data, a catalogue font from the page's files. */
export async function readFace(id, variant) {
  const entry = fontById(id);
  if (entry?.user) {
    const bytes = USER_FONT_DATA[id]?.[variant];
    if (!bytes) throw new Error(`no ${variant} face of ${id}`);
    const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const otto = data[0] === 0x4f && data[1] === 0x54 && data[2] === 0x54 && data[3] === 0x4f;
    return { bytes: data, ext: otto ? 'otf' : 'ttf' };
  }
  const bytes = await loadBytes(`fonts/${fontFileName(id, variant)}`);
  return { bytes, ext: FONT_EXT[id] === 'otf' ? 'otf' : 'ttf' };
}

/**
 * A reader of faces (like `readFace`) that starts reading every face of
 * the fonts `ids` at once, so that the files arrive while the pages are
 * built; each face is read once. Its `first` is the first of those reads
 * (null without any).
 */
export function faceReader(ids, read = readFace) {
  const faces = new Map();
  const get = (id, variant) => {
    const key = `${id}\n${variant}`;
    if (!faces.has(key)) {
      const made = Promise.resolve().then(() => read(id, variant));
      made.catch(() => {});
      faces.set(key, made);
    }
    return faces.get(key);
  };
  get.first = null;
  for (const [id, v] of facesOf(ids)) {
    const made = get(id, v);
    get.first ||= made;
  }
  return get;
}

// The faces of the fonts `ids` an ebook may embed, in order: [id, variant].
function* facesOf(ids) {
  for (const id of ids) {
    const entry = fontById(id);
    if (!entry || !SAFE_ID.test(id)) continue;
    for (const v of entry.variants.filter((x) => VARIANTS.includes(x))) yield [id, v];
  }
}

/** The first face `faceReader(ids)` reads, read on its own (a promise of it), or null. */
export function firstFace(ids, read = readFace) {
  for (const [id, v] of facesOf(ids)) return Promise.resolve().then(() => read(id, v));
  return null;
}

/**
 * The font files and their face rules for an ebook. `uses` is the result of
 * `ebookFontUses` (null: not known, every face is embedded and every
 * feature kept); `codepoints` the characters to keep; `subset` cuts a face
 * down (`subsetFontCached`'s arguments; by default that). Each file:
 * {id, variant, path ("fonts/ID-VARIANT.EXT"), ext, bytes}; faces that
 * cannot be read are skipped and fonts that cannot be cut are written whole.
 */
export async function embedFonts({ ids, uses, codepoints, read = readFace, subset = subsetFontCached }) {
  const files = [];
  const rules = [];
  const cpKey = codepoints.join(',');
  for (const id of ids) {
    const entry = fontById(id);
    if (!entry || !SAFE_ID.test(id)) continue;
    const variants = entry.variants.filter((v) => VARIANTS.includes(v));
    if (!variants.length) continue;
    let faces;
    let features = ALL_FEATURES;
    if (uses) {
      const use = uses.get(entry.name.toLowerCase());
      faces = new Set();
      if (use) for (const v of use.variants) faces.add(pickVariant(variants, v));
      else faces.add(variants.includes('regular') ? 'regular' : variants[0]);
      features = use ? [...use.features].sort() : [];
      faces = variants.filter((v) => faces.has(v));
    } else {
      faces = variants;
    }
    for (const variant of faces) {
      let face;
      try {
        face = await read(id, variant);
      } catch {
        continue;
      }
      // Every face's subset is started before any is awaited: where they are
      // made in a worker, they are made one after another without a pause.
      const cut = Promise.resolve(subset(`${id}:${variant}:${face.bytes.length}`, face.bytes, codepoints, cpKey, features)).catch(() => null);
      const path = `fonts/${id}-${variant}.${face.ext}`;
      files.push({ id, variant, path, ext: face.ext, bytes: face.bytes, cut });
      const name = safeFontName(entry.name).replace(/\*\//g, '');
      rules.push(`@font-face{font-family:'${name}';src:url("../${path}");font-weight:${variant.startsWith('bold') ? 700 : 400};font-style:${variant.endsWith('italic') ? 'italic' : 'normal'}}`);
    }
  }
  for (const file of files) {
    const cut = await file.cut;
    delete file.cut;
    if (cut) file.bytes = cut;
  }
  return { files, css: rules.join('\n') };
}
