// The page's side of updates: checks in the background (in the desktop
// program only), the download, the banner in every window once an update
// is ready, the restart, and the report of an update that didn't install.
// Release notes come from an unsigned manifest: they are shown as text.
import { inShell, invoke, listen, windowLabel } from './shell.js';
import { toast } from '../look/toast.js';
import { infoBox } from '../look/dialogs.js';

export const QUIET_KEY = 'tessary-update-quiet-until';
const WEEK_MS = 7 * 24 * 60 * 60 * 1000;
const HOUR_MS = 60 * 60 * 1000;
const MAKER_SITE = 'https://tessary.app';
const NETWORK = /network|dns|connect|time-?out|timed out|offline|resolve/i;

/** `ready` (the update waiting, or null), `busy` (a check running), `later` (hidden in this window). */
export const updateState = { ready: null, busy: false, later: false, lastCheck: 0 };

let refreshMenus = () => {};
let call = (name, args) => invoke(name, args);

/** For tests: the shell stand-in and the menu refresh. */
export function setUpdateSeams({ invoke: fn, refresh } = {}) {
  if (fn) call = fn;
  if (refresh) refreshMenus = refresh;
}

const errorText = (err) => String(err?.message || err || '');

function quietUntil() {
  const v = Number(globalThis.localStorage?.getItem(QUIET_KEY));
  return Number.isFinite(v) ? v : 0;
}

/**
 * Looks for a newer version: `how` is "first", "daily" or "asked"; only
 * asked checks speak. A found update is downloaded in the background.
 */
export async function updateCheck(how, { shell = inShell() } = {}) {
  if (!shell || updateState.busy) return;
  const asked = how === 'asked';
  if (updateState.ready) {
    if (asked) updateShowReady(updateState.ready, true);
    return;
  }
  updateState.busy = true;
  updateState.lastCheck = Date.now();
  try {
    if (asked) toast('Checking for a new version of Tessary…');
    let info;
    try {
      info = await call('fl_update_check', { auto: how === 'first' });
    } catch (err) {
      const m = errorText(err);
      if (asked) toast(NETWORK.test(m) ? 'Tessary couldn’t reach the internet to check for updates. Try again when you’re online.' : `Tessary couldn’t check for updates: ${m}`);
      return;
    }
    if (!info) {
      if (asked) toast('You have the newest version of Tessary.');
      return;
    }
    if (info.ready) {
      updateShowReady(info, asked);
      return;
    }
    if (asked) toast(`Downloading Tessary ${info.version}. You can keep working.`);
    try {
      updateShowReady(await call('fl_update_download'), asked);
    } catch (err) {
      if (asked) toast(`Tessary couldn’t check for updates: ${errorText(err)}`);
    }
  } finally {
    updateState.busy = false;
  }
}

function hideBanner() {
  globalThis.document?.getElementById('update-banner')?.remove();
}

function showBanner(info) {
  const doc = globalThis.document;
  hideBanner();
  const bar = doc.createElement('div');
  bar.id = 'update-banner';
  bar.setAttribute('role', 'status');
  bar.style.cssText = 'position:fixed;left:50%;top:64px;transform:translateX(-50%);z-index:25;max-width:min(720px,calc(100vw - 32px));background:#fff;border:1px solid #d5d8dc;border-radius:10px;box-shadow:0 8px 28px rgba(0,0,0,.18);padding:12px 16px;font-size:14px;line-height:1.4';
  const text = doc.createElement('p');
  text.className = 'update-text';
  text.style.margin = '0 0 6px';
  text.textContent = `Tessary ${info.version} is ready, with the latest fixes (we recommend it). Restart now (your books are saved first), or it installs the next time you quit Tessary.`;
  bar.append(text);
  if (info.notes) {
    const notes = doc.createElement('p');
    notes.className = 'update-notes';
    notes.style.cssText = 'margin:0 0 6px;color:#555;white-space:pre-wrap;max-height:6em;overflow:auto';
    notes.textContent = String(info.notes);
    bar.append(notes);
  }
  const buttons = doc.createElement('div');
  buttons.style.cssText = 'display:flex;gap:8px;justify-content:flex-end';
  for (const [label, act, primary] of [['Not This Week', notThisWeek], ['Later', later], ['Restart Now', updateRestart, true]]) {
    const b = doc.createElement('button');
    b.type = 'button';
    b.textContent = label;
    if (primary) b.className = 'primary';
    b.addEventListener('click', () => act());
    buttons.append(b);
  }
  bar.append(buttons);
  doc.body.append(bar);
}

function notThisWeek() {
  globalThis.localStorage?.setItem(QUIET_KEY, String(Date.now() + WEEK_MS));
  hideBanner();
  toast('No update reminders this week. Updates still install when you quit Tessary.');
}

function later() {
  updateState.later = true;
  hideBanner();
}

/**
 * Remembers a ready update, turns the menu item into "Restart to Update
 * Tessary" and shows the banner, unless this window chose Later or the
 * quiet week is on (an asked check shows it anyway).
 */
export function updateShowReady(info, asked = false) {
  if (!info) return;
  updateState.ready = { ...info, ready: true };
  refreshMenus();
  if (!asked && (updateState.later || Date.now() < quietUntil())) return;
  showBanner(updateState.ready);
}

/** Restarts into the ready update: every book is saved on the way out. */
export async function updateRestart() {
  try {
    await call('fl_update_restart');
  } catch (err) {
    toast(`The update couldn’t start: ${errorText(err)}`);
  }
}

/** The library window tells once when an update couldn't be installed at the last exit. */
export async function reportFailedUpdate() {
  let report = null;
  try {
    report = await call('fl_update_failed');
  } catch {
    return;
  }
  if (!report) return;
  const version = String(report).split(' ')[0];
  await infoBox('The Update Wasn’t Installed',
    `Tessary downloaded version ${version} but couldn’t install it when it closed, so you still have this version. Your books are fine.\n\n`
    + `Tessary will offer the update again. If it keeps failing, download the newest version from ${MAKER_SITE} and install it over this one.`);
}

/**
 * Starts the checks in the desktop program: the first 20 s after loading
 * when the window has the focus (else every minute until it has), then
 * at most hourly on focus, on becoming visible and every 5 minutes.
 */
export function startUpdates({ refresh } = {}) {
  if (!inShell()) return;
  if (refresh) refreshMenus = refresh;
  const doc = globalThis.document;
  listen('tessary://update-ready', ({ payload }) => {
    updateState.later = false;
    updateShowReady(payload);
  });
  if (windowLabel() === 'main') setTimeout(() => reportFailedUpdate(), 1500);
  const focused = () => doc.hasFocus() && doc.visibilityState === 'visible';
  const first = () => {
    if (doc.hasFocus()) updateCheck('first');
    else setTimeout(first, 60 * 1000);
  };
  setTimeout(first, 20 * 1000);
  const daily = () => {
    if (updateState.lastCheck && Date.now() - updateState.lastCheck >= HOUR_MS && focused()) updateCheck('daily');
  };
  globalThis.addEventListener('focus', daily);
  doc.addEventListener('visibilitychange', daily);
  setInterval(daily, 5 * 60 * 1000);
}
