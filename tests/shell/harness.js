// Runs the real program under a virtual display and drives its page through
// WebKitWebDriver, with a throw-away home folder.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(fileURLToPath(new URL('../..', import.meta.url)));
export const BINARY = process.env.TESSARY_BINARY || join(root, 'build', 'tessary');
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

function freePort() {
  return new Promise((res, rej) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => res(port));
    });
    server.on('error', rej);
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Starts Xvfb on a free display; resolves with its number and a stop function. */
export async function startDisplay() {
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const display = await new Promise((res, rej) => {
    let out = '';
    xvfb.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) res(out.trim());
    });
    xvfb.on('exit', (code) => rej(new Error(`Xvfb exited with ${code}`)));
  });
  return { display: `:${display}`, stop: () => xvfb.kill() };
}

/**
 * The environment the program runs in for tests: everything it writes goes
 * under `home`; X11 without the accessibility bus.
 */
export function programEnv(home, extra = {}) {
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
    WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    ...extra,
  };
  delete env.WAYLAND_DISPLAY;
  return env;
}

/**
 * A test machine: a display, a home folder and a driver. `session(args)`
 * starts the program with the given command-line arguments. With
 * `windowManager` a window manager runs on the display, so that raising and
 * focusing windows behave as on a desktop.
 */
export async function startMachine({ windowManager = false } = {}) {
  const home = mkdtempSync(join(tmpdir(), 'tessary-home-'));
  for (const dir of ['.config', '.local/share', '.cache', 'Documents']) mkdirSync(join(home, dir), { recursive: true });
  const { display, stop: stopDisplay } = await startDisplay();
  const env = programEnv(home, { DISPLAY: display });
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const wm = windowManager ? spawn('openbox', [], { env, stdio: 'ignore' }) : null;
  if (wm) await sleep(500);
  let driver;
  let driverLog = '';
  let base;

  async function request(method, path, body) {
    const res = await fetch(base + path, {
      method,
      headers: body ? { 'content-type': 'application/json' } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const data = await res.json();
    if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(data.value)}`);
    return data.value;
  }

  // Starts (or starts again) the driver on a free port and waits for it.
  async function startDriver() {
    if (driver) driver.kill();
    const port = await freePort();
    driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    driver.stderr.on('data', (d) => { driverLog += d; });
    base = `http://127.0.0.1:${port}`;
    for (let i = 0; ; i++) {
      try {
        await request('GET', '/status');
        return;
      } catch (err) {
        if (i > 100) throw new Error('WebKitWebDriver did not start: ' + driverLog);
        await sleep(100);
      }
    }
  }
  await startDriver();

  async function session(args = []) {
    const capabilities = {
      alwaysMatch: { 'webkitgtk:browserOptions': { binary: BINARY, args: ['--automation', ...args] } },
    };
    let value;
    try {
      value = await request('POST', '/session', { capabilities });
    } catch (err) {
      // A driver that stopped answering (it happens on a loaded machine after
      // many killed programs) is started again once.
      if (!(err instanceof TypeError)) throw err;
      await startDriver();
      value = await request('POST', '/session', { capabilities });
    }
    const id = value.sessionId;
    const s = {
      id,
      /** Runs `body` (a function's source text with `arguments`) in the page. */
      run: (script, ...args) => request('POST', `/session/${id}/execute/sync`, { script, args }),
      /** Runs an async function body; its result is what the promise resolves with. */
      runAsync: (body, ...args) =>
        request('POST', `/session/${id}/execute/async`, {
          script: `const done = arguments[arguments.length - 1];
            (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1))
              .then((v) => done({ ok: v }), (e) => done({ error: String(e && e.message || e) }));`,
          args,
        }).then((r) => {
          if (r && 'error' in r) throw new Error(r.error);
          return r && r.ok;
        }),
      title: () => request('GET', `/session/${id}/title`),
      /** The driver's handles of the program's windows, and switching the page it drives. */
      handles: () => request('GET', `/session/${id}/window/handles`),
      handle: () => request('GET', `/session/${id}/window`),
      switchTo: (handle) => request('POST', `/session/${id}/window`, { handle }),
      url: () => request('GET', `/session/${id}/url`),
      click: async (selector) => {
        const el = await request('POST', `/session/${id}/element`, { using: 'css selector', value: selector });
        return request('POST', `/session/${id}/element/${el[ELEMENT]}/click`, {});
      },
      type: async (selector, text) => {
        const el = await request('POST', `/session/${id}/element`, { using: 'css selector', value: selector });
        return request('POST', `/session/${id}/element/${el[ELEMENT]}/value`, { text });
      },
      /** Sends keys to whatever has the focus in the page. */
      typeActive: async (text) => {
        const el = await request('GET', `/session/${id}/element/active`);
        return request('POST', `/session/${id}/element/${el[ELEMENT]}/value`, { text });
      },
      screenshot: () => request('GET', `/session/${id}/screenshot`).then((b64) => Buffer.from(b64, 'base64')),
      /** Waits until the page's `condition` (an expression) is truthy. */
      waitFor: async (condition, ms = 10000) => {
        const end = Date.now() + ms;
        for (;;) {
          const v = await request('POST', `/session/${id}/execute/sync`, { script: `return (${condition});`, args: [] });
          if (v) return v;
          if (Date.now() > end) throw new Error(`timed out waiting for ${condition}`);
          await sleep(100);
        }
      },
      /**
       * Drives the book window instead of the library window: the newest one
       * whose page shows a book (or satisfies `condition`), once it exists.
       */
      bookWindow: async (condition = 'true', ms = 20000) => {
        const end = Date.now() + ms;
        const library = await s.handle();
        for (;;) {
          for (const h of (await s.handles()).reverse()) {
            if (h === library) continue;
            const ok = await s.switchTo(h).then(() => request('POST', `/session/${id}/execute/sync`, {
              script: `return !!window.__TESSARY_WINDOW && (${condition});`, args: [],
            })).catch(() => false);
            if (ok) {
              await s.waitFor("document.readyState === 'complete' && !!document.getElementById('app').firstElementChild && document.visibilityState === 'visible'");
              return h;
            }
          }
          await s.switchTo(library);
          if (Date.now() > end) throw new Error(`no book window where ${condition}`);
          await sleep(200);
        }
      },
      /** Drives the library window again. */
      libraryWindow: async () => {
        for (const h of await s.handles()) {
          // A window closing meanwhile is skipped.
          const label = await s.switchTo(h).then(() => request('POST', `/session/${id}/execute/sync`, {
            script: 'return window.__TESSARY__.label;', args: [],
          })).catch(() => null);
          if (label === 'main') return h;
        }
        throw new Error('no library window');
      },
      end: () => request('DELETE', `/session/${id}`).catch(() => {}),
    };
    await s.waitFor("document.readyState === 'complete' && !!document.getElementById('app').firstElementChild");
    return s;
  }

  return {
    home,
    env,
    session,
    async stop() {
      driver.kill();
      wm?.kill();
      stopDisplay();
      await sleep(200);
      rmSync(home, { recursive: true, force: true });
    },
  };
}

/** The process id of `binary` running with `HOME=home`, or null when there is none. */
export function programPidOf(binary, home) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const cmd = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      const env = readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0');
      if (cmd[0] === binary && env.includes(`HOME=${home}`)) return Number(entry);
    } catch { /* gone meanwhile */ }
  }
  return null;
}
