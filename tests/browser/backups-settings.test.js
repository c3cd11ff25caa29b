// In an ordinary browser (no desktop program) the page leaves out what
// needs the program: no Manage Backups, and Settings says where books are
// kept; Back Up All Books downloads the library archive instead.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { openWritingScreen, saveShot } from './harness.js';
import '../../web/testing/dom.js';
import { readLibrary, unpackBook } from '../../web/book/package.js';

let session;
let page;

before(async () => {
  session = await openWritingScreen();
  page = session.page;
  await page.waitForFunction(() => document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe');
});

after(async () => {
  await session?.close();
});

async function fromMenu(title, label) {
  await page.click(`.mb-title[data-menu="${title}"]`);
  await page.locator('.mb-menu').last().locator(`.mb-item:has(.mb-label:text-is("${label}"))`).click();
}

test('the File menu has no Manage Backups; Settings… tells where books are kept', async () => {
  await page.click('.mb-title[data-menu="File"]');
  const labels = await page.locator('.mb-menu .mb-label').allTextContents();
  assert.ok(labels.includes('Back Up All Books…'));
  assert.ok(!labels.includes('Manage Backups…'));
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');

  await fromMenu('Tessary', 'Settings…');
  await page.waitForSelector('#settings-sheet .st-box');
  const text = await page.locator('#settings-sheet .st-box').textContent();
  assert.match(text, /In this browser your books are kept in the browser itself\./);
  assert.equal(await page.locator('#settings-sheet .bf-section').count(), 0);
  await saveShot(page, 'settings-browser');
  await page.click('#settings-sheet [data-sheet="close"]');
});

test('Back Up All Books… downloads every library book in one archive', async () => {
  const download = page.waitForEvent('download');
  await fromMenu('File', 'Back Up All Books…');
  const file = await download;
  assert.match(file.suggestedFilename(), /^Tessary-Library-\d{4}-\d\d-\d\d\.zip$/);
  const { books } = await readLibrary(readFileSync(await file.path()));
  const titles = await Promise.all(books.map(async (b) => (await unpackBook(b.bytes)).title));
  assert.ok(titles.includes('The Lighthouse Recipe'), titles.join(', '));
  await page.waitForFunction(() => /^Saved \d+ books? in Tessary-Library-.*every book comes into the Library\.$/.test(document.querySelector('#toast .toast-text')?.textContent || ''));
});
