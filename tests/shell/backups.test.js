// Backup copies in the real program: Save keeps a dated copy beside the
// book, File › Manage Backups… lists them, opens one, and moves one to the
// freedesktop Trash; every file stays whole.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startMachine } from './harness.js';
import { answerSaveDialog, visibleWindows, waitForFile } from './native-dialog.js';
import '../../web/testing/dom.js';
import { packBook, readLibrary, unpackBook } from '../../web/book/package.js';
import { sampleBook } from '../../web/book/sample.js';

const K = { ctrl: '\uE009', end: '\uE010' };
const RELEASE = '\uE000';

let machine;
let s;
let books;
let book;
let copies;

before(async () => {
  machine = await startMachine();
  books = join(machine.home, 'Documents', 'Tessary Books');
  mkdirSync(books, { recursive: true });
  book = join(books, 'Salt.tessary');
  copies = join(books, 'Tessary Backups', 'Salt');
  writeFileSync(book, await packBook({ ...sampleBook(), id: 'bsalt', title: 'Salt and Iron' }));
  s = await machine.session([book]);
  await s.bookWindow("document.getElementById('book-title')?.textContent === 'Salt and Iron'");
  await s.waitFor("document.getElementById('save-state')?.textContent === 'Saved ✓'", 15000);
});

after(async () => {
  await s?.end();
  await machine?.stop();
});

const copyNames = () => (existsSync(copies) ? readdirSync(copies).filter((n) => n.endsWith('.tessary')).sort() : []);

/** Opens a menu of the page's bar and clicks the entry `label`. */
async function menu(title, label) {
  await s.click(`.mb-title[data-menu="${title}"]`);
  await s.waitFor("!!document.querySelector('.mb-menu')");
  const marked = await s.run(`const item = [...document.querySelectorAll('.mb-menu .mb-label')].find((l) => l.textContent === arguments[0]);
    const button = item && item.closest('button, [role=menuitem]');
    if (button) button.setAttribute('data-test-pick', '1');
    return Boolean(button);`, label);
  assert.ok(marked, `the ${title} menu has “${label}”`);
  await s.click('[data-test-pick="1"]');
}

/** Types a word at the end of the text, then saves with Ctrl+S; resolves with the save toast. */
async function typeAndSave(word) {
  await s.click('#editor p');
  await s.type('#editor', ` ${word}`);
  await s.waitFor(`document.getElementById('editor').textContent.includes(${JSON.stringify(word)})`);
  // The toast of the save before must not be taken for this one's.
  await s.run("document.getElementById('toast')?.classList.remove('showing');");
  await s.type('#editor', `${K.ctrl}s${RELEASE}`);
  return s.waitFor("(document.querySelector('#toast.showing .toast-text')?.textContent || '').startsWith('Saved “Salt.tessary”') && document.querySelector('#toast .toast-text').textContent", 15000);
}

// Saves within one minute replace each other's copy, so between saves the
// newest copy is dated a few minutes back, as if the author had paused.
function ageNewestCopy(minutes) {
  const names = copyNames();
  const newest = names[names.length - 1];
  const m = /^(.*) (\d{4})-(\d\d)-(\d\d) (\d\d)\.(\d\d)(.*)$/.exec(newest.slice(0, -'.tessary'.length));
  const d = new Date(+m[2], +m[3] - 1, +m[4], +m[5], +m[6] - minutes);
  const pad = (n) => String(n).padStart(2, '0');
  const older = `${m[1]} ${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}.${pad(d.getMinutes())}${m[7]}.tessary`;
  renameSync(join(copies, newest), join(copies, older));
  return older;
}

const whole = (path) => execFileSync('unzip', ['-tq', path]).toString();

test('three saves make three copies; Manage Backups opens the middle one and moves one to the Trash', async () => {
  const words = ['Anchovy', 'Brine', 'Caper'];
  for (const [i, word] of words.entries()) {
    const said = await typeAndSave(word);
    assert.equal(said, 'Saved “Salt.tessary”, with a backup copy');
    if (i < 2) ageNewestCopy(10 - i * 5);
  }
  const names = copyNames();
  assert.equal(names.length, 3, names.join(', '));
  for (const name of names) assert.match(whole(join(copies, name)), /No errors/);
  const texts = await Promise.all(names.map(async (n) => JSON.stringify((await unpackBook(readFileSync(join(copies, n)))).elements)));
  assert.ok(texts[1].includes('Brine') && !texts[1].includes('Caper'), 'the middle copy holds the second save');

  await menu('File', 'Manage Backups…');
  await s.waitFor("!!document.querySelector('#backups-sheet .bk-folder')", 15000);
  const hint = await s.run("return document.querySelector('#backups-sheet .bk-hint').textContent;");
  assert.match(hint, /^3 backup copies of 1 book, \d+ KB in all\. Tessary makes a copy each time you save or close a book/);
  assert.match(hint, /Removed copies go to the Trash\.$/);
  if (process.env.SHOTS) {
    await s.run("document.querySelector('#backups-sheet details').open = true;");
    mkdirSync(process.env.SHOTS, { recursive: true });
    writeFileSync(join(process.env.SHOTS, 'manage-backups.png'), await s.screenshot());
  }

  // Open the middle copy: a window of its own shows what the second save held.
  await s.run("document.querySelector('#backups-sheet details').open = true;");
  const main = await s.handle();
  await s.click('#backups-sheet [data-open="0:1"]');
  // The copy has the book's title, so the Library asks first; both are kept.
  const opened = await s.bookWindow("document.querySelector('.dialog h2')?.textContent === 'Already in Your Library'", 30000);
  await s.run("[...document.querySelectorAll('.dialog button')].find((b) => b.textContent === 'Keep both').setAttribute('data-test-pick', '2');");
  await s.click('[data-test-pick="2"]');
  await s.waitFor("(document.querySelector('#toast .toast-text')?.textContent || '').startsWith('Opened the backup copy from Salt ')", 15000);
  const openedText = await s.runAsync("const m = await import('./state.js'); return JSON.stringify(m.state.book.elements);");
  assert.ok(openedText.includes('Brine') && !openedText.includes('Caper'), 'the opened copy is the middle one');
  assert.notEqual(opened, main);
  await s.switchTo(main);

  // Choose the oldest copy and move it to the Trash, through both questions' first.
  await s.waitFor("!!document.querySelector('#backups-sheet [data-copy=\"0:2\"]')");
  await s.click('#backups-sheet [data-copy="0:2"]');
  assert.equal(await s.run("return document.querySelector('#backups-sheet .bk-trash').textContent;"), 'Move 1 Copy to Trash');
  await s.click('#backups-sheet .bk-trash');
  await s.waitFor("document.querySelector('.dialog h2')?.textContent === 'Move to Trash'");
  assert.equal(await s.run("return document.querySelector('.dialog-text').textContent;"), 'Move 1 backup copy to the Trash? Your books themselves are not touched.');
  await s.click('.dialog button.primary');
  await s.waitFor("document.querySelector('#toast .toast-text')?.textContent === 'Moved 1 copy to the Trash'", 15000);
  await s.waitFor("document.querySelectorAll('#backups-sheet .bk-copy').length === 2", 15000);

  assert.deepEqual(copyNames(), names.slice(1));
  const trash = join(machine.home, '.local/share/Trash');
  assert.ok(existsSync(join(trash, 'files', names[0])), 'the copy is in the Trash');
  const info = readFileSync(join(trash, 'info', `${names[0]}.trashinfo`), 'utf8');
  assert.match(info, /^Path=.*Tessary%20Backups\/Salt\//m);
  for (const path of [book, ...names.slice(1).map((n) => join(copies, n)), join(trash, 'files', names[0])]) {
    assert.match(whole(path), /No errors/, path);
  }
});

test('File › Back Up All Books… saves every library book in one archive where the author chooses', async () => {
  await s.run("document.querySelectorAll('.design-sheet').forEach((el) => el.remove());");
  const target = join(machine.home, 'Library backup.zip');
  const before = visibleWindows(machine);
  await menu('File', 'Back Up All Books…');
  await answerSaveDialog(machine, before, target);
  const bytes = await waitForFile(target);
  assert.match(whole(target), /No errors/);
  const { books: packed } = await readLibrary(bytes);
  const titles = await Promise.all(packed.map(async (p) => (await unpackBook(p.bytes)).title));
  assert.ok(titles.includes('Salt and Iron'), titles.join(', '));
  await s.waitFor("(document.querySelector('#toast .toast-text')?.textContent || '').startsWith('Saved ') && document.querySelector('#toast .toast-text').textContent.includes(' in Library backup.zip. On another computer, open it with File › Open… and every book comes into the Library.')", 15000);
});
