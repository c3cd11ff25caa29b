// The real program under a virtual display: start-up, the bridge, the
// navigation guard, storage across restarts, and a book's round trip
// through its file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, statSync, writeFileSync, existsSync, utimesSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { startMachine } from './harness.js';
import '../../web/testing/dom.js';
import { packBook, unpackBook } from '../../web/book/package.js';
import { sampleBook } from '../../web/book/sample.js';
import { zipOf, bombStream } from '../../web/testing/crafted.js';

let machine;
let bookPath;

before(async () => {
  machine = await startMachine();
  const folder = join(machine.home, 'Desktop');
  mkdirSync(folder, { recursive: true });
  bookPath = join(folder, 'Lighthouse.tessary');
  writeFileSync(bookPath, await packBook(sampleBook()));
});

after(async () => {
  await machine?.stop();
});

const pageBook = (s) => s.runAsync("const m = await import('./state.js'); return JSON.stringify(m.state.book);").then(JSON.parse);

test('a book named on the command line opens, and its file round-trips through Save', async () => {
  const s = await machine.session([bookPath, join(machine.home, 'missing.tessary')]);
  try {
    await s.bookWindow();
    assert.equal(await s.url(), 'tessary://app/index.html');
    await s.waitFor("document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe'");
    assert.equal(await s.title(), 'The Lighthouse Recipe — Tessary');

    // The stamp the page sees is the file's size and nanosecond time.
    const st = statSync(bookPath, { bigint: true });
    const stamp = await s.runAsync('return await window.__TESSARY__.invoke("fl_stamp", { path: arguments[0] });', bookPath);
    assert.equal(stamp, `${st.size}:${st.mtimeNs}`);

    // Rename through the dialog, as an author would, then save.
    await s.click('[data-act="rename"]');
    await s.waitFor("!!document.querySelector('.dialog-field')");
    await s.run("document.querySelector('.dialog-field').value = '';");
    await s.type('.dialog-field', 'The Lighthouse Recipe, Revised');
    await s.click('.dialog button.primary');
    await s.click('[data-act="save"]');
    // Save keeps a dated copy beside the book, and says so.
    await s.waitFor("document.querySelector('#toast .toast-text')?.textContent === 'Saved “Lighthouse.tessary”, with a backup copy'");
    const copies = readdirSync(join(dirname(bookPath), 'Tessary Backups', 'Lighthouse'));
    assert.ok(copies.some((name) => /^Lighthouse \d{4}-\d\d-\d\d \d\d\.\d\d\.tessary$/.test(name)), copies.join(', '));

    const onDisk = await unpackBook(readFileSync(bookPath));
    const inPage = await pageBook(s);
    assert.equal(onDisk.title, 'The Lighthouse Recipe, Revised');
    assert.deepEqual(onDisk, inPage);
    assert.ok(!existsSync(join(machine.home, 'Desktop', '.Lighthouse.tessary.saving')));

    // Someone else saves the file on another computer; the next save must
    // not overwrite it: the newer file is opened, and this computer's copy
    // is kept in the version history.
    const theirs = { ...onDisk, title: 'Changed on Another Computer', savedAt: onDisk.savedAt + 5000 };
    writeFileSync(bookPath, await packBook(theirs));
    const later = new Date(Date.now() + 5000);
    utimesSync(bookPath, later, later);
    await s.click('[data-act="rename"]');
    await s.waitFor("!!document.querySelector('.dialog-field')");
    await s.run("document.querySelector('.dialog-field').value = '';");
    await s.type('.dialog-field', 'Mine');
    await s.click('.dialog button.primary');
    await s.click('[data-act="save"]');
    await s.waitFor("document.querySelector('.dialog h2')?.textContent === 'Opened the Newer Copy'");
    assert.equal((await unpackBook(readFileSync(bookPath))).title, 'Changed on Another Computer');
    assert.equal((await pageBook(s)).title, 'Changed on Another Computer');
    const kept = await s.runAsync(
      "const m = await import('./book/versions.js'); return (await m.versionsOf(arguments[0])).map((v) => [v.reason, v.title]);",
      inPage.id);
    assert.ok(kept.some(([reason, title]) => reason === 'This computer’s copy, before the newer file was opened' && title === 'Mine'));
  } finally {
    await s.end();
  }
});

test('the bridge answers only its own page, and refuses bad input plainly', async () => {
  const s = await machine.session();
  try {
    const call = (name, args) =>
      s.runAsync('try { return { ok: await window.__TESSARY__.invoke(arguments[0], arguments[1]) }; } catch (e) { return { error: e }; }', name, args);
    assert.deepEqual(await call('fl_read', { path: 'relative.tessary' }), { error: 'Not a full path' });
    assert.deepEqual(await call('fl_read', { path: '/etc/passwd' }), { error: 'Tessary may only open files you chose: /etc/passwd' });
    assert.deepEqual(await call('fl_read', {}), { error: 'Couldn’t run fl_read: the argument “path” is missing.' });
    assert.deepEqual(await call('fl_open_link', { url: 'https://example.com/' + 'a'.repeat(2000) }), { error: 'That isn’t a web address.' });
    assert.deepEqual(await call('fl_try_features', {}), { error: 'Tessary has no command “fl_try_features”.' });
    assert.deepEqual(await call('fl_set_zoom', { scale: 0.2 }), { ok: null });

    const outside = join(machine.home, 'outside.tessary');
    const write = await s.runAsync(
      'try { return await window.__TESSARY__.invoke("fl_write", new Uint8Array([1, 2, 3]), { headers: { "x-path": arguments[0] } }); } catch (e) { return e; }',
      outside);
    assert.equal(write, 'Tessary may only open files you chose: ' + outside);
    assert.ok(!existsSync(outside));

    // A request without the bridge's own header (a form, a plain fetch) gets nothing.
    const status = await s.runAsync("return (await fetch('tessary://app/ipc/fl_take_opened', { method: 'POST' })).status;");
    assert.equal(status, 403);

    // A page script cannot take the window to another site.
    await s.run("location.href = 'https://example.com/';");
    await new Promise((r) => setTimeout(r, 800));
    assert.equal(await s.url(), 'tessary://app/index.html');
    assert.equal(await s.run("return window.open('https://example.com/') === null;"), true);
  } finally {
    await s.end();
  }
});

test('local storage survives a restart, and the library page can quit the program', async () => {
  const mark = `mark-${Math.random()}`;
  const first = await machine.session();
  await first.run('localStorage.setItem("tessary-test-mark", arguments[0]);', mark);
  await first.end();

  const second = await machine.session();
  assert.equal(await second.run('return localStorage.getItem("tessary-test-mark");'), mark);
  // The library page asking to close starts a quit; it answers the closing
  // event itself, and the program exits.
  await second.runAsync('window.__TESSARY__.invoke("fl_close_ready"); return null;');
  let gone = false;
  for (let i = 0; i < 50 && !gone; i++) {
    await new Promise((r) => setTimeout(r, 200));
    gone = await second.title().then(() => false, () => true);
  }
  assert.ok(gone, 'the program should have exited');
  await second.end();
});

/** The peak memory (VmHWM, in bytes) of this machine's web engine processes. */
function webProcessPeak() {
  let peak = 0;
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const cmd = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      if (!/WebKitWebProcess/.test(cmd[0])) continue;
      const env = readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0');
      if (!env.includes(`HOME=${machine.home}`)) continue;
      const hwm = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${entry}/status`, 'utf8'));
      if (hwm) peak = Math.max(peak, Number(hwm[1]) * 1024);
    } catch { /* gone meanwhile */ }
  }
  return peak;
}

test('zip bombs named on the command line are refused in plain words, and the program lives on', async () => {
  const MB = 1024 * 1024;
  const folder = join(machine.home, 'Desktop');
  // book.json inflating to 1.2 GB in about 1.2 MB: once stating its size,
  // once stating a small one (a lie).
  const stated = join(folder, 'Stated Bomb.tessary');
  const lying = join(folder, 'Lying Bomb.tessary');
  const stream = bombStream(1200 * MB);
  writeFileSync(stated, zipOf([{ name: 'tessary.json', data: '{}', deflate: true }, { name: 'book.json', raw: stream, size: 1200 * MB, crc: 0 }]));
  writeFileSync(lying, zipOf([{ name: 'tessary.json', data: '{}', deflate: true }, { name: 'book.json', raw: stream, size: 1000, crc: 0 }]));
  assert.ok(statSync(lying).size < 2 * MB);
  for (const [path, detail] of [
    [stated, 'the part “book.json” inside it would unpack to more than 32 MB'],
    [lying, 'the part “book.json” inside it is damaged'],
  ]) {
    const s = await machine.session([path]);
    try {
      const name = path.split('/').pop();
      await s.waitFor(`document.querySelector('#toast .toast-text')?.textContent === ${JSON.stringify(`Couldn’t open ${name}. It isn’t a Tessary book that can be opened: ${detail}.`)}`, 20000);
      // The page still answers, shows no book of it, and never came near the bomb's size.
      assert.equal(await s.runAsync("const m = await import('./state.js'); return m.state.book ? m.state.book.title : null;") === 'book.json', false);
      assert.ok(await s.title());
      const peak = webProcessPeak();
      assert.ok(peak > 0 && peak < 1024 * MB, `the web process peaked at ${Math.round(peak / MB)} MB`);
    } finally {
      await s.end();
    }
  }
});
