// A module worker for work the page could do itself. Each job is a message
// for the worker and `here`, the same work on this page, which runs where
// there is no worker, when the worker answers that it could not do the job
// ({id, failed}) and when the worker fails; otherwise the worker answers
// {id, out}. Workers start only in a page (not in node), on first use.

/**
 * A worker of the script at `url` (a module), started when first needed
 * and only when `can()` says this page can use it.
 */
export function jobWorker(url, { can = () => true } = {}) {
  let worker = null;
  const jobs = new Map();
  let nextId = 1;

  const start = () => {
    if (worker !== null) return worker;
    worker = false;
    if (typeof globalThis.Worker !== 'function' || !globalThis.document || !can()) return worker;
    try {
      worker = new globalThis.Worker(url, { type: 'module' });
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
  };

  return {
    /** Whether the worker runs, starting it the first time. */
    ready: () => Boolean(start()),
    /** Whether the worker was started and still runs (it is not started here). */
    running: () => Boolean(worker),
    /** The job's result: `message` done by the worker (buffers in `transfer` moved to it), or `here()`. */
    run(message, here, transfer = []) {
      if (!start()) return Promise.resolve().then(here);
      return new Promise((resolve, reject) => {
        const id = nextId++;
        jobs.set(id, { resolve, here: () => Promise.resolve().then(here).then(resolve, reject) });
        worker.postMessage({ id, ...message }, transfer);
      });
    },
    /** A message that wants no answer, for a running worker. */
    post(message) {
      if (worker) worker.postMessage(message);
    },
  };
}
