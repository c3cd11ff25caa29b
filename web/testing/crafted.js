// Crafted book packages for tests: ZIP archives written byte by byte, so
// that sizes and checksums can say what the test wants (a lie, a damage),
// and deflate streams that inflate to far more than they take (a zip bomb).
// Node only.
import { deflateRawSync, constants } from 'node:zlib';

/** CRC-32 of bytes (unsigned). */
export function crcOf(bytes) {
  let c = ~0;
  for (let i = 0; i < bytes.length; i++) {
    c ^= bytes[i];
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

/** Each entry's body (its bytes as the archive holds them), by name, read from the local headers in order. */
export function entryBodies(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const out = {};
  for (let at = 0; at + 30 <= bytes.length && view.getUint32(at, true) === 0x04034b50;) {
    const size = view.getUint32(at + 18, true);
    const nameLength = view.getUint16(at + 26, true);
    const start = at + 30 + nameLength + view.getUint16(at + 28, true);
    out[new TextDecoder().decode(bytes.subarray(at + 30, at + 30 + nameLength))] = bytes.subarray(start, start + size);
    at = start + size;
  }
  return out;
}

/**
 * A ZIP archive of `entries`, each { name, data (Uint8Array or text),
 * deflate (bool), or raw: the compressed bytes as they stand, and the
 * fields to lie with: size (stated inflated size), crc }.
 */
export function zipOf(entries) {
  const parts = [];
  const central = [];
  let offset = 0;
  for (const e of entries) {
    const data = typeof e.data === 'string' ? Buffer.from(e.data, 'utf8') : Buffer.from(e.data || []);
    const body = e.raw ? Buffer.from(e.raw) : e.deflate ? deflateRawSync(data) : data;
    const method = e.raw || e.deflate ? 8 : 0;
    const crc = e.crc !== undefined ? e.crc : crcOf(data);
    const size = e.size !== undefined ? e.size : data.length;
    const name = Buffer.from(e.name, 'utf8');
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(0x0800, 6);
    local.writeUInt16LE(method, 8);
    local.writeUInt32LE(crc >>> 0, 14);
    local.writeUInt32LE(body.length, 18);
    local.writeUInt32LE(size >>> 0, 22);
    local.writeUInt16LE(name.length, 26);
    parts.push(local, name, body);
    const dir = Buffer.alloc(46);
    dir.writeUInt32LE(0x02014b50, 0);
    dir.writeUInt16LE(20, 4);
    dir.writeUInt16LE(20, 6);
    dir.writeUInt16LE(0x0800, 8);
    dir.writeUInt16LE(method, 10);
    dir.writeUInt32LE(crc >>> 0, 16);
    dir.writeUInt32LE(body.length, 20);
    dir.writeUInt32LE(size >>> 0, 24);
    dir.writeUInt16LE(name.length, 28);
    dir.writeUInt32LE(offset, 42);
    central.push(dir, name);
    offset += local.length + name.length + body.length;
  }
  const dirBytes = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(dirBytes.length, 12);
  end.writeUInt32LE(offset, 16);
  return new Uint8Array(Buffer.concat([...parts, dirBytes, end]));
}

/**
 * A raw deflate stream that inflates to `total` bytes of "{" … (any byte),
 * made of one compressed megabyte repeated: about a thousandth of its
 * inflated size, built in a moment however large.
 */
export function bombStream(total, fill = 0x20) {
  const MB = 1024 * 1024;
  const block = deflateRawSync(Buffer.alloc(MB, fill), { finishFlush: constants.Z_SYNC_FLUSH });
  const whole = Math.floor(total / MB);
  const rest = total - whole * MB;
  const pieces = new Array(whole).fill(block);
  if (rest) pieces.push(deflateRawSync(Buffer.alloc(rest, fill), { finishFlush: constants.Z_SYNC_FLUSH }));
  // A final empty block with fixed codes ends the stream.
  pieces.push(Buffer.from([0x03, 0x00]));
  return Buffer.concat(pieces);
}

/** The usual two entries of a book package for `record`, stated truly. */
export function bookEntries(record, header = { format: 'tessary', version: 1, savedAt: new Date().toISOString() }) {
  return [
    { name: 'tessary.json', data: JSON.stringify(header, null, 2), deflate: true },
    { name: 'book.json', data: JSON.stringify(record), deflate: true },
  ];
}
