// The menu model as the shell's menu description, for a platform with an
// application-wide menu bar. Elsewhere the shell answers that no native bar
// is in use and the page keeps its own; the description is sent only on a Mac.
import { IS_MAC } from './menu-model.js';

export const NATIVE_ROLES = Object.freeze({
  Cut: 'cut', Copy: 'copy', Paste: 'paste', 'Select All': 'selectAll',
  'Enter Full Screen': 'fullscreen', 'Exit Full Screen': 'fullscreen',
});

export const NATIVE_KEY_NAMES = Object.freeze({
  '[': 'BracketLeft', ']': 'BracketRight', ',': 'Comma', '.': 'Period', ';': 'Semicolon',
  '/': 'Slash', '`': 'Backquote', '=': 'Equal', '-': 'Minus',
});

const NO_BOOK_MENUS = ['Chapter', 'Text', 'Preview'];

function keyName(key) {
  if (NATIVE_KEY_NAMES[key]) return NATIVE_KEY_NAMES[key];
  return key.length === 1 ? key.toUpperCase() : key;
}

/** The accelerator text of a model item ("Shift+Cmd+S"), or null. */
export function nativeAccel(item) {
  if (!item || !item.key || item.plain) return null;
  const parts = [];
  if (item.ctrl) parts.push('Ctrl');
  if (item.alt) parts.push('Alt');
  if (item.shift) parts.push('Shift');
  parts.push('Cmd', keyName(item.key));
  return parts.join('+');
}

const CODE_NAMES = {
  BracketLeft: 'BracketLeft', BracketRight: 'BracketRight', Comma: 'Comma', Period: 'Period', Semicolon: 'Semicolon',
  Slash: 'Slash', Backquote: 'Backquote', IntlBackslash: 'Backquote', Equal: 'Equal', Minus: 'Minus',
};

/** The same text built from a key press. */
export function eventAccel(e) {
  const parts = [];
  if (e.ctrlKey) parts.push('Ctrl');
  if (e.altKey) parts.push('Alt');
  if (e.shiftKey) parts.push('Shift');
  parts.push('Cmd');
  const code = String(e.code || '');
  let key;
  if (/^Key[A-Z]$/.test(code)) key = code.slice(3);
  else if (/^Digit\d$/.test(code)) key = code.slice(5);
  else if (CODE_NAMES[code]) key = CODE_NAMES[code];
  else key = String(e.key || '').length === 1 ? e.key.toUpperCase() : String(e.key || '');
  parts.push(key);
  return parts.join('+');
}

/**
 * The description of the model: `{ menus, byId }`, where `byId` maps each
 * command's id to its item for the menu event.
 */
export function nativeMenuSpec(model, { bookOpen = true } = {}) {
  let n = 0;
  const byId = new Map();
  const convert = (items, greyAll) => {
    const out = [];
    for (const item of items || []) {
      if (!item) continue;
      if (item === '-') {
        if (out.length && !out.at(-1).sep) out.push({ sep: true });
        continue;
      }
      if (item.hidden && item.hidden()) continue;
      n += 1;
      if (item.heading) {
        out.push({ id: `h${n}`, label: item.label, enabled: false });
      } else if (NATIVE_ROLES[item.label]) {
        out.push({ role: NATIVE_ROLES[item.label] });
      } else if (item.sub) {
        let inner = [];
        try { inner = convert(item.sub() || [], greyAll); } catch { inner = []; }
        if (!inner.length) inner = [{ id: `h${(n += 1)}`, label: 'None', enabled: false }];
        out.push({ label: item.label, items: inner });
      } else {
        const id = `m${n}`;
        byId.set(id, item);
        const entry = { id, label: item.label, key: nativeAccel(item), enabled: !greyAll && !(item.disabled && item.disabled()) };
        if (item.checked) entry.checked = Boolean(item.checked());
        out.push(entry);
      }
    }
    while (out.length && out.at(-1).sep) out.pop();
    return out;
  };
  const menus = model.map(([name, items]) => {
    let converted = convert(items, !bookOpen && NO_BOOK_MENUS.includes(name));
    if (name === 'Tessary') {
      converted = [...converted, { sep: true }, { role: 'services' }, { sep: true }, { role: 'hide' }, { role: 'hideOthers' },
        { role: 'showAll' }, { sep: true }, { role: 'quit' }];
    } else if (name === 'Window') {
      converted = [{ role: 'minimize' }, { role: 'zoom' }, { sep: true }, ...converted];
    }
    return { label: name, items: converted };
  });
  return { menus, byId };
}

let lastSent = '';

/** Sends the description to the shell (on a Mac only), when it changed. */
export async function sendNativeMenu(model, { invoke, bookOpen = true, mac = IS_MAC } = {}) {
  if (!mac || !invoke) return false;
  const { menus } = nativeMenuSpec(model, { bookOpen });
  const text = JSON.stringify(menus);
  if (text === lastSent) return false;
  lastSent = text;
  try {
    const shown = await invoke('fl_set_menu', { menus: text });
    if (shown) globalThis.document?.documentElement.classList.add('native-menu');
    return shown;
  } catch {
    return false;
  }
}
