// What the two design screens share: their look, the small pages that show
// a design on the sample chapter, and the sheet they open in. Stylesheets
// go into the document through `textContent` only.
import { esc } from '../book/text.js';
import { buildCSS } from './stylesheet.js';
import { sampleHTML } from './sample-chapter.js';

const CSS = `
.design-sheet { position: fixed; inset: 0; z-index: 15; background: var(--paper, #fbfaf7); display: flex; flex-direction: column; }
.design-sheet > .ds-bar { display: flex; align-items: center; gap: 12px; padding: 12px 24px; background: var(--panel, #fff); border-bottom: 1px solid var(--line, #e3e0d8); }
.design-sheet > .ds-bar h2 { font-size: 18px; flex: 1; min-width: 0; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.design-sheet > .ds-body { flex: 1; min-height: 0; overflow: auto; }
.dg-top { display: flex; flex-wrap: wrap; align-items: center; justify-content: space-between; gap: 10px 20px; padding: 16px 24px 4px; }
.dg-cats, .dg-actions, .dp-filter { display: flex; flex-wrap: wrap; gap: 6px; }
.dg-cats button, .dp-filter button { border-radius: 999px; padding: 5px 14px; font-size: 14px; }
.dg-cats button[aria-pressed=true], .dp-filter button[aria-pressed=true] { background: var(--ink, #23262b); border-color: var(--ink, #23262b); color: #fff; }
.dg-actions button { font-size: 14px; }
.dg-note { padding: 0 24px; color: var(--muted, #6b7078); font-size: 14px; margin: 6px 0 0; }
.dg-grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(232px, 1fr)); gap: 22px; padding: 16px 24px 32px; }
.dg-card { display: flex; flex-direction: column; background: var(--panel, #fff); border: 1px solid var(--line, #e3e0d8); border-radius: 10px; overflow: hidden; }
.dg-card.in-use { border-color: var(--accent, #2f5d62); box-shadow: 0 0 0 2px var(--accent, #2f5d62); }
.dg-pick { display: block; padding: 0; border: 0; border-radius: 0; background: #f1efe9; cursor: pointer; text-align: left; }
.dg-pick:hover .ds-page { box-shadow: 0 2px 10px rgba(0,0,0,0.14); }
.ds-page { --reader-size: 8.5px; color: #1d1d1d; background: #fff; overflow: hidden; position: relative; box-sizing: border-box; }
.dg-pick .ds-page { height: 250px; margin: 14px 16px 0; padding: 2px 16px 0; border-radius: 3px 3px 0 0; box-shadow: 0 1px 4px rgba(0,0,0,0.1); }
.ds-page::after { content: ""; position: absolute; left: 0; right: 0; bottom: 0; height: 28px; background: linear-gradient(rgba(255,255,255,0), #fff); pointer-events: none; }
.ds-page img { max-width: 100%; }
.dg-info { padding: 12px 14px 14px; display: flex; flex-direction: column; gap: 5px; border-top: 1px solid var(--line, #e3e0d8); flex: 1; }
.dg-name { display: flex; align-items: center; gap: 8px; font-size: 16px; font-weight: 600; margin: 0; }
.dg-badge { font-size: 11px; font-weight: 600; letter-spacing: 0.03em; padding: 2px 7px; border-radius: 999px; background: #e7efee; color: var(--accent, #2f5d62); }
.dg-badge.changed { background: #f3ece0; color: #7a5a2e; }
.dg-badge.recovered { background: #f6e3df; color: #8a3b2a; }
.dg-genre { margin: 0; font-size: 12px; color: var(--muted, #6b7078); text-transform: uppercase; letter-spacing: 0.06em; }
.dg-blurb { margin: 0; font-size: 13px; line-height: 1.45; color: #3a3e45; }
.dg-often { margin: 0; font-size: 12px; color: var(--muted, #6b7078); line-height: 1.4; }
.dg-card-actions { display: flex; flex-wrap: wrap; gap: 6px; margin-top: 4px; }
.dg-card-actions button { font-size: 12px; padding: 3px 9px; }
.dg-empty { padding: 24px; color: var(--muted, #6b7078); }
.design-panel { display: flex; min-height: 100%; }
.dp-features { width: 220px; flex-shrink: 0; padding: 16px 10px 24px 16px; border-right: 1px solid var(--line, #e3e0d8); background: var(--panel, #fff); }
.dp-features ul { list-style: none; margin: 12px 0 0; padding: 0; }
.dp-features li button { width: 100%; text-align: left; border: 0; background: none; padding: 7px 10px; border-radius: 6px; font-size: 14px; }
.dp-features li button[aria-current=true] { background: #e7efee; color: var(--accent, #2f5d62); font-weight: 600; }
.dp-pane { flex: 1; min-width: 0; padding: 18px 24px 32px; }
.dp-pane h3 { font-size: 17px; margin: 0 0 4px; font-weight: 600; }
.dp-hint { color: var(--muted, #6b7078); font-size: 13px; margin: 2px 0 12px; }
.dp-controls { display: flex; flex-wrap: wrap; gap: 10px 22px; margin: 8px 0 16px; align-items: flex-end; }
.dp-controls label { display: flex; flex-direction: column; gap: 4px; font-size: 13px; color: #3a3e45; }
.dp-controls label.dp-check { flex-direction: row; align-items: center; }
.dp-controls select, .dp-controls input[type=range] { font: inherit; font-size: 14px; min-width: 150px; }
.dp-grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(200px, 1fr)); gap: 14px; }
.dp-card { display: flex; flex-direction: column; padding: 0; text-align: left; border: 1px solid var(--line, #e3e0d8); border-radius: 8px; background: #f1efe9; overflow: hidden; cursor: pointer; }
.dp-card.chosen { border-color: var(--accent, #2f5d62); box-shadow: 0 0 0 2px var(--accent, #2f5d62); }
.dp-card .ds-page { height: 150px; margin: 10px 12px 0; padding: 0 12px; }
.dp-card .dp-label { padding: 8px 12px; font-size: 13px; background: var(--panel, #fff); border-top: 1px solid var(--line, #e3e0d8); }
.dp-swatches { display: flex; flex-wrap: wrap; gap: 6px; align-items: center; }
.dp-swatch { width: 26px; height: 26px; padding: 0; border-radius: 50%; border: 2px solid #fff; box-shadow: 0 0 0 1px var(--line, #e3e0d8); }
.dp-swatch[aria-pressed=true] { box-shadow: 0 0 0 2px var(--ink, #23262b); }
.dp-wide { background: #f1efe9; border: 1px solid var(--line, #e3e0d8); border-radius: 8px; padding: 16px; display: inline-block; }
.dp-wide .ds-page { --reader-size: 10px; width: 320px; height: 460px; padding: 0 20px; box-shadow: 0 1px 4px rgba(0,0,0,0.1); }
.dp-levels { border-collapse: collapse; margin: 8px 0 16px; font-size: 13px; }
.dp-levels td, .dp-levels th { padding: 4px 10px 4px 0; text-align: left; }
`;

/** Puts a stylesheet into the document under an id, replacing its text. */
export function installStyle(id, text, doc = globalThis.document) {
  let el = doc.getElementById(id);
  if (!el) {
    el = doc.createElement('style');
    el.id = id;
    doc.head.append(el);
  }
  if (el.textContent !== text) el.textContent = text;
  return el;
}

/** Installs the screens' own look once. */
export function ensureScreenCSS(doc = globalThis.document) {
  installStyle('design-ui-css', CSS, doc);
}

/**
 * A small page showing a design on the sample chapter: its HTML (inside a
 * `div.ds-page` of class `scopeClass`) and its stylesheet, scoped to that
 * class.
 */
export function samplePage(design, view, scopeClass, opts = {}) {
  return {
    html: `<div class="ds-page ${scopeClass}" aria-hidden="true">${sampleHTML(design, view, opts)}</div>`,
    css: buildCSS(design, opts, `.${scopeClass}`),
  };
}

/** A class name for a scope, from any id. */
export function scopeClass(prefix, id) {
  return `${prefix}-${String(id).replace(/[^A-Za-z0-9_-]/g, '_')}`;
}

/** A `select` with choices [value, label] and the current value. */
export function selectHTML(name, choices, value, label) {
  const options = choices.map(([v, l]) => `<option value="${esc(v)}"${String(v) === String(value ?? '') ? ' selected' : ''}>${esc(l)}</option>`).join('');
  return `<label>${esc(label)}<select data-field="${esc(name)}">${options}</select></label>`;
}

const sheets = new WeakMap();

/**
 * Opens a sheet over the page with a title bar and a close button (or
 * returns the one open). `close()` removes it.
 */
export function openSheet(id, title, { buttons = '' } = {}) {
  const doc = globalThis.document;
  ensureScreenCSS(doc);
  let sheet = doc.getElementById(id);
  if (!sheet) {
    sheet = doc.createElement('section');
    sheet.id = id;
    sheet.className = 'design-sheet';
    sheet.setAttribute('role', 'dialog');
    sheet.setAttribute('aria-modal', 'true');
    doc.body.append(sheet);
  }
  sheet.innerHTML = `<header class="ds-bar"><h2>${esc(title)}</h2>${buttons}<button type="button" class="primary" data-sheet="close">Done</button></header><div class="ds-body"></div>`;
  sheet.setAttribute('aria-label', title);
  const onKey = (e) => {
    // Only the sheet on top closes; a dialog opened over it takes Escape first.
    const top = [...doc.querySelectorAll('.design-sheet')].pop();
    if (e.key === 'Escape' && top === sheet && !doc.querySelector('.dialog-shade')) {
      e.stopImmediatePropagation();
      close();
    }
  };
  const close = () => {
    sheet.remove();
    doc.removeEventListener('keydown', onKey);
  };
  // A sheet opened again drops the key handler it had.
  if (sheets.has(sheet)) doc.removeEventListener('keydown', sheets.get(sheet));
  sheets.set(sheet, onKey);
  doc.addEventListener('keydown', onKey);
  sheet.querySelector('[data-sheet=close]').addEventListener('click', close);
  return { sheet, body: sheet.querySelector('.ds-body'), close };
}
