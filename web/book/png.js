// A small PNG writer for black-and-white pictures drawn by the page (QR
// codes). Synchronous and without a canvas, so it works the same while the
// block reader runs in the page, in a worker or in node.

const LEN_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258];
const LEN_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
const DIST_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577];
const DIST_EXTRA = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13];

function lastAtMost(table, value) {
  let i = table.length - 1;
  while (table[i] > value) i--;
  return i;
}

// Deflate with the fixed Huffman codes. Matches are looked for only one byte
// back and one row back: that is where a picture made of squares repeats.
function deflate(data, stride) {
  const out = [];
  let buf = 0;
  let count = 0;
  const bits = (value, n) => {
    buf |= value << count;
    count += n;
    while (count >= 8) {
      out.push(buf & 255);
      buf >>>= 8;
      count -= 8;
    }
  };
  const code = (value, n) => {
    let rev = 0;
    for (let i = 0; i < n; i++) rev = (rev << 1) | ((value >> i) & 1);
    bits(rev, n);
  };
  const symbol = (v) => {
    if (v < 144) code(0x30 + v, 8);
    else if (v < 256) code(0x190 + v - 144, 9);
    else if (v < 280) code(v - 256, 7);
    else code(0xc0 + v - 280, 8);
  };
  bits(1, 1);
  bits(1, 2);
  const n = data.length;
  for (let i = 0; i < n;) {
    let bestLen = 0;
    let bestDist = 0;
    for (const d of [1, stride]) {
      if (d > i) continue;
      let len = 0;
      while (len < 258 && i + len < n && data[i + len] === data[i + len - d]) len++;
      if (len > bestLen) {
        bestLen = len;
        bestDist = d;
      }
    }
    if (bestLen >= 3) {
      const li = lastAtMost(LEN_BASE, bestLen);
      symbol(257 + li);
      bits(bestLen - LEN_BASE[li], LEN_EXTRA[li]);
      const di = lastAtMost(DIST_BASE, bestDist);
      code(di, 5);
      bits(bestDist - DIST_BASE[di], DIST_EXTRA[di]);
      i += bestLen;
    } else {
      symbol(data[i]);
      i++;
    }
  }
  symbol(256);
  if (count > 0) out.push(buf & 255);
  return out;
}

function adler32(data) {
  let a = 1;
  let b = 0;
  for (const byte of data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return ((b << 16) | a) >>> 0;
}

let crcTable = null;
function crc32(bytes) {
  if (!crcTable) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
  }
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

const u32 = (v) => [(v >>> 24) & 255, (v >>> 16) & 255, (v >>> 8) & 255, v & 255];

function chunk(type, data) {
  const body = [...type].map((c) => c.charCodeAt(0)).concat(data);
  return [...u32(data.length), ...body, ...u32(crc32(body))];
}

/**
 * A one-bit greyscale PNG of `width` × `height` pixels, black where
 * `dark(x, y)` is true and white elsewhere, as bytes.
 */
export function bilevelPNG(width, height, dark) {
  const stride = Math.ceil(width / 8) + 1;
  const raw = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const row = y * stride;
    raw[row] = 0;
    for (let byte = 0; byte < stride - 1; byte++) {
      let v = 0;
      for (let bit = 0; bit < 8; bit++) {
        const x = byte * 8 + bit;
        const white = x >= width || !dark(x, y);
        v = (v << 1) | (white ? 1 : 0);
      }
      raw[row + 1 + byte] = v;
    }
  }
  const zlib = [0x78, 0x01, ...deflate(raw, stride), ...u32(adler32(raw))];
  const header = [...u32(width), ...u32(height), 1, 0, 0, 0, 0];
  return new Uint8Array([
    137, 80, 78, 71, 13, 10, 26, 10,
    ...chunk('IHDR', header),
    ...chunk('IDAT', zlib),
    ...chunk('IEND', []),
  ]);
}

/** Bytes as a data URL of the given type. */
export function dataURL(bytes, type) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return `data:${type};base64,${btoa(binary)}`;
}
