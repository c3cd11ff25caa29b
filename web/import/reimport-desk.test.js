// On the desktop the manuscript a book was imported from is remembered, so
// Reimport Immediately reads the revised file again without asking; a file
// that is gone is said so.
import '../testing/dom.js';
import '../testing/fake-shell.js';
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync, writeFileSync } from 'node:fs';
import { fakeShell } from '../testing/fake-shell.js';
import { freshPage, endPage, advance, tempPath } from '../testing/desk-kit.js';
import { state } from '../state.js';
import { openImport, setImportSeams } from './manuscript.js';
import { convertOther } from './other-formats.js';
import { reimportFromMenu, loadReimportHandle } from './reimport-flow.js';

beforeEach(async () => {
  await freshPage();
  setImportSeams({ convertOther });
});
afterEach(endPage);

// The page's work runs on fake timers: move them on until the promise settles.
async function until(promise) {
  let done = false;
  const result = promise.finally(() => { done = true; });
  for (let i = 0; i < 60 && !done; i++) await advance(500);
  assert.ok(done, 'settled');
  return result;
}

const toastText = () => document.getElementById('toast')?.textContent || '';

test('Reimport Immediately reads the remembered manuscript again; a vanished one is told', async () => {
  const path = tempPath('Salt.md');
  writeFileSync(path, '# The Ferry\n\nThe ferry left at dawn.\n\n# The Market\n\nStalls of saffron and rope.\n');
  fakeShell.pickOpen.push([path]);
  await until(openImport());
  const book = state.book;
  assert.equal(book?.title, 'Salt');
  assert.deepEqual(await loadReimportHandle(book), { path });
  document.querySelectorAll('.dialog-shade').forEach((el) => el.remove());
  const ids = book.elements.map((el) => el.id);

  writeFileSync(path, '# The Ferry\n\nThe ferry left at first light.\n\n# The Market\n\nStalls of saffron and rope.\n');
  assert.equal(await until(reimportFromMenu(true)), true);
  assert.equal(document.querySelector('.dialog'), null, 'nothing edited: no question');
  assert.deepEqual(book.elements.map((el) => el.id), ids);
  assert.match(book.elements.find((el) => el.title === 'The Ferry').html, /first light/);
  assert.ok(fakeShell.calls.filter((c) => c.name === 'fl_pick_open').length === 1, 'the file was not asked for again');

  rmSync(path);
  assert.equal(await until(reimportFromMenu(true)), false);
  assert.equal(toastText(), 'The manuscript file couldn’t be opened again. Choose it with Reimport Word File…');
});
