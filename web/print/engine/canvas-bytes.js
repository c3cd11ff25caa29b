// A canvas as the bytes of a picture file: shared by the picture, background
// and PDF stages, so none of them needs another to encode.

/** A canvas encoded as PNG or JPEG bytes. */
export async function encodeCanvas(canvas, type, quality) {
  const blob = await new Promise((resolve, reject) => {
    canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('A picture couldn’t be encoded.'))), type, quality);
  });
  return new Uint8Array(await blob.arrayBuffer());
}
