import { window } from '../testing/dom.js';
import { test, before, beforeEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { IDBFactory } from 'fake-indexeddb';
import { idbGet, resetStoreForTests } from '../book/store.js';
import { resetSeams, setSeams } from '../book/seams.js';
import { FONT_LIB, USER_FONT_DATA, dropCatalogueEntry } from './catalogue.js';
import { faceKey, storedUserFonts } from './user-fonts.js';
import { setFontRole } from './choose.js';
import { openAddFont } from './add-font.js';
import { makeFont } from './fixtures.js';

// Toasts hide on a timer; a mock clock lets the test process end at once.
before(() => mock.timers.enable({ apis: ['setTimeout'] }));

const toastText = () => document.querySelector('#toast .toast-text').textContent;
const file = (name, family, subfamily, weight, extra = {}) => ({ name, bytes: makeFont({ family, subfamily, weight, ...extra }) });

async function until(check, what) {
  for (let i = 0; i < 2000; i++) {
    const value = check();
    if (value) return value;
    await new Promise((r) => setImmediate(r));
  }
  throw new Error(`never happened: ${what}`);
}

function tick(selector) {
  const box = document.querySelector(selector);
  box.checked = true;
  box.dispatchEvent(new window.Event('change'));
}

let book;
beforeEach(async () => {
  for (const id of Object.keys(USER_FONT_DATA)) dropCatalogueEntry(id);
  document.body.innerHTML = '';
  await resetStoreForTests(new IDBFactory());
  resetSeams();
  book = { fonts: {} };
  setSeams({ currentBook: () => book });
  setFontRole('body');
});

test('adding a family of three weights adds the font and its Light font', async () => {
  const done = openAddFont({ picked: [
    file('Dune-Light.ttf', 'Dune', 'Light', 300),
    file('Dune-Regular.ttf', 'Dune', 'Regular', 400),
    file('Dune-Bold.ttf', 'Dune', 'Bold', 700),
    { name: 'Dune.woff2', bytes: makeFont({ signature: 'wOF2' }) },
  ] });
  const add = await until(() => document.querySelector('.font-use') && document.querySelector('.font-add'), 'the file rows');
  assert.equal(document.querySelector('.font-bad').textContent, 'Couldn’t use: Dune.woff2 (web font: use the .ttf or .otf version)');
  assert.equal(document.querySelector('.font-name-field').value, 'Dune');
  assert.deepEqual([...document.querySelectorAll('.font-use')].map((s) => s.value), ['sep', 'regular', 'bold']);
  assert.equal(document.querySelector('.font-use').selectedOptions[0].textContent, 'Own font: Light');
  assert.equal(add.disabled, true);
  assert.equal(add.title, 'Tick the licence box first');
  tick('.font-rights');
  assert.equal(add.disabled, false);
  assert.equal(add.textContent, 'Add 2 Fonts (3 files)');
  add.click();
  assert.deepEqual(await done, ['Dune', 'Dune Light']);
  assert.equal(toastText(), 'Added 2 fonts (Dune, Dune Light). Find them under “My Fonts”.');

  const stored = await storedUserFonts();
  assert.deepEqual(stored.map((r) => [r.name, r.cat, r.rights]), [['Dune', 'serif', true], ['Dune Light', 'serif', true]]);
  const light = FONT_LIB.find((f) => f.name === 'Dune Light');
  assert.deepEqual(light.variants, ['regular', 'bold']);
  // The Light font's bold face is the family's bold file.
  assert.deepEqual([...await idbGet('meta', faceKey(light.id, 'bold'))], [...makeFont({ family: 'Dune', subfamily: 'Bold', weight: 700 })]);
  assert.equal(document.querySelector('.font-box'), null);
});

test('adding again under the same name keeps the font’s id', async () => {
  const first = openAddFont({ picked: [file('Plain.ttf', 'Plain', 'Regular', 400)] });
  tick(await until(() => document.querySelector('.font-rights') && '.font-rights', 'the licence box'));
  document.querySelector('.font-add').click();
  assert.deepEqual(await first, ['Plain']);
  const id = FONT_LIB.find((f) => f.name === 'Plain').id;
  assert.match(id, /^user-[a-z0-9]{8}$/);

  const second = openAddFont({ picked: [file('Plain-Regular.ttf', 'Plain', 'Regular', 400), file('Plain-Italic.ttf', 'Plain', 'Italic', 400, { italic: true })] });
  tick(await until(() => document.querySelector('.font-rights') && '.font-rights', 'the licence box'));
  document.querySelector('.font-add').click();
  await second;
  assert.deepEqual((await storedUserFonts()).map((r) => r.id), [id]);
  assert.deepEqual(FONT_LIB.find((f) => f.id === id).variants, ['regular', 'italic']);
  assert.equal(toastText(), 'Added Plain. Find it under “My Fonts” in the font list.');
});

test('a catalogue font’s name is refused with a way to use it; a restricted file is warned about', async () => {
  const done = openAddFont({ picked: [file('Lora-Regular.ttf', 'Lora', 'Regular', 400, { fsType: 2 })] });
  await until(() => document.querySelector('.font-warnings p'), 'the warning');
  assert.match(document.querySelector('.font-warnings p').textContent, /^The font file says it must not be embedded\. Lora-Regular\.ttf is marked “Restricted License”/);
  tick('.font-rights');
  document.querySelector('.font-add').click();
  await until(() => document.querySelector('#toast .toast-action'), 'the toast');
  assert.equal(toastText(), 'Lora comes with Tessary already, so there’s no need to add it. To add your own version anyway, give it another name.');
  assert.deepEqual(await storedUserFonts(), []);
  const action = document.querySelector('#toast .toast-action');
  assert.equal(action.textContent, 'Use Lora');
  action.click();
  await until(() => book.fonts.body, 'the choice');
  assert.equal(book.fonts.body, 'lora');

  // Renamed, the same file is added, marked restricted.
  const name = document.querySelector('.font-name-field');
  name.value = 'Lora Mine';
  name.dispatchEvent(new window.Event('input'));
  document.querySelector('.font-add').click();
  assert.deepEqual(await done, ['Lora Mine']);
  assert.equal((await storedUserFonts())[0].restricted, true);
});

test('a storage failure is told and adds nothing', async () => {
  await resetStoreForTests({ open() { throw new Error('no room'); } });
  const done = openAddFont({ picked: [file('Gone.ttf', 'Gone', 'Regular', 400)] });
  tick(await until(() => document.querySelector('.font-rights') && '.font-rights', 'the licence box'));
  document.querySelector('.font-add').click();
  await until(() => document.querySelector('#toast'), 'the toast');
  assert.equal(toastText(), 'Couldn’t save the font on this computer.');
  assert.equal(FONT_LIB.some((f) => f.name === 'Gone'), false);
  assert.ok(document.querySelector('.font-box'), 'the dialog stays open');
  document.querySelector('.font-cancel').click();
  assert.equal(await done, null);
});
