// The page's start: draw the screen, then open the store, restore the book
// that was open and take the books the shell holds; then the fonts.
import { renderScreen } from './desk/view.js';
import { startDesk } from './desk/boot.js';
// Imported for its seams too: packages install the fonts they carry.
import { startFonts } from './fonts/user-fonts.js';
// The real designs behind the renderer's design seam.
import './design/install.js';
// The device preview beside the editor, and the print spreads for its paperback device.
import './ebook/preview-install.js';
import './print/preview-install.js';

renderScreen();
startDesk()
  .catch(() => {})
  .then(() => startFonts())
  .catch(() => {});
