// Shrunk pictures kept between EPUB builds, so that the stores of one export
// run that size a picture alike draw it once. The memo is bounded by the
// bytes it holds (the source data URLs and the shrunk files), not by their
// number: a window open all day, whose author swaps pictures of several
// megabytes, keeps only the most recently used.
import { shrinkImage } from './pictures.js';
import { pictureMap } from './data-url.js';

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
  // Each source's entry, found by its address (see `pictureMap`); the
  // entries in the order of their last use, least recent first.
  const bySource = pictureMap();
  const recent = new Set();
  let held = 0;
  const trim = () => {
    for (const entry of recent) {
      if (held <= limit) break;
      recent.delete(entry);
      bySource.delete(entry.src);
      held -= entry.bytes;
    }
  };
  function get(src, width, quality, codec) {
    const key = `${width}|${quality}`;
    let entry = bySource.get(src);
    if (entry) recent.delete(entry);
    else {
      entry = { src, sizes: new Map(), bytes: src.length };
      bySource.set(src, entry);
      held += entry.bytes;
    }
    recent.add(entry);
    let made = entry.sizes.get(key);
    if (!made) {
      made = shrink(src, width, quality, codec);
      entry.sizes.set(key, made);
      Promise.resolve(made).then((out) => {
        // A source dropped while it was being drawn no longer counts.
        if (!out?.bytes?.length || !recent.has(entry)) return;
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
    get sources() { return recent.size; },
  };
}
