// The side list's own handling: clicks with Ctrl and Shift, the keys
// (arrows, Alt+arrows, Delete, Enter, F2, Ctrl+C/X/V), dragging rows, and
// the context menu with the list's commands, including the dialog that
// adds several elements at once.
import { state } from '../state.js';
import { esc } from '../book/text.js';
import { TYPES, ADD_MULTIPLE_TEXT, hiddenTypes } from '../book/types.js';
import { ed } from './editor-state.js';
import { IS_MAC } from './undo.js';
import { inEditor, isTypingControl } from './caret.js';
import {
  chooseInSide, chosenIndexes, move, moveElementBlock, moveChosenTo, canCreatePart, createPart, createVolume,
  addElements, removeChosen, copyPages, cutPages, pastePages, pasteLabel, clipSummary,
} from './element-list.js';

const DRAG_TYPE = 'application/x-tessary-element';
let dragFrom = -1;

const listOf = (root) => root.querySelector('#elementList');

// The list is drawn again after every change; the row of the selected
// element takes the focus back when the list had it.
function refocus(root) {
  const list = listOf(root);
  const active = root.ownerDocument.activeElement;
  // A command that put the caret in a field (a new part's title) keeps it there.
  if (active && isTypingControl(active) && !inEditor(active)) return;
  const row = list?.querySelector(`[data-i="${state.selected}"]`);
  if (row) row.focus({ preventScroll: false });
}

function after(root, promise) {
  Promise.resolve(promise).then(() => refocus(root));
}

// ——— The context menu ———

let menu = null;

function closeMenu() {
  if (!menu) return;
  menu.el.remove();
  menu.doc.removeEventListener('mousedown', menu.outside, true);
  menu = null;
}

/** The commands of the side list's menu for the current selection. */
export function sideMenuItems(root) {
  const n = state.book?.elements?.length || 0;
  const i = state.selected;
  const clip = clipSummary();
  return [
    { label: 'Move Up', run: () => move(-1), off: i <= 0 },
    { label: 'Move Down', run: () => move(1), off: i < 0 || i >= n - 1 },
    null,
    { label: 'Create Part from Selection', run: () => createPart(), off: !canCreatePart() },
    { label: 'Create Volume from Selection', run: () => createVolume(), off: i < 0 },
    { label: 'Add Multiple Elements…', run: () => openAddMultiple(root) },
    null,
    { label: 'Cut Pages', run: () => cutPages(), off: i < 0 },
    { label: 'Copy Pages', run: () => copyPages(), off: i < 0 },
    { label: pasteLabel(), run: () => pastePages(), off: !clip },
    null,
    { label: 'Remove', run: () => removeChosen(), off: i < 0 || n <= 1 },
  ];
}

function openMenu(root, x, y) {
  closeMenu();
  const doc = root.ownerDocument;
  const el = doc.createElement('div');
  el.className = 'pop-menu side-menu';
  el.setAttribute('role', 'menu');
  const items = sideMenuItems(root);
  el.innerHTML = items.map((item, k) => (item
    ? `<button type="button" role="menuitem" data-k="${k}"${item.off ? ' disabled' : ''}>${esc(item.label)}</button>`
    : '<hr>')).join('');
  doc.body.append(el);
  const box = el.getBoundingClientRect();
  const view = doc.documentElement;
  el.style.left = `${Math.max(4, Math.min(x, view.clientWidth - box.width - 4))}px`;
  el.style.top = `${Math.max(4, Math.min(y, view.clientHeight - box.height - 4))}px`;
  const outside = (e) => {
    if (!el.contains(e.target)) closeMenu();
  };
  el.addEventListener('mousedown', (e) => e.preventDefault());
  el.addEventListener('click', (e) => {
    const button = e.target.closest('[data-k]');
    if (!button || button.disabled) return;
    const item = items[Number(button.dataset.k)];
    closeMenu();
    after(root, item.run());
  });
  el.addEventListener('keydown', (e) => {
    const buttons = [...el.querySelectorAll('button:not([disabled])')];
    const at = buttons.indexOf(doc.activeElement);
    if (e.key === 'Escape') {
      e.preventDefault();
      closeMenu();
      refocus(root);
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      const step = e.key === 'ArrowDown' ? 1 : -1;
      buttons[(at + step + buttons.length) % buttons.length]?.focus();
    }
  });
  doc.addEventListener('mousedown', outside, true);
  menu = { el, doc, outside };
  el.querySelector('button:not([disabled])')?.focus();
}

// ——— Add Multiple Elements ———

const ADD_HEADINGS = [
  ['Front matter', ['blurbs', 'halftitle', 'title', 'copyright', 'dedication', 'epigraph', 'toc', 'foreword', 'introduction', 'preface', 'prologue']],
  ['Back matter', ['epilogue', 'afterword', 'endnotes', 'bibliography', 'acknowledgments', 'about', 'alsoby', 'newsletter']],
  ['Images and other', ['fullimage', 'uncategorized']],
];

/** The dialog "Add Multiple Elements": resolves with the number added. */
export function openAddMultiple(root = ed.screen) {
  const doc = root.ownerDocument;
  const book = state.book;
  if (!book) return Promise.resolve(0);
  const hidden = hiddenTypes(book.workspace, book.wsOff);
  return new Promise((resolve) => {
    const shade = doc.createElement('div');
    shade.className = 'dialog-shade';
    const groups = ADD_HEADINGS.map(([name, types]) => [name, types.filter((t) => TYPES[t] && !hidden.has(t))])
      .filter(([, types]) => types.length);
    shade.innerHTML = `<div class="dialog add-multiple" role="dialog" aria-modal="true" aria-labelledby="addMultipleTitle">
      <h2 id="addMultipleTitle">Add Multiple Elements</h2>
      <div class="dialog-text"><p>${esc(ADD_MULTIPLE_TEXT)}</p></div>
      <div class="add-groups">${groups.map(([name, types]) => `<fieldset><legend>${esc(name)}</legend>`
        + types.map((t) => `<label><input type="checkbox" value="${t}"> ${esc(TYPES[t].label)}</label>`).join('') + '</fieldset>').join('')}</div>
      <div class="dialog-buttons"><button type="button" data-a="cancel">Cancel</button><button type="button" class="primary" data-a="add">Add Elements</button></div>
    </div>`;
    doc.body.append(shade);
    const finish = (n) => {
      shade.remove();
      resolve(n);
    };
    shade.addEventListener('click', (e) => {
      const act = e.target.closest('[data-a]')?.dataset.a;
      if (act === 'cancel' || e.target === shade) finish(0);
      else if (act === 'add') {
        const types = [...shade.querySelectorAll('input:checked')].map((input) => input.value);
        finish(types.length ? addElements(types) : 0);
      }
    });
    shade.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        finish(0);
      }
    });
    shade.querySelector('input')?.focus();
  });
}

// ——— Dragging ———

function clearDropMarks(list) {
  for (const row of list.querySelectorAll('.drop-before, .drop-after')) row.classList.remove('drop-before', 'drop-after');
}

// The drop position under the pointer: before the row, or after it when below its middle.
function dropAt(list, e) {
  const row = e.target.closest?.('.el-row');
  if (row && list.contains(row)) {
    const box = row.getBoundingClientRect();
    const below = e.clientY > box.top + box.height / 2;
    return { row, below, to: Number(row.dataset.i) + (below ? 1 : 0) };
  }
  const rows = list.querySelectorAll('.el-row');
  const last = rows[rows.length - 1];
  return last ? { row: last, below: true, to: rows.length } : null;
}

function wireDragging(root, list) {
  list.addEventListener('dragstart', (e) => {
    const row = e.target.closest?.('.el-row');
    if (!row) return;
    dragFrom = Number(row.dataset.i);
    e.dataTransfer.effectAllowed = 'move';
    e.dataTransfer.setData(DRAG_TYPE, String(dragFrom));
  });
  list.addEventListener('dragover', (e) => {
    if (dragFrom < 0) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'move';
    const at = dropAt(list, e);
    clearDropMarks(list);
    if (at) at.row.classList.add(at.below ? 'drop-after' : 'drop-before');
  });
  list.addEventListener('dragleave', (e) => {
    if (!list.contains(e.relatedTarget)) clearDropMarks(list);
  });
  list.addEventListener('drop', (e) => {
    if (dragFrom < 0) return;
    e.preventDefault();
    const at = dropAt(list, e);
    clearDropMarks(list);
    const from = dragFrom;
    dragFrom = -1;
    if (!at) return;
    const chosen = chosenIndexes();
    if (chosen && chosen.includes(from)) moveChosenTo(chosen, at.to, from);
    else moveElementBlock(from, at.to);
    refocus(root);
  });
  list.addEventListener('dragend', () => {
    dragFrom = -1;
    clearDropMarks(list);
  });
}

// ——— Keys and clicks ———

function onKey(root, e) {
  const list = listOf(root);
  const n = state.book?.elements?.length || 0;
  const i = state.selected;
  const main = IS_MAC ? e.metaKey : e.ctrlKey;
  if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
    e.preventDefault();
    const dir = e.key === 'ArrowDown' ? 1 : -1;
    if (e.altKey) {
      move(dir);
      refocus(root);
      return;
    }
    const next = Math.max(0, Math.min(n - 1, i + dir));
    if (e.shiftKey) chooseInSide(next, { shiftKey: true });
    else if (next !== i) chooseInSide(next, {});
    list.querySelector(`[data-i="${next}"]`)?.focus();
  } else if (e.key === 'Enter' || e.key === 'F2') {
    e.preventDefault();
    const text = ed.editor && !root.querySelector('#textWrap').hidden && ed.editor.isContentEditable;
    if (e.key === 'Enter' && text) {
      ed.editor.focus();
      const first = ed.editor.firstElementChild || ed.editor;
      ed.editor.ownerDocument.getSelection().collapse(first, 0);
    } else root.querySelector('#elTitle')?.focus();
  } else if ((e.key === 'Delete' || e.key === 'Backspace') && !e.altKey) {
    e.preventDefault();
    after(root, removeChosen());
  } else if (main && !e.altKey && !e.shiftKey && ['c', 'x', 'v'].includes(e.key.toLowerCase())) {
    e.preventDefault();
    const key = e.key.toLowerCase();
    after(root, key === 'c' ? copyPages() : key === 'x' ? cutPages() : pastePages());
  } else if (e.key === 'ContextMenu' || (e.shiftKey && e.key === 'F10')) {
    e.preventDefault();
    const row = list.querySelector(`[data-i="${i}"]`);
    const box = row ? row.getBoundingClientRect() : list.getBoundingClientRect();
    openMenu(root, box.left + 24, box.bottom);
  }
}

/** Wires the element list (once per mounted screen). */
export function wireSideList(root) {
  const list = listOf(root);
  list.addEventListener('click', (e) => {
    const row = e.target.closest('.el-row');
    if (!row) return;
    chooseInSide(Number(row.dataset.i), { ctrlKey: e.ctrlKey, metaKey: e.metaKey, shiftKey: e.shiftKey });
    refocus(root);
  });
  list.addEventListener('keydown', (e) => onKey(root, e));
  list.addEventListener('contextmenu', (e) => {
    const row = e.target.closest('.el-row');
    if (!row) return;
    e.preventDefault();
    const i = Number(row.dataset.i);
    const chosen = chosenIndexes();
    if (!(chosen && chosen.includes(i)) && i !== state.selected) chooseInSide(i, {});
    openMenu(root, e.clientX, e.clientY);
  });
  wireDragging(root, list);
}
