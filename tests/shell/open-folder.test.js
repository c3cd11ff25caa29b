// The library's Open › A Folder of Books… in the real program: the native
// folder dialog is answered on the virtual display, the shell lists the
// folder (a Scrivener project as one item, hidden and lock files left out)
// and every book in it comes into the library; notes stay out. The bonus
// shelves turned on from a book window's View menu show in the library window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startMachine } from './harness.js';
import { answerFolderDialog, visibleWindows } from './native-dialog.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let machine;
let folder;

const chapter = (n, line) => `# Chapter ${n}\n\n${`${line} `.repeat(40)}\n\n`;

before(async () => {
  machine = await startMachine();
  folder = join(machine.home, 'Documents', 'Harbour Books');
  // The dialog starts in the books folder (the home's, without a Documents
  // folder set up), which a first start has not made yet; elsewhere it
  // starts in Recent, where its Select button stays off.
  mkdirSync(join(machine.home, 'Tessary Books'), { recursive: true });
  const files = {
    'Salt Road.md': chapter(1, 'The gulls wheeled over the harbour while the boats came in.') + chapter(2, 'Stalls of saffron and rope lined the quay.'),
    'notes.txt': 'Remember: the ferry runs at six.',
    'Research/places.md': chapter(1, 'Harbours of the north coast, with their tides and lights.'),
    'cover.jpg': 'not a picture',
    '.draft.md': chapter(1, 'A hidden file.'),
    'Lanterns.scriv/Lanterns.scrivx': '<ScrivenerProject><Binder><BinderItem UUID="D" Type="DraftFolder"><Title>Draft</Title><Children>'
      + '<BinderItem UUID="C" Type="Folder"><Title>Low Water</Title><Children><BinderItem UUID="S1" Type="Text"><Title>Dawn</Title></BinderItem></Children></BinderItem>'
      + '</Children></BinderItem></Binder></ScrivenerProject>',
    'Lanterns.scriv/Files/Data/S1/content.rtf': '{\\rtf1 The lamps were lit along the quay.\\par}',
  };
  for (const [rel, text] of Object.entries(files)) {
    mkdirSync(join(folder, rel, '..'), { recursive: true });
    writeFileSync(join(folder, rel), text);
  }
  writeFileSync(join(folder, 'ferry.md'), chapter(1, 'She waited and the ferry left at dawn.'));
  execFileSync('pandoc', ['-f', 'markdown', join(folder, 'ferry.md'), '-o', join(folder, 'The Ferry.docx')]);
  // A lock file Word leaves beside an open document: not a book.
  writeFileSync(join(folder, '~$The Ferry.docx'), 'lock');
  execFileSync('rm', [join(folder, 'ferry.md')]);
});

after(async () => {
  await machine?.stop();
});

test('Open › A Folder of Books… imports the books and the project of a folder, and leaves notes out', async () => {
  const s = await machine.session([]);
  try {
    await s.bookWindow("document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe'", 30000);
    await s.libraryWindow();
    await s.waitFor("!!document.querySelector('#library .lib-open-menu')", 20000);
    await s.run("document.querySelector('#library .lib-open-menu').click()");
    const entry = "[...document.querySelectorAll('.popup-menu button')].find((b) => b.textContent === 'A Folder of Books…')";
    await s.waitFor(`!!${entry}`);
    const beforeWindows = visibleWindows(machine);
    await s.run(`${entry}.click();`);
    await answerFolderDialog(machine, beforeWindows, folder);

    await s.waitFor("document.querySelector('.dialog h2')?.textContent === 'Added 3 books to your Library'", 90000);
    const box = await s.run("return document.querySelector('.dialog').textContent;");
    for (const title of ['Salt Road', 'The Ferry', 'Lanterns']) assert.match(box, new RegExp(`• ${title}`));
    // Nothing failed: the lock file, the hidden file and the picture were never listed.
    assert.doesNotMatch(box, /Not imported|places|notes|draft|cover/);
    if (process.env.SHOTS) {
      mkdirSync(process.env.SHOTS, { recursive: true });
      writeFileSync(join(process.env.SHOTS, 'open-folder-program.png'), await s.screenshot());
    }
    await s.run("[...document.querySelectorAll('.dialog button')].find((b) => b.textContent === 'OK').click();");
    await s.waitFor("document.querySelector('#toast .toast-text')?.textContent === 'Left out 2 notes: Research/places.md, notes.txt.'", 15000);

    const books = await s.runAsync("const { libraryBooks } = await import('./library/index.js'); return libraryBooks().map((e) => [e.title, e.words > 0]);");
    const titles = books.map(([title]) => title).sort();
    assert.deepEqual(titles, ['Lanterns', 'Salt Road', 'The Ferry', 'The Lighthouse Recipe']);
    assert.ok(books.every(([, words]) => words), JSON.stringify(books));
    // Their tiles are in the library window.
    await s.waitFor("['Salt Road', 'The Ferry', 'Lanterns'].every((t) => [...document.querySelectorAll('#library .lib-open .lib-title')].some((el) => el.textContent.trim() === t))", 15000);
  } finally {
    await s.end();
  }
});

test('View › Bonus Books Under Each Series in a book window puts the bonus shelf in the library window', async () => {
  const s = await machine.session([]);
  try {
    await s.bookWindow("document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe'", 30000);
    await s.libraryWindow();
    await s.waitFor("!!document.querySelector('#library .lib-open-menu')", 20000);
    await s.runAsync(`const { storeBookRecord } = await import('./book/store.js');
      const { noteStoredBook } = await import('./library/index.js');
      const chapter = [{ id: 'c1', type: 'chapter', title: 'One', html: '<p>The boats came in.</p>' }];
      for (const book of [
        { id: 't1', title: 'The Low Tide', author: 'Ann Lee', seriesName: 'Tide', seriesNumber: '1', elements: chapter },
        { id: 't2', title: 'The Turning Tide', author: 'Ann Lee', seriesName: 'Tide', seriesNumber: '2', elements: chapter },
        { id: 'x2', title: 'Christmas at the Quay', author: 'Ann Lee', bonusFor: 't2', elements: chapter },
      ]) {
        await storeBookRecord({ ...book, savedAt: Date.now() });
        await noteStoredBook(book);
      }
      localStorage.setItem('tessary-home-sort2', 'shelves');
      (await import('./library/home.js')).renderHome();`);
    await s.waitFor("!!document.querySelector('#library [data-book=\"x2\"]')");
    assert.equal(await s.run("return !!document.querySelector('#library .lib-bonus-shelf');"), false);

    // The library window has no menu bar of its own here: the book window's View menu turns the shelves on.
    await s.bookWindow("document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe'");
    await s.click('.mb-title[data-menu="View"]');
    const entry = "[...document.querySelectorAll('.mb-menu .mb-item')].find((b) => b.querySelector('.mb-label').textContent === 'Bonus Books Under Each Series')";
    await s.waitFor(`${entry}?.getAttribute('aria-checked') === 'false'`);
    await s.run(`${entry}.click();`);
    await s.waitFor("localStorage.getItem('tessary-bonus-shelves') === '1'");

    await s.libraryWindow();
    await s.waitFor("!!document.querySelector('#library .lib-bonus-shelf')", 10000);
    const shelf = await s.run("const el = document.querySelector('#library .lib-bonus-shelf'); return [el.querySelector('h4').textContent, el.querySelector('.lib-sub').textContent, [...el.querySelectorAll('.lib-tile')].map((t) => t.classList.contains('lib-no-bonus') ? '-' : t.querySelector('.lib-title').textContent.trim())];");
    assert.deepEqual(shelf, ['Tide Bonus', '1 of 2 books have a bonus', ['-', 'Christmas at the Quay']]);
    assert.equal(await s.run("return document.querySelector('#library [data-book=\"x2\"] .lib-bonus').textContent;"), 'Bonus · 2');
    assert.equal(await s.run("return document.querySelectorAll('#library [data-book=\"x2\"]').length;"), 1);
  } finally {
    await s.end();
  }
});
