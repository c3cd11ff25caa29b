// Cover thumbnails for the library's tiles: small JPEG copies of the
// covers, kept in the index so the screen draws without reading books.

/** Width of a thumbnail in pixels. */
export const THUMB_WIDTH = 240;
/** Height of a thumbnail whose picture has no size of its own (an SVG without one). */
export const THUMB_HEIGHT_UNSIZED = 360;

/** A cover's identity: its length and its last 24 characters ('' without a cover). */
export function coverKey(cover) {
  const text = typeof cover === 'string' ? cover : '';
  return text ? `${text.length}:${text.slice(-24)}` : '';
}

/** The thumbnail's size for a picture of `width` × `height` (0 when unknown). */
export function thumbSize(width, height) {
  if (!(width > 0) || !(height > 0)) return { width: THUMB_WIDTH, height: THUMB_HEIGHT_UNSIZED };
  return { width: THUMB_WIDTH, height: Math.max(1, Math.round((THUMB_WIDTH * height) / width)) };
}

/**
 * Draws the picture at data address `src` 240 pixels wide on white and
 * encodes it as a JPEG at quality 0.8. Resolves with the data address, or
 * null when the picture can't be decoded here.
 */
export async function coverThumb(src, doc = globalThis.document) {
  if (!src || !doc || typeof globalThis.Image !== 'function') return null;
  try {
    const img = new globalThis.Image();
    img.src = src;
    await img.decode();
    const { width, height } = thumbSize(img.naturalWidth, img.naturalHeight);
    const canvas = doc.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const g = canvas.getContext('2d');
    if (!g) return null;
    g.fillStyle = '#fff';
    g.fillRect(0, 0, width, height);
    g.drawImage(img, 0, 0, width, height);
    const out = canvas.toDataURL('image/jpeg', 0.8);
    return /^data:image\/jpeg[;,]/.test(out) ? out : null;
  } catch {
    return null;
  }
}
