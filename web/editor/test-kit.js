// Shared set-up for the editor's node tests: the writing screen mounted in
// jsdom on a book, with fresh histories, and typing simulated the way the
// engine reports it (the text changes, then an input event with its type).
import { window } from '../testing/dom.js';
import * as pageState from '../state.js';
import { setSeams } from '../book/seams.js';
import { ed } from './editor-state.js';
import { resetTextUndo } from './text-undo.js';
import { resetBookUndo, keepBookForUndo, recordBookChange } from './book-undo.js';
import { resetDesk } from './desk.js';
import { resetEditorHooks } from './hooks.js';
import { mountWriting, renderAll } from './screen.js';

/** Element records from markup strings (chapters) or partial records. */
export function elementsOf(list) {
  return list.map((el, i) => (typeof el === 'string' ? { id: `c${i + 1}`, type: 'chapter', title: '', html: el } : { id: `c${i + 1}`, ...el }));
}

/** A fresh screen showing a new book with these elements, element `selected` open. Returns the book. */
export function mountBook(list, { selected = 0, extra = {} } = {}) {
  resetTextUndo();
  resetBookUndo();
  resetEditorHooks();
  resetDesk();
  ed.places.clear();
  ed.editSeq = 0;
  ed.deskMode = 'element';
  globalThis.sessionStorage.clear();
  const book = { id: 'bedit0001', title: 'Editing', author: 'Test Author', language: 'en', elements: elementsOf(list), ...extra };
  const saves = { count: 0 };
  setSeams({ persist: () => { saves.count++; } });
  document.body.innerHTML = '<div id="app"><main id="writing"></main></div>';
  // The open book and its selection, as the page's assembly installs them.
  if (pageState.BOOK_STATE_SEAMS) setSeams(pageState.BOOK_STATE_SEAMS);
  setSeams({ renderAll, keepBookForUndo, recordBookChange });
  pageState.setBook(book, selected);
  mountWriting(document.getElementById('writing'));
  book.saves = saves;
  return book;
}

/** Puts the caret `offset` characters into the text of the editor node `selector` picks (-1: its end). */
export function caretIn(selector, offset = -1) {
  const el = selector ? ed.editor.querySelector(selector) : ed.editor;
  const walker = document.createTreeWalker(el, 4);
  const texts = [];
  while (walker.nextNode()) texts.push(walker.currentNode);
  const selection = document.getSelection();
  if (!texts.length) {
    selection.collapse(el, 0);
    return;
  }
  let left = offset < 0 ? texts.reduce((n, t) => n + t.data.length, 0) : offset;
  for (const t of texts) {
    if (left <= t.data.length) {
      selection.collapse(t, left);
      return;
    }
    left -= t.data.length;
  }
}

function keyDown(key) {
  ed.editor.dispatchEvent(new window.KeyboardEvent('keydown', { key, bubbles: true }));
}

/** Types characters at the caret, one input event each. */
export function type(text) {
  for (const ch of text) {
    keyDown(ch);
    const selection = document.getSelection();
    let node = selection.anchorNode;
    let offset = selection.anchorOffset;
    if (node.nodeType !== 3) {
      const t = document.createTextNode('');
      const before = node.childNodes[offset] || null;
      if (before && before.localName === 'br') before.replaceWith(t);
      else node.insertBefore(t, before);
      node = t;
      offset = 0;
    }
    node.insertData(offset, ch);
    selection.collapse(node, offset + 1);
    ed.editor.dispatchEvent(new window.InputEvent('input', { inputType: 'insertText', data: ch, bubbles: true }));
  }
}

/** Deletes the character before the caret, as Backspace does. */
export function backspace() {
  keyDown('Backspace');
  const selection = document.getSelection();
  const node = selection.anchorNode;
  const offset = selection.anchorOffset;
  node.deleteData(offset - 1, 1);
  selection.collapse(node, offset - 1);
  ed.editor.dispatchEvent(new window.InputEvent('input', { inputType: 'deleteContentBackward', bubbles: true }));
}

/** An arrow key that moves the caret one character (jsdom has no engine to do it). */
export function arrow(key) {
  keyDown(key);
  const selection = document.getSelection();
  const delta = key === 'ArrowLeft' ? -1 : 1;
  selection.collapse(selection.anchorNode, Math.max(0, Math.min(selection.anchorNode.length ?? 0, selection.anchorOffset + delta)));
}

export { window };
