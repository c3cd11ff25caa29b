// The book history: brackets that nest within one run, grouped steps, the
// limit, undo and redo with their messages, the ordering against typing,
// and the toast action that only undoes when nothing happened since.
import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { mountBook, caretIn, type, window } from './test-kit.js';
import { state, setBook } from '../state.js';
import { ed } from './editor-state.js';
import {
  bookPast, bookFuture, keepBookForUndo, recordBookChange, bookChanged, markBookChange, restoreBook, undoAction,
  BOOK_UNDO_LIMIT, NEWER_CHANGE,
} from './book-undo.js';
import { editUndo } from './undo.js';

beforeEach(() => {
  mock.timers.enable({ apis: ['setTimeout', 'Date'], now: Date.UTC(2026, 2, 10) });
});
afterEach(() => mock.timers.reset());

const toastText = () => document.querySelector('#toast .toast-text')?.textContent;

function change(fn, group) {
  keepBookForUndo(group);
  fn(state.book);
  return recordBookChange();
}

test('brackets opened in one run nest into one step; a change that changes nothing is no step', () => {
  const book = mountBook(['<p>A</p>', '<p>B</p>']);
  keepBookForUndo();
  book.title = 'One';
  keepBookForUndo();
  book.elements[1].title = 'Inner';
  assert.equal(recordBookChange(), false, 'the inner bracket only closes itself');
  assert.equal(recordBookChange(), true);
  assert.equal(bookPast.length, 1);
  assert.equal(change(() => {}), false);
  assert.equal(bookPast.length, 1);

  assert.equal(restoreBook(false), true);
  assert.equal(book.title, 'Editing');
  assert.equal(book.elements[1].title, '');
  assert.equal(toastText(), 'Undone');
  assert.equal(restoreBook(true), true);
  assert.equal(book.title, 'One');
  assert.equal(toastText(), 'Redone');
});

test('a grouped change joins the newest step while it is under two seconds old and nothing came between', async () => {
  const book = mountBook(['<p>A</p>']);
  change((b) => { b.opts = { size: 1 }; }, 'style:size');
  mock.timers.tick(1500);
  change((b) => { b.opts = { size: 2 }; }, 'style:size');
  assert.equal(bookPast.length, 1);
  mock.timers.tick(2100);
  change((b) => { b.opts = { size: 3 }; }, 'style:size');
  assert.equal(bookPast.length, 2);
  // Typing in between: the next grouped change is a step of its own.
  caretIn('p', -1);
  type('x');
  change((b) => { b.opts = { size: 4 }; }, 'style:size');
  assert.equal(bookPast.length, 3);
  restoreBook(false);
  restoreBook(false);
  assert.deepEqual(book.opts, { size: 2 });
  restoreBook(false);
  assert.equal(book.opts, undefined);
  assert.equal(book.elements[0].html, '<p>Ax</p>', 'the typing after the steps stays');
});

test('the book history keeps 30 steps and is cleared when another element list is loaded', () => {
  const book = mountBook(['<p>A</p>']);
  for (let i = 0; i < BOOK_UNDO_LIMIT + 5; i++) change((b) => { b.title = `T${i}`; });
  assert.equal(bookPast.length, BOOK_UNDO_LIMIT);
  assert.equal(bookPast[0].after.fields.title, 'T5');
  restoreBook(false);
  assert.equal(bookFuture.length, 1);
  change((b) => { b.subtitle = 'New'; });
  assert.equal(bookFuture.length, 0, 'a new change clears redo');

  setBook({ ...book, elements: book.elements.map((e) => ({ ...e })) });
  assert.equal(restoreBook(false), false);
  assert.equal(bookPast.length, 0);
});

test('Undo takes the newest of book steps and typing: a book step after typing goes first', () => {
  const book = mountBook(['<p>A</p>', '<p>B</p>']);
  caretIn('p', -1);
  type('1');
  change((b) => { b.elements[1].title = 'Named'; });
  mock.timers.tick(2000);
  type('2');
  assert.equal(editUndo(false), true);
  assert.equal(book.elements[0].html, '<p>A1</p>');
  assert.equal(editUndo(false), true);
  assert.equal(book.elements[1].title, '');
  assert.equal(editUndo(false), true);
  assert.equal(book.elements[0].html, '<p>A</p>');
  assert.equal(editUndo(false), false);
  // Redo goes forward in the same order.
  editUndo(true);
  assert.equal(book.elements[0].html, '<p>A1</p>');
  editUndo(true);
  assert.equal(book.elements[1].title, 'Named');
  editUndo(true);
  assert.equal(book.elements[0].html, '<p>A12</p>');

  // With focus in a head field, typing is never undone from there.
  const title = document.getElementById('elTitle');
  title.focus();
  assert.equal(editUndo(false), false);
  assert.equal(book.elements[0].html, '<p>A12</p>');
});

test('a toast’s Undo only undoes when nothing was changed since', () => {
  const book = mountBook(['<p>A</p>']);
  keepBookForUndo();
  book.title = 'Renamed';
  bookChanged('Renamed the book');
  assert.equal(toastText(), 'Renamed the book');
  document.querySelector('#toast .toast-action').click();
  assert.equal(book.title, 'Editing');

  keepBookForUndo();
  book.title = 'Again';
  markBookChange();
  const action = undoAction(true);
  keepBookForUndo();
  book.subtitle = 'Something newer';
  markBookChange();
  action();
  assert.equal(toastText(), NEWER_CHANGE);
  assert.equal(book.title, 'Again');
  assert.equal(ed.editSeq > 0, true);
});

test('undoing a book step keeps what was typed after it, and Redo keeps it too', async () => {
  const { clearTitle } = await import('./split.js');
  const { choose } = await import('./screen.js');
  const book = mountBook([{ type: 'chapter', title: 'Storm', html: '<p>One</p>' }, '<p>Two</p>']);
  clearTitle();
  mock.timers.tick(2000);
  caretIn('p', -1);
  type(' more');
  choose(1);
  caretIn('p', -1);
  type(' too');
  assert.equal(editUndo(false), true);
  assert.equal(book.elements[1].html, '<p>Two</p>');
  assert.equal(editUndo(false), true);
  assert.equal(book.elements[0].title, 'Storm');
  assert.equal(book.elements[0].html, '<p>One more</p>', 'the later typing stays');
  assert.equal(editUndo(true), true);
  assert.equal(book.elements[0].title, '');
  assert.equal(book.elements[0].html, '<p>One more</p>');
});

test('typing a title is an edit: the toast’s Undo then refuses, and Undo and Redo keep the title', async () => {
  const { splitAtCursor } = await import('./split.js');
  const book = mountBook(['<p>One.</p><p>Two.</p>']);
  caretIn('p:nth-child(2)', 0);
  assert.equal(splitAtCursor(), true);
  const action = document.querySelector('#toast .toast-action');
  const title = document.getElementById('elTitle');
  title.value = 'Dawn';
  title.dispatchEvent(new window.InputEvent('input', { inputType: 'insertText', data: 'Dawn', bubbles: true }));
  assert.equal(book.elements[1].title, 'Dawn');
  action.click();
  assert.equal(toastText(), NEWER_CHANGE);
  assert.equal(book.elements.length, 2);

  ed.editor.focus();
  assert.equal(editUndo(false), true);
  assert.equal(book.elements.length, 1);
  assert.equal(book.elements[0].html, '<p>One.</p><p>Two.</p>');
  assert.equal(editUndo(true), true);
  assert.equal(book.elements.length, 2);
  assert.equal(book.elements[1].title, 'Dawn', 'Redo brings the chapter back with its title');
});
