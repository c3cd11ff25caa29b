// The page's side of the content deflater (deflate-worker.js): a PDF's page
// contents are compressed beside the page while it writes the next pages.
// Where no worker can start, or it fails, the caller's own deflate runs.

let worker = null;
const jobs = new Map();
let nextId = 1;

function start() {
  if (worker !== null) return worker;
  worker = false;
  if (typeof globalThis.Worker !== 'function' || !globalThis.document || typeof globalThis.CompressionStream !== 'function') return worker;
  try {
    worker = new globalThis.Worker(new URL('./deflate-worker.js', import.meta.url), { type: 'module' });
  } catch {
    worker = false;
    return worker;
  }
  worker.onmessage = ({ data }) => {
    const job = jobs.get(data.id);
    if (!job) return;
    jobs.delete(data.id);
    if (data.out) job.resolve(data.out);
    else job.here();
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

/**
 * Whether page contents can be compressed beside the page here (a
 * browser page with workers and compression streams).
 */
export function canDeflateBeside() {
  return Boolean(start());
}

/**
 * `bytes` deflated (zlib format) in the worker; `here()` gives the same
 * bytes on this page when the worker cannot. Resolves to the bytes.
 */
export function deflateBeside(bytes, here) {
  if (!start()) return Promise.resolve().then(here);
  return new Promise((resolve, reject) => {
    const id = nextId++;
    jobs.set(id, { resolve, here: () => Promise.resolve().then(here).then(resolve, reject) });
    worker.postMessage({ id, bytes }, [bytes.buffer]);
  });
}
