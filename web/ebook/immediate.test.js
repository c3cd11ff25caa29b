import { test } from 'node:test';
import assert from 'node:assert/strict';
import { batchedImmediate } from './immediate.js';

// The callbacks run, each with the number of the task it ran in: a
// microtask queued by a callback runs only once its task has ended.
function tracker() {
  let task = 0;
  let scheduled = false;
  const ran = [];
  const record = (name) => {
    ran.push([name, task]);
    if (!scheduled) {
      scheduled = true;
      queueMicrotask(() => {
        scheduled = false;
        task++;
      });
    }
  };
  return { ran, record };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

test('callbacks run in order with their arguments, those queued meanwhile in the same task', async () => {
  const immediate = batchedImmediate(() => 0);
  const { ran, record } = tracker();
  immediate((a, b) => {
    record(`first ${a} ${b}`);
    immediate(() => record('queued by the first'));
  }, 1, 2);
  immediate(() => record('second'));
  await settle();
  assert.deepEqual(ran, [['first 1 2', 0], ['second', 0], ['queued by the first', 0]]);
  // Idle again, and it starts again when asked.
  immediate(() => record('later'));
  await settle();
  assert.deepEqual(ran.at(-1), ['later', 1]);
});

test('a task stops taking callbacks once its time is up; the rest run in the next', async () => {
  let clock = 0;
  // Each callback takes 3 ms.
  const immediate = batchedImmediate(() => clock);
  const { ran, record } = tracker();
  for (let i = 0; i < 5; i++) {
    immediate(() => {
      record(i);
      clock += 3;
    });
  }
  await settle();
  assert.deepEqual(ran, [[0, 0], [1, 0], [2, 0], [3, 1], [4, 1]]);
});

test('a callback that throws is reported, and the ones after it still run', async () => {
  const reported = [];
  const had = Object.getOwnPropertyDescriptor(globalThis, 'reportError');
  globalThis.reportError = (error) => reported.push(error.message);
  try {
    const immediate = batchedImmediate(() => 0);
    const ran = [];
    immediate(() => {
      throw new Error('broken piece');
    });
    immediate(() => ran.push('after'));
    await settle();
    assert.deepEqual(reported, ['broken piece']);
    assert.deepEqual(ran, ['after']);
  } finally {
    if (had) Object.defineProperty(globalThis, 'reportError', had);
    else delete globalThis.reportError;
  }
});
