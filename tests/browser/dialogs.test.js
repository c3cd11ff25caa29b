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

test('stacked dialogs: one Escape closes only the topmost, and Tab stays inside it', async () => {
  const { page } = session;
  const active = () => page.evaluate(() => {
    const boxes = [...document.querySelectorAll('.dialog')];
    const el = document.activeElement;
    return { box: boxes.findIndex((b) => b.contains(el)), text: el.textContent, boxes: boxes.length };
  });
  await page.evaluate(() => {
    window.answers = {};
    window.dialogs.askChoice('Already in Your Library', 'Which copy?', [
      { id: 'library', label: 'Open the one in the Library' },
      { id: 'replace', label: 'Replace it with this file' },
      { id: 'both', label: 'Keep both' },
    ]).then((a) => { window.answers.question = a; });
  });
  await page.waitForSelector('.dialog button.primary');
  await page.evaluate(() => {
    window.dialogs.infoBox('Opened the Newer Copy', 'A box over the question.', { ok: 'OK' }).then(() => { window.answers.info = 'closed'; });
  });
  await page.waitForFunction(() => document.querySelectorAll('.dialog').length === 2);
  // Tab goes round the top box only (its one button).
  for (let i = 0; i < 3; i++) {
    await page.keyboard.press('Tab');
    assert.deepEqual(await active(), { box: 1, text: 'OK', boxes: 2 });
  }
  await page.keyboard.press('Shift+Tab');
  assert.equal((await active()).box, 1);

  // One Escape: the info box goes, the question stays and has the keys.
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.answers.info === 'closed');
  assert.equal(await page.evaluate(() => window.answers.question), undefined, 'the question is still open');
  assert.deepEqual(await active(), { box: 0, text: 'Open the one in the Library', boxes: 1 });
  const seen = [];
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press('Tab');
    const now = await active();
    assert.equal(now.box, 0, 'Tab stays inside the question');
    seen.push(now.text);
  }
  assert.deepEqual(seen, ['Replace it with this file', 'Keep both', 'Open the one in the Library', 'Replace it with this file']);
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.answers.question !== undefined);
  assert.equal(await page.evaluate(() => window.answers.question), 'library');
  assert.equal(await page.locator('.dialog').count(), 0);

  // And the other way: Escape twice closes both, one each.
  await page.evaluate(() => {
    window.answers = {};
    window.dialogs.askConfirm('First', 'Under').then((a) => { window.answers.first = a; });
    window.dialogs.askText('Second', 'Over', { value: 'x' }).then((a) => { window.answers.second = a; });
  });
  await page.waitForFunction(() => document.querySelectorAll('.dialog').length === 2);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.querySelectorAll('.dialog').length === 1);
  assert.deepEqual(await page.evaluate(() => window.answers), { second: null });
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.querySelectorAll('.dialog').length === 0);
  assert.deepEqual(await page.evaluate(() => window.answers), { second: null, first: false });
});

test('in a browser the page opens a book from a file input', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'tessary-browser-'));
  const { page, close, errors } = await openPage({ path: '/index.html' });
  try {
    const file = join(dir, 'Harbour.tessary');
    // Not the sample book a first start shows, which would ask which copy to keep.
    writeFileSync(file, await packBook({ ...sampleBook(), title: 'The Harbour Lamp' }));
    // The start-up has decided what to show (the loading state has no Open button).
    await page.waitForSelector('[data-act="open"]');
    await page.waitForFunction(() => !document.querySelector('[aria-busy="true"]'));
    const chooser = page.waitForEvent('filechooser');
    await page.click('[data-act="open"]');
    await (await chooser).setFiles(file);
    await page.waitForFunction(() => document.getElementById('book-title')?.textContent === 'The Harbour Lamp');
    assert.match(await page.textContent('#toast'), /Opened Harbour\.tessary/);
    assert.deepEqual(errors, []);
  } finally {
    await close();
    rmSync(dir, { recursive: true, force: true });
  }
});
