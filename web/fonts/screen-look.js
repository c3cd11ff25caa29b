// The boxes of the font screens (the font list, adding your own font, the
// Google list): the page's dialog look, wider, with the few rules they need.
import { esc } from '../book/text.js';

const CSS = `
.font-box { width: min(640px, calc(100vw - 48px)); max-height: calc(100vh - 48px); display: flex; flex-direction: column; }
.font-box .font-scroll { overflow-y: auto; min-height: 120px; flex: 1; border-top: 1px solid var(--line, #ddd); border-bottom: 1px solid var(--line, #ddd); }
.font-box .font-tools { display: flex; flex-wrap: wrap; gap: 6px; margin-bottom: 8px; align-items: center; }
.font-box .font-tools input[type=search] { flex: 1; min-width: 160px; font: inherit; padding: 5px 8px; }
.font-box .font-cat[aria-pressed=true] { font-weight: 600; }
.font-row { display: flex; align-items: center; gap: 10px; padding: 8px 6px; border-bottom: 1px solid rgba(127,127,127,0.15); }
.font-row.chosen { background: rgba(60,130,120,0.1); }
.font-row .font-pick { flex: 1; text-align: left; background: none; border: 0; padding: 0; cursor: pointer; font: inherit; color: inherit; }
.font-row .font-sample { display: block; font-size: 20px; line-height: 1.3; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.font-row .font-name { display: block; font-size: 12px; opacity: 0.75; }
.font-empty { padding: 18px 8px; opacity: 0.8; }
.font-note { font-size: 13px; margin: 6px 0; }
.font-warning { font-size: 13px; margin: 6px 0; color: #8a3b12; }
.font-files { width: 100%; border-collapse: collapse; font-size: 13px; margin: 8px 0; }
.font-files td { padding: 3px 4px; }
.font-add-sample { font-size: 22px; margin: 8px 0; min-height: 1.4em; }
.font-box label { font-size: 13px; }
.font-box button:disabled { opacity: 0.5; cursor: default; }
`;

function ensureCSS(doc) {
  if (doc.getElementById('font-ui-css')) return;
  const style = doc.createElement('style');
  style.id = 'font-ui-css';
  style.textContent = CSS;
  doc.head.append(style);
}

/**
 * Opens an empty box over the page with a title; `close()` removes it.
 * Escape and a click outside close it too (calling `onClose`).
 */
export function fontBox(title, { className = '', onClose = null } = {}) {
  const doc = globalThis.document;
  ensureCSS(doc);
  const before = doc.activeElement;
  const shade = doc.createElement('div');
  shade.className = 'dialog-shade';
  const box = doc.createElement('div');
  box.className = `dialog font-box ${className}`.trim();
  box.setAttribute('role', 'dialog');
  box.setAttribute('aria-modal', 'true');
  box.setAttribute('aria-label', title);
  box.innerHTML = `<h2>${esc(title)}</h2>`;
  shade.append(box);
  doc.body.append(shade);
  let open = true;
  const onKey = (e) => {
    if (e.key === 'Escape' && shade.isConnected && shade === doc.body.lastElementChild) {
      e.preventDefault();
      e.stopPropagation();
      close();
    }
  };
  function close() {
    if (!open) return;
    open = false;
    shade.remove();
    doc.removeEventListener('keydown', onKey, true);
    if (before && typeof before.focus === 'function') before.focus();
    if (onClose) onClose();
  }
  doc.addEventListener('keydown', onKey, true);
  shade.addEventListener('mousedown', (e) => {
    if (e.target === shade) close();
  });
  return { shade, box, close, isOpen: () => open };
}
