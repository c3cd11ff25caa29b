// The interim book screen: the title-bar save state, the failure banner with
// Save As and Retry, and an edit through the Rename dialog; and the seams
// later Parts fill (library index, window marks).
import '../testing/dom.js';
import { fakeShell } from '../testing/fake-shell.js';
import { test, beforeEach, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { settle, advance, freshPage, endPage, bookRecord, writeBookFile, tempPath, closeDialogs } from '../testing/desk-kit.js';
import { state } from '../state.js';
import { persist, setSeams } from '../book/seams.js';
import { SCREEN_SEAMS } from '../editor/screen.js';
import { loadStoredBook, storeBookRecord, idbPut } from '../book/store.js';
import { renderScreen, saveStatus } from './view.js';
import { showBook, setSaveState, getSaveState } from './saving.js';
import { deskOpenPath } from './file-commands.js';
import { setDeskHooks } from './hooks.js';
import { REOPEN_AFTER, startDesk } from './boot.js';

beforeEach(async () => {
  await freshPage();
  // Renaming redraws the writing screen, as in the page.
  setSeams(SCREEN_SEAMS);
  document.body.innerHTML = '<div id="app"></div>';
});
afterEach(() => {
  endPage();
  closeDialogs();
});
after(() => fakeShell.cleanUp());

const status = () => document.getElementById('save-state');

test('the title bar tells where the book is saved', async () => {
  await showBook(bookRecord({ title: 'No File Yet' }));
  await settle();
  assert.equal(status().textContent, 'Not saved to a file yet');
  assert.match(status().title, /File › Save/);
  state.book.title = 'No File Yet!';
  persist();
  assert.equal(status().textContent, 'Edited');

  const path = tempPath('Shown.tessary');
  await writeBookFile(path, bookRecord({ id: undefined, title: 'Shown' }));
  await deskOpenPath(path);
  await settle();
  assert.equal(document.getElementById('book-title').textContent, 'Shown');
  assert.equal(status().textContent, 'Saved ✓');
  assert.equal(status().title, `Saved in ${path}`);
  assert.equal(saveStatus(state.book, { state: 'saving' }).text, 'Saving…');
});

test('a failed save shows the banner; Retry saves again and writes the file', async () => {
  const path = tempPath('Retry.tessary');
  await writeBookFile(path, bookRecord({ id: undefined, title: 'Retry Me' }));
  await deskOpenPath(path);
  await settle();
  const banner = document.getElementById('save-banner');
  assert.equal(banner.hidden, true);
  setSaveState('failed', 'Tessary couldn’t write “Retry Me” to its file (disk full). Your book is still kept inside Tessary.');
  assert.equal(banner.hidden, false);
  assert.equal(banner.querySelector('.save-banner-text').textContent,
    'Tessary couldn’t write “Retry Me” to its file (disk full). Your book is still kept inside Tessary.');
  assert.equal(status().textContent, 'Not saved');
  fakeShell.calls = [];
  banner.querySelector('[data-act="retry"]').click();
  await settle();
  assert.equal(fakeShell.callsOf('fl_write').length, 1);
  assert.equal(fakeShell.callsOf('fl_write')[0].headers['x-backup'], 'save');
  assert.equal(getSaveState().state, 'saved');
  assert.equal(banner.hidden, true);
});

test('renaming through the dialog is an edit that is saved 400 ms later', async () => {
  await showBook(bookRecord());
  renderScreen();
  document.querySelector('[data-act="rename"]').click();
  await settle();
  document.querySelector('.dialog-field').value = '  A New Name ';
  document.querySelector('.dialog button.primary').click();
  await settle();
  assert.equal(document.getElementById('book-title').textContent, 'A New Name');
  assert.equal(status().textContent, 'Edited');
  await advance(400);
  assert.equal((await loadStoredBook(state.book.id)).title, 'A New Name');
  assert.equal(status().textContent, 'Not saved to a file yet');
});

test('the library index and window marks are told through their seams', async () => {
  const told = [];
  setDeskHooks({
    touchIndex: (book) => told.push(['index', book.title]),
    markWindow: (id) => told.push(['mark', id]),
    unmarkWindow: (id) => told.push(['unmark', id]),
    bookStored: (book) => told.push(['stored', book.id]),
  });
  await showBook(bookRecord());
  state.book.title = 'Touched';
  persist();
  await advance(400);
  await showBook(bookRecord({ id: 'bsecond01', title: 'Second' }));
  await settle();
  assert.deepEqual(told, [['mark', 'bsalt0001'], ['index', 'Touched'], ['unmark', 'bsalt0001'], ['mark', 'bsecond01']]);
  // A failing seam never stops a save.
  setDeskHooks({ touchIndex: () => { throw new Error('library broken'); } });
  state.book.title = 'Still Saved';
  persist();
  await advance(400);
  assert.equal((await loadStoredBook('bsecond01')).title, 'Still Saved');
});

test('“Saved ✓” shows only once the file write has answered', async () => {
  const path = tempPath('Slow.tessary');
  await writeBookFile(path, bookRecord({ id: undefined, title: 'Slow' }));
  await deskOpenPath(path);
  await settle();
  let release = null;
  fakeShell.writeGate = () => new Promise((resolve) => { release = resolve; });
  state.book.title = 'Slow, Edited';
  persist();
  await advance(400);
  assert.equal(getSaveState().state, 'saved', 'the working copy is stored');
  assert.equal(status().textContent, 'Saving…', 'but the file is not written yet');
  await advance(2000);
  assert.ok(release, 'the write was sent');
  assert.equal(status().textContent, 'Saving…');
  release();
  await settle();
  assert.equal(status().textContent, 'Saved ✓');
  assert.equal(status().title, `Saved in ${path}`);
});

// The program's first window is the library's: the book that was open comes
// back in a window of its own, asked for once the start has decided.
test('at start-up a neutral loading state shows until the window has decided, and the book that was open is asked back in its own window', async () => {
  const book = bookRecord({ title: 'Back Again' });
  await storeBookRecord(book);
  await idbPut('meta', { openIds: [book.id], currentId: book.id }, 'open');
  renderScreen();
  const starting = startDesk();
  const app = document.getElementById('app');
  assert.doesNotMatch(app.textContent, /Open a book to start/);
  assert.match(app.textContent, /Loading…/);
  assert.equal(app.querySelector('[data-act="open"]'), null);
  await advance(REOPEN_AFTER + 200);
  await starting;
  await settle();
  assert.doesNotMatch(app.textContent, /Loading…/);
  const asked = fakeShell.callsOf('fl_open_window').map((c) => JSON.parse(c.args.setup).book);
  assert.deepEqual(asked, [book.id]);
});
