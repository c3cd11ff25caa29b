// Pictures shrunk for a store off the page's main thread, which meanwhile
// lays out pages and works out fonts.
import { shrinkerOf } from './pictures.js';
import { canvasCodec } from './codec.js';

// Whether this worker decodes, scales and writes JPEG like the page's
// canvas does; where it cannot, the page shrinks the pictures itself. The
// way most pictures take here (see codec.js): no 2D canvas, which would
// wait for the page's main thread.
async function probe() {
  if (typeof OffscreenCanvas !== 'function' || typeof createImageBitmap !== 'function') return false;
  try {
    const bitmap = await createImageBitmap(new ImageData(2, 2), { resizeWidth: 1, resizeHeight: 1, resizeQuality: 'high' });
    const canvas = new OffscreenCanvas(1, 1);
    canvas.getContext('bitmaprenderer').transferFromImageBitmap(bitmap);
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.8 });
    const back = await createImageBitmap(blob);
    return blob.type === 'image/jpeg' && back.width === 1;
  } catch {
    return false;
  }
}

const able = probe();

// One picture at each of the sizes asked for ({id, width, quality, and
// whole for the picture as a JPEG at its own size}), decoded once; each
// answer goes back as soon as it is drawn.
async function draw({ src, sizes }) {
  if (!(await able)) {
    for (const { id } of sizes) globalThis.postMessage({ id, unable: true });
    return;
  }
  const shrink = shrinkerOf(src, canvasCodec);
  for (const { id, width, quality, whole } of sizes) {
    const out = await shrink(width, quality, whole).catch(() => null);
    if (!out) globalThis.postMessage({ id, out: null });
    else globalThis.postMessage({ id, out }, [out.bytes.buffer]);
  }
}

// The page hands over the next picture before this one is done: they are
// drawn in turn, so one at a time is held decoded.
let drawing = Promise.resolve();
globalThis.onmessage = ({ data }) => {
  drawing = drawing.then(() => draw(data)).catch(() => {
    for (const { id } of data.sizes) globalThis.postMessage({ id, out: null });
  });
};
