// Runs the mammoth stage away from the page's thread: one package in, its
// HTML (or the error) out.
import { mammothHTML } from './mammoth-run.js';

self.onmessage = async (event) => {
  const { bytes, styleMap } = event.data;
  try {
    self.postMessage({ html: await mammothHTML(bytes, styleMap) });
  } catch (err) {
    self.postMessage({ error: String(err?.message || err) });
  }
};
