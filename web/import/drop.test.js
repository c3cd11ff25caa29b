// Files dropped onto the window: manuscripts and books are imported, other
// drops and drops already taken are left alone.
import { window } from '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFileDrop } from './drop.js';

function dropEvent(files, { taken = false } = {}) {
  const e = new window.Event('drop', { bubbles: true, cancelable: true });
  e.dataTransfer = { types: ['Files'], files: files.map(([name, text]) => ({ name, arrayBuffer: async () => new TextEncoder().encode(text).buffer })) };
  if (taken) e.preventDefault();
  return e;
}

test('a dropped Word file is imported and opened; several are a batch; other files and taken drops are not', async () => {
  const calls = [];
  const stop = installFileDrop(document, (files, opening) => calls.push({ files, opening }));
  try {
    document.body.dispatchEvent(dropEvent([['Salt Road.docx', 'abc']]));
    document.body.dispatchEvent(dropEvent([['a.docx', 'x'], ['b.tessary', 'y'], ['c.png', 'z']]));
    document.body.dispatchEvent(dropEvent([['photo.png', 'z']]));
    document.body.dispatchEvent(dropEvent([['Other.docx', 'q']], { taken: true }));
    assert.equal(calls.length, 2);
    assert.equal(calls[0].opening, true);
    assert.equal(calls[0].files[0].name, 'Salt Road.docx');
    assert.deepEqual([...(await calls[0].files[0].bytes())], [97, 98, 99]);
    assert.deepEqual(calls[1].files.map((f) => f.name), ['a.docx', 'b.tessary']);
    assert.equal(calls[1].opening, false);
  } finally {
    stop();
  }
  document.body.dispatchEvent(dropEvent([['Late.docx', 'x']]));
  assert.equal(calls.length, 2, 'nothing after stopping');
});
