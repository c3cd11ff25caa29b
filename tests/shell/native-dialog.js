// Answers the program's native file dialogs as an author would: finds the
// dialog's window on the virtual display, types a full path into its name
// field and presses Return (xdotool sends real key events through XTEST).
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, statSync } from 'node:fs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function xdotool(env, ...args) {
  try {
    return execFileSync('xdotool', args, { env, stdio: ['ignore', 'pipe', 'ignore'] }).toString().trim();
  } catch {
    return '';
  }
}

/** The ids of the visible windows on the machine's display. */
export function visibleWindows(machine) {
  return xdotool(machine.env, 'search', '--onlyvisible', '--name', '.').split('\n').filter(Boolean);
}

/**
 * Waits for a window that was not among `before` to appear (the dialog the
 * last click opened), then saves to `path` through it. Resolves when the
 * dialog has gone.
 */
export async function answerSaveDialog(machine, before, path, ms = 20000) {
  const end = Date.now() + ms;
  let dialog = null;
  while (!dialog) {
    if (Date.now() > end) throw new Error('no file dialog appeared');
    await sleep(200);
    dialog = visibleWindows(machine).find((id) => !before.includes(id)) || null;
  }
  // Let the dialog finish drawing and put the caret into its name field.
  await sleep(600);
  xdotool(machine.env, 'windowfocus', '--sync', dialog);
  xdotool(machine.env, 'key', '--clearmodifiers', 'ctrl+a');
  xdotool(machine.env, 'type', '--delay', '15', path);
  xdotool(machine.env, 'key', 'Return');
  while (visibleWindows(machine).includes(dialog)) {
    if (Date.now() > end) throw new Error('the file dialog did not close');
    await sleep(200);
  }
}

// Finds the dialog the last click opened (a window not among `before`),
// focuses it and opens its location field.
async function locationField(machine, before, end, what) {
  let dialog = null;
  while (!dialog) {
    if (Date.now() > end) throw new Error(`no ${what} dialog appeared`);
    await sleep(200);
    dialog = visibleWindows(machine).find((id) => !before.includes(id)) || null;
  }
  await sleep(600);
  xdotool(machine.env, 'windowfocus', '--sync', dialog);
  xdotool(machine.env, 'key', '--clearmodifiers', 'ctrl+l');
  await sleep(200);
  return dialog;
}

async function untilClosed(machine, dialog, end, what) {
  while (visibleWindows(machine).includes(dialog)) {
    if (Date.now() > end) throw new Error(`the ${what} dialog did not close`);
    await sleep(200);
  }
}

/** Opens `path` through the open dialog the last click opened: its location field takes the full path. */
export async function answerOpenDialog(machine, before, path, ms = 20000) {
  const end = Date.now() + ms;
  const dialog = await locationField(machine, before, end, 'open');
  xdotool(machine.env, 'type', '--delay', '15', path);
  await sleep(200);
  xdotool(machine.env, 'key', 'Return');
  await untilClosed(machine, dialog, end, 'open');
}

/**
 * Chooses the folder `path` in the folder dialog the last click opened: the
 * location field takes the path with a closing "/", any name the field
 * completes after it is deleted, and Return chooses the folder.
 */
export async function answerFolderDialog(machine, before, path, ms = 30000) {
  const end = Date.now() + ms;
  const dialog = await locationField(machine, before, end, 'folder');
  xdotool(machine.env, 'type', '--delay', '15', `${path}/`);
  await sleep(500);
  xdotool(machine.env, 'key', 'Delete');
  await sleep(200);
  xdotool(machine.env, 'key', 'Return');
  await untilClosed(machine, dialog, end, 'folder');
}

/**
 * The bytes of a file the program writes, once it exists and its size has
 * held still (writes are atomic, so this is only a guard against a slow
 * rename); fails after `ms`.
 */
export async function waitForFile(path, ms = 60000) {
  const end = Date.now() + ms;
  let size = -1;
  for (;;) {
    if (existsSync(path)) {
      const now = statSync(path).size;
      if (now > 0 && now === size) return readFileSync(path);
      size = now;
    }
    if (Date.now() > end) throw new Error(`${path} was not written`);
    await sleep(300);
  }
}
