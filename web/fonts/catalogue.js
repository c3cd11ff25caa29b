// The font catalogue: every font a book can use, under the short id the
// rest of the program stores. It holds the fonts that come with Tessary,
// and, once they are registered (user-fonts.js), the author's own fonts and
// those added from Google. This module has no DOM work at import, so the
// asset scripts and node tests can read the catalogue too.

/** The faces a font can have, in this order. */
export const VARIANTS = ['regular', 'italic', 'bold', 'bolditalic'];

/** Face → its name in lists. */
export const UF_VARIANTS = { regular: 'Regular', italic: 'Italic', bold: 'Bold', bolditalic: 'Bold Italic' };

/** The named stacks the first designs use. */
export const FONTS = {
  garamond: "'EB Garamond', Garamond, Georgia, serif",
  cormorant: "'Cormorant Garamond', Garamond, Georgia, serif",
  crimson: "'Crimson Pro', Georgia, serif",
  baskerville: "'Libre Baskerville', Baskerville, Georgia, serif",
  playfair: "'Playfair Display', Didot, Georgia, serif",
  josefin: "'Josefin Sans', 'Century Gothic', Futura, sans-serif",
  manrope: "Manrope, 'Helvetica Neue', Arial, sans-serif",
  atkinson: "'Atkinson Hyperlegible', Verdana, Arial, sans-serif",
  dyslexic: "'OpenDyslexic', 'Comic Sans MS', Verdana, sans-serif",
  pinyon: "'Pinyon Script', 'Snell Roundhand', cursive",
  mono: "'IBM Plex Mono', Courier, monospace",
};

/** Design font key → catalogue id. */
export const FONT_FILE = {
  dyslexic: 'opendyslexic',
  garamond: 'eb-garamond',
  cormorant: 'cormorant-garamond',
  crimson: 'crimson-pro',
  baskerville: 'libre-baskerville',
  playfair: 'playfair-display',
  josefin: 'josefin-sans',
  manrope: 'manrope',
  atkinson: 'atkinson-hyperlegible',
  pinyon: 'pinyon-script',
  mono: 'ibm-plex-mono',
};

/** Fonts that cover Western European languages only. */
export const BASIC_FONTS = new Set([
  'arvo', 'butcherman', 'cookie', 'creepster', 'della-respira', 'homemade-apple', 'josefin-slab',
  'nosifer', 'orbitron', 'rosarivo', 'rouge-script', 'rye', 'satisfy', 'tangerine',
]);

/** Categories of the font list. */
export const FONT_CATS = {
  all: 'All',
  mine: 'My Fonts',
  google: 'Added from Google',
  serif: 'Serif',
  sans: 'Sans serif',
  display: 'Display',
  script: 'Script',
  mono: 'Monospace',
};

/** The roles a book chooses fonts for (the keys of its `fonts`). */
export const FONT_ROLE_NAMES = {
  head: 'Headings',
  body: 'Body text',
  drop: 'Drop cap',
  num: 'Chapter numbers',
  printBody: 'The paperback’s text',
};

/** The fallback that follows a family name in its stack, by category. */
export const CAT_FALLBACK = {
  serif: 'Georgia, serif',
  display: 'Georgia, serif',
  sans: 'Arial, sans-serif',
  script: 'cursive',
  mono: 'Courier, monospace',
};

// The fonts that come with Tessary, in catalogue order: id, name,
// category, faces (r regular, i italic, b bold, bi bold italic). Libre
// Caslon Text is published without a bold italic, so print slants its bold.
const BUNDLED = `
eb-garamond|EB Garamond|serif|r i b bi
cormorant-garamond|Cormorant Garamond|serif|r i b bi
crimson-pro|Crimson Pro|serif|r i b bi
libre-baskerville|Libre Baskerville|serif|r i b bi
playfair-display|Playfair Display|serif|r i b bi
josefin-sans|Josefin Sans|sans|r i b bi
manrope|Manrope|sans|r b
ibm-plex-mono|IBM Plex Mono|mono|r i b bi
atkinson-hyperlegible|Atkinson Hyperlegible|sans|r i b bi
opendyslexic|OpenDyslexic|sans|r i b bi
pinyon-script|Pinyon Script|script|r
lora|Lora|serif|r i b bi
merriweather|Merriweather|serif|r i b bi
libre-caslon-text|Libre Caslon Text|serif|r i b
spectral|Spectral|serif|r i b bi
alegreya|Alegreya|serif|r i b bi
cardo|Cardo|serif|r i b
gentium-book-plus|Gentium Book Plus|serif|r i b bi
source-serif-4|Source Serif 4|serif|r i b bi
pt-serif|PT Serif|serif|r i b bi
literata|Literata|serif|r i b bi
newsreader|Newsreader|serif|r i b bi
vollkorn|Vollkorn|serif|r i b bi
old-standard-tt|Old Standard TT|serif|r i b
sorts-mill-goudy|Sorts Mill Goudy|serif|r i
gelasio|Gelasio|serif|r i b bi
domine|Domine|serif|r b
libre-bodoni|Libre Bodoni|serif|r i b bi
bodoni-moda|Bodoni Moda|serif|r i b bi
fraunces|Fraunces|serif|r i b bi
cormorant|Cormorant|serif|r i b bi
rosarivo|Rosarivo|serif|r i
della-respira|Della Respira|serif|r
marcellus|Marcellus|serif|r
bitter|Bitter|serif|r i b bi
zilla-slab|Zilla Slab|serif|r i b bi
roboto-slab|Roboto Slab|serif|r b
arvo|Arvo|serif|r i b bi
josefin-slab|Josefin Slab|serif|r i b bi
young-serif|Young Serif|serif|r
dm-serif-display|DM Serif Display|serif|r i
abril-fatface|Abril Fatface|serif|r
montserrat|Montserrat|sans|r i b bi
raleway|Raleway|sans|r i b bi
lato|Lato|sans|r i b bi
open-sans|Open Sans|sans|r i b bi
inter|Inter|sans|r i b bi
nunito|Nunito|sans|r i b bi
poppins|Poppins|sans|r i b bi
work-sans|Work Sans|sans|r i b bi
source-sans-3|Source Sans 3|sans|r i b bi
figtree|Figtree|sans|r i b bi
lexend|Lexend|sans|r b
quicksand|Quicksand|sans|r b
league-spartan|League Spartan|sans|r b
oswald|Oswald|sans|r b
bebas-neue|Bebas Neue|sans|r
barlow-condensed|Barlow Condensed|sans|r i b bi
teko|Teko|sans|r b
rajdhani|Rajdhani|sans|r b
exo-2|Exo 2|sans|r i b bi
cinzel|Cinzel|display|r b
cinzel-decorative|Cinzel Decorative|display|r b
uncial-antiqua|Uncial Antiqua|display|r
medievalsharp|MedievalSharp|display|r
almendra|Almendra|display|r i b bi
metamorphous|Metamorphous|display|r
im-fell-english|IM Fell English|display|r i
im-fell-dw-pica|IM Fell DW Pica|display|r i
pirata-one|Pirata One|display|r
righteous|Righteous|display|r
orbitron|Orbitron|display|r b
audiowide|Audiowide|display|r
special-elite|Special Elite|display|r
creepster|Creepster|display|r
nosifer|Nosifer|display|r
butcherman|Butcherman|display|r
bungee|Bungee|display|r
monoton|Monoton|display|r
rye|Rye|display|r
faster-one|Faster One|display|r
great-vibes|Great Vibes|script|r
dancing-script|Dancing Script|script|r b
parisienne|Parisienne|script|r
allura|Allura|script|r
alex-brush|Alex Brush|script|r
tangerine|Tangerine|script|r b
sacramento|Sacramento|script|r
pacifico|Pacifico|script|r
satisfy|Satisfy|script|r
italianno|Italianno|script|r
petit-formal-script|Petit Formal Script|script|r
rouge-script|Rouge Script|script|r
kaushan-script|Kaushan Script|script|r
caveat|Caveat|script|r b
homemade-apple|Homemade Apple|script|r
cookie|Cookie|script|r
yellowtail|Yellowtail|script|r
`;

const FACE_CODES = { r: 'regular', i: 'italic', b: 'bold', bi: 'bolditalic' };
const NAMED_STACK_OF = Object.fromEntries(
  Object.entries(FONT_FILE).filter(([key]) => key !== 'mono').map(([key, id]) => [id, FONTS[key]]),
);

/** A family name followed by the fallback of its category ("Georgia, serif" for unknown ones). */
export function stackFor(name, cat) {
  return `'${name}', ${CAT_FALLBACK[cat] || CAT_FALLBACK.serif}`;
}

/** The catalogue: bundled fonts first, then registered user fonts. */
export const FONT_LIB = BUNDLED.trim().split('\n').map((line) => {
  const [id, name, cat, faces] = line.split('|');
  const entry = { id, name, cat, variants: faces.split(' ').map((c) => FACE_CODES[c]) };
  if (BASIC_FONTS.has(id)) entry.basic = true;
  entry.stack = NAMED_STACK_OF[id] || stackFor(name, cat);
  if (NAMED_STACK_OF[id]) entry.builtin = true;
  return entry;
});

/** Ids of the fonts that come with Tessary (never taken by a user font). */
export const BUNDLED_IDS = new Set(FONT_LIB.map((f) => f.id));

/** Font id → file extension when it is not "ttf". */
export const FONT_EXT = { opendyslexic: 'otf' };

/** Font id → { face → bytes } for the fonts the author added, while the page runs. */
export const USER_FONT_DATA = {};

// The print engine reads the catalogue through these globals.
globalThis.OMBRY_FONT_VARIANTS = Object.fromEntries(FONT_LIB.map((f) => [f.id, [...f.variants]]));
globalThis.OMBRY_FONT_EXT = FONT_EXT;
globalThis.OMBRY_FONT_DATA = USER_FONT_DATA;

/** The catalogue entry of an id, or null. */
export function fontById(id) {
  return FONT_LIB.find((f) => f.id === id) || null;
}

/** The text without characters other than letters, digits, "_" and "-". */
export function safeFontId(text) {
  return String(text ?? '').replace(/[^A-Za-z0-9_-]/g, '');
}

/** The text trimmed, without the characters that could leave a CSS string or markup. */
export function safeFontName(text) {
  return String(text ?? '').replace(/["'\\;{}<>()`]/g, '').replace(/[\u0000-\u001f\u007f]/g, '').trim();
}

/** The file name of a face of a catalogue or user font. */
export function fontFileName(id, face) {
  return `${id}-${face}.${FONT_EXT[id] || 'ttf'}`;
}

/** The first family of a stack, without quotes. */
export function firstFamily(stack) {
  return String(stack || '').split(',')[0].replace(/["']/g, '').trim();
}

/**
 * The catalogue id of a font stack: through `FONT_FILE` for the named
 * stacks, else the entry with that stack, else the entry named like the
 * stack's first family, else "eb-garamond".
 */
export function famOf(stack) {
  const text = String(stack || '');
  for (const [key, value] of Object.entries(FONTS)) {
    if (value === text) return FONT_FILE[key];
  }
  if (FONT_FILE[text]) return FONT_FILE[text];
  const byStack = FONT_LIB.find((f) => f.stack === text);
  if (byStack) return byStack.id;
  const first = firstFamily(text);
  const byName = FONT_LIB.find((f) => f.name === first) ||
    FONT_LIB.find((f) => f.name.toLowerCase() === first.toLowerCase());
  return byName ? byName.id : 'eb-garamond';
}

const listeners = new Set();

/** Calls `fn` whenever a font joins or leaves the catalogue; returns a function that stops it. */
export function onFontsChanged(fn) {
  listeners.add(fn);
  return () => listeners.delete(fn);
}

/** Puts an entry into the catalogue, replacing the one with its id (never a bundled font). */
export function putCatalogueEntry(entry) {
  if (BUNDLED_IDS.has(entry.id)) throw new Error(`${entry.id} is a bundled font`);
  const at = FONT_LIB.findIndex((f) => f.id === entry.id);
  if (at >= 0) FONT_LIB[at] = entry;
  else FONT_LIB.push(entry);
  globalThis.OMBRY_FONT_VARIANTS[entry.id] = [...entry.variants];
  for (const fn of listeners) fn(entry.id);
}

/** Takes a user font out of the catalogue and out of the print globals. */
export function dropCatalogueEntry(id) {
  if (BUNDLED_IDS.has(id)) return;
  const at = FONT_LIB.findIndex((f) => f.id === id);
  if (at >= 0) FONT_LIB.splice(at, 1);
  delete globalThis.OMBRY_FONT_VARIANTS[id];
  delete FONT_EXT[id];
  delete USER_FONT_DATA[id];
  for (const fn of listeners) fn(id);
}

// Families shown on screen from the page's own woff2 files (vendor/fonts/).
const SCREEN_WOFF2 = new Set(Object.keys(NAMED_STACK_OF).filter((id) => id !== 'opendyslexic'));

/**
 * The @font-face rules that show catalogue fonts on screen from their face
 * files (every catalogue font except the nine with woff2 screen files).
 * `base` is the folder of the face files relative to the page.
 */
export function catalogueFaceCSS(base = 'print/fonts/') {
  const rules = [];
  for (const f of FONT_LIB) {
    if (f.user || SCREEN_WOFF2.has(f.id)) continue;
    const format = FONT_EXT[f.id] === 'otf' ? 'opentype' : 'truetype';
    for (const v of f.variants) {
      rules.push(`@font-face{font-family:'${f.name}';src:url("${base}${fontFileName(f.id, v)}") format("${format}");` +
        `font-weight:${v.startsWith('bold') ? 700 : 400};font-style:${v.endsWith('italic') ? 'italic' : 'normal'};font-display:swap}`);
    }
  }
  return rules.join('\n');
}

/**
 * Declares the catalogue's screen faces in the document, once: the woff2
 * stylesheet of the named families and one rule per face file for the rest.
 */
export function declareFontFaces(doc = globalThis.document) {
  if (!doc || doc.getElementById('catalogue-fonts')) return;
  const link = doc.createElement('link');
  link.rel = 'stylesheet';
  link.href = 'vendor/fonts/fonts.css';
  link.id = 'screen-fonts';
  const style = doc.createElement('style');
  style.id = 'catalogue-fonts';
  style.textContent = catalogueFaceCSS();
  doc.head.append(link, style);
}
