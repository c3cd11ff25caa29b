// Turns for the rest of the page during an export's long stretches of work
// on the main thread. A worker starts only when the page's main thread
// takes its messages, and is handed its next picture the same way: a page
// that builds a book's pages in one go leaves the export's workers waiting.

// Work this long (ms) before the page lets the other tasks in.
const SLICE_MS = 12;

let port = null;
let waiting = [];
let since = 0;

// A message to itself rather than a timer: timers nested a few deep wait
// at least 4 ms each.
function turn() {
  if (!port) {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const list = waiting;
      waiting = [];
      for (const resolve of list) resolve();
    };
    port = channel.port2;
  }
  return new Promise((resolve) => {
    waiting.push(resolve);
    if (waiting.length === 1) port.postMessage(0);
  });
}

// Turns are taken only in a page with workers (not in node, where an open
// channel would also keep the process running).
const takesTurns = () => Boolean(globalThis.document) && typeof globalThis.Worker === 'function' && typeof MessageChannel === 'function';

/**
 * Lets the page's other tasks run when this one has worked for a while;
 * nothing (at once) otherwise, and nothing where no worker waits.
 */
export async function maybeYield() {
  if (!takesTurns()) return;
  const now = performance.now();
  if (now - since < SLICE_MS) return;
  await turn();
  since = performance.now();
}

/**
 * One turn for the page's other tasks (a frame that is due is drawn), at
 * once: between the jobs of a run, whose list has just changed.
 */
export function giveWay() {
  if (!takesTurns()) return new Promise((resolve) => setTimeout(resolve, 0));
  return turn().then(() => {
    since = performance.now();
  });
}
