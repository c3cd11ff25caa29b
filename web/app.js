// The page's start: draw the screen, then take the books the shell holds.
import { renderDesk } from './desk/view.js';
import { startDesk } from './desk/files.js';

renderDesk();
startDesk();
