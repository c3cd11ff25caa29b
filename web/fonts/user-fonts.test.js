import '../testing/dom.js';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { IDBFactory } from 'fake-indexeddb';
import { idbGet, resetStoreForTests } from '../book/store.js';
import { packBook } from '../book/package.js';
import { openBookBytes, setOpenSeams } from '../book/open.js';
import { setFontLookup } from '../book/package.js';
import { resetSeams, setSeams } from '../book/seams.js';
import { bytesToBase64 } from '../book/base64.js';
import { FONT_EXT, USER_FONT_DATA, dropCatalogueEntry, fontById } from './catalogue.js';
import {
  PACKAGE_FONT_SEAMS, faceKey, installBackupFonts, loadUserFonts, packageFontLookup, registerUserFont, removeUserFont,
  saveUserFont, storedUserFonts,
} from './user-fonts.js';
import { makeFont } from './fixtures.js';

const regular = makeFont({ family: 'Quill', xHeight: 480 });
const italic = makeFont({ family: 'Quill', subfamily: 'Italic', italic: true });
const bold = makeFont({ family: 'Quill', subfamily: 'Bold', weight: 700 });

// A factory whose database can never be opened: storage fails.
const brokenFactory = { open() { throw new Error('disk full'); } };

function forgetRegistered() {
  for (const id of Object.keys(USER_FONT_DATA)) dropCatalogueEntry(id);
}

// Packages reach the fonts as they do in the page.
setFontLookup(packageFontLookup);
setOpenSeams(PACKAGE_FONT_SEAMS);

beforeEach(async () => {
  forgetRegistered();
  resetSeams();
  await resetStoreForTests(new IDBFactory());
});

test('a saved font is stored face by face, registered, and loaded again at the next start', async () => {
  const entry = await saveUserFont({ id: 'user-quill001', name: 'Quill', cat: 'sans', addedAt: 5, rights: true }, { regular, italic });
  assert.deepEqual(
    { id: entry.id, variants: entry.variants, stack: entry.stack, user: entry.user, source: entry.source, xh: entry.xh },
    { id: 'user-quill001', variants: ['regular', 'italic'], stack: "'Quill', Arial, sans-serif", user: true, source: 'yours', xh: 0.48 },
  );
  assert.deepEqual(await idbGet('meta', 'userfonts'), [{ id: 'user-quill001', name: 'Quill', cat: 'sans', addedAt: 5, rights: true }]);
  assert.deepEqual([...await idbGet('meta', faceKey('user-quill001', 'italic'))], [...italic]);
  assert.deepEqual(globalThis.OMBRY_FONT_VARIANTS['user-quill001'], ['regular', 'italic']);
  assert.equal(globalThis.OMBRY_FONT_DATA['user-quill001'].regular, USER_FONT_DATA['user-quill001'].regular);

  // Saving again with other faces replaces the record and drops the old face.
  await saveUserFont({ id: 'user-quill001', name: 'Quill', cat: 'sans', addedAt: 5, rights: true }, { regular, bold });
  assert.equal((await idbGet('meta', 'userfonts')).length, 1);
  assert.equal(await idbGet('meta', faceKey('user-quill001', 'italic')), undefined);

  // The next start: the catalogue is empty of user fonts until they are loaded.
  forgetRegistered();
  assert.equal(fontById('user-quill001'), null);
  assert.deepEqual(await loadUserFonts(), ['user-quill001']);
  assert.deepEqual(fontById('user-quill001').variants, ['regular', 'bold']);
});

test('an OpenType user font keeps the otf extension; a font without a regular face is not registered', async () => {
  const otf = makeFont({ family: 'Curl', signature: 'OTTO' });
  registerUserFont({ id: 'user-curl', name: 'Curl', cat: 'script' }, { regular: otf });
  assert.equal(FONT_EXT['user-curl'], 'otf');
  assert.equal(fontById('user-curl').stack, "'Curl', cursive");
  assert.equal(registerUserFont({ id: 'user-nobody', name: 'Nobody' }, { italic }), null);
  assert.equal(fontById('user-nobody'), null);
});

test('a font whose storage fails is not added', async () => {
  await resetStoreForTests(brokenFactory);
  await assert.rejects(saveUserFont({ id: 'user-lost', name: 'Lost', cat: 'serif' }, { regular }));
  assert.equal(fontById('user-lost'), null);
  assert.deepEqual(await storedUserFonts(), []);
});

test('user fonts never take a bundled font’s id, and names are cleaned', async () => {
  await assert.rejects(saveUserFont({ id: 'lora', name: 'Mine' }, { regular }));
  assert.equal(registerUserFont({ id: 'eb-garamond', name: 'Fake' }, { regular }), null);
  assert.equal(fontById('eb-garamond').builtin, true);
  assert.equal(USER_FONT_DATA['eb-garamond'], undefined);
  const entry = registerUserFont({ id: 'user-x', name: "Bad'); } * { color: red" }, { regular });
  assert.equal(entry.stack, "'Bad  *  color: red', Georgia, serif");
});

test('a package’s fonts are installed with fromBackup; bundled ids and broken files are refused', async () => {
  const ids = await installBackupFonts({
    'user-pk01': { name: 'Packed', cat: 'sans', files: { regular: bytesToBase64(regular), italic: bytesToBase64(bold) } },
    'eb-garamond': { name: 'EB Garamond', cat: 'serif', files: { regular: bytesToBase64(regular) } },
    'user-junk': { name: 'Junk', cat: 'serif', files: { regular: bytesToBase64(new TextEncoder().encode('not a font, really not')) } },
    'user-pk<02>': { name: 'Cleaned', cat: 'nonsense', files: { regular: bytesToBase64(regular) } },
    'g-source-serif-4': { name: 'Source Serif 4', cat: 'serif', files: { regular: regular } },
  });
  assert.deepEqual(ids, ['user-pk01', 'user-pk02', 'g-source-serif-4']);
  const stored = await storedUserFonts();
  assert.deepEqual(stored.map((r) => [r.id, r.cat, r.fromBackup, r.source]), [
    ['user-pk01', 'sans', true, undefined],
    ['user-pk02', 'serif', true, undefined],
    ['g-source-serif-4', 'serif', true, 'google'],
  ]);
  assert.equal(fontById('eb-garamond').builtin, true);
  assert.equal(fontById('user-junk'), null);
  assert.equal(fontById('g-source-serif-4').source, 'google');

  // When storing fails the fonts are only registered for this run.
  await resetStoreForTests(brokenFactory);
  assert.deepEqual(await installBackupFonts({ 'user-pk03': { name: 'Run Only', cat: 'serif', files: { regular } } }), ['user-pk03']);
  assert.equal(fontById('user-pk03').name, 'Run Only');
});

test('a book package carries its user fonts and installs them where they are missing', async () => {
  await saveUserFont({ id: 'user-carry', name: 'Carry', cat: 'serif', rights: true }, { regular, italic });
  const book = { title: 'Carried', elements: [], fonts: { body: 'user-carry', head: 'lora' } };
  const bytes = await packBook(book);

  await resetStoreForTests(new IDBFactory());
  forgetRegistered();
  setSeams({ currentBook: () => null });
  const opened = await openBookBytes(bytes, '');
  assert.equal(opened.fonts.body, 'user-carry');
  assert.deepEqual(fontById('user-carry').variants, ['regular', 'italic']);
  assert.deepEqual([...USER_FONT_DATA['user-carry'].italic], [...italic]);
  assert.equal((await storedUserFonts())[0].fromBackup, true);
});

test('removing a font clears it everywhere and resets the open book’s roles', async () => {
  await saveUserFont({ id: 'user-gone', name: 'Gone', cat: 'serif', rights: true }, { regular, italic });
  await saveUserFont({ id: 'user-kept', name: 'Kept', cat: 'serif', rights: true }, { regular });
  const book = { fonts: { head: 'user-gone', body: 'user-gone', num: 'user-kept' } };
  const calls = [];
  setSeams({
    currentBook: () => book,
    keepBookForUndo: () => calls.push('keep'),
    recordBookChange: () => calls.push('record'),
    persist: () => calls.push('persist'),
    renderAll: () => calls.push('render'),
  });
  assert.equal(await removeUserFont('user-gone', { ask: false }), true);
  assert.deepEqual(book.fonts, { num: 'user-kept' });
  assert.deepEqual(calls, ['keep', 'record', 'persist', 'render']);
  assert.equal(fontById('user-gone'), null);
  assert.equal(globalThis.OMBRY_FONT_VARIANTS['user-gone'], undefined);
  assert.deepEqual((await storedUserFonts()).map((r) => r.id), ['user-kept']);
  assert.equal(await idbGet('meta', faceKey('user-gone', 'regular')), undefined);
  // Bundled fonts can't be removed.
  assert.equal(await removeUserFont('lora', { ask: false }), false);
});
