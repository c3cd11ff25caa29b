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

test('canvas pixels turned grey in place: rounded as the canvas rounds, alpha kept, aligned or not', async () => {
  const { greyCanvasPixels } = await import('./grey.js');
  // What the canvas does byte by byte: its bytes round half to even.
  const reference = (d) => {
    const grey = new Uint8Array(d.length >> 2);
    for (let i = 0, j = 0; i < d.length; i += 4, j++) {
      const v = 0.299 * d[i] + 0.587 * d[i + 1] + 0.114 * d[i + 2];
      d[i] = v;
      d[i + 1] = v;
      d[i + 2] = v;
      grey[j] = d[i];
    }
    return grey;
  };
  let seed = 5;
  const random = () => {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    return seed >>> 24;
  };
  const pixels = [[255, 255, 255, 255], [0, 0, 0, 0], [255, 0, 0, 200], [0, 255, 0, 1], [0, 0, 255, 128], [10, 20, 30, 255]];
  for (let k = 0; k < 5000; k++) pixels.push([random(), random(), random(), random()]);
  const flat = pixels.flat();
  for (const offset of [0, 1]) {
    const buffer = new ArrayBuffer(flat.length + 4);
    const got = new Uint8ClampedArray(buffer, offset, flat.length);
    got.set(flat);
    const want = Uint8ClampedArray.from(flat);
    const channel = greyCanvasPixels(got);
    assert.deepEqual([...channel], [...reference(want)], `grey channel, offset ${offset}`);
    assert.deepEqual([...got], [...want], `pixels, offset ${offset}`);
  }
});

// ---- pictures kept between layouts ----------------------------------------

const { bilevelPNG, dataURL } = await import('../../book/png.js');
const { fixtureModel } = await import('./fixture-model.js');
const { forgetPictures, keptPictures, preparePictures, rasterize } = await import('./pictures.js');

// A PNG of w × h pixels as a data URL; `seed` makes pictures of one size differ.
const png = (w, h, seed = 0) => dataURL(bilevelPNG(w, h, (x, y) => (x * 7 + y * 3 + seed) % 5 === 0), 'image/png');
const image = (src) => ({ type: 'image', src, html: '' });
const modelWith = (srcs, fields = {}) => fixtureModel({
  elements: [{ index: 0, id: 'c1', type: 'chapter', blocks: srcs.map(image) }],
  ...fields,
});

// A stand-in for the page's canvases: a picture decodes to the size its PNG
// header gives, drawing does nothing, and every decode is counted.
function fakeCanvases() {
  const decoded = [];
  const { dataURLBytes, pictureSize } = PICTURES;
  globalThis.Image = class {
    async decode() {
      decoded.push(this.src);
      const size = pictureSize(dataURLBytes(this.src).bytes);
      this.naturalWidth = size.w;
      this.naturalHeight = size.h;
    }
  };
  const context = (c) => ({
    fillRect() {},
    drawImage() {},
    putImageData() {},
    getImageData: () => ({ data: new Uint8ClampedArray(c.width * c.height * 4) }),
  });
  globalThis.document = {
    createElement() {
      const c = { width: 1, height: 1, toBlob: (done) => done(new Blob([new Uint8Array(8)])) };
      c.getContext = () => context(c);
      return c;
    },
  };
  return { decoded, restore: () => { delete globalThis.Image; delete globalThis.document; } };
}
const PICTURES = await import('./pictures.js');

test('a second layout of the same pictures prepares none again; a replaced one is prepared afresh', async () => {
  forgetPictures();
  const a = png(40, 20);
  const b = png(10, 30);
  const first = await preparePictures(modelWith([a]));
  assert.equal(first[a].aspect, 2);
  const again = await preparePictures(modelWith([a]));
  assert.equal(again[a], first[a], 'the same prepared picture');
  const replaced = await preparePictures(modelWith([b]));
  assert.deepEqual(Object.keys(replaced).filter((k) => k.startsWith('data:')), [b]);
  assert.equal(replaced[b].aspect, 1 / 3);
  // Colour and grey are kept apart.
  assert.notEqual(await rasterize(a, { grey: false }), await rasterize(a, { grey: true }));
});

test('on canvases: pictures are decoded once per source and colour mode, spreads cut again for another page size', async (t) => {
  const fake = fakeCanvases();
  t.after(fake.restore);
  forgetPictures();
  const pic = png(60, 20);
  const other = png(60, 20, 1);
  const spread = (src, fields) => fixtureModel({
    elements: [{ index: 0, id: 'sp', type: 'fullimage', image: src, span: 'spread', extent: 'bleed', scale: 'fill' }],
    ...fields,
  });
  const one = await preparePictures(spread(pic));
  const two = await preparePictures(spread(pic));
  assert.equal(fake.decoded.length, 1, 'one decode for two layouts');
  assert.equal(two[`${pic}#L`], one[`${pic}#L`], 'the halves are cut once');
  const wider = await preparePictures(spread(pic, { trim: { id: '6x9', w: 6, h: 9, label: '6 × 9 in' } }));
  assert.equal(fake.decoded.length, 1);
  assert.notEqual(wider[`${pic}#L`], one[`${pic}#L`], 'another page size is cut again');
  assert.notEqual(wider[`${pic}#L`].aspect, one[`${pic}#L`].aspect);
  const colour = await preparePictures(spread(pic, { colorImages: true }));
  assert.notEqual(colour[pic], one[pic], 'a colour book does not take the grey picture');
  assert.ok(one[pic].grey && !colour[pic].grey);
  const replaced = await preparePictures(spread(other));
  assert.deepEqual(fake.decoded, [pic, pic, other]);
  assert.notEqual(replaced[`${other}#L`], one[`${pic}#L`]);
});

test('kept pictures are bounded, but never below what the layout under way uses', async () => {
  forgetPictures();
  const many = Array.from({ length: 450 }, (_, i) => png(i + 1, 1));
  const big = await preparePictures(modelWith(many));
  assert.equal(Object.keys(big).length, 450);
  assert.equal(keptPictures().entries, 450, 'one layout keeps all it uses');
  const few = [png(8, 2), png(8, 3)];
  const next = await preparePictures(modelWith(few));
  assert.deepEqual(few.map((src) => next[src].aspect), [4, 8 / 3]);
  assert.ok(keptPictures().entries <= 400);
  // The most recently used are the ones kept.
  const again = await preparePictures(modelWith([many[449]]));
  assert.equal(again[many[449]], big[many[449]]);
  assert.equal(again[many[449]].aspect, 450);
});
