// The version history in the real program: a file changed elsewhere is
// adopted, the History dialog shows this computer's copy with its reason,
// and restoring it brings the text back into the book and its file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync, utimesSync } from 'node:fs';
import { join } from 'node:path';
import { startMachine } from './harness.js';
import '../../web/testing/dom.js';
import { packBook, unpackBook } from '../../web/book/package.js';
import { sampleBook } from '../../web/book/sample.js';

let machine;
let bookPath;

before(async () => {
  machine = await startMachine();
  const folder = join(machine.home, 'Desktop');
  mkdirSync(folder, { recursive: true });
  bookPath = join(folder, 'Harbour.tessary');
  writeFileSync(bookPath, await packBook({ ...sampleBook(), id: 'bharbour', title: 'Harbour', savedAt: Date.now() - 60_000 }));
});

after(async () => {
  await machine?.stop();
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function fileTitle(ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    const title = (await unpackBook(readFileSync(bookPath))).title;
    if (title === 'Mine' || Date.now() > end) return title;
    await sleep(250);
  }
}

test('History shows this computer’s copy after a newer file was adopted, and restoring it brings the text back to the file', async () => {
  const s = await machine.session([bookPath]);
  await s.bookWindow();
  try {
    await s.waitFor("document.getElementById('book-title')?.textContent === 'Harbour'", 20000);
    await s.click('[data-act="rename"]');
    await s.waitFor("!!document.querySelector('.dialog-field')");
    await s.run("document.querySelector('.dialog-field').value = '';");
    await s.type('.dialog-field', 'Mine');
    await s.click('.dialog button.primary');
    await s.click('[data-act="save"]');
    assert.equal(await fileTitle(), 'Mine');

    // Another computer saves a newer copy; this one adopts it on its next save.
    const onDisk = await unpackBook(readFileSync(bookPath));
    writeFileSync(bookPath, await packBook({ ...onDisk, title: 'Changed on Another Computer', savedAt: onDisk.savedAt + 5000 }));
    const later = new Date(Date.now() + 5000);
    utimesSync(bookPath, later, later);
    await s.run("document.querySelector('.editor').focus(); document.execCommand('insertText', false, ' More.');");
    await s.click('[data-act="save"]');
    await s.waitFor("document.querySelector('.dialog h2')?.textContent === 'Opened the Newer Copy'", 20000);
    await s.click('.dialog button.primary');
    await s.waitFor("document.getElementById('book-title')?.textContent === 'Changed on Another Computer'");

    // File › Revert to Saved / Version History…
    await s.click('.mb-title[data-menu="File"]');
    await s.waitFor("!!document.querySelector('.mb-menu')");
    await s.run("[...document.querySelectorAll('.mb-menu .mb-item')].find((b) => b.querySelector('.mb-label').textContent === 'Revert to Saved / Version History…').click();");
    await s.waitFor("!!document.querySelector('#history-sheet .hv-row')", 15000);
    const rows = await s.run("return [...document.querySelectorAll('#history-sheet .hv-row')].map((r) => r.querySelector('.hv-facts').textContent)");
    const mine = rows.findIndex((r) => r.startsWith('Mine ·') && r.endsWith('This computer’s copy, before the newer file was opened'));
    assert.ok(mine >= 0, rows.join('\n'));
    assert.match(await s.run('return document.querySelector("#history-sheet .hv-tabs").textContent'), /All \(\d+\)/);

    await s.run(`document.querySelectorAll('#history-sheet .hv-row')[${mine}].querySelector('[data-restore]').click();`);
    await s.waitFor("document.querySelector('.dialog h2')?.textContent === 'Restore'");
    await s.click('.dialog button.primary');
    await s.waitFor("document.getElementById('book-title')?.textContent === 'Mine'", 15000);
    // The history keeps the book as it was before the restore.
    await s.waitFor("[...document.querySelectorAll('#history-sheet .hv-facts')].some((f) => f.textContent.endsWith('Before restoring an older version'))");
    assert.equal(await fileTitle(), 'Mine');
  } finally {
    await s.end();
  }
});
