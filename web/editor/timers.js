// Named debounced timers: each call restarts its timer, so the work runs
// once after the last of a burst of calls.
const timers = new Map();

/** Runs `fn` `ms` after the last call with the same name. */
export function later(name, ms, fn) {
  cancelLater(name);
  const id = setTimeout(() => {
    timers.delete(name);
    fn();
  }, ms);
  timers.set(name, { id, fn });
}

/** Cancels a pending timer. */
export function cancelLater(name) {
  const t = timers.get(name);
  if (t) clearTimeout(t.id);
  timers.delete(name);
}

/** Runs a pending timer's work now; false when none was pending. */
export function flushLater(name) {
  const t = timers.get(name);
  if (!t) return false;
  cancelLater(name);
  t.fn();
  return true;
}
