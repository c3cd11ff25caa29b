// Saving the working copy and writing book files, over fake
// IndexedDB, a fake shell over a temporary folder and fake timers.
import '../testing/dom.js';
import { fakeShell, stampOf } from '../testing/fake-shell.js';
import { test, describe, beforeEach, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, rmSync, readdirSync, mkdirSync, writeFileSync, readFileSync } from 'node:fs';
import {
  T0, settle, advance, freshPage, endPage, bookRecord, writeBookFile, readBookFile, tempPath,
  dialogText, closeDialogs, touchFile, restartPage,
} from '../testing/desk-kit.js';
import { state, onBookChange } from '../state.js';
import { zipOf, bombStream } from '../testing/crafted.js';
import { persist } from '../book/seams.js';
import {
  idbGet, idbPut, idbAll, loadStoredBook, readQuickCopy, resetStoreForTests, startStore, storeBookRecord, writeQuickCopy, CHANNEL_NAME,
} from '../book/store.js';
import { versionsOf } from '../book/versions.js';
import {
  getSaveState, showBook, saveOnLeaving, restoreOpenBook, resetSavingForTests, startSaving, REASON_CLOSED_TAB, REASON_TAB, SAVE_FAILED,
} from './saving.js';
import {
  deskPaths, checkBookFile, checkOnFocus, deskOfferFile, knownStamp, REASON_FILE, REASON_OLDER_FILE, dirtyBooks,
  loadDeskPaths, setDeskPath, forgetDeskPath,
} from './files.js';
import { deskOpenPath, deskSave, deskSaveNow, deskSaveAs, deskTakeOpened } from './file-commands.js';
import { setDeskHooks } from './hooks.js';
import { closeThisWindow } from './boot.js';

beforeEach(() => freshPage());
afterEach(() => {
  endPage();
  closeDialogs();
});
after(() => fakeShell.cleanUp());

const writes = () => fakeShell.callsOf('fl_write');
const idbPutMeta = (key, value) => idbPut('meta', value, key);
const storedTitle = async (id) => ((await loadStoredBook(id)) || {}).title;

/** Puts a book file in the folder and opens it as the author would. */
async function openFromFile(record = bookRecord(), name = 'Salt.tessary') {
  const path = tempPath(name);
  await writeBookFile(path, record);
  const opened = deskOpenPath(path);
  await settle();
  const book = await opened;
  await settle();
  fakeShell.calls = [];
  return { path, book };
}

/** An edit through the page: the title changes and `persist` is called. */
function edit(title) {
  state.book.title = title;
  persist();
}

describe('the working copy', () => {
  test('is stored 400 ms after the last edit, with a new savedAt, a saved mark, the quick copy and a broadcast', async () => {
    await showBook(bookRecord({ title: 'Untitled' }));
    await settle();
    const heard = [];
    const other = new BroadcastChannel(CHANNEL_NAME);
    other.onmessage = (e) => heard.push(e.data);
    try {
      edit('First');
      assert.equal(getSaveState().state, 'edited');
      await advance(300);
      edit('Second');
      await advance(399);
      assert.equal(await storedTitle(state.book.id), undefined, 'each edit restarts the 400 ms');
      await advance(1);
      assert.equal(await storedTitle(state.book.id), 'Second');
      assert.equal(getSaveState().state, 'saved');
      const stored = await loadStoredBook(state.book.id);
      assert.equal(stored.savedAt, T0 + 700);
      assert.equal(await idbGet('meta', 'saved:' + state.book.id), stored.savedAt);
      assert.equal(readQuickCopy().title, 'Second');
      assert.equal(readQuickCopy().quickBase, stored.savedAt);
      assert.equal(localStorage.getItem('ombry-in-db'), '1');
      assert.ok(!('quickBase' in stored));
      await settle();
      assert.deepEqual(heard.at(-1), { id: state.book.id, savedAt: stored.savedAt });
    } finally {
      other.close();
    }
  });
});

describe('the book file', () => {
  test('is written about 2 s after the working copy, with the last stamp seen', async () => {
    const { path, book } = await openFromFile();
    const before = await knownStamp(book.id);
    assert.ok(before && before.stamp);
    edit('Salt and Lanterns, Revised');
    await advance(400);
    assert.equal(await storedTitle(book.id), 'Salt and Lanterns, Revised');
    await advance(1900);
    assert.equal(writes().length, 0, 'no write before 2 s');
    await advance(100);
    assert.equal(writes().length, 1);
    const { headers } = writes()[0];
    assert.equal(headers['x-path'], path);
    assert.equal(headers['x-expect'], before.stamp);
    assert.equal(headers['x-backup'], 'auto');
    assert.equal(headers['x-limit'], '50');
    assert.equal((await readBookFile(path)).title, 'Salt and Lanterns, Revised');
    const after = await knownStamp(book.id);
    assert.notEqual(after.stamp, before.stamp);
    assert.equal(after.savedAt, state.book.savedAt);
    assert.equal(getSaveState().state, 'saved');
  });

  test('editing on and on writes the working copy and the file only after pauses, one write at a time', async () => {
    const { path } = await openFromFile();
    let release;
    fakeShell.writeGate = () => new Promise((resolve) => { release = resolve; });
    for (let i = 0; i < 10; i++) {
      edit(`Draft ${i}`);
      await advance(200);
    }
    assert.equal(fakeShell.callsOf('fl_write').length, 0);
    await advance(2400);
    assert.equal(fakeShell.writesInFlight, 1);
    // More edits and a Save while the first write hangs: still one at a time.
    edit('Draft 10');
    const saving = deskSave('save');
    await advance(3000);
    assert.equal(fakeShell.maxWritesInFlight, 1);
    fakeShell.writeGate = null;
    release();
    await settle();
    assert.equal(await saving, true);
    assert.equal(fakeShell.maxWritesInFlight, 1);
    assert.equal((await readBookFile(path)).title, 'Draft 10');
    assert.equal(writes().at(-1).headers['x-backup'], 'save');
  });

  test('an untitled book never gets a file on its own; File › Save asks where', async () => {
    await showBook(bookRecord({ id: 'bnew00001', title: 'Untitled', savedAt: undefined }));
    edit('untitled');
    await advance(10000);
    assert.equal(fakeShell.callsOf('fl_new_path').length, 0);
    assert.equal(writes().length, 0);
    assert.ok(!existsSync(fakeShell.booksFolder));
    assert.equal(await storedTitle('bnew00001'), 'untitled', 'it is kept in the library');

    const chosen = tempPath('Chosen.tessary');
    fakeShell.pickSave.push(chosen);
    assert.equal(await deskSaveNow(), true);
    assert.equal(fakeShell.callsOf('fl_pick_save').length, 1);
    assert.deepEqual(fakeShell.callsOf('fl_pick_save')[0].args, { name: 'untitled.tessary', folder: null });
    assert.equal((await readBookFile(chosen)).title, 'untitled');
    assert.equal(deskPaths.bnew00001, chosen);
    assert.match(document.getElementById('toast').textContent, /^Saved “Chosen.tessary”. From now on Tessary saves it there by itself./);
  });

  test('a titled new book gets a file in the books folder by itself, announced once', async () => {
    await showBook(bookRecord({ id: 'bnew00002', title: 'Harbour Lights', savedAt: undefined }));
    edit('Harbour Lights');
    await advance(2400);
    assert.deepEqual(fakeShell.callsOf('fl_new_path').map((c) => c.args), [{ title: 'Harbour Lights' }]);
    const path = deskPaths.bnew00002;
    assert.equal(path, `${fakeShell.booksFolder}/Harbour Lights.tessary`);
    assert.equal((await readBookFile(path)).title, 'Harbour Lights');
    assert.equal(writes()[0].headers['x-expect'], '');
    assert.deepEqual(await idbGet('meta', 'deskPaths'), { bnew00002: path });
    await advance(400);
    const where = fakeShell.booksFolder.split('/').filter(Boolean).slice(-2).join(' › ');
    assert.equal(document.querySelector('#toast .toast-text').textContent,
      `Saved as “Harbour Lights.tessary” in ${where}. Tessary saves it there by itself as you work.`);
  });

  test('a newer file changed elsewhere is adopted, and this computer’s copy becomes a version', async () => {
    const { path, book } = await openFromFile();
    // Another computer saves a newer copy through a cloud folder.
    const theirs = { ...(await readBookFile(path)), title: 'Their Title', savedAt: T0 + 5000 };
    await writeBookFile(path, theirs);
    edit('My Title');
    state.book.elements[0].html = '<p>My own new sentence.</p>';
    persist();
    await advance(2400);
    assert.equal(state.book.title, 'Their Title');
    assert.equal(state.book.id, book.id);
    assert.equal((await readBookFile(path)).title, 'Their Title', 'the newer file is not overwritten');
    assert.equal(await storedTitle(book.id), 'Their Title');
    const versions = await versionsOf(book.id);
    const mine = versions.find((v) => v.reason === REASON_FILE);
    assert.ok(mine, 'this computer’s copy is kept');
    assert.equal(mine.title, 'My Title');
    const json = JSON.parse(await idbGet('versionData', mine.id));
    assert.equal(json.elements[0].html, '<p>My own new sentence.</p>');
    assert.match(dialogText(), /Opened the Newer Copy/);
    assert.match(dialogText(), /“Their Title” was changed in its file since this computer last saved it/);
    assert.equal(getSaveState().state, 'saved');
    // Nothing more is written over their file by itself.
    await advance(5000);
    assert.equal((await readBookFile(path)).title, 'Their Title');
    // The next edit writes on top of their copy, with its stamp.
    edit('Their Title, Continued');
    await advance(2400);
    assert.equal((await readBookFile(path)).title, 'Their Title, Continued');
  });

  test('a change of the file’s metadata only retries the write once', async () => {
    const { path, book } = await openFromFile();
    touchFile(path); // a sync tool touched it; the book inside is the same
    edit('After the Touch');
    await advance(2400);
    assert.equal(writes().length, 2, 'one refused write and one retry');
    assert.equal((await readBookFile(path)).title, 'After the Touch');
    assert.equal(state.book.title, 'After the Touch');
    assert.equal(dialogText(), '');
    assert.equal((await versionsOf(book.id)).filter((v) => v.reason === REASON_FILE).length, 0);

    // Only once: when the retry is refused too, the file is adopted and
    // this computer's copy kept, rather than trying again and again.
    fakeShell.calls = [];
    touchFile(path);
    let n = 0;
    fakeShell.writeGate = async () => {
      if (++n === 2) touchFile(path);
    };
    edit('Mine Again');
    await advance(2400);
    assert.equal(writes().length, 2);
    assert.equal((await readBookFile(path)).title, 'After the Touch');
    assert.equal(state.book.title, 'After the Touch');
    const kept = (await versionsOf(book.id)).filter((v) => v.reason === REASON_FILE);
    assert.deepEqual(kept.map((v) => v.title), ['Mine Again']);
  });

  test('a deleted file is noticed: the path is forgotten and the book stays in the library', async () => {
    const { path, book } = await openFromFile();
    rmSync(path);
    edit('Still Here');
    await advance(2400);
    assert.equal(fakeShell.callsOf('fl_exists').length, 1);
    assert.equal(writes().length, 0);
    assert.ok(!existsSync(path), 'the file is not recreated');
    assert.equal(deskPaths[book.id], undefined);
    assert.equal(state.book.fileGone, true);
    const stored = await loadStoredBook(book.id);
    assert.equal(stored.title, 'Still Here');
    assert.equal(stored.fileGone, true);
    assert.equal(getSaveState().state, 'saved');
    await advance(10000);
    assert.ok(!existsSync(path));
    assert.equal(fakeShell.callsOf('fl_new_path').length, 0);
    // File › Save now asks where.
    fakeShell.pickSave.push(null);
    await deskSaveNow();
    assert.equal(fakeShell.callsOf('fl_pick_save').length, 1);
  });

  test('a write that fails shows "failed" with the reason, and the book stays in the store', async () => {
    const { book } = await openFromFile();
    fakeShell.fail('fl_write', 'Couldn’t save /x: No space left on device');
    edit('Unwritten');
    await advance(2400);
    assert.equal(getSaveState().state, 'failed');
    assert.equal(getSaveState().detail,
      'Tessary couldn’t write “Unwritten” to its file (Couldn’t save /x: No space left on device). Your book is still kept inside Tessary.');
    assert.equal(await storedTitle(book.id), 'Unwritten');
    // The next write clears it.
    edit('Written');
    await advance(2400);
    assert.equal(getSaveState().state, 'saved');
  });

  test('Save writes at once, and mentions a backup copy only when the shell made one', async () => {
    const { path } = await openFromFile();
    edit('Saved by Hand');
    assert.equal(await deskSaveNow(), true);
    assert.equal(writes().length, 1);
    assert.equal(writes()[0].headers['x-backup'], 'save');
    assert.equal((await readBookFile(path)).title, 'Saved by Hand');
    assert.equal(document.querySelector('#toast .toast-text').textContent, 'Saved “Salt.tessary”');
    assert.ok(document.querySelector('#toast .toast-action'));

    fakeShell.makeBackups = true;
    edit('Saved Again');
    assert.equal(await deskSaveNow(), true);
    assert.equal(document.querySelector('#toast .toast-text').textContent, 'Saved “Salt.tessary”, with a backup copy');
  });

  test('Save As moves the book to the chosen file, clears fileGone, and later saves go there', async () => {
    const { path, book } = await openFromFile();
    const other = tempPath('Elsewhere/Copy.tessary');
    fakeShell.pickSave.push(other);
    state.book.fileGone = true;
    assert.equal(await deskSaveAs(), true);
    assert.deepEqual(fakeShell.callsOf('fl_pick_save')[0].args, { name: 'Salt and Lanterns.tessary', folder: fakeShell.dir });
    assert.equal(deskPaths[book.id], other);
    assert.equal(state.book.fileGone, undefined);
    edit('Moved');
    await advance(2400);
    assert.equal((await readBookFile(other)).title, 'Moved');
    assert.equal((await readBookFile(path)).title, 'Salt and Lanterns');
  });

  test('a save that reaches neither the store nor the quick copy is a failed save', async () => {
    await showBook(bookRecord());
    await resetStoreForTests({ open() { throw new Error('The disk is full'); } });
    await startStore();
    const proto = Object.getPrototypeOf(localStorage);
    const setItem = proto.setItem;
    proto.setItem = function () { throw new Error('QuotaExceededError'); };
    try {
      edit('Nowhere');
      await advance(400);
      assert.equal(getSaveState().state, 'failed');
      assert.equal(getSaveState().detail, SAVE_FAILED);
    } finally {
      proto.setItem = setItem;
    }
    // The quick copy alone is a save.
    edit('Quick Only');
    await advance(400);
    assert.equal(getSaveState().state, 'saved');
    assert.equal(readQuickCopy().title, 'Quick Only');
    assert.equal(localStorage.getItem('ombry-in-db'), '0');
  });
});

describe('the map of book files, shared by windows', () => {
  test('two windows recording their files at once both keep theirs', async () => {
    // This window loaded the map before another window recorded its own file.
    await loadDeskPaths();
    await idbPutMeta('deskPaths', { bother001: '/books/Tide.tessary' });
    await setDeskPath('bmine0001', '/books/Salt.tessary');
    assert.deepEqual(await idbGet('meta', 'deskPaths'), { bother001: '/books/Tide.tessary', bmine0001: '/books/Salt.tessary' });
    // A later reload, as when the other window announces a change, keeps this window's file.
    await loadDeskPaths();
    assert.equal(deskPaths.bmine0001, '/books/Salt.tessary');
    assert.equal(deskPaths.bother001, '/books/Tide.tessary');
    await forgetDeskPath('bmine0001');
    assert.deepEqual(await idbGet('meta', 'deskPaths'), { bother001: '/books/Tide.tessary' });
  });
});

describe('opening', () => {
  test('the same file twice gives one book', async () => {
    const path = tempPath('Twice.tessary');
    await writeBookFile(path, bookRecord({ id: undefined }));
    const first = await deskOpenPath(path);
    await settle();
    const second = await deskOpenPath(path);
    await settle();
    assert.equal(second.id, first.id);
    assert.equal((await idbAll('books')).length, 1);
    assert.deepEqual(Object.values(deskPaths), [path]);
    // One "Opened" version, not two (savedAt is left out of the signature).
    const opened = (await versionsOf(first.id)).filter((v) => v.reason === 'Opened');
    assert.equal(opened.length, 1);
  });

  test('a known file that is newer than the stored copy is taken when opened again', async () => {
    const { path, book } = await openFromFile();
    const theirs = { ...(await readBookFile(path)), title: 'Newer on Disk', savedAt: T0 + 60000 };
    await writeBookFile(path, theirs);
    await deskOpenPath(path);
    await settle();
    assert.equal(state.book.title, 'Newer on Disk');
    assert.equal(state.book.id, book.id);
    assert.equal(await storedTitle(book.id), 'Newer on Disk');
    assert.equal(document.querySelector('#toast .toast-text').textContent, 'Opened the newer copy in Salt.tessary');
    assert.equal((await knownStamp(book.id)).savedAt, T0 + 60000);
  });

  test('files named on the command line open; a backup copy is not recorded; a JSON file is told to be saved', async () => {
    const main = tempPath('Main.tessary');
    await writeBookFile(main, bookRecord({ id: undefined, title: 'Main Book' }));
    fakeShell.opened = [main];
    await deskTakeOpened();
    await settle();
    assert.equal(state.book.title, 'Main Book');
    assert.equal(deskPaths[state.book.id], main);

    const backup = tempPath('Tessary Backups/Main/Main 2026-03-10.tessary');
    mkdirSync(tempPath('Tessary Backups/Main'), { recursive: true });
    await writeBookFile(backup, bookRecord({ id: undefined, title: 'From a Backup' }));
    const fromBackup = await deskOpenPath(backup);
    await settle();
    assert.equal(deskPaths[fromBackup.id], undefined);
    assert.match(document.querySelector('#toast .toast-text').textContent, /^Opened the backup copy from Main 2026-03-10.tessary. Choose File ▸ Save As…/);

    const json = tempPath('Old.json');
    writeFileSync(json, JSON.stringify(bookRecord({ id: undefined, title: 'Old JSON' })));
    const fromJson = await deskOpenPath(json);
    await settle();
    assert.equal(deskPaths[fromJson.id], undefined);
    assert.equal(document.querySelector('#toast .toast-text').textContent, 'Opened Old.json. Choose File › Save to save it as a .tessary book.');
  });

  test('a file that is not a book says so', async () => {
    const path = tempPath('Broken.tessary');
    writeFileSync(path, 'not a zip at all');
    assert.equal(await deskOpenPath(path), null);
    assert.equal(document.querySelector('#toast .toast-text').textContent, 'Couldn’t open Broken.tessary. It isn’t a Tessary book.');
  });

  test('the window hook can take a path to a new window', async () => {
    const path = tempPath('Elsewhere.tessary');
    await writeBookFile(path, bookRecord({ id: undefined }));
    const handed = [];
    setDeskHooks({ openPathInWindow: (p) => { handed.push(p); return true; } });
    assert.equal(await deskOpenPath(path), null);
    assert.deepEqual(handed, [path]);
    assert.equal(state.book, null);
  });
});

describe('checking the file', () => {
  test('at boot a newer file is adopted; on focus only after 15 s', async () => {
    const { path, book } = await openFromFile();
    await writeBookFile(path, { ...(await readBookFile(path)), title: 'Changed Overnight', savedAt: T0 + 1000 });
    assert.equal(await checkOnFocus(), false, 'checked less than 15 s ago');
    await advance(15001);
    const adopted = checkOnFocus();
    await settle();
    assert.equal(await adopted, true);
    assert.equal(state.book.title, 'Changed Overnight');
    const kept = (await versionsOf(book.id)).filter((v) => v.reason === REASON_FILE);
    assert.equal(kept.length, 1, 'the copy it replaced is kept');
    assert.equal(kept[0].title, 'Salt and Lanterns');
  });

  test('a file that is only touched becomes the known stamp', async () => {
    const { path, book } = await openFromFile();
    touchFile(path);
    assert.equal(await checkBookFile(), false);
    assert.equal((await knownStamp(book.id)).stamp, stampOf(path));
    assert.equal(state.book.title, 'Salt and Lanterns');
  });
});

describe('leaving and starting again', () => {
  test('a window created hidden (a book window still loading) saves on hiding only once it has been seen', async () => {
    resetSavingForTests();
    const doc = Object.assign(new EventTarget(), { visibilityState: 'hidden' });
    startSaving(Object.assign(new EventTarget(), { document: doc }));
    await showBook(bookRecord());
    await settle();
    const quickBefore = readQuickCopy()?.title;
    edit('While Loading');
    doc.dispatchEvent(new Event('visibilitychange'));
    assert.equal(readQuickCopy()?.title, quickBefore, 'not left: nothing saved at once');
    doc.visibilityState = 'visible';
    doc.dispatchEvent(new Event('visibilitychange'));
    doc.visibilityState = 'hidden';
    doc.dispatchEvent(new Event('visibilitychange'));
    assert.equal(readQuickCopy().title, 'While Loading', 'seen, then hidden: saved at once');
    // The file write that follows happens in this test's folder.
    await settle();
    await advance(3000);
    await settle();
  });

  test('hiding the page saves at once, quick copy first', async () => {
    await showBook(bookRecord());
    edit('Before Leaving');
    saveOnLeaving();
    assert.equal(readQuickCopy().title, 'Before Leaving', 'the quick copy is written at once');
    await settle();
    assert.equal(await storedTitle('bsalt0001'), 'Before Leaving');
  });

  test('the quick copy wins at start-up when the store missed its changes', async () => {
    await showBook(bookRecord());
    edit('Stored');
    await advance(400);
    // The page is closed with a change only the quick copy got.
    state.book.title = 'Only in the Quick Copy';
    writeQuickCopy(state.book, state.book.savedAt);
    const record = await restoreOpenBook();
    assert.equal(record.title, 'Only in the Quick Copy');
    assert.equal(await storedTitle('bsalt0001'), 'Only in the Quick Copy');
    assert.equal(record.quickBase, undefined);
  });

  test('a quick copy overtaken by a newer store copy is kept as a version', async () => {
    await showBook(bookRecord());
    edit('Quick');
    await advance(400);
    const quick = readQuickCopy();
    quick.title = 'Closed Tab Changes';
    localStorage.setItem('ombry-project-v3', JSON.stringify(quick));
    // Another window saves later.
    const newer = { ...(await loadStoredBook('bsalt0001')), title: 'Other Window', savedAt: quick.quickBase + 5000 };
    await storeBookRecord(newer);
    const record = await restoreOpenBook();
    assert.equal(record.title, 'Other Window');
    const kept = (await versionsOf('bsalt0001')).find((v) => v.reason === REASON_CLOSED_TAB);
    assert.equal(kept.title, 'Closed Tab Changes');
  });

  test('a quick copy of a book no longer open is stored when the store missed it', async () => {
    await showBook(bookRecord({ id: 'bother001', title: 'Other' }));
    edit('Other, Stored');
    await advance(400);
    const quick = readQuickCopy();
    quick.title = 'Other, Only Quick';
    localStorage.setItem('ombry-project-v3', JSON.stringify(quick));
    await storeBookRecord(bookRecord());
    await idbPutMeta('open', { openIds: ['bsalt0001'], currentId: 'bsalt0001' });
    const record = await restoreOpenBook();
    assert.equal(record.id, 'bsalt0001');
    assert.equal(await storedTitle('bother001'), 'Other, Only Quick');
  });

  test('a book whose changes reached no storage stays open rather than being swapped away', async () => {
    await showBook(bookRecord({ title: 'Untitled' }));
    await resetStoreForTests({ open() { throw new Error('The disk is full'); } });
    await startStore();
    edit('untitled');
    state.book.elements[0].html = '<p>Words kept nowhere else.</p>';
    await advance(400);
    assert.equal(getSaveState().state, 'saved', 'the quick copy holds it');
    assert.equal(await showBook(bookRecord({ id: 'bnext0001', title: 'Next' })), false);
    assert.equal(state.book.elements[0].html, '<p>Words kept nowhere else.</p>');
    assert.match(document.querySelector('#toast .toast-text').textContent, /couldn’t save “untitled” on this computer, so it stays open/);
    assert.equal(readQuickCopy().elements[0].html, '<p>Words kept nowhere else.</p>');

    // With a title, the book gets a file, which holds it: then it may go.
    edit('Titled Now');
    await advance(400);
    assert.equal(await showBook(bookRecord({ id: 'bnext0001', title: 'Next' })), true);
    const path = Object.values(deskPaths)[0];
    assert.equal((await readBookFile(path)).elements[0].html, '<p>Words kept nowhere else.</p>');
  });

  test('a newer copy saved by another window is loaded; unsaved changes become a version', async () => {
    await showBook(bookRecord());
    edit('Mine');
    await advance(400);
    const other = new BroadcastChannel(CHANNEL_NAME);
    try {
      const newer = { ...(await loadStoredBook('bsalt0001')), title: 'From the Other Window', savedAt: Date.now() + 1000 };
      await storeBookRecord(newer);
      edit('Mine, Unsaved');
      other.postMessage({ id: 'bsalt0001', savedAt: newer.savedAt });
      await settle();
      await settle();
      assert.equal(state.book.title, 'From the Other Window');
      const kept = (await versionsOf('bsalt0001')).find((v) => v.reason === REASON_TAB);
      assert.equal(kept.title, 'Mine, Unsaved');
      assert.match(dialogText(), /was changed in another window after this one opened it/);
    } finally {
      other.close();
    }
  });

  test('closing saves and writes with the reason "close", then answers the shell', async () => {
    const { path } = await openFromFile();
    edit('Closing Time');
    await closeThisWindow();
    assert.equal(writes().at(-1).headers['x-backup'], 'close');
    assert.equal((await readBookFile(path)).title, 'Closing Time');
    assert.equal(fakeShell.closeReady, 1);
    assert.deepEqual(dirtyBooks(), []);
  });
});

describe('exports', () => {
  test('an export is written without a backup where the author chooses, and the folder is remembered', async () => {
    const { book } = await openFromFile();
    const out = tempPath('Exports/Salt.epub');
    fakeShell.pickSave.push(out);
    assert.equal(await deskOfferFile('Salt.epub', new Uint8Array([1, 2, 3])), out);
    assert.equal(writes()[0].headers['x-backup'], 'none');
    assert.deepEqual([...readFileSync(out)], [1, 2, 3]);
    assert.equal(JSON.parse(localStorage.getItem('tessary-export-folders'))[book.id], tempPath('Exports'));
    fakeShell.pickSave.push(null);
    await deskOfferFile('Salt.pdf', new Uint8Array([4]));
    assert.deepEqual(fakeShell.callsOf('fl_pick_save')[1].args, { name: 'Salt.pdf', folder: tempPath('Exports') });
    assert.ok(readdirSync(tempPath('Exports')).length === 1);
  });
});

describe('nothing typed is lost, no newer copy is overwritten', () => {
  test('steady typing is stored at most 2 s after the first edit not yet stored, and reaches the file', async () => {
    const { path, book } = await openFromFile();
    // A key every 150 ms for 12 s: never a pause of 400 ms.
    const stores = [];
    let last = '';
    for (let t = 150; t <= 12000; t += 150) {
      last = `Typed ${t}`;
      edit(last);
      await advance(150, 150);
      const stored = await storedTitle(book.id);
      if (stored !== stores.at(-1)) stores.push(stored);
    }
    assert.ok(stores.length >= 6, `the working copy was stored ${stores.length} times in 12 s`);
    const stored = await loadStoredBook(book.id);
    const behind = 12000 - Number(stored.title.replace(/\D/g, ''));
    assert.ok(behind <= 2100, `the working copy is ${behind} ms behind the typing`);
    // The file follows within its own longest wait (10 s), even while typing goes on.
    assert.ok(writes().length >= 1, 'the file was written while typing went on');
    assert.match((await readBookFile(path)).title, /^Typed \d+$/);
  });

  test('the file holds exactly what was stored, with its savedAt, never edits not yet stored', async () => {
    const { path, book } = await openFromFile();
    edit('Stored First');
    await advance(400);
    const first = await loadStoredBook(book.id);
    await advance(1900);
    // An edit the store hasn't got when the file is written.
    edit('Not Yet Stored');
    await advance(100);
    assert.equal(writes().length, 1);
    const inFile = await readBookFile(path);
    assert.equal(inFile.title, 'Stored First');
    assert.equal(inFile.savedAt, first.savedAt);
    assert.equal((await knownStamp(book.id)).savedAt, first.savedAt);
    await advance(2400);
    const second = await loadStoredBook(book.id);
    assert.equal(second.title, 'Not Yet Stored');
    const later = await readBookFile(path);
    assert.equal(later.title, 'Not Yet Stored');
    assert.equal(later.savedAt, second.savedAt);
  });

  test('killed between the write and the stamp: the next start takes the file as its own, shows the newest text and brings the file up to date', async () => {
    const { path, book } = await openFromFile();
    edit('One');
    await advance(2400);
    assert.equal((await readBookFile(path)).title, 'One');
    // The next write reaches the disk, but the program dies before it hears back…
    fakeShell.hangAfterWrite = true;
    edit('Two');
    await advance(2400);
    assert.equal((await readBookFile(path)).title, 'Two');
    // …while the author had typed on, and that reached the working copy.
    edit('Three');
    await advance(400);
    assert.equal(await storedTitle(book.id), 'Three');

    await restartPage();
    fakeShell.calls = [];
    const record = await restoreOpenBook();
    assert.equal(record.title, 'Three');
    await showBook(record);
    await settle();
    await settle();
    assert.equal(state.book.title, 'Three', 'the newest text is shown');
    assert.equal(dialogText(), '', 'no “Opened the Newer Copy”');
    assert.equal((await versionsOf(book.id)).filter((v) => v.reason === REASON_FILE).length, 0);
    assert.equal(stampOf(path), (await knownStamp(book.id)).stamp, 'the file is known as its own');
    await advance(2400);
    assert.equal((await readBookFile(path)).title, 'Three', 'the file catches up');
  });

  test('killed after the write with nothing typed since: no adoption and no message', async () => {
    const { path, book } = await openFromFile();
    fakeShell.hangAfterWrite = true;
    edit('Written, Not Heard');
    await advance(2400);
    await restartPage();
    const record = await restoreOpenBook();
    await showBook(record);
    await settle();
    assert.equal(state.book.title, 'Written, Not Heard');
    assert.equal(dialogText(), '');
    assert.equal(stampOf(path), (await knownStamp(book.id)).stamp);
  });

  test('a quick copy taken up at start-up keeps its own time rather than “now”', async () => {
    await showBook(bookRecord());
    edit('Stored');
    await advance(400);
    state.book.title = 'Only in the Quick Copy';
    writeQuickCopy(state.book, state.book.savedAt);
    const quickAt = readQuickCopy().savedAt;
    await advance(60000);
    const record = await restoreOpenBook();
    assert.equal(record.title, 'Only in the Quick Copy');
    assert.ok(record.savedAt <= quickAt + 1, 'dated when it was taken (just past the store copy)');
    assert.ok(record.savedAt < Date.now() - 50000, 'not dated now');
  });

  test('an older file this program didn’t write is kept in the history before it is written over', async () => {
    const { path, book } = await openFromFile();
    edit('Mine, Newer');
    await advance(400);
    // A copy from another computer whose clock is behind.
    await writeBookFile(path, { ...(await readBookFile(path)), title: 'Theirs, Dated Earlier', savedAt: T0 - 5000 });
    await advance(2000);
    assert.equal((await readBookFile(path)).title, 'Mine, Newer');
    assert.equal(dialogText(), '');
    const kept = (await versionsOf(book.id)).filter((v) => v.reason === REASON_OLDER_FILE);
    assert.deepEqual(kept.map((v) => v.title), ['Theirs, Dated Earlier']);
  });

  test('a newer file found while the book is swapped away is not written over', async () => {
    const { path, book } = await openFromFile();
    edit('Mine, Not Yet in the File');
    await advance(400);
    assert.deepEqual(dirtyBooks(), [book.id]);
    const theirs = { ...(await readBookFile(path)), title: 'Theirs, Newer', savedAt: Date.now() + 60000 };
    await writeBookFile(path, theirs);
    // The check reads slowly; meanwhile another book is opened.
    let release;
    fakeShell.readGate = () => new Promise((resolve) => { release = resolve; });
    const checking = checkBookFile();
    await settle();
    assert.ok(release, 'the check is reading');
    fakeShell.readGate = null;
    const swap = showBook(bookRecord({ id: 'bother001', title: 'Another Book' }));
    await settle();
    release();
    await checking;
    await swap;
    await advance(2400);
    assert.equal(state.book.id, 'bother001');
    assert.equal((await readBookFile(path)).title, 'Theirs, Newer', 'their file is not overwritten');
    assert.equal(await storedTitle(book.id), 'Theirs, Newer', 'their copy is taken');
    const kept = (await versionsOf(book.id)).filter((v) => v.reason === REASON_FILE);
    assert.deepEqual(kept.map((v) => v.title), ['Mine, Not Yet in the File']);
  });

  test('a swap writes the book before only when it has changes not yet in its file', async () => {
    const { path, book } = await openFromFile();
    edit('Written');
    await advance(2400);
    assert.equal(writes().length, 1);
    await writeBookFile(path, { ...(await readBookFile(path)), title: 'Theirs', savedAt: Date.now() + 60000 });
    await showBook(bookRecord({ id: 'bother001', title: 'Another Book' }));
    await advance(3000);
    assert.equal(writes().filter((w) => w.headers['x-path'] === path).length, 1, 'no write at the swap');
    assert.equal((await readBookFile(path)).title, 'Theirs');
    assert.equal(await storedTitle(book.id), 'Written');
  });
});

describe('hostile files', () => {
  test('a package that fails while it is shown leaves the open book and the page store as they were', async () => {
    const { book } = await openFromFile();
    const before = (await idbAll('books')).length;
    const versionsBefore = (await versionsOf(book.id)).length;
    const path = tempPath('Hostile.tessary');
    await writeBookFile(path, bookRecord({ id: undefined, title: 'Hostile' }));
    const stop = onBookChange((s) => {
      if (s.book && s.book.title === 'Hostile') throw new RangeError('Maximum call stack size exceeded');
    });
    try {
      assert.equal(await deskOpenPath(path), null);
    } finally {
      stop();
    }
    await settle();
    assert.equal(document.querySelector('#toast .toast-text').textContent, 'Couldn’t open Hostile.tessary. It isn’t a Tessary book.');
    assert.equal(state.book.id, book.id);
    assert.equal(state.book.title, 'Salt and Lanterns');
    assert.equal((await idbAll('books')).length, before);
    assert.equal((await versionsOf(book.id)).length, versionsBefore);
    assert.equal(deskPaths[book.id], tempPath('Salt.tessary'));
    assert.equal(Object.keys(deskPaths).length, 1);
  });

  test('a zip bomb in place of a book file is refused without taking the page down', async () => {
    const { path, book } = await openFromFile();
    const bomb = tempPath('Bomb.tessary');
    writeFileSync(bomb, zipOf([{ name: 'book.json', raw: bombStream(64 * 1024 * 1024), size: 1000, crc: 0 }]));
    assert.equal(await deskOpenPath(bomb), null);
    assert.equal(document.querySelector('#toast .toast-text').textContent,
      'Couldn’t open Bomb.tessary. It isn’t a Tessary book that can be opened: the part “book.json” inside it is damaged.');
    assert.equal(state.book.id, book.id);
    // The book's own file replaced by one: the check leaves the book alone.
    writeFileSync(path, readFileSync(bomb));
    touchFile(path);
    assert.equal(await checkBookFile(), false);
    assert.equal(state.book.title, 'Salt and Lanterns');
    assert.equal(dialogText(), '');
  });
});
