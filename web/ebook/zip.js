// The ZIP container of an ebook, written by JSZip. An archive is a list of
// entries {path, data (text or bytes), store}, written in that order;
// `store` entries (pictures, compressed already) are not deflated again.
// In the page the archive is written in the pack worker, so the deflating
// runs beside the page rather than on it.
import JSZip from '../vendor/jszip.js';

/** The bytes of a ZIP file of `entries`, stamped with `date`. */
export function zipBytes(entries, { date = new Date() } = {}) {
  const zip = new JSZip();
  for (const e of entries) zip.file(e.path, e.data, { createFolders: false, date, compression: e.store ? 'STORE' : 'DEFLATE' });
  return zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE', compressionOptions: { level: 6 } });
}
