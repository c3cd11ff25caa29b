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
