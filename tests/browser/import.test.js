// Importing a Word manuscript in the page: the new book opens, the import
// check shows what to look at, a fix is applied and undone.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWritingScreen } from './harness.js';

// Typed the way many manuscripts are: straight quotes and double hyphens.
const MANUSCRIPT = `# Chapter 1

# The Ferry

"Go," she said -- and the ferry left at *dawn*.[^1]

# Chapter 2

Stalls of saffron and rope.

[^1]: It ran until 1931.
`;

let session;
let docx;

before(async () => {
  const dir = mkdtempSync(join(tmpdir(), 'tessary-import-'));
  try {
    writeFileSync(join(dir, 'm.md'), MANUSCRIPT);
    execFileSync('pandoc', ['-f', 'markdown-smart', join(dir, 'm.md'), '-o', join(dir, 'm.docx')]);
    docx = [...readFileSync(join(dir, 'm.docx'))];
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  session = await openWritingScreen();
});

after(async () => {
  await session?.close();
});

test('a Word file opens as a new book, the check follows, and its fix undoes', async () => {
  const { page } = session;
  const shown = await page.evaluate(async (bytes) => {
    const { importIntoLibrary } = await import('/import/manuscript.js');
    const { state } = await import('/state.js');
    await importIntoLibrary([{ name: 'The Salt Road.docx', bytes: new Uint8Array(bytes) }], true);
    return { title: state.book.title, types: state.book.elements.map((el) => [el.type, el.title]), notes: Object.keys(state.book.notes).length };
  }, docx);
  assert.deepEqual(shown, {
    title: 'The Salt Road',
    types: [['title', ''], ['copyright', 'Copyright'], ['toc', '{contents}'], ['chapter', 'The Ferry'], ['chapter', '']],
    notes: 1,
  });
  await page.waitForSelector('.import-review', { timeout: 3000 });
  const review = await page.textContent('.import-review');
  assert.match(review, /Check Your Import/);
  assert.match(review, /Your book is in\. A few things in the manuscript may need a look:/);
  assert.match(review, /2 chapters · \d+ words · 1 note/);
  assert.match(review, /Double hyphens \(--\) in 1 paragraph\./);
  const shots = process.env.BENCH_OUT || process.env.SHOTS;
  if (shots) {
    mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: join(shots, 'import-review.png') });
  }

  await page.click('.import-review button:has-text("Make Em Dashes")');
  await page.waitForFunction(() => document.querySelector('#toast .toast-text')?.textContent === 'Changed -- to em dashes');
  const fixed = await page.evaluate(async () => (await import('/state.js')).state.book.elements[3].html);
  assert.match(fixed, /said—and/);
  // The check ran again over the mended text.
  await page.waitForSelector('.import-review');
  assert.doesNotMatch(await page.textContent('.import-review'), /Double hyphens/);
  await page.click('.import-review [data-close]');

  await page.click('#toast .toast-action');
  const undone = await page.evaluate(async () => (await import('/state.js')).state.book.elements[3].html);
  assert.match(undone, /said -- and/);
  assert.deepEqual(session.errors, []);
});

test('a batch: each Word file becomes a library book, and refusals are listed in the summary', async () => {
  const { page } = session;
  const result = await page.evaluate(async (bytes) => {
    const { importIntoLibrary } = await import('/import/manuscript.js');
    const { state } = await import('/state.js');
    const shownBefore = state.book.id;
    const files = [
      { name: 'Tide One.docx', bytes: new Uint8Array(bytes) },
      { name: 'Tide Two.docx', bytes: new Uint8Array(bytes) },
      { name: 'Empty.docx', bytes: new Uint8Array(0) },
      { name: 'Photo.docx', bytes: new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3]) },
      { name: 'Notes.pages', bytes: new Uint8Array([1, 2, 3]) },
      { name: 'Gone.docx', bytes: () => Promise.reject(new Error('No such file')) },
    ];
    const done = importIntoLibrary(files, false);
    while (!document.querySelector('.dialog')) await new Promise((r) => setTimeout(r, 50));
    const box = document.querySelector('.dialog').innerText;
    document.querySelector('.dialog button.primary').click();
    const batch = await done;
    const { libraryBooks } = await import('/library/index.js');
    return { box, done: batch.done, failed: batch.failed, stillShown: state.book?.id === shownBefore, listed: libraryBooks().map((b) => b.title) };
  }, docx);
  assert.deepEqual(result.done, ['Tide One', 'Tide Two']);
  assert.deepEqual(result.failed, ['Empty.docx', 'Photo.docx', 'Notes.pages', 'Gone.docx']);
  assert.ok(result.stillShown, 'the book shown before is shown again');
  assert.ok(result.listed.includes('Tide One') && result.listed.includes('Tide Two'));
  assert.match(result.box, /Added 2 books to your Library/);
  assert.match(result.box, /Not imported:/);
  assert.match(result.box, /“Empty\.docx” is empty: there’s nothing in it to import\./);
  assert.match(result.box, /“Photo\.docx” is a picture, not a \.docx file\./);
  assert.match(result.box, /Tessary can import Word \(\.docx\), Vellum, EPUB/);
  assert.match(result.box, /“Gone\.docx” couldn’t be read: it may be damaged or not finished saving\./);
  assert.deepEqual(session.errors, []);
});

test('when the Word importer cannot load, the import says so and the page goes on', async () => {
  const fresh = await openWritingScreen();
  try {
    await fresh.page.route('**/vendor/mammoth.js', (route) => route.abort());
    const told = await fresh.page.evaluate(async (bytes) => {
      const { importIntoLibrary } = await import('/import/manuscript.js');
      const batch = await importIntoLibrary([{ name: 'Salt.docx', bytes: new Uint8Array(bytes) }], true);
      return { toast: document.querySelector('#toast .toast-text')?.textContent, done: batch.done.length };
    }, docx);
    assert.deepEqual(told, { toast: 'The Word importer didn’t load. Check your connection and reload.', done: 0 });
  } finally {
    await fresh.close();
  }
});
