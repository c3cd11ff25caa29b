import { test } from 'node:test';
import assert from 'node:assert/strict';
import { MAX_PIXELS, rasterSize } from './pictures.js';

test('a prepared picture is bounded in width, longest side and area, keeping its aspect', () => {
  const cases = [
    // [natural w, h, minWidth, expected w, h]
    [1200, 800, 0, 1200, 800],
    [7200, 3600, 0, 3600, 1800],
    [1000, 40000, 0, 90, 3600],
    [3000, 30000, 0, 360, 3600],
    [3500, 3500, 0, 2939, 2939],
    [200, 100, 600, 600, 300],
    [100, 5000, 600, 72, 3600],
    [0, 0, 0, 300, 100],
  ];
  for (const [w, h, min, ew, eh] of cases) {
    const got = rasterSize(w, h, min);
    assert.deepEqual(got, { w: ew, h: eh }, `${w} × ${h}`);
    assert.ok(got.w * got.h <= MAX_PIXELS && Math.max(got.w, got.h) <= 3600);
  }
});

test('grey pixels: luminance, with transparency flattened onto the paper', async () => {
  const { greyPixels } = await import('./grey.js');
  const cases = [
    // [r, g, b, a, grey]
    [255, 255, 255, 255, 255], [0, 0, 0, 255, 0], [0, 0, 0, 0, 255], [0, 0, 0, 128, 127],
    [255, 0, 0, 255, 76], [0, 255, 0, 255, 150], [0, 0, 255, 255, 29],
  ];
  const got = greyPixels(new Uint8ClampedArray(cases.flatMap((c) => c.slice(0, 4))));
  assert.deepEqual([...got], cases.map((c) => c[4]));
});
