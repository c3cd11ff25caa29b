// The caret rules that need no layout: no caret between two blocks, edge
// paragraphs only beyond a feature and gone again when left empty, select
// all in a table cell first, and the kept range a control puts back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mountBook, caretIn } from './test-kit.js';
import { ed } from './editor-state.js';
import { edgeParagraph, fixCaretBetweenBlocks, rememberRange, restoreRange, selectAllInCell, tidyEdges } from './caret.js';

const selection = () => document.getSelection();

test('a caret between two blocks moves into the following line, or the previous one', () => {
  mountBook(['<p>One</p>\n<p>Two</p><figure class="image" contenteditable="false"></figure><p>Three</p>']);
  selection().collapse(ed.editor, 1);
  assert.equal(fixCaretBetweenBlocks(), true);
  assert.equal(selection().anchorNode.data, 'Two');
  assert.equal(selection().anchorOffset, 0);
  // In the white space between the blocks.
  selection().collapse(ed.editor.childNodes[1], 0);
  assert.equal(fixCaretBetweenBlocks(), true);
  assert.equal(selection().anchorNode.data, 'Two');
  // Beside a figure the caret stays: that is the figure's own caret.
  selection().collapse(ed.editor, 4);
  assert.equal(fixCaretBetweenBlocks(), false);
});

test('an edge paragraph opens only beyond a feature, loses its mark when typed in and goes when left empty', () => {
  mountBook(['<p>Plain.</p><blockquote><p>Quoted.</p></blockquote><ul><li>Item</li></ul>']);
  caretIn('blockquote p', 2);
  assert.equal(edgeParagraph('ArrowUp'), false, 'a plain paragraph is above');
  assert.equal(edgeParagraph('ArrowDown'), true);
  assert.equal(ed.editor.innerHTML, '<p>Plain.</p><blockquote><p>Quoted.</p></blockquote><p data-edge="1"><br></p><ul><li>Item</li></ul>');
  caretIn('li', 1);
  tidyEdges();
  assert.equal(ed.editor.querySelector('[data-edge]'), null);

  caretIn('li', 1);
  assert.equal(edgeParagraph('ArrowDown'), true);
  ed.editor.lastChild.textContent = 'After the list';
  caretIn('blockquote p', 0);
  tidyEdges();
  assert.equal(ed.editor.lastChild.outerHTML, '<p>After the list</p>');
});

test('select all in a table cell selects the cell first, then leaves it to the editor', () => {
  mountBook(['<table class="qtable"><tbody><tr><td>Flour</td><td>200 g</td></tr></tbody></table>']);
  caretIn('td:nth-child(2)', 1);
  assert.equal(selectAllInCell(), true);
  assert.equal(selection().toString(), '200 g');
  assert.equal(selectAllInCell(), false);
});

test('the kept range comes back for a command after a control took the focus', () => {
  mountBook(['<p>Keep this selected.</p>']);
  const text = ed.editor.querySelector('p').firstChild;
  selection().setBaseAndExtent(text, 5, text, 9);
  assert.equal(rememberRange(), true);
  ed.editor.innerHTML = ed.editor.innerHTML;
  selection().removeAllRanges();
  assert.equal(restoreRange(), true);
  assert.equal(selection().toString(), 'this');
});
