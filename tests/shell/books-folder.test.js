// The books folder in the real program: Settings › Change… picks a new
// folder in the system's folder dialog, the move offer follows, and the
// books not open in a window move there with their backup copies; the
// open one stays. Every file is whole afterwards.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startMachine } from './harness.js';
import { visibleWindows } from './native-dialog.js';
import '../../web/testing/dom.js';
import { packBook } from '../../web/book/package.js';
import { sampleBook } from '../../web/book/sample.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let machine;
let s;

before(async () => {
  machine = await startMachine();
});

after(async () => {
  await s?.end();
  await machine?.stop();
});

function xdotool(...args) {
  try {
    return execFileSync('xdotool', args, { env: machine.env, stdio: ['ignore', 'pipe', 'ignore'] }).toString().trim();
  } catch {
    return '';
  }
}

/** Answers the folder dialog that the last click opened with `folder`. */
async function answerFolderDialog(before, folder, ours, ms = 20000) {
  const end = Date.now() + ms;
  let dialog = null;
  while (!dialog) {
    if (Date.now() > end) throw new Error('no folder dialog appeared');
    await sleep(200);
    // The program's own windows (named after the program or a book) may map
    // again meanwhile; the dialog is the new window with another name.
    dialog = visibleWindows(machine).find((id) => !before.includes(id) && !ours.includes(xdotool('getwindowname', id))) || null;
  }
  await sleep(600);
  xdotool('windowfocus', '--sync', dialog);
  // The location field takes the typed path and Return chooses it (or, if
  // it only opened the folder, the Select button does).
  xdotool('key', '--clearmodifiers', 'ctrl+l');
  await sleep(200);
  xdotool('type', '--delay', '15', `${folder}/`);
  await sleep(500);
  xdotool('key', 'Return');
  await sleep(800);
  if (visibleWindows(machine).includes(dialog)) xdotool('key', '--clearmodifiers', 'alt+s');
  while (visibleWindows(machine).includes(dialog)) {
    if (Date.now() > end) throw new Error('the folder dialog did not close');
    await sleep(200);
  }
}

const whole = (path) => execFileSync('unzip', ['-tq', path]).toString();

test('changing the books folder moves the books that are not open, with their copies', async () => {
  const books = join(machine.home, 'Tessary Books');
  const cloud = join(machine.home, 'Cloud Drive', 'Books');
  mkdirSync(cloud, { recursive: true });
  // The new folder has a Story already: the moved one becomes Story 2.
  writeFileSync(join(cloud, 'Story.tessary'), await packBook({ ...sampleBook(), id: 'bother', title: 'Someone Else' }));
  mkdirSync(join(books, 'Tessary Backups', 'Story'), { recursive: true });
  const story = join(books, 'Story.tessary');
  const open = join(books, 'Open.tessary');
  writeFileSync(story, await packBook({ ...sampleBook(), id: 'bstory', title: 'The Story' }));
  writeFileSync(join(books, 'Tessary Backups', 'Story', 'Story 2026-12-01 10.00.tessary'), readFileSync(story));
  writeFileSync(open, await packBook({ ...sampleBook(), id: 'bopen', title: 'Still Open' }));

  s = await machine.session([story, open]);
  // Both open in windows; the story's window is closed again.
  await s.bookWindow("document.getElementById('book-title')?.textContent === 'The Story'");
  await s.waitFor("document.getElementById('save-state')?.textContent === 'Saved ✓'", 15000);
  await s.runAsync("const m = await import('./desk/boot.js'); m.closeThisWindow(); return null;").catch(() => {});
  await s.libraryWindow();
  await s.waitFor("window.__TESSARY__ && true");
  const byTitle = () => s.runAsync(`const f = await import('./desk/files.js'); const l = await import('./library/index.js');
    await f.loadDeskPaths(); await l.loadIndex();
    return Object.fromEntries(Object.entries(f.deskPaths).map(([id, p]) => [l.entryOf(id)?.title || id, { id, path: p }]));`);
  let known = {};
  for (let i = 0; i < 60 && Object.keys(known).length < 2; i++) {
    known = await byTitle();
    await sleep(250);
  }
  assert.deepEqual(Object.keys(known).sort(), ['Still Open', 'The Story']);
  // The library window hears that the story's window has gone.
  await s.runAsync(`const w = await import('./desk/windows.js');
    for (let i = 0; i < 50 && w.windowOfBook(arguments[0]); i++) { await w.dropGoneWindows(); await new Promise((r) => setTimeout(r, 200)); }
    return null;`, known['The Story'].id);

  // Settings… by its shortcut, Ctrl+, (the library window has no menu bar).
  await s.waitFor("!!document.querySelector('.lib-search')", 15000);
  await s.type('.lib-search', '\uE009,\uE000');
  await s.waitFor("document.querySelector('#settings-sheet .bf-path')?.textContent.endsWith('Tessary Books')", 15000);
  if (process.env.SHOTS) {
    mkdirSync(process.env.SHOTS, { recursive: true });
    writeFileSync(join(process.env.SHOTS, 'settings-books.png'), await s.screenshot());
  }
  // Closing its window gave the story a copy of its own too.
  const storyCopies = readdirSync(join(books, 'Tessary Backups', 'Story')).sort();
  assert.ok(storyCopies.length >= 2, storyCopies.join(', '));
  const before = visibleWindows(machine);
  await s.click('#settings-sheet [data-bf="change"]');
  await answerFolderDialog(before, cloud, ['Tessary Library']);

  await s.waitFor("document.querySelector('.dialog h2')?.textContent === 'Move Books'", 15000);
  const offer = await s.run("return document.querySelector('.dialog-text').textContent;");
  assert.match(offer, /^Move 2 books to .*Cloud Drive\/Books too\? Each book and its backup copies are copied there and checked first; only then do the old ones go to the Trash\. New books go there either way\.$/);
  await s.click('.dialog button.primary');
  await s.waitFor("(document.querySelector('#toast .toast-text')?.textContent || '').startsWith('Moved 1 book.')", 20000);
  const report = await s.run("return document.querySelector('#toast .toast-text').textContent;");
  assert.match(report, /Still Open is open in a window, so it stays where it is: close it, then choose Move My Books Here… in Settings\.$/);
  assert.match(await s.run("return document.querySelector('#settings-sheet .bf-path').textContent;"), /Cloud Drive\/Books$/);

  const moved = join(cloud, 'Story 2.tessary');
  assert.equal(JSON.parse(readFileSync(join(machine.home, '.config/app.tessary.desktop/books-folder.json'), 'utf8')), cloud);
  assert.ok(!existsSync(story), 'the old file went to the Trash');
  assert.ok(existsSync(join(machine.home, '.local/share/Trash/files/Story.tessary')));
  assert.deepEqual(readdirSync(join(cloud, 'Tessary Backups', 'Story 2')).sort(), storyCopies);
  assert.ok(!existsSync(join(books, 'Tessary Backups', 'Story')), 'the old copies went to the Trash');
  assert.ok(existsSync(open), 'the open book stays');
  const after = await byTitle();
  assert.equal(after['The Story'].path, moved);
  assert.equal(after['Still Open'].path, open);
  for (const path of [moved, open, join(cloud, 'Story.tessary'), ...storyCopies.map((n) => join(cloud, 'Tessary Backups', 'Story 2', n))]) {
    assert.match(whole(path), /No errors/, path);
  }
});
