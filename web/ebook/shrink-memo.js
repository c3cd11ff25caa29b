// Shrunk pictures kept between EPUB builds, so that the stores of one export
// run that size a picture alike draw it once. The memo is bounded by the
// bytes it holds (the source data URLs and the shrunk files), not by their
// number: a window open all day, whose author swaps pictures of several
// megabytes, keeps only the most recently used.
import { shrinkImage } from './pictures.js';

/** The most a memo holds, source texts and shrunk files together. */
export const SHRUNK_MEMO_BYTES = 64 * 1024 * 1024;

/**
 * A memo of `shrink(src, width, quality, codec)` results (promises), by
 * source, width and quality, holding at most `limit` bytes: each source
 * counts its length, each shrunk file its bytes once it is made. The least
 * recently used sources are dropped first. `held` and `sources` tell what
 * it holds.
 */
export function shrinkMemo(limit = SHRUNK_MEMO_BYTES, shrink = shrinkImage) {
  const bySource = new Map();
  let held = 0;
  const trim = () => {
    for (const [src, entry] of bySource) {
      if (held <= limit) break;
      bySource.delete(src);
      held -= entry.bytes;
    }
  };
  function get(src, width, quality, codec) {
    const key = `${width}|${quality}`;
    let entry = bySource.get(src);
    if (entry) bySource.delete(src);
    else {
      entry = { sizes: new Map(), bytes: src.length };
      held += entry.bytes;
    }
    bySource.set(src, entry);
    let made = entry.sizes.get(key);
    if (!made) {
      made = shrink(src, width, quality, codec);
      entry.sizes.set(key, made);
      Promise.resolve(made).then((out) => {
        // A source dropped while it was being drawn no longer counts.
        if (!out?.bytes?.length || bySource.get(src) !== entry) return;
        entry.bytes += out.bytes.length;
        held += out.bytes.length;
        trim();
      }, () => {});
    }
    trim();
    return made;
  }
  return {
    get,
    get held() { return held; },
    get sources() { return bySource.size; },
  };
}
