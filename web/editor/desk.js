// The desk pane for the selected element: the head row, then either the
// editor with the element's text loaded into it or the form of an element
// that holds no text. Loading remembers and restores caret places, tidies
// the stored markup for editing and opens the element's text history.
import { state } from '../state.js';
import { EMPTY_HTML } from '../book/record.js';
import { isTextType } from '../book/types.js';
import { collapseStrayNewlines, computeListRunBefore, dropInvisibleLeadingLines } from '../book/markup.js';
import { refreshListStarts } from '../book/lists.js';
import { ed, sel } from './editor-state.js';
import { textOffset, posAtTextOffset } from './paths.js';
import { editorRange, forgetEdges, inEditor, isTypingControl, placeCaret } from './caret.js';
import { undoLoad } from './text-undo.js';
import { fieldsLoaded } from './undo.js';
import { editorMarkup } from './readback.js';
import { renderHead } from './head.js';
import { renderSettings } from './settings-panel.js';
import { renderForm } from './forms.js';
import { hook } from './hooks.js';
import { isReadOnly, readOnlyWords } from './read-only.js';
import { useBookParagraphs, hasEngineMarkup } from './engine-markup.js';
import { markClean } from './markup-watch.js';

/** Session key that brings a reloaded window back to the same element. */
export const PLACE_KEY = 'tessary-place';

let headFor = null;

/** Keeps where the caret and scroll were in the element the editor shows. */
export function rememberPlace() {
  const id = ed.shownId;
  const editor = ed.editor;
  if (!id || !editor || !editor.isConnected) return;
  const before = ed.places.get(id) || { scroll: 0, offset: 0 };
  const range = editorRange();
  const offset = range ? textOffset(editor, range.startContainer, range.startOffset) : before.offset;
  ed.places.set(id, { scroll: ed.scroll ? ed.scroll.scrollTop : 0, offset });
}

function restorePlace(id) {
  const place = ed.places.get(id);
  if (ed.scroll) ed.scroll.scrollTop = place ? place.scroll : 0;
  if (!place) return;
  const active = ed.editor.ownerDocument.activeElement;
  if (isTypingControl(active) && !inEditor(active)) return;
  const pos = posAtTextOffset(ed.editor, place.offset);
  if (pos) ed.editor.ownerDocument.getSelection().collapse(pos.node, pos.offset);
  else placeCaret(ed.editor.firstElementChild || ed.editor, false);
}

function setReadOnly(el) {
  const readOnly = isReadOnly(el);
  ed.editor.setAttribute('contenteditable', readOnly ? 'false' : 'true');
  ed.editor.classList.toggle('reused', readOnly);
  const toolbar = ed.screen.querySelector('#toolbar');
  if (toolbar) toolbar.hidden = readOnly;
  const note = ed.screen.querySelector('#readOnlyNote');
  if (note) {
    note.hidden = !readOnly;
    note.textContent = readOnly ? readOnlyWords(el) : '';
  }
}

/**
 * Loads a text element into the editor. The same element with the same
 * text stays as it is (caret and all). Otherwise the markup is set (one
 * empty paragraph for an empty text), tidied, the caret place of a newly
 * shown element restored, list numbers set and the text history opened.
 * True when the editor's content was replaced.
 */
export function loadText(el) {
  const editor = ed.editor;
  if (!editor) return false;
  setReadOnly(el);
  useBookParagraphs(editor.ownerDocument);
  const different = ed.shownId !== el.id;
  if (!different && el.html === ed.shownHTML) return false;
  if (different) rememberPlace();
  const scroll = ed.scroll ? ed.scroll.scrollTop : 0;
  editor.innerHTML = el.html || EMPTY_HTML;
  collapseStrayNewlines(editor);
  dropInvisibleLeadingLines(editor);
  if (!editor.firstElementChild && !editor.textContent.trim()) editor.innerHTML = EMPTY_HTML;
  forgetEdges();
  ed.typingStyle = null;
  ed.savedRange = null;
  ed.shownId = el.id;
  ed.shownHTML = el.html;
  if (different) restorePlace(el.id);
  else if (ed.scroll) ed.scroll.scrollTop = scroll;
  const book = state.book;
  const i = book.elements.indexOf(el);
  ed.listRunBefore = computeListRunBefore(book.elements.slice(0, Math.max(0, i)).map((e) => e && e.html));
  refreshListStarts(editor, ed.listRunBefore);
  undoLoad(el, editorMarkup(editor));
  // Looked through once now, so that the inputs need only look at the blocks they change.
  if (!hasEngineMarkup(editor)) markClean(editor);
  hook('afterLoad', el);
  return true;
}

function writePlace(el) {
  try {
    const book = state.book;
    if (!book || !el) return;
    globalThis.sessionStorage?.setItem(PLACE_KEY, JSON.stringify({ book: book.id, el: el.id, side: ed.sideMode, cfg: false, feat: '' }));
  } catch { /* no session storage */ }
}

/** The element a reloaded window showed in this book, or -1. */
export function placeOfBook(book) {
  try {
    const place = JSON.parse(globalThis.sessionStorage?.getItem(PLACE_KEY) || 'null');
    if (!place || place.book !== book.id) return -1;
    return (book.elements || []).findIndex((el) => el && el.id === place.el);
  } catch {
    return -1;
  }
}

/** Shows the selected element in the desk (the editor or its form). */
export function renderDesk() {
  const screen = ed.screen;
  if (!screen) return;
  const el = sel();
  if ((el && el.id) !== headFor) {
    fieldsLoaded();
    headFor = el && el.id;
  }
  renderHead();
  const text = Boolean(el) && isTextType(el.type);
  screen.querySelector('#textWrap').hidden = !text;
  screen.querySelector('#elForm').hidden = text || !el;
  if (text) loadText(el);
  else {
    if (ed.shownId) rememberPlace();
    ed.shownId = null;
    ed.shownHTML = null;
    renderForm(el);
  }
  renderSettings();
  writePlace(el);
}

/** For tests: forget which element the head row was filled for. */
export function resetDesk() {
  headFor = null;
}
