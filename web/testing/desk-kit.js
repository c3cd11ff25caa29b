// Shared set-up for the saving tests: a fresh fake IndexedDB, local
// storage, fake shell folder and fake timers for every test, and helpers to
// let the page's promises run and to write book files as "another computer".
// Import after dom.js and fake-shell.js.
import { mock } from 'node:test';
import { writeFileSync, readFileSync, utimesSync } from 'node:fs';
import { join } from 'node:path';
import { IDBFactory } from 'fake-indexeddb';
import { fakeShell } from './fake-shell.js';
import { resetStoreForTests, startStore } from '../book/store.js';
import { resetVersionsForTests } from '../book/versions.js';
import { packBook, unpackBook } from '../book/package.js';
import { resetOpenSeams } from '../book/open.js';
import { BOOK_STATE_SEAMS, setBook } from '../state.js';
import { setSeams } from '../book/seams.js';
import { resetSavingForTests, startSaving } from '../desk/saving.js';
import { resetFilesForTests, loadDeskPaths } from '../desk/files.js';
import { resetDeskHooks } from '../desk/hooks.js';
import { wireSaving } from '../desk/boot.js';

/** 2026-03-10 09:00 UTC: the fake clock's start. */
export const T0 = Date.UTC(2026, 2, 10, 9, 0, 0);

/** Lets queued promises, IndexedDB requests and file work run (real setImmediate turns). */
export async function settle(rounds = 150) {
  for (let i = 0; i < rounds; i++) await new Promise((resolve) => setImmediate(resolve));
}

/** Moves the fake clock on by `ms`, letting the page's work run after every step. */
export async function advance(ms, step = 100) {
  let left = ms;
  while (left > 0) {
    const d = Math.min(step, left);
    mock.timers.tick(d);
    left -= d;
    await settle(20);
  }
  await settle();
}

// The fake IndexedDB of the page now (it outlives a restart).
let currentFactory = null;

/** Fresh everything, with fake timers from T0. */
export async function freshPage({ now = T0 } = {}) {
  mock.timers.reset();
  fakeShell.reset();
  globalThis.localStorage.clear();
  document.body.innerHTML = '';
  currentFactory = new IDBFactory();
  await startPage(currentFactory, now);
}

/**
 * The page starts again after it was killed: the page store, local storage
 * and the files stay; everything the page held in memory is gone (work that
 * was still running never finishes). The clock goes on from `now`.
 */
export async function restartPage({ now = Date.now() } = {}) {
  mock.timers.reset();
  document.body.innerHTML = '';
  await startPage(currentFactory, now);
}

// What every start of the page does: the store over `factory`, nothing held
// in memory, fake timers from `now`, saving wired and started.
async function startPage(factory, now) {
  await resetStoreForTests(factory);
  resetSavingForTests();
  resetFilesForTests();
  resetVersionsForTests(now);
  resetDeskHooks();
  resetOpenSeams();
  setBook(null);
  mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now });
  setSeams(BOOK_STATE_SEAMS);
  wireSaving();
  await startStore();
  startSaving();
  await loadDeskPaths();
}

/** Ends the fake timers (afterEach). */
export function endPage() {
  mock.timers.reset();
}

/** A small book record. */
export function bookRecord(extra = {}) {
  return {
    id: 'bsalt0001',
    title: 'Salt and Lanterns',
    author: 'Ines Marlow',
    elements: [
      { id: 'c1', type: 'chapter', title: 'One', html: '<p>The tide came in.</p>' },
      { id: 'c2', type: 'chapter', title: 'Two', html: '<p>The lamps were lit.</p>' },
    ],
    savedAt: T0 - 86400000,
    ...extra,
  };
}

let touches = 0;

/** Gives a file a modification time no other file of the tests has (its stamp changes). */
export function touchFile(path) {
  const when = new Date(Date.UTC(2030, 0, 1) + ++touches * 1000);
  utimesSync(path, when, when);
}

/** Writes a book file the way another computer would (a new stamp for sure). */
export async function writeBookFile(path, record) {
  writeFileSync(path, await packBook(record));
  touchFile(path);
}

/** The book inside a file on disk. */
export function readBookFile(path) {
  return unpackBook(readFileSync(path));
}

/** A path in the fake shell's folder. */
export function tempPath(name) {
  return join(fakeShell.dir, name);
}

/** The text of the dialog showing, or ''. */
export function dialogText() {
  const box = document.querySelector('.dialog');
  return box ? box.textContent : '';
}

/** Closes every dialog. */
export function closeDialogs() {
  document.querySelectorAll('.dialog-shade').forEach((el) => el.remove());
}
