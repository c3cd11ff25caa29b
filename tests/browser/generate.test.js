// Generate in the real page: the dialog's summary and pick steps, the run
// with a row per job, Cancel, and every file saved (downloads in a plain
// browser) judged by readers that are not ours: EPUBCheck, qpdf and
// poppler, unzip, xmllint and LibreOffice.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import JSZip from 'jszip';
import { openWritingScreen } from './harness.js';
import { epubcheck, problems } from '../epub/epubcheck.js';
import { needReaders, readDocx } from '../docx/readers.js';
import { sniffPicture } from '../../web/ebook/data-url.js';

// Screenshots land here to be looked at.
const OUT = process.env.TEST_OUT || mkdtempSync(join(tmpdir(), 'tessary-generate-'));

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

async function openSmallBook(id, extra = {}) {
  await page.evaluate(async ({ id, extra }) => {
    const { showBook } = await import('/desk/saving.js');
    const { bilevelPNG, dataURL } = await import('/book/png.js');
    const cover = dataURL(bilevelPNG(160, 240, (x, y) => ((x >> 4) + (y >> 4)) % 2 === 0), 'image/png');
    const picture = dataURL(bilevelPNG(300, 120, (x) => x % 20 < 10), 'image/png');
    await showBook({
      id,
      title: 'Ça va? A Small Book',
      subtitle: 'Tests',
      author: 'Ann Lee',
      language: 'en',
      cover,
      platforms: ['kindle', 'kobo', 'apple'],
      notes: { n1: { kind: 'foot', html: '<p>A footnote.</p>' } },
      elements: [
        { id: `${id}t`, type: 'title', title: '', html: '' },
        { id: `${id}c`, type: 'copyright', title: '', html: '<p>Copyright © 2026 Ann Lee</p>' },
        { id: `${id}1`, type: 'chapter', title: 'Arrival', html: `<p>It began with a note<sup class="noteref" data-note="n1"></sup> and <em>rain</em>.</p><hr><p>Later, by the sea.</p><figure class="image"><img src="${picture}" alt="Waves"></figure>` },
        { id: `${id}2`, type: 'chapter', title: '', html: '<p>Second chapter.</p><ol><li>One</li><li>Two</li></ol><table data-header="1"><tbody><tr><td>A</td><td>B</td></tr><tr><td>1</td><td>2</td></tr></tbody></table>' },
      ],
      ...extra,
    }, { selected: 2 });
    const { openGenerate } = await import('/ebook/generate-dialog.js');
    await openGenerate();
  }, { id, extra });
  await page.waitForSelector('.gen-dialog');
}

const forText = () => page.textContent('.gen-for-text');
const tick = async (name, on) => {
  const box = page.locator(`.gen-dialog input[name="${name}"]`);
  if ((await box.isChecked()) !== on) await box.click();
};
const rowsOf = () => page.$$eval('.gen-job', (rows) => rows.map((r) => ({
  state: r.dataset.state,
  mark: r.querySelector('.gen-mark').textContent,
  label: r.querySelector('.gen-label').textContent,
  file: r.querySelector('.gen-file')?.textContent || '',
  size: r.querySelector('.gen-size').textContent,
  save: Boolean(r.querySelector('button[data-save]')),
})));

async function saveDownload(click) {
  const [download] = await Promise.all([page.waitForEvent('download'), click()]);
  const path = await download.path();
  return { name: download.suggestedFilename(), bytes: readFileSync(path) };
}

test('Generate for Kindle, Kobo, print and Word: every file made, saved and accepted by the readers', async () => {
  // Pictures handed to the picture workers from here on (only ebooks draw there).
  await page.evaluate(() => {
    const post = Worker.prototype.postMessage;
    globalThis.handedPictures = 0;
    Worker.prototype.postMessage = function (message, transfer) {
      if (Array.isArray(message?.sizes)) globalThis.handedPictures++;
      return post.call(this, message, transfer);
    };
  });
  await openSmallBook('bgen1');
  // The summary has the chosen stores' pictures drawn before Generate is pressed.
  await page.waitForFunction(() => globalThis.handedPictures > 0);
  assert.equal(await forText(), 'Kindle, Kobo & Apple Books');
  assert.equal(await page.isChecked('.gen-dialog input[name="print"]'), false);
  assert.equal(await page.isChecked('.gen-dialog input[name="epubCover"]'), true);
  // Without the print edition chosen, the print engine is not loaded.
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await page.evaluate(() => typeof globalThis.OmbryPrint), 'undefined');
  await page.click('.gen-dialog [data-a="pick"]');
  const picks = await page.$$eval('.gen-picks .gen-option span', (s) => s.map((x) => x.textContent));
  assert.deepEqual(picks, ['Kindle', 'Kobo', 'Apple Books', 'Google Play', 'Nook', 'Ream', 'Direct', 'Generic', 'tolino']);
  await tick('store:apple', false);
  await tick('print', true);
  await tick('docx', true);
  await page.click('.gen-dialog [data-a="continue"]');
  assert.equal(await forText(), 'Kindle, Kobo & Word');
  assert.equal(await page.isChecked('.gen-dialog input[name="print"]'), true);
  await page.screenshot({ path: join(OUT, 'generate-summary.png') });
  // With it chosen, the summary has the engine load the design's fonts before Generate is pressed.
  const body = await page.evaluate(async () => {
    const { printFonts } = await import('/print/model.js');
    const { styleOfBook } = await import('/print/book-style.js');
    const { currentBook } = await import('/book/seams.js');
    return printFonts(currentBook(), styleOfBook(currentBook())).body;
  });
  await page.waitForFunction((family) => Boolean(globalThis.OmbryPrint?.faces[`${family}-regular`]), body);

  await page.click('.gen-dialog [data-a="go"]');
  await page.waitForSelector('.gen-job[data-state="work"]');
  assert.equal(await page.textContent('#gen-title'), 'Generating');
  await page.screenshot({ path: join(OUT, 'generate-working.png') });
  await page.waitForFunction(() => document.querySelector('#gen-title')?.textContent !== 'Generating', null, { timeout: 240000 });
  assert.equal(await page.textContent('#gen-title'), 'Your files are ready');
  await page.screenshot({ path: join(OUT, 'generate-done.png') });
  const rows = await rowsOf();
  assert.deepEqual(rows.map((r) => [r.mark, r.label.replace(/^Print edition \(.*\)$/, 'Print edition (…)'), r.file]), [
    ['✓', 'Print edition (…)', 'Ca-va-A-Small-Book-Print.pdf'],
    ['✓', 'Kindle ebook', 'Ca-va-A-Small-Book-Kindle.epub'],
    ['✓', 'Kindle cover image', 'Ca-va-A-Small-Book-Kindle.jpg'],
    ['✓', 'Kobo ebook (kepub)', 'Ca-va-A-Small-Book-Kobo.kepub.epub'],
    ['✓', 'Kobo cover image', 'Ca-va-A-Small-Book-Kobo.jpg'],
    ['✓', 'Word document', 'Ca-va-A-Small-Book.docx'],
  ]);
  for (const r of rows) {
    assert.match(r.size, /^\d+ KB$|^\d+\.\d MB$/);
    assert.ok(r.save);
  }
  const kept = await page.evaluate(async () => {
    const { state } = await import('/state.js');
    return { platforms: state.book.platforms, printEnabled: state.book.printEnabled, docxEnabled: state.book.docxEnabled };
  });
  assert.deepEqual(kept, { platforms: ['kindle', 'kobo'], printEnabled: true, docxEnabled: true });

  const files = {};
  for (let i = 0; i < rows.length; i++) {
    const { name, bytes } = await saveDownload(() => page.click(`button[data-save="${i}"]`));
    files[name] = bytes;
  }
  assert.deepEqual(Object.keys(files), rows.map((r) => r.file));

  for (const name of Object.keys(files).filter((n) => n.endsWith('.epub'))) {
    assert.deepEqual(problems(await epubcheck(files[name], name)), [], name);
  }
  for (const name of Object.keys(files).filter((n) => n.endsWith('.jpg'))) assert.equal(sniffPicture(files[name]), 'image/jpeg', name);

  const dir = mkdtempSync(join(tmpdir(), 'tessary-generated-'));
  const pdf = join(dir, 'book.pdf');
  writeFileSync(pdf, files['Ca-va-A-Small-Book-Print.pdf']);
  assert.match(execFileSync('qpdf', ['--check', pdf], { encoding: 'utf8' }), /No syntax or stream encoding errors found/);
  const fonts = execFileSync('pdffonts', [pdf], { encoding: 'utf8' }).split('\n').slice(2).filter(Boolean);
  assert.ok(fonts.length > 0);
  for (const line of fonts) assert.equal(line.trim().split(/\s+/).at(-5), 'yes', `embedded: ${line}`);
  assert.match(execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }), /A footnote\./);

  const word = readDocx(files['Ca-va-A-Small-Book.docx'], 'generated.docx');
  assert.ok(word.pages >= 3, `${word.pages} pages`);

  // All as one zip: a folder named after the book, one folder per job folder.
  const zipped = await saveDownload(() => page.click('.gen-dialog [data-a="zip"]'));
  assert.equal(zipped.name, 'Ca-va-A-Small-Book-Generated.zip');
  const zip = await JSZip.loadAsync(zipped.bytes);
  const top = 'Ça va- A Small Book - Tests';
  assert.deepEqual(Object.keys(zip.files).filter((n) => !zip.files[n].dir).sort(), [
    `${top}/Kindle/Ca-va-A-Small-Book-Kindle.epub`, `${top}/Kindle/Ca-va-A-Small-Book-Kindle.jpg`,
    `${top}/Kobo/Ca-va-A-Small-Book-Kobo.jpg`, `${top}/Kobo/Ca-va-A-Small-Book-Kobo.kepub.epub`,
    `${top}/Print/Ca-va-A-Small-Book-Print.pdf`, `${top}/Word/Ca-va-A-Small-Book.docx`,
  ]);
  const inZip = await zip.file(`${top}/Kindle/Ca-va-A-Small-Book-Kindle.epub`).async('uint8array');
  assert.deepEqual(Buffer.from(inZip), files['Ca-va-A-Small-Book-Kindle.epub']);
  await page.click('.gen-dialog [data-a="close"]');
  assert.equal(await page.$('.gen-dialog'), null);
  assert.deepEqual(session.errors, []);
});

test('Cancel stops after the job at work; the rest are not made', async () => {
  await openSmallBook('bgen2', { printEnabled: true, platforms: ['kindle', 'kobo', 'apple', 'google', 'nook'] });
  await page.click('.gen-dialog [data-a="go"]');
  await page.waitForSelector('.gen-job[data-state="work"]');
  // Read the job at work and press Cancel in one turn of the page, so no job ends in between.
  const at = await page.evaluate(() => {
    const rows = [...document.querySelectorAll('.gen-job')];
    const working = rows.findIndex((r) => r.dataset.state === 'work');
    document.querySelector('.gen-dialog [data-a="cancel"]').click();
    return working;
  });
  await page.waitForFunction(() => document.querySelector('#gen-title')?.textContent !== 'Generating', null, { timeout: 240000 });
  const rows = await rowsOf();
  assert.equal(rows.length, 11);
  assert.ok(at >= 0 && at < rows.length - 1, `the run was still going (job ${at})`);
  assert.deepEqual(rows.map((r) => r.state), rows.map((r, i) => (i <= at ? 'done' : 'cancelled')));
  assert.equal(await page.textContent('#gen-title'), 'Some files are ready');
  assert.equal(Boolean(await page.$('.gen-dialog [data-a="zip"]')), at >= 1, 'the zip is offered for two files or more');
  await page.keyboard.press('Escape');
  assert.equal(await page.$('.gen-dialog'), null);
  assert.deepEqual(session.errors, []);
});

test('every EPUB Generate makes passes EPUBCheck: each store, and the Generic ebook as EPUB 2', async () => {
  await openSmallBook('bgen3', { opts: { kindleCover: true } });
  await page.keyboard.press('Escape');
  const files = await page.evaluate(async () => {
    const { genJobs, runJobs, genPrefs } = await import('/ebook/generate.js');
    const { PLATFORM_ORDER } = await import('/book/types.js');
    const { state } = await import('/state.js');
    const toB64 = async (blob) => {
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(s);
    };
    const jobs = [
      ...genJobs(PLATFORM_ORDER, false, false, 'all', '', state.book, { prefs: genPrefs() }),
      ...genJobs(['generic'], false, false, 'epub2', '', state.book, { prefs: { ...genPrefs(), genericFormat: 'epub2' } }),
    ].filter((j) => j.file.endsWith('.epub'));
    await runJobs(jobs, { pause: async () => {} });
    const out = {};
    for (const j of jobs) out[j.file] = j.state === 'done' ? await toB64(j.blob) : `failed: ${j.error}`;
    return out;
  });
  assert.equal(Object.keys(files).length, 10);
  for (const [name, b64] of Object.entries(files)) {
    assert.doesNotMatch(b64, /^failed/, name);
    assert.deepEqual(problems(await epubcheck(Buffer.from(b64, 'base64'), name)), [], name);
  }
  const epub2 = await JSZip.loadAsync(Buffer.from(files['epub2-Generic.epub'], 'base64'));
  assert.match(await epub2.file('OEBPS/content.opf').async('string'), /<package[^>]*version="2\.0"/);
  assert.deepEqual(session.errors, []);
});

test('the preferences step keeps the generation preferences for all books; the date reaches the file names', async () => {
  await openSmallBook('bgen4', { platforms: ['kindle'] });
  await page.click('.gen-dialog [data-a="prefs"]');
  const radios = await page.$$eval('.gen-dialog input[name="kindleImages"]', (r) => r.map((x) => [x.value, x.checked, x.closest('label').textContent]));
  assert.deepEqual(radios, [['high', true, 'Higher Quality (up to 1200 px wide)'], ['small', false, 'Smaller Size (up to 800 px wide)']]);
  await page.click('.gen-dialog input[name="kindleImages"][value="small"]');
  await page.click('.gen-dialog input[name="appendDate"]');
  await page.screenshot({ path: join(OUT, 'generate-prefs.png') });
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('ombry-gen'))), { kindleImages: 'small', appendDate: true });
  await page.click('.gen-dialog [data-a="summary"]');
  await page.click('.gen-dialog [data-a="go"]');
  await page.waitForFunction(() => document.querySelector('#gen-title')?.textContent !== 'Generating', null, { timeout: 120000 });
  const today = await page.evaluate(async () => (await import('/ebook/generate.js')).localDate());
  assert.deepEqual((await rowsOf()).map((r) => r.file), [`Ca-va-A-Small-Book-Kindle-${today}.epub`, `Ca-va-A-Small-Book-Kindle-${today}.jpg`]);
  await page.keyboard.press('Escape');
  await page.evaluate(() => localStorage.removeItem('ombry-gen'));
  assert.deepEqual(session.errors, []);
});

test('the batch run over two library books of one title: named by edition, zipped by book and store, the open book untouched', async () => {
  await openSmallBook('bgen5', { platforms: ['kindle'] });
  await page.keyboard.press('Escape');
  const before = await page.evaluate(async () => {
    const { storeRecord } = await import('/desk/working-copy.js');
    const { state } = await import('/state.js');
    const chapter = (id, text) => ({ id, type: 'chapter', title: 'One', html: `<p>${text}</p>` });
    await storeRecord({ id: 'blibA', title: 'Harbour', editionLabel: 'Paperback', language: 'en', platforms: ['kobo'], elements: [chapter('la1', 'Paper text.')] });
    await storeRecord({ id: 'blibB', title: 'harbour', language: 'en', platforms: ['kindle', 'nook'], elements: [chapter('lb1', 'Ebook text.')] });
    return { id: state.book.id, html: state.book.elements[2].html };
  });
  const run = page.evaluate(async () => {
    const { generateLibraryBooks } = await import('/ebook/generate-batch.js');
    const result = await generateLibraryBooks(['blibA', 'blibB']);
    return result.jobs.map((j) => [j.book, j.file, j.state]);
  });
  await page.waitForSelector('.dialog h2:text-is("Generate Books")');
  assert.match(await page.textContent('.dialog-text'), /^Generate 2 books\. The ebooks are made for each book’s own stores/);
  await page.click('.dialog .dialog-buttons button:text-is("Ebooks only")');
  const rows = await run;
  assert.deepEqual(rows, [
    ['Harbour (Paperback)', 'Harbour-Paperback-Kobo.kepub.epub', 'done'],
    ['harbour (Ebook)', 'harbour-Ebook-Kindle.epub', 'done'],
    ['harbour (Ebook)', 'harbour-Ebook-Nook.epub', 'done'],
  ]);
  await page.screenshot({ path: join(OUT, 'generate-batch.png') });
  const zipped = await saveDownload(() => page.click('.gen-dialog [data-a="zip"]'));
  assert.equal(zipped.name, 'Tessary Books.zip');
  const zip = await JSZip.loadAsync(zipped.bytes);
  assert.deepEqual(Object.keys(zip.files).filter((n) => !zip.files[n].dir).sort(), [
    'Harbour (Paperback)/Kobo/Harbour-Paperback-Kobo.kepub.epub',
    'harbour (Ebook)/Kindle/harbour-Ebook-Kindle.epub',
    'harbour (Ebook)/Nook/harbour-Ebook-Nook.epub',
  ]);
  const kobo = await JSZip.loadAsync(await zip.file('Harbour (Paperback)/Kobo/Harbour-Paperback-Kobo.kepub.epub').async('uint8array'));
  const pages = Object.keys(kobo.files).filter((n) => /\d{3}-chapter\.xhtml$/.test(n));
  assert.match(await kobo.file(pages[0]).async('string'), /Paper text\./, 'each book is made from its own text');
  await page.click('.gen-dialog [data-a="close"]');
  const afterRun = await page.evaluate(async () => {
    const { state } = await import('/state.js');
    const { loadStoredBook } = await import('/book/store.js');
    const stored = await loadStoredBook('blibA');
    return { id: state.book.id, html: state.book.elements[2].html, editor: document.getElementById('editor')?.textContent || '', uuid: typeof stored.uuid };
  });
  assert.equal(afterRun.id, before.id);
  assert.equal(afterRun.html, before.html);
  assert.match(afterRun.editor, /It began with a note/);
  assert.equal(afterRun.uuid, 'string', 'the identifier the EPUB writer made is saved in the book it belongs to');
  assert.deepEqual(session.errors, []);
});

test('a notice opened over the build list takes Escape; the list stays until its own Escape', async () => {
  await openSmallBook('bgen6', { platforms: ['kindle'] });
  await page.click('.gen-dialog [data-a="go"]');
  await page.waitForFunction(() => document.querySelector('#gen-title')?.textContent !== 'Generating', null, { timeout: 120000 });
  const notice = page.evaluate(async () => (await import('/look/dialogs.js')).infoBox('Notice', 'Over the list.'));
  await page.waitForSelector('.dialog h2:text-is("Notice")');
  await page.keyboard.press('Escape');
  await notice;
  assert.equal(await page.$('.dialog h2:text-is("Notice")'), null);
  assert.ok(await page.$('.gen-dialog'), 'the build list is still open');
  await page.keyboard.press('Escape');
  assert.equal(await page.$('.gen-dialog'), null);
  assert.deepEqual(session.errors, []);
});
