// The Header & Footer pane: the presets as cards with a small spread
// each, the custom settings, and the presets select of the book settings.
// Every change goes into the book's print settings and redraws the running
// heads.
import { currentBook, keepBookForUndo, recordBookChange } from '../book/seams.js';
import { esc } from '../book/text.js';
import { HF_NUMBER, HF_PRESETS, HF_TEXT, hfPresetOf, hfSettings } from './headers.js';
import { printPrefs } from './settings.js';
import { refreshHeaders } from './preview.js';
import { openSheet } from '../design/screen-look.js';

export const HF_HINT = 'Print only. Headers and footers never appear on a chapter’s first page. Front and back matter show their own title.';
export const HF_CUSTOM_OPTION = 'Custom (see Styles › Header & Footer)';

const HF_KEYS = ['vh', 'rh', 'vf', 'rf', 'number', 'opening'];
const WORD = { author: 'AUTHOR', title: 'TITLE', chapter: 'CHAPTER' };

/**
 * A small spread of a header record as SVG: two pages, the left numbered
 * 2 and the right 3, with the words AUTHOR, TITLE or CHAPTER where the
 * record puts those texts and the number where it goes.
 */
export function hfSpread(h) {
  const r = hfSettings(h);
  const W = 46;
  const H = 64;
  const parts = [];
  const text = (x, y, t, anchor = 'middle') => parts.push(`<text x="${x}" y="${y}" font-size="5" text-anchor="${anchor}" font-family="serif">${esc(t)}</text>`);
  [['verso', 2, 0], ['recto', 3, W + 2]].forEach(([side, n, x0]) => {
    parts.push(`<rect x="${x0 + 0.5}" y="0.5" width="${W - 1}" height="${H - 1}" fill="#fff" stroke="#999"/>`);
    for (let y = 14; y < H - 12; y += 4) parts.push(`<line x1="${x0 + 8}" y1="${y}" x2="${x0 + W - 8}" y2="${y}" stroke="#ccc" stroke-width="1.2"/>`);
    const head = WORD[side === 'verso' ? r.vh : r.rh];
    const foot = WORD[side === 'verso' ? r.vf : r.rf];
    if (head) text(x0 + W / 2, 8, head);
    if (foot) text(x0 + W / 2, H - 4, foot);
    if (r.number !== 'none') {
      const outside = side === 'verso' ? [x0 + 4, 'start'] : [x0 + W - 4, 'end'];
      if (r.number === 'head-outside') text(outside[0], 8, String(n), outside[1]);
      else if (r.number === 'foot-outside' || foot) text(outside[0], H - 4, String(n), outside[1]);
      else text(x0 + W / 2, H - 4, String(n));
    }
  });
  return `<svg class="hf-spread" viewBox="0 0 ${2 * W + 2} ${H}" width="${2 * W + 2}" height="${H}" aria-hidden="true">${parts.join('')}</svg>`;
}

/** Writes a header record into the open book's print settings as one undoable change. */
export function setHeader(next, book = currentBook()) {
  if (!book) return;
  keepBookForUndo('header');
  printPrefs(book).header = hfSettings(next);
  recordBookChange();
  refreshHeaders();
}

const STYLE = `
.hf-cards{display:grid;grid-template-columns:repeat(auto-fill,minmax(120px,1fr));gap:8px;margin:8px 0}
.hf-card{display:flex;flex-direction:column;align-items:center;gap:4px;padding:6px;border:1px solid #ccc;border-radius:6px;background:#fafafa;cursor:pointer;font:inherit}
.hf-card.selected{border-color:#3b6fd8;box-shadow:0 0 0 2px rgba(59,111,216,.25)}
.hf-label{font-size:12px;text-align:center}
.hf-grid{display:grid;grid-template-columns:auto 1fr 1fr;gap:6px 8px;align-items:center;margin:6px 0}
`;

function injectStyle(doc) {
  if (doc.getElementById('hf-style')) return;
  const el = doc.createElement('style');
  el.id = 'hf-style';
  el.textContent = STYLE;
  doc.head.append(el);
}

const options = (table, value) => Object.entries(table)
  .map(([v, label]) => `<option value="${esc(v)}"${v === value ? ' selected' : ''}>${esc(label)}</option>`).join('');

/**
 * Draws the Header & Footer pane into a container: the hint, a card for
 * each preset, and "Create Custom" with the custom grid. `state.custom`
 * keeps whether the grid is open between redraws.
 */
export function renderHeaderPane(container, state = {}) {
  injectStyle(container.ownerDocument);
  const book = currentBook();
  const h = hfSettings(printPrefs(book).header);
  const preset = hfPresetOf(h);
  const custom = Boolean(state.custom);
  const cards = HF_PRESETS.map((p) => `
    <button type="button" class="hf-card${p.id === preset ? ' selected' : ''}" data-preset="${esc(p.id)}" aria-pressed="${p.id === preset}">
      ${hfSpread(p)}<span class="hf-label">${esc(p.label)}</span>
    </button>`).join('');
  const grid = custom ? `
    <div class="hf-custom">
      <h4>${preset === 'custom' ? 'Custom (in use)' : 'Custom'}</h4>
      <div class="hf-grid">
        <span></span><span>Left page</span><span>Right page</span>
        <span>Header</span><select data-key="vh">${options(HF_TEXT, h.vh)}</select><select data-key="rh">${options(HF_TEXT, h.rh)}</select>
        <span>Footer</span><select data-key="vf">${options(HF_TEXT, h.vf)}</select><select data-key="rf">${options(HF_TEXT, h.rf)}</select>
        <span>Page number</span><select data-key="number">${options(HF_NUMBER, h.number)}</select><span></span>
      </div>
      <label><input type="checkbox" data-key="opening"${h.opening ? ' checked' : ''}${h.number === 'none' ? ' disabled' : ''}> Number chapter opening pages too</label>
    </div>` : '';
  container.innerHTML = `
    <div class="hf-pane">
      <p class="hint">${esc(HF_HINT)}</p>
      <div class="hf-cards">${cards}</div>
      <button type="button" class="hf-toggle">${custom ? 'Hide Custom Settings' : 'Create Custom'}</button>
      ${grid}
    </div>`;
  const redraw = () => renderHeaderPane(container, state);
  for (const card of container.querySelectorAll('.hf-card')) {
    card.addEventListener('click', () => {
      const p = HF_PRESETS.find((x) => x.id === card.dataset.preset);
      setHeader(Object.fromEntries(HF_KEYS.map((k) => [k, p[k]])));
      redraw();
    });
  }
  container.querySelector('.hf-toggle').addEventListener('click', () => {
    state.custom = !custom;
    redraw();
  });
  for (const input of container.querySelectorAll('.hf-custom [data-key]')) {
    input.addEventListener('change', () => {
      const next = { ...hfSettings(printPrefs(currentBook()).header) };
      next[input.dataset.key] = input.type === 'checkbox' ? input.checked : input.value;
      setHeader(next);
      redraw();
    });
  }
  return container;
}

/**
 * Fills the book settings' "Headers and footers" select: the presets,
 * then "Custom (see Styles › Header & Footer)", selected and disabled when
 * no preset matches. Choosing a preset sets it.
 */
export function fillHeaderSelect(select) {
  const preset = hfPresetOf(printPrefs(currentBook()).header);
  select.innerHTML = HF_PRESETS.map((p) => `<option value="${esc(p.id)}"${p.id === preset ? ' selected' : ''}>${esc(p.label)}</option>`).join('')
    + `<option value="custom" disabled${preset === 'custom' ? ' selected' : ''}>${esc(HF_CUSTOM_OPTION)}</option>`;
  select.onchange = () => {
    const p = HF_PRESETS.find((x) => x.id === select.value);
    if (p) setHeader(Object.fromEntries(HF_KEYS.map((k) => [k, p[k]])));
  };
  return select;
}

/** Opens the Header & Footer pane over the page. */
export function openHeaderFooter() {
  const { body } = openSheet('header-footer-sheet', 'Header & Footer');
  const pane = body.ownerDocument.createElement('div');
  pane.style.cssText = 'padding:20px 28px;max-width:1100px';
  body.append(pane);
  return renderHeaderPane(pane);
}
