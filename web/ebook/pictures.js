// Pictures sized and recompressed for each store. The drawing is done by an
// image codec: the page's canvas (canvas-codec.js), or in node a small
// PNG/JPEG codec (web/testing/node-codec.js, for node). A codec has:
// - `decode(bytes, mime)` → a picture with `width` and `height` (fails when it cannot);
// - `draw(picture, width, height, background)` → a surface of that size, the
//   picture drawn with high-quality smoothing on `background` (a colour or null);
// - `opaque(surface)` → true when no pixel is transparent at all;
// - `encode(surface, mime, quality)` → {bytes, type}, `type` the format really
//   written (a canvas that cannot write a format writes PNG instead);
// - `drawSVG(src, scale)` → a surface of the SVG drawn at its size times `scale`.
import {
  PICTURE_EXT, bytesToDataURL, dataURLBytes, dataURLHeaderSize, dataURLParts, headerSize, pngWithoutAlpha, sniffPicture,
} from './data-url.js';
import { defaultCodec } from './codec.js';

/** A PNG above this many bytes is tried as a JPEG. */
export const PNG_TO_JPEG_OVER = 307_200;
/** The most pixels a tolino picture may have. */
export const TOLINO_MAX_PIXELS = 4_000_000;

const FIT_TYPES = new Set(['image/png', 'image/jpeg', 'image/webp']);

/**
 * The largest width and the JPEG quality of the pictures in a store's
 * EPUB; `prefs.kindleImages` "small" is the Kindle "Smaller Size" choice.
 */
export function imageSizing(store, prefs = {}) {
  switch (store) {
    case 'kindle': return prefs.kindleImages === 'small' ? { width: 800, quality: 0.72 } : { width: 1200, quality: 0.8 };
    case 'apple': return { width: 2400, quality: 0.88 };
    case 'google': return { width: 1600, quality: 0.85 };
    case 'kobo': return { width: 1200, quality: 0.82 };
    case 'nook': return { width: 800, quality: 0.8 };
    case 'generic': return { width: 800, quality: 0.8 };
    default: return { width: 1200, quality: 0.82 };
  }
}

/** The largest width and the JPEG quality of the cover in a store's EPUB. */
export function coverSizing(store, prefs = {}) {
  switch (store) {
    case 'kindle': return prefs.kindleImages === 'small' ? { width: 1000, quality: 0.8 } : { width: 1200, quality: 0.8 };
    case 'apple': return { width: 1600, quality: 0.85 };
    case 'google': return { width: 1600, quality: 0.85 };
    default: return { width: 1200, quality: 0.82 };
  }
}

/**
 * The widest a tolino picture of `width` × `height` may be so that it has
 * at most four million pixels, and no wider than `wanted`.
 */
export function tolinoMaxWidth(width, height, wanted) {
  if (!(width > 0 && height > 0)) return wanted;
  return Math.min(wanted, Math.floor(Math.sqrt((TOLINO_MAX_PIXELS * width) / height)));
}

function result(encoded) {
  const ext = PICTURE_EXT[encoded.type];
  return ext ? { bytes: encoded.bytes, type: encoded.type, ext } : null;
}

// The source picture of a data URL, decoded at most once for all the steps
// that draw it, and drawn once at each size and background they ask for
// (the stores of a run ask one size at several qualities).
function source(src, codec) {
  const parts = dataURLParts(src);
  const bytes = parts ? dataURLBytes(src) : null;
  let picture = null;
  const drawn = new Map();
  return {
    mime: parts?.mime || '',
    bytes,
    picture: () => (picture ||= codec.decode(bytes, parts.mime)),
    draw: (decoded, width, height, background) => {
      const key = `${width}x${height} ${background}`;
      let surface = drawn.get(key);
      if (!surface) drawn.set(key, (surface = codec.draw(decoded, width, height, background)));
      return surface;
    },
  };
}

const scaled = (picture, maxWidth) => {
  const width = Math.max(1, Math.min(Math.round(maxWidth), picture.width));
  const height = Math.max(1, Math.round((picture.height * width) / picture.width));
  return { width, height };
};

async function fit(src, maxWidth, quality, codec) {
  if (!FIT_TYPES.has(src.mime) || !src.bytes) return null;
  if (src.mime === 'image/png') {
    const size = headerSize(src.bytes);
    if (size && size.w <= maxWidth) return null;
  }
  const picture = await src.picture();
  if (src.mime === 'image/png' && picture.width <= maxWidth) return null;
  const { width, height } = scaled(picture, maxWidth);
  const surface = src.draw(picture, width, height, src.mime === 'image/jpeg' ? '#ffffff' : null);
  const out = result(await codec.encode(surface, src.mime, quality));
  return out && out.bytes.length < 0.95 * src.bytes.length ? out : null;
}

async function asJPEG(src, maxWidth, quality, codec) {
  if (src.mime !== 'image/png' || !src.bytes) return null;
  const picture = await src.picture();
  const { width, height } = scaled(picture, maxWidth);
  const surface = src.draw(picture, width, height, null);
  // A PNG without an alpha channel or a transparency chunk is opaque as it
  // stands: reading every pixel back would only say so again.
  if (!pngWithoutAlpha(src.bytes) && !codec.opaque(surface)) return null;
  const out = result(await codec.encode(surface, 'image/jpeg', quality));
  return out && out.type === 'image/jpeg' ? out : null;
}

/**
 * A PNG, JPEG or WebP picture drawn at most `maxWidth` wide (a PNG that is
 * not wider stays as it is) and encoded in its own format at `quality`:
 * {bytes, type, ext}, or null to keep the source picture (also when the
 * result is not below 95 % of the source's size).
 */
export async function fitImage(src, maxWidth, quality, codec = defaultCodec()) {
  if (!codec) return null;
  return fit(source(src, codec), maxWidth, quality, codec);
}

/**
 * A PNG without any transparent pixel, drawn at most `maxWidth` wide, as a
 * JPEG at `quality` ({bytes, type, ext}); null when some pixel is not fully
 * opaque or it cannot be drawn.
 */
export async function opaquePNGAsJPEG(src, maxWidth, quality, codec = defaultCodec()) {
  if (!codec) return null;
  return asJPEG(source(src, codec), maxWidth, quality, codec);
}

// A store's form of a picture from its source (see `shrinkImage`).
async function shrinkFrom(from, maxWidth, quality, codec) {
  try {
    const fitted = await fit(from, maxWidth, quality, codec);
    if (from.mime === 'image/png' && from.bytes && from.bytes.length > PNG_TO_JPEG_OVER) {
      const jpeg = await asJPEG(from, maxWidth, quality, codec);
      const reference = fitted ? fitted.bytes.length : from.bytes.length;
      if (jpeg && jpeg.bytes.length < 0.9 * reference) return jpeg;
    }
    return fitted;
  } catch {
    return null;
  }
}

/**
 * A store's form of a picture ({bytes, type, ext}), or null to keep the
 * source: fitted to `maxWidth`; a PNG above 300 KB becomes a JPEG when it
 * has no transparency and the JPEG is below 90 % of the fitted (or source)
 * PNG. A picture that cannot be decoded is kept.
 */
export async function shrinkImage(src, maxWidth, quality, codec = defaultCodec()) {
  if (!codec) return null;
  return shrinkFrom(source(src, codec), maxWidth, quality, codec);
}

// The picture drawn at its own size on white as a JPEG at `quality`:
// {bytes, type, ext}. Fails when it cannot be drawn or no JPEG is written.
async function wholeJPEG(from, quality, codec) {
  const picture = await from.picture();
  const surface = from.draw(picture, picture.width, picture.height, '#ffffff');
  const out = await codec.encode(surface, 'image/jpeg', quality);
  if (out.type !== 'image/jpeg') throw new Error('no JPEG writer');
  return { bytes: out.bytes, type: 'image/jpeg', ext: 'jpg' };
}

/**
 * `shrinkImage` of one picture for several stores: a function of
 * (maxWidth, quality) that decodes the picture once for all its calls.
 * With `whole`, it gives what `toJPEG` gives at that quality instead, as
 * {bytes, type, ext} (a store's cover picture of the same source).
 */
export function shrinkerOf(src, codec = defaultCodec()) {
  const from = codec ? source(src, codec) : null;
  return async (maxWidth, quality, whole = false) => {
    if (!from) return null;
    return whole ? wholeJPEG(from, quality, codec) : shrinkFrom(from, maxWidth, quality, codec);
  };
}

/**
 * A picture in a format every reader shows, at most `maxWidth` wide: a
 * WebP (or another type the codec reads) becomes a PNG when it has
 * transparency, else a JPEG at `quality`. Null when it cannot be drawn.
 */
export async function toCorePicture(src, quality, codec = defaultCodec(), maxWidth = Infinity) {
  if (!codec) return null;
  try {
    const from = source(src, codec);
    const picture = await from.picture();
    const { width, height } = scaled(picture, Math.min(maxWidth, picture.width));
    const surface = codec.draw(picture, width, height, null);
    const type = codec.opaque(surface) ? 'image/jpeg' : 'image/png';
    const out = result(await codec.encode(surface, type, quality));
    return out && (out.type === 'image/jpeg' || out.type === 'image/png') ? out : null;
  } catch {
    return null;
  }
}

/** A picture drawn at its own size on white and encoded as a JPEG at `quality` (0.92): its bytes. */
export async function toJPEG(src, codec = defaultCodec(), quality = 0.92) {
  if (!codec) throw new Error('pictures cannot be drawn here');
  return (await wholeJPEG(source(src, codec), quality, codec)).bytes;
}

/** The pixel size of a picture ({w, h}): from its header, else by decoding it; null when unknown. */
export async function pictureSize(src, codec = defaultCodec()) {
  // The start of the data says it for most pictures: megabytes need not be decoded.
  const fromHead = dataURLHeaderSize(src);
  if (fromHead) return fromHead;
  const bytes = dataURLBytes(src);
  const known = bytes && headerSize(bytes);
  if (known) return known;
  if (!codec || !bytes) return null;
  try {
    const parts = dataURLParts(src);
    const picture = parts.mime === 'image/svg+xml' && codec.drawSVG
      ? await codec.drawSVG(src, 1)
      : await codec.decode(bytes, parts.mime);
    return picture.width > 0 && picture.height > 0 ? { w: picture.width, h: picture.height } : null;
  } catch {
    return null;
  }
}

/**
 * An SVG drawn at its own size (100 × 24 when it has none) times `scale`,
 * rounded, as a PNG data URL. Fails where SVG cannot be drawn.
 */
export async function svgToPNG(src, scale, codec = defaultCodec()) {
  if (!codec?.drawSVG) throw new Error('SVG cannot be drawn here');
  const surface = await codec.drawSVG(src, scale);
  const out = await codec.encode(surface, 'image/png', 1);
  if (out.type !== 'image/png' || sniffPicture(out.bytes) !== 'image/png') throw new Error('no PNG writer');
  return bytesToDataURL(out.bytes, 'image/png');
}
