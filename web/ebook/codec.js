// The page's image codec: pictures decoded by the browser and drawn on a
// canvas. Node has no canvas; there the caller hands in a codec of its own
// (web/testing/node-codec.js, for node) with the same functions.
import { sniffPicture } from './data-url.js';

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

/** The canvas codec (see pictures.js for what a codec does). */
export const canvasCodec = Object.freeze({
  async decode(bytes, mime) {
    const blob = new Blob([bytes], { type: mime });
    if (typeof globalThis.createImageBitmap === 'function') {
      const bitmap = await globalThis.createImageBitmap(blob);
      return { width: bitmap.width, height: bitmap.height, drawable: bitmap };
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
    return surface(width, height, picture.drawable, background);
  },
  opaque(s) {
    const data = s.g.getImageData(0, 0, s.width, s.height).data;
    for (let i = 3; i < data.length; i += 4) if (data[i] !== 255) return false;
    return true;
  },
  async encode(s, mime, quality) {
    const blob = await toBlob(s.canvas, mime, quality);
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
