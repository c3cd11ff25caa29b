// Page content deflated off the page's thread by the browser's own zlib.
// Each message is one page's content; the reply is its deflated bytes, or
// `failed` when this worker cannot compress (the page then does it).
async function deflate(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

globalThis.onmessage = async ({ data }) => {
  const { id, bytes } = data;
  try {
    if (typeof CompressionStream !== 'function') throw new Error('no compression stream');
    const out = await deflate(bytes);
    globalThis.postMessage({ id, out }, [out.buffer]);
  } catch (error) {
    globalThis.postMessage({ id, failed: String(error?.message || error) });
  }
};
