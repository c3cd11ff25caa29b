// The Print Cover Template dialog in the real page: it takes the book's
// page count from a layout, a short book gets no spine text, and both
// exports are read back: the PNG at 300 dpi size, the PDF's page at the
// cover's size in points (pdfinfo). Screenshots and exports stay in the
// temporary folder to be looked at.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWritingScreen } from '../browser/harness.js';

const OUT = process.env.TEST_OUT || mkdtempSync(join(tmpdir(), 'tessary-cover-'));

let session;
let page;
before(async () => {
  session = await openWritingScreen();
  page = session.page;
  await page.evaluate(async () => {
    const { showBook } = await import('/desk/saving.js');
    const elements = [{ id: 'cvt', type: 'title', title: '', html: '' }];
    for (let c = 1; c <= 3; c++) elements.push({ id: `cvc${c}`, type: 'chapter', title: `Chapter ${c}`, html: '<p>A short chapter.</p>' });
    await showBook({ id: 'cover-book', title: 'Salt & Sea', author: 'Ann Lee', language: 'en', elements, print: { trim: '6x9', images: 'bw' } }, { selected: 1 });
  });
});
after(async () => {
  await session?.close();
});

const facts = () => page.$$eval('.ct-facts dt', (dts) => Object.fromEntries(dts.map((dt) => [dt.textContent, dt.nextElementSibling.textContent])));

test('the template takes the laid out page count; a short book gets no spine text and the note', async () => {
  await page.evaluate(async () => (await import('/print/cover-template.js')).openCoverTemplate());
  await page.waitForSelector('.ct-svg svg');
  // The background layout of this short book replaces the starting 200 pages.
  await page.waitForFunction(() => Number(document.querySelector('[data-f="pages"]').value) < 30, null, { timeout: 60000 });
  const f0 = await facts();
  assert.match(f0['Spine width'], /^[\d.]+ in24 pages$/);
  assert.equal(f0['Spine text'], 'Not allowedKDP needs 79 pages or more for spine text');
  await page.fill('[data-f="pages"]', '60');
  await page.press('[data-f="pages"]', 'Tab');
  await page.waitForFunction(() => document.querySelector('.ct-facts').textContent.includes('60 pages'));
  assert.equal((await facts())['Spine text'], 'Not allowedKDP needs 79 pages or more for spine text');
  assert.equal(await page.$$eval('.ct-svg text', (ts) => ts.some((t) => t.textContent.startsWith('SPINE'))), false);
  await page.fill('[data-f="pages"]', '301');
  await page.press('[data-f="pages"]', 'Tab');
  await page.waitForFunction(() => document.body.textContent.includes('Pages are printed on both sides of each sheet, so 301 pages is printed as 302.'));
  assert.equal((await facts())['Spine text'], 'Allowedkeep it 0.0625 in from each spine fold');
  await page.screenshot({ path: join(OUT, 'cover-template.png') });
});

test('the PNG export is 300 dpi sized and the PDF page is the cover in points', async () => {
  await page.fill('[data-f="pages"]', '200');
  await page.press('[data-f="pages"]', 'Tab');
  await page.selectOption('[data-f="paper"]', 'white');
  await page.waitForFunction(() => document.querySelector('.ct-facts').textContent.includes('12.7004 × 9.25 in'));
  const [png] = await Promise.all([page.waitForEvent('download', { timeout: 60000 }), page.click('[data-ct=png]')]);
  assert.equal(png.suggestedFilename(), 'Salt-Sea paperback cover template 6×9 200p white.png');
  const pngPath = join(OUT, 'template.png');
  await png.saveAs(pngPath);
  const bytes = readFileSync(pngPath);
  assert.equal(bytes.toString('latin1', 12, 16), 'IHDR');
  assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [Math.round(12.7004 * 300), Math.round(9.25 * 300)]);
  const [pdf] = await Promise.all([page.waitForEvent('download', { timeout: 60000 }), page.click('[data-ct=pdf]')]);
  const pdfPath = join(OUT, 'template.pdf');
  await pdf.saveAs(pdfPath);
  const info = execFileSync('pdfinfo', [pdfPath], { encoding: 'utf8' });
  const [, w, h] = info.match(/Page size:\s+([\d.]+) x ([\d.]+) pts/);
  assert.ok(Math.abs(Number(w) - 12.7004 * 72) < 0.01, w);
  assert.ok(Math.abs(Number(h) - 9.25 * 72) < 0.01, h);
  execFileSync('pdftoppm', ['-r', '20', '-png', '-singlefile', pdfPath, join(OUT, 'template-pdf')]);
});

test('Cancel puts the cover settings back', async () => {
  await page.selectOption('[data-f="printer"]', 'ingram');
  await page.waitForFunction(() => document.body.textContent.includes('IngramSpark’s paper thickness varies'));
  assert.equal(await page.isDisabled('[data-f="binding"]'), true);
  await page.click('[data-ct=cancel]');
  await page.waitForSelector('#cover-template-sheet', { state: 'detached' });
  const print = await page.evaluate(async () => (await import('/book/seams.js')).currentBook().print);
  assert.equal(print.coverPrinter, undefined);
  assert.equal(print.coverPaper, undefined);
});
