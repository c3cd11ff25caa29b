// Hands the print preview to the preview pane's "Print (paperback)"
// device: the pane gives an element to draw into and the reader's place;
// the print preview gives back the place it shows when another device is
// chosen.
import { setPrintPreview } from '../ebook/preview-print.js';
import { carryPrintPlace, mountPrintPreview, printPlace, printState, renderPrint, schedulePrint, setPrintShowing } from './preview.js';


let mounted = { host: null, unmount: null };

/**
 * Shows the print preview in `host`: built there on first use, the place
 * carried from the ebook device kept; laid out at once when the device is
 * chosen (the last layout stays in view meanwhile), and 500 ms after the
 * last change while it is showing.
 */
export function renderPrintInto(jump, { host, place } = {}) {
  if (host && mounted.host !== host) {
    mounted.unmount?.();
    mounted = { host, unmount: mountPrintPreview(host) };
  }
  if (place) carryPrintPlace(place);
  if (printState.showing) {
    schedulePrint(jump);
    return;
  }
  printState.showing = true;
  renderPrint(jump);
}

/** Hands the print preview to the preview pane's paperback device. */
export function installPrintPreview() {
  setPrintPreview({
    render: renderPrintInto,
    leave: () => setPrintShowing(false),
    readingPlace: () => printPlace(),
  });
}
