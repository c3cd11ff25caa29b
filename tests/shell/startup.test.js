// Start-up of the real program outside the driver: the failure message, and a
// second start handing its book files to the first.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BINARY, programEnv, startDisplay } from './harness.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function run(args, env) {
  const child = spawn(BINARY, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  const exited = new Promise((res) => child.on('exit', (code) => res({ code, err })));
  return { child, exited };
}

test('without a display the program stops with its start-up message', async () => {
  const home = mkdtempSync(join(tmpdir(), 'tessary-home-'));
  try {
    const env = programEnv(home);
    delete env.DISPLAY;
    const { code, err } = await run([], env).exited;
    assert.equal(code, 1);
    assert.match(err, /Tessary couldn’t start/);
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});

test('a second start hands its book files to the running program and leaves', async () => {
  const home = mkdtempSync(join(tmpdir(), 'tessary-home-'));
  const { display, stop } = await startDisplay();
  // A private session bus: the one place a second start finds the first.
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await new Promise((res) => bus.stdout.once('data', (d) => res(String(d).trim())));
  const env = programEnv(home, { DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: address });
  const first = run([], env);
  try {
    const docs = join(home, 'Desktop');
    mkdirSync(docs, { recursive: true });
    for (const name of ['One.tessary', 'Two.TESSARY', 'Notes.docx']) writeFileSync(join(docs, name), 'x');
    // Wait for the first program to be up (it keeps its web data under the data folder).
    for (let i = 0; i < 100 && !existsSync(join(home, '.local/share/app.tessary.desktop')); i++) await sleep(100);
    await sleep(500);

    const second = run([join(docs, 'Two.TESSARY'), join(docs, 'Notes.docx'), join(docs, 'missing.tessary'), join(docs, 'One.tessary')], env);
    const outcome = await Promise.race([second.exited, sleep(10000).then(() => 'still running')]);
    assert.notEqual(outcome, 'still running', 'the second start should hand over and exit');
    assert.equal(outcome.code, 0);
    assert.equal(first.child.exitCode, null, 'the first program keeps running');

    const chosen = JSON.parse(readFileSync(join(home, '.config/app.tessary.desktop/files-you-chose.json'), 'utf8'));
    assert.deepEqual(chosen, [join(docs, 'Two.TESSARY'), join(docs, 'One.tessary')]);
  } finally {
    first.child.kill('SIGTERM');
    await Promise.race([first.exited, sleep(3000)]);
    bus.kill();
    stop();
    rmSync(home, { recursive: true, force: true });
  }
});
