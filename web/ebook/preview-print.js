// Where the "Print (paperback)" device hands the preview pane over to the
// print preview. The print side installs itself here; until it does, the
// device is listed and the pane says the print preview is not there yet.

/** What the pane says while no print preview is installed. */
export const PRINT_NOT_READY = 'The print preview is not available yet.';

const NONE = null;
let installed = NONE;

/**
 * Installs the print preview. `render(jump, {host, place})` is called
 * whenever the pane is refreshed while the print device is shown (after
 * every change, 60 ms after the last): it draws the spreads into `host` (an
 * element of the pane), turning to the selected element with `jump`;
 * `place` ({index, fraction} of the ebook page the reader saw) is given on
 * the first call after switching to print, and null afterwards. `leave()`
 * is called when another device is chosen; `readingPlace()`, when given,
 * returns the place of the spread shown, carried to the ebook device
 * chosen next. `render` and `leave` are required.
 */
export function setPrintPreview(impl) {
  if (!impl || typeof impl.render !== 'function' || typeof impl.leave !== 'function') {
    throw new Error('The print preview needs render and leave');
  }
  installed = impl;
}

/** Takes the print preview out again (for tests). */
export function resetPrintPreview() {
  installed = NONE;
}

/** The installed print preview, or null. */
export function printPreview() {
  return installed;
}
