import test from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync } from 'node:zlib';
import { deflateBytes } from './compress.js';

// A seeded byte source: random bytes barely compress, so their output
// comes back from the stream in several chunks.
function noise(length, seed = 7) {
  const out = new Uint8Array(length);
  let s = seed;
  for (let i = 0; i < length; i++) {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    out[i] = s >>> 24;
  }
  return out;
}

test('deflated bytes inflate back to what was given, whatever their size', async () => {
  const text = new TextEncoder().encode('BT /F1 11 Tf 72 700 Td <00410042> Tj ET\n'.repeat(300));
  for (const [name, bytes] of [['nothing', new Uint8Array(0)], ['a page of content', text], ['a large picture', noise(3_000_000)]]) {
    const out = await deflateBytes(bytes);
    assert.ok(out instanceof Uint8Array, name);
    assert.deepEqual(new Uint8Array(inflateSync(out)), bytes, name);
  }
});
