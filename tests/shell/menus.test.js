// The menu bar, shortcuts and palette in the real program, by keyboard
// only: Alt+F and the arrows to an entry, F10 along the titles, a shortcut,
// and a palette command; a screenshot of an open menu when SHOTS is set.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startMachine } from './harness.js';
import '../../web/testing/dom.js';
import { packBook } from '../../web/book/package.js';
import { sampleBook } from '../../web/book/sample.js';

// WebDriver's codes for named keys.
const K = { ctrl: '\uE009', shift: '\uE008', alt: '\uE00A', up: '\uE000', enter: '\uE007', esc: '\uE00C', down: '\uE015', right: '\uE014', f10: '\uE03A' };
const RELEASE = '\uE000';

let machine;
let s;

before(async () => {
  machine = await startMachine();
  const folder = join(machine.home, 'Writing');
  mkdirSync(folder, { recursive: true });
  const path = join(folder, 'Menus.tessary');
  writeFileSync(path, await packBook({ ...sampleBook(), id: 'bmenus', title: 'Menus by Keyboard' }));
  s = await machine.session([path]);
  await s.bookWindow("document.getElementById('book-title')?.textContent === 'Menus by Keyboard'");
});

after(async () => {
  await s?.end();
  await machine?.stop();
});

const focusedLabel = () => s.run("return document.activeElement?.querySelector?.('.mb-label')?.textContent || document.activeElement?.textContent || '';");

/** Presses Down in the open menu until the entry `label` has the focus, then Enter. */
async function downTo(label) {
  for (let i = 0; i < 30; i++) {
    if ((await focusedLabel()) === label) {
      await s.typeActive(K.enter);
      return;
    }
    await s.typeActive(K.down);
  }
  throw new Error(`no entry “${label}” reached by the arrow keys`);
}

async function closeSheet(selector) {
  await s.typeActive(K.esc);
  await s.waitFor(`!document.querySelector(${JSON.stringify(selector)})`);
}

test('Alt+F opens File; the arrows and Enter reach Revert to Saved / Version History…', async () => {
  await s.type('#editor', `${K.alt}f${RELEASE}`);
  await s.waitFor("document.querySelector('.mb-title.open')?.dataset.menu === 'File' && !!document.querySelector('.mb-menu')");
  assert.equal(await focusedLabel(), 'Library…', 'the first enabled entry has the focus');
  if (process.env.SHOTS) {
    mkdirSync(process.env.SHOTS, { recursive: true });
    writeFileSync(join(process.env.SHOTS, 'menu-file-program.png'), await s.screenshot());
  }
  await downTo('Revert to Saved / Version History…');
  await s.waitFor("!!document.querySelector('#history-sheet')", 15000);
  assert.equal(await s.run("return document.querySelectorAll('.mb-menu').length"), 0, 'choosing closes the menus');
  await closeSheet('#history-sheet');
});

test('F10 goes to the bar; Right along the titles to Publish, Down opens it, Header & Footer… opens', async () => {
  await s.type('#editor', K.f10);
  await s.waitFor("document.activeElement?.dataset?.menu === 'File'");
  for (let i = 0; i < 6; i++) await s.typeActive(K.right);
  assert.equal(await s.run('return document.activeElement.dataset.menu'), 'Publish');
  await s.typeActive(K.down);
  await s.waitFor("!!document.querySelector('.mb-menu')");
  assert.equal(await focusedLabel(), 'Generate Books…');
  await downTo('Header & Footer…');
  await s.waitFor("!!document.querySelector('#header-footer-sheet')", 15000);
  await closeSheet('#header-footer-sheet');
});

test('Escape in a menu goes back to the title, and again to where the caret was', async () => {
  await s.type('#editor', `${K.alt}f${RELEASE}`);
  await s.waitFor("!!document.querySelector('.mb-menu')");
  await s.typeActive(K.esc);
  await s.waitFor("!document.querySelector('.mb-menu') && document.activeElement?.dataset?.menu === 'File'");
  await s.typeActive(K.esc);
  await s.waitFor("document.activeElement?.id === 'editor'");
});

test('Ctrl+Shift+E runs Generate Books… from the text', async () => {
  await s.type('#editor', `${K.ctrl}${K.shift}e${RELEASE}`);
  await s.waitFor("!!document.querySelector('.gen-dialog')", 20000);
  await s.typeActive(K.esc);
  await s.waitFor("!document.querySelector('.gen-dialog')");
});

test('the palette: Ctrl+K, a word, Enter runs the best command', async () => {
  await s.type('#editor', `${K.ctrl}k${RELEASE}`);
  await s.waitFor("document.activeElement?.classList.contains('palette-input')");
  await s.type('.palette-input', 'header foot');
  await s.waitFor("document.querySelector('.palette-row.on .palette-label')?.textContent === 'Header & Footer…'");
  if (process.env.SHOTS) writeFileSync(join(process.env.SHOTS, 'palette-program.png'), await s.screenshot());
  await s.type('.palette-input', K.enter);
  await s.waitFor("!document.querySelector('.palette-shade') && !!document.querySelector('#header-footer-sheet')", 15000);
  await closeSheet('#header-footer-sheet');
});
