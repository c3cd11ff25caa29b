// The ZIP container of an ebook, written by JSZip. An archive is a list of
// entries {path, data (text or bytes), store}, written in that order;
// `store` entries (pictures, compressed already) are not deflated again.
// In the page the archive is written in the pack worker, so the deflating
// runs beside the page rather than on it.
import JSZip from '../vendor/jszip.js';
import { deflatedForZip, storedForZip } from '../zip-entries.js';

const OPTIONS = { type: 'uint8array', compression: 'DEFLATE', compressionOptions: { level: 6 } };

const utf8 = new TextEncoder();

// The entry's data as JSZip is given it: text as its UTF-8 bytes, made by
// the engine (JSZip's own encoder is script, and slow on a book's megabyte
// of text before it is warm), made ready for writing where it can be.
async function dataOf(e) {
  const data = typeof e.data === 'string' ? utf8.encode(e.data) : e.data;
  return e.store ? storedForZip(data) : deflatedForZip(data);
}

function add(zip, e, data, date) {
  zip.file(e.path, data, { createFolders: false, binary: true, date, compression: e.store ? 'STORE' : 'DEFLATE' });
}

/** The bytes of a ZIP file of `entries`, stamped with `date`. */
export async function zipBytes(entries, { date = new Date() } = {}) {
  const data = await Promise.all(entries.map(dataOf));
  const zip = new JSZip();
  entries.forEach((e, i) => add(zip, e, data[i], date));
  return zip.generateAsync(OPTIONS);
}

/**
 * The bytes of a ZIP file of `items`, in order: entries as for `zipBytes`,
 * and parts ({part}: the bytes, or a promise of them, of a ZIP file that
 * `zipBytes` wrote of deflated entries only, with the same `date`), and
 * stored entries made before ({path, stored}: what `storedForZip` made of
 * its bytes, or a promise of it). These are taken over as they are, not
 * deflated or read again, so an archive's text can be deflated while the
 * rest of it is still being made, and a picture several archives share
 * has its check sum worked out once. The same bytes as `zipBytes` of all
 * the entries.
 */
export async function zipJoin(items, { date = new Date() } = {}) {
  const data = await Promise.all(items.map((item) => ('part' in item ? null : 'stored' in item ? item.stored : dataOf(item))));
  const zip = new JSZip();
  for (const [i, item] of items.entries()) {
    // JSZip keeps the compressed data of entries it reads, and writes them
    // again as they are when the compression is the same.
    if ('part' in item) await zip.loadAsync(await item.part);
    else add(zip, { path: item.path, store: 'stored' in item || item.store }, data[i], date);
  }
  return zip.generateAsync(OPTIONS);
}
