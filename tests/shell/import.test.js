// Importing a Word manuscript in the real program: a .docx named on the
// command line is not taken for a book, File › Import… reads one through
// the native open dialog, the new book opens with the import check, and a
// fix is applied and undone.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startMachine } from './harness.js';
import { answerOpenDialog, visibleWindows } from './native-dialog.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const MANUSCRIPT = `# Chapter 1

# The Ferry

She waited -- and the ferry left at *dawn*.[^1]

# Chapter 2

Stalls of saffron and rope.

[^1]: It ran until 1931.
`;

let machine;
let docx;

before(async () => {
  machine = await startMachine();
  const folder = join(machine.home, 'Documents');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'm.md'), MANUSCRIPT);
  docx = join(folder, 'Salt Road.docx');
  execFileSync('pandoc', ['-f', 'markdown-smart', join(folder, 'm.md'), '-o', docx]);
});

after(async () => {
  await machine?.stop();
});

test('File › Import… brings a Word file in as a new book with its check; a fix is applied and undone', async () => {
  // The shell queues only book files from its command line: a manuscript there opens nothing by itself.
  const s = await machine.session([docx]);
  try {
    // A first start shows the sample book in a window of its own; the import
    // is made from there. Start-up on a shared, loaded machine can take a while.
    await s.bookWindow("document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe'", 30000);
    await s.waitFor("!!document.querySelector('.mb-title[data-menu=\"Import\"]')", 30000);
    await sleep(1000);
    assert.equal(await s.run("return !!document.querySelector('.import-review');"), false);

    await s.click('.mb-title[data-menu="Import"]');
    const entry = "[...document.querySelectorAll('.mb-menu .mb-item')].find((b) => b.querySelector('.mb-label').textContent === 'Import Word, Vellum or Other File…')";
    await s.waitFor(`!!${entry}`);
    const beforeWindows = visibleWindows(machine);
    await s.run(`${entry}.click();`);
    await answerOpenDialog(machine, beforeWindows, docx);

    // The imported book opens in a window of its own, with its check.
    await s.bookWindow("document.getElementById('book-title')?.textContent === 'Salt Road'", 30000);
    await s.waitFor("!!document.querySelector('.import-review')", 20000);
    const book = await s.runAsync("const { state } = await import('./state.js'); return { title: state.book.title, types: state.book.elements.map((el) => el.type), notes: Object.keys(state.book.notes).length };");
    assert.deepEqual(book, { title: 'Salt Road', types: ['title', 'copyright', 'toc', 'chapter', 'chapter'], notes: 1 });
    const review = await s.run("return document.querySelector('.import-review').textContent;");
    assert.match(review, /Check Your Import/);
    assert.match(review, /Double hyphens \(--\) in 1 paragraph\./);
    if (process.env.SHOTS) {
      mkdirSync(process.env.SHOTS, { recursive: true });
      writeFileSync(join(process.env.SHOTS, 'import-review-program.png'), await s.screenshot());
    }

    await s.run("[...document.querySelectorAll('.import-review button')].find((b) => b.textContent === 'Make Em Dashes').click();");
    await s.waitFor("document.querySelector('#toast .toast-text')?.textContent === 'Changed -- to em dashes'");
    assert.match(await s.runAsync("return (await import('./state.js')).state.book.elements[3].html;"), /waited—and/);
    await s.waitFor("!!document.querySelector('.import-review [data-close]')");
    await s.click('.import-review [data-close]');
    await s.click('#toast .toast-action');
    await s.waitFor("document.querySelector('#toast .toast-text')?.textContent === 'Undone'");
    assert.match(await s.runAsync("return (await import('./state.js')).state.book.elements[3].html;"), /waited -- and/);
    // Stored in the library too.
    const listed = await s.runAsync("const { libraryBooks } = await import('./library/index.js'); return libraryBooks().map((b) => b.title);");
    assert.ok(listed.includes('Salt Road'), JSON.stringify(listed));
  } finally {
    await s.end();
  }
});
