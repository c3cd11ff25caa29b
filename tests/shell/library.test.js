// The library in the real program: 300 books stored by one start are there
// after a restart; the library finds one by search, opens it for writing,
// and a removal is undone with Ctrl+Z.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startMachine } from './harness.js';

let machine;

before(async () => {
  machine = await startMachine();
});

after(async () => {
  await machine?.stop();
});

test('300 books survive a restart; search, open and Ctrl+Z after a removal work in the library', async () => {
  let s = await machine.session([]);
  try {
    // A first start shows the sample book, in a window of its own; the
    // books are stored from there (the library window redraws as they come).
    await s.bookWindow("document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe'");
    // In runs of 50, each well inside the driver's 30-second script limit on a busy machine.
    for (let from = 0; from < 300; from += 50) {
      await s.runAsync(`const { storeBookRecord } = await import('./book/store.js');
      const { noteStoredBook } = await import('./library/index.js');
      for (let i = ${from}; i < ${from + 50}; i++) {
        const book = { id: 'gen' + i, title: 'Book ' + i + ' of the Tide', author: ['Ann Lee', 'Bo Marsh', 'Cara Voss'][i % 3],
          language: i % 10 === 3 ? 'de' : 'en', seriesName: i % 5 ? '' : 'Night Ferry', seriesNumber: i % 5 ? '' : String(i / 5 + 1),
          savedAt: 1700000000000 + i, elements: [{ id: 'c' + i, type: 'chapter', title: 'One', html: '<p>' + 'word '.repeat(5 + i) + '</p>' }] };
        await storeBookRecord(book);
        await noteStoredBook(book);
      }`);
    }
  } finally {
    await s.end();
  }

  s = await machine.session([]);
  try {
    // The library window shows the library (the sample book comes back in a window of its own).
    await s.bookWindow("document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe'");
    await s.libraryWindow();
    await s.waitFor("document.querySelector('#library .lib-node .lib-count')?.textContent === '301'");
    await s.type('#library .lib-search', 'Book 42 of');
    await s.waitFor("document.querySelectorAll('#library .lib-open').length === 1");
    assert.match(await s.run("return document.querySelector('#library .lib-open').textContent"), /Book 42 of the Tide[\s\S]*47 words/);

    // Remove it, then Ctrl+Z in the library brings it back.
    await s.run("document.querySelector('#library [data-menu=\"gen42\"]').click()");
    await s.run("[...document.querySelectorAll('.popup-menu button')].find((b) => b.textContent === 'Remove from Library…').click()");
    await s.waitFor("document.querySelector('.dialog button.danger')?.textContent === 'Delete'");
    await s.click('.dialog button.danger');
    await s.waitFor("!document.querySelector('#library [data-book=\"gen42\"]')");
    await s.run("document.querySelector('#library .lib-title-row').click(); document.activeElement.blur();");
    await s.run("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, bubbles: true }))");
    await s.waitFor("!!document.querySelector('#library [data-book=\"gen42\"]')");

    // Opening it from its tile shows it for writing, and the window says so.
    // (Clicked from the page: the library redraws as the other window saves.)
    await s.run("document.querySelector('#library [data-book=\"gen42\"]').click()");
    await s.bookWindow("document.getElementById('book-title')?.textContent === 'Book 42 of the Tide'");
    await s.waitFor("document.getElementById('book-title')?.textContent === 'Book 42 of the Tide' && !document.getElementById('library')", 15000);
    assert.equal(await s.title(), 'Book 42 of the Tide — Tessary');
  } finally {
    await s.end();
  }
});
