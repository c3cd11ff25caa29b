// The Large Print Check: the book rated against large print guidelines,
// with a page count of its own, and the switch of the book (or of a copy)
// to large print settings.
import { currentBook, keepBookForUndo, persist, recordBookChange, renderAll } from '../book/seams.js';
import { esc, uid } from '../book/text.js';
import { toast } from '../look/toast.js';
import { openSheet } from '../design/screen-look.js';
import { fontById } from '../fonts/catalogue.js';
import { storeBookRecord } from '../book/store.js';
import { entryFromBook, putEntry } from '../library/index.js';
import { inShell } from '../desk/shell.js';
import { openBookWindow } from '../desk/windows.js';
import { styleOfBook } from './book-style.js';
import { bodyFamily, printGeometry } from './geometry.js';
import { kdpGutter, lengthText, printPrefs, units } from './settings.js';
import { trimOf, trimText } from './trims.js';
import { countPages } from './page-count.js';
import { schedulePrint } from './preview.js';

const DELICATE = new Set(['cormorant-garamond', 'playfair-display']);
export const LP_FONT = 'atkinson-hyperlegible';
const MARK = { ok: '✓', warn: '!', info: 'i' };

/** Whether a print body family is thin or decorative. */
export function delicateFont(fam) {
  return DELICATE.has(fam) || fontById(fam)?.cat === 'script';
}

const alignOf = (book, style) => (style?.accessible ? 'left' : book?.opts?.align || style?.align || 'justify');
const hyphenates = (book, style) => book?.opts?.hyphenate !== false && !style?.noHyphens;

/**
 * The rows of the check, each [kind, heading, detail] with kind "ok",
 * "warn" or "info". `pages` is the page count, or null while it is not
 * known.
 */
export function largePrintChecks(book = currentBook(), style = styleOfBook(book), pages = null) {
  const p = printPrefs(book);
  const unit = units(book);
  const geo = printGeometry(book, style);
  const rows = [];
  rows.push(geo.fontSize >= 16
    ? ['ok', `Text is ${geo.fontSize} pt`, 'At least 16 pt, the size stores ask for.']
    : ['warn', `Text is ${geo.fontSize} pt`, 'Large print needs at least 16 pt. Choose a large print trim size, or raise Font Size in Print Settings.']);
  const ratio = (geo.leading / geo.fontSize).toFixed(2);
  rows.push(geo.leading / geo.fontSize >= 1.3
    ? ['ok', 'Generous line spacing', `${ratio} times the text size.`]
    : ['warn', 'Tight line spacing', `${ratio} times the text size; 1.3 or more is easier to follow.`]);
  rows.push(alignOf(book, style) === 'left'
    ? ['ok', 'Ragged right (left aligned)', 'Even word spacing is easier to read than justified text.']
    : ['warn', 'Justified text', 'Left aligned text keeps word spacing even, which large print guidelines recommend.']);
  rows.push(hyphenates(book, style)
    ? ['warn', 'Hyphenation is on', 'Split words are harder to read at a glance; turn hyphenation off.']
    : ['ok', 'No hyphenation', 'Words are kept whole.']);
  rows.push(delicateFont(bodyFamily(book, style))
    ? ['warn', 'Body font is delicate', 'Thin or decorative fonts are hard to read for people with low vision. A sturdy font such as Atkinson Hyperlegible works well.']
    : ['ok', 'Body font is sturdy', 'The text font has clear, even strokes.']);
  const t = geo.trim;
  rows.push(t.w >= 5.5 && t.h >= 8.5
    ? ['ok', `Trim size ${trimText(t, unit)}`, 'A roomy page keeps the page count down.']
    : ['warn', `Trim size ${trimText(t, unit)}`, 'Large type on a small page makes a very thick book. 5.5 × 8.5 in or larger is usual.']);
  const n = Number(pages);
  if (pages !== null && pages !== undefined && n > 0) {
    if (n <= 828) rows.push(['ok', `${n} pages`, 'Within the 828 page limit for KDP paperbacks.']);
    else {
      rows.push(['warn', `${n} pages`, 'More than KDP’s 828 page paperback limit. '
        + (p.chapterBegin === 'every' ? 'Every chapter starts on a right-hand page, which adds blank pages: choosing “First chapter begins on right side” in Print Settings saves them. ' : '')
        + 'A larger trim size, or a hardcover or two volumes, will help too.']);
    }
    const need = kdpGutter(n);
    const len = lengthText(geo.margins.inside, unit);
    rows.push(geo.margins.inside >= need - 1e-9
      ? ['ok', `Inside margin ${len}`, `Enough for a book of ${n} pages (KDP asks for ${lengthText(need, unit)}).`]
      : ['warn', `Inside margin ${len}`, `A book of ${n} pages needs at least ${lengthText(need, unit)} on KDP.`]);
  } else {
    rows.push(['info', 'Counting pages…', 'The page count and inside margin are checked once the pages are laid out.']);
  }
  rows.push(/large print/i.test(`${book.title || ''} ${book.subtitle || ''}`)
    ? ['ok', 'Labelled as large print', 'The title or subtitle says Large Print.']
    : ['info', 'Say it’s large print', 'Readers search for it: add “Large Print Edition” to the subtitle, and tick Large Print when you publish.']);
  rows.push(['info', 'Needs its own ISBN', String(book.isbn || '').trim()
    ? 'A large print edition is a separate edition. A copy made here starts without this book’s ISBN: give it its own.'
    : 'A large print edition is a separate edition with an ISBN of its own.']);
  return rows;
}

/**
 * Switches a book's settings to large print: a large print trim (the
 * current one when it is already large print, else the one its width
 * allows), a sturdy body font in place of a delicate one, text of at least
 * 16 pt where the adjustment allows it, line spacing at least +1, left
 * aligned text without hyphenation.
 */
export function applyLargePrint(b, style = styleOfBook(b)) {
  const p = printPrefs(b);
  const t = trimOf(p.trim);
  if (!t.large) p.trim = t.w >= 7 ? 'lp-7x10' : t.w >= 6 ? 'lp-6x9' : 'lp-5.5x8.5';
  // The font first: the large print size depends on the family.
  if (delicateFont(bodyFamily(b, style))) {
    if (!b.fonts || typeof b.fonts !== 'object') b.fonts = {};
    b.fonts.printBody = LP_FONT;
  }
  const base = printGeometry({ ...b, print: { ...p, fontAdj: 0 } }, style).fontSize;
  p.fontAdj = Math.min(2, Math.max(0, Math.ceil((16 - base) * 4) / 4));
  p.leadAdj = Math.max(Number(p.leadAdj) || 0, 1);
  if (!b.opts || typeof b.opts !== 'object') b.opts = {};
  b.opts.align = 'left';
  b.opts.hyphenate = false;
  return b;
}

/**
 * A large print copy of a book: a deep copy whose subtitle says "Large
 * Print Edition" (unless it already mentions large print), without the
 * book's uuid and ISBN, labelled as the "Large Print" edition, with large
 * print settings.
 */
export function largePrintCopy(b, style = styleOfBook(b)) {
  const copy = structuredClone(b);
  const sub = String(copy.subtitle || '').trim();
  if (!/large print/i.test(sub)) copy.subtitle = sub ? `${sub}: Large Print Edition` : 'Large Print Edition';
  delete copy.uuid;
  copy.isbn = '';
  copy.editionLabel = 'Large Print';
  return applyLargePrint(copy, style);
}

// The count the dialog shows: a newer count or another book drops an older one.
const lp = { job: 0, pages: null, bookId: null, container: null };

/** Counts the open book's pages for the check and redraws the rows when the count arrives. */
export async function lpCount({ count = countPages } = {}) {
  const book = currentBook();
  if (!book) return null;
  const job = ++lp.job;
  lp.bookId = book.id;
  lp.pages = null;
  try {
    const n = await count(book);
    if (job !== lp.job || currentBook() !== book) return null;
    lp.pages = n;
    renderLargePrint();
    return n;
  } catch {
    return null;
  }
}

/** Draws the rows and the two actions into the open dialog. */
export function renderLargePrint() {
  const box = lp.container;
  if (!box || !box.isConnected) return;
  const book = currentBook();
  if (!book) return;
  const pages = lp.bookId === book.id ? lp.pages : null;
  const rows = largePrintChecks(book, styleOfBook(book), pages);
  box.innerHTML = `
    <ul class="lp-rows">${rows.map(([kind, head, detail]) => `<li class="lp-${kind}"><span class="lp-mark" aria-label="${kind}">${MARK[kind]}</span>
      <div><b>${esc(head)}</b><div class="lp-detail">${esc(detail)}</div></div></li>`).join('')}</ul>
    <div class="lp-actions"><button type="button" data-lp="apply">Apply to This Book</button><button type="button" data-lp="copy">Make a Large Print Copy</button></div>`;
  box.querySelector('[data-lp=apply]').addEventListener('click', () => {
    keepBookForUndo('print');
    applyLargePrint(book);
    recordBookChange();
    persist();
    schedulePrint();
    renderAll();
    toast('Large print settings applied to this book.');
    lpCount();
    renderLargePrint();
  });
  box.querySelector('[data-lp=copy]').addEventListener('click', () => makeCopy(book));
}

async function makeCopy(book) {
  const copy = largePrintCopy(book);
  copy.id = uid();
  copy.savedAt = Date.now();
  try {
    await storeBookRecord(copy);
    await putEntry(entryFromBook(copy));
  } catch (error) {
    toast(`The copy couldn’t be made: ${error?.message || error}`);
    return;
  }
  if (inShell()) {
    await openBookWindow(copy.id);
    toast('Made a large print copy. It opens in its own window; your original is unchanged.');
  } else toast('Made a large print copy. Your original book is unchanged and still open. Give the copy its own ISBN in Title Info.');
}

const STYLE = `
.lp-pane{max-width:640px;margin:0 auto;padding:16px 28px;font-size:14px}
.lp-rows{list-style:none;padding:0;margin:0}
.lp-rows li{display:flex;gap:12px;align-items:flex-start;padding:8px 0;border-bottom:1px solid #eee}
.lp-mark{flex:none;width:22px;height:22px;border-radius:50%;display:inline-flex;align-items:center;justify-content:center;font-weight:700;color:#fff}
.lp-ok .lp-mark{background:#2e8b57}.lp-warn .lp-mark{background:#d08a1e}.lp-info .lp-mark{background:#3b6fd8;font-style:italic}
.lp-detail{color:#555;font-size:13px;margin-top:2px}
.lp-actions{display:flex;gap:10px;margin-top:14px}
`;

/** Opens the Large Print Check over the page and starts its page count. */
export function openLargePrint() {
  if (!currentBook()) return null;
  const { sheet, body } = openSheet('large-print-sheet', 'Large Print Check');
  const doc = body.ownerDocument;
  if (!doc.getElementById('lp-style')) {
    const el = doc.createElement('style');
    el.id = 'lp-style';
    el.textContent = STYLE;
    doc.head.append(el);
  }
  const box = doc.createElement('div');
  box.className = 'lp-pane';
  body.append(box);
  lp.container = box;
  renderLargePrint();
  lpCount();
  return sheet;
}
