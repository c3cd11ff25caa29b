// Saving in the real program under a virtual display: a change made through
// the page reaches the book file by itself; the page store keeps the book
// across a restart; and killing the program while the author types never
// loses what was typed or leaves a broken book file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync, readdirSync, existsSync, watch } from 'node:fs';
import { join } from 'node:path';
import { startMachine, BINARY } from './harness.js';
import '../../web/testing/dom.js';
import { packBook, unpackBook } from '../../web/book/package.js';
import { sampleBook } from '../../web/book/sample.js';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let machine;

before(async () => {
  machine = await startMachine();
});

after(async () => {
  await machine?.stop();
});

async function bookFile(name, record) {
  const folder = join(machine.home, 'Writing');
  mkdirSync(folder, { recursive: true });
  const path = join(folder, name);
  writeFileSync(path, await packBook(record));
  return path;
}

async function waitUntil(check, ms = 10000, what = 'a condition', every = 50) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(every);
  }
}

async function titleOnDisk(path) {
  try {
    return (await unpackBook(readFileSync(path))).title;
  } catch {
    return null;
  }
}

/** Asks the program to quit the way the library window does, and waits until it has gone. */
async function quit(s) {
  await s.libraryWindow();
  await s.runAsync('window.__TESSARY__.invoke("fl_close_ready"); return null;');
  await waitUntil(() => s.title().then(() => false, () => true), 10000, 'the program to exit');
  await s.end();
}

/**
 * The ids of this machine's program processes (its own home folder tells
 * them apart): the program itself, or with `helpers` also the web engine's
 * processes it started (which outlive a killed program for a moment).
 */
function programPids({ helpers = false } = {}) {
  const pids = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const cmd = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      const mine = cmd[0] === BINARY || (helpers && /WebKit(Web|Network|GPU)Process/.test(cmd[0]));
      if (!mine) continue;
      const env = readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0');
      if (env.includes(`HOME=${machine.home}`)) pids.push(Number(entry));
    } catch { /* gone meanwhile */ }
  }
  return pids;
}

test('a change made through the page reaches the file by itself, and the store keeps the book across a restart', async () => {
  const path = await bookFile('Lighthouse.tessary', sampleBook());
  const first = await machine.session([path]);
  let id;
  try {
    await first.bookWindow();
    await first.waitFor("document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe'");
    await first.waitFor("document.getElementById('save-state')?.textContent === 'Saved ✓'");
    id = await first.runAsync("const m = await import('./state.js'); return m.state.book.id;");

    // Rename through the dialog, as an author would; nothing else is done.
    await first.click('[data-act="rename"]');
    await first.waitFor("!!document.querySelector('.dialog-field')");
    await first.run("document.querySelector('.dialog-field').value = '';");
    await first.type('.dialog-field', 'The Lighthouse Recipe, Second Draft');
    const changedAt = Date.now();
    await first.click('.dialog button.primary');
    await first.waitFor("document.getElementById('save-state')?.textContent === 'Edited'", 2000).catch(() => {});

    await waitUntil(async () => (await titleOnDisk(path)) === 'The Lighthouse Recipe, Second Draft', 10000, 'the file to hold the change');
    const tookMs = Date.now() - changedAt;
    assert.ok(tookMs >= 2000, `the file is written about 2.4 s after the edit, not at once (${tookMs} ms)`);
    await first.waitFor("document.getElementById('save-state')?.textContent === 'Saved ✓'");
    assert.equal(await first.run("return document.getElementById('save-state').title;"), `Saved in ${path}`);
    await quit(first);
  } catch (err) {
    await first.end();
    throw err;
  }

  // Started again without a file: the page store still holds the book, and it is shown again.
  const second = await machine.session();
  try {
    await second.bookWindow();
    const stored = await second.runAsync(
      "const m = await import('./book/store.js'); await m.startStore(); return m.loadStoredBook(arguments[0]);", id);
    assert.equal(stored.title, 'The Lighthouse Recipe, Second Draft');
    assert.equal(stored.id, id);
    const paths = await second.runAsync("const m = await import('./book/store.js'); return m.idbGet('meta', 'deskPaths');");
    assert.equal(paths[id], path);
    await second.waitFor("document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe, Second Draft'");
    // One "Opened" version when the book first opened, and one now that it
    // has changed since (the version is taken just after the book shows).
    const opened = () => second.runAsync(
      "const m = await import('./book/versions.js'); return (await m.versionsOf(arguments[0])).filter((v) => v.reason === 'Opened').length;", id);
    await waitUntil(async () => (await opened()) >= 2, 5000, 'the "Opened" version');
    assert.equal(await opened(), 2);
    await quit(second);
  } catch (err) {
    await second.end();
    throw err;
  }
});

// ——— The kill test ———
//
// The author types into the chapter (real key events, a key every 150 ms)
// and the program is killed: at a random moment, or just after the save's
// temporary file appears (the write done or nearly, its answer not yet
// heard). Every round: the file is a whole package holding text the author
// typed; the program started again shows text never older than the file
// nor more than about 2.5 s of typing behind, and never "Opened the Newer
// Copy".

const KILL_ROUNDS = Math.max(1, Number(process.env.TESSARY_KILL_ROUNDS || 30));
const KEY_EVERY = 150;
// About 2.5 s of typing: the working copy is stored at most 2 s after the
// first edit not yet stored, and storing takes a moment.
const MOST_KEYS_BEHIND = Math.ceil(2500 / KEY_EVERY);
// What is typed: letters and spaces (nothing a typing rule would change).
const STREAM = 'the lamps along the harbour wall were lit one by one ';
const typedAt = (i) => STREAM[i % STREAM.length];
const typedText = (n) => Array.from({ length: n }, (_, i) => typedAt(i)).join('');
// The typed chapter's text as characters typed (WebKit keeps a typed space
// before the caret as a no-break space).
const plainOf = (html) => String(html).replace(/<[^>]*>/g, '').replace(/&nbsp;|\u00a0/g, ' ').replace(/&amp;/g, '&');

function typedCount(html, what) {
  const text = plainOf(html);
  assert.equal(text, typedText(text.length), `${what} holds only what was typed, in order`);
  return text.length;
}

test(`killed ${KILL_ROUNDS} times while the author types, nothing typed is lost and no copy is taken for a newer one`, async () => {
  const folder = join(machine.home, 'Writing');
  const name = 'Kill.tessary';
  const path = await bookFile(name, {
    id: 'bkilltest1',
    title: 'Killed While Typing',
    author: 'Ann Lee',
    language: 'en',
    // The test types lower-case sentences: no capitals added while typing.
    autoCaps: false,
    elements: [
      { id: 'typed', type: 'chapter', title: 'Typed', html: '<p><br></p>' },
      // A book big enough that every write takes a moment.
      { id: 'bulk', type: 'chapter', title: 'Bulk', html: `<p>${'All the lamps along the harbour wall. '.repeat(5000)}</p>` },
    ],
  });
  const temp = join(folder, `.${name}.saving`);
  let keysSent = 0; // keys whose send-keys request completed before the last kill
  let inFile = 0; // typed characters the file held after the last kill
  let bookId = '';
  const figures = { behind: [], killedAfterTemp: 0, tempRounds: 0, keys: 0 };

  // Starts the program, checks what it shows against the last round, and
  // returns the session and the typed count shown.
  async function reopen(round, args) {
    const s = await machine.session(args);
    await s.bookWindow("document.getElementById('book-title')?.textContent === 'Killed While Typing'");
    await s.waitFor("!!document.getElementById('editor') && !document.querySelector('[aria-busy=\"true\"]')", 20000);
    const shown = await s.runAsync(`
      const { state } = await import('./state.js');
      for (let i = 0; i < 100 && !(state.book && state.book.title === 'Killed While Typing'); i++) await new Promise((r) => setTimeout(r, 50));
      // Time for the file check that follows the start.
      await new Promise((r) => setTimeout(r, 1500));
      const heads = [...document.querySelectorAll('.dialog h2')].map((h) => h.textContent);
      return { title: state.book && state.book.title, id: state.book && state.book.id, html: state.book && state.book.elements[0].html, heads };`);
    assert.equal(shown.title, 'Killed While Typing', `round ${round}: the book is shown again`);
    if (round === 0) bookId = shown.id;
    assert.equal(shown.id, bookId, `round ${round}: the same book, not a copy`);
    assert.deepEqual(shown.heads, [], `round ${round}: no dialog (“Opened the Newer Copy”) at the start`);
    const n = typedCount(shown.html, `round ${round}: the book shown`);
    assert.ok(n >= inFile, `round ${round}: the book shown (${n} typed) is never older than the file (${inFile})`);
    const behind = keysSent - n;
    assert.ok(behind <= MOST_KEYS_BEHIND,
      `round ${round}: the book shown is ${behind} keys (${behind * KEY_EVERY} ms of typing) behind what was typed`);
    if (round > 0) figures.behind.push(behind);
    return { s, n };
  }

  for (let round = 0; round <= KILL_ROUNDS; round++) {
    // Started with the file as argument in every other round, else the last book comes back by itself.
    const { s, n } = await reopen(round, round === 0 || round % 2 === 1 ? [path] : []);
    if (round === KILL_ROUNDS) {
      await quit(s);
      break;
    }
    keysSent = n;
    const pids = programPids();
    assert.equal(pids.length, 1, 'one program running');
    const tempRound = round % 2 === 1;
    if (tempRound) figures.tempRounds++;
    let killed = false;
    let killedAfterTemp = false;
    const kill = () => {
      if (killed) return;
      killed = true;
      try { process.kill(pids[0], 'SIGKILL'); } catch { /* gone already */ }
    };
    // Kill just after the temporary file appears, or at a random moment.
    const watcher = tempRound
      ? watch(folder, (event, file) => {
        if (file === `.${name}.saving` && existsSync(temp)) {
          killedAfterTemp = true;
          kill();
        }
      })
      : null;
    const killAfter = tempRound ? 20000 : 500 + Math.floor(Math.random() * 5500);
    const timer = setTimeout(kill, killAfter);
    try {
      // The caret at the end of the typed text (tried again when the driver
      // stumbles on a busy machine).
      for (let tries = 0; ; tries++) {
        try {
          await s.run(`const ed = document.getElementById('editor'); ed.focus();
            const w = document.createTreeWalker(ed, NodeFilter.SHOW_TEXT); let t = null; while (w.nextNode()) t = w.currentNode;
            if (t) window.getSelection().collapse(t, t.data.length); else window.getSelection().collapse(ed.querySelector('p') || ed, 0);`);
          break;
        } catch (err) {
          if (tries >= 3) throw err;
          await sleep(300);
        }
      }
      const start = Date.now();
      for (let i = n; !killed; i++) {
        const due = start + (i - n) * KEY_EVERY;
        if (due > Date.now()) await sleep(due - Date.now());
        if (killed) break;
        try {
          await s.type('#editor', typedAt(i));
        } catch {
          break; // the program is gone
        }
        if (!killed) keysSent = i + 1;
      }
    } finally {
      clearTimeout(timer);
      watcher?.close();
      kill();
    }
    if (killedAfterTemp) figures.killedAfterTemp++;
    figures.keys += keysSent - n;
    if (process.env.TESSARY_KILL_VERBOSE) console.error(`round ${round}: ${tempRound ? 'after the temporary file' : 'at random'}, ${keysSent - n} keys`);
    await waitUntil(() => programPids().length === 0, 5000, 'the program to be gone', 10);
    await waitUntil(() => programPids({ helpers: true }).length === 0, 3000, 'the web engine to be gone', 10).catch(() => {
      for (const pid of programPids({ helpers: true })) process.kill(pid, 'SIGKILL');
    });
    await s.end();

    // The file: always a whole package, holding what was typed.
    const book = await unpackBook(readFileSync(path)); // throws on a broken file
    assert.equal(book.title, 'Killed While Typing', `round ${round}: the file holds the book`);
    assert.ok([bookId, 'bkilltest1'].includes(book.id), `round ${round}: the file holds this book (or still the one it started as)`);
    assert.equal(book.elements.at(-1).id, 'bulk', `round ${round}: the file holds the whole book`);
    inFile = typedCount(book.elements[0].html, `round ${round}: the file`);
  }
  const most = Math.max(0, ...figures.behind);
  const mean = figures.behind.reduce((a, b) => a + b, 0) / Math.max(1, figures.behind.length);
  console.error(`kill test: ${KILL_ROUNDS} rounds, ${figures.keys} keys typed; ${figures.killedAfterTemp} of ${figures.tempRounds} ` +
    `kills came just after the temporary file appeared; the reopened book was at most ${most} keys ` +
    `(${most * KEY_EVERY} ms) behind, ${mean.toFixed(1)} keys on average`);
});
