// Bytes deflated by the browser's own zlib (a compression stream), for the
// PDF writer and its worker. The bytes are written to the stream and its
// chunks read back directly: going through a Blob and a Response instead
// costs several times the compression itself on a page's few kilobytes.

/** Whether this page or worker has compression streams. */
export const canCompress = () => typeof globalThis.CompressionStream === 'function';

/**
 * `bytes` deflated in the zlib format (or in `format`, a compression
 * stream's other formats: "gzip", "deflate-raw"); resolves to the
 * compressed bytes, which own their whole buffer (a worker can hand it over).
 */
export async function deflateBytes(bytes, format = 'deflate') {
  const stream = new globalThis.CompressionStream(format);
  const writer = stream.writable.getWriter();
  const written = Promise.all([writer.write(bytes), writer.close()]);
  // A failed write also fails the reading below, which reports it.
  written.catch(() => {});
  const reader = stream.readable.getReader();
  const parts = [];
  let length = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
    length += value.length;
  }
  await written;
  const one = parts.length === 1 ? parts[0] : null;
  if (one && one.byteOffset === 0 && one.byteLength === one.buffer.byteLength) return one;
  const out = new Uint8Array(length);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}
