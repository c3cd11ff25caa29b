// Export work that needs no page, done beside it: the archive written by
// JSZip, and fonts cut down by HarfBuzz while the page lays out and
// analyses the book. The subsetter is compiled and run once on a face as soon as the
// page sends one, so that its first real use finds it ready.
import { zipBytes } from './zip.js';
import { hbSubset, subsetFont } from './subset.js';

// Enough characters to run every step of a subset.
const WARM_CODEPOINTS = Array.from({ length: 95 }, (_, i) => 32 + i);

async function answer(data) {
  switch (data.op) {
    case 'zip': {
      const bytes = await zipBytes(data.entries, { date: new Date(data.date) });
      return [bytes, [bytes.buffer]];
    }
    case 'subset': {
      const out = await subsetFont(data.bytes, data.codepoints, data.features);
      return [out, out ? [out.buffer] : []];
    }
    case 'warm':
      await hbSubset();
      if (data.bytes) await subsetFont(data.bytes, WARM_CODEPOINTS, []);
      return [true, []];
    default:
      throw new Error(`no such work: ${data.op}`);
  }
}

globalThis.onmessage = async ({ data }) => {
  try {
    const [out, transfer] = await answer(data);
    globalThis.postMessage({ id: data.id, out }, transfer);
  } catch (error) {
    globalThis.postMessage({ id: data.id, failed: String(error?.message || error) });
  }
};
