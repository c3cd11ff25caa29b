// Saving in the real program under a virtual display: a change made through
// the page reaches the book file by itself; the page store keeps the book
// across a restart; and killing the program in the middle of a burst of
// saves never leaves a broken book file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync, readdirSync, existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { startMachine, BINARY } from './harness.js';
import '../../web/testing/dom.js';
import { packBook, unpackBook } from '../../web/book/package.js';
import { sampleBook } from '../../web/book/sample.js';

const KILL_ROUNDS = Number(process.env.TESSARY_KILL_ROUNDS || 100);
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

test(`killed in the middle of a burst of saves, ${KILL_ROUNDS} times, the file always holds a whole book`, async () => {
  // A book big enough that every write takes a moment.
  const base = sampleBook();
  base.title = 'Burst 0';
  base.elements[0].html = '<p>Burst 0</p>';
  base.elements.push({ id: 'bulk', type: 'chapter', title: 'Bulk', html: `<p>${'All the lamps along the harbour wall. '.repeat(5000)}</p>` });
  const path = await bookFile('Burst.tessary', base);
  let last = 0;
  let advanced = 0;
  let killedMidWrite = 0;
  let lingering = 0;

  for (let round = 0; round < KILL_ROUNDS; round++) {
    const s = await machine.session([path]);
    try {
      // As soon as the book is open: edits and saves as fast as the page can
      // write them, each with its own number; resolves after the first write.
      await s.runAsync(`
        const [st, seams, files] = await Promise.all([import('./state.js'), import('./book/seams.js'), import('./desk/files.js')]);
        while (!st.state.book || !/^Burst \\d+$/.test(st.state.book.title)) await new Promise((r) => setTimeout(r, 10));
        window.__burst = { written: 0, writing: false };
        let firstWrite;
        const wrote = new Promise((r) => { firstWrite = r; });
        (async () => {
          let n = Number(st.state.book.title.replace(/\\D/g, '')) || 0;
          for (;;) {
            n++;
            st.state.book.title = 'Burst ' + n;
            st.state.book.elements[0].html = '<p>Burst ' + n + '</p>';
            seams.persist();
            window.__burst.writing = true;
            await files.deskSave('auto');
            window.__burst.writing = false;
            window.__burst.written = n;
            firstWrite();
            // A page yields between edits, as an author's typing does.
            await new Promise((r) => setTimeout(r, 0));
          }
        })();
        await wrote;
        return null;`);
      await sleep(Math.floor(Math.random() * 200));
      const pids = programPids();
      assert.equal(pids.length, 1, 'one program running');
      process.kill(pids[0], 'SIGKILL');
      await waitUntil(() => programPids().length === 0, 5000, 'the program to be gone', 10);
      // The web engine's own processes follow the program; any still there
      // after a few seconds are ended too, so that rounds don't pile up.
      await waitUntil(() => programPids({ helpers: true }).length === 0, 3000, 'the web engine to be gone', 10).catch(() => {
        for (const pid of programPids({ helpers: true })) process.kill(pid, 'SIGKILL');
        lingering++;
      });
      // Killed between the temporary file and the rename: the file is still the old one.
      if (existsSync(join(dirname(path), '.Burst.tessary.saving'))) killedMidWrite++;
    } finally {
      await s.end();
    }
    const book = await unpackBook(readFileSync(path)); // throws on a broken file
    const m = /^Burst (\d+)$/.exec(book.title);
    assert.ok(m, `round ${round}: a whole book (title ${book.title})`);
    const n = Number(m[1]);
    assert.equal(book.elements[0].html, `<p>Burst ${n}</p>`, `round ${round}: the book is all of one save`);
    assert.equal(book.elements.at(-1).id, 'bulk');
    assert.ok(n >= last, `round ${round}: never older than the file was (${n} < ${last})`);
    if (n > last) advanced++;
    last = n;
  }
  // A round may end before its save reached the file (a kill right after the
  // first save to the store, or a reopened book that first takes the file's
  // newer copy); most rounds must still have written, or the test proved nothing.
  assert.ok(advanced >= KILL_ROUNDS / 2, `most rounds wrote the file (${advanced} of ${KILL_ROUNDS})`);
  console.error(`${killedMidWrite} of ${KILL_ROUNDS} kills came in the middle of writing the file; ` +
    `${lingering} times the web engine outlived the program for 3 s and was ended too`);
});
