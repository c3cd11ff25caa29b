// The print preview: the book as printed spreads, drawn from a real layout
// on two canvases, with navigation, a large proof view, and the reader's
// place kept across layouts and devices. Layouts are debounced, and a newer
// layout makes an older one's result be discarded.
import { currentBook, selectedIndex, persist } from '../book/seams.js';
import { displayTitle } from '../render/labels.js';
import { numbering } from '../render/numbers.js';
import { printReady, buildPrintLayout } from './print-ready.js';
import { printGeometry } from './geometry.js';
import { printPrefs } from './settings.js';
import { trimOf, trimText } from './trims.js';
import { hfSettings } from './headers.js';

/** Debounce of layouts after a change, in ms. */
export const PRINT_DELAY = 500;

/** Page-level print preview state. */
export const printState = {
  /** The current layout (with the model's pictures as `images`), or null. */
  printLayout: null,
  /** The model the layout was built from (each element with its `startPage`). */
  printModelCache: null,
  /** The spread shown: page 2s − 1 on the left, 2s on the right. */
  printSpread: 0,
  job: 0,
  timer: 0,
  /** A place {index, fraction} carried over from another device, or null. */
  carried: null,
  /** Set when a design was just chosen: show the first page of the element shown. */
  designChosen: false,
  /** Whether the print device is showing. */
  showing: false,
  dragging: false,
};

let ui = null;
const countListeners = new Set();

/** Calls `fn(n)` whenever a layout gives a page count; returns a function that stops it. */
export function onPrintPageCount(fn) {
  countListeners.add(fn);
  return () => countListeners.delete(fn);
}

/** Tells the page count to whoever shows it. */
export function showPageCount(n) {
  for (const fn of countListeners) fn(n);
}

/** The spread that shows page index i. */
export const spreadOf = (i) => Math.floor((i + 1) / 2);

/** The first and last page index of an element in a layout, or null. */
export function elementPages(layout, model, index) {
  const el = (model?.elements || []).find((e) => e.index === index);
  if (!el || !Number.isInteger(el.startPage)) return null;
  let last = el.startPage;
  layout.pages.forEach((p, i) => {
    if (p.el === index && i > last) last = i;
  });
  return { first: el.startPage, last };
}

// The element of a page: its own, or that of the nearest earlier page with one.
function elementOfPage(layout, i) {
  for (let k = Math.min(i, layout.pages.length - 1); k >= 0; k--) if (layout.pages[k].el >= 0) return layout.pages[k].el;
  return -1;
}

/** The place {index, fraction} of a page: its element and how far into the element's pages it is. */
export function placeOf(layout, model, pageIndex) {
  const index = elementOfPage(layout, pageIndex);
  const range = index >= 0 ? elementPages(layout, model, index) : null;
  if (!range) return null;
  return { index, fraction: (pageIndex - range.first + 0.5) / (range.last - range.first + 1) };
}

/** The page at a place in a layout, or -1 when its element is not in it. */
export function pageAtPlace(layout, model, place) {
  const range = place ? elementPages(layout, model, place.index) : null;
  if (!range) return -1;
  const count = range.last - range.first + 1;
  return range.first + Math.min(count - 1, Math.max(0, Math.floor(place.fraction * count)));
}

// The page shown: the right page, else the left.
function shownPage() {
  const L = printState.printLayout;
  if (!L) return -1;
  const right = 2 * printState.printSpread;
  return right < L.pages.length ? right : right - 1;
}

/** The place of the page shown, for carrying to another device; null without a layout. */
export function printPlace() {
  const L = printState.printLayout;
  return L ? placeOf(L, printState.printModelCache, shownPage()) : null;
}

/** Carries a place from another device to the next layout. */
export function carryPrintPlace(place) {
  printState.carried = place && Number.isInteger(place.index) ? { index: place.index, fraction: Number(place.fraction) || 0 } : null;
}

/** Marks that a design was just chosen, so the next layout opens on the element shown. */
export function printDesignChosen() {
  printState.designChosen = true;
}

/**
 * The spread to show in a new layout: after a design was chosen, the
 * first page of the element that was shown; else a carried place (unless
 * this is a jump to another element); else, for a jump, the selected
 * element's first page; else the same element at the same offset, or its
 * last page when it got shorter.
 */
export function chooseSpread({ layout, model, jump, selected, before, carried, designChosen }) {
  const n = layout.pages.length;
  if (designChosen && before) {
    const range = elementPages(layout, model, before.index);
    if (range) return spreadOf(range.first);
  }
  if (carried) {
    const page = pageAtPlace(layout, model, carried);
    if (page >= 0 && (!jump || carried.index === selected)) return spreadOf(page);
  }
  if (jump) {
    const range = elementPages(layout, model, selected);
    if (range) return spreadOf(range.first);
  }
  if (before) {
    const range = elementPages(layout, model, before.index);
    if (range) return spreadOf(Math.min(range.last, range.first + before.offset));
  }
  return Math.min(printState.printSpread, Math.floor(n / 2));
}

const STYLE = `
.pp{display:flex;flex-direction:column;align-items:center;gap:8px;height:100%;box-sizing:border-box;padding:8px}
.pp-bar{display:flex;gap:6px;align-items:center;flex-wrap:wrap;justify-content:center}
.pp-bar select{max-width:16em}
.pp-stage{display:flex;justify-content:center;align-items:flex-start;gap:0;flex:1;width:100%;cursor:zoom-in}
.pp-page{box-shadow:0 1px 4px rgba(0,0,0,.35);background:#fff}
.pp-page.pp-empty{box-shadow:none;background:transparent}
.pp-scrub{width:min(480px,90%)}
.pp-info{font-size:12px;opacity:.8;text-align:center}
.pp-proof{position:fixed;inset:0;z-index:1000;background:#3a3a3a;display:flex;flex-direction:column;align-items:center;justify-content:center;gap:10px;cursor:zoom-out}
.pp-proof .pp-spread{display:flex}
`;

function injectStyle(doc) {
  if (doc.getElementById('pp-style')) return;
  const el = doc.createElement('style');
  el.id = 'pp-style';
  el.textContent = STYLE;
  doc.head.append(el);
}

/**
 * Builds the print preview inside a container: the navigation bar, the
 * spread, the scrubber and the info line. Returns a function that removes
 * it. The preview draws only while `setPrintShowing(true)`.
 */
export function mountPrintPreview(container) {
  const doc = container.ownerDocument;
  injectStyle(doc);
  container.innerHTML = `
<div class="pp">
  <div class="pp-bar">
    <button type="button" class="pp-prev-el" title="Previous element">⇤</button>
    <button type="button" class="pp-prev" title="Previous spread">←</button>
    <select class="pp-jump" aria-label="Jump to"></select>
    <button type="button" class="pp-next" title="Next spread">→</button>
    <button type="button" class="pp-next-el" title="Next element">⇥</button>
  </div>
  <div class="pp-stage"><canvas class="pp-page pp-left"></canvas><canvas class="pp-page pp-right"></canvas></div>
  <input type="range" class="pp-scrub" min="0" max="0" value="0" aria-label="Spread">
  <div class="pp-info" role="status"></div>
</div>`;
  const q = (sel) => container.querySelector(sel);
  ui = {
    container,
    root: q('.pp'),
    stage: q('.pp-stage'),
    left: q('.pp-left'),
    right: q('.pp-right'),
    info: q('.pp-info'),
    scrub: q('.pp-scrub'),
    jump: q('.pp-jump'),
    prev: q('.pp-prev'),
    next: q('.pp-next'),
    prevEl: q('.pp-prev-el'),
    nextEl: q('.pp-next-el'),
    proof: null,
  };
  const u = ui;
  u.prev.addEventListener('click', () => moveSpread(-1));
  u.next.addEventListener('click', () => moveSpread(1));
  u.prevEl.addEventListener('click', () => printJumpElement(-1));
  u.nextEl.addEventListener('click', () => printJumpElement(1));
  u.jump.addEventListener('change', () => printJumpTo(Number(u.jump.value)));
  u.scrub.addEventListener('pointerdown', () => { printState.dragging = true; });
  u.scrub.addEventListener('pointerup', () => { printState.dragging = false; });
  u.scrub.addEventListener('input', () => {
    const s = Number(u.scrub.value);
    (globalThis.requestAnimationFrame || setTimeout)(() => {
      printState.printSpread = s;
      drawSpread();
    });
  });
  u.stage.addEventListener('click', () => toggleProof());
  const onKey = (e) => {
    if (!printState.showing || e.defaultPrevented) return;
    if (e.key === 'Escape' && ui?.proof) {
      toggleProof(false);
      e.preventDefault();
      return;
    }
    const t = e.target;
    if (t && (t.isContentEditable || /^(input|textarea|select)$/i.test(t.tagName || ''))) return;
    if (e.key === 'ArrowLeft') moveSpread(-1);
    else if (e.key === 'ArrowRight') moveSpread(1);
    else return;
    e.preventDefault();
  };
  doc.addEventListener('keydown', onKey);
  if (printState.printLayout) fillJumpList();
  return () => {
    doc.removeEventListener('keydown', onKey);
    toggleProof(false);
    if (ui === u) ui = null;
    container.innerHTML = '';
  };
}

/** Whether the print device is shown: the preview draws only then. */
export function setPrintShowing(on) {
  printState.showing = Boolean(on);
  if (on) {
    if (printState.printLayout) drawSpread();
    else renderPrint(false);
  } else toggleProof(false);
}

function setInfo(text) {
  if (ui) ui.info.textContent = text;
}

/** Moves one spread forward (1) or back (−1). */
export function moveSpread(d) {
  const L = printState.printLayout;
  if (!L) return;
  printState.printSpread = Math.max(0, Math.min(Math.floor(L.pages.length / 2), printState.printSpread + d));
  drawSpread();
}

/** Goes to the spread of an element's first page. */
export function printJumpTo(index) {
  const L = printState.printLayout;
  const range = L ? elementPages(L, printState.printModelCache, index) : null;
  if (!range) return;
  printState.printSpread = spreadOf(range.first);
  drawSpread();
}

/**
 * Moves to the next element start after the right page (direction 1) or
 * the last element start before the left page (−1).
 */
export function printJumpElement(direction) {
  const L = printState.printLayout;
  const M = printState.printModelCache;
  if (!L || !M) return;
  const s = printState.printSpread;
  const starts = M.elements.map((e) => e.startPage).filter(Number.isInteger).sort((a, b) => a - b);
  const target = direction > 0 ? starts.find((p) => p > 2 * s) : [...starts].reverse().find((p) => p < 2 * s - 1);
  if (target === undefined) return;
  printState.printSpread = spreadOf(target);
  drawSpread();
}

function titleOf(index) {
  const book = currentBook();
  const el = book?.elements?.[index];
  return el ? displayTitle(el, index, numbering(book), book) : '';
}

function fillJumpList() {
  if (!ui || !printState.printModelCache) return;
  const doc = ui.jump.ownerDocument;
  ui.jump.replaceChildren(...printState.printModelCache.elements.map((el) => {
    const o = doc.createElement('option');
    o.value = String(el.index);
    o.textContent = titleOf(el.index);
    return o;
  }));
}

/** The info line of a spread. */
export function spreadInfo(layout, spread, trim) {
  const n = layout.pages.length;
  const leftI = 2 * spread - 1;
  const rightI = 2 * spread;
  const shown = [leftI, rightI].filter((i) => i >= 0 && i < n);
  const el = elementOfPage(layout, rightI < n ? rightI : leftI);
  const labels = shown.map((i) => layout.pages[i].label);
  let text = `${el >= 0 ? titleOf(el) : ''} · ${labels.length > 1 ? `Pages ${labels[0]} and ${labels[1]}` : `Page ${labels[0] ?? ''}`}`;
  text += ` · ${n} pages in all`;
  const one = layout.pages.findIndex((p) => p.label === '1');
  if (one > 0) text += `, ${one} of them before page 1`;
  return `${text} · ${trim}`;
}

/** Draws the spread shown (only while the print device is shown). */
export function drawSpread() {
  const L = printState.printLayout;
  if (!ui || !printState.showing) return;
  if (!L) {
    blankSpread();
    return;
  }
  const n = L.pages.length;
  const last = Math.floor(n / 2);
  const s = Math.max(0, Math.min(last, printState.printSpread));
  printState.printSpread = s;
  const scale = spreadScale(L);
  const engine = globalThis.OmbryPrint;
  const side = (canvas, i) => {
    if (i >= 0 && i < n && engine?.drawPage) {
      canvas.classList.remove('pp-empty');
      engine.drawPage(canvas, L.pages[i], L, scale);
    } else emptyPage(canvas, L.W, L.H, scale);
  };
  side(ui.left, 2 * s - 1);
  side(ui.right, 2 * s);
  ui.info.textContent = spreadInfo(L, s, trimText(trimOf(printPrefs(currentBook()).trim)));
  const shownEl = elementOfPage(L, Math.min(2 * s, n - 1));
  if (shownEl >= 0) ui.jump.value = String(shownEl);
  ui.prev.disabled = s <= 0;
  ui.next.disabled = s >= last;
  ui.scrub.max = String(last);
  ui.scrub.hidden = last < 1;
  if (!printState.dragging) ui.scrub.value = String(s);
  if (ui.proof) drawProof();
}

function spreadScale(L) {
  const stageW = ui.stage.clientWidth || 800;
  const paneH = ui.container.clientHeight || 700;
  const availW = Math.max(200, stageW - 60);
  const availH = Math.max(200, paneH - 160);
  return Math.min(availW / (2 * L.W), availH / L.H);
}

function emptyPage(canvas, W, H, scale) {
  canvas.classList.add('pp-empty');
  canvas.width = 1;
  canvas.height = 1;
  canvas.style.width = `${W * scale}px`;
  canvas.style.height = `${H * scale}px`;
}

/** Shows two empty pages of the book's trim size (while there is no layout). */
export function blankSpread() {
  if (!ui) return;
  const t = trimOf(printPrefs(currentBook()).trim);
  const W = t.w * 72;
  const H = t.h * 72;
  const scale = spreadScale({ W, H });
  for (const c of [ui.left, ui.right]) {
    emptyPage(c, W, H, scale);
    c.classList.remove('pp-empty');
  }
}

/** Opens or closes the large proof view of the spread. */
export function toggleProof(on = !ui?.proof) {
  if (!ui) return;
  if (!on) {
    ui.proof?.remove();
    ui.proof = null;
    return;
  }
  if (ui.proof || !printState.printLayout) return;
  const doc = ui.container.ownerDocument;
  const proof = doc.createElement('div');
  proof.className = 'pp-proof';
  proof.innerHTML = '<div class="pp-spread"><canvas class="pp-page"></canvas><canvas class="pp-page"></canvas></div><button type="button" class="pp-back">Back to the Book (Esc)</button>';
  proof.addEventListener('click', () => toggleProof(false));
  doc.body.append(proof);
  ui.proof = proof;
  drawProof();
}

function drawProof() {
  const L = printState.printLayout;
  if (!ui?.proof || !L) return;
  const view = ui.container.ownerDocument.defaultView;
  const scale = Math.min(((view?.innerWidth || 1200) - 40) / (2 * L.W), ((view?.innerHeight || 900) - 70) / L.H);
  const [left, right] = ui.proof.querySelectorAll('canvas');
  const s = printState.printSpread;
  for (const [canvas, i] of [[left, 2 * s - 1], [right, 2 * s]]) {
    if (i >= 0 && i < L.pages.length) globalThis.OmbryPrint.drawPage(canvas, L.pages[i], L, scale);
    else emptyPage(canvas, L.W, L.H, scale);
  }
}

/**
 * Lays the book out again and shows it: the place shown (or carried from
 * another device) is kept; `jump` goes to the selected element instead.
 * A newer call discards this one's result.
 */
export async function renderPrint(jump = false) {
  const job = ++printState.job;
  const first = !printState.printLayout;
  setInfo(first ? 'Laying out pages… (the first time takes a few seconds)' : 'Laying out pages…');
  if (first) blankSpread();
  const carried = printState.carried;
  const L0 = printState.printLayout;
  let before = null;
  if (L0) {
    const i = shownPage();
    const index = elementOfPage(L0, i);
    const range = index >= 0 ? elementPages(L0, printState.printModelCache, index) : null;
    if (range) before = { index, offset: Math.max(0, i - range.first) };
  }
  try {
    const { model, layout } = await buildPrintLayout();
    // The faces are given to the page for drawing only now (a layout for a
    // PDF or a page count draws nothing).
    await globalThis.OmbryPrint?.facesForDrawing?.();
    if (job !== printState.job) return null;
    printState.printLayout = layout;
    printState.printModelCache = model;
    fillJumpList();
    const book = currentBook();
    if (book) book.printPageCount = layout.pages.length;
    printState.printSpread = chooseSpread({
      layout, model, jump, selected: selectedIndex(), before, carried, designChosen: printState.designChosen,
    });
    printState.carried = null;
    printState.designChosen = false;
    drawSpread();
    showPageCount(layout.pages.length);
    return layout;
  } catch (error) {
    if (job === printState.job) setInfo(`The print preview couldn’t be built. ${error?.message || error}`);
    return null;
  }
}

/** Lays the book out again 500 ms after the last call (every change that affects print calls it). */
export function schedulePrint(jump = false) {
  clearTimeout(printState.timer);
  printState.timer = setTimeout(() => {
    printState.timer = 0;
    renderPrint(jump);
  }, PRINT_DELAY);
}

/**
 * After a change of running heads: saves the book; when a layout exists
 * and its top margin is still the current one, only the running heads are
 * redrawn; otherwise the book is laid out again.
 */
export async function refreshHeaders() {
  persist();
  const L = printState.printLayout;
  const M = printState.printModelCache;
  const book = currentBook();
  if (L && M && book && Math.abs(M.margins.top - printGeometry(book).margins.top) < 1e-9) {
    const engine = await printReady();
    const header = hfSettings(printPrefs(book).header);
    M.header = header;
    if (engine.redecorate(L, header)) {
      drawSpread();
      return true;
    }
  }
  schedulePrint();
  return false;
}
