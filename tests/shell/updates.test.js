// Updates in the real program: a `make install` copy of the loopback build
// (its update server is a test server on this machine), run as a plain user
// as updates never run as root. Packages are signed with the minisign tool.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { BUILD_DIR, HOST, LOOPBACK, makeAuthority, startServer } from './loopback.js';

const root = resolve(fileURLToPath(new URL('../..', import.meta.url)));
// Run as root (as on the test machines), the program runs as "nobody";
// otherwise as the user running the tests.
const ROOT = process.getuid() === 0;
const USER = ROOT ? '65534' : String(process.getuid());
const base = mkdtempSync(join(tmpdir(), 'tessary-updates-'));
const program = join(base, 'share/app.tessary.desktop/program');
const files = join(base, 'files');
const wrapper = join(base, 'tessary-as-user');
process.env.TESSARY_BINARY = wrapper;
const { startMachine, programPidOf } = await import('./harness.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const asUser = (cmd, args, env = {}) => execFileSync(ROOT ? 'setpriv' : cmd,
  ROOT ? ['--reuid', USER, '--regid', USER, '--clear-groups', cmd, ...args] : args,
  { env: { ...process.env, HOME: base, ...env }, stdio: 'pipe' });

let machine;
let server;

// A package: the program and its page as `make install` lays them out.
function makePackage(name, binary, { page = true } = {}) {
  const staging = join(base, `stage-${name}`);
  asUser(join(root, 'tools/install.sh'), [binary, staging], { XDG_BIN_HOME: join(base, 'bin-stage') });
  const parts = page ? ['tessary', 'web'] : ['tessary'];
  execFileSync('tar', ['-czf', join(files, name), '-C', staging, ...parts]);
}

function sign(name, key) {
  execFileSync('minisign', ['-S', '-s', join(base, `${key}.key`), '-m', join(files, name), '-x', join(files, `${name}.minisig`), '-t', `tessary ${name}`], { stdio: 'ignore' });
  return Buffer.from(readFileSync(join(files, `${name}.minisig`))).toString('base64');
}

function publish(name, key, notes = 'Fixes for <b>print</b> & more') {
  mkdirSync(join(files, 'updates'), { recursive: true });
  writeFileSync(join(files, 'updates/linux-x86_64.json'), JSON.stringify({
    version: '1.0.9999', notes, pub_date: '2026-12-13T00:00:00Z',
    platforms: { 'linux-x86_64': { url: `https://${HOST}/files/${name}`, signature: sign(name, key) } },
  }));
}

const programPid = () => programPidOf(join(program, 'tessary'), machine.home);

async function waitUntil(check, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(200);
  }
}

const CLICK_ENTRY = `const menus = document.querySelectorAll('.mb-menu');
  const b = [...(menus[menus.length - 1]?.querySelectorAll('.mb-item') || [])].find((x) => x.querySelector('.mb-label').textContent === arguments[0]);
  if (b) b.click();
  return Boolean(b);`;

async function fromMenu(s, menu, label) {
  // A menu opened while the window is still taking the focus may close again: try again then.
  for (let i = 0; ; i++) {
    await s.click(`.mb-title[data-menu="${menu}"]`);
    try {
      await s.waitFor("!!document.querySelector('.mb-menu')", 3000);
      break;
    } catch (err) {
      if (i === 2) throw err;
    }
  }
  assert.ok(await s.run(CLICK_ENTRY, label), `the ${menu} menu offers “${label}”`);
}

const quit = async (s) => {
  await s.libraryWindow();
  await s.run('window.__TESSARY__.invoke("fl_close_ready"); return null;');
  await waitUntil(() => programPid() === null, 20000, 'the program to exit');
  await s.end();
};

before(async () => {
  makeAuthority();
  chmodSync(base, 0o755);
  mkdirSync(files, { recursive: true });
  // Our key (the loopback build reads it from build/loopback) and someone else's.
  for (const key of ['update', 'other']) {
    rmSync(join(base, `${key}.key`), { force: true });
    execFileSync('minisign', ['-G', '-W', '-p', join(base, `${key}.pub`), '-s', join(base, `${key}.key`)], { stdio: 'ignore' });
  }
  writeFileSync(join(LOOPBACK, 'update.pub'), readFileSync(join(base, 'update.pub')));
  if (ROOT) execFileSync('chown', ['-R', `${USER}:${USER}`, base]);
  // make install, as the user: the copy updates may replace.
  asUser(join(root, 'tools/install.sh'), [join(BUILD_DIR, 'tessary-loopback'), program], { XDG_BIN_HOME: join(base, 'bin') });
  makePackage('good.tar.gz', join(BUILD_DIR, 'tessary-loopback-next'));
  makePackage('broken.tar.gz', join(BUILD_DIR, 'tessary-loopback-next'), { page: false });
  const drop = ROOT ? `setpriv --reuid ${USER} --regid ${USER} --clear-groups ` : '';
  writeFileSync(wrapper, `#!/bin/sh\nexec ${drop}${join(program, 'tessary')} "$@"\n`);
  chmodSync(wrapper, 0o755);
  server = await startServer(files);
  machine = await startMachine();
  if (ROOT) execFileSync('chown', ['-R', `${USER}:${USER}`, machine.home]);
});

after(async () => {
  await machine?.stop();
  server?.stop();
  rmSync(base, { recursive: true, force: true });
});

test('an update signed with another key is not kept and no window hears it is ready', async () => {
  publish('good.tar.gz', 'other');
  const before = readFileSync(join(program, 'tessary'));
  const s = await machine.session([]);
  await s.bookWindow("document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe'", 30000);
  await s.run("window.readyHeard = 0; window.__TESSARY__.listen('tessary://update-ready', () => { window.readyHeard++; });");
  await fromMenu(s, 'Tessary', 'Check for Updates…');
  await s.waitFor("/^Tessary couldn’t check for updates: /.test(document.querySelector('#toast .toast-text')?.textContent || '')", 30000);
  assert.equal(await s.run("return document.querySelector('#toast .toast-text').textContent"),
    'Tessary couldn’t check for updates: The update wasn’t kept: the signature was made with another key.');
  await sleep(500);
  assert.equal(await s.run('return window.readyHeard'), 0);
  assert.equal(await s.run("return document.getElementById('update-banner')"), null);
  await quit(s);
  assert.deepEqual(readFileSync(join(program, 'tessary')), before);
  assert.ok(!existsSync(join(machine.home, '.config/app.tessary.desktop/update-failed.txt')));
});

test('two first checks make one request; the banner comes to every window; asked again it shows without a request; a failed install on the timeout exit is reported once', async () => {
  publish('broken.tar.gz', 'update');
  const manifests = await server.count('/updates/linux-x86_64.json');
  const s = await machine.session([]);
  try {
  const book = await s.bookWindow("document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe'", 30000);
  await s.libraryWindow();
  await s.run("import('./desk/updates.js').then((m) => m.updateCheck('first')); return null;");
  await s.switchTo(book);
  await s.run("window.autoAnswer = 'waiting'; window.__TESSARY__.invoke('fl_update_check', { auto: true }).then((v) => { window.autoAnswer = v; }); return null;");
  await s.waitFor("!!document.getElementById('update-banner')", 60000);
  assert.equal(await s.run('return window.autoAnswer'), null);
  assert.equal(await server.count('/updates/linux-x86_64.json'), manifests + 1);
  assert.equal(await server.count('/files/broken.tar.gz'), 1);
  assert.match(await s.run("return document.querySelector('#update-banner .update-text').textContent"),
    /^Tessary 1\.0\.9999 is ready, with the latest fixes \(we recommend it\)\. Restart now \(your books are saved first\), or it installs the next time you quit Tessary\.$/);
  assert.equal(await s.run("return document.querySelector('#update-banner .update-notes').textContent"), 'Fixes for <b>print</b> & more');
  assert.equal(await s.run("return document.querySelectorAll('#update-banner b').length"), 0);
  mkdirSync(join(BUILD_DIR, 'screens'), { recursive: true });
  writeFileSync(join(BUILD_DIR, 'screens', 'update-banner.png'), await s.screenshot());
  await s.libraryWindow();
  await s.waitFor("!!document.getElementById('update-banner')", 10000);

  // Later hides it here; asked again, it shows without asking the server.
  await s.switchTo(book);
  await s.run("[...document.querySelectorAll('#update-banner button')].find((b) => b.textContent === 'Later').click(); return null;");
  assert.equal(await s.run("return document.getElementById('update-banner')"), null);
  await s.click('.mb-title[data-menu="Tessary"]');
  await s.waitFor("!!document.querySelector('.mb-menu')");
  assert.ok(await s.run("return [...document.querySelectorAll('.mb-menu .mb-label')].some((l) => l.textContent === 'Restart to Update Tessary')"));
  await s.run("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })); return null;");
  await s.run("import('./desk/updates.js').then((m) => m.updateCheck('asked')); return null;");
  await s.waitFor("!!document.getElementById('update-banner')", 10000);
  assert.equal(await server.count('/updates/linux-x86_64.json'), manifests + 1);

  // The book window is too busy to answer the quit: the program leaves after
  // its wait, and the update is installed on that way out too (it fails here).
  const before = readFileSync(join(program, 'tessary'));
  await s.run('setTimeout(() => { const end = Date.now() + 14000; while (Date.now() < end) { /* busy */ } }, 300); return null;');
  await sleep(600);
  await s.libraryWindow();
  await s.run('window.__TESSARY__.invoke("fl_close_ready"); return null;');
  await waitUntil(() => programPid() === null, 30000, 'the program to exit');
  await s.end();
  assert.equal(readFileSync(join(machine.home, '.config/app.tessary.desktop/update-failed.txt'), 'utf8'),
    '1.0.9999 (the package doesn’t hold the program and its page)');
  assert.deepEqual(readFileSync(join(program, 'tessary')), before);
  } finally {
    await s.end();
  }
});

test('the failure is told once; then Restart Now installs the new version and the program comes back as it', async () => {
  publish('good.tar.gz', 'update');
  const s = await machine.session([]);
  try {
  await s.libraryWindow();
  await s.waitFor("document.querySelector('.dialog h2')?.textContent === 'The Update Wasn’t Installed'", 20000);
  assert.match(await s.run("return document.querySelector('.dialog-text').textContent"),
    /^Tessary downloaded version 1\.0\.9999 but couldn’t install it when it closed, so you still have this version\. Your books are fine\./);
  assert.ok(await s.run("const b = document.querySelector('.dialog button'); b?.click(); return Boolean(b);"));
  assert.equal(await s.runAsync("return await window.__TESSARY__.invoke('fl_update_failed');"), null);

  // Asked from the book window's menu once its page is ready.
  await s.bookWindow("document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe'", 30000);
  await fromMenu(s, 'Tessary', 'Check for Updates…');
  await s.waitFor("document.querySelector('#toast .toast-text')?.textContent === 'Downloading Tessary 1.0.9999. You can keep working.' || !!document.getElementById('update-banner')", 30000);
  await s.waitFor("!!document.getElementById('update-banner')", 60000);
  const pid = programPid();
  assert.ok(pid);
  await s.run("[...document.querySelectorAll('#update-banner button')].find((b) => b.textContent === 'Restart Now').click(); return null;");
  // The same process, now running the installed new version.
  const next = readFileSync(join(BUILD_DIR, 'tessary-loopback-next'));
  await waitUntil(() => existsSync(join(program, 'tessary')) && readFileSync(join(program, 'tessary')).equals(next), 30000, 'the new version to be installed');
  await waitUntil(() => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0] === join(program, 'tessary')
        && !readFileSync(`/proc/${pid}/maps`, 'utf8').includes('(deleted)');
    } catch {
      return false;
    }
  }, 30000, 'the program to start again');
  await sleep(3000);
  assert.equal(programPid(), pid, 'the restarted program keeps running');
  assert.equal(execFileSync('readlink', [`/proc/${pid}/exe`]).toString().trim(), join(program, 'tessary'));
  assert.ok(existsSync(join(program, '.tessary-install')));
  process.kill(pid, 'SIGTERM');
  await waitUntil(() => programPid() === null, 10000, 'the program to stop');
  } finally {
    await s.end();
  }
});
