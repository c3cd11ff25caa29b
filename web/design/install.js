// Connects the designs to the book renderer at start-up: the renderer then
// reads the book's real design, modifications and drop cap ink instead of
// its stand-ins.
import { setStyleSeams } from '../render/style-seam.js';
import { setSeams } from '../book/seams.js';
import { baseStyle, currentStyle, styleMods } from './designs.js';
import { FIRST_STYLE } from './styles.js';
import { dropInkOf } from './stylesheet-fonts.js';

/** Installs the designs' functions in the renderer's and the book record's seams. */
export function installDesigns() {
  setStyleSeams({
    currentStyle: () => currentStyle(),
    baseStyle: () => baseStyle(),
    styleMods: () => styleMods(),
    dropInk: (style) => dropInkOf(style),
  });
  setSeams({ firstDesign: () => FIRST_STYLE.id });
}

