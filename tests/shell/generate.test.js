// Generate in the real program: the dialog on the sample book, the run,
// and files saved through the native save dialog (answered with real key
// presses): one Word file, then every file as one zip. The folder chosen
// is remembered for the book's next export.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import JSZip from 'jszip';
import { startMachine } from './harness.js';
import { answerSaveDialog, visibleWindows, waitForFile } from './native-dialog.js';
import { epubcheck, problems } from '../epub/epubcheck.js';
import { needReaders, readDocx } from '../docx/readers.js';

let machine;
let s;

before(async () => {
  needReaders();
  machine = await startMachine();
  s = await machine.session([]);
  // The first start's sample opens in a book window of its own.
  await s.bookWindow("document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe'", 30000);
});

after(async () => {
  await s?.end();
  await machine?.stop();
});



// Clicks a button in the page and returns the windows visible before, for the dialog it opens.
async function clickForDialog(selector) {
  const before = visibleWindows(machine);
  await s.click(selector);
  return before;
}

test('Generate for print, Kindle and Word, then save the Word file and all files as a zip through the save dialog', async () => {
  await s.runAsync("await (await import('./ebook/generate-dialog.js')).openGenerate();");
  await s.waitFor("!!document.querySelector('.gen-dialog .gen-for-text')");
  await s.click('.gen-dialog [data-a="pick"]');
  await s.click('.gen-dialog [data-a="none"]');
  await s.click('.gen-dialog input[name="store:kindle"]');
  await s.click('.gen-dialog input[name="docx"]');
  await s.click('.gen-dialog input[name="print"]');
  await s.click('.gen-dialog [data-a="continue"]');
  assert.equal(await s.run("return document.querySelector('.gen-for-text').textContent"), 'Kindle & Word');
  assert.equal(await s.run("return document.querySelector('.gen-dialog input[name=print]').checked"), true);
  await s.click('.gen-dialog [data-a="go"]');
  await s.waitFor("document.querySelector('#gen-title')?.textContent !== 'Generating'", 180000);
  assert.equal(await s.run("return document.querySelector('#gen-title').textContent"), 'Your files are ready');
  const rows = await s.run("return [...document.querySelectorAll('.gen-job')].map((r) => [r.dataset.state, r.querySelector('.gen-file').textContent])");
  assert.ok(rows.length >= 2);
  for (const [state] of rows) assert.equal(state, 'done');
  const files = rows.map((r) => r[1]);
  assert.equal(files[0], 'The-Lighthouse-Recipe-Print.pdf');
  assert.equal(files[1], 'The-Lighthouse-Recipe-Kindle.epub');
  assert.equal(files.at(-1), 'The-Lighthouse-Recipe.docx');

  const folder = join(machine.home, 'Documents', 'Exports');
  mkdirSync(folder, { recursive: true });
  const wordPath = join(folder, 'Lighthouse.docx');
  await answerSaveDialog(machine, await clickForDialog(`button[data-save="${files.length - 1}"]`), wordPath);
  const word = readDocx(await waitForFile(wordPath), 'lighthouse.docx');
  assert.ok(word.pages >= 5, `${word.pages} pages`);

  const remembered = await s.run("return JSON.parse(localStorage.getItem('tessary-export-folders') || '{}')");
  assert.deepEqual(Object.values(remembered), [folder], 'the folder is remembered for this book');

  const zipPath = join(folder, 'All.zip');
  await answerSaveDialog(machine, await clickForDialog('.gen-dialog [data-a="zip"]'), zipPath);
  const zip = await JSZip.loadAsync(await waitForFile(zipPath));
  const names = Object.keys(zip.files).filter((n) => !zip.files[n].dir).sort();
  assert.ok(names.includes('The Lighthouse Recipe/Kindle/The-Lighthouse-Recipe-Kindle.epub'), names.join(', '));
  assert.ok(names.includes('The Lighthouse Recipe/Word/The-Lighthouse-Recipe.docx'), names.join(', '));
  const epub = await zip.file('The Lighthouse Recipe/Kindle/The-Lighthouse-Recipe-Kindle.epub').async('uint8array');
  assert.deepEqual(problems(await epubcheck(epub, 'kindle.epub')), []);
  const pdfPath = join(folder, 'print.pdf');
  writeFileSync(pdfPath, await zip.file('The Lighthouse Recipe/Print/The-Lighthouse-Recipe-Print.pdf').async('uint8array'));
  assert.match(execFileSync('qpdf', ['--check', pdfPath], { encoding: 'utf8' }), /No syntax or stream encoding errors found/);
  const fonts = execFileSync('pdffonts', [pdfPath], { encoding: 'utf8' }).split('\n').slice(2).filter(Boolean);
  assert.ok(fonts.length > 0);
  for (const line of fonts) assert.equal(line.trim().split(/\s+/).at(-5), 'yes', `embedded: ${line}`);
  await s.click('.gen-dialog [data-a="close"]');
  assert.equal(await s.run("return document.querySelector('.gen-dialog') === null"), true);
});
