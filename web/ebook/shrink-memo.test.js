import { test } from 'node:test';
import assert from 'node:assert/strict';
import { shrinkMemo } from './shrink-memo.js';

const MB = 1024 * 1024;
const source = (k, size) => `data:image/png;base64,${String(k).padStart(8, '0')}${'A'.repeat(size - 30)}`;

// A stand-in shrinker that counts its calls and makes files of a given size.
function shrinker(outBytes) {
  const calls = [];
  const shrink = async (src, width, quality) => {
    calls.push(`${src.slice(22, 30)}@${width}|${quality}`);
    return outBytes === null ? null : { bytes: new Uint8Array(outBytes), type: 'image/jpeg', ext: 'jpg' };
  };
  return { calls, shrink };
}
const settle = () => new Promise((resolve) => setImmediate(resolve));

test('a picture shrunk at one size and quality is drawn once; another size draws again', async () => {
  const { calls, shrink } = shrinker(1000);
  const memo = shrinkMemo(10 * MB, shrink);
  const a = source(1, 5000);
  const first = memo.get(a, 1200, 0.82);
  assert.equal(memo.get(a, 1200, 0.82), first);
  await memo.get(a, 800, 0.8);
  await settle();
  assert.deepEqual(calls, ['00000001@1200|0.82', '00000001@800|0.8']);
  assert.equal(memo.held, 5000 + 2 * 1000);
});

test('the memo holds at most its bytes, dropping the least recently used pictures, however few they are', async () => {
  const { calls, shrink } = shrinker(2 * MB);
  const memo = shrinkMemo(10 * MB, shrink);
  // Forty pictures of 1 MB, each shrunk to 2 MB: far fewer than any count limit, far more than the bytes.
  for (let k = 1; k <= 40; k++) {
    await memo.get(source(k, MB), 1200, 0.82);
    await settle();
    assert.ok(memo.held <= 10 * MB, `${memo.held} bytes after ${k} pictures`);
  }
  assert.equal(memo.sources, 3);
  calls.length = 0;
  await memo.get(source(40, MB), 1200, 0.82);
  await memo.get(source(1, MB), 1200, 0.82);
  assert.deepEqual(calls, ['00000001@1200|0.82'], 'the newest is still held, the oldest was let go');
});

test('a picture dropped while it is being drawn, or shrunk to nothing, is not counted', async () => {
  const { shrink } = shrinker(3 * MB);
  const memo = shrinkMemo(4 * MB, shrink);
  const pending = [1, 2, 3].map((k) => memo.get(source(k, 2 * MB), 1200, 0.82));
  await Promise.all(pending);
  await settle();
  assert.ok(memo.held >= 0 && memo.held <= 4 * MB, `${memo.held}`);
  const none = shrinkMemo(4 * MB, shrinker(null).shrink);
  await none.get(source(9, 1000), 800, 0.8);
  await settle();
  assert.equal(none.held, 1000);
});
