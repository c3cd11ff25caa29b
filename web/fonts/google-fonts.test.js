import { window } from '../testing/dom.js';
import { test, before, after, beforeEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { IDBFactory } from 'fake-indexeddb';
import { idbGet, resetStoreForTests } from '../book/store.js';
import { resetSeams, setSeams } from '../book/seams.js';
import { USER_FONT_DATA, dropCatalogueEntry, fontById } from './catalogue.js';
import { faceKey, storedUserFonts } from './user-fonts.js';
import { setFontRole } from './choose.js';
import {
  GOOGLE_SOURCES, gfAction, gfId, gfMatches, gfStyles, openGoogleFonts, resetGoogleCatalogue,
} from './google-fonts.js';
import { makeFont } from './fixtures.js';

// Toasts hide on a timer; a mock clock lets the test process end at once.
before(() => mock.timers.enable({ apis: ['setTimeout'] }));

const lora = readFileSync(new URL('../print/fonts/lora-regular.ttf', import.meta.url));
const loraItalic = readFileSync(new URL('../print/fonts/lora-italic.ttf', import.meta.url));
const FILES = {
  '/s/quill/regular.ttf': lora,
  '/s/quill/italic.ttf': loraItalic,
  '/s/webby/regular.woff2': Buffer.from(makeFont({ signature: 'wOF2' })),
  '/s/boldonly/bold.ttf': Buffer.from(makeFont({ family: 'Bold Only', subfamily: 'Bold', weight: 700 })),
};
const requests = [];
let server;
let base;

function catalogue() {
  const fonts = [
    ['Lora', 'serif', 'lora/r.ttf', '', '', ''],
    ['Quill Sans', 'sans', 'quill/regular.ttf', 'quill/italic.ttf', '', ''],
    ['Webby', 'display', 'webby/regular.woff2', '', '', ''],
    ['Missing Files', 'script', 'missing/regular.ttf', '', '', ''],
    ['Bold Only', 'serif', '', '', 'boldonly/bold.ttf', ''],
    ['Escaper', 'serif', '../../etc/passwd', '', '', ''],
  ];
  for (let i = 0; i < 64; i++) fonts.push([`Filler ${String(i).padStart(2, '0')}`, 'display', `filler/${i}.ttf`, '', '', '']);
  return { base: `${base}/s/`, fonts };
}

before(async () => {
  server = createServer((req, res) => {
    requests.push(req.url);
    if (req.url === '/google-fonts.json') {
      res.setHeader('content-type', 'application/json');
      res.end(JSON.stringify(catalogue()));
    } else if (FILES[req.url]) {
      res.end(FILES[req.url]);
    } else {
      res.statusCode = 404;
      res.end('not here');
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}`;
  GOOGLE_SOURCES.catalogue = `${base}/google-fonts.json`;
});
after(() => server.close());

let book;
beforeEach(async () => {
  for (const id of Object.keys(USER_FONT_DATA)) dropCatalogueEntry(id);
  document.body.innerHTML = '';
  await resetStoreForTests(new IDBFactory());
  resetGoogleCatalogue();
  resetSeams();
  book = { fonts: {} };
  setSeams({ currentBook: () => book });
  setFontRole('head');
  requests.length = 0;
});

const toastText = () => document.querySelector('#toast .toast-text').textContent;
const row = (family) => document.querySelector(`.gf-list .font-row[data-family="${family}"]`);
async function until(check, what) {
  for (let i = 0; i < 4000; i++) {
    const value = check();
    if (value) return value;
    await new Promise((r) => setImmediate(r));
  }
  throw new Error(`never happened: ${what}`);
}

test('ids, styles and matches of catalogue entries', () => {
  const cases = [['Source Serif 4', 'g-source-serif-4'], ['IM Fell DW Pica', 'g-im-fell-dw-pica'], ['M PLUS 1p', 'g-m-plus-1p'], ['Ballet (Script)', 'g-ballet-script-']];
  for (const [family, id] of cases) assert.equal(gfId(family), id, family);
  assert.equal(gfStyles(['X', 'serif', 'a', '', 'b', 'c']), 'Regular, Bold, Bold Italic');
  assert.equal(gfStyles(['X', 'serif', 'a', 'i', '', '']), 'Regular, Italic');
  const fonts = catalogue().fonts;
  assert.deepEqual(gfMatches(fonts, 'all', 'QUILL').map((f) => f[0]), ['Quill Sans']);
  assert.deepEqual(gfMatches(fonts, 'serif', '').map((f) => f[0]), ['Lora', 'Bold Only', 'Escaper']);
  assert.equal(gfAction(fonts[0]).label, 'Included with Tessary');
  assert.equal(gfAction(fonts[1]).label, 'Add');
});

test('the dialog lists 60 rows at a time and adds a family that then works offline', async () => {
  await openGoogleFonts();
  assert.equal(document.querySelectorAll('.gf-list .font-row').length, 60);
  const more = document.querySelector('.gf-more');
  assert.equal(more.textContent, 'Show more (10 left)');
  more.click();
  assert.equal(document.querySelectorAll('.gf-list .font-row').length, 70);

  const included = row('Lora').querySelector('.gf-action');
  assert.deepEqual([included.textContent, included.disabled], ['Included with Tessary', true]);
  assert.equal(row('Quill Sans').querySelector('.font-name').textContent, 'Sans serif · Regular, Italic');

  const add = row('Quill Sans').querySelector('.gf-action');
  add.click();
  await until(() => add.textContent === 'Use for Headings', 'the use button');
  assert.equal(toastText(), 'Quill Sans is added and works offline now. Click “Use for Headings” to use it.');
  assert.deepEqual(requests.filter((u) => u.startsWith('/s/')), ['/s/quill/regular.ttf', '/s/quill/italic.ttf']);
  const stored = await storedUserFonts();
  assert.deepEqual(stored.map((r) => [r.id, r.name, r.cat, r.source, r.rights]), [['g-quill-sans', 'Quill Sans', 'sans', 'google', true]]);
  assert.equal((await idbGet('meta', faceKey('g-quill-sans', 'italic'))).length, loraItalic.length);
  assert.equal(fontById('g-quill-sans').source, 'google');

  add.click();
  const inUse = await until(() => row('Quill Sans').querySelector('.gf-action[data-kind="inuse"]'), 'the in-use label');
  assert.equal(book.fonts.head, 'g-quill-sans');
  assert.deepEqual([inUse.textContent, inUse.disabled], ['In use for headings ✓', true]);

  // Search narrows; no match says so.
  const search = document.querySelector('.gf-search');
  search.value = 'nothing like it';
  search.dispatchEvent(new window.Event('input'));
  assert.equal(document.querySelector('.gf-list .font-empty').textContent, 'No Google fonts match “nothing like it”.');
});

test('downloads that are not fonts, missing or outside the server are refused', async () => {
  await openGoogleFonts();
  for (const family of ['Webby', 'Missing Files', 'Escaper']) {
    const button = row(family).querySelector('.gf-action');
    button.click();
    await until(() => !button.disabled, `${family} restored`);
    assert.equal(button.textContent, 'Add');
    assert.equal(toastText(), `${family} couldn’t be downloaded. Check the internet connection and try again.`);
    assert.equal(fontById(gfId(family)), null);
  }
  assert.equal(requests.some((u) => u.includes('passwd')), false);
  assert.deepEqual(await storedUserFonts(), []);

  // A family published with a bold face only reads in that face.
  const bold = row('Bold Only').querySelector('.gf-action');
  bold.click();
  await until(() => fontById('g-bold-only'), 'the bold-only family');
  assert.deepEqual(fontById('g-bold-only').variants, ['regular', 'bold']);
});

test('offline, Add is disabled; a catalogue that can’t be read says so', async () => {
  const had = Object.getOwnPropertyDescriptor(globalThis, 'navigator');
  Object.defineProperty(globalThis, 'navigator', { value: { onLine: false }, configurable: true });
  try {
    await openGoogleFonts();
    assert.equal(document.querySelector('.gf-offline').hidden, false);
    assert.equal(row('Quill Sans').querySelector('.gf-action').disabled, true);
    globalThis.navigator.onLine = true;
    window.dispatchEvent(new window.Event('online'));
    assert.equal(document.querySelector('.gf-offline').hidden, true);
    assert.equal(row('Quill Sans').querySelector('.gf-action').disabled, false);
  } finally {
    if (had) Object.defineProperty(globalThis, 'navigator', had);
    else delete globalThis.navigator;
  }

  document.body.innerHTML = '';
  resetGoogleCatalogue();
  const saved = GOOGLE_SOURCES.catalogue;
  GOOGLE_SOURCES.catalogue = `${base}/no-such-catalogue.json`;
  try {
    await openGoogleFonts();
    assert.equal(document.querySelector('.gf-list').textContent, 'The list of Google fonts couldn’t be opened.');
  } finally {
    GOOGLE_SOURCES.catalogue = saved;
  }
});
