// The writing screen: the side pane with the element list, the desk with the
// head row, settings panel, toolbar and editor, and the preview. Mounting it
// wires every listener of the editor; `renderAll` redraws it for the open
// book. It publishes `renderAll` and the undo brackets for the whole page.
import { state, onBookChange } from '../state.js';
import { persist, selectElement } from '../book/seams.js';
import { addElement } from '../book/record.js';
import { ed, sel } from './editor-state.js';
import {
  editorRange, edgeParagraph, fixCaretBetweenBlocks, inEditor, isTypingControl, markCaretBlock, rememberRange,
  selectAllInCell, tidyEdges,
} from './caret.js';
import { selPaths, restoreSelPaths } from './paths.js';
import { noteKey, noteMouse, noteSelection } from './text-undo.js';
import { keepBookForUndo, recordBookChange } from './book-undo.js';
import { editUndo, noteFieldChange, onUndoKey, IS_MAC } from './undo.js';
import { readBack } from './readback.js';
import { runFormat, updateFormatButtons } from './format.js';
import { onPaste, pasteContent } from './paste.js';
import { typeAfterLink } from './link-end.js';
import { typeTransformed } from './typed.js';
import { renderDesk, placeOfBook } from './desk.js';
import { renderSide } from './side.js';
import { wireSideList } from './side-list.js';
import { wireHead } from './head.js';
import { wireSettings } from './settings-panel.js';
import { wireForms } from './forms.js';
import { toolbarHTML, wireToolbar } from './toolbar.js';
import { refreshPreview } from './preview-seam.js';
import { hook } from './hooks.js';

const SCREEN_HTML = `<div class="writing">
  <aside id="side" class="side" aria-label="Book">
    <div class="book-card"></div>
    <div class="side-head"><span>Chapters</span><span>Length</span></div>
    <ol id="elementList" class="el-list" role="listbox" aria-multiselectable="true" aria-label="Chapters"></ol>
    <div class="side-foot">
      <button type="button" class="side-add" data-side="add" title="Add a chapter after this one">+ Add</button>
      <span class="side-slot" data-slot="side-foot"></span>
    </div>
  </aside>
  <div class="gutter" data-gutter="side" aria-hidden="true"></div>
  <section id="desk" class="desk" aria-label="Text">
    <div id="deskHead" class="desk-head">
      <span id="elNum" class="el-number"></span>
      <input id="elTitle" class="head-title" type="text" autocomplete="off" spellcheck="true" aria-label="Title" data-own-undo>
      <span id="elWords" class="el-words"></span>
      <button type="button" id="elGear" class="tool gear" title="Element settings" aria-label="Element settings" aria-expanded="false" aria-controls="elSettings">⚙</button>
    </div>
    <div id="headWell" class="head-well" hidden></div>
    <div class="head-extra">
      <label class="head-field" hidden><span>Subtitle</span><input id="elSubtitle" type="text" autocomplete="off" data-own-undo></label>
      <label class="head-field" hidden><span>Chapter author</span><input id="elAuthor" type="text" autocomplete="off" data-own-undo></label>
    </div>
    <div id="elSettings" class="el-settings undo-panel" hidden></div>
    <div id="textWrap" class="text-wrap">
      <div id="toolbar" class="toolbar" role="toolbar" aria-label="Text formatting">${toolbarHTML()}</div>
      <div id="findBarSlot" class="find-slot"></div>
      <p id="readOnlyNote" class="read-only-note" hidden></p>
      <div id="editorScroll" class="editor-scroll">
        <div class="measure-ruler" aria-hidden="true"></div>
        <div class="editor-column">
          <div id="marginNotes" class="margin-notes" aria-hidden="true"></div>
          <div id="editor" class="editor" contenteditable="true" spellcheck="true" role="textbox" aria-multiline="true" aria-label="Text of the chapter"></div>
          <div id="featureFrame" class="feature-frame" hidden></div>
        </div>
      </div>
      <div id="noteEditor" class="note-editor" hidden>
        <div id="noteText" class="note-text" contenteditable="true" aria-label="Note"></div>
      </div>
    </div>
    <div id="elForm" class="el-form" hidden></div>
    <div id="elExtras" class="el-extras"></div>
  </section>
  <div class="gutter" data-gutter="prev" aria-hidden="true"></div>
  <section id="preview" class="preview" aria-label="Preview">
    <div class="preview-head"><span>Preview</span></div>
    <div id="previewBody" class="preview-body"></div>
  </section>
</div>`;

/**
 * Redraws the writing screen for the open book: side list, desk, preview
 * (turned to the element's start with `jump`) and the workspace parts.
 */
export function renderAll(jump = false) {
  if (!ed.screen || !ed.screen.isConnected || !state.book) return;
  const book = state.book;
  const n = (book.elements || []).length;
  if (state.selected >= n || (state.selected < 0 && n)) state.selected = n ? Math.max(0, Math.min(n - 1, state.selected)) : -1;
  document.title = `${book.title || 'Untitled'} — Tessary`;
  renderSide();
  renderDesk();
  refreshPreview(sel(), jump);
  hook('workspace');
  updateFormatButtons();
}

/** After a change that needs no new desk: save, redraw the side list and the preview. */
export function changed() {
  persist();
  renderSide();
  refreshPreview(sel());
}

let dragFromEditor = false;

function onEditorKey(e) {
  noteKey(e);
  noteSelection();
  const main = IS_MAC ? e.metaKey : e.ctrlKey;
  if (main && !e.altKey && !e.shiftKey) {
    const key = e.key.toLowerCase();
    const cmd = key === 'b' ? 'bold' : key === 'i' ? 'italic' : key === 'u' ? 'underline' : null;
    if (cmd) {
      e.preventDefault();
      if (ed.editor.isContentEditable) runFormat(cmd);
      return;
    }
    if (key === 'a' && selectAllInCell()) e.preventDefault();
    return;
  }
  if ((e.key === 'ArrowUp' || e.key === 'ArrowDown') && !e.shiftKey && !e.altKey && !e.ctrlKey && !e.metaKey) {
    if (edgeParagraph(e.key)) e.preventDefault();
  }
}

const FORMAT_INPUTS = { formatBold: 'bold', formatItalic: 'italic', formatUnderline: 'underline', formatStrikeThrough: 'strikeThrough', formatSuperscript: 'superscript', formatSubscript: 'subscript' };

function onBeforeInput(e) {
  if (hook('beforeInputFirst', e)) return;
  noteSelection();
  if (e.inputType === 'historyUndo' || e.inputType === 'historyRedo') {
    e.preventDefault();
    editUndo(e.inputType === 'historyRedo');
    return;
  }
  if (FORMAT_INPUTS[e.inputType] && !ed.inCommand) {
    // The platform's own format commands go through the editor's, so the markup stays the book's.
    e.preventDefault();
    runFormat(FORMAT_INPUTS[e.inputType]);
    return;
  }
  if (typeAfterLink(e)) return;
  typeTransformed(e);
}

function caretFromPoint(doc, x, y) {
  if (typeof doc.caretRangeFromPoint === 'function') return doc.caretRangeFromPoint(x, y);
  if (typeof doc.caretPositionFromPoint === 'function') {
    const pos = doc.caretPositionFromPoint(x, y);
    if (!pos) return null;
    const range = doc.createRange();
    range.setStart(pos.offsetNode, pos.offset);
    return range;
  }
  return null;
}

// What is dropped from outside goes in the way a paste does, through the markup reader.
function onDrop(e) {
  if (dragFromEditor || !ed.editor.isContentEditable) return;
  const data = e.dataTransfer;
  if (!data || data.files?.length) {
    e.preventDefault();
    return;
  }
  const text = data.getData('text/plain');
  const html = data.getData('text/html');
  if (!text && !html) return;
  e.preventDefault();
  const doc = ed.editor.ownerDocument;
  const range = caretFromPoint(doc, e.clientX, e.clientY);
  if (!range || !inEditor(range.startContainer)) return;
  ed.editor.focus({ preventScroll: true });
  const selection = doc.getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
  noteSelection();
  pasteContent({ text, html });
}

function wireEditor(editor) {
  editor.addEventListener('keydown', onEditorKey);
  editor.addEventListener('beforeinput', onBeforeInput);
  editor.addEventListener('input', (e) => {
    readBack(e);
    updateFormatButtons();
  });
  editor.addEventListener('paste', onPaste);
  editor.addEventListener('mousedown', () => noteMouse());
  editor.addEventListener('dragstart', () => { dragFromEditor = true; });
  editor.addEventListener('dragend', () => { dragFromEditor = false; });
  editor.addEventListener('drop', onDrop);
  editor.addEventListener('click', (e) => {
    // Links in the text are edited, not followed.
    if (e.target.closest && e.target.closest('a')) e.preventDefault();
  });
}

function onSelectionChange() {
  if (!ed.editor || !ed.editor.isConnected) return;
  const range = editorRange();
  if (range) {
    if (fixCaretBetweenBlocks()) return;
    noteSelection();
    if (!range.collapsed) ed.kept = selPaths(ed.editor);
  }
  tidyEdges();
  markCaretBlock();
  updateFormatButtons();
}

// A click on a page control (a button, a menu item) keeps the text
// selection: the press is kept from taking the focus, the range is
// remembered for the command, and a selection lost all the same is put
// back after the release.
let keptOnDown = null;

function onControlDown(e) {
  if (e.button !== 0 || !ed.screen || !ed.screen.isConnected) return;
  const target = e.target;
  if (!target || !target.closest || inEditor(target) || isTypingControl(target)) return;
  if (!target.closest('#app')) return;
  rememberRange();
  const range = editorRange();
  keptOnDown = range && !range.collapsed ? { paths: selPaths(ed.editor), id: ed.shownId } : null;
  if (target.closest('button, [role="button"], [role="menuitem"]') && !target.closest('.el-list')) e.preventDefault();
}

function onControlUp() {
  const kept = keptOnDown;
  keptOnDown = null;
  if (!kept || !ed.editor || ed.shownId !== kept.id || !ed.editor.isConnected) return;
  if (ed.screen.querySelector('#textWrap').hidden) return;
  const doc = ed.editor.ownerDocument;
  const active = doc.activeElement;
  if (isTypingControl(active) && !inEditor(active)) return;
  const selection = doc.getSelection();
  if (selection && selection.rangeCount && !selection.isCollapsed) return;
  restoreSelPaths(ed.editor, kept.paths);
}

function wireSide(root) {
  wireSideList(root);
  root.querySelector('[data-side="add"]').addEventListener('click', () => {
    if (addElement('chapter')) root.querySelector('#elTitle')?.focus();
  });
}

/** Selects an element of the open book and shows it. */
export function choose(index) {
  if (!state.book || !state.book.elements?.[index]) return;
  if (index === state.selected) return;
  selectElement(index);
  // Without a listener on the selection (a screen mounted alone), draw it here.
  if (!listening) renderAll();
}

let installed = false;
let listening = false;
let lastBook = null;
const placed = new Set();

function installOnce(doc) {
  if (installed) return;
  installed = true;
  doc.addEventListener('selectionchange', onSelectionChange);
  doc.addEventListener('keydown', onUndoKey, true);
  doc.addEventListener('mousedown', onControlDown, true);
  doc.addEventListener('mouseup', onControlUp, true);
  doc.addEventListener('beforeinput', (e) => {
    if (e.target && e.target.hasAttribute && e.target.hasAttribute('data-own-undo')) noteFieldChange(e);
  }, true);
  onBookChange(() => {
    if (!ed.screen || !ed.screen.isConnected || !state.book) return;
    bookShown();
    renderAll();
  });
  listening = true;
}

// A book shown for the first time in this page returns to the element the
// window showed before a reload.
function bookShown() {
  const book = state.book;
  if (book === lastBook) return;
  lastBook = book;
  ed.shownId = null;
  ed.shownHTML = null;
  if (placed.has(book.id)) return;
  placed.add(book.id);
  const at = placeOfBook(book);
  if (at >= 0) state.selected = at;
}

/** Draws the writing screen into a container and wires it; the open book is shown. */
export function mountWriting(container) {
  container.innerHTML = SCREEN_HTML;
  ed.screen = container;
  ed.editor = container.querySelector('#editor');
  ed.scroll = container.querySelector('#editorScroll');
  ed.shownId = null;
  ed.shownHTML = null;
  lastBook = null;
  installOnce(container.ownerDocument);
  wireEditor(ed.editor);
  wireHead(container);
  wireSettings(container);
  wireForms(container);
  wireToolbar(container);
  wireSide(container);
  if (state.book) bookShown();
  renderAll(true);
}

/** The book record's seams the writing screen fills: redrawing and the undo brackets. */
export const SCREEN_SEAMS = Object.freeze({ renderAll, keepBookForUndo, recordBookChange });
