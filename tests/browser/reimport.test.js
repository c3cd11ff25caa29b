// A revised Word manuscript reimported through the Import menu into the
// book made from the first one, after the author typed in a chapter and
// added one of their own: the question names exactly the chapter changed,
// the one added and the one taken out; accepting keeps the author's chapter
// where it was and the book from before in History. Then Add Chapters From
// File… puts a Markdown file's chapters after the selected one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWritingScreen, saveShot } from './harness.js';

const FIRST = `# The Ferry

The ferry left at dawn.[^1]

# The Market

Stalls of saffron and rope.

# The Well

Water came up cold from the old stone well behind the chapel, and nobody drank it twice.

[^1]: It ran until 1931.
`;
// The Market rewritten, The Well cut, The Lighthouse new.
const REVISED = FIRST.replace('saffron and rope', 'saffron, rope and salt').replace(/# The Well\n\n[^\n]*/, '# The Lighthouse\n\nThe lamp turned all night over the harbour, a slow white eye for the boats at sea.');

let session;
let page;
const docx = {};

before(async () => {
  const dir = mkdtempSync(join(tmpdir(), 'tessary-reimport-'));
  try {
    for (const [name, text] of [['first', FIRST], ['revised', REVISED]]) {
      writeFileSync(join(dir, `${name}.md`), text);
      execFileSync('pandoc', [join(dir, `${name}.md`), '-o', join(dir, `${name}.docx`)], { timeout: 60000 });
      docx[name] = readFileSync(join(dir, `${name}.docx`));
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  session = await openWritingScreen();
  page = session.page;
});

after(async () => {
  await session?.close();
});

async function fromMenu(title, label) {
  await page.click(`.mb-title[data-menu="${title}"]`);
  await page.locator('.mb-menu').last().locator(`.mb-item:has(.mb-label:text-is("${label}"))`).click();
}

// The menu entry that opens a file chooser, answered with one file.
async function chooseThrough(title, label, file) {
  const chooser = page.waitForEvent('filechooser');
  await fromMenu(title, label);
  await (await chooser).setFiles(file);
}

const book = () => page.evaluate(async () => {
  const { state } = await import('/state.js');
  return { titles: state.book.elements.map((el) => el.title), selected: state.book.elements[state.selected]?.title, elements: state.book.elements };
});
const rowOf = async (title) => (await book()).titles.indexOf(title);

test('Import › Reimport Word File… shows one changed, one added, one removed; accepting keeps the author’s chapter', async () => {
  await page.evaluate(async (bytes) => {
    const { importIntoLibrary } = await import('/import/manuscript.js');
    await importIntoLibrary([{ name: 'The Salt Road.docx', bytes: new Uint8Array(bytes) }], true);
  }, [...docx.first]);
  // The import check may follow the new book; it is not what this test looks at.
  await page.waitForTimeout(1000);
  if (await page.$('.import-review')) await page.click('.import-review [data-close]');
  assert.deepEqual((await book()).titles, ['', 'Copyright', '{contents}', 'The Ferry', 'The Market', 'The Well']);

  // In the program: words typed into The Ferry, a chapter of the author's own after The Market.
  await page.click(`.el-row[data-i="${await rowOf('The Ferry')}"]`);
  await page.click('#editor p');
  await page.keyboard.press('End');
  await page.keyboard.type(' The gulls followed.');
  await page.click(`.el-row[data-i="${await rowOf('The Market')}"]`);
  await fromMenu('Chapter', 'Add Chapter');
  await page.waitForFunction(() => document.querySelectorAll('.el-row').length === 7);
  const before = await book();
  assert.equal(before.titles[before.titles.indexOf('The Market') + 1], '', 'the new chapter follows The Market');
  const mine = before.elements[before.titles.indexOf('The Market') + 1].id;

  await chooseThrough('Import', 'Reimport Word File…', { name: 'The Salt Road v2.docx', mimeType: 'application/octet-stream', buffer: docx.revised });
  await page.waitForSelector('.dialog');
  const question = await page.textContent('.dialog .dialog-text');
  assert.match(question, /You changed the words or title of this chapter in Tessary since the last import, and that change is lost: “The Ferry”/);
  assert.match(question, /Changed in the file: “The Market”/);
  assert.match(question, /New in the file: “The Lighthouse”/);
  assert.match(question, /No longer in the file, so taken out: “The Well”/);
  assert.equal((question.match(/“[^”]+”/g) || []).length, 5, 'the file name, the edited chapter and exactly three changes');
  await saveShot(page, 'reimport-question');
  await page.click('.dialog button:text-is("Reimport Anyway")');

  await page.waitForFunction(() => /^Reimported 3 chapters from The Salt Road v2\.docx\./.test(document.querySelector('#toast .toast-text')?.textContent || ''));
  const after = await book();
  assert.deepEqual(after.titles, ['', 'Copyright', '{contents}', 'The Ferry', 'The Market', '', 'The Lighthouse']);
  assert.equal(after.elements[5].id, mine, 'the author’s chapter stays after the chapter it followed');
  assert.match(after.elements[4].html, /rope and salt/);
  assert.equal(after.elements[4].id, before.elements[before.titles.indexOf('The Market')].id);
  const reasons = await page.evaluate(async () => {
    const { versionsOf } = await import('/book/versions.js');
    const { state } = await import('/state.js');
    return (await versionsOf(state.book.id)).map((v) => v.reason);
  });
  assert.ok(reasons.includes('Before reimport'), reasons.join(', '));
  assert.equal(await page.evaluate(async () => { const { state } = await import('/state.js'); return state.book.elements[state.selected].id; }), mine, 'the selection stays on the chapter the author was on');
  assert.deepEqual(session.errors, []);
});

test('Import › Add Chapters From File… puts a file’s chapters after the selected chapter', async () => {
  await page.click(`.el-row[data-i="${await rowOf('The Ferry')}"]`);
  const md = '# Harbour Dues\n\nPaid in salt.\n\n# The Toll\n\nOne coin.\n';
  await chooseThrough('Import', 'Add Chapters From File…', { name: 'extra.md', mimeType: 'text/markdown', buffer: Buffer.from(md) });
  await page.waitForFunction(() => document.querySelector('#toast .toast-text')?.textContent === 'Added 2 chapters from “extra.md” after “The Ferry”.');
  const now = await book();
  assert.deepEqual(now.titles.slice(3, 7), ['The Ferry', 'Harbour Dues', 'The Toll', 'The Market']);
  assert.equal(now.selected, 'Harbour Dues');
  assert.equal(await page.locator('.el-row').count(), now.titles.length);
  await saveShot(page, 'add-chapters');
  assert.deepEqual(session.errors, []);
});

// Runs an Import entry from the menu model: the library screen lies over the page's bar.
const runImportEntry = (label) => page.evaluate(async (wanted) => {
  const { menuModelOf } = await import('/desk/menu-model.js');
  const [, items] = menuModelOf({ book: null }).find(([name]) => name === 'Import');
  items.find((it) => it && it.label === wanted).run();
}, label);
const toastIs = (message) => page.waitForFunction((m) => document.querySelector('#toast .toast-text')?.textContent === m, message);

test('over the library: adding chapters needs an open book; reimport waits for the book the author clicks, then asks for the file', async () => {
  const id = await page.evaluate(async () => (await import('/state.js')).state.book.id);
  await fromMenu('File', 'Library…');
  await page.waitForSelector('#library .lib-tile');
  await runImportEntry('Add Chapters From File…');
  await toastIs('Open a book first, then add chapters to it.');
  await runImportEntry('Reimport Word File…');
  await toastIs('Click the book to reimport its Word file into.');

  await page.click(`.lib-tile [data-book="${id}"]`);
  await page.waitForSelector('.dialog:has-text("Choose the Word file to reimport into “The Salt Road”.")');
  const chooser = page.waitForEvent('filechooser');
  await page.click('.dialog button:text-is("Choose File…")');
  await (await chooser).setFiles({ name: 'The Salt Road v3.docx', mimeType: 'application/octet-stream', buffer: docx.revised });
  await page.waitForSelector('.dialog:has-text("Replace this book’s manuscript with “The Salt Road v3.docx”?")');
  await page.click('.dialog button:text-is("Cancel")');
  // The request was used up: showing the book again asks nothing.
  assert.equal(await page.evaluate(() => localStorage.getItem('tessary-reimport-next')), null);
  assert.deepEqual(session.errors, []);
});
