// Deflating for JSZip by the engine's own zlib where it has one (a
// compression stream, at zlib's usual level 6, the one JSZip is given):
// JSZip's deflate is script, several times slower, and slowest before it
// is warm. The result is handed to JSZip compressed already, as its own
// reader hands over the entries it reads; the gzip form carries the bytes'
// check sum. Such an entry is made with JSZip's compressed-object class
// and deflate method, taken from an entry of an archive it has read
// (JSZip 3.10); where they are not there, or the stream fails, JSZip
// deflates.
import JSZip from './vendor/jszip.js';
import { canCompress, deflateBytes } from './print/engine/compress.js';

let compressedEntry;

// Entries smaller than this are left to JSZip: starting a compression
// stream costs more than deflating them.
const STREAM_FROM = 8 * 1024;

async function entryMaker() {
  try {
    const probe = new JSZip();
    probe.file('p', 'pp', { compression: 'DEFLATE' });
    const read = await JSZip.loadAsync(await probe.generateAsync({ type: 'uint8array', compression: 'DEFLATE' }));
    const known = read.files.p?._data;
    const fields = ['compressedSize', 'uncompressedSize', 'crc32', 'compression', 'compressedContent'];
    if (!known || !fields.every((f) => Object.hasOwn(known, f)) || typeof known.compression?.magic !== 'string') return null;
    const kind = Object.getPrototypeOf(known);
    const deflate = known.compression;
    return async (bytes) => {
      const gz = await deflateBytes(bytes, 'gzip').catch(() => null);
      const raw = gz && fromGzip(gz, bytes.length);
      if (!raw) return bytes;
      return Object.assign(Object.create(kind), {
        compressedSize: raw.data.length, uncompressedSize: bytes.length, crc32: raw.crc, compression: deflate, compressedContent: raw.data,
      });
    };
  } catch {
    return null;
  }
}

// The deflated data and check sum of a gzip member of `length` bytes
// (a ten-byte header without extra fields, as compression streams write
// it); null for any other shape.
function fromGzip(gz, length) {
  if (gz.length < 18 || gz[0] !== 0x1f || gz[1] !== 0x8b || gz[2] !== 8 || gz[3] !== 0) return null;
  const view = new DataView(gz.buffer, gz.byteOffset, gz.byteLength);
  if (view.getUint32(gz.length - 4, true) !== length >>> 0) return null;
  return { data: gz.subarray(10, gz.length - 8), crc: view.getUint32(gz.length - 8, true) };
}

/**
 * `bytes` as data for a JSZip entry that is deflated: an entry compressed
 * already where the engine can deflate and the bytes are not few, else
 * the bytes for JSZip to deflate. Give the entry `binary: true`.
 */
export async function deflatedForZip(bytes) {
  if (bytes.length < STREAM_FROM || !canCompress()) return bytes;
  compressedEntry ||= entryMaker();
  const make = await compressedEntry;
  return make ? make(bytes) : bytes;
}
