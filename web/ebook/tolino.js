// What tolino readers need: identifiers that never start with a digit, and
// a portrait cover of a size its shops accept.
import { parseXML, prologOf, serialize } from './xml.js';
import { defaultCodec } from './codec.js';
import { toJPEG } from './pictures.js';

/** The largest cover file a tolino shop takes (5 MB). */
export const TOLINO_COVER_MAX_BYTES = 5_242_880;
/** The narrowest cover a tolino shop takes well. */
export const TOLINO_COVER_MIN_WIDTH = 1600;

const DIGIT = /^[0-9]/;
// A cheap look before parsing: only entries that may hold such an id are read as XML.
const MAY_NEED = /(?:\bid|\bidref)="[0-9]|(?:href|src)="[^"#]*#[0-9]/;

const fixId = (id) => (DIGIT.test(id) ? `t${id}` : id);

function fixFragment(value) {
  const at = value.indexOf('#');
  return at < 0 ? value : value.slice(0, at + 1) + fixId(value.slice(at + 1));
}

/** An XML text with ids, idrefs and link fragments that start with a digit given "t" in front. */
export function tolinoFixText(text, type) {
  if (!MAY_NEED.test(text)) return text;
  const doc = parseXML(text, type);
  for (const el of [doc.documentElement, ...doc.documentElement.getElementsByTagName('*')]) {
    for (const a of [...el.attributes]) {
      const name = a.localName;
      if (name === 'id' || name === 'idref') a.value = fixId(a.value);
      else if (name === 'href' || name === 'src') a.value = fixFragment(a.value);
    }
  }
  const prolog = prologOf(text);
  return (prolog ? `${prolog}\n` : '') + serialize(doc.documentElement);
}

/**
 * Fixes the identifiers of every page, package document and NCX of an
 * archive (a list of entries {path, data}, see zip.js) for tolino: see
 * `tolinoFixText`. Other entries stay as they are.
 */
export function tolinoFixIds(entries) {
  for (const entry of entries) {
    const name = entry.path;
    const type = name.endsWith('.xhtml') ? 'application/xhtml+xml' : /\.(?:opf|ncx)$/.test(name) ? 'application/xml' : '';
    if (type && typeof entry.data === 'string') entry.data = tolinoFixText(entry.data, type);
  }
  return entries;
}

/**
 * The cover as a JPEG for a tolino shop: drawn on white at 0.92, then again
 * at 0.85, 0.75 and 0.65 while the file is above 5 MB. Its bytes. `first`,
 * the bytes at 0.92 when they are made already (the other stores' cover
 * picture), spares drawing it again.
 */
export async function tolinoCoverJPEG(src, codec = defaultCodec(), first = null) {
  let bytes = first || (await toJPEG(src, codec, 0.92));
  for (const quality of [0.85, 0.75, 0.65]) {
    if (bytes.length <= TOLINO_COVER_MAX_BYTES) break;
    bytes = await toJPEG(src, codec, quality);
  }
  return bytes;
}

/** What a tolino shop will say about a cover of a size ({w, h}): a list of sentences, empty when fine. */
export function tolinoCoverProblems(size) {
  const out = [];
  const w = Number(size?.w ?? size?.width);
  const h = Number(size?.h ?? size?.height);
  if (!(w > 0 && h > 0)) return out;
  if (!(h > w)) out.push('tolino needs a portrait cover (taller than it is wide). Square or wide covers are refused.');
  if (w < TOLINO_COVER_MIN_WIDTH) out.push(`tolino needs a cover at least ${TOLINO_COVER_MIN_WIDTH} pixels wide; yours is ${w}. 1600 × 2400 is a good size.`);
  return out;
}
