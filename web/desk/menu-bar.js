// The page's own menu bar, drawn from the menu model: titles, drop menus
// and submenus, the keyboard (F10 / Alt+F, arrows, Escape), the shortcut
// dispatch that runs before the page's other key listeners, and the
// "Keyboard Shortcuts" box.
import { esc } from '../book/text.js';
import { IS_MAC, keyText, walkModel } from './menu-model.js';

const bar = {
  model: () => [],
  root: null,
  open: [],        // the open drop menus, outermost first
  title: null,     // the title whose menu is open
  before: null,    // what had the focus before the menus took it
  narrow: false,
};

/** Where the model comes from (the page's assembly gives the current one). */
export function setMenuSource(fn) {
  bar.model = fn;
}

/** The model right now (rebuilt every time). */
export function currentModel() {
  try {
    return bar.model() || [];
  } catch {
    return [];
  }
}

const visible = (item) => item && (item === '-' || !(item.hidden && item.hidden()));
const enabled = (item) => item && item !== '-' && !item.heading && !(item.disabled && item.disabled());

/** Items as HTML: hidden left out, separators collapsed, ticks, key text, "›" for submenus. */
export function mbItemsHTML(items) {
  const shown = [];
  for (const item of items.filter(visible)) {
    if (item === '-' && (!shown.length || shown.at(-1) === '-')) continue;
    shown.push(item);
  }
  while (shown.at(-1) === '-') shown.pop();
  return shown.map((item) => {
    if (item === '-') return '<div class="mb-sep" role="separator"></div>';
    const i = items.indexOf(item);
    if (item.heading) return `<div class="mb-heading">${esc(item.label)}</div>`;
    const ticked = item.checked ? item.checked() : false;
    const off = !enabled(item);
    return `<button type="button" class="mb-item" role="${item.checked ? 'menuitemcheckbox' : 'menuitem'}" data-i="${i}"` +
      `${item.checked ? ` aria-checked="${ticked}"` : ''}${item.sub ? ' aria-haspopup="menu"' : ''}` +
      `${off ? ' disabled aria-disabled="true"' : ''}${item.hint ? ` title="${esc(item.hint)}"` : ''}>` +
      `<span class="mb-tick">${ticked ? '✓' : ''}</span><span class="mb-label">${esc(item.label)}</span>` +
      `<span class="mb-key">${esc(keyText(item))}</span><span class="mb-more">${item.sub ? '›' : ''}</span></button>`;
  }).join('');
}

/** Draws the bar into `container`. */
export function renderMenubar(container) {
  if (!container) return;
  installStyle(container.ownerDocument);
  const names = currentModel().map(([name]) => name);
  container.innerHTML = `<nav class="menubar" role="menubar" aria-label="Menus">` +
    `<button type="button" class="mb-title mb-brand" role="menuitem" data-menu="Tessary" aria-haspopup="menu">Tessary</button>` +
    names.filter((n) => n !== 'Tessary').map((n) =>
      `<button type="button" class="mb-title" role="menuitem" data-menu="${esc(n)}" aria-haspopup="menu" tabindex="-1">${esc(n)}</button>`).join('') +
    `<button type="button" class="mb-title mb-all" role="menuitem" data-menu="Menu" aria-haspopup="menu" tabindex="-1" hidden>Menu</button></nav>`;
  bar.root = container.querySelector('.menubar');
  bar.root.addEventListener('mousedown', (e) => e.preventDefault()); // keeps the editor's selection
  bar.root.addEventListener('click', (e) => {
    const title = e.target.closest('.mb-title');
    if (!title) return;
    if (bar.title === title.dataset.menu) mbClose();
    else mbOpenMenu(title.dataset.menu);
  });
  bar.root.addEventListener('mouseover', (e) => {
    const title = e.target.closest('.mb-title');
    if (title && bar.title && bar.title !== title.dataset.menu) mbOpenMenu(title.dataset.menu, { focusItem: false });
  });
  bar.root.addEventListener('keydown', onTitleKey);
  fitMenubar();
}

/** Shows only "Menu" (and the brand) when the titles don't fit. */
export function fitMenubar() {
  const root = bar.root;
  if (!root) return;
  const titles = [...root.querySelectorAll('.mb-title:not(.mb-all):not(.mb-brand)')];
  titles.forEach((t) => { t.hidden = false; });
  root.querySelector('.mb-all').hidden = true;
  const room = root.clientWidth;
  const need = root.scrollWidth;
  bar.narrow = room > 0 && need > room;
  if (bar.narrow) {
    titles.forEach((t) => { t.hidden = true; });
    root.querySelector('.mb-all').hidden = false;
  }
}

function titleButton(name) {
  return bar.root?.querySelector(`.mb-title[data-menu="${name}"]`);
}

function itemsOf(name) {
  if (name === 'Menu') {
    return currentModel().filter(([n]) => n !== 'Tessary').map(([n]) => ({ label: `${n} ›`, run: () => mbOpenMenu(n, { from: 'Menu' }) }));
  }
  const found = currentModel().find(([n]) => n === name);
  return found ? found[1] : [];
}

/** Opens the menu of a title below it. */
export function mbOpenMenu(name, { focusItem = true, last = false, from = null } = {}) {
  const doc = bar.root?.ownerDocument || globalThis.document;
  if (!bar.before) bar.before = doc.activeElement;
  closeDrops();
  const anchor = titleButton(from || name) || titleButton(bar.narrow ? 'Menu' : 'Tessary');
  const box = anchor ? anchor.getBoundingClientRect() : { left: 0, bottom: 0 };
  bar.title = name;
  bar.root?.querySelectorAll('.mb-title').forEach((t) => t.classList.toggle('open', t.dataset.menu === (from || name)));
  const menu = mbShow(itemsOf(name), box.left, box.bottom, 0);
  if (focusItem) focusIn(menu, last ? -1 : 1);
  return menu;
}

/** Shows a drop menu of `items` at (x, y), kept 4 px inside the window. */
export function mbShow(items, x, y, level) {
  const doc = bar.root?.ownerDocument || globalThis.document;
  while (bar.open.length > level) bar.open.pop().el.remove();
  const el = doc.createElement('div');
  el.className = 'mb-menu';
  el.setAttribute('role', 'menu');
  el.innerHTML = mbItemsHTML(items);
  doc.body.append(el);
  const w = el.offsetWidth;
  const h = el.offsetHeight;
  const vw = doc.documentElement.clientWidth || 1024;
  const vh = doc.documentElement.clientHeight || 768;
  el.style.left = `${Math.max(4, Math.min(x, vw - w - 4))}px`;
  el.style.top = `${Math.max(4, Math.min(y, vh - h - 4))}px`;
  const entry = { el, items, level };
  bar.open.push(entry);
  el.addEventListener('mousedown', (e) => e.preventDefault());
  el.addEventListener('click', (e) => {
    const button = e.target.closest('.mb-item');
    if (!button || button.disabled) return;
    choose(entry, items[Number(button.dataset.i)], button);
  });
  el.addEventListener('mouseover', (e) => {
    const button = e.target.closest('.mb-item');
    if (!button) return;
    const item = items[Number(button.dataset.i)];
    if (item.sub && !button.disabled) openSub(entry, item, button, false);
    else while (bar.open.length > level + 1) bar.open.pop().el.remove();
  });
  el.addEventListener('keydown', (e) => onMenuKey(e, entry));
  if (!listening) {
    listening = true;
    doc.addEventListener('pointerdown', onOutside, true);
    doc.defaultView?.addEventListener('resize', onResize);
  }
  return el;
}

let listening = false;

function onOutside(e) {
  if (bar.open.some((m) => m.el.contains(e.target)) || bar.root?.contains(e.target)) return;
  mbClose();
}

function onResize() {
  mbClose();
  fitMenubar();
}

function openSub(entry, item, button, focus) {
  let items = [];
  try { items = item.sub() || []; } catch { items = []; }
  if (!items.length) items = [{ label: 'None', disabled: () => true }];
  const box = button.getBoundingClientRect();
  const menu = mbShow(items, box.right - 2, box.top - 4, entry.level + 1);
  // Moves to the left of its parent when it doesn't fit.
  const vw = menu.ownerDocument.documentElement.clientWidth || 1024;
  if (box.right - 2 + menu.offsetWidth > vw - 4) menu.style.left = `${Math.max(4, box.left + 2 - menu.offsetWidth)}px`;
  if (focus) focusIn(menu, 1);
}

function choose(entry, item, button) {
  if (item.sub) {
    openSub(entry, item, button, true);
    return;
  }
  mbClose({ restore: false });
  setTimeout(() => runItem(item), 0);
}

function runItem(item) {
  try {
    const out = item.run();
    if (out && typeof out.catch === 'function') out.catch(() => {});
  } catch { /* a failing command shows its own message */ }
}

function closeDrops() {
  while (bar.open.length) bar.open.pop().el.remove();
}

/** Closes every menu; with `restore`, focus goes back where it was. */
export function mbClose({ restore = false } = {}) {
  closeDrops();
  bar.title = null;
  bar.root?.querySelectorAll('.mb-title').forEach((t) => t.classList.remove('open'));
  const doc = bar.root?.ownerDocument || globalThis.document;
  if (listening) {
    listening = false;
    doc.removeEventListener('pointerdown', onOutside, true);
    doc.defaultView?.removeEventListener('resize', onResize);
  }
  if (restore) {
    const back = bar.before && bar.before.isConnected ? bar.before : doc.getElementById('editor');
    back?.focus?.();
  }
  bar.before = null;
}

function buttonsOf(menu) {
  return [...menu.querySelectorAll('.mb-item:not([disabled])')];
}

function focusIn(menu, dir) {
  const list = buttonsOf(menu);
  (dir < 0 ? list.at(-1) : list[0])?.focus();
}

function shownTitles() {
  return [...(bar.root?.querySelectorAll('.mb-title') || [])].filter((t) => !t.hidden);
}

function onTitleKey(e) {
  const title = e.target.closest('.mb-title');
  if (!title) return;
  const titles = shownTitles();
  const at = titles.indexOf(title);
  if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
    const next = titles[(at + (e.key === 'ArrowRight' ? 1 : -1) + titles.length) % titles.length];
    next.focus();
    if (bar.title) mbOpenMenu(next.dataset.menu);
  } else if (e.key === 'ArrowDown' || e.key === 'Enter' || e.key === ' ') {
    mbOpenMenu(title.dataset.menu);
  } else if (e.key === 'ArrowUp') {
    mbOpenMenu(title.dataset.menu, { last: true });
  } else if (e.key === 'Escape') {
    mbClose({ restore: true });
  } else {
    return;
  }
  e.preventDefault();
  e.stopPropagation();
}

function onMenuKey(e, entry) {
  const list = buttonsOf(entry.el);
  const at = list.indexOf(entry.el.ownerDocument.activeElement);
  const item = at >= 0 ? entry.items[Number(list[at].dataset.i)] : null;
  const titles = shownTitles();
  const titleAt = titles.findIndex((t) => t.dataset.menu === bar.title || t.classList.contains('open'));
  const toTitle = (step) => {
    const next = titles[(titleAt + step + titles.length) % titles.length];
    if (next) {
      next.focus();
      mbOpenMenu(next.dataset.menu);
    }
  };
  switch (e.key) {
    case 'ArrowDown': list[(at + 1) % list.length]?.focus(); break;
    case 'ArrowUp': list[(at - 1 + list.length) % list.length]?.focus(); break;
    case 'Home': list[0]?.focus(); break;
    case 'End': list.at(-1)?.focus(); break;
    case 'ArrowRight':
      if (item && item.sub) openSub(entry, item, list[at], true);
      else toTitle(1);
      break;
    case 'ArrowLeft':
      if (entry.level > 0) {
        bar.open.pop().el.remove();
        const parent = bar.open.at(-1);
        buttonsOf(parent.el)[0]?.focus();
      } else {
        toTitle(-1);
      }
      break;
    case 'Escape':
      if (entry.level > 0) {
        bar.open.pop().el.remove();
        buttonsOf(bar.open.at(-1).el)[0]?.focus();
      } else {
        const title = titleButton(bar.title) || titles[titleAt];
        closeDrops();
        bar.title = null;
        bar.root?.querySelectorAll('.mb-title').forEach((t) => t.classList.remove('open'));
        title?.focus();
      }
      break;
    case 'Tab': {
      const title = titles[titleAt];
      closeDrops();
      bar.title = null;
      title?.focus();
      break;
    }
    case 'Enter':
    case ' ':
      if (item) choose(entry, item, list[at]);
      break;
    default:
      return;
  }
  e.preventDefault();
  e.stopPropagation();
}

// ——— Shortcuts ———

// Off the Mac, the page takes only these keys (and those the menus show
// with them: ⌥1, ⌥2 and = - 0), leaving the rest to the editor and the system.
const TAKEN = new Set(['o', 's', 'p', ',', 'f', 'g', 'e', 'y', 'l', '[', ']', 'j', '8', '9', 'Enter', 'Backspace', '=', '-', '0']);
const TAKEN_DESKTOP = new Set(['n', 'w', 't']);
const TAKEN_ALT = new Set(['b', 'r', 'm', 'v', 'n', 'y', '1', '2']);
const BRACKETS = { BracketLeft: '[', BracketRight: ']' };

/** The key a press means for the menus: physical letters with Alt, brackets by position, Shift+digit as the digit. */
export function eventKey(e) {
  const code = String(e.code || '');
  if (e.altKey && /^Key[A-Z]$/.test(code)) return code.slice(3).toLowerCase();
  if (BRACKETS[code]) return BRACKETS[code];
  if (/^Digit\d$/.test(code)) return code.slice(5);
  const key = String(e.key || '');
  return key.length === 1 ? key.toLowerCase() : key;
}

function inTextField(target) {
  return Boolean(target && target.closest?.('input, textarea, select, [contenteditable="true"], [contenteditable=""]'));
}

/**
 * Finds the item a key press runs, or null when the page leaves the key
 * alone. `cx`: `desktop`, `mac`, `target` (the focused element).
 */
export function shortcutItem(e, model, { desktop = false, mac = IS_MAC } = {}) {
  const main = mac ? e.metaKey : e.ctrlKey;
  let found = null;
  const key = eventKey(e);
  if (!main) {
    if (e.altKey || e.shiftKey || !/^F\d+$/.test(e.key)) return null;
    walkModel(model, (item) => {
      if (!found && item.plain && item.key === e.key && !(item.hidden && item.hidden())) found = item;
    });
    return found;
  }
  if (!mac || !desktop) {
    const taken = TAKEN.has(key) || (desktop && TAKEN_DESKTOP.has(key)) || (e.altKey && TAKEN_ALT.has(key));
    if (!taken) return null;
  }
  if (key === 'Enter' && !e.target?.closest?.('#editor')) return null;
  // In a text field Ctrl+Backspace deletes a word; the command is for the chapter list.
  if (key === 'Backspace' && (inTextField(e.target) || e.shiftKey || e.altKey)) return null;
  walkModel(model, (item) => {
    if (found || item.plain || !item.key || item.key !== key) return;
    if (Boolean(item.shift) !== e.shiftKey || Boolean(item.alt) !== e.altKey) return;
    if (mac && Boolean(item.ctrl) !== e.ctrlKey) return;
    if (item.hidden && item.hidden()) return;
    found = item;
  });
  return found;
}

let dispatchCx = { desktop: false, palette: () => {}, linkBox: null, findReplace: null, shortcuts: () => {} };

/** What the dispatch needs beyond the model: `desktop`, `palette`, `linkBox`, `findReplace`, `shortcuts`. */
export function setDispatch(cx) {
  dispatchCx = { ...dispatchCx, ...cx };
}

/** The one key listener for shortcuts; true when it took the key. */
export function dispatchKey(e, model = currentModel(), cx = dispatchCx) {
  const mac = cx.mac ?? IS_MAC;
  const main = mac ? e.metaKey : e.ctrlKey;
  if (e.key === 'F10' && !e.ctrlKey && !e.metaKey) return take(e, () => focusTitle('File', false));
  if (!mac && e.altKey && !e.ctrlKey && !e.shiftKey && eventKey(e) === 'f') return take(e, () => focusTitle('File', true));
  if (main && !e.altKey) {
    const key = eventKey(e);
    if (key === 'h' && !mac && !e.shiftKey && cx.findReplace) return take(e, cx.findReplace);
    // The selected-text case comes first: Ctrl+K over a selection links it.
    if (key === 'k' && !e.shiftKey) {
      const sel = e.target?.ownerDocument?.getSelection?.();
      const inEditor = sel && !sel.isCollapsed && sel.anchorNode && e.target.ownerDocument.getElementById('editor')?.contains(sel.anchorNode);
      if (inEditor && cx.linkBox) return take(e, cx.linkBox);
      return take(e, cx.palette);
    }
    if ((key === '/' || key === '?')) return take(e, cx.shortcuts);
  }
  const item = shortcutItem(e, model, { desktop: cx.desktop, mac });
  if (!item) return false;
  if (item.disabled && item.disabled()) {
    e.preventDefault();
    return true;
  }
  return take(e, () => runItem(item));
}

function take(e, fn) {
  e.preventDefault();
  e.stopPropagation();
  if (fn) fn();
  return true;
}

function focusTitle(name, open) {
  const title = titleButton(bar.narrow ? 'Menu' : name);
  if (!title) return;
  title.tabIndex = 0;
  if (!bar.before) bar.before = title.ownerDocument.activeElement;
  title.focus();
  if (open) mbOpenMenu(bar.narrow ? 'Menu' : name);
}

/** Installs the dispatch on the document, before the page's other listeners. */
export function startShortcuts(doc = globalThis.document) {
  doc.defaultView?.addEventListener('resize', () => fitMenubar());
  doc.addEventListener('keydown', (e) => {
    if (e.defaultPrevented) return;
    if (doc.querySelector('.dialog-shade') && !e.target?.closest?.('.menubar, .mb-menu')) return;
    dispatchKey(e);
  }, true);
}

// ——— The shortcuts box ———

const FIXED_ROWS = [
  ['Go to the menu bar (then the arrow keys)', 'F10'],
  ['Move between the chapter list, the text and the preview', 'F6 (Shift+F6 back)'],
  ['Go to the chapter list', { key: '1', alt: true }],
  ['Go to the text', { key: '2', alt: true }],
  ['Search Tessary: any command, or type a chapter’s name to go into its text', { key: 'k' }],
  ['In the chapter list: open the chapter and go into its text', 'Enter'],
  ['In the chapter list: rename the chapter', 'F2'],
  ['Move between buttons and fields', 'Tab'],
];

/** The rows of the shortcuts box: fixed rows, then every visible item with a key, each path and key once. */
export function shortcutRows(model = currentModel(), mac = IS_MAC) {
  const rows = FIXED_ROWS.map(([what, key]) => [what, typeof key === 'string' ? key : keyText(key, mac)]);
  const seen = new Set();
  walkModel(model, (item, path) => {
    if (!item.key || (item.hidden && item.hidden())) return;
    const label = [...path, item.label].join(' ▸ ');
    const key = keyText(item, mac);
    if (seen.has(label) || seen.has(key)) return;
    seen.add(label);
    seen.add(key);
    rows.push([label, key]);
  });
  return rows;
}

/** The "Keyboard Shortcuts" box. */
export function showShortcuts(doc = globalThis.document) {
  doc.querySelector('.shortcuts-shade')?.remove();
  installStyle(doc);
  const shade = doc.createElement('div');
  shade.className = 'dialog-shade shortcuts-shade';
  shade.innerHTML = `<div class="dialog shortcuts" role="dialog" aria-modal="true" aria-labelledby="shortcuts-title">
    <h2 id="shortcuts-title">Keyboard Shortcuts</h2>
    <table class="shortcuts-table">${shortcutRows().map(([what, key]) => `<tr><td>${esc(what)}</td><td><kbd>${esc(key)}</kbd></td></tr>`).join('')}</table>
    <div class="dialog-buttons"><button type="button" class="primary">Done</button></div></div>`;
  const close = () => shade.remove();
  shade.querySelector('button.primary').addEventListener('click', close);
  shade.addEventListener('click', (e) => { if (e.target === shade) close(); });
  shade.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      close();
    }
  });
  doc.body.append(shade);
  shade.querySelector('button.primary').focus();
  return shade;
}

// ——— Look ———

const STYLE = `
.bar-title { flex: 1 1 auto; align-items: center; }
.menubar-host { flex: 1 1 auto; min-width: 0; overflow: hidden; }
.menubar { display: flex; align-items: stretch; gap: 0; min-width: 0; flex: 1 1 auto; overflow: hidden; white-space: nowrap; }
.mb-title { border: 0; border-radius: 6px; background: none; padding: 5px 10px; color: var(--ink); font-size: 14px; }
.mb-title:hover, .mb-title.open, .mb-title:focus-visible { background: var(--line); outline: none; }
.mb-brand { font-weight: 600; letter-spacing: 0.02em; }
.mb-menu { position: fixed; z-index: 60; min-width: 220px; max-width: 420px; padding: 5px; background: var(--panel);
  border: 1px solid var(--line); border-radius: var(--radius); box-shadow: 0 8px 28px rgba(0,0,0,.14); display: flex; flex-direction: column; }
.mb-item { display: grid; grid-template-columns: 18px 1fr auto 14px; align-items: center; gap: 6px; border: 0; border-radius: 5px;
  background: none; text-align: left; padding: 5px 8px; font-size: 14px; color: var(--ink); }
.mb-item:hover:not([disabled]), .mb-item:focus-visible, .mb-item:focus { background: var(--line); outline: none; }
.mb-item[disabled] { color: var(--muted); opacity: .6; cursor: default; }
.mb-key { color: var(--muted); font-size: 12.5px; padding-left: 18px; }
.mb-more, .mb-tick { color: var(--muted); text-align: center; }
.mb-sep { height: 1px; background: var(--line); margin: 4px 6px; }
.mb-heading { color: var(--muted); font-size: 12px; padding: 6px 10px 2px; text-transform: uppercase; letter-spacing: .04em; }
.shortcuts { max-width: 640px; max-height: 80vh; overflow: auto; }
.shortcuts-table { border-collapse: collapse; width: 100%; margin: 12px 0; font-size: 14px; }
.shortcuts-table td { padding: 5px 8px; border-bottom: 1px solid var(--line); }
.shortcuts-table td:last-child { text-align: right; white-space: nowrap; }
.shortcuts-table kbd { font: inherit; color: var(--muted); }
`;

function installStyle(doc) {
  if (!doc || doc.getElementById('menu-style')) return;
  const style = doc.createElement('style');
  style.id = 'menu-style';
  style.textContent = STYLE;
  doc.head.append(style);
}
