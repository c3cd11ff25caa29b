// Runs the page's folder in a real browser for tests: a small static server
// on a random loopback port and a headless Chromium with a new empty profile.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const WEB_ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'web');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.gif': 'image/gif',
  '.webp': 'image/webp',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.ttf': 'font/ttf',
  '.otf': 'font/otf',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
};

/** An empty page on the served origin, for tests that only import modules. */
export const BLANK_PATH = '/__blank.html';
const BLANK = '<!doctype html><html><head><meta charset="utf-8"><title>test</title></head><body></body></html>';

const LAUNCH_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run',
];

function serve(root) {
  return createServer(async (req, res) => {
    try {
      const path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
      if (path === '/favicon.ico') {
        // Browsers ask for it on their own; an answer keeps the log clean.
        res.writeHead(204);
        res.end();
        return;
      }
      if (path === BLANK_PATH) {
        res.writeHead(200, { 'content-type': TYPES['.html'] });
        res.end(BLANK);
        return;
      }
      const file = normalize(join(root, path === '/' ? '/index.html' : path));
      if (file !== root && !file.startsWith(root + sep)) throw Object.assign(new Error('outside'), { status: 403 });
      if (!(await stat(file)).isFile()) throw Object.assign(new Error('not a file'), { status: 404 });
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': TYPES[extname(file)] || 'application/octet-stream', 'cache-control': 'no-store' });
      res.end(body);
    } catch (err) {
      res.writeHead(err.status || 404, { 'content-type': TYPES['.txt'] });
      res.end(err.status === 403 ? 'forbidden' : 'not found');
    }
  });
}

/**
 * Starts the server and the browser and opens one page at `path` (the blank
 * page by default). Returns the page, the origin it is served from, and a
 * close function that stops both. Errors the page logs are collected in
 * `errors`.
 */
export async function openPage({ path = BLANK_PATH, root = WEB_ROOT } = {}) {
  const server = serve(normalize(root));
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const origin = `http://127.0.0.1:${server.address().port}`;
  let browser;
  try {
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: LAUNCH_ARGS });
  } catch (err) {
    server.close();
    throw err;
  }
  const context = await browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  page.on('console', (msg) => {
    if (msg.type() === 'error') errors.push(msg.text());
  });
  await page.goto(origin + path);
  const close = async () => {
    await browser.close().catch(() => {});
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
  };
  return { page, origin, errors, close };
}

/**
 * The page as the author sees it, on a wide window, with its store and
 * saving started. `clipboard` grants the page the system clipboard.
 */
export async function openWritingScreen({ clipboard = false } = {}) {
  const session = await openPage({ path: '/index.html' });
  const { page } = session;
  if (clipboard) await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: session.origin });
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.waitForSelector('[data-act="open"]');
  await page.evaluate(async () => {
    const { startDesk } = await import('/desk/boot.js');
    await startDesk();
  });
  return session;
}

/**
 * Waits until `fn`, run in the page with `arg`, gives a truthy value, and
 * returns it. `fn` may be async: Playwright's own wait would take the
 * promise it returns for a truthy answer and not wait at all.
 */
export async function waitInPage(page, fn, arg, { timeout = 30000, interval = 50 } = {}) {
  const until = Date.now() + timeout;
  for (;;) {
    const value = await page.evaluate(fn, arg);
    if (value) return value;
    if (Date.now() > until) throw new Error(`waited ${timeout} ms in vain for: ${String(fn).slice(0, 200)}`);
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
}

/** Saves a screenshot of the page to look at, when SHOTS_DIR names a folder for them. */
export async function saveShot(page, name) {
  const dir = process.env.SHOTS_DIR;
  if (!dir) return;
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, `${name}.png`), await page.screenshot());
}
