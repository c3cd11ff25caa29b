// Turning the files an author picks into fonts to add: reading them (ZIP
// archives included), giving each file a face, naming the family, and the
// plan of what will be added, with its summary and the add button's state.
import JSZip from '../vendor/jszip.js';
import { VARIANTS, UF_VARIANTS, safeFontName } from './catalogue.js';
import { readFontInfo, weightName } from './sfnt.js';

const ARCHIVES = /\.(rar|7z|tar|gz|tgz)$/i;
const FACE_WORDS = 'regular|bold|italic|bolditalic|medium|light|semibold|book|roman';
const MAX_FONT_BYTES = 64 * 1024 * 1024;

function isZip(name, bytes) {
  return /\.zip$/i.test(name) || (bytes && bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 3 && bytes[3] === 4);
}

function readFile(name, bytes, files, bad) {
  try {
    if (bytes.length > MAX_FONT_BYTES) throw new Error('too large');
    const info = readFontInfo(bytes);
    files.push({ name, bytes, info, weightName: weightName(info) });
  } catch (err) {
    bad.push(err && err.code === 'webfont' ? `${name} (web font: use the .ttf or .otf version)` : name);
  }
}

// Font entries of an archive: .ttf and .otf files outside __MACOSX and
// hidden folders; only those in a "static" folder when there is one (so a
// family's variable files are passed over).
function fontEntries(zip) {
  const entries = [];
  zip.forEach((path, entry) => {
    if (entry.dir || !/\.(ttf|otf)$/i.test(path)) return;
    const parts = path.split('/');
    if (parts.some((p) => p === '__MACOSX' || p.startsWith('.'))) return;
    entries.push({ path, entry, inStatic: parts.slice(0, -1).some((p) => p.toLowerCase() === 'static') });
  });
  return entries.some((e) => e.inStatic) ? entries.filter((e) => e.inStatic) : entries;
}

/**
 * Picked files (`{ name, bytes }`) → `{ files, bad }`: the usable font files
 * (`{ name, bytes, info, weightName }`) and the reports on those that are
 * not usable, each naming the file.
 */
export async function fontFilesFrom(picked) {
  const files = [];
  const bad = [];
  for (const { name, bytes } of picked || []) {
    if (ARCHIVES.test(name)) {
      bad.push(`${name} (unpack it first, or use a .zip)`);
    } else if (isZip(name, bytes)) {
      let zip;
      try {
        zip = await JSZip.loadAsync(bytes);
      } catch {
        bad.push(`${name} (couldn’t open the zip)`);
        continue;
      }
      const entries = fontEntries(zip);
      if (!entries.length) {
        bad.push(`${name} (no TTF or OTF fonts inside)`);
        continue;
      }
      for (const { path, entry } of entries) {
        const base = path.slice(path.lastIndexOf('/') + 1);
        try {
          readFile(base, await entry.async('uint8array'), files, bad);
        } catch {
          bad.push(base);
        }
      }
    } else {
      readFile(name, bytes, files, bad);
    }
  }
  return { files, bad };
}

/** The report on unusable files, or ''. */
export function couldntUse(bad) {
  return bad && bad.length ? `Couldn’t use: ${bad.join(', ')}` : '';
}

/** A family name as a font file gives it: face words, hyphens and run-together words undone. */
export function cleanFamilyName(text) {
  let name = String(text || '').trim();
  const tail = new RegExp(`[-_ ](${FACE_WORDS})$`, 'i');
  while (tail.test(name)) name = name.replace(tail, '').trim();
  if (!/\s/.test(name)) name = name.replace(/([a-z0-9])([A-Z])/g, '$1 $2').replace(/([A-Z])([A-Z][a-z])/g, '$1 $2');
  return safeFontName(name.replace(/[-_]+/g, ' ').replace(/\s+/g, ' ')).slice(0, 60);
}

/** The category a family's name suggests. */
export function guessFontCat(name) {
  const n = String(name || '').toLowerCase();
  if (/script|hand|brush|callig/.test(n)) return 'script';
  if (/sans|grotesk|gothic/.test(n)) return 'sans';
  return 'serif';
}

/**
 * The first plan for picked font files: each file gets a use (a face, or
 * "sep" for a font of its own), and the family its name and category.
 * Files whose weight is exactly 400 or 700 take the face their weight and
 * slant ask for, nearest weights first; the rest become fonts of their own;
 * without a regular face the first upright file (else the first) is it.
 */
export function ufStart(files) {
  const order = files
    .map((f, i) => ({ f, i, d: Math.abs(f.info.weight - (f.info.weight < 550 ? 400 : 700)) }))
    .sort((a, b) => a.d - b.d || a.i - b.i)
    .map((x) => x.f);
  const taken = new Set();
  for (const f of order) {
    const w = f.info.weight;
    const face = w === 400 ? (f.info.italic ? 'italic' : 'regular') : w === 700 ? (f.info.italic ? 'bolditalic' : 'bold') : null;
    if (face && !taken.has(face)) {
      f.use = face;
      taken.add(face);
    } else {
      f.use = 'sep';
    }
  }
  if (!taken.has('regular') && order.length) {
    const first = order.find((f) => !f.info.italic) || order[0];
    first.use = 'regular';
  }
  const first = files[0];
  const fromFile = first ? first.name.replace(/\.[^.]*$/, '') : '';
  const name = cleanFamilyName(first && first.info.family) || cleanFamilyName(fromFile);
  return { files, name, cat: guessFontCat(name), rights: false };
}

/**
 * What a pending choice will add: `{ fonts, used, problem }`. `fonts` lists
 * the main font and each font of its own (`{ name, faces: { face: file },
 * own, weightName }`); `problem` is why it can't be added yet, or ''.
 */
export function ufPlan(pending) {
  const name = safeFontName(pending.name).slice(0, 60);
  const usedFiles = pending.files.filter((f) => f.use && f.use !== 'skip');
  const main = {};
  const own = new Map(); // weight name → { regular, italic }
  let clash = false;
  for (const f of usedFiles) {
    if (f.use === 'sep') {
      const group = own.get(f.weightName) || {};
      const slot = f.info.italic ? 'italic' : 'regular';
      if (group[slot]) clash = true;
      group[slot] = f;
      own.set(f.weightName, group);
    } else if (main[f.use]) {
      clash = true;
    } else {
      main[f.use] = f;
    }
  }
  const fonts = [];
  if (main.regular) {
    fonts.push({ name, faces: main, own: false });
    for (const [wn, group] of own) {
      const faces = { regular: group.regular || group.italic };
      if (group.italic) faces.italic = group.italic;
      if (main.bold) faces.bold = main.bold;
      if (main.bolditalic) faces.bolditalic = main.bolditalic;
      fonts.push({ name: `${name} ${wn}`, faces, own: true, weightName: wn, boldFrom: main.bold ? name : '' });
    }
  }
  let problem = '';
  if (!main.regular) problem = 'One file needs to be the Regular style';
  else if (clash) problem = 'Two files have the same style';
  else if (!pending.rights) problem = 'Tick the licence box first';
  else if (!name) problem = 'Give the font a name';
  return { fonts, used: usedFiles.length, problem };
}

/** The lines that tell what will be added. */
export function ufSummary(pending, plan = ufPlan(pending)) {
  const total = pending.files.length;
  const usedLine = plan.used === 1 && total === 1 ? 'The file is used.'
    : plan.used === total ? `All ${total} files are used.`
      : `${plan.used} of ${total} files are used.`;
  const parts = plan.fonts.map((f) => {
    if (!f.own) return `${f.name} (${VARIANTS.filter((v) => f.faces[v]).map((v) => UF_VARIANTS[v]).join(', ')})`;
    const faces = ['Regular'];
    if (f.faces.italic) faces.push('Italic');
    return `${f.name} (${faces.join(', ')}${f.boldFrom ? `, bold from ${f.boldFrom}` : ''})`;
  });
  return `${usedLine} Tessary will add: ${parts.length ? parts.join('; ') : 'nothing yet'}`;
}

/** The add button: `{ label, disabled, title }`. */
export function ufButton(pending, plan = ufPlan(pending)) {
  const owns = plan.fonts.filter((f) => f.own).length;
  const label = owns ? `Add ${owns + 1} Fonts (${plan.used} files)`
    : plan.used > 1 ? `Add Font (${plan.used} files)` : 'Add Font';
  return { label, disabled: Boolean(plan.problem), title: plan.problem };
}

/** The warnings about embedding rights for the used files, or []. */
export function ufWarnings(pending) {
  const used = pending.files.filter((f) => f.use && f.use !== 'skip');
  const out = [];
  const restricted = used.filter((f) => f.info.restricted);
  if (restricted.length) {
    out.push(`The font file says it must not be embedded. ${restricted.map((f) => f.name).join(', ')} ` +
      `${restricted.length > 1 ? 'are' : 'is'} marked “Restricted License” by the font maker. Ebooks and print PDFs ` +
      'have to carry the font, so stores or printers may reject the book. Only go ahead if your licence explicitly allows embedding.');
  }
  if (used.some((f) => f.info.viewPrintOnly)) {
    out.push('This font allows embedding for viewing and printing only. That’s fine for ebooks and print PDFs.');
  }
  return out;
}
