// Entries handed to JSZip ready-made, as its own reader hands over the
// entries of an archive it reads, so that JSZip writes them as they are:
// - deflated by the engine's own zlib where it has one (a compression
//   stream, at zlib's usual level 6, the one JSZip is given): JSZip's
//   deflate is script, several times slower, and slowest before it is
//   warm. The gzip form carries the bytes' check sum.
// - stored, with a check sum worked out eight bytes at a time: JSZip's
//   own goes a byte at a time, and a run's pictures are tens of megabytes.
// Such an entry is made with JSZip's compressed-object class and its
// methods, taken from the entries of an archive it has read (JSZip 3.10);
// where they are not there, or the stream fails, JSZip does the work.
import JSZip from './vendor/jszip.js';
import { canCompress, deflateBytes } from './print/engine/compress.js';

// Entries smaller than this are deflated by JSZip: starting a compression
// stream costs more than deflating them.
const STREAM_FROM = 8 * 1024;

// {make(method, bytes, size, crc)} once JSZip has shown its entries, or null.
let kinds;

async function readKinds() {
  try {
    const probe = new JSZip();
    probe.file('d', 'dd', { compression: 'DEFLATE' });
    probe.file('s', 's', { compression: 'STORE' });
    const read = await JSZip.loadAsync(await probe.generateAsync({ type: 'uint8array' }));
    const fields = ['compressedSize', 'uncompressedSize', 'crc32', 'compression', 'compressedContent'];
    const known = [read.files.d?._data, read.files.s?._data];
    if (!known.every((k) => k && fields.every((f) => Object.hasOwn(k, f)) && typeof k.compression?.magic === 'string')) return null;
    const [deflate, store] = known.map((k) => k.compression);
    const kind = Object.getPrototypeOf(known[0]);
    if (Object.getPrototypeOf(known[1]) !== kind) return null;
    const make = (method, data, size, crc) => Object.assign(Object.create(kind), {
      compressedSize: data.length, uncompressedSize: size, crc32: crc, compression: method, compressedContent: data,
    });
    return { deflate, store, make };
  } catch {
    return null;
  }
}

const ready = () => (kinds ||= readKinds());

// The deflated data and check sum of a gzip member of `length` bytes
// (a ten-byte header without extra fields, as compression streams write
// it); null for any other shape.
function fromGzip(gz, length) {
  if (gz.length < 18 || gz[0] !== 0x1f || gz[1] !== 0x8b || gz[2] !== 8 || gz[3] !== 0) return null;
  const view = new DataView(gz.buffer, gz.byteOffset, gz.byteLength);
  if (view.getUint32(gz.length - 4, true) !== length >>> 0) return null;
  return { data: gz.subarray(10, gz.length - 8), crc: view.getUint32(gz.length - 8, true) };
}

const utf8 = new TextEncoder();

/**
 * `data` (bytes, or text written as UTF-8) as data for a JSZip entry that
 * is deflated: an entry compressed already where the engine can deflate
 * and the bytes are not few, else the bytes for JSZip to deflate. Give the
 * entry `binary: true`.
 */
export async function deflatedForZip(data) {
  const bytes = typeof data === 'string' ? utf8.encode(data) : data;
  if (bytes.length < STREAM_FROM || !canCompress()) return bytes;
  const k = await ready();
  if (!k) return bytes;
  const gz = await deflateBytes(bytes, 'gzip').catch(() => null);
  const raw = gz && fromGzip(gz, bytes.length);
  return raw ? k.make(k.deflate, raw.data, bytes.length, raw.crc) : bytes;
}

/**
 * `bytes` as data for a JSZip entry that is stored: an entry with its
 * check sum worked out, which any number of archives can take as it is,
 * else the bytes. Give the entry `binary: true`.
 */
export async function storedForZip(bytes) {
  const k = bytes.length ? await ready() : null;
  return k ? k.make(k.store, bytes, bytes.length, crc32(bytes)) : bytes;
}

// CRC-32 (the ZIP one) eight bytes at a time: table k gives the remainder
// of a byte followed by k zero bytes.
const TABLES = (() => {
  const t = new Int32Array(8 * 256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c;
  }
  for (let k = 1; k < 8; k++) {
    for (let n = 0; n < 256; n++) t[k * 256 + n] = (t[(k - 1) * 256 + n] >>> 8) ^ t[t[(k - 1) * 256 + n] & 0xff];
  }
  return t;
})();

/** The CRC-32 of `bytes`, as the ZIP format has it (unsigned). */
export function crc32(bytes) {
  const t = TABLES;
  let c = -1;
  let i = 0;
  for (const end = bytes.length - 7; i < end; i += 8) {
    const a = c ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24));
    c = t[1792 + (a & 0xff)] ^ t[1536 + ((a >>> 8) & 0xff)] ^ t[1280 + ((a >>> 16) & 0xff)] ^ t[1024 + (a >>> 24)]
      ^ t[768 + bytes[i + 4]] ^ t[512 + bytes[i + 5]] ^ t[256 + bytes[i + 6]] ^ t[bytes[i + 7]];
  }
  for (; i < bytes.length; i++) c = t[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}
