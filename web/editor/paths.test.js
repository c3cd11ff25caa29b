// Selection paths: positions written as child indexes, which survive the
// editor's markup being replaced by an equal copy, and character offsets.
import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { posPath, pathPos, selPaths, restoreSelPaths, textOffset, posAtTextOffset } from './paths.js';

function root(html) {
  const div = document.createElement('div');
  div.innerHTML = html;
  document.body.replaceChildren(div);
  return div;
}

test('a path survives replacing the markup with an equal copy; a path that no longer fits gives nothing', () => {
  const r = root('<p>One <em>two</em> three</p><p>Four</p>');
  const em = r.querySelector('em').firstChild;
  document.getSelection().setBaseAndExtent(em, 1, r.lastChild.firstChild, 2);
  const paths = selPaths(r);
  assert.deepEqual(paths, [[0, 1, 0, 1], [1, 0, 2]]);
  r.innerHTML = r.innerHTML;
  assert.equal(restoreSelPaths(r, paths), true);
  const selection = document.getSelection();
  assert.equal(selection.toString(), 'wo threeFo');

  r.innerHTML = '<p>Only one</p>';
  assert.equal(restoreSelPaths(r, paths), false);
  // The final offset is clamped to the node.
  assert.deepEqual(pathPos(r, [0, 0, 99]), { node: r.firstChild.firstChild, offset: 8 });
  assert.equal(posPath(r, document.body, 0), null);
});

test('character offsets count the text before a position and find it again', () => {
  const r = root('<p>Ab<strong>cd</strong></p><p>ef</p>');
  const f = r.lastChild.firstChild;
  assert.equal(textOffset(r, f, 1), 5);
  assert.deepEqual(posAtTextOffset(r, 5), { node: f, offset: 1 });
  // At a boundary between two text nodes the position stays in the first.
  assert.deepEqual(posAtTextOffset(r, 4), { node: r.firstChild.lastChild.firstChild, offset: 2 });
  assert.deepEqual(posAtTextOffset(r, 50), { node: f, offset: 2 });
  assert.equal(posAtTextOffset(root('<p><br></p>'), 3), null);
});
