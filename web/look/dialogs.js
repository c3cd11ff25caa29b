// The page's own dialogs: a box over the page, usable from the keyboard
// (Tab moves within it, Escape dismisses, Enter takes the default answer).
// Dialogs may stack (an info box over a question): the keys speak to the
// topmost only.
// Every text shown is escaped; paragraphs are separated by blank lines.
import { esc } from '../book/text.js';

function paragraphs(text) {
  return String(text ?? '')
    .split(/\n{2,}/)
    .filter((p) => p.trim())
    .map((p) => `<p>${esc(p).replace(/\n/g, '<br>')}</p>`)
    .join('');
}

// The dialogs open now, the topmost last. One keyboard listener serves
// them all and speaks only to the topmost: Escape closes that one alone,
// Tab goes round its own buttons, Enter takes its default answer.
const open = [];

function onKey(e) {
  const top = open[open.length - 1];
  if (top) top.onKey(e);
}

/**
 * Opens a dialog and resolves with what `answer` was called with; Escape or
 * a click outside answers `dismissed`.
 */
function openDialog({ title, text, buttons, field = null, dismissed = null }) {
  return new Promise((resolve) => {
    const before = document.activeElement;
    const shade = document.createElement('div');
    shade.className = 'dialog-shade';
    const box = document.createElement('div');
    box.className = 'dialog';
    box.setAttribute('role', 'dialog');
    box.setAttribute('aria-modal', 'true');
    const titleId = `dialog-title-${Math.random().toString(36).slice(2)}`;
    box.setAttribute('aria-labelledby', titleId);
    box.innerHTML =
      `<h2 id="${titleId}">${esc(title)}</h2>` +
      `<div class="dialog-text">${paragraphs(text)}</div>` +
      (field ? `<input class="dialog-field" type="text" value="${esc(field.value || '')}" placeholder="${esc(field.placeholder || '')}" aria-label="${esc(field.label || title)}">` : '') +
      `<div class="dialog-buttons">${buttons
        .map((b, i) => `<button type="button" data-i="${i}" class="${b.primary ? 'primary' : ''}${b.danger ? ' danger' : ''}">${esc(b.label)}</button>`)
        .join('')}</div>`;
    shade.append(box);
    document.body.append(shade);

    const input = box.querySelector('.dialog-field');
    const first = () => input || box.querySelector('button.primary') || box.querySelector('button');
    const entry = { box, onKey: null };
    let finished = false;
    const finish = (value) => {
      if (finished) return;
      finished = true;
      shade.remove();
      const at = open.indexOf(entry);
      if (at >= 0) open.splice(at, 1);
      if (!open.length) document.removeEventListener('keydown', onKey, true);
      // Focus goes back where it was, or, when that is gone, to the dialog
      // now on top.
      const top = open[open.length - 1];
      if (before && typeof before.focus === 'function' && before.isConnected && (!top || top.box.contains(before))) before.focus();
      else if (top) top.first().focus();
      resolve(value);
    };
    entry.first = first;
    const answerOf = (b) => (typeof b.value === 'function' ? b.value(input) : b.value);
    box.querySelectorAll('.dialog-buttons button').forEach((el) => {
      el.addEventListener('click', () => finish(answerOf(buttons[Number(el.dataset.i)])));
    });
    shade.addEventListener('mousedown', (e) => {
      if (e.target === shade && open[open.length - 1] === entry) finish(dismissed);
    });
    entry.onKey = (e) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        finish(dismissed);
      } else if (e.key === 'Enter' && (e.target === input || !(e.target.closest && e.target.closest('button')) || !box.contains(e.target))) {
        const primary = buttons.find((b) => b.primary);
        if (primary) {
          e.preventDefault();
          e.stopPropagation();
          finish(answerOf(primary));
        }
      } else if (e.key === 'Tab') {
        const stops = [...box.querySelectorAll('input, button')];
        const at = stops.indexOf(document.activeElement);
        const next = e.shiftKey ? (at <= 0 ? stops.length - 1 : at - 1) : (at + 1) % stops.length;
        e.preventDefault();
        e.stopPropagation();
        stops[next].focus();
      }
    };
    if (!open.length) document.addEventListener('keydown', onKey, true);
    open.push(entry);
    first().focus();
    if (input) input.select();
  });
}

/** A message with one OK button. */
export function infoBox(title, text, { ok = 'OK' } = {}) {
  return openDialog({ title, text, buttons: [{ label: ok, value: undefined, primary: true }], dismissed: undefined });
}

/** A yes-or-no question: true for the confirming button, false otherwise. */
export function askConfirm(title, text, { ok = 'OK', cancel = 'Cancel', danger = false } = {}) {
  return openDialog({
    title,
    text,
    buttons: [
      { label: cancel, value: false },
      { label: ok, value: true, primary: true, danger },
    ],
    dismissed: false,
  });
}

/**
 * A question with several answers, each `{ id, label }`; resolves with the
 * chosen id, or null when dismissed. The first answer is the default.
 */
export function askChoice(title, text, choices) {
  return openDialog({
    title,
    text,
    buttons: choices.map((c, i) => ({ label: c.label, value: c.id, primary: i === 0, danger: c.danger })),
    dismissed: null,
  });
}

/** Asks for a line of text; resolves with it, or null when cancelled. */
export function askText(title, text, { value = '', placeholder = '', ok = 'OK', cancel = 'Cancel', label = '' } = {}) {
  return openDialog({
    title,
    text,
    field: { value, placeholder, label },
    buttons: [
      { label: cancel, value: null },
      { label: ok, value: (input) => input.value, primary: true },
    ],
    dismissed: null,
  });
}

/**
 * Lets the author choose files in the page (a file input): resolves with
 * `{ name, bytes }` for each, or null when nothing was chosen.
 */
export function openPick({ accept = '', multiple = false } = {}) {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.multiple = multiple;
    input.style.display = 'none';
    let settled = false;
    const settle = async () => {
      if (settled) return;
      settled = true;
      input.remove();
      const files = [...(input.files || [])];
      if (!files.length) return resolve(null);
      resolve(await Promise.all(files.map(async (f) => ({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) }))));
    };
    input.addEventListener('change', settle);
    input.addEventListener('cancel', settle);
    document.body.append(input);
    input.click();
  });
}

/**
 * A folder chosen in a browser: its File objects (each with its
 * `webkitRelativePath`), or null when none was chosen.
 */
export function folderPick() {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.webkitdirectory = true;
    input.style.display = 'none';
    const settle = () => {
      input.remove();
      const files = [...(input.files || [])];
      resolve(files.length ? files : null);
    };
    input.addEventListener('change', settle);
    input.addEventListener('cancel', settle);
    document.body.append(input);
    input.click();
  });
}
