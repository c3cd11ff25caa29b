import { afterEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { printReady, setEngineImporter } from './print-ready.js';

afterEach(() => setEngineImporter(null));

// An importer whose loads end only when the test says so.
function heldImporter(fail = () => false) {
  const asked = [];
  const pending = new Map();
  const importer = (src) => new Promise((resolve, reject) => {
    asked.push(src);
    pending.set(src, () => (fail(src) ? reject(new Error('gone')) : resolve(src.endsWith('ombry-print.js') ? { OmbryPrint: { name: 'engine' } } : {})));
  });
  const release = () => {
    for (const end of pending.values()) end();
    pending.clear();
  };
  return { asked, importer, release };
}

test('the libraries and the engine are asked for at once, and the engine comes back', async () => {
  const held = heldImporter();
  setEngineImporter(held.importer);
  const ready = printReady();
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.deepEqual(held.asked.map((src) => src.split('/').pop()), ['fontkit.js', 'pdf-lib.js', 'ombry-print.js'], 'all three before any has loaded');
  held.release();
  assert.deepEqual(await ready, { name: 'engine' });
  assert.deepEqual(await printReady(), { name: 'engine' });
  assert.equal(held.asked.length, 3, 'each is loaded once');
});

test('a failed load names the first source that failed and is tried again next time', async () => {
  let broken = true;
  const held = heldImporter((src) => broken && (src.endsWith('pdf-lib.js') || src.endsWith('ombry-print.js')));
  setEngineImporter(held.importer);
  const ready = printReady();
  await new Promise((resolve) => setTimeout(resolve, 0));
  held.release();
  await assert.rejects(ready, /^Error: Couldn’t load vendor\/pdf-lib\.js$/);
  broken = false;
  const again = printReady();
  await new Promise((resolve) => setTimeout(resolve, 0));
  held.release();
  assert.deepEqual(await again, { name: 'engine' });
  assert.deepEqual(held.asked.map((src) => src.split('/').pop()), ['fontkit.js', 'pdf-lib.js', 'ombry-print.js', 'pdf-lib.js', 'ombry-print.js']);
});
