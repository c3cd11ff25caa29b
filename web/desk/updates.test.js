// The page's update checks, banner and failure report, with a stand-in shell.
import '../testing/dom.js';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { QUIET_KEY, reportFailedUpdate, setUpdateSeams, updateCheck, updateShowReady, updateState } from './updates.js';

const toastText = () => document.querySelector('#toast .toast-text')?.textContent;
const banner = () => document.getElementById('update-banner');
const click = (label) => [...banner().querySelectorAll('button')].find((b) => b.textContent === label).click();

beforeEach(() => {
  Object.assign(updateState, { ready: null, busy: false, later: false, lastCheck: 0 });
  banner()?.remove();
  localStorage.clear();
});

function shell(answers) {
  const calls = [];
  setUpdateSeams({ invoke: async (name, args) => { calls.push([name, args]); const a = answers[name]; return typeof a === 'function' ? a(args) : a; } });
  return calls;
}

test('asked checks say what happened; automatic ones stay silent', async () => {
  const cases = [
    [null, 'asked', 'You have the newest version of Tessary.'],
    [() => { throw 'Couldn’t connect to the update server: Could not resolve host'; }, 'asked', 'Tessary couldn’t reach the internet to check for updates. Try again when you’re online.'],
    [() => { throw 'Updates apply only to an installed copy of Tessary (make install); this one runs from where it was built.'; }, 'asked', 'Tessary couldn’t check for updates: Updates apply only to an installed copy of Tessary (make install); this one runs from where it was built.'],
  ];
  for (const [answer, how, said] of cases) {
    document.getElementById('toast')?.remove();
    const calls = shell({ fl_update_check: answer });
    await updateCheck(how, { shell: true });
    assert.equal(toastText(), said);
    assert.deepEqual(calls[0], ['fl_update_check', { auto: false }]);
  }
  document.getElementById('toast')?.remove();
  const calls = shell({ fl_update_check: () => { throw 'network down'; } });
  await updateCheck('first', { shell: true });
  assert.equal(toastText(), undefined);
  assert.deepEqual(calls[0], ['fl_update_check', { auto: true }]);
  // Outside the desktop program nothing is asked at all.
  const none = shell({});
  await updateCheck('asked', { shell: false });
  assert.equal(none.length, 0);
});

test('a found update downloads, then the banner shows its notes as text; a failed download shows nothing', async () => {
  const info = { version: '2.0.0', current: '1.0.1162', notes: '<img src=x onerror="window.hit=1">Fixes', ready: false };
  const calls = shell({ fl_update_check: info, fl_update_download: { ...info, ready: true } });
  await updateCheck('daily', { shell: true });
  assert.deepEqual(calls.map((c) => c[0]), ['fl_update_check', 'fl_update_download']);
  assert.match(banner().querySelector('.update-text').textContent, /^Tessary 2\.0\.0 is ready, with the latest fixes \(we recommend it\)\./);
  assert.equal(banner().querySelector('.update-notes').textContent, info.notes);
  assert.equal(banner().querySelector('img'), null);
  // Asked again: the banner again, without asking the shell.
  click('Later');
  assert.equal(banner(), null);
  await updateCheck('asked', { shell: true });
  assert.ok(banner());
  assert.equal(calls.length, 2);

  Object.assign(updateState, { ready: null });
  banner().remove();
  shell({ fl_update_check: info, fl_update_download: () => { throw 'The update wasn’t kept: the signature was made with another key.'; } });
  await updateCheck('asked', { shell: true });
  assert.equal(banner(), null);
  assert.equal(updateState.ready, null);
  assert.equal(toastText(), 'Tessary couldn’t check for updates: The update wasn’t kept: the signature was made with another key.');
});

test('Not This Week keeps banners away for a week; Later for this window; asked checks show it anyway', async () => {
  const info = { version: '2.0.0', current: '1', notes: '', ready: true };
  updateShowReady(info);
  click('Not This Week');
  assert.equal(banner(), null);
  assert.equal(toastText(), 'No update reminders this week. Updates still install when you quit Tessary.');
  const until = Number(localStorage.getItem(QUIET_KEY));
  assert.ok(until > Date.now() + 6.9 * 24 * 3600 * 1000 && until < Date.now() + 7.1 * 24 * 3600 * 1000);
  updateShowReady(info);
  assert.equal(banner(), null);
  updateShowReady(info, true);
  assert.ok(banner());
  localStorage.clear();
  click('Later');
  updateShowReady(info);
  assert.equal(banner(), null);
  // Restart Now goes to the shell; its refusal is told.
  updateShowReady(info, true);
  shell({ fl_update_restart: () => { throw 'The update hasn’t finished downloading.'; } });
  click('Restart Now');
  await new Promise((r) => setTimeout(r, 10));
  assert.equal(toastText(), 'The update couldn’t start: The update hasn’t finished downloading.');
});

test('an update that did not install is reported once', async () => {
  let report = '2.0.0 (the package doesn’t hold the program and its page)';
  shell({ fl_update_failed: () => { const r = report; report = null; return r; } });
  const shown = reportFailedUpdate();
  await new Promise((r) => setTimeout(r, 10));
  assert.equal(document.querySelector('.dialog h2').textContent, 'The Update Wasn’t Installed');
  assert.match(document.querySelector('.dialog-text').textContent, /downloaded version 2\.0\.0 but couldn’t install it/);
  document.querySelector('.dialog button').click();
  await shown;
  await reportFailedUpdate();
  assert.equal(document.querySelector('.dialog'), null);
});
