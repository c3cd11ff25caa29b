// The toast: one notification line at the bottom of the window, with an
// optional action. A new toast replaces the one showing.
import { esc } from '../book/text.js';

let hideTimer = 0;

/**
 * Shows `message` for a few seconds. With `action` (a button label) and
 * `onAction`, the line offers that button and stays a little longer.
 */
export function toast(message, { action = '', onAction = null, ms = 0 } = {}) {
  let el = document.getElementById('toast');
  if (!el) {
    el = document.createElement('div');
    el.id = 'toast';
    el.setAttribute('role', 'status');
    el.setAttribute('aria-live', 'polite');
    document.body.append(el);
  }
  el.innerHTML = `<span class="toast-text">${esc(message)}</span>` +
    (action ? `<button type="button" class="toast-action">${esc(action)}</button>` : '');
  if (action) {
    el.querySelector('.toast-action').addEventListener('click', () => {
      hide();
      if (onAction) onAction();
    });
  }
  el.classList.add('showing');
  clearTimeout(hideTimer);
  hideTimer = setTimeout(hide, ms || (action ? 8000 : 4000));
  return el;
}

function hide() {
  const el = document.getElementById('toast');
  if (el) el.classList.remove('showing');
}
