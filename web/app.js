// The page's start: draw the screen, then open the store, restore the book
// that was open and take the books the shell holds.
import { renderDesk } from './desk/view.js';
import { startDesk } from './desk/boot.js';

renderDesk();
startDesk();
