// The page's image codec: pictures decoded by the browser and drawn on a
// canvas. Node has no canvas; there the caller hands in a codec of its own
// (web/testing/node-codec.js, for node) with the same functions.
import { pngWithoutAlpha, sniffPicture } from './data-url.js';

const hasCanvas = () => {
  const doc = globalThis.document;
  if (typeof globalThis.OffscreenCanvas === 'function') return true;
  // jsdom has canvas elements that cannot draw.
  return Boolean(doc && typeof doc.createElement === 'function' && !/jsdom/i.test(doc.defaultView?.navigator?.userAgent || ''));
};

// A canvas and its 2D context: an offscreen one where the engine draws on
// it, else a canvas element.
function newCanvas(width, height) {
  if (typeof globalThis.OffscreenCanvas === 'function') {
    const canvas = new globalThis.OffscreenCanvas(width, height);
    const g = canvas.getContext('2d');
    if (g) return { canvas, g };
  }
  const canvas = globalThis.document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return { canvas, g: canvas.getContext('2d') };
}

function toBlob(canvas, type, quality) {
  if (typeof canvas.convertToBlob === 'function') return canvas.convertToBlob({ type, quality });
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('canvas gave no picture'))), type, quality);
  });
}

async function imageOf(src) {
  const img = new globalThis.Image();
  img.src = src;
  await img.decode();
  return img;
}

function surface(width, height, drawable, background) {
  const { canvas, g } = newCanvas(width, height);
  if (background) {
    g.fillStyle = background;
    g.fillRect(0, 0, width, height);
  }
  g.imageSmoothingEnabled = true;
  g.imageSmoothingQuality = 'high';
  g.drawImage(drawable, 0, 0, width, height);
  return { width, height, canvas, g };
}

// A picture that needs no background is not drawn on a 2D canvas where the
// browser can avoid it: it scales the decoded bitmap itself, with the same
// high-quality smoothing, and a canvas takes the bitmap as it is for
// encoding. A new 2D canvas in a worker waits for the page's main thread
// (the browser asks it for a graphics context there), so every picture
// waited while the page laid out a book.
const bitmapsRender = () => typeof globalThis.OffscreenCanvas === 'function' && typeof globalThis.createImageBitmap === 'function';

async function bitmapCanvas(width, height, bitmap) {
  const same = bitmap.width === width && bitmap.height === height;
  // A copy even at its own size: handing a bitmap to a canvas uses it up.
  const sized = await globalThis.createImageBitmap(bitmap, same ? {} : { resizeWidth: width, resizeHeight: height, resizeQuality: 'high' });
  const canvas = new globalThis.OffscreenCanvas(width, height);
  const renderer = canvas.getContext('bitmaprenderer');
  if (!renderer) return null;
  renderer.transferFromImageBitmap(sized);
  return canvas;
}

// The surface drawn on a 2D canvas, unless it is already.
function on2D(s) {
  if (!s.g) Object.assign(s, surface(s.width, s.height, s.drawable, s.background));
  return s;
}

// The surface's canvas: drawn when first needed, in one of the two ways above.
async function canvasOf(s) {
  if (!s.canvas && !s.background && bitmapsRender() && s.drawable instanceof globalThis.ImageBitmap) {
    // A browser that cannot scale or hand over the bitmap draws it on a 2D canvas.
    s.canvas = await bitmapCanvas(s.width, s.height, s.drawable).catch(() => null);
  }
  return s.canvas || on2D(s).canvas;
}

/** The canvas codec (see pictures.js for what a codec does). */
export const canvasCodec = Object.freeze({
  async decode(bytes, mime) {
    const blob = new Blob([bytes], { type: mime });
    if (typeof globalThis.createImageBitmap === 'function') {
      const bitmap = await globalThis.createImageBitmap(blob);
      // Drawn on a background or not, an opaque picture looks the same.
      const opaque = mime === 'image/jpeg' || pngWithoutAlpha(bytes);
      return { width: bitmap.width, height: bitmap.height, drawable: bitmap, opaque };
    }
    const url = URL.createObjectURL(blob);
    try {
      const img = await imageOf(url);
      return { width: img.naturalWidth, height: img.naturalHeight, drawable: img };
    } finally {
      URL.revokeObjectURL(url);
    }
  },
  draw(picture, width, height, background) {
    // Drawn when it is first read or encoded (see `canvasOf`).
    return { width, height, drawable: picture.drawable, background: picture.opaque ? null : background, canvas: null, g: null };
  },
  opaque(s) {
    const data = on2D(s).g.getImageData(0, 0, s.width, s.height).data;
    for (let i = 3; i < data.length; i += 4) if (data[i] !== 255) return false;
    return true;
  },
  async encode(s, mime, quality) {
    const blob = await toBlob(await canvasOf(s), mime, quality);
    const bytes = new Uint8Array(await blob.arrayBuffer());
    // What was written, not what was asked for: a canvas writes PNG for a
    // format it does not know.
    return { bytes, type: sniffPicture(bytes) || blob.type };
  },
  async drawSVG(src, scale) {
    const img = await imageOf(src);
    const w = img.naturalWidth || 100;
    const h = img.naturalHeight || 24;
    const width = Math.max(1, Math.round(w * scale));
    const height = Math.max(1, Math.round(h * scale));
    return surface(width, height, img, null);
  },
});

let installed;

/** Sets the codec used when a caller gives none (null: none at all; undefined: the canvas again). */
export function setDefaultCodec(codec) {
  installed = codec;
}

/** The codec used when a caller gives none: the canvas in a browser, else none. */
export function defaultCodec() {
  if (installed !== undefined) return installed;
  return hasCanvas() ? canvasCodec : null;
}
