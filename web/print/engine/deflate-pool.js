// The page's side of the content deflater (deflate-worker.js): a PDF's page
// contents are compressed beside the page while it writes the next pages.
// Where no worker can start, or it fails, the caller's own deflate runs.
import { jobWorker } from '../../job-worker.js';
import { canCompress } from './compress.js';

const deflater = jobWorker(new URL('./deflate-worker.js', import.meta.url), {
  can: canCompress,
});

/**
 * Whether page contents can be compressed beside the page here (a
 * browser page with workers and compression streams).
 */
export function canDeflateBeside() {
  return deflater.ready();
}

/**
 * `bytes` deflated (zlib format) in the worker, which takes them over;
 * `here()` gives the same bytes on this page when the worker cannot.
 * Resolves to the bytes.
 */
export function deflateBeside(bytes, here) {
  return deflater.run({ bytes }, here, [bytes.buffer]);
}
