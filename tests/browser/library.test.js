// The library screen in the page as the author sees it: a library of
// generated books, the side tree, search, filters and sorts, a new book
// that comes back as a tile with its words, and removing with Undo.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openWritingScreen, saveShot, waitInPage } from './harness.js';

let session;
let page;

before(async () => {
  session = await openWritingScreen();
  page = session.page;
  // 300 books: four authors, three series, two languages, some paperbacks.
  await page.evaluate(async () => {
    const { storeBookRecord } = await import('/book/store.js');
    const { noteStoredBook, loadIndex } = await import('/library/index.js');
    const authors = ['Ann Lee', 'Bo Marsh', 'Cara Voss', 'Dev Oyelaran'];
    const series = ['Harbour Bakes', 'Night Ferry', 'Salt Road'];
    for (let i = 0; i < 300; i++) {
      const book = {
        id: `gen${i}`, title: `Book ${i} of the Tide`, author: authors[i % 4], language: i % 10 === 3 ? 'de' : 'en',
        seriesName: i % 5 === 0 ? series[i % 3] : '', seriesNumber: i % 5 === 0 ? String(1 + (i % 7)) : '',
        editionLabel: i % 11 === 0 ? 'Paperback' : '', savedAt: 1_700_000_000_000 + i * 60_000,
        elements: [{ id: `c${i}`, type: 'chapter', title: 'One', html: `<p>${'word '.repeat(10 + i)}</p>` }],
      };
      await storeBookRecord(book);
      await noteStoredBook(book);
    }
    await loadIndex();
  });
  await page.click('.mb-title[data-menu="File"]');
  await page.locator('.mb-menu .mb-item:has(.mb-label:text-is("Library…"))').click();
  await page.waitForSelector('#library .lib-tile');
});

after(async () => {
  await session?.close();
});

const shot = (name) => saveShot(page, name);

const tileTitles = () => page.$$eval('#library .lib-open .lib-title', (els) => els.map((e) => e.textContent.trim()));

test('the side tree lists authors with their counts, and an author with two languages gets language nodes', async () => {
  const nodes = () => page.$$eval('#library .lib-node', (els) => els.map((e) => `${e.querySelector('.lib-node-label').textContent} ${e.querySelector('.lib-count').textContent}`));
  const tree = await nodes();
  // The 300 books and the sample book a first start puts in the library.
  assert.equal(tree[0], 'All Books 301');
  assert.ok(tree.includes('Ann Lee 75'), tree.join(' | '));
  // Dev Oyelaran writes books 3, 7, 11…: those with i % 10 === 3 are German.
  await page.click('#library .lib-node:has-text("Dev Oyelaran")');
  const under = await nodes();
  const at = under.indexOf('Dev Oyelaran 75');
  assert.deepEqual(under.slice(at + 4, at + 10), ['English 60', 'Ebook edition 54', 'Print edition 6', 'German 15', 'Ebook edition 14', 'Print edition 1']);
  const crumbs = await page.textContent('#library .lib-crumbs');
  assert.match(crumbs, /Library.*Dev Oyelaran/);
  await page.click('#library .lib-crumbs button');
});

test('a search for a word only in a series name finds its books; a filter and a sort narrow and order them', async () => {
  await page.fill('#library .lib-search', 'ferry');
  const found = await tileTitles();
  assert.equal(found.length, 20, found.join(', '));
  await page.fill('#library .lib-search', '');
  await page.selectOption('#library [data-filter="kind"]', 'print');
  const print = await tileTitles();
  assert.equal(print.length, 28); // 0, 11, 22 … 297
  await page.selectOption('#library .lib-sort', 'recent');
  assert.equal((await tileTitles())[0], 'Book 297 of the Tide');
  await page.selectOption('#library [data-filter="kind"]', '');
  await page.fill('#library .lib-search', 'nothing like this');
  assert.equal(await page.textContent('#library .lib-empty'), 'No books match “nothing like this”.');
  await page.fill('#library .lib-search', '');
  await shot('library-grid');
  await page.selectOption('#library .lib-sort', 'shelves');
  await shot('library-shelves');
  await page.click('#library .lib-view');
  await shot('library-details');
  await page.click('#library [data-sort="title"]');
  await page.click('#library .lib-view');
  await page.selectOption('#library .lib-sort', 'authors');
});

test('a new book from the library comes back as a tile with its words', async () => {
  await page.click('#library .lib-new-menu');
  await page.click('.popup-menu button:has-text("New Book")');
  await page.waitForSelector('#library', { state: 'detached' });
  await waitInPage(page, async () => (await import('/state.js')).state.book?.title === 'Untitled');
  assert.equal(await page.textContent('#toast .toast-text'), 'New book. Give it a title in Title Info, or start writing.');
  assert.equal(await page.evaluate(async () => { const { state } = await import('/state.js'); return state.book.elements[state.selected].type; }), 'chapter');
  await page.click('.editor[contenteditable="true"]');
  await page.keyboard.type('The lighthouse keeper counted seven boats tonight');
  const words = await page.evaluate(async () => {
    const { bookWords } = await import('/library/index.js');
    return bookWords((await import('/state.js')).state.book);
  });
  // The copyright page counts too; the typed sentence is seven words of it.
  const before = await page.evaluate(async () => {
    const { bookWords } = await import('/library/index.js');
    const book = structuredClone((await import('/state.js')).state.book);
    for (const el of book.elements) if (el.type === 'chapter') el.html = '';
    return bookWords(book);
  });
  assert.equal(words - before, 7);
  // Saving stores the book and refreshes its entry.
  await page.waitForFunction(() => document.getElementById('save-state')?.dataset.state === 'saved', null, { timeout: 10000 });
  await page.click('.mb-title[data-menu="File"]');
  await page.locator('.mb-menu .mb-item:has(.mb-label:text-is("Library…"))').click();
  await page.selectOption('#library .lib-sort', 'recent');
  await page.waitForFunction((n) => document.querySelector('#library .lib-open .lib-meta')?.textContent.includes(`${n} words`), words, { timeout: 10000 });
  const first = await page.$eval('#library .lib-open', (el) => el.textContent.replace(/\s+/g, ' '));
  assert.match(first, /Untitled/);
  assert.match(first, /Opened/);
});

test('removing a book asks first, and Ctrl+Z puts it back', async () => {
  await page.fill('#library .lib-search', 'Book 42 of');
  await page.click('#library .lib-more[data-menu="gen42"]', { force: true });
  await page.click('.popup-menu button:has-text("Remove from Library…")');
  const question = await page.textContent('.dialog');
  assert.match(question, /Remove “Book 42 of the Tide” from Tessary’s Library\? It isn’t saved to a file yet/);
  await page.click('.dialog button:has-text("Delete")');
  await page.waitForFunction(() => !document.querySelector('#library [data-book="gen42"]'));
  // The tile goes as the entry is dropped; the toast follows once the index is written.
  await page.waitForFunction(() => /Removed “Book 42 of the Tide”/.test(document.querySelector('#toast')?.textContent || ''), null, { timeout: 10000 });
  await page.click('#library .lib-title-row');
  await page.keyboard.press('Control+z');
  await page.waitForSelector('#library [data-book="gen42"]');
  const stored = await page.evaluate(async () => (await import('/book/store.js')).loadStoredBook('gen42').then((b) => b && b.title));
  assert.equal(stored, 'Book 42 of the Tide');
  assert.deepEqual(session.errors, []);
});

test('selection mode numbers books in the order tapped and hands them to Generate', async () => {
  await page.fill('#library .lib-search', 'Book 4');
  await page.click('#library .lib-select');
  await page.click('#library [data-book="gen44"]');
  await page.click('#library [data-book="gen4"]');
  const numbers = await page.$$eval('#library .lib-tile.chosen', (tiles) => tiles.map((t) => [t.querySelector('[data-book]').dataset.book, t.querySelector('.lib-chosen-num').textContent]));
  assert.deepEqual(Object.fromEntries(numbers), { gen44: '1', gen4: '2' });
  assert.match(await page.textContent('#library .lib-choose-bar'), /2 books chosen, numbered in the order you tapped them/);
  await page.click('#library [data-choose="generate"]');
  await page.waitForSelector('.dialog');
  assert.match(await page.textContent('.dialog'), /2 books|Book 44 of the Tide/);
  await page.keyboard.press('Escape');
});

test('opening the library draws thumbnails of covers and sets the language a book’s text reads as', async () => {
  const german = 'Und dann ging sie mit dem Hund über die Brücke, und er war nicht mehr da, als sie sich umdrehte. Sie wusste nicht, was sie tun sollte, aber sie hatte auch keine Angst, denn es war ein schöner Tag und die Sonne schien auf das Wasser. Es war alles gut, und sie ging nach Hause zu ihrer Mutter, die schon auf sie wartete.';
  await page.evaluate(async (text) => {
    const { storeBookRecord } = await import('/book/store.js');
    const { noteStoredBook } = await import('/library/index.js');
    const canvas = document.createElement('canvas');
    canvas.width = 400;
    canvas.height = 600;
    const g = canvas.getContext('2d');
    g.fillStyle = '#2a6f97';
    g.fillRect(0, 0, 400, 600);
    const books = [
      { id: 'covered', title: 'The Blue Cover', author: 'Ann Lee', language: 'en', cover: canvas.toDataURL('image/png'), savedAt: Date.now(),
        elements: [{ id: 'cv1', type: 'chapter', title: 'One', html: '<p>Blue.</p>' }] },
      { id: 'bruecke', title: 'Die Brücke', author: 'Ann Lee', language: 'en', savedAt: Date.now(),
        elements: [{ id: 'br1', type: 'chapter', title: 'Eins', html: `<p>${text}</p>` }] },
    ];
    for (const book of books) {
      await storeBookRecord(book);
      await noteStoredBook(book);
    }
  }, german);
  // Back to the book, then the library again: opening it completes the entries.
  if (await page.$('#library')) {
    await page.evaluate(async () => (await import('/library/home.js')).closeHome());
  }
  await page.click('.mb-title[data-menu="File"]');
  await page.locator('.mb-menu .mb-item:has(.mb-label:text-is("Library…"))').click();
  await page.fill('#library .lib-search', 'Blue Cover');
  await page.waitForFunction(() => document.querySelector('#library [data-book="covered"] img.lib-thumb'), null, { timeout: 20000 });
  const size = await page.evaluate(async () => {
    const { entryOf } = await import('/library/index.js');
    const img = new Image();
    img.src = entryOf('covered').thumb;
    await img.decode();
    return { type: img.src.slice(0, 15), width: img.naturalWidth, height: img.naturalHeight };
  });
  assert.deepEqual(size, { type: 'data:image/jpeg', width: 240, height: 360 });
  await page.waitForFunction(() => /“Die Brücke” reads as German, so its language is now German/.test(document.querySelector('#toast')?.textContent || ''), null, { timeout: 20000 });
  const language = await page.evaluate(async () => (await import('/book/store.js')).loadStoredBook('bruecke').then((b) => b.language));
  assert.equal(language, 'de');
  await shot('library-thumbnail');
  assert.deepEqual(session.errors, []);
});

test('the side panel can be narrowed with the keys on its edge and hidden, and Ctrl with the wheel changes the cover size', async () => {
  const width = () => page.$eval('#library .lib-side', (el) => Math.round(el.getBoundingClientRect().width));
  const start = await width();
  await page.focus('#library .lib-gutter');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await width(), start - 40);
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('tessary-home-side'))).w, start - 40);
  await page.click('#library .lib-side-toggle');
  assert.equal(await page.$eval('#library .lib-side', (el) => getComputedStyle(el).display), 'none');
  // Remembered when the library is drawn again.
  await page.evaluate(async () => (await import('/library/home.js')).renderHome());
  assert.equal(await page.$eval('#library .lib-side', (el) => getComputedStyle(el).display), 'none');
  await page.click('#library .lib-side-toggle');
  assert.equal(await width(), start - 40);

  const size = () => page.$eval('#library .lib-size', (el) => el.value);
  const before = await size();
  await page.mouse.move(900, 500);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -100);
  await page.keyboard.up('Control');
  await page.waitForFunction((b) => document.querySelector('#library .lib-size').value !== b, before);
  assert.notEqual(await size(), before);

  await page.click('#library .lib-open-menu');
  assert.deepEqual(await page.$$eval('.popup-menu button', (els) => els.map((b) => b.textContent.trim())), ['One Book or File…', 'A Folder of Books…']);
  await page.keyboard.press('Escape');
  await shot('library-side');
});

test('a redraw while the author types in the search keeps the caret there, so no key is lost', async () => {
  await page.fill('#library .lib-search', '');
  await page.focus('#library .lib-search');
  await page.keyboard.type('Book 27');
  await page.$eval('#library .lib-search', (el) => { el.dataset.before = '1'; });
  // A book comes into the index meanwhile: the whole screen is drawn again.
  await page.evaluate(async () => {
    const { storeBookRecord } = await import('/book/store.js');
    const { noteStoredBook } = await import('/library/index.js');
    const book = { id: 'arriving', title: 'An Arriving Book', author: 'Ann Lee', language: 'en', savedAt: Date.now(),
      elements: [{ id: 'ar1', type: 'chapter', title: 'One', html: '<p>Here.</p>' }] };
    await storeBookRecord(book);
    noteStoredBook(book);
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  });
  assert.equal(await page.$eval('#library .lib-search', (el) => el.dataset.before || ''), '', 'the search box was drawn again');
  await page.keyboard.type('0 of');
  assert.equal(await page.inputValue('#library .lib-search'), 'Book 270 of');
  const shown = await page.$$eval('#library .lib-listing [data-book]', (els) => [...new Set(els.map((el) => el.dataset.book))]);
  assert.deepEqual(shown, ['gen270']);
});

test('the tile menu marks a book published, ticked there afterwards, with its band on the tile', async () => {
  await page.fill('#library .lib-search', 'Book 43 of');
  await page.click('#library .lib-more[data-menu="gen43"]', { force: true });
  await page.click('.popup-menu button:has-text("Status: Published")');
  await page.waitForSelector('#library [data-book="gen43"] .lib-status');
  assert.equal(await page.textContent('#library [data-book="gen43"] .lib-status'), 'Published');
  // The band shows as the entry changes; the toast follows once the book is written.
  await page.waitForFunction(() => document.querySelector('#toast .toast-text')?.textContent === '“Book 43 of the Tide” is marked published', null, { timeout: 10000 });
  await page.click('#library .lib-more[data-menu="gen43"]', { force: true });
  const labels = await page.$$eval('.popup-menu button', (els) => els.map((b) => b.textContent));
  assert.ok(labels.includes('✓ Status: Published') && labels.includes('Status: Draft'), labels.join(' | '));
  // Language… lists the languages with the book's ticked; choosing one changes the book.
  await page.click('.popup-menu button:has-text("Language…")');
  assert.ok((await page.$$eval('.popup-menu button', (els) => els.map((b) => b.textContent))).includes('✓ German'), 'book 43 is one of the German ones');
  await page.click('.popup-menu button:text-is("French")');
  await waitInPage(page, async () => (await import('/book/store.js')).loadStoredBook('gen43').then((b) => b.language === 'fr'));
});

test('New › New Series… starts choosing books for a series, and Put in a Series… names it', async () => {
  await page.fill('#library .lib-search', 'Book 12');
  await page.click('#library .lib-new-menu');
  await page.click('.popup-menu button:has-text("New Series…")');
  assert.match(await page.textContent('#library .lib-choose-bar'), /New series: tap its books in reading order, then choose Put in a Series…/);
  await page.click('#library [data-book="gen121"]');
  await page.click('#library [data-book="gen12"]');
  await page.click('#library [data-choose="series"]');
  await page.waitForSelector('.dialog-field');
  await page.fill('.dialog-field', 'Lantern Coast');
  await page.click('.dialog button.primary');
  await page.waitForFunction(() => /2 books in “Lantern Coast”/.test(document.querySelector('#toast')?.textContent || ''));
  const numbers = await page.evaluate(async () => {
    const { entryOf } = await import('/library/index.js');
    return [entryOf('gen121').seriesNumber, entryOf('gen12').seriesNumber];
  });
  assert.deepEqual(numbers, ['1', '2'], 'numbered in the order tapped');
  await page.click('#library [data-choose="done"]');
});

test('Change ▾ in the selection bar sets the language of every chosen book', async () => {
  await page.fill('#library .lib-search', 'Book 13');
  await page.click('#library .lib-select');
  await page.click('#library [data-book="gen131"]');
  await page.click('#library [data-book="gen132"]');
  await page.click('#library [data-choose="change"]');
  await page.click('.popup-menu button:has-text("Language: German")');
  await page.waitForFunction(() => /Language set to German for 2 books/.test(document.querySelector('#toast')?.textContent || ''));
  const langs = await page.evaluate(async () => {
    const { loadStoredBook } = await import('/book/store.js');
    const { entryOf } = await import('/library/index.js');
    return [(await loadStoredBook('gen131')).language, entryOf('gen132').language, entryOf('gen132').langChecked];
  });
  assert.deepEqual(langs, ['de', 'de', 2]);
  await page.click('#library [data-choose="done"]');
});

test('New › New from Template starts a book from a copy of a pinned book', async () => {
  await page.fill('#library .lib-search', 'Book 44 of');
  await page.click('#library .lib-more[data-menu="gen44"]', { force: true });
  await page.click('.popup-menu button:has-text("Pin as Template")');
  await page.click('#library .lib-new-menu');
  await page.click('.popup-menu button:has-text("New from Template: 📌 Book 44 of the Tide")');
  await waitInPage(page, async () => {
    const { state } = await import('/state.js');
    return state.book && state.book.id !== 'gen44' && state.book.title === 'Book 44 of the Tide';
  });
  await page.waitForFunction(() => /A new book from the template “Book 44 of the Tide”/.test(document.querySelector('#toast .toast-text')?.textContent || ''));
});
