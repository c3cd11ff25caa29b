// The page's start. Every seam is installed first (assemble.js); then, in
// this order: the screen is drawn; the author's fonts and the catalogue
// are loaded (a book opened, restored or written before them would lose
// its own fonts, and a package font could take an installed font's id);
// the library's entries are read; the desk restores the book that was
// open and takes the files the program was started with; a first start
// with nothing in the library (and no book handed to a window of its own)
// shows the sample book, and a start without a book to show shows the
// library. Books the index lost are found again.
import { assemble } from './assemble.js';
import { renderScreen } from './desk/view.js';
import { startShortcuts } from './desk/menu-bar.js';
import { startDesk } from './desk/boot.js';
import { windowsOpened } from './desk/windows.js';
import { startFonts } from './fonts/user-fonts.js';
import { loadIndex, recoverLostBooks, recoveredText } from './library/index.js';
import { showFirstBook } from './library/new-book.js';
import { openHome } from './library/home.js';
import { state } from './state.js';
import { toast } from './look/toast.js';
import { installFileDrop } from './import/drop.js';

assemble();
renderScreen();
startShortcuts();
// Book files and manuscripts dropped on the window come in as books.
installFileDrop();

const step = (fn) => () => Promise.resolve().then(fn).catch(() => {});

Promise.resolve()
  .then(step(() => startFonts()))
  .then(step(() => loadIndex()))
  .then(step(() => startDesk()))
  .then(step(() => (windowsOpened() ? null : showFirstBook())))
  .then(step(() => {
    // Without a book to show again, the window shows the library.
    if (!state.book) openHome();
  }))
  .then(step(() => new Promise((resolve) => setTimeout(resolve, 1200))))
  .then(step(async () => {
    const found = await recoverLostBooks();
    if (found) toast(recoveredText(found));
  }));
