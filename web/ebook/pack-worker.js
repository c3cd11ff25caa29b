// Export work that needs no page, done beside it: the archive written by
// JSZip, and fonts cut down by HarfBuzz while the page lays out and
// analyses the book. The subsetter is compiled and run once on a face as soon as the
// page sends one, so that its first real use finds it ready.
import './immediate.js';
import { zipBytes, zipJoin } from './zip.js';
import { storedForZip } from '../zip-entries.js';
import { hbSubset, subsetFont } from './subset.js';
import { recentMap } from '../recent-map.js';

// Enough characters to run every step of a subset.
const WARM_CODEPOINTS = Array.from({ length: 95 }, (_, i) => 32 + i);

// Parts of archives (promises of their bytes) by key, until they are joined.
const parts = new Map();

// Parts written already, by their date and text: the stores of one
// Generate run share most of their pages and one date, so each page is
// deflated once for all of them. Bounded by the text held.
const written = recentMap({ maxSize: 8 * 1024 * 1024 });

// The memo's key of a part's entries, or null for a part with bytes in it.
function textKey(date, entries) {
  if (!entries.every((e) => typeof e.data === 'string')) return null;
  let key = String(date);
  for (const e of entries) key += `\u0000${e.path}\u0000${e.data.length}\u0000${e.data}`;
  return key;
}

function writtenPart(entries, date) {
  const key = textKey(date, entries);
  let made = key === null ? undefined : written.get(key);
  if (!made) {
    made = zipBytes(entries, { date: new Date(date) });
    if (key !== null) {
      written.set(key, made);
      made.catch(() => written.delete(key));
    }
  }
  return made;
}

// Bytes the page sent with a join to keep (`keep`), named by later joins
// (`ref`): the pictures the stores of a run share. Bounded by their size.
const held = recentMap({ maxSize: 64 * 1024 * 1024, sizeOf: (key, bytes) => bytes.length });

// Held bytes made ready as stored entries (their check sums worked out),
// while they are held: the archives that share them take them as they are.
const storedForms = new WeakMap();

function storedForm(data) {
  let made = storedForms.get(data);
  if (!made) {
    made = storedForZip(data);
    storedForms.set(data, made);
    made.catch(() => storedForms.delete(data));
  }
  return made;
}

function entryOf(item) {
  if (!('keep' in item) && !('ref' in item)) return item;
  const data = 'keep' in item ? item.data : held.get(item.ref);
  if (!data) throw new Error('bytes of the archive are no longer here');
  if ('keep' in item) held.set(item.keep, data);
  return item.store ? { path: item.path, stored: storedForm(data) } : { path: item.path, data, store: item.store };
}

// The items of an archive with its parts taken out of the map; a part not
// here (it failed) fails the archive, which the page then writes itself.
function takeParts(items) {
  const taken = new Map();
  for (const item of items) {
    if (!('key' in item)) continue;
    taken.set(item.key, parts.get(item.key));
    parts.delete(item.key);
  }
  const out = items.map((item) => ('key' in item ? { part: taken.get(item.key) } : entryOf(item)));
  if (out.some((item) => 'part' in item && !item.part)) throw new Error('a part of the archive is missing');
  return out;
}

async function answer(data) {
  switch (data.op) {
    case 'zip': {
      const bytes = await zipBytes(data.entries, { date: new Date(data.date) });
      return [bytes, [bytes.buffer]];
    }
    case 'part': {
      const made = writtenPart(data.entries, data.date);
      parts.set(data.key, made);
      made.catch(() => parts.delete(data.key));
      await made;
      return [true, []];
    }
    case 'join': {
      const bytes = await zipJoin(takeParts(data.items), { date: new Date(data.date) });
      return [bytes, [bytes.buffer]];
    }
    case 'drop':
      for (const key of data.keys) parts.delete(key);
      return null;
    case 'subset': {
      const out = await subsetFont(data.bytes, data.codepoints, data.features);
      return [out, out ? [out.buffer] : []];
    }
    case 'warm':
      await hbSubset();
      if (data.bytes) await subsetFont(data.bytes, WARM_CODEPOINTS, []);
      return [true, []];
    default:
      throw new Error(`no such work: ${data.op}`);
  }
}

globalThis.onmessage = async ({ data }) => {
  try {
    const answered = await answer(data);
    if (!answered) return;
    const [out, transfer] = answered;
    globalThis.postMessage({ id: data.id, out }, transfer);
  } catch (error) {
    globalThis.postMessage({ id: data.id, failed: String(error?.message || error) });
  }
};
