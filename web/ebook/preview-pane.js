// The ebook preview's pane: the bar with the device menu, the "Aa" menu and
// the jump list; the stage with the drawn device; the page line with its
// buttons. It lives in the host's shadow root, so the page's own look and
// the book's stylesheet never meet. What the controls do comes from the
// preview (preview.js) as actions.
import { esc } from '../book/text.js';
import { DEVICES, PAGE_COLOURS, READER_FONTS, READER_SIZES, deviceGroups, nearestSize } from './devices.js';
import { PREVIEW_UI_CSS } from './preview-look.js';

/** Share of the screen's width on each side where a tap turns the page. */
export const TAP_EDGE = 0.22;

/** Horizontal travel in pixels beyond which a drag is a swipe. */
export const SWIPE_MIN = 40;

// The pane the window's keys act on, and its actions.
let current = null;

function screenHTML() {
  return `<div class="pv-frame" part="frame"><div class="pv-screen">
      <div class="pv-status"><span class="pv-clock">9:41</span><span class="pv-battery" aria-hidden="true"></span></div>
      <div class="pv-page"><div id="pvBook"></div></div>
      <div class="pv-foot"><span class="pv-foot-title"></span><span class="pv-foot-pct"></span></div>
    </div><i class="pv-camera" aria-hidden="true"></i><i class="pv-key left" aria-hidden="true"></i><i class="pv-key right" aria-hidden="true"></i></div>`;
}

const PANE_HTML = `<div class="pv">
  <div class="pv-bar">
    <button type="button" class="pv-device" aria-haspopup="menu" aria-expanded="false" title="Reading device">
      <span class="pv-device-label"></span><span class="pv-caret" aria-hidden="true">▼</span></button>
    <button type="button" class="pv-aa" aria-haspopup="menu" aria-expanded="false" title="Text size, font and page colour">Aa</button>
    <select class="pv-jump" aria-label="Jump to"></select>
  </div>
  <div class="pv-menu pv-devices" role="menu" aria-label="Reading device" hidden></div>
  <div class="pv-menu pv-reader" role="menu" aria-label="Text size, font and page colour" hidden></div>
  <div class="pv-stage">
    <div class="pv-fit">${screenHTML()}</div>
    <div class="pv-print" hidden></div>
  </div>
  <div class="pv-nav">
    <button type="button" class="pv-prev-el" aria-label="Previous chapter" title="Previous chapter">«</button>
    <button type="button" class="pv-prev" aria-label="Previous page" title="Previous page">‹</button>
    <div class="pv-line" role="status"></div>
    <button type="button" class="pv-next" aria-label="Next page" title="Next page">›</button>
    <button type="button" class="pv-next-el" aria-label="Next chapter" title="Next chapter">»</button>
  </div>
</div>`;


/**
 * Builds the pane into a host element's shadow root and returns its parts
 * by name (`root` is the element the book is laid out in).
 */
export function buildPane(host) {
  const shadow = host.shadowRoot || host.attachShadow({ mode: 'open' });
  shadow.innerHTML = `<style>${PREVIEW_UI_CSS}</style><style class="pv-book-css"></style>${PANE_HTML}`;
  const $ = (sel) => shadow.querySelector(sel);
  return {
    host,
    shadow,
    bookCSS: $('.pv-book-css'),
    device: $('.pv-device'),
    deviceLabel: $('.pv-device-label'),
    devices: $('.pv-devices'),
    aa: $('.pv-aa'),
    reader: $('.pv-reader'),
    jump: $('.pv-jump'),
    stage: $('.pv-stage'),
    fit: $('.pv-fit'),
    frame: $('.pv-frame'),
    screen: $('.pv-screen'),
    page: $('.pv-page'),
    root: $('#pvBook'),
    footTitle: $('.pv-foot-title'),
    footPct: $('.pv-foot-pct'),
    print: $('.pv-print'),
    nav: $('.pv-nav'),
    prev: $('.pv-prev'),
    next: $('.pv-next'),
    prevEl: $('.pv-prev-el'),
    nextEl: $('.pv-next-el'),
    line: $('.pv-line'),
  };
}

// ——— Events ———

/**
 * Wires the pane's controls to `actions` (see preview.js): the page and
 * chapter buttons, the jump list, the two menus, the screen (taps near its
 * edges, swipes, links) and the keys of the whole window.
 */
export function wirePane(u, actions) {
  current = { ui: u, actions };
  u.prev.addEventListener('click', () => actions.turnPage(-1));
  u.next.addEventListener('click', () => actions.turnPage(1));
  u.prevEl.addEventListener('click', () => actions.jumpElement(-1));
  u.nextEl.addEventListener('click', () => actions.jumpElement(1));
  u.jump.addEventListener('change', () => actions.turnToPart(Number(u.jump.value)));
  u.device.addEventListener('click', () => toggleMenu(u, u.devices, u.device, () => deviceMenuHTML(actions.settings())));
  u.aa.addEventListener('click', () => toggleMenu(u, u.reader, u.aa, () => readerMenuHTML(actions.settings())));
  u.devices.addEventListener('click', (e) => {
    const item = e.target.closest('[data-device]');
    if (!item) return;
    closeMenus(u);
    actions.showDevice(item.dataset.device);
  });
  u.reader.addEventListener('click', (e) => {
    const item = e.target.closest('[data-size],[data-font],[data-colour]');
    if (!item) return;
    if (item.dataset.size) actions.setReaderSize(Number(item.dataset.size));
    else if (item.dataset.font) actions.setReaderFont(item.dataset.font);
    else actions.setPageColour(item.dataset.colour);
    u.reader.innerHTML = readerMenuHTML(actions.settings());
  });
  u.shadow.addEventListener('pointerdown', (e) => {
    if (!e.target.closest('.pv-menu, .pv-device, .pv-aa')) closeMenus(u);
  });
  wireScreen(u, actions);
  installKeys(u.host.ownerDocument);
  if (typeof ResizeObserver === 'function') new ResizeObserver(() => actions.resized(u)).observe(u.stage);
}

function wireScreen(u, actions) {
  let down = null;
  let swiped = false;
  u.screen.addEventListener('pointerdown', (e) => {
    down = { x: e.clientX, y: e.clientY };
    swiped = false;
  });
  u.screen.addEventListener('pointerup', (e) => {
    if (!down) return;
    const dx = e.clientX - down.x;
    const dy = e.clientY - down.y;
    down = null;
    if (Math.abs(dx) > SWIPE_MIN && Math.abs(dx) > Math.abs(dy)) {
      swiped = true;
      actions.turnPage(dx < 0 ? 1 : -1);
    }
  });
  u.screen.addEventListener('pointercancel', () => { down = null; });
  u.screen.addEventListener('click', (e) => {
    const link = e.target.closest('a[href]');
    if (link) {
      // The page never navigates: book links turn to their page, others open outside.
      e.preventDefault();
      if (swiped) return;
      actions.followLink(link.getAttribute('href'));
      return;
    }
    if (swiped) {
      swiped = false;
      return;
    }
    if (e.target.closest('button')) return;
    const rect = u.screen.getBoundingClientRect();
    const at = (e.clientX - rect.left) / rect.width;
    if (at < TAP_EDGE) actions.turnPage(-1);
    else if (at > 1 - TAP_EDGE) actions.turnPage(1);
  });
}

const TEXT_INPUTS = /^(?:text|search|email|url|tel|password|number|date|datetime-local|month|time|week)$/i;
const WIDGETS = '[role=listbox],[role=menu],[role=menubar],[role=radiogroup],[role=slider],[role=spinbutton],[role=tablist],[role=tree],[role=grid],[role=combobox],[role=textbox]';

function deepActive(doc) {
  let el = doc.activeElement;
  while (el && el.shadowRoot && el.shadowRoot.activeElement) el = el.shadowRoot.activeElement;
  return el;
}

/** True when the focused element takes arrow keys itself: a text field, editable text or a widget. */
export function keysTaken(el) {
  if (!el || el.nodeType !== 1) return false;
  if (el.isContentEditable) return true;
  const tag = el.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (tag === 'INPUT') return TEXT_INPUTS.test(el.type || 'text') || el.type === 'range';
  return Boolean(el.closest(WIDGETS));
}

const KEYS = { ArrowLeft: -1, ArrowUp: -1, PageUp: -1, ArrowRight: 1, ArrowDown: 1, PageDown: 1 };
const keyed = new WeakSet();

function installKeys(doc) {
  if (keyed.has(doc)) return;
  keyed.add(doc);
  doc.addEventListener('pointerdown', (e) => {
    const u = current?.ui;
    if (u && !e.composedPath().includes(u.host)) closeMenus(u);
  });
  doc.addEventListener('keydown', (e) => {
    if (!current) return;
    const { ui: u, actions } = current;
    if (e.key === 'Escape' && !(u.devices.hidden && u.reader.hidden)) {
      e.preventDefault();
      e.stopPropagation();
      closeMenus(u);
      return;
    }
    const direction = KEYS[e.key];
    if (!direction || e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
    if (!actions.turnsByKeys(u) || !u.devices.hidden || !u.reader.hidden) return;
    if (keysTaken(deepActive(doc))) return;
    // Dialogs and sheets over the page keep their keys.
    if (doc.querySelector('.dialog-shade, .design-sheet, [aria-modal=true]')) return;
    e.preventDefault();
    actions.turnPage(direction);
  });
}

// ——— Menus ———

/** Closes the device and "Aa" menus. */
export function closeMenus(u) {
  if (!u) return;
  for (const [menu, button] of [[u.devices, u.device], [u.reader, u.aa]]) {
    menu.hidden = true;
    button.setAttribute('aria-expanded', 'false');
  }
}

function toggleMenu(u, menu, button, html) {
  const open = menu.hidden;
  closeMenus(u);
  if (!open) return;
  menu.innerHTML = html();
  menu.hidden = false;
  button.setAttribute('aria-expanded', 'true');
  menu.querySelector('[aria-checked=true]')?.focus();
}

function item(attr, value, label, checked, extra = '') {
  return `<button type="button" role="menuitemradio" ${attr}="${esc(value)}" aria-checked="${checked}"${extra}>${label}</button>`;
}

function deviceMenuHTML(settings) {
  const groups = deviceGroups().map((g) => `<h4>${esc(g.name)}</h4>${g.devices.map((d) => item('data-device', d.id, esc(d.label), d.id === settings.device)).join('')}`);
  const print = DEVICES.print;
  return `${groups.join('')}<hr>${item('data-device', print.id, esc(print.label), settings.device === print.id)}`;
}

function readerMenuHTML(settings) {
  const current = nearestSize(settings.size);
  const sizes = READER_SIZES.map((s, i) => item('data-size', s, 'A', s === current,
    ` class="pv-size" style="font-size:${(10 + i * 2.2).toFixed(1)}px" aria-label="Text size ${i + 1} of ${READER_SIZES.length}"`)).join('');
  const fonts = Object.entries(READER_FONTS).map(([key, f]) => item('data-font', key,
    `<span style="font-family:${f.stack ? esc(f.stack) : 'inherit'}">${esc(f.label)}</span>`, key === settings.font)).join('');
  const colours = Object.entries(PAGE_COLOURS).map(([key, c]) => item('data-colour', key,
    `<span class="pv-swatch" style="background:${c.background}"></span>${esc(c.label)}`, key === settings.colour)).join('');
  return `<h4>Text size</h4><div class="pv-row">${sizes}</div><h4>Font</h4>${fonts}<h4>Page colour</h4><div class="pv-row">${colours}</div>`;
}
