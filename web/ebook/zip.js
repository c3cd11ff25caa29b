// The ZIP container of an ebook, written here rather than by JSZip: the
// browser's own deflate (CompressionStream) is many times faster than
// deflate in JavaScript, which made up much of the time of an export. An
// archive is a list of entries {path, data (text or bytes), store}, written
// in that order; `store` entries (pictures, already compressed) are not
// deflated again. Where the browser has no raw deflate stream, JSZip
// writes the same entries.
import JSZip from '../vendor/jszip.js';
import { canDeflateRaw, packEntry } from './zip-entry.js';

// MS-DOS time and date fields of a date, in local time as ZIP tools read them.
function dosDateTime(date) {
  const year = Math.min(Math.max(date.getFullYear(), 1980), 2107);
  return {
    time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
    date: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
  };
}

const MAX_ENTRIES = 0xffff;
const MAX_OFFSET = 0xffffffff;

function localHeader(r, stamp) {
  const out = new Uint8Array(30 + r.name.length);
  const v = new DataView(out.buffer);
  v.setUint32(0, 0x04034b50, true);
  v.setUint16(4, r.method ? 20 : 10, true);
  v.setUint16(6, r.utf8 ? 0x0800 : 0, true);
  v.setUint16(8, r.method, true);
  v.setUint16(10, stamp.time, true);
  v.setUint16(12, stamp.date, true);
  v.setUint32(14, r.crc, true);
  v.setUint32(18, r.data.length, true);
  v.setUint32(22, r.size, true);
  v.setUint16(26, r.name.length, true);
  // No extra field: the mimetype entry of an EPUB must have none.
  v.setUint16(28, 0, true);
  out.set(r.name, 30);
  return out;
}

function centralHeader(r, stamp, offset) {
  const out = new Uint8Array(46 + r.name.length);
  const v = new DataView(out.buffer);
  v.setUint32(0, 0x02014b50, true);
  v.setUint16(4, 20, true);
  v.setUint16(6, r.method ? 20 : 10, true);
  v.setUint16(8, r.utf8 ? 0x0800 : 0, true);
  v.setUint16(10, r.method, true);
  v.setUint16(12, stamp.time, true);
  v.setUint16(14, stamp.date, true);
  v.setUint32(16, r.crc, true);
  v.setUint32(20, r.data.length, true);
  v.setUint32(24, r.size, true);
  v.setUint16(28, r.name.length, true);
  v.setUint32(42, offset, true);
  out.set(r.name, 46);
  return out;
}

function endRecord(count, size, offset) {
  const out = new Uint8Array(22);
  const v = new DataView(out.buffer);
  v.setUint32(0, 0x06054b50, true);
  v.setUint16(8, count, true);
  v.setUint16(10, count, true);
  v.setUint32(12, size, true);
  v.setUint32(16, offset, true);
  return out;
}

async function withJSZip(entries, type) {
  const zip = new JSZip();
  for (const e of entries) zip.file(e.path, e.data, { createFolders: false, compression: e.store ? 'STORE' : 'DEFLATE' });
  return zip.generateAsync({ type: 'blob', mimeType: type, compression: 'DEFLATE', compressionOptions: { level: 6 } });
}

/**
 * A ZIP file of `entries` ({path, data, store, crc, packed}) in their
 * order, as a Blob of `type`: every entry deflated unless `store` is set or
 * deflate would not make it smaller; `crc`, when given, is the data's
 * CRC-32, and `packed`, when given, the promise of its `packEntry` made
 * ahead (in a worker). `date` stamps the entries (now by default); `jszip`
 * true writes with JSZip instead, as happens where the browser cannot
 * deflate.
 */
export async function zipBlob(entries, { type = 'application/zip', date = new Date(), jszip = !canDeflateRaw() } = {}) {
  if (jszip) return withJSZip(entries, type);
  if (entries.length > MAX_ENTRIES) throw new Error('Too many files for one archive.');
  const records = await Promise.all(entries.map((e) => e.packed || packEntry(e)));
  const stamp = dosDateTime(date);
  const parts = [];
  const central = [];
  let offset = 0;
  for (const r of records) {
    const head = localHeader(r, stamp);
    central.push(centralHeader(r, stamp, offset));
    parts.push(head, r.data);
    offset += head.length + r.data.length;
    if (offset > MAX_OFFSET) throw new Error('The archive is too large to write.');
  }
  const centralSize = central.reduce((n, c) => n + c.length, 0);
  return new Blob([...parts, ...central, endRecord(records.length, centralSize, offset)], { type });
}
