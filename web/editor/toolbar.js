// The toolbar over the text: Bold, Italic, Underline, the text styles menu
// and Undo and Redo, with slots where the text features, review, find and
// the writing-text button take their places.
import { esc } from '../book/text.js';
import { ed } from './editor-state.js';
import { toggleNoHyph } from '../print/nohyph.js';
import { editorRange, restoreRange, editorChanged } from './caret.js';
import { editorCmd, inText, wrapSelection } from './format.js';
import { editUndo, IS_MAC } from './undo.js';
import { state } from '../state.js';
import { CASE_CHANGES, changeCase } from './caps.js';
import { QUOTE_MARK_STYLES, applySmartQuotes, chooseQuoteStyle, fixQuotesInBook, languageEntry, toggleTyping } from './quotes.js';

const MOD = IS_MAC ? '⌘' : 'Ctrl+';

/** The text styles menu: character styles as spans, the rest as rich-text commands. */
export const TEXT_STYLES = Object.freeze([
  { id: 'smallcaps', label: 'Small Caps', run: () => wrapSelection('smallcaps') },
  { id: 'sans', label: 'Sans Serif', run: () => wrapSelection('sans') },
  { id: 'mono', label: 'Monospace', run: () => wrapSelection('mono') },
  { id: 'superscript', label: 'Superscript', cmd: 'superscript' },
  { id: 'subscript', label: 'Subscript', cmd: 'subscript' },
  { id: 'strikeThrough', label: 'Strikethrough', cmd: 'strikeThrough' },
  { id: 'nohyph', label: 'Disable Hyphenation', run: () => toggleNoHyph(ed.editor, { selection: ed.editor.ownerDocument.getSelection(), changed: editorChanged }) },
  null,
  ...CASE_CHANGES.map((c) => ({ id: c.id, label: c.label, run: () => changeCase(c.id) })),
  null,
  { id: 'smartquotes', label: 'Apply Smart Quotes', run: () => applySmartQuotes() },
]);

/** The quotes menu: the typing switches, the book's quotation marks and the whole-book repair. */
export function quoteItems(book = state.book) {
  const style = book?.quoteStyle === 'guillemets' ? 'angle-in' : book?.quoteStyle;
  const known = QUOTE_MARK_STYLES.some((s) => s.key === style);
  return [
    { id: 'q-smart', label: 'Smart Quotes', checked: book?.smartQuotes !== false, book: true, run: () => toggleTyping('smartQuotes') },
    { id: 'q-caps', label: 'Capitalize Sentences', checked: book?.autoCaps !== false, book: true, run: () => toggleTyping('autoCaps') },
    null,
    { head: 'Quotation Marks' },
    { id: 'q-lang', label: languageEntry(book), radio: true, checked: !known, book: true, run: () => chooseQuoteStyle(null) },
    ...QUOTE_MARK_STYLES.map((s) => ({ id: `q-${s.key}`, label: s.label, radio: true, checked: style === s.key, book: true, run: () => chooseQuoteStyle(s.key) })),
    null,
    { id: 'q-fix', label: 'Fix Quotation Marks in Whole Book…', book: true, run: () => fixQuotesInBook() },
  ];
}

/** The toolbar's markup. */
export function toolbarHTML() {
  const button = (cmd, label, key, text) => `<button type="button" class="tool" data-cmd="${cmd}" aria-pressed="false"`
    + ` title="${esc(`${label} (${MOD}${key})`)}" aria-label="${esc(label)}">${text}</button>`;
  return `<div class="tool-group" data-slot="features"></div>
    <div class="tool-group">
      ${button('bold', 'Bold', 'B', '<b>B</b>')}
      ${button('italic', 'Italic', 'I', '<i>I</i>')}
      ${button('underline', 'Underline', 'U', '<u>U</u>')}
      <button type="button" class="tool tool-menu" data-tool="styles" aria-haspopup="menu" aria-expanded="false" title="More text styles">More Styles <span aria-hidden="true">▾</span></button>
      <button type="button" class="tool tool-menu" data-tool="quotes" aria-haspopup="menu" aria-expanded="false" title="Quotation marks and capitals as you type">Quotes <span aria-hidden="true">▾</span></button>
    </div>
    <div class="tool-group" data-slot="context"></div>
    <div class="tool-spacer"></div>
    <div class="tool-group" data-slot="review"></div>
    <div class="tool-group">
      <button type="button" class="tool" data-tool="undo" title="${esc(`Undo (${MOD}Z)`)}" aria-label="Undo">↶</button>
      <button type="button" class="tool" data-tool="redo" title="${esc(IS_MAC ? 'Redo (⌘⇧Z)' : 'Redo (Ctrl+Shift+Z)')}" aria-label="Redo">↷</button>
    </div>`;
}

let menu = null;

function closeMenu() {
  if (!menu) return;
  menu.el.remove();
  menu.button.setAttribute('aria-expanded', 'false');
  menu.doc.removeEventListener('mousedown', menu.outside, true);
  menu.doc.removeEventListener('keydown', menu.keys, true);
  const button = menu.button;
  menu = null;
  return button;
}

function runStyle(style) {
  if (style.book) {
    style.run();
    return;
  }
  if (!inText()) return;
  if (style.cmd) {
    editorCmd(style.cmd);
    return;
  }
  ed.editor.focus({ preventScroll: true });
  restoreRange();
  style.run();
}

function itemHTML(item) {
  if (!item) return '<hr>';
  if (item.head) return `<div class="menu-head">${esc(item.head)}</div>`;
  const role = item.radio ? 'menuitemradio' : 'checked' in item ? 'menuitemcheckbox' : 'menuitem';
  const checked = 'checked' in item ? ` aria-checked="${Boolean(item.checked)}"` : '';
  return `<button type="button" role="${role}"${checked} data-style="${item.id}">${esc(item.label)}</button>`;
}

function openStyles(button, list = TEXT_STYLES) {
  if (menu) {
    const same = menu.button === button;
    closeMenu();
    if (same) return;
  }
  const items = list.filter(Boolean).filter((i) => i.id);
  const doc = button.ownerDocument;
  const el = doc.createElement('div');
  el.className = 'pop-menu';
  el.setAttribute('role', 'menu');
  el.innerHTML = list.map(itemHTML).join('');
  doc.body.append(el);
  const box = button.getBoundingClientRect();
  el.style.left = `${Math.round(box.left)}px`;
  el.style.top = `${Math.round(box.bottom + 4)}px`;
  button.setAttribute('aria-expanded', 'true');
  const outside = (e) => {
    if (!el.contains(e.target) && e.target !== button && !button.contains(e.target)) closeMenu();
  };
  const keys = (e) => {
    const items = [...el.querySelectorAll('button')];
    const at = items.indexOf(doc.activeElement);
    if (e.key === 'Escape') {
      e.preventDefault();
      closeMenu()?.focus();
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      const next = e.key === 'ArrowDown' ? (at + 1) % items.length : (at <= 0 ? items.length - 1 : at - 1);
      items[next].focus();
    }
  };
  el.addEventListener('mousedown', (e) => e.preventDefault());
  el.addEventListener('click', (e) => {
    const item = e.target.closest('[data-style]');
    if (!item) return;
    const style = items.find((s) => s.id === item.dataset.style);
    closeMenu();
    if (style) runStyle(style);
  });
  doc.addEventListener('mousedown', outside, true);
  doc.addEventListener('keydown', keys, true);
  menu = { el, button, doc, outside, keys };
  if (!editorRange()) el.querySelector('button').focus();
}

/** Wires the toolbar (once). */
export function wireToolbar(root) {
  const bar = root.querySelector('#toolbar');
  bar.addEventListener('click', (e) => {
    const button = e.target.closest('button');
    if (!button) return;
    if (button.dataset.cmd) editorCmd(button.dataset.cmd);
    else if (button.dataset.tool === 'styles') openStyles(button);
    else if (button.dataset.tool === 'quotes') openStyles(button, quoteItems());
    else if (button.dataset.tool === 'undo' || button.dataset.tool === 'redo') {
      if (ed.editor) ed.editor.focus({ preventScroll: true });
      restoreRange();
      editUndo(button.dataset.tool === 'redo');
    }
  });
}
