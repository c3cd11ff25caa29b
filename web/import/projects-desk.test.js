// On the desktop a project folder arrives as one item of the shell's folder
// listing and is read as an archive: the book opens with its chapters.
import '../testing/dom.js';
import '../testing/fake-shell.js';
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import JSZip from '../vendor/jszip.js';
import { freshPage, endPage, advance, tempPath } from '../testing/desk-kit.js';
import { state } from '../state.js';
import { setImportSeams } from './manuscript.js';
import { convertOther } from './other-formats.js';
import { importListedProjects } from './projects.js';

beforeEach(async () => {
  await freshPage();
  setImportSeams({ convertOther });
});
afterEach(endPage);

async function until(promise) {
  let done = false;
  const result = promise.finally(() => { done = true; });
  for (let i = 0; i < 60 && !done; i++) await advance(500);
  assert.ok(done, 'settled');
  return result;
}
const toastText = () => document.getElementById('toast')?.textContent || '';

test('a .scriv folder listed by the shell imports as a book; the project itself or a folder without one is told', async () => {
  // As the shell reads a folder: entries relative to it.
  const zip = new JSZip();
  zip.file('Salt.scrivx', '<ScrivenerProject><Binder><BinderItem UUID="D" Type="DraftFolder"><Title>Draft</Title><Children>'
    + '<BinderItem UUID="A" Type="Text"><Title>The Ferry</Title></BinderItem><BinderItem UUID="B" Type="Text"><Title>The Market</Title></BinderItem>'
    + '</Children></BinderItem></Binder></ScrivenerProject>');
  zip.file('Files/Data/A/content.rtf', '{\\rtf1 The ferry left at dawn.\\par}');
  zip.file('Files/Data/B/content.rtf', '{\\rtf1 Stalls of saffron.\\par}');
  const path = tempPath('Salt.scriv');
  writeFileSync(path, await zip.generateAsync({ type: 'uint8array' }));

  await until(importListedProjects({ name: 'Writing', files: [{ path, rel: 'Novels/Salt.scriv', size: 1 }, { path: tempPath('x.txt'), rel: 'x.txt', size: 1 }], other: 0 }));
  assert.equal(state.book?.title, 'Salt');
  assert.deepEqual(state.book.elements.filter((el) => el.type === 'chapter').map((el) => el.title), ['The Ferry', 'The Market']);
  assert.equal(state.book.importSource.ext, 'scriv');

  for (const [listing, message] of [
    [{ name: 'Salt.scriv', files: [{ path: tempPath('a.rtf'), rel: 'a.rtf', size: 1 }], other: 3 }, 'Choose the folder that holds “Salt.scriv”, not the project itself.'],
    [{ name: 'Writing', files: [{ path: tempPath('x.txt'), rel: 'x.txt', size: 1 }], other: 0 }, 'There’s no Scrivener project (.scriv) in that folder.'],
  ]) {
    assert.equal(await importListedProjects(listing), null);
    assert.equal(toastText(), message);
  }
});
