// The real program on a first start: the sample book greets the author, the
// design gallery changes what the preview shows, and the bar's exports write
// an EPUB and a print PDF through the native save dialog.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { startMachine } from './harness.js';
import { answerSaveDialog, visibleWindows, waitForFile } from './native-dialog.js';
import { epubcheck, problems } from '../epub/epubcheck.js';

let machine;
let s;

before(async () => {
  machine = await startMachine();
  s = await machine.session([]);
});

after(async () => {
  await s?.end();
  await machine?.stop();
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));


// Clicks an entry in the menu that opened last (a menu bar title opens the first).
const CLICK_ENTRY = `const menus = document.querySelectorAll('.mb-menu');
  const b = [...(menus[menus.length - 1]?.querySelectorAll('.mb-item') || [])].find((x) => x.querySelector('.mb-label').textContent === arguments[0]);
  if (b) b.click();
  return Boolean(b);`;

async function chooseFromMenu(path, label) {
  const [title, ...subs] = path;
  await s.click(`.mb-title[data-menu="${title}"]`);
  await s.waitFor("!!document.querySelector('.mb-menu')");
  for (const sub of subs) {
    assert.ok(await s.run(CLICK_ENTRY, sub), `the ${title} menu offers “${sub}”`);
    await s.waitFor(`document.querySelectorAll('.mb-menu').length === ${subs.indexOf(sub) + 2}`);
  }
  const before = visibleWindows(machine);
  const found = await s.run(CLICK_ENTRY, label);
  assert.ok(found, `the ${path.join(' › ')} menu offers “${label}”`);
  return before;
}

const HEADING_FONT = `const pv = await import('./ebook/preview.js');
  const h = pv.previewRoot()?.querySelector('h1.chapter-title');
  return h ? getComputedStyle(h).fontFamily : '';`;

test('a first start shows the sample book, titled in the window', async () => {
  // The sample opens in a book window of its own beside the library window.
  await s.bookWindow("document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe'", 30000);
  assert.equal(await s.title(), 'The Lighthouse Recipe — Tessary');
  const menus = await s.run("return [...document.querySelectorAll('.mb-title:not([hidden])')].map((b) => b.textContent)");
  assert.deepEqual(menus, ['Tessary', 'File', 'Edit', 'Import', 'Chapter', 'Text', 'Preview', 'Publish', 'View', 'Window', 'Help']);
});

test('choosing another design in the gallery changes the preview’s heading font', async () => {
  let before = '';
  for (let i = 0; i < 100 && !before; i++) {
    before = await s.runAsync(HEADING_FONT);
    if (!before) await sleep(200);
  }
  assert.match(before, /EB Garamond/);
  await chooseFromMenu(['View'], 'Styles');
  await s.waitFor("!!document.querySelector('.design-gallery [data-use=\"longitude\"]')");
  await s.click('.design-gallery [data-use="longitude"]');
  let after = before;
  for (let i = 0; i < 100 && after === before; i++) {
    await sleep(200);
    after = await s.runAsync(HEADING_FONT);
  }
  assert.match(after, /Libre Baskerville/);
  await s.click('[data-sheet="close"]');
});

test('Export writes a Generic EPUB through the save dialog, and EPUBCheck accepts it', async () => {
  const path = join(machine.home, 'Documents', 'Lighthouse-Generic.epub');
  const before = await chooseFromMenu(['Publish', 'Export'], 'Generic ebook (EPUB)…');
  // The dialog opens once the book is built: the first build in a page loads
  // the writer, fonts and pictures, slow on a loaded machine.
  await answerSaveDialog(machine, before, path, 90000);
  const bytes = await waitForFile(path);
  assert.equal(bytes.subarray(0, 2).toString(), 'PK');
  assert.deepEqual(problems(await epubcheck(bytes, 'Lighthouse-Generic.epub')), []);
});

test('Export writes the print PDF through the save dialog, and qpdf finds it sound', async () => {
  const path = join(machine.home, 'Documents', 'Lighthouse-Print.pdf');
  const before = await chooseFromMenu(['Publish', 'Export'], 'Print PDF…');
  await answerSaveDialog(machine, before, path, 60000);
  const bytes = await waitForFile(path);
  assert.equal(bytes.subarray(0, 5).toString(), '%PDF-');
  const check = execFileSync('qpdf', ['--check', path]).toString();
  assert.match(check, /No syntax or stream encoding errors found/);
  const info = execFileSync('pdfinfo', [path]).toString();
  assert.ok(Number(/Pages:\s+(\d+)/.exec(info)[1]) > 10, info);
});

test('after a PDF the print preview draws its pages with the book’s own faces', async () => {
  // The export above laid the book out for its PDF only; the faces join the
  // page's fonts when the paperback device first draws.
  await s.runAsync("const pv = await import('./ebook/preview.js'); pv.showDevice('print'); pv.renderPreview(true);");
  await s.runAsync("window.previewPane = (await import('./ebook/preview.js')).previewRoot();");
  await s.waitFor("(window.previewPane?.querySelector('.pp-right')?.width || 0) > 0 && !/Laying out/.test(window.previewPane.querySelector('.pp-info')?.textContent || '')", 60000);
  const faces = await s.run(`const c = document.createElement('canvas').getContext('2d');
    const width = (family) => { c.font = '40px ' + family; return c.measureText('Hamburgefonstiv').width; };
    return [...document.fonts].filter((f) => f.family.replace(/"/g, '').startsWith('OP-'))
      .map((f) => f.family.replace(/"/g, ''))
      // A face in use sets the text alike whatever the fallback named after it.
      .map((name) => ({ name, status: [...document.fonts].find((f) => f.family.replace(/"/g, '') === name).status,
        own: width('"' + name + '", monospace') === width('"' + name + '", serif') }));`);
  assert.ok(faces.length > 0, 'the print faces are the page’s');
  assert.deepEqual(faces.filter((f) => f.status !== 'loaded' || !f.own), [], 'every face is loaded and draws in its own shapes');
});

test('a right-click shows no menu of the web view’s own (no Back, Forward or Reload)', async () => {
  const env = { ...process.env, DISPLAY: machine.env.DISPLAY };
  const visible = () => {
    try {
      return execFileSync('xdotool', ['search', '--onlyvisible', '--class', '.'], { env }).toString().trim().split('\n').length;
    } catch {
      return 0;
    }
  };
  // The book window (the sample's), where the clicks go: places are within it.
  const win = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^The Lighthouse Recipe'], { env }).toString().trim().split('\n')[0];
  execFileSync('xdotool', ['windowraise', win], { env });
  await sleep(300);
  const before = visible();
  execFileSync('xdotool', ['mousemove', '--window', win, '700', '500', 'click', '3'], { env });
  await sleep(1000);
  assert.equal(visible(), before);
  // The same look-out sees a popup the page does open: a list's choices.
  await s.run("const sel = document.createElement('select'); sel.innerHTML = '<option>a</option><option>b</option>'; sel.style.cssText = 'position:fixed;left:10px;top:300px;z-index:99'; document.body.append(sel);");
  execFileSync('xdotool', ['mousemove', '--window', win, '20', '310', 'click', '1'], { env });
  await sleep(1000);
  assert.equal(visible(), before + 1);
  execFileSync('xdotool', ['key', 'Escape'], { env });
});

test('Publish › Print Settings… opens the pane, and picking 6 × 9 stores the trim and counts the pages again', async () => {
  await chooseFromMenu(['Publish'], 'Print Settings…');
  await s.waitFor("!!document.querySelector('#print-settings-sheet .pp-trim')", 20000);
  await s.waitFor("/^\\d+ pages$/.test(document.querySelector('.pp-count')?.textContent || '')", 60000);
  // Every text the count row shows from now on.
  await s.run(`window.countTexts = [];
    new MutationObserver(() => window.countTexts.push(document.querySelector('.pp-count').textContent))
      .observe(document.querySelector('.pp-count'), { childList: true, characterData: true, subtree: true });`);
  await s.click('.pp-trim[data-trim="6x9"]');
  await s.waitFor("[...document.querySelectorAll('.pp-trim')].find((b) => b.dataset.trim === '6x9')?.getAttribute('aria-pressed') === 'true'");
  await s.waitFor("window.countTexts.some((t) => t === 'Counting pages…') && /^\\d+ pages$/.test(window.countTexts[window.countTexts.length - 1])", 60000);
  const trim = await s.runAsync("const { state } = await import('./state.js'); return state.book.print?.trim;");
  assert.equal(trim, '6x9');
});
