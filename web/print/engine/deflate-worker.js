// Page content deflated off the page's thread by the browser's own zlib.
// Each message is one page's content; the reply is its deflated bytes, or
// `failed` when this worker cannot compress (the page then does it).
import { canCompress, deflateBytes } from './compress.js';

globalThis.onmessage = async ({ data }) => {
  const { id, bytes } = data;
  try {
    if (!canCompress()) throw new Error('no compression stream');
    const out = await deflateBytes(bytes);
    globalThis.postMessage({ id, out }, [out.buffer]);
  } catch (error) {
    globalThis.postMessage({ id, failed: String(error?.message || error) });
  }
};
