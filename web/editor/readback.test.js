// Loading an element into the editor and reading it back into the record,
// and the text history built from the inputs: its steps, and its life
// across switching elements.
import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { mountBook, caretIn, type, backspace, arrow, window } from './test-kit.js';
import { ed } from './editor-state.js';
import { state } from '../state.js';
import { editUndo } from './undo.js';
import { choose } from './screen.js';
import { undoLog, UNDO_ELEMENTS } from './text-undo.js';

beforeEach(() => {
  mock.timers.enable({ apis: ['setTimeout', 'Date'], now: Date.UTC(2026, 2, 10) });
});
afterEach(() => mock.timers.reset());

const input = () => ed.editor.dispatchEvent(new window.Event('input'));
const html = () => ed.editor.innerHTML;

test('loading tidies the stored text for editing and leaves the record alone', () => {
  const cases = [
    ['', '<p><br></p>'],
    ['  \n  ', '<p><br></p>'],
    ['<p>One line\nwrapped\n  here.</p>\n<p>Two</p>\n', '<p>One line wrapped here.</p><p>Two</p>'],
    ['<p> </p><div>\n</div><h2 class="subhead"></h2><p>Text</p>', '<p>Text</p>'],
    ['<p><br></p><p>Text</p>', '<p><br></p><p>Text</p>'],
    ['<pre class="code">a\nb</pre>', '<pre class="code">a\nb</pre>'],
  ];
  for (const [stored, shown] of cases) {
    const book = mountBook([stored]);
    assert.equal(html(), shown, JSON.stringify(stored));
    assert.equal(book.elements[0].html, stored);
    assert.equal(book.saves.count, 0);
  }
});

test('the read-back stores what the editor shows, without the marks only the editor shows', () => {
  const book = mountBook(['<p>Hello</p><hr><p data-include="print">Print only.</p>']);
  ed.editor.insertAdjacentHTML('afterbegin', '<p data-edge="1"><br></p>');
  ed.editor.querySelector('hr').classList.add('picked');
  ed.editor.querySelector('[data-include]').classList.add('caret-here');
  caretIn('[data-include]', 2);
  input();
  assert.equal(book.elements[0].html, '<p>Hello</p><hr><p data-include="print">Print only.</p>');
  assert.equal(book.saves.count, 0, 'nothing changed, nothing to save');
  ed.editor.querySelector('p[data-edge]').textContent = 'Typed';
  input();
  assert.equal(book.elements[0].html, '<p>Typed</p><p>Hello</p><hr><p data-include="print">Print only.</p>');
  assert.equal(book.saves.count, 1);
  assert.equal(ed.editor.querySelector('hr').className, 'picked', 'the editor keeps showing its marks');
});

test('a hint paragraph gives way once the author types in it', () => {
  const hint = 'Your other books appear here as you add them to the Library.';
  const book = mountBook([`<p class="editor-hint">${hint}</p><p>Kept.</p>`]);
  caretIn('p.editor-hint', -1);
  type(' Hi');
  assert.equal(book.elements[0].html, '<p>Hi</p><p>Kept.</p>');
  assert.equal(document.getSelection().anchorNode.parentNode, ed.editor.firstChild);
});

// Each script types into an empty chapter; the expected texts are what the
// record holds after each Undo, newest first.
const STEP_CASES = [
  ['a full stop and a space end a step', (t) => t.type('word. word'), ['<p>word. </p>', '<p><br></p>']],
  ['a pause of more than 1.2 s starts a step', (t) => { t.type('one'); t.wait(1300); t.type('two'); }, ['<p>one</p>', '<p><br></p>']],
  ['a shorter pause does not', (t) => { t.type('one'); t.wait(900); t.type('two'); }, ['<p><br></p>']],
  ['an arrow key starts a step', (t) => { t.type('ab'); t.arrow('ArrowLeft'); t.arrow('ArrowRight'); t.type('c'); }, ['<p>ab</p>', '<p><br></p>']],
  ['deleting after typing is a step of its own', (t) => { t.type('abc'); t.backspace(); t.backspace(); t.type('d'); },
    ['<p>a</p>', '<p>abc</p>', '<p><br></p>']],
];

for (const [name, script, undos] of STEP_CASES) {
  test(`undo steps: ${name}`, () => {
    const book = mountBook(['']);
    caretIn('p', 0);
    script({ type, backspace, arrow, wait: (ms) => mock.timers.tick(ms) });
    const typed = book.elements[0].html;
    for (const expected of undos) {
      assert.equal(editUndo(false), true);
      assert.equal(book.elements[0].html, expected);
    }
    assert.equal(editUndo(false), false, 'nothing more to undo');
    for (let i = 0; i < undos.length; i++) editUndo(true);
    assert.equal(book.elements[0].html, typed, 'redo brings every step back');
  });
}

test('a text history lives on while the text is unchanged elsewhere, for six elements', () => {
  const book = mountBook(['<p>A</p>', '<p>B</p>', '<p>C</p>', '<p>D</p>', '<p>E</p>', '<p>F</p>', '<p>G</p>']);
  caretIn('p', -1);
  type('1');
  choose(1);
  caretIn('p', -1);
  type('2');
  choose(0);
  assert.equal(editUndo(false), true);
  assert.equal(book.elements[0].html, '<p>A</p>');

  // Changed elsewhere (another window, a book step): the old steps no longer apply.
  choose(1);
  book.elements[0].html = '<p>A changed</p>';
  choose(0);
  assert.equal(html(), '<p>A changed</p>');
  assert.equal(editUndo(false), false);

  // Typing in seven elements keeps the histories of the last six only.
  for (let i = 0; i < 7; i++) {
    choose(i);
    caretIn('p', -1);
    type('x');
  }
  assert.equal(undoLog.size, UNDO_ELEMENTS);
  choose(1);
  assert.equal(editUndo(false), true);
  assert.equal(book.elements[1].html, '<p>B2</p>');
  assert.equal(state.selected, 1);
  choose(0);
  assert.equal(editUndo(false), false);
});

test('coming back to an element puts the caret where it was', () => {
  mountBook(['<p>First chapter text.</p>', '<p>Second.</p>']);
  caretIn('p', 6);
  choose(1);
  caretIn('p', 3);
  choose(0);
  const selection = document.getSelection();
  assert.equal(selection.anchorNode.data, 'First chapter text.');
  assert.equal(selection.anchorOffset, 6);
});

test('markup the editing engine made is read again as book markup, the caret staying in its text', () => {
  // Each case: the editor's markup after the engine's edit, where the caret is, what the record stores, and the caret's text after.
  const cases = [
    ['<h2 class="subhead">Head</h2><div>New</div><p>Para.</p>', 'div', 3, '<h2 class="subhead">Head</h2><p>New</p><p>Para.</p>', 'New'],
    ['<ul><li>One</li></ul><div><br></div><p>After.</p>', 'div', 0, '<ul><li>One</li></ul><p><br></p><p>After.</p>', null],
    ['<h2 class="subhead">Head<span style="font-size: 16px;">Para </span><em style="font-size: 16px;">x</em></h2>', 'span', 2,
      '<h2 class="subhead">HeadPara <em>x</em></h2>', 'Para '],
    ['<p>Para.<span style="font-weight: 600;">Head</span></p>', 'span', 4, '<p>Para.Head</p>', 'Head'],
    ['Loose <b>words</b><p>Next.</p>', null, 3, '<p>Loose <strong>words</strong></p><p>Next.</p>', 'Loose '],
    ['<blockquote><p>Quote.</p><div>More</div></blockquote>', 'div', 2, '<blockquote><p>Quote.</p><p>More</p></blockquote>', 'More'],
  ];
  for (const [markup, at, offset, stored, caretText] of cases) {
    const book = mountBook(['<p>x</p>']);
    ed.editor.innerHTML = markup;
    const holder = at ? ed.editor.querySelector(at) : ed.editor;
    const text = holder.firstChild && holder.firstChild.nodeType === 3 ? holder.firstChild : null;
    if (text) document.getSelection().collapse(text, offset);
    else document.getSelection().collapse(holder, 0);
    ed.editor.dispatchEvent(new window.InputEvent('input', { inputType: 'insertText', data: 'x' }));
    assert.equal(book.elements[0].html, stored, markup);
    assert.equal(html(), stored);
    const selection = document.getSelection();
    if (caretText === null) assert.equal(selection.anchorNode.localName, 'p', 'an empty line keeps the caret');
    else {
      assert.equal(selection.anchorNode.data, caretText, markup);
      assert.equal(selection.anchorOffset, offset);
    }
  }
});

test('numbered lists inside plain wrappers count on from the lists before them, as the book numbers them', () => {
  const book = mountBook(['<ol><li>a</li><li>b</li></ol>', '<div><ol data-cont="1"><li>c</li></ol><blockquote><ol><li>q</li></ol></blockquote></div><ol data-cont="1"><li>d</li></ol>'], { selected: 1 });
  const lists = [...ed.editor.querySelectorAll('ol')].map((ol) => ol.getAttribute('start'));
  assert.deepEqual(lists, ['3', null, '4'], 'a list inside a quotation is read as its paragraphs, not counted');
  assert.equal(book.elements[1].html.includes('start'), false, 'loading leaves the record alone');
});

test('what the engine made is taken out wherever it is: there at loading, or made since in another block', () => {
  const book = mountBook(['<p>One <span>two</span></p><p>Three</p><p>Four</p>']);
  caretIn('p:last-child', -1);
  type('x');
  assert.equal(book.elements[0].html, '<p>One two</p><p>Three</p><p>Fourx</p>');
  // Changes the engine makes away from the caret (a join, a style) are read back too.
  ed.editor.children[1].insertAdjacentHTML('beforeend', '<font>y</font>');
  ed.editor.children[0].setAttribute('style', 'margin: 0');
  type('z');
  assert.equal(book.elements[0].html, '<p>One two</p><p>Threey</p><p>Fourxz</p>');
  // Plain typing leaves the other blocks as they were.
  type('!');
  assert.equal(book.elements[0].html, '<p>One two</p><p>Threey</p><p>Fourxz!</p>');
});
