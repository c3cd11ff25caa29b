// One entry of a ZIP file made ready to be written: deflated by the
// browser's own zlib and its CRC worked out. A module of its own, without
// JSZip, so that a worker can do this while the page does other work.
import { crc32 } from './crc32.js';

const encoder = new TextEncoder();

/** Whether the browser can deflate without a zlib header (CompressionStream "deflate-raw"). */
export function canDeflateRaw() {
  try {
    return typeof globalThis.CompressionStream === 'function' && Boolean(new globalThis.CompressionStream('deflate-raw'));
  } catch {
    return false;
  }
}

// Raw deflate (the browser's zlib at its default level, 6) of some bytes.
async function deflateRaw(bytes) {
  const stream = new globalThis.CompressionStream('deflate-raw');
  const writer = stream.writable.getWriter();
  writer.write(bytes).catch(() => {});
  writer.close().catch(() => {});
  return new Uint8Array(await new Response(stream.readable).arrayBuffer());
}

/**
 * An archive entry ({path, data, store, crc}) made ready to be written: its
 * name and data as bytes, deflated unless `store` is set or deflate would
 * not make it smaller, its CRC-32 (`crc` when given) and sizes.
 */
export async function packEntry(entry) {
  const name = encoder.encode(entry.path);
  const raw = typeof entry.data === 'string' ? encoder.encode(entry.data) : entry.data;
  let data = raw;
  let method = 0;
  if (!entry.store && raw.length) {
    const packed = await deflateRaw(raw);
    // Deflate that does not help is not worth a reader's time either.
    if (packed.length < raw.length) {
      data = packed;
      method = 8;
    }
  }
  // A CRC worked out beside the picture is taken as it is.
  const crc = Number.isInteger(entry.crc) ? entry.crc : crc32(raw);
  return { name, utf8: /[^\x20-\x7e]/.test(entry.path), crc, size: raw.length, data, method };
}
