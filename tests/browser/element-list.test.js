// The side list in a real browser with real pointer and key events:
// dragging a chapter above another and undoing it, moving with Alt+arrows,
// choosing several with Ctrl and Shift, removing with Delete, the context
// menu's commands, and copying pages in one tab and pasting them in another
// tab of the same browser (book windows share the page store the same way).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWritingScreen } from './harness.js';

let session;
let page;
let books = 0;

before(async () => {
  session = await openWritingScreen();
  page = session.page;
});
after(async () => {
  await session?.close();
});

/** Opens a book of chapters with the given titles (or records) in a page; returns its id. */
async function openBook(p, elements, extra = {}) {
  books++;
  const id = `blist${books}`;
  await p.evaluate(async ({ id, elements, extra }) => {
    const { showBook } = await import('/desk/saving.js');
    const book = {
      id,
      title: `List ${id}`,
      author: 'Test Author',
      language: 'en',
      elements: elements.map((el, i) => (typeof el === 'string'
        ? { id: `${id}e${i}`, type: 'chapter', title: el, html: `<p>${el} text.</p>` } : { id: `${id}e${i}`, ...el })),
      ...extra,
    };
    await showBook(book, { selected: 0 });
    // A second tab may start on the library; the book is written in the writing screen.
    const home = await import('/library/home.js');
    if (home.homeShown()) home.closeHome();
  }, { id, elements, extra });
  await p.waitForFunction((title) => document.getElementById('book-title')?.textContent === title, `List ${id}`);
  return id;
}

/** Titles of the open book in the page record and in the page store after a save. */
async function titles(p = page) {
  return p.evaluate(async () => {
    const { saveNow } = await import('/desk/saving.js');
    const { loadStoredBook } = await import('/book/store.js');
    const { state } = await import('/state.js');
    await saveNow();
    const stored = await loadStoredBook(state.book.id);
    return { live: state.book.elements.map((el) => el.title).join(' '), stored: stored.elements.map((el) => el.title).join(' ') };
  });
}

async function expectTitles(want, p = page) {
  const t = await titles(p);
  assert.equal(t.live, want);
  assert.equal(t.stored, want);
}

const row = (i) => `#elementList .el-row[data-i="${i}"]`;
const toastText = (p = page) => p.evaluate(() => document.querySelector('#toast.showing .toast-text')?.textContent || '');

test('dragging a chapter above another moves it; Ctrl+Z moves it back', async () => {
  await openBook(page, ['One', 'Two', 'Three']);
  const target = await page.locator(row(0)).boundingBox();
  await page.dragAndDrop(row(2), row(0), { targetPosition: { x: 30, y: 3 } });
  await expectTitles('Three One Two');
  assert.equal(await page.textContent('#elementList .el-row.active .el-title'), 'One', 'the selected chapter stays selected');
  assert.ok(target.height > 6);
  await page.keyboard.press('Control+z');
  await expectTitles('One Two Three');
  // The list keeps the keys after the undo drew it again.
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.textContent('#elementList .el-row.active .el-title'), 'Two');
  // Dropped on its own place: nothing changes and there is nothing to undo.
  await page.dragAndDrop(row(1), row(1), { targetPosition: { x: 30, y: 3 } });
  await expectTitles('One Two Three');
  const steps = await page.evaluate(async () => (await import('/editor/book-undo.js')).bookPast.length);
  assert.equal(steps, 0);
});

test('a chapter dropped below a volume’s last member joins the volume, and the volume moves with its members', async () => {
  await openBook(page, [
    { type: 'volume', title: 'Vol', html: '<p><br></p>' },
    { type: 'chapter', title: 'In', html: '<p>a</p>', vol: 'blist2e0' },
    'Out',
    'Last',
  ]);
  await page.dragAndDrop(row(3), row(1), { targetPosition: { x: 30, y: 20 } });
  const vols = await page.evaluate(async () => (await import('/state.js')).state.book.elements.map((el) => `${el.title}${el.vol ? '@' : ''}`).join(' '));
  assert.equal(vols, 'Vol In@ Last@ Out');
  await page.dragAndDrop(row(0), row(3), { targetPosition: { x: 30, y: 20 } });
  await expectTitles('Out Vol In Last');
});

test('keys: Alt+Down moves, Shift+Down chooses, Delete asks before text goes, Ctrl+Z brings it back', async () => {
  await openBook(page, ['One', 'Two', 'Three', { type: 'chapter', title: 'Empty', html: '<p><br></p>' }]);
  await page.click(row(0));
  await page.keyboard.press('Alt+ArrowDown');
  await expectTitles('Two One Three Empty');
  await page.keyboard.press('Shift+ArrowDown');
  assert.equal(await page.locator('#elementList .el-row.chosen').count(), 2);
  await page.keyboard.press('Delete');
  await page.waitForSelector('.dialog');
  assert.equal(await page.textContent('.dialog h2'), 'Remove 2 elements (One, Three)?');
  assert.equal(await page.textContent('.dialog-text'), 'Their text (4 words) will be deleted. You can undo this with Ctrl+Z.');
  await page.click('.dialog button.primary');
  await expectTitles('Two Empty');
  assert.equal(await toastText(), 'Removed 2 elements');
  await page.keyboard.press('Control+z');
  await expectTitles('Two One Three Empty');

  // An empty chapter goes without a question; the last element never goes.
  await page.click(row(3));
  await page.keyboard.press('Delete');
  await expectTitles('Two One Three');
  assert.equal(await toastText(), 'Removed “Empty”');
});

test('the context menu creates a volume from the chosen chapters and adds several elements at once', async () => {
  await openBook(page, [{ type: 'title', title: '', html: '' }, 'One', 'Two', { type: 'epilogue', title: 'Epilogue', html: '<p>x</p>' }]);
  await page.click(row(1), { button: 'right' });
  await page.waitForSelector('.side-menu');
  const items = await page.$$eval('.side-menu button', (bs) => bs.map((b) => `${b.textContent}${b.disabled ? ' (off)' : ''}`));
  assert.deepEqual(items, ['Move Up', 'Move Down', 'Create Part from Selection', 'Create Volume from Selection', 'Add Multiple Elements…',
    'Cut Pages', 'Copy Pages', 'Paste Pages (off)', 'Remove']);
  await page.screenshot({ path: join(tmpdir(), 'tessary-side-menu.png') });
  await page.click('.side-menu button:has-text("Create Volume from Selection")');
  const book = await page.evaluate(async () => (await import('/state.js')).state.book.elements.map((el) => ({ type: el.type, vol: el.vol || '' })));
  assert.deepEqual(book.map((e) => e.type), ['title', 'volume', 'chapter', 'chapter', 'epilogue']);
  const v = await page.evaluate(async () => (await import('/state.js')).state.book.elements[1].id);
  assert.deepEqual(book.map((e) => e.vol), ['', '', v, v, '']);
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'elTitle', 'the new volume’s title is ready for typing');

  await page.click(row(2), { button: 'right' });
  await page.click('.side-menu button:has-text("Add Multiple Elements…")');
  await page.waitForSelector('.add-multiple');
  await page.screenshot({ path: join(tmpdir(), 'tessary-add-multiple.png') });
  await page.check('.add-multiple input[value="dedication"]');
  await page.check('.add-multiple input[value="about"]');
  await page.click('.add-multiple button.primary');
  const types = await page.evaluate(async () => (await import('/state.js')).state.book.elements.map((el) => el.type).join(' '));
  assert.equal(types, 'title dedication volume chapter chapter epilogue about');
  assert.equal(await toastText(), 'Added 2 elements');
});

test('pages copied in one tab are pasted in another with their notes; a colliding note id gets a new one', async () => {
  const other = await page.context().newPage();
  try {
    await other.setViewportSize({ width: 1400, height: 900 });
    await other.goto(`${session.origin}/index.html`);
    await other.waitForSelector('[data-act="open"]');
    await other.evaluate(async () => (await import('/desk/boot.js')).startDesk());

    await openBook(page, [
      'Intro',
      { type: 'chapter', title: 'Noted', html: '<p>See<sup class="noteref" data-note="n1"></sup></p>', reuse: { id: 'bzz', el: 'x' } },
    ], { notes: { n1: { kind: 'foot', html: '<p>From the first book</p>' } } });
    await page.click(row(1));
    await page.keyboard.press('Control+c');
    await page.waitForFunction(() => document.querySelector('#toast.showing .toast-text')?.textContent.startsWith('Copied'));
    assert.equal(await toastText(), 'Copied 1 page. Click where they should go, in this book or another, and press Ctrl+V.');

    await openBook(other, ['Mine', { type: 'chapter', title: 'Own', html: '<p>Own<sup class="noteref" data-note="n1"></sup></p>' }],
      { notes: { n1: { kind: 'foot', html: '<p>This book’s note</p>' } } });
    await other.click(row(0), { button: 'right' });
    assert.equal(await other.textContent('.side-menu button:nth-of-type(8)'), 'Paste 1 Page from “List blist5”');
    await other.keyboard.press('Escape');
    await other.click(row(0));
    await other.keyboard.press('Control+v');
    await other.waitForFunction(() => document.querySelector('#toast.showing .toast-text')?.textContent.startsWith('Pasted'));
    assert.equal(await toastText(other), 'Pasted 1 page from “List blist5”. Undo takes it out again.');
    await expectTitles('Mine Noted Own', other);
    const pasted = await other.evaluate(async () => {
      const { state } = await import('/state.js');
      const el = state.book.elements[1];
      const id = el.html.match(/data-note="([^"]+)"/)[1];
      return { id, elId: el.id, reuse: el.reuse || null, note: state.book.notes[id]?.html, own: state.book.notes.n1.html };
    });
    assert.notEqual(pasted.id, 'n1');
    assert.notEqual(pasted.elId, 'blist5e1');
    assert.equal(pasted.reuse, null);
    assert.equal(pasted.note, '<p>From the first book</p>');
    assert.equal(pasted.own, '<p>This book’s note</p>');
    await other.keyboard.press('Control+z');
    await expectTitles('Mine Own', other);
  } finally {
    await other.close();
  }
});

test('the page logged no errors', () => {
  assert.deepEqual(session.errors, []);
});
