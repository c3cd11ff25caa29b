// A map that keeps what was used most recently, within a number of entries
// and a total size: the page's memos of texts it has read, kept while the
// texts are in use.

/**
 * A map of at most `maxEntries` entries whose sizes (`sizeOf(key, value)`,
 * the key's length by default) add up to at most `maxSize`. Reading or
 * writing an entry makes it the most recent; past a bound the least recent
 * go first. The entry just written stays even when it alone is past the
 * bounds, unless `keepNewest` is false.
 */
export function recentMap({ maxEntries = Infinity, maxSize = Infinity, sizeOf = (key) => key.length, keepNewest = true } = {}) {
  const map = new Map();
  let size = 0;
  const within = () => map.size <= maxEntries && size <= maxSize;
  return {
    get(key) {
      const entry = map.get(key);
      if (!entry) return undefined;
      map.delete(key);
      map.set(key, entry);
      return entry.value;
    },
    /** Stores `value` as the most recent entry; returns it. */
    set(key, value) {
      const old = map.get(key);
      if (old) {
        map.delete(key);
        size -= old.size;
      }
      const entry = { value, size: sizeOf(key, value) };
      map.set(key, entry);
      size += entry.size;
      for (const [k, e] of map) {
        if (within() || (keepNewest && k === key)) break;
        map.delete(k);
        size -= e.size;
      }
      return value;
    },
    /** Forgets `key`. */
    delete(key) {
      const entry = map.get(key);
      if (!entry) return;
      map.delete(key);
      size -= entry.size;
    },
    get entries() { return map.size; },
    get size() { return size; },
  };
}

/**
 * `derive(text)` of each element's markup (`el.html`), kept by element
 * while its markup stays the same string: a book's chapters are asked
 * about again by every store, preview and layout, and their markup, with
 * its pictures, can run to megabytes that a memo by text would hash and
 * compare at every look-up. What is not an object is derived every time.
 */
export function elementMemo(derive) {
  const kept = new WeakMap();
  return (el) => {
    const html = String(el?.html ?? '');
    if (!el || typeof el !== 'object') return derive(html);
    let entry = kept.get(el);
    if (!entry || entry.html !== html) {
      entry = { html, value: derive(html) };
      kept.set(el, entry);
    }
    return entry.value;
  };
}
