// Book windows in the real program: one window per book beside the library
// window, a second open of a book brings its window forward, a quit saves
// every book window's file, and windows killed with the program come back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import { startMachine, programPidOf, BINARY } from './harness.js';
import '../../web/testing/dom.js';
import { packBook, unpackBook } from '../../web/book/package.js';

let machine;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

before(async () => {
  machine = await startMachine({ windowManager: true });
});

after(async () => {
  await machine?.stop();
});

async function bookFile(name, id, title) {
  const folder = join(machine.home, 'Writing');
  mkdirSync(folder, { recursive: true });
  const path = join(folder, name);
  writeFileSync(path, await packBook({
    id, title, author: 'Ann Lee', language: 'en', autoCaps: false, savedAt: Date.now() - 60000,
    elements: [{ id: `${id}c1`, type: 'chapter', title: 'One', html: '<p>The tide came in.</p>' }],
  }));
  return path;
}

async function waitUntil(check, ms = 15000, what = 'a condition') {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

const labels = (s) => s.runAsync("return await window.__TESSARY__.invoke('fl_window_labels');");

const programPid = () => programPidOf(BINARY, machine.home);

test('two books open in windows of their own; a second open focuses; a quit writes both files; a kill brings both back', async () => {
  const salt = await bookFile('Salt.tessary', 'bsaltwin', 'Salt');
  const tide = await bookFile('Tide.tessary', 'btidewin', 'Tide');
  let s = await machine.session([salt, tide]);
  try {
    await waitUntil(async () => (await labels(s)).length === 3, 20000, 'three windows');
    const all = await labels(s);
    assert.equal(all[0], 'main');
    assert.ok(all.slice(1).every((label) => /^book-n[a-z0-9]+$/.test(label)), 'files open in windows of their own');
    await s.bookWindow("document.getElementById('book-title')?.textContent === 'Salt'");
    await s.bookWindow("document.getElementById('book-title')?.textContent === 'Tide'");
    const tideHandle = await s.handle();

    // From the library, opening Salt again brings its window forward; no fourth window.
    await s.libraryWindow();
    const saltTile = "[...document.querySelectorAll('#library [data-book]')].find((t) => /Salt/.test(t.textContent))";
    await s.waitFor(`!!${saltTile}`);
    await s.runAsync(`const w = await import('./desk/windows.js');
      for (let i = 0; i < 100 && [...w.winRegistry.values()].filter((x) => x.id).length < 2; i++) await new Promise((r) => setTimeout(r, 50));
      ${saltTile}.click(); return null;`);
    await sleep(1500);
    assert.deepEqual((await labels(s)).length, 3);
    assert.match(activeWindowName(), /^Salt — /, 'the Salt window is the active one');

    // A change in the Tide window, then a quit from the library window.
    await s.switchTo(tideHandle);
    const saltBefore = statSync(salt).mtimeMs;
    await s.runAsync(`const { state } = await import('./state.js'); const { persist } = await import('./book/seams.js');
      state.book.title = 'Tide, Revised'; persist(); return null;`);
    await s.libraryWindow();
    await s.runAsync('window.__TESSARY__.invoke("fl_close_ready"); return null;');
    await waitUntil(() => s.title().then(() => false, () => true), 12000, 'the program to exit');
    assert.equal((await unpackBook(readFileSync(tide))).title, 'Tide, Revised');
    assert.ok(statSync(salt).mtimeMs > saltBefore, 'the unchanged book was written on closing too');
    assert.equal((await unpackBook(readFileSync(salt))).title, 'Salt');
  } finally {
    await s.end();
  }

  // Started again with both books open, then killed: both come back.
  s = await machine.session([salt, tide]);
  try {
    await waitUntil(async () => (await labels(s)).length === 3, 20000, 'three windows');
    await s.bookWindow("document.getElementById('book-title')?.textContent === 'Salt'");
    await s.bookWindow("document.getElementById('book-title')?.textContent === 'Tide, Revised'");
    await sleep(500);
    process.kill(programPid(), 'SIGKILL');
    await waitUntil(() => programPid() === null, 5000, 'the program to be gone');
  } finally {
    await s.end();
  }
  s = await machine.session([]);
  try {
    await waitUntil(async () => (await labels(s)).length === 3, 20000, 'the book windows to come back');
    await s.bookWindow("document.getElementById('book-title')?.textContent === 'Salt'");
    await s.bookWindow("document.getElementById('book-title')?.textContent === 'Tide, Revised'");

    // File › Close by its shortcut: the change reaches the file, then the window goes.
    await s.runAsync(`const { state } = await import('./state.js'); const { persist } = await import('./book/seams.js');
      state.book.title = 'Tide, Closed'; persist(); return null;`);
    await s.typeActive('\uE009w\uE000');
    await waitUntil(async () => (await titleOf(tide)) === 'Tide, Closed', 10000, 'the file to be written on closing');
    await s.libraryWindow();
    await waitUntil(async () => (await labels(s)).length === 2, 10000, 'the window to close');
  } finally {
    await s.end();
  }
});

// The title of the window that has the focus, as the window manager sees it.
function activeWindowName() {
  return execFileSync('xdotool', ['getactivewindow', 'getwindowname'], { env: machine.env, encoding: 'utf8' }).trim();
}

async function titleOf(path) {
  try {
    return (await unpackBook(readFileSync(path))).title;
  } catch {
    return null;
  }
}
