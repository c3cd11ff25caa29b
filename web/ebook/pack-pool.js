// The page's side of the pack worker (pack-worker.js): archives written
// and fonts subset there, or here where there is no worker or it fails.
import { zipBytes } from './zip.js';
import { subsetFont } from './subset.js';

let worker = null;
let warmed = false;
const jobs = new Map();
let nextId = 1;

function start() {
  if (worker !== null) return worker;
  worker = false;
  if (typeof globalThis.Worker !== 'function' || !globalThis.document) return worker;
  try {
    worker = new globalThis.Worker(new URL('./pack-worker.js', import.meta.url), { type: 'module' });
  } catch {
    worker = false;
    return worker;
  }
  worker.onmessage = ({ data }) => {
    const job = jobs.get(data.id);
    if (!job) return;
    jobs.delete(data.id);
    if ('failed' in data) job.here();
    else job.resolve(data.out);
  };
  worker.onerror = (event) => {
    event.preventDefault?.();
    worker.terminate();
    worker = false;
    const left = [...jobs.values()];
    jobs.clear();
    for (const job of left) job.here();
  };
  return worker;
}

// `message` for the worker; `here` does the same work on this page.
function run(message, here) {
  if (!start()) return here();
  return new Promise((resolve, reject) => {
    const id = nextId++;
    jobs.set(id, { resolve, here: () => Promise.resolve().then(here).then(resolve, reject) });
    worker.postMessage({ id, ...message });
  });
}

/**
 * A ZIP file of `entries` ({path, data, store}, in order) as a Blob of
 * `type`, written by JSZip in the worker where there is one.
 */
export async function zipBlob(entries, { type = 'application/zip', date = new Date() } = {}) {
  const list = entries.map(({ path, data, store }) => ({ path, data, store: Boolean(store) }));
  const bytes = await run({ op: 'zip', entries: list, date: date.getTime() }, () => zipBytes(list, { date }));
  return new Blob([bytes], { type });
}

/** `subsetFont(bytes, codepoints, features)`, in the worker where there is one. */
export function subsetOffThread(bytes, codepoints, features = []) {
  return run({ op: 'subset', bytes, codepoints: [...codepoints], features: [...features] }, () => subsetFont(bytes, codepoints, features));
}

/**
 * Has the worker compile the subsetter and cut down `face` (a promise of
 * {bytes}) once, ahead of its first real subset; later calls do nothing.
 * Nothing where there is no worker: the page compiles the subsetter when
 * it first needs it.
 */
export function warmPackWorker(face) {
  if (warmed || !start()) return;
  warmed = true;
  Promise.resolve(face).then((f) => f?.bytes, () => null).then((bytes) => {
    if (worker) run({ op: 'warm', bytes: bytes || null }, async () => true).catch(() => {});
  });
}
