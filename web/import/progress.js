// One quiet progress line while manuscripts are read, so a long import shows
// that it is working.
import { esc } from '../book/text.js';

/** Shows or updates the progress line: `text`, and `fraction` done (0 to 1) when known. */
export function showProgress(text, fraction = null) {
  const doc = globalThis.document;
  if (!doc?.body) return;
  let el = doc.getElementById('import-progress');
  if (!el) {
    el = doc.createElement('div');
    el.id = 'import-progress';
    el.setAttribute('role', 'status');
    el.setAttribute('aria-live', 'polite');
    el.style.cssText = 'position:fixed;left:50%;top:64px;transform:translateX(-50%);z-index:60;accent-color:var(--accent,#2f5d62);'
      + 'background:var(--panel,#fff);color:inherit;border:1px solid rgba(0,0,0,.12);border-radius:8px;'
      + 'box-shadow:0 4px 18px rgba(0,0,0,.12);padding:10px 16px;min-width:260px;font-size:13px;';
    doc.body.append(el);
  }
  const value = fraction === null ? '' : ` value="${Math.max(0, Math.min(1, fraction))}"`;
  el.innerHTML = `<div class="import-progress-text">${esc(text)}</div><progress max="1"${value} style="width:100%;margin-top:6px"></progress>`;
}

/** Takes the progress line away. */
export function hideProgress() {
  globalThis.document?.getElementById('import-progress')?.remove();
}
