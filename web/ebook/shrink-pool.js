// Pictures drawn a few at a time: in workers where the browser can draw
// there, so that they are drawn on another core while the main thread
// builds the pages; else on the page's own canvas.
import { shrinkImage, toJPEG } from './pictures.js';
import { canvasCodec, defaultCodec } from './codec.js';

// Two workers: a second core keeps one busy, and the other is ready when
// the main thread waits. Each is handed the pictures after the one it
// draws, up to IN_HAND_BYTES of their sources (and always the next one),
// so that it goes on while the main thread is busy for long (a print
// layout is a second of work that takes no messages) and has not yet
// taken its answers. A worker decodes one picture at a time; those in
// hand are only their sources. On the page, four pictures drawn at once
// keep the browser's decoders busy without holding a book's photographs
// decoded.
const WORKERS = 2;
const IN_HAND = 2;
const IN_HAND_BYTES = 24 * 1024 * 1024;
const ON_PAGE = 4;

// The characters of the sources a worker holds, each source once (told
// apart by comparing them: a set would hash megabytes of each).
function heldBytes(slot) {
  const sources = [];
  let bytes = 0;
  for (const job of slot.jobs) {
    const src = job.message.src;
    if (sources.includes(src)) continue;
    sources.push(src);
    bytes += src.length;
  }
  return bytes;
}

let workers = null;
let onPage = 0;
const queue = [];
let nextId = 1;

function startWorkers() {
  if (workers) return;
  workers = [];
  if (typeof globalThis.Worker !== 'function' || !globalThis.document) return;
  for (let i = 0; i < WORKERS; i++) {
    let worker;
    try {
      worker = new globalThis.Worker(new URL('./shrink-worker.js', import.meta.url), { type: 'module' });
    } catch {
      return;
    }
    const slot = { worker, jobs: [] };
    worker.onmessage = ({ data }) => {
      const at = slot.jobs.findIndex((job) => job.id === data.id);
      if (at < 0) return;
      const [job] = slot.jobs.splice(at, 1);
      if (data.unable) {
        // The worker cannot draw: this picture and the one it holds are drawn here.
        const held = dropWorker(slot);
        runOnPage(job);
        for (const other of held) runOnPage(other);
      } else job.resolve(data.out);
      pump();
    };
    worker.onerror = (event) => {
      event.preventDefault?.();
      for (const job of dropWorker(slot)) runOnPage(job);
      pump();
    };
    workers.push(slot);
  }
}

// A worker that cannot draw, or fails, is given up; the pictures it held
// are given back, to be drawn here.
function dropWorker(slot) {
  slot.worker.terminate();
  workers = workers.filter((s) => s !== slot);
  const held = slot.jobs;
  slot.jobs = [];
  return held;
}

function runOnPage(job) {
  onPage++;
  Promise.resolve().then(job.work).then(job.resolve, job.reject).finally(() => {
    onPage--;
    pump();
  });
}

function pump() {
  while (queue.length) {
    const job = queue[0];
    const free = job.message && workers?.length ? workers.reduce((a, b) => (b.jobs.length < a.jobs.length ? b : a)) : null;
    if (free && (free.jobs.length < IN_HAND || heldBytes(free) + job.message.src.length <= IN_HAND_BYTES)) {
      // The other sizes of the same picture wanted by then go with it, so
      // that the worker decodes it once and it is copied over once.
      const batch = [];
      let left = 0;
      for (const other of queue) {
        if (other.message && other.message.src === job.message.src) batch.push(other);
        else queue[left++] = other;
      }
      queue.length = left;
      free.jobs.push(...batch);
      const sizes = batch.map((j) => ({ id: j.id, width: j.message.width, quality: j.message.quality, whole: Boolean(j.message.whole) }));
      free.worker.postMessage({ src: job.message.src, sizes });
    } else if (!(job.message && workers?.length) && onPage < ON_PAGE) {
      runOnPage(queue.shift());
    } else break;
  }
}

// Pictures asked for together (every store's, at the start of a run) are
// handed out once they are all queued, so that each picture's sizes meet.
let pumpSoon = false;

function enqueue(job) {
  return new Promise((resolve, reject) => {
    queue.push({ ...job, id: nextId++, resolve, reject });
    if (pumpSoon) return;
    pumpSoon = true;
    queueMicrotask(() => {
      pumpSoon = false;
      pump();
    });
  });
}

/** Starts the workers ahead of the first picture (they take a moment to load). */
export function warmShrinkPool() {
  startWorkers();
}

/** Whether pictures are drawn in workers here (starting them when not yet started). */
export function drawsInWorkers() {
  startWorkers();
  return workers.length > 0;
}

/**
 * `shrinkImage(src, width, quality, codec)` in turn with the other
 * pictures: with the page's canvas in a worker where workers can draw,
 * else here. The same {bytes, type, ext} or null.
 */
export function shrinkInTurn(src, width, quality, codec) {
  const work = () => shrinkImage(src, width, quality, codec);
  if (codec !== canvasCodec) return enqueue({ work });
  startWorkers();
  return enqueue({ work, message: { src, width, quality } });
}

/** Other drawing of pictures (`work`, a function giving a promise) on this page, in turn with the rest. */
export function drawInTurn(work) {
  return enqueue({ work });
}

/**
 * `toJPEG(src, codec, quality)` in turn with the other pictures, in a
 * worker where workers can draw (with the other sizes of the same
 * picture, decoded once): the JPEG's bytes.
 */
export async function toJPEGInTurn(src, codec = defaultCodec(), quality = 0.92) {
  const work = async () => ({ bytes: await toJPEG(src, codec, quality) });
  if (codec !== canvasCodec) return (await enqueue({ work })).bytes;
  startWorkers();
  const out = await enqueue({ work, message: { src, width: 0, quality, whole: true } });
  // A worker that could not draw it leaves it to the page, which says why.
  return out ? out.bytes : toJPEG(src, codec, quality);
}
