// Manuscripts and book files dropped onto the window are imported, as if
// chosen with File › Import…. Drops the editor or a list takes for itself
// (pictures into a chapter, elements moved) are left to them.
import { importIntoLibrary } from './manuscript.js';

const TAKEN = /\.(?:docx|tessary)$/i;

const filesOf = (e) => [...(e.dataTransfer?.files || [])].filter((f) => TAKEN.test(f.name));

/**
 * Listens on `doc` for files dropped onto the page. `handle` receives the
 * files as `{ name, bytes }` (bytes read when called) and whether one is opened.
 * Returns a function that stops listening.
 */
export function installFileDrop(doc = globalThis.document, handle = importIntoLibrary) {
  const over = (e) => {
    if (e.defaultPrevented || ![...(e.dataTransfer?.types || [])].includes('Files')) return;
    e.preventDefault();
  };
  const drop = (e) => {
    if (e.defaultPrevented) return;
    const files = filesOf(e);
    if (!files.length) return;
    e.preventDefault();
    handle(files.map((f) => ({ name: f.name, bytes: () => f.arrayBuffer().then((b) => new Uint8Array(b)) })), files.length === 1);
  };
  doc.addEventListener('dragover', over);
  doc.addEventListener('drop', drop);
  return () => {
    doc.removeEventListener('dragover', over);
    doc.removeEventListener('drop', drop);
  };
}
