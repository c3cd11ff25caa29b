// Export Word File… in the real page: the question about review marks,
// whole book or chosen chapters, the chapter picker, and the file saved
// (a download in a plain browser) read back by LibreOffice.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import JSZip from 'jszip';
import { openWritingScreen } from '../browser/harness.js';
import { needReaders, readDocx } from './readers.js';

// Screenshots land here to be looked at.
const OUT = process.env.TEST_OUT || mkdtempSync(join(tmpdir(), 'tessary-docx-export-'));

let session;
let page;
before(async () => {
  needReaders();
  session = await openWritingScreen();
  page = session.page;
});
after(async () => {
  await session?.close();
});

async function openBook(id) {
  await page.evaluate(async (id) => {
    const { showBook } = await import('/desk/saving.js');
    await showBook({
      id,
      title: 'Ça va?',
      author: 'Ann Lee',
      language: 'en',
      comments: { m1: { text: 'Really?', at: 1700000000000, el: `${id}1` } },
      elements: [
        { id: `${id}t`, type: 'title', title: '', html: '' },
        { id: `${id}1`, type: 'chapter', title: 'One', html: '<p>First <span class="cmt" data-cmt="m1">words</span> and <del class="tc" data-tc="t1" data-at="1700000000000">gone</del>.</p>', fromImport: true, importText: 'x:1' },
        { id: `${id}2`, type: 'chapter', title: 'Interlude', numbered: false, html: '<p>Between.</p>' },
        { id: `${id}3`, type: 'chapter', title: 'Three', html: '<p>Third.</p>' },
        { id: `${id}e`, type: 'endnotes', title: 'Notes', html: '' },
      ],
    }, { selected: 1 });
  }, id);
}

const buttons = () => page.$$eval('.dialog .dialog-buttons button', (b) => b.map((x) => x.textContent));
const press = (label) => page.click(`.dialog .dialog-buttons button:text-is("${label}")`);

test('with review marks, two chosen chapters: the questions, the picker and the file', async () => {
  await openBook('bdx1');
  const run = page.evaluate(async () => (await import('/docx/export.js')).exportDocx());
  await page.waitForSelector('.dialog h2:text-is("Export Word File")');
  assert.deepEqual(await buttons(), ['Include Comments & Tracked Changes', 'Clean Copy (changes accepted, no comments)']);
  await press('Include Comments & Tracked Changes');
  await page.waitForSelector('.dialog-text:has-text("Export the whole book, or only some chapters?")');
  assert.deepEqual(await buttons(), ['Whole Book', 'Choose Chapters…']);
  await press('Choose Chapters…');
  await page.waitForSelector('.dialog h2:text-is("Choose Chapters")');
  const listed = await page.$$eval('.docx-pick label', (l) => l.map((x) => [x.querySelector('span').textContent, x.querySelector('.docx-pick-type').textContent, x.querySelector('input').checked]));
  assert.deepEqual(listed, [['One', 'Chapter', true], ['Interlude', 'Chapter', false], ['Three', 'Chapter', false]], 'title page and an empty Endnotes page are not listed; the selected chapter is ticked');
  await page.click('.docx-pick label:nth-child(1) input');
  await press('Export');
  assert.equal(await page.textContent('.docx-pick-warn'), 'Tick at least one chapter.');
  await page.click('.docx-pick label:nth-child(1) input');
  assert.equal(await page.textContent('.docx-pick-warn'), '', 'the warning goes once a chapter is ticked');
  await page.click('.docx-pick label:nth-child(2) input');
  await page.screenshot({ path: join(OUT, 'docx-pick.png') });
  const [download] = await Promise.all([page.waitForEvent('download'), press('Export')]);
  await run;
  assert.equal(download.suggestedFilename(), 'Ca-va (2 parts).docx');
  const bytes = readFileSync(await download.path());
  const zip = await JSZip.loadAsync(bytes);
  const doc = await zip.file('word/document.xml').async('string');
  assert.match(doc, /Chapter :: Interlude/);
  assert.doesNotMatch(doc, />Three</);
  assert.match(doc, /<w:delText xml:space="preserve">gone<\/w:delText>/);
  assert.ok(zip.file('word/comments.xml'));
  const read = readDocx(bytes, 'partial.docx');
  assert.ok(read.pages >= 2);
  // A partial export leaves the import keys alone.
  assert.equal(await page.evaluate(async () => (await import('/state.js')).state.book.elements[1].importText), 'x:1');
  assert.deepEqual(session.errors, []);
});

test('a clean copy of the whole book refreshes the import keys; closing a question cancels', async () => {
  await openBook('bdx2');
  let run = page.evaluate(async () => (await import('/docx/export.js')).exportDocx());
  await page.waitForSelector('.dialog h2:text-is("Export Word File")');
  await page.keyboard.press('Escape');
  assert.equal(await run, null);
  run = page.evaluate(async () => (await import('/docx/export.js')).exportDocx());
  await page.waitForSelector('.dialog h2:text-is("Export Word File")');
  await press('Clean Copy (changes accepted, no comments)');
  await page.waitForSelector('.dialog-text:has-text("Export the whole book")');
  const [download] = await Promise.all([page.waitForEvent('download'), press('Whole Book')]);
  await run;
  assert.equal(download.suggestedFilename(), 'Ca-va.docx');
  const zip = await JSZip.loadAsync(readFileSync(await download.path()));
  const doc = await zip.file('word/document.xml').async('string');
  assert.doesNotMatch(doc, /gone|w:del\b|commentRangeStart/);
  assert.equal(zip.file('word/comments.xml'), null);
  const key = await page.evaluate(async () => {
    const { textKey } = await import('/import/split.js');
    const { state } = await import('/state.js');
    const el = state.book.elements[1];
    return [el.importText, textKey(el.html)];
  });
  assert.equal(key[0], key[1]);
  assert.deepEqual(session.errors, []);
});
