// Splitting a chapter at the caret and merging chapters: where a text splits,
// what goes with each part, the refusals, and the round trip back.
import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { mountBook, caretIn } from './test-kit.js';
import { state } from '../state.js';
import { fragmentRoot } from '../book/inline.js';
import { pathPos } from './paths.js';
import { splitMarkup, mergeMarkup, splitAtCursor, mergeWithNext, clearTitle } from './split.js';
import { restoreBook } from './book-undo.js';

beforeEach(() => {
  mock.timers.enable({ apis: ['setTimeout', 'Date'], now: Date.UTC(2026, 2, 10) });
});
afterEach(() => mock.timers.reset());

const toastText = () => document.querySelector('#toast .toast-text')?.textContent;

function split(html, path) {
  const root = fragmentRoot(html);
  return splitMarkup(root, pathPos(root, path));
}

test('where a text splits', () => {
  const text = '<p>One two.</p><p>Three four.</p><hr><p><br></p><p>Five.</p><hr class="page-break"><p>Six.</p>';
  const cases = [
    ['caret inside the first paragraph at its start', [0, 0, 0], null],
    ['caret at the end of the last paragraph', [6, 0, 4], null],
    ['caret at the start of a later paragraph', [1, 0, 0],
      { head: '<p>One two.</p>', tail: '<p>Three four.</p><hr><p><br></p><p>Five.</p><hr class="page-break"><p>Six.</p>', mid: false }],
    ['caret at the end of a paragraph: the following blocks only, breaks and empty lines at the cut dropped', [1, 0, 11],
      { head: '<p>One two.</p><p>Three four.</p>', tail: '<p>Five.</p><hr class="page-break"><p>Six.</p>', mid: false }],
    ['caret in the middle of a paragraph', [1, 0, 6],
      { head: '<p>One two.</p><p>Three </p>', tail: '<p>four.</p><hr><p><br></p><p>Five.</p><hr class="page-break"><p>Six.</p>', mid: true }],
    ['caret in the first paragraph, mid-way', [0, 0, 4],
      { head: '<p>One </p>', tail: '<p>two.</p><p>Three four.</p><hr><p><br></p><p>Five.</p><hr class="page-break"><p>Six.</p>', mid: true }],
    ['a page break before the cut stays', [6, 0, 0],
      { head: '<p>One two.</p><p>Three four.</p><hr><p><br></p><p>Five.</p><hr class="page-break">', tail: '<p>Six.</p>', mid: false }],
  ];
  for (const [name, path, expected] of cases) assert.deepEqual(split(text, path), expected, name);
  // A feature is split before, never inside.
  assert.deepEqual(split('<p>Intro.</p><blockquote><p>Quoted words.</p></blockquote>', [1, 0, 0, 3]),
    { head: '<p>Intro.</p>', tail: '<blockquote><p>Quoted words.</p></blockquote>', mid: false });
});

test('merging puts the title between the texts, or rejoins a paragraph split in the middle', () => {
  assert.equal(mergeMarkup('<p>A</p>', '<p>B</p>', { subhead: 'Into <the> Night' }),
    '<p>A</p><h2 class="subhead">Into &lt;the&gt; Night</h2><p>B</p>');
  assert.equal(mergeMarkup('<p>A.</p><p>Three </p>', '<p>four.</p><p>Five.</p>', { join: true }),
    '<p>A.</p><p>Three four.</p><p>Five.</p>');
  assert.equal(mergeMarkup('<p>A.</p><hr>', '<p>B</p>', { join: true }), '<p>A.</p><hr><p>B</p>');
});

test('split at the caret is one book step; merging it back rejoins the paragraph', () => {
  const book = mountBook(['<p>One two.</p><p>Three four.</p>', { type: 'part', title: 'Part', html: '' }]);
  book.elements[0].vol = 'v1';
  caretIn('p:nth-child(2)', 6);
  assert.equal(splitAtCursor(), true);
  assert.equal(toastText(), 'Split into a new chapter, in the middle of a paragraph. Give it a title above.');
  const [first, second] = book.elements;
  assert.equal(first.html, '<p>One two.</p><p>Three </p>');
  assert.deepEqual({ type: second.type, title: second.title, html: second.html, splitFrom: second.splitFrom, vol: second.vol },
    { type: 'chapter', title: '', html: '<p>four.</p>', splitFrom: { id: 'c1', mid: true }, vol: 'v1' });
  assert.equal(state.selected, 1);
  assert.equal(document.activeElement.id, 'elTitle');

  state.selected = 0;
  assert.equal(mergeWithNext(), true);
  assert.match(toastText(), /^Joined “Chapter 2” back into this chapter$/);
  assert.equal(book.elements[0].html, '<p>One two.</p><p>Three four.</p>');
  assert.equal(book.elements.length, 2);

  // A part after it can't be merged.
  assert.equal(mergeWithNext(), false);
  assert.equal(toastText(), '“Chapter 1” is followed by a part, which can’t be merged into it. Select the chapter before the one you want to join.');

  restoreBook(false);
  restoreBook(false);
  assert.equal(book.elements.length, 2);
  assert.equal(book.elements[0].html, '<p>One two.</p><p>Three four.</p>');
  assert.equal(book.elements[1].type, 'part');
});

test('merging an unrelated chapter adds its title as a subhead; refusals name the elements', () => {
  const book = mountBook(['<p>A</p>', { type: 'chapter', title: 'The Storm', html: '<p>B</p>' }, { type: 'toc', title: '{contents}', html: '' }]);
  assert.equal(mergeWithNext(), true);
  assert.equal(toastText(), 'Merged “The Storm” into this chapter');
  assert.equal(book.elements[0].html, '<p>A</p><h2 class="subhead">The Storm</h2><p>B</p>');
  assert.equal(mergeWithNext(), false);
  assert.equal(toastText(), '“Chapter 1” is followed by “Contents”, which can’t be merged into it. Select the chapter before the one you want to join.');
  state.selected = 1;
  assert.equal(mergeWithNext(), false);
  assert.equal(toastText(), 'Select a chapter first, then merge it with the one after it.');

  state.selected = 0;
  book.elements[0].title = 'Named';
  assert.equal(clearTitle(), true);
  assert.equal(book.elements[0].title, '');
  assert.equal(toastText(), 'Title reset');
  restoreBook(false);
  assert.equal(book.elements[0].title, 'Named');
});

test('split needs a caret in the text', () => {
  mountBook(['<p>One.</p><p>Two.</p>']);
  document.getSelection().removeAllRanges();
  assert.equal(splitAtCursor(), false);
  assert.equal(toastText(), 'Click in the text where the new chapter should start.');
});

test('a reused or linked element is never split, merged into or given back its type’s title', () => {
  const reused = { type: 'chapter', title: 'Borrowed', html: '<p>One.</p><p>Two.</p>', reuse: { book: 'b2', el: 'x', bookTitle: 'First Book', sig: 's' } };
  const linked = { type: 'about', title: 'About the Author', html: '<p>Bio.</p><p>More.</p>', linked: { pid: 'p1' } };
  const words = {
    reuse: 'Reused from “First Book”. It’s read-only here and updates from that book.',
    linked: 'Kept up to date from the author’s profile in the Library. It’s read-only here.',
  };
  for (const [kind, el] of [['reuse', reused], ['linked', linked]]) {
    const book = mountBook([el, '<p>Next.</p>']);
    const before = JSON.stringify(book.elements);
    for (const act of [() => { caretIn('p:nth-child(2)', 0); return splitAtCursor(); }, mergeWithNext, clearTitle]) {
      assert.equal(act(), false, kind);
      assert.equal(toastText(), words[kind]);
    }
    assert.equal(JSON.stringify(book.elements), before, `${kind}: nothing changed`);
    assert.equal(document.getElementById('readOnlyNote').textContent, words[kind]);
  }
});
