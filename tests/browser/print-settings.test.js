// Print Settings in the real page: the pane opens over the writing screen,
// counts the pages of a background layout, and a new trim, a typed margin
// and a custom bleed change the book (or are refused) as the author is
// told. Screenshots land in the temporary folder to be looked at.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWritingScreen } from './harness.js';

const OUT = process.env.TEST_OUT || mkdtempSync(join(tmpdir(), 'tessary-print-settings-'));

let session;
let page;
before(async () => {
  session = await openWritingScreen();
  page = session.page;
  await page.evaluate(async () => {
    const { showBook } = await import('/desk/saving.js');
    const words = 'the keeper counted every wave that broke against the harbour wall while bread rose slowly in the warm kitchen'.split(' ');
    const para = (k) => `<p>${Array.from({ length: 90 }, (_, i) => words[(i * 7 + k) % words.length]).join(' ')}.</p>`;
    const elements = [{ id: 'pst', type: 'title', title: '', html: '' }];
    for (let c = 1; c <= 8; c++) elements.push({ id: `psc${c}`, type: 'chapter', title: `Chapter ${c}`, html: Array.from({ length: 12 }, (_, k) => para(c + k)).join('') });
    await showBook({ id: 'ps-book', title: 'Harbour Lights', author: 'Ann Lee', language: 'en', elements, print: { trim: '5x8', inside: 1.2 } }, { selected: 1 });
  });
});
after(async () => {
  await session?.close();
});

const countText = () => page.textContent('.pp-count');
async function waitForCount(not = '') {
  await page.waitForFunction((old) => {
    const t = document.querySelector('.pp-count')?.textContent || '';
    return /^\d+ pages$/.test(t) && t !== old;
  }, not, { timeout: 60000 });
  return Number((await countText()).split(' ')[0]);
}

test('the pane opens with the trims as sheets and counts the pages', async () => {
  await page.evaluate(async () => {
    const { openPrintSettings } = await import('/print/settings-pane.js');
    openPrintSettings();
  });
  await page.waitForSelector('#print-settings-sheet .pp-trim');
  const trims = await page.$$eval('.pp-trim', (bs) => bs.map((b) => [b.dataset.trim, b.getAttribute('aria-pressed'), b.textContent.trim(), b.querySelector('.pp-sheet').offsetWidth]));
  assert.deepEqual(trims.map((t) => t[0]), ['5x8', '5.25x8', '5.5x8.5', '6x9']);
  assert.deepEqual(trims.map((t) => t[1]), ['true', 'false', 'false', 'false']);
  assert.deepEqual(trims.map((t) => t[3]), [31, 33, 34, 37]);
  assert.equal(await page.inputValue('#pp-m-inside'), '1.2');
  assert.equal(await page.getAttribute('#pp-m-top', 'placeholder'), 'AUTO');
  const n = await waitForCount();
  assert.ok(n >= 24, `${n} pages`);
  await page.screenshot({ path: join(OUT, 'print-settings-5x8.png') });
});

test('picking 6 × 9 drops the typed margin, says so, and the page count falls', async () => {
  const before5x8 = Number((await countText()).split(' ')[0]);
  await page.click('.pp-trim[data-trim="6x9"]');
  await page.waitForSelector('.pp-trim[data-trim="6x9"][aria-pressed="true"]');
  const toast = await page.waitForFunction(() => [...document.querySelectorAll('body *')]
    .map((e) => e.textContent).find((t) => t && t.startsWith('6 × 9 in: text') && t.length < 220), null, { timeout: 5000 });
  assert.match(await toast.jsonValue(), /^6 × 9 in: text [\d.]+ pt \(was [\d.]+ pt\), the usual size for this page; your margin and text adjustments were reset to suit it\. Text Adjustments changes it\./);
  assert.equal(await page.evaluate(async () => {
    const { currentBook } = await import('/book/seams.js');
    return JSON.stringify([currentBook().print.trim, currentBook().print.inside ?? null]);
  }), JSON.stringify(['6x9', null]));
  const after6x9 = await waitForCount(`${before5x8} pages`);
  assert.ok(after6x9 < before5x8, `${after6x9} pages on 6 × 9 against ${before5x8} on 5 × 8`);
  await page.screenshot({ path: join(OUT, 'print-settings-6x9.png') });
});

test('a typed margin below its limit is clamped and a bleed out of range is refused', async () => {
  await page.fill('#pp-m-outside', '0,1');
  await page.press('#pp-m-outside', 'Enter');
  await page.waitForFunction(() => document.body.textContent.includes('The outside margin can’t be less than 0.25 in: KDP and IngramSpark need at least that, so it’s set to that.'));
  assert.equal(await page.inputValue('#pp-m-outside'), '0.25');
  await page.click('[data-toggle="bleed"]');
  await page.check('input[name="bleedRegion"][value="custom"]');
  await page.waitForSelector('.pp-bleed');
  await page.fill('.pp-bleed', '0.6');
  await page.press('.pp-bleed', 'Enter');
  await page.waitForFunction(() => document.body.textContent.includes('A bleed between 0.01 in and 0.5 in, please.'));
  const stored = await page.evaluate(async () => (await import('/book/seams.js')).currentBook().print.bleedSize ?? null);
  assert.equal(stored, null);
  await page.screenshot({ path: join(OUT, 'print-settings-bleed.png') });
  await page.keyboard.press('Escape');
  await page.waitForSelector('#print-settings-sheet', { state: 'detached' });
});

test('the Large Print Check counts the pages, and applying it makes the rows pass', async () => {
  await page.evaluate(async () => (await import('/print/large-print.js')).openLargePrint());
  await page.waitForFunction(() => [...document.querySelectorAll('.lp-rows b')].some((b) => /^\d+ pages$/.test(b.textContent)), null, { timeout: 60000 });
  assert.equal(await page.$$eval('.lp-rows li', (li) => li.length), 10);
  await page.screenshot({ path: join(OUT, 'large-print-before.png') });
  await page.click('[data-lp=apply]');
  await page.waitForFunction(() => document.body.textContent.includes('Large print settings applied to this book.'));
  const kinds = await page.$$eval('.lp-rows li', (li) => li.slice(0, 6).map((l) => l.className));
  assert.deepEqual(kinds, ['lp-ok', 'lp-ok', 'lp-ok', 'lp-ok', 'lp-ok', 'lp-ok']);
  assert.equal(await page.evaluate(async () => (await import('/book/seams.js')).currentBook().print.trim), 'lp-6x9');
  await page.screenshot({ path: join(OUT, 'large-print-after.png') });
  await page.click('[data-lp=copy]');
  await page.waitForFunction(() => document.body.textContent.includes('Made a large print copy. Your original book is unchanged and still open. Give the copy its own ISBN in Title Info.'));
  const stored = await page.evaluate(async () => {
    const { idbAll } = await import('/book/store.js');
    const { currentBook } = await import('/book/seams.js');
    const copies = (await idbAll('books')).map((v) => (typeof v === 'string' ? JSON.parse(v) : v)).filter((b) => b.editionLabel === 'Large Print');
    return { copies: copies.map((b) => [b.subtitle, b.isbn, b.print.trim, b.id !== currentBook().id]), open: currentBook().id };
  });
  assert.deepEqual(stored, { copies: [['Large Print Edition', '', 'lp-6x9', true]], open: 'ps-book' });
  await page.keyboard.press('Escape');
});
