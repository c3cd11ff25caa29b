// A small menu that drops down from a button: a column of commands, moved
// through with the arrow keys, closed by Escape, a click elsewhere or a choice.
import { esc } from '../book/text.js';

/**
 * Opens a menu under `anchor` with `items` ({ label, run }). Returns the
 * close function. Opening another menu closes this one.
 */
export function openPopupMenu(anchor, items) {
  const doc = anchor.ownerDocument;
  doc.querySelector('.popup-menu')?.dispatchEvent(new Event('close'));
  const menu = doc.createElement('div');
  menu.className = 'popup-menu';
  menu.setAttribute('role', 'menu');
  menu.innerHTML = items.map((item, i) =>
    `<button type="button" role="menuitem" data-item="${i}">${esc(item.label)}</button>`).join('');
  const box = anchor.getBoundingClientRect();
  menu.style.top = `${Math.round(box.bottom + 4)}px`;
  menu.style.right = `${Math.max(8, Math.round(doc.documentElement.clientWidth - box.right))}px`;
  doc.body.append(menu);
  anchor.setAttribute('aria-expanded', 'true');
  const buttons = [...menu.querySelectorAll('button')];
  const close = () => {
    menu.remove();
    anchor.setAttribute('aria-expanded', 'false');
    doc.removeEventListener('pointerdown', outside, true);
  };
  const outside = (e) => {
    if (!menu.contains(e.target) && e.target !== anchor) close();
  };
  menu.addEventListener('close', close);
  menu.addEventListener('click', (e) => {
    const button = e.target.closest('[data-item]');
    if (!button) return;
    close();
    items[Number(button.dataset.item)].run();
  });
  menu.addEventListener('keydown', (e) => {
    const at = buttons.indexOf(doc.activeElement);
    if (e.key === 'Escape') {
      e.preventDefault();
      close();
      anchor.focus();
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      const step = e.key === 'ArrowDown' ? 1 : -1;
      buttons[(at + step + buttons.length) % buttons.length].focus();
    }
  });
  doc.addEventListener('pointerdown', outside, true);
  buttons[0]?.focus();
  return close;
}
