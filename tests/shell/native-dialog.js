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
