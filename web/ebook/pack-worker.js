// Export work that needs no page, done beside it: archive entries deflated
// and fonts cut down by HarfBuzz, while the page lays out and analyses the
// book. The subsetter is compiled and run once on a face as soon as the
// page sends one, so that its first real use finds it ready.
import { packEntry } from './zip-entry.js';
import { hbSubset, subsetFont } from './subset.js';

// Enough characters to run every step of a subset.
const WARM_CODEPOINTS = Array.from({ length: 95 }, (_, i) => 32 + i);

async function answer(data) {
  switch (data.op) {
    case 'pack': {
      const record = await packEntry(data.entry);
      return [record, [record.name.buffer, record.data.buffer]];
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
