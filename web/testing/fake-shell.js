// A stand-in for the desktop program's command bridge in node tests: the
// shell's file commands over a temporary folder, with the stamp check of
// the safe write, a log of every call, answers for the pickers, and
// failures on demand. Import it before any page module (the bridge is
// looked up when the page's shell module loads).
import {
  mkdtempSync, mkdirSync, readFileSync, writeFileSync, renameSync, statSync, existsSync, rmSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';

const listeners = new Map();

export const fakeShell = {
  /** The temporary folder; books go to `${dir}/Books`. */
  dir: '',
  /** Every call: { name, args, headers }. */
  calls: [],
  /** Paths waiting for fl_take_opened. */
  opened: [],
  /** Answers for the pickers, taken in order (null = cancelled). */
  pickSave: [],
  pickOpen: [],
  /** Command name → error message for its next call(s): { message, times }. */
  failures: new Map(),
  /** Calls to fl_close_ready. */
  closeReady: 0,
  /** When set, every fl_write waits for the promise this returns before writing. */
  writeGate: null,
  /** When true, a write asking for a backup copy of a book file answers with one (none is made). */
  makeBackups: false,
  /**
   * When true, the next fl_write writes the file and then never answers (the
   * program was killed before the page heard back).
   */
  hangAfterWrite: false,
  /** When set, every fl_read waits for the promise this returns before reading. */
  readGate: null,
  /** fl_write calls running now, and the most at once. */
  writesInFlight: 0,
  maxWritesInFlight: 0,

  get booksFolder() {
    return join(this.dir, 'Books');
  },

  /** A fresh folder and no history. */
  reset() {
    if (this.dir) rmSync(this.dir, { recursive: true, force: true });
    this.dir = mkdtempSync(join(tmpdir(), 'tessary-fake-shell-'));
    this.calls = [];
    this.opened = [];
    this.pickSave = [];
    this.pickOpen = [];
    this.failures = new Map();
    this.closeReady = 0;
    this.writeGate = null;
    this.readGate = null;
    this.makeBackups = false;
    this.hangAfterWrite = false;
    this.writesInFlight = 0;
    this.maxWritesInFlight = 0;
    return this.dir;
  },

  /** Removes the folder (after the tests). */
  cleanUp() {
    if (this.dir) rmSync(this.dir, { recursive: true, force: true });
    this.dir = '';
  },

  /** Makes the next `times` calls of a command fail with `message`. */
  fail(name, message, times = 1) {
    this.failures.set(name, { message, times });
  },

  /** The calls of one command. */
  callsOf(name) {
    return this.calls.filter((c) => c.name === name);
  },

  /** Sends an event to the page. */
  emit(event, payload) {
    for (const handler of listeners.get(event) || []) handler({ event, payload });
  },
};

/** A file stamp: "{size}:{mtime in ns}", or null. */
export function stampOf(path) {
  try {
    const st = statSync(path, { bigint: true });
    if (!st.isFile() || st.mtimeNs < 0n) return null;
    return `${st.size}:${st.mtimeNs}`;
  } catch {
    return null;
  }
}

function cleanName(name) {
  let text = String(name ?? '').replace(/[/\\:*?"<>|\u0000-\u001f\u007f-\u009f]/g, ' ');
  text = text.split(/\s+/).filter(Boolean).join(' ').replace(/^\.+|\.+$/g, '');
  return text.slice(0, 80) || 'Untitled';
}

function safeWrite(bytes, headers) {
  const path = headers['x-path'];
  const expect = headers['x-expect'] || '';
  if (expect) {
    const now = stampOf(path);
    if (now && now !== expect) throw `changed elsewhere:${now}`;
  }
  mkdirSync(dirname(path), { recursive: true });
  const temp = join(dirname(path), `.${path.split('/').pop()}.saving`);
  writeFileSync(temp, bytes);
  renameSync(temp, path);
  const wanted = ['save', 'close', 'auto'].includes(headers['x-backup']) && /\.tessary$/i.test(path);
  const backup = fakeShell.makeBackups && wanted
    ? join(dirname(path), 'Tessary Backups', path.split('/').pop().replace(/\.tessary$/i, ''), 'copy.tessary')
    : null;
  return { backup, trashed: 0, stamp: stampOf(path) };
}

async function run(name, args, headers) {
  switch (name) {
    case 'fl_read':
      if (fakeShell.readGate) await fakeShell.readGate(args.path);
      try {
        return new Uint8Array(readFileSync(args.path));
      } catch (err) {
        throw `Couldn’t open ${args.path}: ${err.code || err.message}`;
      }
    case 'fl_stamp':
      return stampOf(args.path);
    case 'fl_exists':
      return existsSync(args.path);
    case 'fl_write': {
      if (!(args instanceof Uint8Array)) throw 'Nothing to save';
      fakeShell.writesInFlight++;
      fakeShell.maxWritesInFlight = Math.max(fakeShell.maxWritesInFlight, fakeShell.writesInFlight);
      try {
        if (fakeShell.writeGate) await fakeShell.writeGate();
        const answer = safeWrite(args, headers);
        if (fakeShell.hangAfterWrite) {
          fakeShell.hangAfterWrite = false;
          return new Promise(() => {});
        }
        return answer;
      } finally {
        fakeShell.writesInFlight--;
      }
    }
    case 'fl_new_path': {
      const folder = fakeShell.booksFolder;
      mkdirSync(folder, { recursive: true });
      const base = cleanName(args.title);
      let path = join(folder, `${base}.tessary`);
      for (let n = 2; existsSync(path); n++) path = join(folder, `${base} ${n}.tessary`);
      return path;
    }
    case 'fl_take_opened': {
      const out = fakeShell.opened;
      fakeShell.opened = [];
      return out;
    }
    case 'fl_pick_save':
      return fakeShell.pickSave.length ? fakeShell.pickSave.shift() : null;
    case 'fl_pick_open':
      return fakeShell.pickOpen.length ? fakeShell.pickOpen.shift() : null;
    case 'fl_reveal':
      return null;
    case 'fl_close_ready':
      fakeShell.closeReady++;
      return null;
    default:
      throw `Tessary has no command “${name}”.`;
  }
}

const bridge = {
  label: 'main',
  version: '1.0.1162',
  async invoke(name, args = {}, options = {}) {
    const headers = { ...((options && options.headers) || {}) };
    fakeShell.calls.push({ name, args: args instanceof Uint8Array ? `${args.length} bytes` : args, headers });
    const failure = fakeShell.failures.get(name);
    if (failure && failure.times > 0) {
      failure.times--;
      throw failure.message;
    }
    return run(name, args, headers);
  },
  listen(event, handler) {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(handler);
    return () => listeners.get(event).delete(handler);
  },
};

Object.defineProperty(globalThis, '__TESSARY__', { value: bridge, configurable: true, writable: true });
fakeShell.reset();
