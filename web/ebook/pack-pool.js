// The page's side of the pack worker (pack-worker.js): archives written
// and fonts subset there, or here where there is no worker or it fails.
import { zipBytes } from './zip.js';
import { subsetFont } from './subset.js';
import { jobWorker } from '../job-worker.js';

const pack = jobWorker(new URL('./pack-worker.js', import.meta.url));
let warmed = false;
let nextPart = 1;

/**
 * A ZIP file of `entries` ({path, data, store}, in order) as a Blob of
 * `type`, written by JSZip in the worker where there is one.
 */
export async function zipBlob(entries, { type = 'application/zip', date = new Date() } = {}) {
  const list = entries.map(({ path, data, store }) => ({ path, data, store: Boolean(store) }));
  const bytes = await pack.run({ op: 'zip', entries: list, date: date.getTime() }, () => zipBytes(list, { date }));
  return new Blob([bytes], { type });
}

const plain = (entries) => entries.map(({ path, data, store }) => ({ path, data, store: Boolean(store) }));

// Bytes the worker keeps after a join, by the array the page has: the
// stores of a run share their pictures, which then cross to the worker
// once rather than once per store. The worker lets go of the least recently
// used past a bound; a join that names bytes it no longer has fails, and
// the page then writes that archive itself.
const kept = new WeakMap();
let nextKept = 1;

function byReference(entry) {
  if (!(entry.data instanceof Uint8Array)) return entry;
  const key = kept.get(entry.data);
  if (key) return { path: entry.path, ref: key, store: entry.store };
  const keep = nextKept++;
  kept.set(entry.data, keep);
  return { ...entry, keep };
}

/**
 * A ZIP file written in parts, for an archive whose text is ready before
 * its pictures: `part(entries)` has deflated entries (text or a promise of
 * it; none stored) compressed at once, in the worker where there is one,
 * and gives a handle; `finish(items, {type})` is the Blob of `type` of the
 * archive of `items` in order, entries ({path, data, store}) and handles.
 * It has the same bytes as `zipBlob` of all the entries with the same
 * date, which is fixed when the archive is begun. `discard()` lets go of
 * the parts of an archive that will not be finished.
 */
export function zipParts({ date = new Date() } = {}) {
  const handles = [];
  const part = (entries) => {
    const handle = { key: nextPart++, entries: null };
    handle.sent = Promise.resolve(entries).then((list) => {
      if (list.some((e) => e.store)) throw new TypeError('a part holds deflated entries only');
      handle.entries = plain(list);
      // Where there is no worker nothing is done yet: `finish` writes it all.
      pack.run({ op: 'part', key: handle.key, entries: handle.entries, date: date.getTime() }, async () => false).catch(() => {});
    });
    handle.sent.catch(() => {});
    handles.push(handle);
    return handle;
  };
  const finish = async (items, { type = 'application/zip' } = {}) => {
    await Promise.all(items.map((item) => handles.includes(item) && item.sent));
    const flat = items.flatMap((item) => (handles.includes(item) ? item.entries : plain([item])));
    const list = items.map((item) => (handles.includes(item) ? { key: item.key } : byReference(plain([item])[0])));
    const bytes = await pack.run({ op: 'join', items: list, date: date.getTime() }, () => zipBytes(flat, { date }));
    return new Blob([bytes], { type });
  };
  const discard = () => {
    pack.post({ op: 'drop', keys: handles.map((h) => h.key) });
  };
  return { part, finish, discard };
}

/** `subsetFont(bytes, codepoints, features)`, in the worker where there is one. */
export function subsetOffThread(bytes, codepoints, features = []) {
  return pack.run({ op: 'subset', bytes, codepoints: [...codepoints], features: [...features] }, () => subsetFont(bytes, codepoints, features));
}

/**
 * Has the worker compile the subsetter and cut down `face` (a promise of
 * {bytes}, or a function that gives one) once, ahead of its first real
 * subset; later calls do nothing. Nothing where there is no worker: the
 * page compiles the subsetter when it first needs it.
 */
export function warmPackWorker(face) {
  if (warmed || !pack.ready()) return;
  warmed = true;
  Promise.resolve().then(() => (typeof face === 'function' ? face() : face)).then((f) => f?.bytes, () => null).then((bytes) => {
    if (pack.running()) pack.run({ op: 'warm', bytes: bytes || null }, async () => true).catch(() => {});
  });
}
