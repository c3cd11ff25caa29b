// The page's own dialogs and toast in a real browser: keyboard use, escaping,
// and the page opening a book through a file input without the desktop program.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openPage } from './harness.js';
import '../../web/testing/dom.js';
import { packBook } from '../../web/book/package.js';
import { sampleBook } from '../../web/book/sample.js';

let session;
before(async () => {
  session = await openPage();
  await session.page.evaluate(async () => {
    window.dialogs = await import('/look/dialogs.js');
    window.toasts = await import('/look/toast.js');
  });
});
after(async () => session?.close());

test('dialogs answer from the keyboard and show every value as text', async () => {
  const { page } = session;
  const hostile = '<img src=x onerror="window.hacked=1">';

  let answer = page.evaluate((t) => window.dialogs.askText('Rename', t, { value: 'Old' }), hostile);
  await page.waitForSelector('.dialog-field');
  assert.equal(await page.evaluate(() => document.activeElement.className), 'dialog-field');
  assert.equal(await page.textContent('.dialog-text'), hostile);
  await page.keyboard.press('Control+A');
  await page.keyboard.type('New «title»');
  await page.keyboard.press('Enter');
  assert.equal(await answer, 'New «title»');

  answer = page.evaluate(() => window.dialogs.askText('Rename', '', { value: 'x' }));
  await page.waitForSelector('.dialog-field');
  await page.keyboard.press('Escape');
  assert.equal(await answer, null);

  answer = page.evaluate(() => window.dialogs.askChoice('Which?', 'Pick one', [
    { id: 'a', label: 'First' }, { id: 'b', label: 'Second' }, { id: 'c', label: 'Third' },
  ]));
  await page.waitForSelector('.dialog button');
  // Tab goes round the buttons and stays inside the box.
  for (let i = 0; i < 4; i++) await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Second');
  await page.keyboard.press('Enter');
  assert.equal(await answer, 'b');

  answer = page.evaluate(() => window.dialogs.askConfirm('Remove', 'Really?', { ok: 'Remove', danger: true }));
  await page.waitForSelector('.dialog button.danger');
  await page.keyboard.press('Escape');
  assert.equal(await answer, false);
  assert.equal(await page.locator('.dialog').count(), 0, 'the box is gone');

  await page.evaluate((t) => window.toasts.toast(t, { action: t }), hostile);
  assert.equal(await page.textContent('#toast .toast-text'), hostile);
  assert.equal(await page.evaluate(() => window.hacked), undefined);
});

test('in a browser the page opens a book from a file input', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'tessary-browser-'));
  const { page, close, errors } = await openPage({ path: '/index.html' });
  try {
    const file = join(dir, 'Lighthouse.tessary');
    writeFileSync(file, await packBook(sampleBook()));
    await page.waitForSelector('[data-act="open"]');
    const chooser = page.waitForEvent('filechooser');
    await page.click('[data-act="open"]');
    await (await chooser).setFiles(file);
    await page.waitForFunction(() => document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe');
    assert.match(await page.textContent('#toast'), /Opened Lighthouse\.tessary/);
    assert.deepEqual(errors, []);
  } finally {
    await close();
    rmSync(dir, { recursive: true, force: true });
  }
});
