// The Print Settings pane: trim sizes as small sheets, margins by stepper
// or typed, text size and line spacing, chapter beginnings, numbering,
// picture colour and bleed, with the page count of a background layout and
// the fit tool. The rules that change settings are plain functions of a
// book, so they can be tested without the pane.
import { currentBook, keepBookForUndo, persist, recordBookChange } from '../book/seams.js';
import { esc } from '../book/text.js';
import { toast } from '../look/toast.js';
import { openSheet } from '../design/screen-look.js';
import { styleOfBook } from './book-style.js';
import { printGeometry } from './geometry.js';
import { printModel } from './model.js';
import {
  BLEED_3MM, MARGIN_MAX, bleedIn, bleedKind, lengthText, lineBreakingOf, marginMin, printPrefs, units,
} from './settings.js';
import { POPULAR_TRIMS, TRIMS, trimOf, trimShort, trimText } from './trims.js';
import { onPrintPageCount, printState, schedulePrint } from './preview.js';
import { fitPageCount, isFitting } from './page-count.js';

export const MARGIN_KEYS = Object.freeze(['inside', 'outside', 'top', 'bottom']);
const MARGIN_LABEL = { inside: 'Inside Margin', outside: 'Outside Margin', top: 'Top Margin', bottom: 'Bottom Margin' };

const round3 = (v) => Math.round(v * 1000) / 1000;
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
// Typed numbers: a comma is a decimal point too.
const typedNumber = (text) => {
  const s = String(text ?? '').trim().replace(',', '.');
  if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(s)) return null;
  return Number(s);
};
const unitLength = (unit) => (unit === 'mm' ? 1 / 25.4 : 1);

/**
 * Chooses a trim: sets it, removes the margin overrides and both
 * adjustments, and returns what the author is told ('' when nothing worth
 * saying changed).
 */
export function chooseTrim(book, id, style = styleOfBook(book)) {
  const p = printPrefs(book);
  const old = printGeometry(book, style).fontSize;
  const reset = MARGIN_KEYS.some((k) => p[k] !== undefined && p[k] !== null && p[k] !== '')
    || Number(p.fontAdj) !== 0 || Number(p.leadAdj) !== 0;
  p.trim = trimOf(id).id;
  for (const k of MARGIN_KEYS) delete p[k];
  p.fontAdj = 0;
  p.leadAdj = 0;
  const size = printGeometry(book, style).fontSize;
  if (size === old && !reset) return '';
  return `${trimText(trimOf(p.trim), units(book))}: text ${size} pt${size !== old ? ` (was ${old} pt)` : ''}, the usual size for this page${reset ? '; your margin and text adjustments were reset to suit it' : ''}. Text Adjustments changes it.`;
}

/** Moves a margin one step (0.125 in, or 1 mm) up (+1) or down (−1), within its limits. */
export function stepMargin(book, key, dir, style = styleOfBook(book)) {
  const p = printPrefs(book);
  const step = units(book) === 'mm' ? 1 / 25.4 : 0.125;
  const now = printGeometry(book, style).margins[key];
  p[key] = clamp(round3(now + dir * step), marginMin(key, book), MARGIN_MAX);
  return p[key];
}

/**
 * A margin typed in the author's unit: "" or "auto" removes the override,
 * a number is stored in inches within its limits. Returns {changed,
 * message}: the message says why a value was clamped. Other input changes
 * nothing.
 */
export function typeMargin(book, key, text) {
  const p = printPrefs(book);
  const unit = units(book);
  const raw = String(text ?? '').trim();
  if (!raw || raw.toLowerCase() === 'auto') {
    delete p[key];
    return { changed: true, message: '' };
  }
  const n = typedNumber(raw);
  if (n === null) return { changed: false, message: '' };
  const inches = n * unitLength(unit);
  const min = marginMin(key, book);
  let message = '';
  if (inches < min) {
    const reason = (key === 'top' || key === 'bottom') && min === 0.5
      ? 'the running heads or page numbers need that room' : 'KDP and IngramSpark need at least that';
    const shown = unit === 'mm' ? `${Math.round(min * 254) / 10} mm` : `${min} in`;
    message = `The ${key} margin can’t be less than ${shown}: ${reason}, so it’s set to that.`;
  } else if (inches > MARGIN_MAX) {
    message = `The ${key} margin can be at most ${unit === 'mm' ? '38 mm' : '1.5 in'}, so it’s set to that.`;
  }
  p[key] = round3(clamp(inches, min, MARGIN_MAX));
  return { changed: true, message };
}

/** Chooses a bleed region: "kdp", "3mm" or "custom". */
export function setBleedRegion(book, region) {
  const p = printPrefs(book);
  delete p.bleedCustom;
  if (region === 'kdp') delete p.bleedSize;
  else if (region === '3mm') p.bleedSize = BLEED_3MM;
  else if (region === 'custom') p.bleedCustom = true;
}

/**
 * A custom bleed typed in the author's unit. It is stored only when above
 * 0 and at most 0.5 in; otherwise nothing changes and the range message is
 * returned.
 */
export function typeBleed(book, text) {
  const p = printPrefs(book);
  const unit = units(book);
  const n = typedNumber(text);
  const inches = n === null ? NaN : n * unitLength(unit);
  if (!(inches > 0 && inches <= 0.5)) {
    return { changed: false, message: `A bleed between ${lengthText(0.01, unit)} and ${lengthText(0.5, unit)}, please.` };
  }
  p.bleedCustom = true;
  p.bleedSize = inches;
  return { changed: true, message: '' };
}

/**
 * A line spacing typed in points: the adjustment that comes nearest, by
 * bisection over −12 to 12. Returns the message when the nearest leading
 * is more than 0.06 pt away, '' otherwise, null when nothing was set.
 */
export function typeLeading(book, text, style = styleOfBook(book)) {
  const want = typedNumber(text);
  if (!(want > 0)) return null;
  const p = printPrefs(book);
  const at = (adj) => printGeometry({ ...book, print: { ...p, leadAdj: adj } }, style).leading;
  let lo = -12;
  let hi = 12;
  for (let i = 0; i < 40; i++) {
    const mid = (lo + hi) / 2;
    if (at(mid) < want) lo = mid;
    else hi = mid;
  }
  p.leadAdj = round3((lo + hi) / 2);
  const got = printGeometry(book, style).leading;
  return Math.abs(got - want) > 0.06 ? `The closest line spacing for this text size is ${Math.round(got * 100) / 100} pt.` : '';
}

/**
 * Whether the book prints anything to the page edge: a full-page picture
 * or heading picture with bleed extent, a picture background reaching the
 * bleed (a border's default is the safe area), or painted edges.
 */
export function hasFullBleed(book, style = styleOfBook(book)) {
  let model;
  try {
    model = printModel(book, style);
  } catch {
    return false;
  }
  if (model.edges) return true;
  if (model.elements.some((el) => (el.type === 'fullimage' && el.extent === 'bleed') || (el.picturePage && el.picturePageExtent === 'bleed'))) return true;
  return (model.backgrounds || []).some((b) => b.image && (b.extent || (b.kind === 'border' ? 'safe' : 'bleed')) === 'bleed');
}

/** The Bleed section's summary line. */
export function bleedSummary(book, style = styleOfBook(book), full = null) {
  const on = printPrefs(book).bleed === 'always' || (full ?? hasFullBleed(book, style));
  return on ? `Bleed included: ${lengthText(bleedIn(book), units(book))}, outside edges` : 'Full bleed not used in this book';
}

// --- the pane ---------------------------------------------------------

const CHAPTER_BEGIN = [
  ['first', 'First chapter begins on right side', 'First chapter begins on right side'],
  ['every', 'Every chapter begins on right side', 'Every chapter begins on right side'],
  ['any', 'Chapters begin on either side (no blank pages; for picture books)', 'Chapters begin on either side'],
];

// Held while the program runs: which sections are open, whether more trims show.
const paneState = { open: new Set(['text']), more: null, dragging: false };
let pane = null;

const STYLE = `
.pp-pane{max-width:720px;margin:0 auto;font-size:14px}
.pp-top{display:flex;justify-content:space-between;align-items:center;gap:10px;margin:4px 0 10px}
.pp-top [data-unit][aria-pressed=true]{background:#3b6fd8;color:#fff;border-color:#3b6fd8}
.pp-h{font-weight:600;margin:14px 0 6px}
.pp-trims{display:flex;flex-wrap:wrap;gap:8px;align-items:flex-end}
.pp-trim{display:flex;flex-direction:column;align-items:center;gap:4px;padding:6px 8px;border:1px solid #ccc;border-radius:6px;background:#fafafa;cursor:pointer;font:inherit;font-size:12px}
.pp-trim[aria-pressed=true]{border-color:#3b6fd8;box-shadow:0 0 0 2px rgba(59,111,216,.25)}
.pp-sheet{background:#fff;border:1px solid #888;box-shadow:1px 1px 0 #ddd}
.pp-group{margin:8px 0 2px;color:#666;font-size:12px}
.pp-margins{display:grid;grid-template-columns:repeat(4,1fr);gap:10px;border:1px solid #ddd;border-radius:8px;padding:10px;margin:12px 0 4px}
.pp-margin label{display:block;font-size:12px;color:#555;margin-bottom:3px}
.pp-step{display:flex;align-items:center;gap:2px}
.pp-step input{width:70px}
.pp-step button{padding:0 5px;line-height:1.1}
.pp-section{border-top:1px solid #e3e0d8}
.pp-sec-head{display:flex;align-items:baseline;gap:8px;width:100%;text-align:left;background:none;border:0;padding:10px 0;font:inherit;cursor:pointer}
.pp-sec-head b{min-width:150px}
.pp-sec-head span.pp-sum{color:#666;font-size:13px}
.pp-sec-body{padding:0 0 12px 22px}
.pp-row{display:flex;align-items:center;gap:8px;margin:6px 0;flex-wrap:wrap}
.pp-row input[type=range]{width:220px}
.pp-hint{color:#666;font-size:12px;margin:4px 0}
.pp-foot{display:flex;align-items:center;gap:10px;border-top:1px solid #ddd;margin-top:12px;padding-top:10px}
.pp-count{margin-left:auto;font-weight:600}
.pp-spin{display:inline-block;width:10px;height:10px;border:2px solid #bbb;border-top-color:#3b6fd8;border-radius:50%;animation:pp-spin 0.8s linear infinite;margin-right:6px;vertical-align:-1px}
@keyframes pp-spin{to{transform:rotate(360deg)}}
`;

function injectStyle(doc) {
  if (doc.getElementById('pp-style')) return;
  const el = doc.createElement('style');
  el.id = 'pp-style';
  el.textContent = STYLE;
  doc.head.append(el);
}

function sheetButton(t, current, unit) {
  const w = Math.round(t.w * 6.2);
  const h = Math.round(t.h * 6.2);
  const label = trimShort(t, unit) + (t.large ? ' LP' : '');
  return `<button type="button" class="pp-trim" data-trim="${esc(t.id)}" aria-pressed="${t.id === current}" title="${esc(trimText(t, unit))}">
    <span class="pp-sheet" style="width:${w}px;height:${h}px"></span><span>${esc(label)}</span></button>`;
}

const inputLength = (inches, unit) => (unit === 'mm' ? String(Math.round(inches * 254) / 10) : String(round3(inches)));

/** A collapsible section: a button with chevron, bold title and summary, and its body when open. */
export function ppSection(key, title, summary, inner) {
  const open = paneState.open.has(key);
  return `<div class="pp-section" data-section="${esc(key)}">
    <button type="button" class="pp-sec-head" data-toggle="${esc(key)}" aria-expanded="${open}"><span>${open ? '▾' : '▸'}</span><b>${esc(title)}</b><span class="pp-sum">${esc(summary)}</span></button>
    ${open ? `<div class="pp-sec-body">${inner}</div>` : ''}</div>`;
}

const radio = (name, value, label, current) => `<label><input type="radio" name="${esc(name)}" value="${esc(value)}"${value === current ? ' checked' : ''}> ${esc(label)}</label>`;

function bodyHTML(book) {
  const style = styleOfBook(book);
  const p = printPrefs(book);
  const unit = units(book);
  const geo = printGeometry(book, style);
  const current = geo.trim.id;
  if (paneState.more === null) paneState.more = !POPULAR_TRIMS.includes(current);
  const popular = POPULAR_TRIMS.map((id) => sheetButton(trimOf(id), current, unit)).join('');
  const more = paneState.more ? TRIMS.map((g) => {
    const rest = g.sizes.filter((s) => !POPULAR_TRIMS.includes(s.id));
    return rest.length ? `<div class="pp-group">${esc(g.group)}</div><div class="pp-trims">${rest.map((s) => sheetButton(trimOf(s.id), current, unit)).join('')}</div>` : '';
  }).join('') : '';
  const margins = MARGIN_KEYS.map((k) => {
    const shown = k === 'inside' ? inputLength(geo.margins.inside, unit)
      : (p[k] === undefined || p[k] === null || p[k] === '' ? '' : inputLength(Number(p[k]), unit));
    return `<div class="pp-margin"><label for="pp-m-${k}">${MARGIN_LABEL[k]}</label><div class="pp-step">
      <input id="pp-m-${k}" data-margin="${k}" value="${esc(shown)}"${k === 'inside' ? '' : ' placeholder="AUTO"'} inputmode="decimal">
      <span><button type="button" data-step="${k}" data-dir="1" aria-label="More">▴</button><button type="button" data-step="${k}" data-dir="-1" aria-label="Less">▾</button></span>
      <span>${unit}</span></div></div>`;
  }).join('');
  const lead1 = Math.round(geo.leading * 10) / 10;
  const text = ppSection('text', 'Text Adjustments', `${geo.fontSize} pt text on ${lead1} pt lines`, `
    <div class="pp-row"><label>Font Size <input type="range" min="-2" max="2" step="0.25" data-slider="fontAdj" value="${Number(p.fontAdj) || 0}"></label>
      <span class="pp-size">${geo.fontSize} pt</span><button type="button" data-reset="fontAdj" title="Reset to the recommended size">↺</button></div>
    <div class="pp-row"><label>Line Spacing <input type="range" min="-5" max="4" step="0.25" data-slider="leadAdj" value="${clamp(Number(p.leadAdj) || 0, -5, 4)}"></label>
      <input type="number" class="pp-lead" min="${geo.fontSize}" step="0.1" value="${lead1}" style="width:70px"> pt
      <button type="button" data-reset="leadAdj" title="Reset to the recommended line spacing">↺</button></div>
    <div class="pp-row">Line Breaking ${radio('lineBreaking', 'optimum', 'Optimum Fit', lineBreakingOf(book))} ${radio('lineBreaking', 'simple', 'Simple', lineBreakingOf(book))}</div>
    <p class="pp-hint">Optimum Fit weighs each paragraph as a whole for even spacing; Simple fills each line in turn.</p>`);
  const begin = CHAPTER_BEGIN.find((c) => c[0] === p.chapterBegin) || CHAPTER_BEGIN[0];
  const chapters = ppSection('begin', 'Chapter Begin', begin[2], CHAPTER_BEGIN.map(([v, label]) => `<div>${radio('chapterBegin', v, label, begin[0])}</div>`).join(''));
  const initial = p.pageNumbering === 'initial';
  const numbering = ppSection('numbering', 'Page Numbering', initial ? 'Start numbering at initial page' : 'Start numbering at first chapter', `
    <div class="pp-row">Start Numbering at ${radio('pageNumbering', 'initial', 'Initial Page', initial ? 'initial' : 'first-chapter')} ${radio('pageNumbering', 'first-chapter', 'First Chapter', initial ? 'initial' : 'first-chapter')}</div>`);
  const color = p.images === 'color';
  const images = ppSection('images', 'Images', color ? 'Include images in color' : 'Include images in black & white', `
    <div class="pp-row">Include Images in ${radio('images', 'bw', 'Black & White', color ? 'color' : 'bw')} ${radio('images', 'color', 'Color', color ? 'color' : 'bw')}</div>`);
  const kind = bleedKind(book);
  const full = hasFullBleed(book, style);
  const mmWords = unit === 'mm';
  const bleed = ppSection('bleed', 'Bleed', bleedSummary(book, style, full), `
    <div class="pp-row">Include Bleed ${radio('bleed', 'auto', 'Only if Necessary', p.bleed === 'always' ? 'always' : 'auto')} ${radio('bleed', 'always', 'Always', p.bleed === 'always' ? 'always' : 'auto')}</div>
    <p class="pp-hint">${full ? 'Full-bleed images in book, so bleed is included' : 'No full-bleed content in book'}</p>
    <div class="pp-row">Bleed Region
      ${radio('bleedRegion', 'kdp', mmWords ? '3.2 mm (KDP, IngramSpark, Lulu)' : '0.125 in (KDP, IngramSpark, Lulu)', kind)}
      ${radio('bleedRegion', '3mm', mmWords ? '3 mm (Bookvault)' : '0.118 in (Bookvault)', kind)}
      ${radio('bleedRegion', 'custom', 'Custom', kind)}
      ${kind === 'custom' ? `<input class="pp-bleed" inputmode="decimal" style="width:70px" value="${esc(inputLength(bleedIn(book), unit))}"> ${unit}` : ''}</div>
    <p class="pp-hint">Outside edges: top, bottom and the outer side of each page. Use your printer’s bleed: Bookvault and many UK and EU printers ask for 3 mm.</p>`);
  return `
    <div class="pp-h">Popular Trim Sizes</div>
    <div class="pp-trims">${popular}</div>
    <button type="button" class="pp-more">${paneState.more ? 'Fewer Options' : 'More Options…'}</button>
    ${more}
    <div class="pp-margins">${margins}</div>
    <p class="pp-hint">The running heads sit in the top margin and the page numbers in the bottom one (or top), so those margins can’t go below ${unit === 'mm' ? '13 mm' : '0.5 in'} while they’re on.</p>
    ${text}${chapters}${numbering}${images}${bleed}`;
}

/** Rebuilds the pane's body from the open book's settings. */
export function renderPrintSettings() {
  if (!livePane()) return;
  const book = currentBook();
  if (!book) return;
  const unit = units(book);
  for (const b of pane.root.querySelectorAll('[data-unit]')) b.setAttribute('aria-pressed', String(b.dataset.unit === unit));
  pane.main.innerHTML = bodyHTML(book);
  wire(pane.main, book);
}

/**
 * After every change: saves the book, re-renders the pane (not while a
 * slider is dragged), shows "Counting pages…" and schedules a layout.
 */
export function ppChanged(rerender = true) {
  try {
    persist();
  } catch {
    // Kept in the open book; the next save takes it.
  }
  if (rerender && !paneState.dragging) renderPrintSettings();
  countingNow();
  schedulePrint();
}

// One undoable change of the open book's print settings; changes of one
// control within a moment (a dragged slider) make one undo step.
function change(group, fn, rerender = true) {
  const book = currentBook();
  if (!book) return undefined;
  keepBookForUndo(`print-${group}`);
  const out = fn(book);
  recordBookChange();
  ppChanged(rerender);
  return out;
}

// The pane while its sheet is on the page; one closed by Escape lets go here.
function livePane() {
  if (pane && !pane.sheet.isConnected) pane.close();
  return pane;
}

function countingNow() {
  if (!livePane()) return;
  pane.count.innerHTML = '<span class="pp-spin" aria-hidden="true"></span>Counting pages…';
}

function showCount(n) {
  if (!livePane()) return;
  pane.count.textContent = `${n} pages`;
}

function wire(root, book) {
  const say = (m) => { if (m) toast(m); };
  for (const b of root.querySelectorAll('[data-trim]')) {
    b.addEventListener('click', () => say(change('trim', (bk) => chooseTrim(bk, b.dataset.trim))));
  }
  root.querySelector('.pp-more').addEventListener('click', () => {
    paneState.more = !paneState.more;
    renderPrintSettings();
  });
  for (const b of root.querySelectorAll('[data-step]')) {
    b.addEventListener('click', () => change(b.dataset.step, (bk) => stepMargin(bk, b.dataset.step, Number(b.dataset.dir))));
  }
  for (const input of root.querySelectorAll('[data-margin]')) {
    input.addEventListener('change', () => {
      const trial = structuredClone(printPrefs(book));
      const probe = typeMargin({ ...book, print: trial }, input.dataset.margin, input.value);
      if (!probe.changed) {
        renderPrintSettings();
        return;
      }
      change(input.dataset.margin, (bk) => typeMargin(bk, input.dataset.margin, input.value));
      say(probe.message);
    });
  }
  for (const r of root.querySelectorAll('[data-toggle]')) {
    r.addEventListener('click', () => {
      const k = r.dataset.toggle;
      if (paneState.open.has(k)) paneState.open.delete(k);
      else paneState.open.add(k);
      renderPrintSettings();
    });
  }
  for (const s of root.querySelectorAll('[data-slider]')) {
    s.addEventListener('input', () => {
      paneState.dragging = true;
      change(s.dataset.slider, (bk) => { printPrefs(bk)[s.dataset.slider] = Number(s.value); }, false);
      const size = root.querySelector('.pp-size');
      if (size) size.textContent = `${printGeometry(book, styleOfBook(book)).fontSize} pt`;
    });
    s.addEventListener('change', () => {
      paneState.dragging = false;
      renderPrintSettings();
    });
  }
  for (const b of root.querySelectorAll('[data-reset]')) {
    b.addEventListener('click', () => change(b.dataset.reset, (bk) => { printPrefs(bk)[b.dataset.reset] = 0; }));
  }
  const lead = root.querySelector('.pp-lead');
  lead?.addEventListener('change', () => {
    const trial = structuredClone(printPrefs(book));
    if (typeLeading({ ...book, print: trial }, lead.value) === null) return;
    say(change('leadAdj', (bk) => typeLeading(bk, lead.value)));
  });
  for (const r of root.querySelectorAll('input[type=radio]')) {
    r.addEventListener('change', () => {
      if (r.name === 'bleedRegion') change('bleed', (bk) => setBleedRegion(bk, r.value));
      else if (r.name === 'bleed') change('bleed', (bk) => { if (r.value === 'always') printPrefs(bk).bleed = 'always'; else delete printPrefs(bk).bleed; });
      else change(r.name, (bk) => { printPrefs(bk)[r.name] = r.value; });
    });
  }
  const bleed = root.querySelector('.pp-bleed');
  bleed?.addEventListener('change', () => {
    const trial = structuredClone(printPrefs(book));
    const probe = typeBleed({ ...book, print: trial }, bleed.value);
    if (!probe.changed) {
      toast(probe.message);
      return;
    }
    change('bleed', (bk) => typeBleed(bk, bleed.value));
  });
}

/** Closes the pane. */
export function closePrintSettings() {
  pane?.close();
}

/**
 * Opens the Print Settings pane over the page: the units switch, the
 * settings, the fit row and the page count. A layout starts when none
 * exists; Escape or Done closes.
 */
export function openPrintSettings() {
  const book = currentBook();
  if (!book) return null;
  if (pane) pane.close();
  const { sheet, body, close } = openSheet('print-settings-sheet', 'Print Settings');
  const doc = body.ownerDocument;
  injectStyle(doc);
  paneState.more = null;
  const root = doc.createElement('div');
  root.className = 'pp-pane';
  root.style.padding = '16px 28px';
  root.innerHTML = `
    <div class="pp-top"><span>Lengths in</span><span role="group" aria-label="Units">
      <button type="button" data-unit="in">in</button><button type="button" data-unit="mm">mm</button></span></div>
    <div class="pp-main"></div>
    <div class="pp-foot">
      <label>Fit to <input type="number" class="pp-aim" min="24" max="828" style="width:70px" value="${esc(String(printPrefs(book).aimPages || ''))}"> pages</label>
      <button type="button" class="pp-fit">Fit</button><span class="pp-fit-status pp-hint"></span>
      <span class="pp-count" aria-live="polite"></span></div>`;
  body.append(root);
  const stop = onPrintPageCount((n) => showCount(n));
  pane = {
    sheet, body, root, main: root.querySelector('.pp-main'), count: root.querySelector('.pp-count'),
    close: () => {
      stop();
      pane = null;
      close();
    },
  };
  for (const b of root.querySelectorAll('[data-unit]')) {
    b.addEventListener('click', () => change('units', (bk) => {
      if (b.dataset.unit === 'mm') printPrefs(bk).units = 'mm';
      else delete printPrefs(bk).units;
    }));
  }
  const status = root.querySelector('.pp-fit-status');
  root.querySelector('.pp-fit').addEventListener('click', async () => {
    if (isFitting()) return;
    await fitPageCount(root.querySelector('.pp-aim').value, { status: (s) => { status.textContent = s; } });
    renderPrintSettings();
  });
  renderPrintSettings();
  if (printState.printLayout) showCount(printState.printLayout.pages.length);
  else {
    countingNow();
    schedulePrint();
  }
  return sheet;
}
