// File › Duplicate… in the page: the author names a paperback copy of the
// open book, which becomes the open book beside an unchanged original.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openWritingScreen, saveShot, waitInPage } from './harness.js';

let session;
before(async () => {
  session = await openWritingScreen();
});
after(async () => session?.close());

test('Duplicate… makes a paperback copy named from the edition, and the original stays as it was', async () => {
  const { page } = session;
  await waitInPage(page, async () => Boolean((await import('/state.js')).state.book));
  const original = await page.evaluate(async () => {
    const { state } = await import('/state.js');
    return { id: state.book.id, title: state.book.title, label: state.book.editionLabel || '' };
  });
  await page.click('.mb-title[data-menu="File"]');
  await page.locator('.mb-menu .mb-item:has(.mb-label:text-is("Duplicate…"))').click();
  await page.waitForSelector('.dup-dialog');
  assert.equal(await page.inputValue('.dup-name'), `${original.title} (2)`);
  await page.selectOption('.dup-edition', 'Paperback');
  assert.equal(await page.inputValue('.dup-name'), `${original.title} PAPERBACK`);
  await saveShot(page, 'duplicate-dialog');
  await page.focus('.dup-name');
  await page.keyboard.press('Enter');
  await waitInPage(page, (id) => import('/state.js').then(({ state }) => state.book && state.book.id !== id), original.id);
  const copy = await page.evaluate(async () => {
    const { state } = await import('/state.js');
    return { title: state.book.title, label: state.book.editionLabel, name: state.book.fileName, isbn: state.book.isbn };
  });
  assert.deepEqual(copy, { title: original.title, label: 'Paperback', name: `${original.title} PAPERBACK`, isbn: '' });
  assert.equal(await page.textContent('#toast .toast-text'),
    `Made “${original.title} PAPERBACK” (paperback edition). Your original is unchanged and still in your Library. Give the copy its own ISBN in Title Info.`);
  const stored = await page.evaluate(async (id) => {
    const { loadStoredBook } = await import('/book/store.js');
    const { libraryBooks } = await import('/library/index.js');
    const b = await loadStoredBook(id);
    return { label: b.editionLabel || '', entries: libraryBooks().length };
  }, original.id);
  assert.deepEqual(stored, { label: original.label, entries: 2 });

  // Escape leaves everything as it is.
  await page.click('.mb-title[data-menu="File"]');
  await page.locator('.mb-menu .mb-item:has(.mb-label:text-is("Duplicate…"))').click();
  await page.waitForSelector('.dup-dialog');
  await page.keyboard.press('Escape');
  await page.waitForSelector('.dup-dialog', { state: 'detached' });
  assert.equal(await page.evaluate(async () => (await import('/library/index.js')).libraryBooks().length), 2);
  assert.deepEqual(session.errors, []);
});
