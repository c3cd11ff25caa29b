// The ebook preview: the book on a simulated reading device, laid out by the
// page's own column layout with the EPUB's HTML and stylesheet for the
// device's store. Only three parts are laid out at a time; the pages of the
// others are estimated until they are visited (preview-pages.js). Pages turn
// by buttons, taps near the screen's edges, keys and swipes, and the reader
// keeps their place whatever changes.
import { currentBook, selectedIndex, persist } from '../book/seams.js';
import { esc } from '../book/text.js';
import { base64ToBytes } from '../book/base64.js';
import { currentStyle } from '../render/style-seam.js';
import { buildCSS } from '../design/stylesheet.js';
import { ornamentImage } from '../design/ornaments.js';
import { measureHeadImages } from '../render/heading.js';
import { declareFontFaces } from '../fonts/catalogue.js';
import { trimOf, trimText } from '../print/trims.js';
import { inShell, invoke } from '../desk/shell.js';
import { toast } from '../look/toast.js';
import { emojiPack } from './emoji.js';
import {
  DEFAULT_DEVICE, DEVICES, PAGE_COLOURS, READER_FONTS, deviceOf, fitScale, frameSize, nearestSize, readerTextSize,
} from './devices.js';
import {
  PREVIEW_SCOPE, bookParts, describeParts, emojiAsPictures, hashPart, hasEmoji, layoutKey, partOutline, previewCSS,
  previewEmoji, renderOutline,
} from './preview-parts.js';
import {
  clampPage, columnPitch, hashText, jumpTarget, pageMemory, pageOfPlace, pagesOf, partAtPage, partKey, partOfIndex,
  placeAt, recomputeStarts, recordMeasure, windowAround, windowPages,
} from './preview-pages.js';
import { chooseTarget } from './preview-place.js';
import { PRINT_NOT_READY, printPreview } from './preview-print.js';
import { hyphenLanguage, softHyphens } from './preview-soft-hyphens.js';
import { loadHyphenator } from '../print/engine/hyphenate.js';
import {
  applyPatch, applyTextEdits, hyphenateNodes, hyphensAround, planPatch, planTarget, recheckHyphens, textEdits,
} from './preview-patch.js';
import { buildPane, wirePane } from './preview-pane.js';

export { DEVICES, hashText, pagesOf };
export { keysTaken } from './preview-pane.js';

/** Delay from a change to the preview laid out again. */
export const PREVIEW_DEBOUNCE = 60;

// The reader's choices, held for the page's life.
const settings = { device: DEFAULT_DEVICE, size: 1, font: 'original', colour: 'paper' };

// Page counts and rates, kept for the page's life across books and devices.
const memory = pageMemory();
const htmlMemo = new Map();

// The pagination state.
const pv = {
  parts: [],
  key: '',
  keyHash: '',
  lang: 'en',
  starts: [],
  count: 1,
  current: 0,
  win: null,
  held: null,
  carry: null,
  outline: false,
  render: null,
  shown: false,
  scale: 1,
  book: null,
};

let ui = null;
let focusOf = () => ({});
let pack = null;
let packLoading = null;
let headMeasure = null;
let fontsWait = false;
let pending = { timer: 0, jump: false };

/**
 * Says what the author is doing around the preview, for where it goes when
 * laid out: `fn()` returns {choosingDesigns, designPicked, feature,
 * featureExample, titleInfo, coverTab}.
 */
export function setPreviewFocus(fn) {
  focusOf = typeof fn === 'function' ? fn : () => ({});
}

/** The reader's current choices: device, size, font and colour. */
export function readerSettings() {
  return { ...settings };
}

// ——— The pane ———

/**
 * Builds the preview into a host element (the editor's preview pane), in
 * its shadow root so that the page's own look and the book's stylesheet
 * never meet. Building into the same host again does nothing.
 */
export function attachPreview(host) {
  if (!host) return null;
  if (ui && ui.host === host && host.isConnected) return ui;
  declareFontFaces(host.ownerDocument);
  ui = buildPane(host);
  pv.key = '';
  pv.parts = [];
  pv.win = null;
  pv.shown = false;
  wirePane(ui, ACTIONS);
  showDeviceLabel();
  return ui;
}

// What the pane's controls do.
const ACTIONS = {
  turnPage: (direction) => turnPage(direction),
  jumpElement: (direction) => jumpElement(direction),
  turnToPart: (k) => {
    if (Number.isInteger(k) && pv.parts[k]) turnTo(pv.starts[k]);
  },
  showDevice: (id) => showDevice(id),
  setReaderSize: (size) => setReaderSize(size),
  setReaderFont: (font) => setReaderFont(font),
  setPageColour: (colour) => setPageColour(colour),
  followLink: (href) => {
    if (!href.startsWith('#')) {
      openLink(href);
      return;
    }
    let id = href.slice(1);
    try {
      id = decodeURIComponent(id);
    } catch {
      // Not percent-encoded after all: the id as written.
    }
    followAnchor(id);
  },
  settings: () => ({ ...settings }),
  // Keys turn pages while this pane shows an ebook device with a book.
  turnsByKeys: (u) => ui === u && u.host.isConnected && pv.parts.length > 0 && deviceOf(settings.device).frame !== 'print',
  resized: (u) => {
    if (ui !== u) return;
    fitDevice();
    // A pane that had no layout when the window was mounted measures now.
    if (pv.win && !pv.win.measured && laidOut()) {
      holdPlace();
      pv.win = null;
      paginate(false);
    }
  },
};

/** The pane's shadow root, or null (for tests and the screenshots). */
export function previewRoot() {
  return ui ? ui.shadow : null;
}

function laidOut() {
  return Boolean(ui && ui.root.isConnected && ui.root.getClientRects().length && ui.root.clientHeight > 0);
}

// ——— Building ———

/**
 * Lays the preview out again later (60 ms after the last call), turning to
 * the selected element when any of the calls asked to jump.
 */
export function schedulePreview(jump = false) {
  pending.jump = pending.jump || jump;
  clearTimeout(pending.timer);
  pending.timer = setTimeout(() => {
    const j = pending.jump;
    pending = { timer: 0, jump: false };
    try {
      renderPreview(j);
    } catch {
      // The preview stays as it was; the editor goes on.
    }
  }, PREVIEW_DEBOUNCE);
}

/**
 * Builds the preview for the open book: the parts and the stylesheet for
 * the device's store, rebuilt when the layout key or any part's HTML
 * changed, then paginates. With the print device, hands over to the print
 * preview. Returns true when a page is shown.
 */
export function renderPreview(jumpToSelected = false) {
  if (!ui) return false;
  const book = currentBook();
  const device = deviceOf(settings.device);
  showDeviceLabel();
  if (device.frame === 'print') {
    showPrint(jumpToSelected);
    return false;
  }
  showEbook();
  if (!book) {
    clearPreview();
    return false;
  }
  if (pv.book !== (book.id ?? book)) {
    // Another book (a new copy of the same book keeps the place).
    pv.book = book.id ?? book;
    pv.held = null;
    pv.shown = false;
    pv.parts = [];
    pv.win = null;
  }
  const style = currentStyle();
  const colour = PAGE_COLOURS[settings.colour] || PAGE_COLOURS.paper;
  let css = '';
  try {
    css = previewCSS(buildCSS(style, book.opts || {}, PREVIEW_SCOPE, device.platform));
  } catch {
    // A design the stylesheet cannot read shows the text plain.
  }
  const emoji = emojiAsPictures(device.platform) && Boolean(pack);
  const key = layoutKey({ css, size: settings.size, font: settings.font, colour: settings.colour, device: device.id, emoji });
  const keyHash = key === pv.key ? pv.keyHash : hashText(key);
  const render = { style, platform: device.platform, ornament: ornamentImage(style, colour.ink) };
  if (!pv.parts.length) {
    // A book shown for the first time: its first page comes before the
    // whole book is rendered, which follows straight after.
    firstPage(book, render, { key, keyHash, css, device, colour }, jumpToSelected);
    return pv.parts.length > 0;
  }
  const parts = bookParts(book, render);
  // New HTML is hashed after the page is drawn (the parts laid out now are
  // hashed when they are measured).
  describeParts(parts, htmlMemo, { lazy: true });
  for (const part of parts) part.key = part.hash ? partKey(keyHash, part.hash) : null;
  const sameList = parts.length === pv.parts.length && parts.every((p, k) => p.id === pv.parts[k].id);
  if (key === pv.key && sameList && pv.lang === String(book.language || 'en') && windowUnchanged(parts)) {
    // Nothing laid out changed (the whole book after a first page, or an
    // edit elsewhere): the laid-out parts stay, and so does the page,
    // unless a place is held (coming back from print) or a jump is asked.
    adoptParts(parts);
    if (jumpToSelected || pv.held) paginate(jumpToSelected);
    measurePicturesLater(book);
    return true;
  }
  if (key === pv.key && sameList && pv.lang === String(book.language || 'en') && !jumpToSelected && !pv.held && patchWindow(parts)) {
    measurePicturesLater(book);
    return true;
  }
  pv.outline = false;
  // Edits keep the reader where they were; a jump goes elsewhere anyway.
  if (!jumpToSelected) holdPlace();
  pv.parts = parts;
  pv.key = key;
  pv.keyHash = keyHash;
  pv.win = null;
  pv.lang = String(book.language || 'en');
  ui.bookCSS.textContent = css;
  applyDevice(device, colour);
  fillJumpList();
  paginate(jumpToSelected);
  hashLater();
  measurePicturesLater(book);
  return pv.parts.length > 0;
}

// The first page of a book: the outline of its parts, only the parts
// around the page to show rendered, their neighbours estimated from their
// own markup; the whole book is rendered in the next task.
function firstPage(book, render, { key, keyHash, css, device, colour }, jump) {
  const outline = partOutline(book, render);
  pv.render = render;
  pv.parts = outline;
  pv.key = key;
  pv.keyHash = keyHash;
  pv.win = null;
  pv.outline = outline.length > 0;
  pv.lang = String(book.language || 'en');
  ui.bookCSS.textContent = css;
  applyDevice(device, colour);
  fillJumpList();
  if (!outline.length) {
    clearPreview();
    return;
  }
  const target = targetPlace(jump);
  const { lo, hi } = windowAround(partOfIndex(outline, target.index), outline.length);
  renderOutline(book, outline, lo, hi, render);
  for (let k = lo; k <= hi; k++) {
    const part = outline[k];
    part.hash = hashText(part.html);
    htmlMemo.set(part.id, { html: part.html, hash: part.hash, chars: part.chars });
    part.key = partKey(keyHash, part.hash);
  }
  for (const part of outline) if (!part.key) part.key = null;
  place(target);
  measurePicturesLater(book);
  // After the first page is on screen (a hidden window draws no frames:
  // the timer alone then starts it).
  let started = false;
  const whole = () => {
    if (started || pv.parts !== outline || !ui) return;
    started = true;
    try {
      renderPreview(false);
    } catch {
      // The outline stays; the next change renders the book.
    }
  };
  requestAnimationFrame(() => setTimeout(whole, 0));
  setTimeout(whole, 100);
}

// The print hyphenator by preview language, once loaded (null: none).
const hyphenators = new Map();

function hyphenatorNow(lang) {
  const language = hyphenLanguage(lang);
  if (hyphenators.has(language)) return { h: hyphenators.get(language) };
  hyphenators.set(language, undefined);
  Promise.resolve(loadHyphenator(language)).then((h) => hyphenators.set(language, h || null), () => hyphenators.set(language, null));
  return null;
}

/**
 * An edit inside the parts laid out: the blocks that changed are put into
 * the page in place (soft hyphens and pictures as a full layout has them),
 * the window measured again and the reader kept on their page. False when
 * the change can't be made in place; nothing was changed then.
 */
function patchWindow(parts) {
  const win = pv.win;
  if (!ui || !win || !win.measured || !laidOut()) return false;
  const sections = [...ui.root.children].filter((el) => el.tagName === 'SECTION');
  if (sections.length !== win.hi - win.lo + 1) return false;
  const hyph = hyphenatorNow(pv.lang);
  if (!hyph || hyph.h === undefined) return false;
  const pictures = emojiAsPictures(deviceOf(settings.device).platform);
  const doc = ui.root.ownerDocument;
  const changes = [];
  for (let k = win.lo; k <= win.hi; k++) {
    const before = pv.parts[k].html;
    const after = parts[k].html;
    if (after === before) continue;
    if (after === null || before === null || (pictures && (hasEmoji(after) || hasEmoji(before)))) return false;
    const plan = planPatch(before, after, doc);
    const target = plan && planTarget(sections[k - win.lo], plan);
    if (!target) return false;
    changes.push({ target, plan });
  }
  holdPlace();
  const caps = currentBook()?.opts?.hyphenateCaps !== false;
  // Styles are read while the layout is still clean; see textEdits and hyphensAround.
  for (const change of changes) {
    change.edits = textEdits(change.target, change.plan, hyph.h, caps);
    if (!change.edits) change.around = hyphensAround(change.target, change.plan);
  }
  const checks = [];
  for (const { target, plan, around, edits } of changes) {
    if (edits) {
      applyTextEdits(edits);
      continue;
    }
    const nodes = applyPatch(target, plan, screenPictures(plan.html));
    for (const node of nodes) {
      if (node.nodeType !== 1) continue;
      for (const img of node.matches('img.ornament') ? [node] : node.querySelectorAll('img.ornament')) img.style.filter = 'none';
    }
    checks.push(hyphenateNodes(nodes, hyph.h, caps, around));
  }
  for (let k = win.lo; k <= win.hi; k++) {
    const part = parts[k];
    part.key = part.html === pv.parts[k].html ? pv.parts[k].key : partKey(pv.keyHash, hashPart(part, htmlMemo));
  }
  pv.parts = parts;
  pv.outline = false;
  measureWindow();
  // A style guessed wrong puts its text right, and the window is measured again.
  let rechecked = false;
  for (const check of checks) rechecked = recheckHyphens(check, hyph.h, caps) || rechecked;
  if (rechecked) measureWindow();
  watchPictures(win);
  paginate(false);
  fillJumpList();
  hashLater();
  return true;
}

function windowUnchanged(parts) {
  const win = pv.win;
  if (!win) return false;
  for (let k = win.lo; k <= win.hi; k++) if (parts[k].html !== pv.parts[k].html) return false;
  return true;
}

// Takes new parts over while the laid-out ones stay as they are, keeping
// the page shown within its part.
function adoptParts(parts) {
  const at = partAtPage(pv.starts, pv.current);
  const offset = pv.current - pv.starts[at];
  const win = pv.win;
  if (win) for (let k = win.lo; k <= win.hi; k++) parts[k].key = pv.parts[k].key;
  pv.parts = parts;
  pv.outline = false;
  recompute();
  if (pv.shown) turnTo(pv.starts[at] + offset);
  fillJumpList();
  hashLater();
}

// Hashes the parts described lazily, a slice at a time, then looks their
// counts up among those measured before.
function hashLater() {
  const parts = pv.parts;
  if (!parts.some((p) => !p.key)) return;
  let k = 0;
  const slice = () => {
    if (pv.parts !== parts) return;
    const end = performance.now() + 12;
    let found = false;
    for (; k < parts.length && performance.now() < end; k++) {
      if (parts[k].key || parts[k].html === null) continue;
      parts[k].key = partKey(pv.keyHash, hashPart(parts[k], htmlMemo));
      found = found || memory.measured.has(parts[k].key);
    }
    if (found) {
      // Earlier parts may start elsewhere now: the page shown stays the same.
      const at = partAtPage(pv.starts, pv.current);
      const offset = pv.current - pv.starts[at];
      recompute();
      if (pv.shown) turnTo(pv.starts[at] + offset);
    }
    if (k < parts.length) setTimeout(slice, 0);
  };
  setTimeout(slice, 0);
}

function applyDevice(device, colour) {
  const root = ui.root;
  root.lang = pv.lang;
  root.style.setProperty('--reader-size', `${readerTextSize(device, settings.size)}em`);
  const font = READER_FONTS[settings.font] || READER_FONTS.original;
  root.classList.toggle('pv-font', Boolean(font.stack));
  if (font.stack) root.style.setProperty('--pv-font', font.stack);
  else root.style.removeProperty('--pv-font');
  ui.screen.className = `pv-screen pv-${Object.hasOwn(PAGE_COLOURS, settings.colour) ? settings.colour : 'paper'}`;
  const frame = ui.frame;
  frame.className = [
    'pv-frame', `frame-${device.frame}`, `dev-${device.id}`, device.eink && 'e-ink', device.pocket && 'pocket',
    device.camera && `camera-${device.camera}`, device.buttons && `buttons-${device.buttons}`, device.rim && 'has-rim',
    lightBody(device.body) && 'light',
  ].filter(Boolean).join(' ');
  const [fw, fh] = frameSize(device);
  const [sw, sh] = device.screen;
  const [bt, , , bl] = device.bezel;
  Object.assign(frame.style, { width: `${fw}px`, height: `${fh}px`, borderRadius: `${device.radius}px` });
  frame.style.setProperty('--body', device.body || '#222');
  frame.style.setProperty('--rim', device.rim || 'transparent');
  frame.style.setProperty('--radius', `${device.radius}px`);
  frame.style.setProperty('--bezel-top', `${bt}px`);
  Object.assign(ui.screen.style, { left: `${bl}px`, top: `${bt}px`, width: `${sw}px`, height: `${sh}px` });
  const [pt, pr, pb, pl] = device.pad;
  Object.assign(ui.page.style, { top: `${pt}px`, right: `${pr}px`, bottom: `${pb}px`, left: `${pl}px` });
  // The gap keeps the neighbouring pages outside the screen.
  root.style.columnGap = `${pl + pr}px`;
  root.style.columnWidth = `${pageWidth(device)}px`;
  fitDevice();
}

function lightBody(colour) {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(colour || '');
  return m ? (parseInt(m[1], 16) + parseInt(m[2], 16) + parseInt(m[3], 16)) / 3 > 160 : false;
}

function pageWidth(device) {
  return device.screen[0] - device.pad[1] - device.pad[3];
}

function clearPreview() {
  pv.parts = [];
  pv.key = '';
  pv.win = null;
  pv.starts = [];
  pv.count = 1;
  pv.current = 0;
  ui.root.innerHTML = '';
  ui.root.style.transform = '';
  ui.jump.innerHTML = '';
  updateNav();
}

/**
 * Fits the device drawing into the stage: scaled by max(0.45, min(2.4,
 * (stage width − 56) ÷ frame width, (stage height − 64) ÷ frame height)),
 * pocket devices as if at least 360 × 485.
 */
export function fitDevice() {
  if (!ui) return 1;
  const device = deviceOf(settings.device);
  if (device.frame === 'print') return 1;
  const k = fitScale(ui.stage.clientWidth, ui.stage.clientHeight, device);
  const [fw, fh] = frameSize(device);
  ui.frame.style.transform = `scale(${k})`;
  ui.fit.style.width = `${fw * k}px`;
  ui.fit.style.height = `${fh * k}px`;
  pv.scale = k;
  return k;
}

// ——— Paginating ———

function countOf(k) {
  const win = pv.win;
  if (win && k >= win.lo && k <= win.hi && win.pages[k - win.lo] > 0) return win.pages[k - win.lo];
  return pagesOf(pv.parts[k], memory, pv.key);
}

function recompute() {
  const win = pv.win;
  const own = win ? (k) => (k >= win.lo && k <= win.hi ? win.pages[k - win.lo] : undefined) : undefined;
  const { starts, count } = recomputeStarts(pv.parts, memory, pv.key, own);
  pv.starts = starts;
  pv.count = count;
}

/** The place of the page shown: {element index (−1 for the cover), fraction}, or null. */
export function readingPlace() {
  if (!pv.shown || !pv.parts.length) return null;
  return placeAt(pv.current, pv.parts, pv.starts, countOf);
}

// Keeps the place before something lays the preview out again; the first
// hold wins until a pagination uses it.
function holdPlace() {
  if (!pv.held) pv.held = readingPlace();
}

/**
 * Chooses where to go (see chooseTarget), lays out the parts around it and
 * turns there: the held place, the selected element when asked to jump, or
 * the place shown before.
 */
export function paginate(jumpToSelected = false) {
  if (!ui) return;
  if (!pv.parts.length) {
    clearPreview();
    return;
  }
  place(targetPlace(jumpToSelected));
}

// Where paginating goes: the held place (used up), the selected element
// when asked to jump, or the place shown before; the first part at worst.
function targetPlace(jump) {
  const book = currentBook() || { elements: [] };
  const before = readingPlace();
  const held = pv.held;
  pv.held = null;
  return chooseTarget({
    held, before, jump, focus: safeFocus(), selected: selectedIndex(), elements: book.elements || [], parts: pv.parts,
  }) || { index: pv.parts[0].index, fraction: 0 };
}

// Lays out the parts around a place and turns to it; once the fonts have
// loaded, again.
function place(target) {
  const k = partOfIndex(pv.parts, target.index);
  const fraction = pv.parts[k].index === target.index ? target.fraction : 0;
  if (!pv.win || k < pv.win.lo || k > pv.win.hi) mountWindow(k);
  else recompute();
  turnTo(pageOfPlace(fraction, pv.starts[k], countOf(k)));
  if (globalThis.document?.fonts?.status === 'loading') afterFonts();
}

// Lays the pages out again once the fonts being loaded are there. The
// status is checked again on a timer: some engines resolve `ready` while
// still loading, and answering that at once would lay out without end.
function afterFonts() {
  if (fontsWait) return;
  fontsWait = true;
  const check = () => {
    if (document.fonts.status === 'loading') {
      setTimeout(check, 100);
      return;
    }
    fontsWait = false;
    if (!ui || !pv.parts.length || deviceOf(settings.device).frame === 'print') return;
    holdPlace();
    pv.win = null;
    paginate(false);
  };
  document.fonts.ready.then(() => setTimeout(check, 0), () => setTimeout(check, 100));
}

function safeFocus() {
  try {
    return focusOf() || {};
  } catch {
    return {};
  }
}

/**
 * Lays out parts k − 1 to k + 1 with an end marker after them: ornaments
 * without filters, emoji as the store's pictures on the readers that need
 * them, soft hyphens from the print hyphenator; then measures them.
 */
export function mountWindow(k) {
  if (!ui || !pv.parts.length) return;
  const device = deviceOf(settings.device);
  const { lo, hi } = windowAround(k, pv.parts.length);
  if (pv.parts.slice(lo, hi + 1).some((p) => p.html === null)) {
    // Turned past the first page before the whole book was rendered.
    renderOutline(currentBook(), pv.parts, lo, hi, pv.render);
  }
  for (let i = lo; i <= hi; i++) {
    const part = pv.parts[i];
    if (!part.key) part.key = partKey(pv.keyHash, hashPart(part, htmlMemo));
  }
  const pictures = emojiAsPictures(device.platform);
  let html = '';
  for (let i = lo; i <= hi; i++) {
    const part = pv.parts[i].html;
    if (pictures && hasEmoji(part)) {
      if (pack) html += previewEmoji(part, pack);
      else {
        loadEmoji();
        html += part;
      }
    } else html += part;
  }
  const root = ui.root;
  root.style.transform = '';
  root.innerHTML = `${screenPictures(html)}<div class="pv-end"></div>`;
  for (const img of root.querySelectorAll('img.ornament')) img.style.filter = 'none';
  const book = currentBook();
  // Ready for edits made in place later.
  hyphenatorNow(pv.lang);
  softHyphens(root, {
    lang: pv.lang,
    caps: book?.opts?.hyphenateCaps !== false,
    redraw: () => {
      if (!ui || deviceOf(settings.device).frame === 'print' || !pv.parts.length) return;
      holdPlace();
      pv.win = null;
      paginate(false);
    },
  });
  pv.win = { lo, hi, local: [], pages: [], count: 1, pitch: 1, measured: false };
  measureWindow();
  watchPictures(pv.win);
}

// Large pictures are handed to the layout as object addresses: parsing
// megabytes of data URL text on every page turn that lays out a chapter
// would cost more than the layout itself. One address per picture for the
// page's life (the oldest let go beyond 200).
const pictureURLs = new Map();
const PICTURE_AT = 'src="data:image/';
const BIG = 4096;

function screenPictures(html) {
  if (typeof URL.createObjectURL !== 'function') return html;
  let at = html.indexOf(PICTURE_AT);
  if (at < 0) return html;
  let out = '';
  let from = 0;
  while (at >= 0) {
    const start = at + 5;
    const end = html.indexOf('"', start);
    if (end < 0) break;
    if (end - start > BIG) {
      const url = pictureURL(html.slice(start, end));
      if (url) {
        out += `${html.slice(from, start)}${url}`;
        from = end;
      }
    }
    at = html.indexOf(PICTURE_AT, end);
  }
  return from ? out + html.slice(from) : html;
}

function pictureURL(src) {
  let url = pictureURLs.get(src);
  if (url) return url;
  const m = /^data:(image\/[a-z0-9.+-]+);base64,/.exec(src);
  if (!m) return null;
  const bytes = base64ToBytes(src.slice(m[0].length));
  if (!bytes || !bytes.length) return null;
  url = URL.createObjectURL(new Blob([bytes], { type: m[1] }));
  pictureURLs.set(src, url);
  if (pictureURLs.size > 200) {
    const [oldest, address] = pictureURLs.entries().next().value;
    pictureURLs.delete(oldest);
    URL.revokeObjectURL(address);
  }
  return url;
}

// Measures the laid-out window: the column pitch from the end marker, each
// section's first column and page count. Counts are kept for the page's
// life only when the fonts had settled.
function measureWindow() {
  const win = pv.win;
  const device = deviceOf(settings.device);
  const width = pageWidth(device);
  const gap = device.pad[1] + device.pad[3];
  if (!laidOut()) {
    // A hidden pane has no layout: estimate, and measure once it shows.
    let at = 0;
    win.pages = [];
    win.local = [];
    for (let i = win.lo; i <= win.hi; i++) {
      win.local.push(at);
      const n = pagesOf(pv.parts[i], memory, pv.key);
      win.pages.push(n);
      at += n;
    }
    win.count = at;
    win.pitch = width + gap;
    win.measured = false;
    recompute();
    return;
  }
  const root = ui.root;
  const base = root.getBoundingClientRect().left;
  const scale = pv.scale || 1;
  const x = (el) => (el.getBoundingClientRect().left - base) / scale;
  const sections = [...root.children].filter((el) => el.tagName === 'SECTION');
  const endX = x(root.lastElementChild);
  const pitch = columnPitch(endX, width, gap);
  const { local, count, pages } = windowPages(sections.map(x), endX, pitch);
  Object.assign(win, { local, count, pages, pitch, measured: true });
  if (globalThis.document?.fonts?.status !== 'loading') {
    for (let i = win.lo; i <= win.hi; i++) recordMeasure(memory, pv.key, pv.parts[i], pages[i - win.lo]);
  }
  recompute();
}

// Pictures that are still loading change the layout: measure again when
// they have, keeping the reader's place.
function watchPictures(win) {
  const waiting = [...ui.root.querySelectorAll('img')].filter((img) => !img.complete);
  if (!waiting.length) return;
  let timer = 0;
  const again = () => {
    clearTimeout(timer);
    timer = setTimeout(() => {
      if (pv.win !== win || !ui) return;
      const place = readingPlace();
      measureWindow();
      if (place) {
        const k = partOfIndex(pv.parts, place.index);
        turnTo(pageOfPlace(place.fraction, pv.starts[k], countOf(k)));
      }
    }, 30);
  };
  for (const img of waiting) {
    img.addEventListener('load', again, { once: true });
    img.addEventListener('error', again, { once: true });
  }
}

/**
 * Turns to a page (from 0): clamped to the book; when asked to remeasure,
 * or when the page's part is not laid out, lays out the parts around it
 * and keeps the offset within the part's measured count. Then the page
 * line, buttons and jump list follow.
 */
export function turnTo(page, remeasure = false) {
  if (!ui || !pv.parts.length) return;
  let p = clampPage(page, pv.count);
  const k = partAtPage(pv.starts, p);
  let offset = p - pv.starts[k];
  if (remeasure || !pv.win || k < pv.win.lo || k > pv.win.hi) mountWindow(k);
  offset = Math.max(0, Math.min(offset, countOf(k) - 1));
  const win = pv.win;
  const column = (win.local[k - win.lo] || 0) + offset;
  ui.root.style.transform = column ? `translateX(${-column * win.pitch}px)` : '';
  p = pv.starts[k] + offset;
  pv.current = p;
  pv.shown = true;
  updateNav();
}

/** Turns one page forward (1) or back (−1). */
export function turnPage(direction) {
  if (!pv.parts.length || deviceOf(settings.device).frame === 'print') return;
  turnTo(pv.current + (direction < 0 ? -1 : 1));
  recenterSoon();
}

/**
 * Jumps by element: forward to the next element's first page; backward to
 * the current element's first page when past it, else the previous one's.
 */
export function jumpElement(direction) {
  if (!pv.parts.length) return;
  turnTo(jumpTarget(direction, pv.current, pv.starts));
  recenterSoon();
}

/** Quiet time after a page turn before the parts are laid out around the page read. */
export const RECENTER_DELAY = 150;
let recenterTimer = 0;

// A reader who reached the first or last part laid out will soon turn past
// it: while they read, the parts are laid out around the one they are in,
// so that the next turn only shifts the pages.
function recenterSoon() {
  clearTimeout(recenterTimer);
  recenterTimer = setTimeout(() => {
    const win = pv.win;
    if (!ui || !win || !win.measured || !pv.parts.length) return;
    const k = partAtPage(pv.starts, pv.current);
    const edge = (k === win.hi && win.hi < pv.parts.length - 1) || (k === win.lo && win.lo > 0);
    if (!edge) return;
    const offset = pv.current - pv.starts[k];
    mountWindow(k);
    turnTo(pv.starts[k] + offset);
  }, RECENTER_DELAY);
}

/** The pagination as it stands (for tests and the bench). */
export function previewState() {
  const win = pv.win;
  return {
    device: settings.device,
    current: pv.current,
    count: pv.count,
    starts: [...pv.starts],
    parts: pv.parts.map((p, k) => ({ index: p.index, id: p.id, title: p.title, pages: countOf(k), measured: memory.measured.has(p.key) })),
    window: win ? { lo: win.lo, hi: win.hi, local: [...win.local], pages: [...win.pages], count: win.count, pitch: win.pitch } : null,
    place: readingPlace(),
  };
}

// ——— Page line, buttons, jump list ———

function updateNav() {
  if (!ui) return;
  const has = pv.parts.length > 0;
  ui.prev.disabled = !has || pv.current <= 0;
  ui.next.disabled = !has || pv.current >= pv.count - 1;
  ui.prevEl.disabled = ui.prev.disabled;
  ui.nextEl.disabled = !has || partAtPage(pv.starts, pv.current) >= pv.parts.length - 1;
  if (!has) {
    ui.line.textContent = '';
    ui.footTitle.textContent = '';
    ui.footPct.textContent = '';
    return;
  }
  const k = partAtPage(pv.starts, pv.current);
  const title = pv.parts[k].title;
  ui.line.innerHTML = `<b>${esc(title)}</b> · Page ${pv.current + 1} of ${pv.count}`;
  ui.footTitle.textContent = title;
  ui.footPct.textContent = `${Math.round(((pv.current + 1) / pv.count) * 100)}%`;
  if (ui.jump.value !== String(k)) ui.jump.value = String(k);
}

function fillJumpList() {
  const options = pv.parts.map((p, k) => `<option value="${k}">${esc(p.title)}</option>`).join('');
  if (ui.jump.dataset.options !== options) {
    ui.jump.innerHTML = options;
    ui.jump.dataset.options = options;
  }
}

// ——— Devices and reader settings ———

function bookTrimText(book) {
  const p = book?.print && typeof book.print === 'object' ? book.print : {};
  return trimText(trimOf(p.trim || '5x8'), p.units === 'mm' ? 'mm' : 'in');
}

function showDeviceLabel() {
  if (!ui) return;
  const device = deviceOf(settings.device);
  ui.deviceLabel.innerHTML = device.frame === 'print'
    ? `<b>Print</b>: ${esc(bookTrimText(currentBook()))}`
    : `<b>${esc(device.group)}</b>: ${esc(device.short)}`;
}

/**
 * Shows the book on another device, keeping the reader's place; the print
 * device hands over to the print preview, and the place it shows comes back
 * from it.
 */
export function showDevice(id) {
  if (!Object.hasOwn(DEVICES, id) || id === settings.device) return false;
  const was = deviceOf(settings.device);
  if (was.frame === 'print') {
    const print = printPreview();
    let place = null;
    try {
      place = print?.readingPlace?.() || null;
      print?.leave();
    } catch {
      // The ebook side goes on without the print preview's place.
    }
    pv.held = place && Number.isInteger(place.index) ? { index: place.index, fraction: Number(place.fraction) || 0 } : pv.held;
  } else {
    holdPlace();
  }
  settings.device = id;
  if (deviceOf(id).frame === 'print') {
    // The print preview starts where the reader was; later layouts keep its own place.
    pv.carry = pv.held;
    pv.held = null;
  }
  renderPreview(false);
  return true;
}

/** Changes the reader text size (one of `READER_SIZES`), keeping the place. */
export function setReaderSize(size) {
  const s = nearestSize(size);
  if (s === settings.size) return;
  holdPlace();
  settings.size = s;
  renderPreview(false);
}

/** Changes the reader font (a key of `READER_FONTS`), keeping the place. */
export function setReaderFont(font) {
  if (!Object.hasOwn(READER_FONTS, font) || font === settings.font) return;
  holdPlace();
  settings.font = font;
  renderPreview(false);
}

/** Changes the page colour (a key of `PAGE_COLOURS`), keeping the place. */
export function setPageColour(colour) {
  if (!Object.hasOwn(PAGE_COLOURS, colour) || colour === settings.colour) return;
  holdPlace();
  settings.colour = colour;
  renderPreview(false);
}

function showEbook() {
  ui.fit.hidden = false;
  ui.nav.hidden = false;
  ui.aa.hidden = false;
  ui.jump.hidden = false;
  ui.print.hidden = true;
}

function showPrint(jump) {
  ui.fit.hidden = true;
  ui.nav.hidden = true;
  ui.aa.hidden = true;
  ui.jump.hidden = true;
  ui.print.hidden = false;
  const place = pv.carry;
  pv.carry = null;
  const print = printPreview();
  if (!print) {
    ui.print.innerHTML = `<p class="pv-print-note">${esc(PRINT_NOT_READY)}</p>`;
    return;
  }
  if (ui.print.querySelector('.pv-print-note')) ui.print.innerHTML = '';
  try {
    print.render(jump, { host: ui.print, place });
  } catch (err) {
    toast(String(err?.message || err));
  }
}

// ——— Emoji pictures and heading picture sizes ———

function loadEmoji() {
  if (packLoading) return;
  packLoading = emojiPack().then((loaded) => {
    pack = loaded;
    // The layout key changes: the preview is laid out again with pictures.
    if (ui && emojiAsPictures(deviceOf(settings.device).platform)) renderPreview(false);
  }, () => {
    // Emoji stay text; the next layout that needs them asks again.
    packLoading = null;
  });
}

function measurePicturesLater(book) {
  if (headMeasure) return;
  const missing = Object.values(book.headImages || {}).some((p) => p && !(p.w > 0 && p.h > 0));
  if (!missing) return;
  headMeasure = measureHeadImages(book).then((changed) => {
    headMeasure = null;
    if (changed && currentBook() === book) {
      persist();
      renderPreview(false);
    }
  }, () => {
    headMeasure = null;
  });
}

// ——— Links ———

const WEB_LINK = /^(?:https?:|mailto:)/i;

/** Opens an address outside the book in the default browser; the page itself never navigates. */
export function openLink(url) {
  const address = String(url || '').trim();
  if (!WEB_LINK.test(address)) return false;
  if (inShell()) {
    invoke('fl_open_link', { url: address }).catch((message) => toast(String(message?.message || message)));
  } else {
    globalThis.open?.(address, '_blank', 'noopener,noreferrer');
  }
  return true;
}

// A link inside the book: to an element's page, or to an anchor in one.
function followAnchor(id) {
  let k = -1;
  if (id.startsWith('pv-')) {
    k = pv.parts.findIndex((p) => `pv-${p.id}` === id);
    if (k >= 0) turnTo(pv.starts[k]);
    return;
  }
  const needle = `id="${esc(id)}"`;
  k = pv.parts.findIndex((p) => p.html?.includes(needle));
  if (k < 0) return;
  if (!pv.win || k < pv.win.lo || k > pv.win.hi) turnTo(pv.starts[k]);
  const target = [...ui.root.querySelectorAll('[id]')].find((el) => el.id === id);
  const win = pv.win;
  if (!target || !win.measured) return;
  const base = ui.root.getBoundingClientRect().left;
  const column = Math.floor(((target.getBoundingClientRect().left - base) / (pv.scale || 1) + 1) / win.pitch);
  turnTo(pv.starts[k] + Math.max(0, column - win.local[k - win.lo]));
}

