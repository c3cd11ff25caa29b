import test from 'node:test';
import assert from 'node:assert/strict';
import { deflateSync, inflateSync } from 'node:zlib';
import { decodePNG } from './grey.js';

// The Paeth predictor as the PNG format states it, written here apart from
// the reader's: of left, up and upper left, the one nearest to left + up -
// upper left, ties going to the earlier.
const paeth = (a, b, c) => {
  const p = a + b - c;
  let best = a;
  for (const v of [b, c]) if (Math.abs(p - v) < Math.abs(p - best)) best = v;
  return best;
};

function chunk(kind, body) {
  const out = Buffer.alloc(12 + body.length);
  out.writeUInt32BE(body.length, 0);
  out.write(kind, 4, 'latin1');
  Buffer.from(body).copy(out, 8);
  return out; // the reader does not check the CRC, which stays zero
}

// An 8-bit PNG of `pixels` (bytes per pixel `channels`), each row written
// with the filter `filters[y % filters.length]`.
function png(width, height, type, channels, pixels, filters, extra = []) {
  const stride = width * channels;
  const raw = Buffer.alloc(height * (stride + 1));
  for (let y = 0; y < height; y++) {
    const f = filters[y % filters.length];
    raw[y * (stride + 1)] = f;
    for (let x = 0; x < stride; x++) {
      const at = y * stride + x;
      const a = x >= channels ? pixels[at - channels] : 0;
      const b = y > 0 ? pixels[at - stride] : 0;
      const c = x >= channels && y > 0 ? pixels[at - stride - channels] : 0;
      const pred = [0, a, b, (a + b) >> 1, paeth(a, b, c)][f];
      raw[y * (stride + 1) + 1 + x] = (pixels[at] - pred) & 255;
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = type;
  const data = deflateSync(raw);
  // The picture data split over two chunks, as encoders may write it.
  const half = data.length >> 1;
  return new Uint8Array(Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), ...extra, chunk('IDAT', data.subarray(0, half)), chunk('IDAT', data.subarray(half)), chunk('IEND', Buffer.alloc(0)),
  ]));
}

const inflate = (d) => new Uint8Array(inflateSync(d));

test('PNG pixels come back as RGBA whatever the colour type and row filters', () => {
  const width = 5;
  const height = 6;
  const n = width * height;
  // Varied values, so that every predictor matters and wraps past 255.
  const value = (i, k) => (i * 37 + k * 91 + ((i * k) % 7) * 29) & 255;
  const palette = [[10, 20, 30], [200, 100, 0], [255, 255, 255], [0, 0, 0]];
  const alphas = [255, 128, 0];
  const cases = [
    ['grey', 0, 1, (i) => [value(i, 0)], (v) => [v[0], v[0], v[0], 255]],
    ['grey and alpha', 4, 2, (i) => [value(i, 0), value(i, 1)], (v) => [v[0], v[0], v[0], v[1]]],
    ['RGB', 2, 3, (i) => [value(i, 0), value(i, 1), value(i, 2)], (v) => [...v, 255]],
    ['RGBA', 6, 4, (i) => [value(i, 0), value(i, 1), value(i, 2), value(i, 3)], (v) => v],
    ['palette with transparency', 3, 1, (i) => [i % 4], (v) => [...palette[v[0]], v[0] < alphas.length ? alphas[v[0]] : 255]],
  ];
  for (const [name, type, channels, pixel, rgba] of cases) {
    const pixels = [];
    for (let i = 0; i < n; i++) pixels.push(...pixel(i));
    const extra = type === 3 ? [chunk('PLTE', palette.flat()), chunk('tRNS', alphas)] : [];
    const want = [];
    for (let i = 0; i < n; i++) want.push(...rgba(pixels.slice(i * channels, (i + 1) * channels)));
    for (const filters of [[0], [1], [2], [3], [4], [2, 4, 3, 1, 0]]) {
      const got = decodePNG(png(width, height, type, channels, pixels, filters, extra), inflate);
      assert.equal(got.width, width);
      assert.equal(got.height, height);
      assert.deepEqual([...got.data], want, `${name}, filters ${filters}`);
    }
  }
});

test('PNGs the reader does not take give null', () => {
  const good = png(2, 2, 2, 3, new Array(12).fill(9), [0]);
  const cases = [
    ['16 bits a sample', (b) => { b[24] = 16; }],
    ['interlaced', (b) => { b[28] = 1; }],
    ['an unknown colour type', (b) => { b[25] = 5; }],
    ['not a PNG', (b) => { b[1] = 0; }],
  ];
  assert.notEqual(decodePNG(good, inflate), null);
  for (const [name, spoil] of cases) {
    const bytes = good.slice();
    spoil(bytes);
    assert.equal(decodePNG(bytes, inflate), null, name);
  }
  assert.equal(decodePNG(png(2, 2, 3, 1, [0, 1, 1, 0], [0]), inflate), null, 'a palette picture without its palette');
});
