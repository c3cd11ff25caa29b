// The library's bonus shelves and its folder import in the page as the
// author sees it: View › Bonus Books Under Each Series, the tile menu's
// Bonus Book For…, the bonus shelf with its empty places; and Open ›
// A Folder of Books… bringing in the books of a folder, notes left out.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWritingScreen, saveShot } from './harness.js';

let session;
let page;
const folders = [];

before(async () => {
  session = await openWritingScreen();
  page = session.page;
  await page.evaluate(async () => {
    const { storeBookRecord } = await import('/book/store.js');
    const { noteStoredBook, loadIndex } = await import('/library/index.js');
    const books = [
      ['t1', 'The Low Tide', 'Tide', '1'], ['t2', 'The Turning Tide', 'Tide', '2'], ['t3', 'The Spring Tide', 'Tide', '3'],
      ['extra', 'Christmas at the Quay', '', ''], ['f1', 'Night Ferry', 'Ferry', '1'],
    ];
    for (const [id, title, seriesName, seriesNumber] of books) {
      const book = {
        id, title, author: id === 'f1' ? 'Bo Marsh' : 'Ann Lee', language: 'en', seriesName, seriesNumber, savedAt: Date.now(),
        elements: [{ id: `${id}c`, type: 'chapter', title: 'One', html: '<p>The boats came in at dawn.</p>' }],
      };
      await storeBookRecord(book);
      await noteStoredBook(book);
    }
    await loadIndex();
  });
  await fromMenu('File', 'Library…');
  await page.waitForSelector('#library .lib-tile');
  await page.selectOption('#library .lib-sort', 'shelves');
});

after(async () => {
  await session?.close();
  for (const dir of folders) rmSync(dir, { recursive: true, force: true });
});

async function fromMenu(title, label) {
  await page.click(`.mb-title[data-menu="${title}"]`);
  await page.locator('.mb-menu').last().locator(`.mb-item:has(.mb-label:text-is("${label}"))`).click();
}

const menuTicked = async (title, label) => {
  await page.click(`.mb-title[data-menu="${title}"]`);
  const item = page.locator('.mb-menu').last().locator(`.mb-item:has(.mb-label:text-is("${label}"))`);
  const ticked = await item.getAttribute('aria-checked');
  await page.keyboard.press('Escape');
  return ticked;
};

// The shelves as lines: the heading, then each tile's title ("-" for an
// empty bonus place). The sample book's own series is left out.
const shelves = () => page.$$eval('#library .lib-shelf', (els) => els.map((shelf) => {
  const head = shelf.querySelector('.lib-shelf-head');
  const tiles = [...shelf.querySelectorAll('.lib-tile')].map((t) => (t.classList.contains('lib-no-bonus') ? '-' : t.querySelector('.lib-title').textContent.trim()));
  return `${head ? `${head.querySelector('h4').textContent} (${head.querySelector('.lib-sub').textContent})` : ''}: ${tiles.join(' | ')}`;
}).filter((line) => !line.startsWith('Harbour Bakes')));

test('a bonus book of book 2 stands on the series’ bonus shelf beside “No bonus yet” places, and only there', async () => {
  assert.equal(await menuTicked('View', 'Bonus Books Under Each Series'), 'false');
  await fromMenu('View', 'Bonus Books Under Each Series');
  await page.waitForFunction(() => localStorage.getItem('tessary-bonus-shelves') === '1');
  assert.equal(await menuTicked('View', 'Bonus Books Under Each Series'), 'true');

  await page.click('#library .lib-more[data-menu="extra"]', { force: true });
  await page.click('.popup-menu button:text-is("Bonus Book For…")');
  const offered = await page.$$eval('.popup-menu button', (els) => els.map((b) => b.textContent));
  // The same author's books in a series, in order; the other author's series is not offered.
  assert.deepEqual(offered, ['Tide 1: The Low Tide', 'Tide 2: The Turning Tide', 'Tide 3: The Spring Tide', '✓ None']);
  await page.click('.popup-menu button:text-is("Tide 2: The Turning Tide")');
  await page.waitForSelector('#library .lib-bonus-shelf');
  // Said once the book itself is changed too.
  await page.waitForFunction(() => document.querySelector('#toast .toast-text')?.textContent === '“Christmas at the Quay” is now the bonus book for “The Turning Tide”');
  assert.deepEqual(await shelves(), [
    'Ferry (1 book · 6 words): Night Ferry',
    'Tide (3 books · 18 words): The Low Tide | The Turning Tide | The Spring Tide',
    'Tide Bonus (1 of 3 books have a bonus): - | Christmas at the Quay | -',
    'Not in a series (0 books · 0 words): New book',
  ]);
  assert.deepEqual(await page.$$eval('#library .lib-no-bonus', (els) => els.map((t) => t.textContent.replace(/\s+/g, ' ').trim())),
    ['No bonus yet The Low Tide Tide 1', 'No bonus yet The Spring Tide Tide 3']);
  assert.equal(await page.textContent('#library [data-book="extra"] .lib-bonus'), 'Bonus · 2');
  // The book itself and its entry both name the main book.
  const stored = await page.evaluate(async () => {
    const { loadStoredBook } = await import('/book/store.js');
    const { entryOf } = await import('/library/index.js');
    return [(await loadStoredBook('extra')).bonusFor, entryOf('extra').bonusFor];
  });
  assert.deepEqual(stored, ['t2', 't2']);
  await page.evaluate(() => document.querySelector('#library .lib-bonus-shelf').scrollIntoView());
  await saveShot(page, 'library-bonus-shelf');

  // Chosen in the side tree, the series shows its books and then its bonus shelf.
  await page.click('#library .lib-node:has-text("Tide")');
  assert.deepEqual((await shelves()).slice(-1), ['Tide Bonus (1 of 3 books have a bonus): - | Christmas at the Quay | -']);
  assert.equal(await page.$$eval('#library [data-book="extra"]', (els) => els.length), 1);
  await saveShot(page, 'library-bonus-series');
  await page.click('#library .lib-crumbs button');

  // Off again: the book is an ordinary one, without its badge.
  await fromMenu('View', 'Bonus Books Under Each Series');
  await page.waitForSelector('#library .lib-bonus-shelf', { state: 'detached' });
  assert.equal((await shelves()).at(-1), 'Not in a series (1 book · 6 words): New book | Christmas at the Quay');
  assert.equal(await page.$('#library [data-book="extra"] .lib-bonus'), null);

  // None takes the link off.
  await page.click('#library .lib-more[data-menu="extra"]', { force: true });
  await page.click('.popup-menu button:text-is("Bonus Book For…")');
  assert.ok((await page.$$eval('.popup-menu button', (els) => els.map((b) => b.textContent))).includes('✓ Tide 2: The Turning Tide'));
  await page.click('.popup-menu button:text-is("None")');
  await page.waitForFunction(() => /“Christmas at the Quay” is no longer a bonus book/.test(document.querySelector('#toast')?.textContent || ''));
  assert.equal(await page.evaluate(async () => (await import('/library/index.js')).entryOf('extra').bonusFor), '');
  assert.equal(await page.evaluate(async () => (await import('/book/store.js')).loadStoredBook('extra').then((b) => b.bonusFor)), undefined);
  assert.deepEqual(session.errors, []);
});

function folderOf(files) {
  const dir = mkdtempSync(join(tmpdir(), 'tessary-folder-'));
  folders.push(dir);
  const root = join(dir, 'Harbour Books');
  for (const [rel, text] of Object.entries(files)) {
    mkdirSync(join(root, rel, '..'), { recursive: true });
    writeFileSync(join(root, rel), text);
  }
  return root;
}

const chapterText = (n) => `# Chapter ${n}\n\n${'The gulls wheeled over the harbour while the boats came in with the tide. '.repeat(40)}\n\n`;

test('Open › A Folder of Books… brings in the books and the project of a folder and leaves notes out', async () => {
  const root = folderOf({
    'Salt Road.md': chapterText(1) + chapterText(2),
    'notes.txt': 'Remember: the ferry runs at six.',
    'Research/harbours.md': chapterText(1),
    'cover.jpg': 'not a picture',
    'Lanterns.scriv/Lanterns.scrivx': '<ScrivenerProject><Binder><BinderItem UUID="D" Type="DraftFolder"><Title>Draft</Title><Children>'
      + '<BinderItem UUID="C" Type="Folder"><Title>Low Water</Title><Children><BinderItem UUID="S1" Type="Text"><Title>Dawn</Title></BinderItem></Children></BinderItem>'
      + '</Children></BinderItem></Binder></ScrivenerProject>',
    'Lanterns.scriv/Files/Data/S1/content.rtf': '{\\rtf1 The lamps were lit along the quay.\\par}',
  });
  await page.click('#library .lib-open-menu');
  assert.deepEqual(await page.$$eval('.popup-menu button', (els) => els.map((b) => b.textContent.trim())), ['One Book or File…', 'A Folder of Books…']);
  const chooser = page.waitForEvent('filechooser');
  await page.click('.popup-menu button:text-is("A Folder of Books…")');
  await (await chooser).setFiles(root);
  await page.waitForSelector('.dialog:has-text("Added 2 books to your Library")', { timeout: 30000 });
  const box = await page.textContent('.dialog');
  assert.match(box, /• Salt Road/);
  assert.match(box, /• Lanterns/);
  assert.doesNotMatch(box, /harbours|notes/);
  await page.click('.dialog button:text-is("OK")');
  await page.waitForFunction(() => /Left out 2 notes: Research\/harbours\.md, notes\.txt\./.test(document.querySelector('#toast')?.textContent || ''));
  const titles = await page.evaluate(async () => (await import('/library/index.js')).libraryBooks().map((e) => e.title));
  assert.ok(titles.includes('Salt Road') && titles.includes('Lanterns'), titles.join(', '));
  assert.ok(!titles.includes('harbours') && !titles.includes('notes'), titles.join(', '));
  assert.deepEqual(session.errors, []);
});

test('File › Open Folder… on a folder of notes only says there are no books in it', async () => {
  const root = folderOf({ 'ideas.md': '- a ferry\n- a lighthouse\n', 'Notes/people.txt': 'Mara: the keeper.' });
  const chooser = page.waitForEvent('filechooser');
  await fromMenu('File', 'Open Folder…');
  await (await chooser).setFiles(root);
  await page.waitForFunction(() => /^There are no books in “Harbour Books”\./.test(document.querySelector('#toast .toast-text')?.textContent || ''));
  assert.equal(await page.textContent('#toast .toast-text'), 'There are no books in “Harbour Books”. Tessary looks for Tessary books and Word, Vellum, Scrivener, EPUB, OpenDocument, RTF, Markdown, HTML and text files. It left out 2 notes: Notes/people.txt, ideas.md.');
  assert.equal(await page.$('.dialog'), null);
});
