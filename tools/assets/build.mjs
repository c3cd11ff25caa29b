// Builds the page's large assets from packages into git-ignored folders:
//   web/print/fonts/   every face of every bundled font, each family's licence,
//                      and the black-and-white emoji font
//   web/vendor/fonts/  woff2 screen files of the named-stack families + fonts.css
//   web/print/hyph/    hyphenation patterns, one JSON file per language
//   web/print/emoji/   the colour emoji pack (two JSON files) and the picker's list
//   web/vendor/words/  English word lists, common to rare
//   web/vendor/google-fonts.json  the Google Fonts catalogue
//
// Sources: npm packages recorded in tools/assets/package.json (installed
// into tools/assets/node_modules), and the Debian packages fonts-opendyslexic
// and scowl. With --if-needed it does nothing when the outputs exist and were
// built from the same recipe (this script, the lock file, the catalogue).
// The sources are removed afterwards (--keep keeps them, for measuring).
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync, renameSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import { FONT_LIB, FONT_EXT, fontFileName } from '../../web/fonts/catalogue.js';
import { readFontInfo } from '../../web/fonts/sfnt.js';
import { here, installSources, modules, pkgDir, removeSources } from './sources.mjs';

const root = join(here, '..', '..');
const web = join(root, 'web');
const OUT = {
  fonts: join(web, 'print', 'fonts'),
  screen: join(web, 'vendor', 'fonts'),
  hyph: join(web, 'print', 'hyph'),
  emoji: join(web, 'print', 'emoji'),
  words: join(web, 'vendor', 'words'),
  google: join(web, 'vendor', 'google-fonts.json'),
};
const STAMP = join(OUT.fonts, '.recipe');

const OPENDYSLEXIC = '/usr/share/fonts/opentype/opendyslexic';
const OPENDYSLEXIC_LICENCE = '/usr/share/doc/fonts-opendyslexic/copyright';
const SCOWL = '/usr/share/dict/scowl';

/** Language file → npm package; the twelve files the print engine names. */
const HYPH_FILES = ['en-us', 'sv', 'de', 'fr', 'es', 'it', 'nl', 'da', 'nb-no', 'fi', 'pl', 'pt'];
/** SCOWL sizes up to 60: about 120,000 common words, from common to rare. */
const WORD_SIZES = [10, 20, 35, 40, 50, 55, 60];
const GOOGLE_BASE = 'https://fonts.gstatic.com/s/';
const GOOGLE_CATS = { 'sans-serif': 'sans', monospace: 'sans', serif: 'serif', display: 'display', handwriting: 'script' };
// Faces of the expo packages by the suffix of their file names.
const EXPO_FACES = { regular: '_400Regular.ttf', italic: '_400Regular_Italic.ttf', bold: '_700Bold.ttf', bolditalic: '_700Bold_Italic.ttf' };
// The named-stack families shown on screen from woff2 files (OpenDyslexic uses its print files).
const SCREEN_FAMILIES = ['eb-garamond', 'cormorant-garamond', 'crimson-pro', 'libre-baskerville', 'playfair-display',
  'josefin-sans', 'manrope', 'atkinson-hyperlegible', 'pinyon-script'];
const SCREEN_SUBSETS = ['latin', 'latin-ext'];

const require = createRequire(join(modules, 'index.js'));

function recipe() {
  const h = createHash('sha256');
  h.update(readFileSync(fileURLToPath(import.meta.url)));
  h.update(readFileSync(join(here, 'sources.mjs')));
  h.update(readFileSync(join(here, 'package-lock.json')));
  h.update(JSON.stringify(FONT_LIB.filter((f) => !f.user)));
  return h.digest('hex').slice(0, 16);
}

function upToDate(want) {
  if (!existsSync(STAMP) || readFileSync(STAMP, 'utf8').trim() !== want) return false;
  return Object.values(OUT).every((p) => existsSync(p));
}

function fresh(dir) {
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
}

// Writes through a temporary name, so an interrupted build leaves no half file.
function write(path, data) {
  const tmp = `${path}.part`;
  writeFileSync(tmp, data);
  renameSync(tmp, path);
}

const readJSON = (path) => JSON.parse(readFileSync(path, 'utf8'));

function walk(dir) {
  const out = [];
  for (const name of readdirSync(dir, { withFileTypes: true })) {
    const p = join(dir, name.name);
    if (name.isDirectory()) out.push(...walk(p));
    else out.push(p);
  }
  return out;
}

function hasTable(bytes, wanted) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const n = view.getUint16(4);
  for (let i = 0; i < n; i++) {
    const at = 12 + i * 16;
    if (String.fromCharCode(...bytes.subarray(at, at + 4)) === wanted) return true;
  }
  return false;
}

// A face must parse, be static, and have the weight and slant its name says.
function checkFace(bytes, id, face) {
  const info = readFontInfo(bytes);
  if (hasTable(bytes, 'fvar')) throw new Error(`${id} ${face}: a variable font`);
  const wantItalic = face.endsWith('italic');
  const wantBold = face.startsWith('bold');
  if (info.italic !== wantItalic || (info.weight >= 600) !== wantBold) {
    throw new Error(`${id} ${face}: the file is ${info.subfamily} (weight ${info.weight})`);
  }
  return info;
}

// WOFF 1 → the sfnt it wraps (tables inflated where they were compressed).
function woffToSfnt(woff) {
  const view = new DataView(woff.buffer, woff.byteOffset, woff.byteLength);
  if (view.getUint32(0) !== 0x774f4646) throw new Error('not a WOFF file');
  const flavor = view.getUint32(4);
  const count = view.getUint16(12);
  const tables = [];
  for (let i = 0; i < count; i++) {
    const at = 44 + i * 20;
    const tag = view.getUint32(at);
    const offset = view.getUint32(at + 4);
    const compLength = view.getUint32(at + 8);
    const origLength = view.getUint32(at + 12);
    const checksum = view.getUint32(at + 16);
    const raw = woff.subarray(offset, offset + compLength);
    const data = compLength < origLength ? new Uint8Array(inflateSync(raw)) : raw;
    if (data.length !== origLength) throw new Error('damaged WOFF table');
    tables.push({ tag, checksum, data });
  }
  tables.sort((a, b) => a.tag - b.tag);
  let size = 12 + count * 16;
  for (const t of tables) size += (t.data.length + 3) & ~3;
  const out = new Uint8Array(size);
  const o = new DataView(out.buffer);
  let pow = 1;
  while (pow * 2 <= count) pow *= 2;
  o.setUint32(0, flavor);
  o.setUint16(4, count);
  o.setUint16(6, pow * 16);
  o.setUint16(8, Math.log2(pow));
  o.setUint16(10, count * 16 - pow * 16);
  let at = 12 + count * 16;
  tables.forEach((t, i) => {
    const d = 12 + i * 16;
    o.setUint32(d, t.tag);
    o.setUint32(d + 4, t.checksum);
    o.setUint32(d + 8, at);
    o.setUint32(d + 12, t.data.length);
    out.set(t.data, at);
    at += (t.data.length + 3) & ~3;
  });
  return out;
}

// The OFL's own text, from a package that ships it whole.
function oflText() {
  const text = readFileSync(join(pkgDir('@expo-google-fonts/eb-garamond'), 'LICENSE_FONT'), 'utf8');
  const at = text.indexOf('This Font Software is licensed under the SIL Open Font License');
  if (at < 0) throw new Error('no OFL text found');
  return text.slice(at);
}

// A family's licence: the package's own file, else its copyright lines from
// the Google Fonts licence list followed by the OFL.
function licenceOf(id, dir) {
  const own = join(dir, 'LICENSE_FONT');
  if (existsSync(own)) return readFileSync(own);
  const list = readJSON(join(pkgDir('google-font-metadata'), 'data', 'licenses.json'));
  const entry = list[id];
  if (!entry || !/Open Font License/i.test(entry.license && entry.license.type)) throw new Error(`${id}: no licence found`);
  return `${entry.original.trim()}\n\n${oflText()}`;
}

function buildPrintFonts() {
  fresh(OUT.fonts);
  const report = [];
  for (const font of FONT_LIB) {
    const faces = {};
    let licence;
    let source;
    if (font.id === 'opendyslexic') {
      const files = { regular: 'Regular', italic: 'Italic', bold: 'Bold', bolditalic: 'BoldItalic' };
      for (const face of font.variants) faces[face] = readFileSync(join(OPENDYSLEXIC, `OpenDyslexic-${files[face]}.otf`));
      licence = readFileSync(OPENDYSLEXIC_LICENCE);
      source = 'Debian fonts-opendyslexic';
    } else if (font.id === 'metamorphous') {
      // Not packaged as TrueType on npm: its Latin web font unwrapped.
      const dir = pkgDir('@fontsource/metamorphous');
      faces.regular = woffToSfnt(readFileSync(join(dir, 'files', 'metamorphous-latin-400-normal.woff')));
      licence = licenceOf(font.id, dir);
      source = '@fontsource/metamorphous (Latin subset, WOFF unwrapped)';
    } else {
      const dir = pkgDir(`@expo-google-fonts/${font.id}`);
      const ttfs = walk(dir).filter((p) => p.endsWith('.ttf'));
      for (const face of font.variants) {
        const file = ttfs.find((p) => p.endsWith(EXPO_FACES[face]));
        if (!file) throw new Error(`${font.id}: no ${face} face in its package`);
        faces[face] = readFileSync(file);
      }
      licence = licenceOf(font.id, dir);
      source = `@expo-google-fonts/${font.id}`;
    }
    for (const [face, bytes] of Object.entries(faces)) {
      checkFace(bytes, font.id, face);
      write(join(OUT.fonts, fontFileName(font.id, face)), bytes);
    }
    write(join(OUT.fonts, `${font.id}-LICENSE`), licence);
    report.push(`${font.id}: ${source}`);
  }
  const emojiDir = pkgDir('@expo-google-fonts/noto-emoji');
  const emoji = readFileSync(walk(emojiDir).find((p) => p.endsWith('_400Regular.ttf')));
  readFontInfo(emoji);
  write(join(OUT.fonts, 'noto-emoji-regular.ttf'), emoji);
  write(join(OUT.fonts, 'noto-emoji-LICENSE'), licenceOf('noto-emoji', emojiDir));
  return `${FONT_LIB.length} families (${Object.keys(FONT_EXT).join(', ')} as OpenType)`;
}

function buildScreenFonts() {
  fresh(OUT.screen);
  const rules = [];
  for (const id of SCREEN_FAMILIES) {
    const font = FONT_LIB.find((f) => f.id === id);
    const dir = pkgDir(`@fontsource/${id}`);
    const ranges = JSON.parse(readFileSync(join(dir, 'unicode.json'), 'utf8'));
    for (const face of font.variants) {
      const weight = face.startsWith('bold') ? 700 : 400;
      const style = face.endsWith('italic') ? 'italic' : 'normal';
      for (const subset of SCREEN_SUBSETS) {
        const name = `${id}-${subset}-${weight}-${style}.woff2`;
        const src = join(dir, 'files', name);
        if (!existsSync(src)) throw new Error(`${id}: no screen file ${name}`);
        write(join(OUT.screen, name), readFileSync(src));
        rules.push(`@font-face{font-family:'${font.name}';font-style:${style};font-weight:${weight};font-display:swap;` +
          `src:url("${name}") format("woff2");unicode-range:${ranges[subset]}}`);
      }
    }
    write(join(OUT.screen, `${id}-LICENSE`), readFileSync(join(dir, 'LICENSE')));
  }
  write(join(OUT.screen, 'fonts.css'), rules.join('\n') + '\n');
  return `${SCREEN_FAMILIES.length} families, ${rules.length} files`;
}

function buildHyphenation() {
  fresh(OUT.hyph);
  const counts = [];
  for (const file of HYPH_FILES) {
    const p = require(join(pkgDir(`hyphenation.${file}`), 'lib', `${file}.js`));
    const patterns = {};
    let n = 0;
    for (const [len, text] of Object.entries(p.patterns)) {
      patterns[len] = String(text);
      n += Math.floor(patterns[len].length / Number(len));
    }
    const out = { id: p.id, leftmin: p.leftmin, rightmin: p.rightmin, patterns };
    if (typeof p.exceptions === 'string') out.exceptions = p.exceptions;
    write(join(OUT.hyph, `${file}.json`), JSON.stringify(out));
    counts.push(`${file} ${n}`);
  }
  return counts.join(', ');
}

const emojiText = (unified) => String.fromCodePoint(...unified.split('-').map((h) => parseInt(h, 16)));
const emojiKey = (unified) => unified.toLowerCase().split('-').filter((p) => p !== 'fe0f').join('-');

function buildEmoji() {
  fresh(OUT.emoji);
  const dir = pkgDir('emoji-datasource-google');
  const list = JSON.parse(readFileSync(join(dir, 'emoji.json'), 'utf8')).sort((a, b) => a.sort_order - b.sort_order);
  const pictures = [];
  const add = (e) => {
    if (!e.has_img_google) return;
    pictures.push([emojiKey(e.unified), readFileSync(join(dir, 'img', 'google', '64', e.image)).toString('base64')]);
  };
  const groups = new Map();
  for (const e of list) {
    add(e);
    for (const v of Object.values(e.skin_variations || {})) add(v);
    if (e.category === 'Component') continue; // skin tones and hair parts are not picked alone
    if (!groups.has(e.category)) groups.set(e.category, []);
    const name = String(e.name || e.short_name || '').toLowerCase();
    groups.get(e.category).push([emojiText(e.unified), name, Boolean(e.skin_variations)]);
  }
  // Two files of about the same size, so neither is too large to load at once.
  const total = pictures.reduce((s, [, b]) => s + b.length, 0);
  const halves = [{}, {}];
  let size = 0;
  for (const [key, b64] of pictures) {
    halves[size < total / 2 ? 0 : 1][key] = b64;
    size += b64.length;
  }
  write(join(OUT.emoji, 'noto-color-emoji-72-1.json'), JSON.stringify(halves[0]));
  write(join(OUT.emoji, 'noto-color-emoji-72-2.json'), JSON.stringify(halves[1]));
  write(join(OUT.emoji, 'emoji-list.json'), JSON.stringify([...groups]));
  write(join(OUT.emoji, 'LICENSE'), 'The pictures are the Noto Color Emoji artwork (Google, Apache License 2.0), ' +
    `as packaged by emoji-datasource-google ${readJSON(join(dir, 'package.json')).version}:\n\n${readFileSync(join(dir, 'LICENSE'), 'utf8')}`);
  return `${pictures.length} pictures, ${[...groups.values()].reduce((s, g) => s + g.length, 0)} emoji in the list`;
}

function readWords(file) {
  const bytes = readFileSync(file);
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    text = bytes.toString('latin1');
  }
  return text.split('\n').map((w) => w.trim()).filter(Boolean);
}

function wordList(prefix, exclude = new Set()) {
  const kinds = ['words', 'contractions', 'upper', 'proper-names', 'abbreviations'];
  const seen = new Set(exclude);
  const out = [];
  for (const size of WORD_SIZES) {
    for (const kind of kinds) {
      const file = join(SCOWL, `${prefix}-${kind}.${size}`);
      if (!existsSync(file)) continue;
      for (const w of readWords(file)) {
        if (seen.has(w)) continue;
        seen.add(w);
        out.push(w);
      }
    }
  }
  return out;
}

function buildWords() {
  fresh(OUT.words);
  const common = wordList('english');
  const commonSet = new Set(common);
  const us = wordList('american', commonSet);
  const gb = wordList('british', commonSet);
  write(join(OUT.words, 'en.txt'), common.join('\n') + '\n');
  write(join(OUT.words, 'en-us.txt'), us.join('\n') + '\n');
  write(join(OUT.words, 'en-gb.txt'), gb.join('\n') + '\n');
  write(join(OUT.words, 'LICENSE'), readFileSync(join(SCOWL, '..', '..', 'doc', 'scowl', 'copyright')));
  return `en ${common.length}, en-us ${us.length}, en-gb ${gb.length}`;
}

function buildGoogleCatalogue() {
  const api = readJSON(join(pkgDir('google-font-metadata'), 'data', 'api-response.json'));
  const source = readFileSync(join(pkgDir('@expo-google-fonts/dev'), 'index.js'), 'utf8');
  const urls = new Map();
  for (const m of source.matchAll(/export const (\w+) = '(https:[^']+\.ttf)'/g)) urls.set(m[1], m[2]);
  const path = (url) => {
    if (!url) return '';
    if (!url.startsWith(GOOGLE_BASE)) throw new Error(`unexpected font address ${url}`);
    return url.slice(GOOGLE_BASE.length);
  };
  const fonts = [];
  for (const f of api) {
    const cat = GOOGLE_CATS[f.category];
    if (!cat) continue;
    const key = f.family.replace(/[^A-Za-z0-9]/g, '');
    const faces = ['_400Regular', '_400Regular_Italic', '_700Bold', '_700Bold_Italic'].map((s) => path(urls.get(key + s)));
    if (!faces.some(Boolean)) continue;
    fonts.push([f.family, cat, ...faces]);
  }
  fonts.sort((a, b) => a[0].localeCompare(b[0], 'en'));
  write(OUT.google, JSON.stringify({ base: GOOGLE_BASE, fonts }));
  return `${fonts.length} families`;
}

const STEPS = [
  ['print fonts', buildPrintFonts],
  ['screen fonts', buildScreenFonts],
  ['hyphenation', buildHyphenation],
  ['emoji', buildEmoji],
  ['word lists', buildWords],
  ['Google Fonts catalogue', buildGoogleCatalogue],
];

const want = recipe();
if (process.argv.includes('--if-needed') && upToDate(want)) process.exit(0);
const started = Date.now();
installSources();
rmSync(STAMP, { force: true });
for (const [name, step] of STEPS) {
  const t = Date.now();
  const said = step();
  console.log(`assets: ${name}: ${said} (${((Date.now() - t) / 1000).toFixed(1)} s)`);
}
write(STAMP, want + '\n');
if (!process.argv.includes('--keep')) removeSources();
console.log(`assets: built in ${((Date.now() - started) / 1000).toFixed(1)} s`);
