// `setImmediate` for the worker that writes archives: JSZip hands each
// 16 KB of an archive on with `setImmediate`, and browsers have none, so
// JSZip's own stand-in posted a message for every piece (several hundred
// for one store's pictures, each a task of its own). Here the callbacks
// queued meanwhile run together, in one task of a few milliseconds, and
// the worker still answers other messages between such tasks. Imported
// before JSZip, which keeps the `setImmediate` it finds.

// How long one task runs queued callbacks before it lets other work in.
const SLICE_MS = 8;

// An error is reported as an uncaught one would be, without stopping the
// callbacks after it.
function report(error) {
  if (typeof globalThis.reportError === 'function') globalThis.reportError(error);
  else {
    setTimeout(() => {
      throw error;
    });
  }
}

/** A `setImmediate` made of one message channel; `now` reads the clock (ms). */
export function batchedImmediate(now = () => performance.now()) {
  const queue = [];
  const channel = new MessageChannel();
  const run = () => {
    const until = now() + SLICE_MS;
    let ran = 0;
    // Callbacks queued by those that run are taken in the same task.
    while (ran < queue.length) {
      const [fn, args] = queue[ran++];
      try {
        fn(...args);
      } catch (error) {
        report(error);
      }
      if (now() >= until) break;
    }
    queue.splice(0, ran);
    if (queue.length) channel.port2.postMessage(null);
    // Listening only while there is work: an idle channel holds nothing open.
    else channel.port1.onmessage = null;
  };
  return (fn, ...args) => {
    queue.push([fn, args]);
    if (queue.length > 1) return;
    channel.port1.onmessage = run;
    channel.port2.postMessage(null);
  };
}

if (typeof globalThis.setImmediate !== 'function' && typeof MessageChannel === 'function') {
  globalThis.setImmediate = batchedImmediate();
}
