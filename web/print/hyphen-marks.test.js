import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { NOHYPH_ALLOWED, NOHYPH_ONE_PARAGRAPH, NOHYPH_SELECT, NOHYPH_SET, toggleNoHyph } from './nohyph.js';

function editor(html) {
  const root = document.createElement('div');
  root.innerHTML = html;
  document.body.replaceChildren(root);
  return root;
}

function select(node, from, toNode = node, to = from) {
  const range = document.createRange();
  range.setStart(node, from);
  range.setEnd(toNode, to);
  const sel = document.getSelection();
  sel.removeAllRanges();
  sel.addRange(range);
  return sel;
}

test('marking a word: the selection grows to whole words and becomes the marked span', () => {
  const root = editor('<p>The extraordinary well-known don’t word.</p>');
  const text = root.querySelector('p').firstChild;
  const said = [];
  let changes = 0;
  const at = text.data.indexOf('ordinary');
  const sel = select(text, at, text, at + 3);
  assert.equal(toggleNoHyph(root, { selection: sel, say: (m) => said.push(m), changed: () => changes++ }), NOHYPH_SET);
  assert.equal(root.querySelector('p').innerHTML, 'The <span class="nohyph">extraordinary</span> well-known don’t word.');
  assert.equal(sel.toString(), 'extraordinary');
  const rest = root.querySelector('p').lastChild;
  const w = rest.data.indexOf('known');
  toggleNoHyph(root, { selection: select(rest, w, rest, w + 8), say: (m) => said.push(m), changed: () => changes++ });
  assert.equal(root.querySelector('p').innerHTML, 'The <span class="nohyph">extraordinary</span> <span class="nohyph">well-known don’t</span> word.');
  assert.deepEqual(said, [NOHYPH_SET, NOHYPH_SET]);
  assert.equal(changes, 2);
});

test('unmarking, and the refusals', () => {
  const root = editor('<p>One <span class="nohyph">kept</span> word.</p><p>Two</p>');
  const said = [];
  const say = (m) => said.push(m);
  const kept = root.querySelector('.nohyph').firstChild;
  assert.equal(toggleNoHyph(root, { selection: select(kept, 1), say }), NOHYPH_ALLOWED);
  assert.equal(root.querySelector('p').innerHTML, 'One kept word.');
  const first = root.querySelector('p').firstChild;
  assert.equal(toggleNoHyph(root, { selection: select(first, 2), say }), NOHYPH_SELECT);
  const second = root.querySelectorAll('p')[1].firstChild;
  assert.equal(toggleNoHyph(root, { selection: select(first, 1, second, 2), say }), NOHYPH_ONE_PARAGRAPH);
  const outside = document.createElement('p');
  outside.textContent = 'elsewhere';
  document.body.append(outside);
  assert.equal(toggleNoHyph(root, { selection: select(outside.firstChild, 0, outside.firstChild, 4), say }), NOHYPH_SELECT);
  assert.deepEqual(said, [NOHYPH_ALLOWED, NOHYPH_SELECT, NOHYPH_ONE_PARAGRAPH, NOHYPH_SELECT]);
  assert.equal(root.querySelectorAll('.nohyph').length, 0);
});
