// The Print Cover Template dialog: printer, binding, paper, trim, page
// count, reading direction and units; the labelled template with the
// book's ebook cover over the front; the facts and warnings beside it; and
// the template exported as a 300 dpi PNG or a one-page PDF.
import { currentBook, keepBookForUndo, persist, recordBookChange } from '../book/seams.js';
import { esc } from '../book/text.js';
import { toast } from '../look/toast.js';
import { openSheet } from '../design/screen-look.js';
import { inShell } from '../desk/shell.js';
import { deskOfferFile } from '../desk/files.js';
import { printPrefs, units } from './settings.js';
import { trimOf, trimText } from './trims.js';
import { countPages } from './page-count.js';
import { printState } from './preview.js';
import {
  COVER_BINDINGS, COVER_PRINTERS, coverFacts, coverFileName, coverGeometry, coverPDF, coverPapers, coverSVG, coverWarnings,
  pngWithDpi, sameTrim,
} from './cover.js';

export const PNG_FAILED = 'The template couldn’t be made. Try again, or restart Tessary.';
export const PDF_FAILED = 'The PDF template couldn’t be made. Try the PNG template.';
const KDP_BARCODE_HINT = 'Amazon KDP prints its barcode here, by the spine (2 × 1.2 in), so it stays put. For IngramSpark you can move it. Other printers may want another size or place: check their own cover template.';
const MOVE_BARCODE_HINT = 'Outer edge ← → spine. IngramSpark lets you move its barcode anywhere along the back cover; by the spine is the usual place. Other printers may want another size or place: check their own cover template.';

/** The cover settings stored with the book, with their defaults. */
export function coverPrefs(book = currentBook()) {
  const p = printPrefs(book);
  const printer = p.coverPrinter === 'ingram' ? 'ingram' : 'kdp';
  const at = Number(p.coverBarcodeAt);
  return {
    printer,
    binding: printer === 'kdp' && p.coverBinding === 'hardcover' ? 'hardcover' : 'paperback',
    paper: typeof p.coverPaper === 'string' && p.coverPaper ? p.coverPaper : (p.images === 'color' ? 'premium' : 'cream'),
    rtl: p.coverRtl === true,
    at: p.coverBarcodeAt === undefined || p.coverBarcodeAt === null || !Number.isFinite(at) ? 1 : Math.min(1, Math.max(0, at)),
  };
}

/** The page count a cover starts from: the last count, else the preview's, else 200. */
export function coverStartPages(book = currentBook()) {
  const n = Number(book?.printPageCount);
  if (n > 0) return Math.round(n);
  const L = printState.printLayout;
  return L?.pages?.length || 200;
}

/**
 * The trim a binding starts from for a book's trim: the book's when the
 * binding offers it or (paperbacks) it is within the custom range, else
 * 6 × 9.
 */
export function coverStartTrim(bookTrim, binding) {
  const B = COVER_BINDINGS[binding] || COVER_BINDINGS.paperback;
  const offered = B.trims.find((t) => sameTrim(t, bookTrim));
  if (offered) return { w: offered.w, h: offered.h, custom: false };
  const c = B.custom;
  if (c && bookTrim.w >= c.minW && bookTrim.w <= c.maxW && bookTrim.h >= c.minH && bookTrim.h <= c.maxH) return { w: bookTrim.w, h: bookTrim.h, custom: true };
  return { w: 6, h: 9, custom: false };
}

// Waits for the page's fonts, so that no text is drawn in a stand-in face.
async function fontsLoaded(doc) {
  try {
    await doc.fonts?.ready;
  } catch {
    // Drawing goes on with what there is.
  }
}

/**
 * The template rasterised at 300 dpi (round(w × 300) × round(h × 300) px),
 * without the ebook cover, as PNG bytes marked 300 dpi.
 */
export async function coverPNG(g, { at = 1, unit = 'in', doc = globalThis.document } = {}) {
  await fontsLoaded(doc);
  const svg = coverSVG(g, { at, unit, px: 300 });
  const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
  try {
    const img = new globalThis.Image();
    img.src = url;
    await img.decode();
    const c = doc.createElement('canvas');
    c.width = Math.round(g.w * 300);
    c.height = Math.round(g.h * 300);
    const ctx = c.getContext('2d');
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, c.width, c.height);
    ctx.drawImage(img, 0, 0, c.width, c.height);
    const blob = await new Promise((resolve, reject) => c.toBlob((b) => (b ? resolve(b) : reject(new Error('no picture'))), 'image/png'));
    return pngWithDpi(new Uint8Array(await blob.arrayBuffer()), 300);
  } finally {
    URL.revokeObjectURL(url);
  }
}

const STYLE = `
.ct-pane{display:grid;grid-template-columns:300px 1fr;gap:24px;padding:18px 28px;font-size:14px}
.ct-form label{display:block;margin:0 0 10px;font-size:13px;color:#444}
.ct-form select,.ct-form input[type=number]{display:block;width:100%;margin-top:3px;font:inherit}
.ct-custom{display:flex;gap:8px}
.ct-custom label{flex:1}
.ct-hint{color:#666;font-size:12px;margin:2px 0 10px}
.ct-err{color:#a33;font-size:12px}
.ct-view{min-width:0}
.ct-svg svg{width:100%;height:auto;max-height:62vh;display:block;border:1px solid #ccc;background:#fff}
.ct-facts{display:grid;grid-template-columns:auto 1fr;gap:4px 14px;margin:12px 0}
.ct-facts dt{font-weight:600}
.ct-facts dd{margin:0}
.ct-facts small{color:#666;margin-left:6px}
.ct-warn{background:#fff6e0;border:1px solid #e8c66a;border-radius:6px;padding:6px 10px;margin:6px 0;font-size:13px}
.ct-actions{display:flex;gap:10px;margin-top:10px}
.ct-tabs{display:inline-flex;gap:2px;margin-right:auto}
.ct-tabs [aria-selected=true]{font-weight:600;border-bottom:2px solid #3b6fd8}
`;

const opt = (value, label, current) => `<option value="${esc(String(value))}"${String(value) === String(current) ? ' selected' : ''}>${esc(label)}</option>`;

/**
 * Opens the Print Cover Template dialog over the page. Cancel puts the
 * print settings back as they were (as one undoable change); Done keeps
 * them. The book is laid out in the background for its real page count.
 */
export function openCoverTemplate() {
  const book = currentBook();
  if (!book) return null;
  const remembered = structuredClone(printPrefs(book));
  const rememberedCover = book.coverCreator ? structuredClone(book.coverCreator) : undefined;
  const { sheet, body, close } = openSheet('cover-template-sheet', 'Print Cover Template', {
    buttons: '<span role="tablist" class="ct-tabs"><button type="button" role="tab" aria-selected="true">Template</button><button type="button" role="tab" aria-selected="false" data-ct="full">Full Cover</button></span><button type="button" data-ct="cancel">Cancel</button>',
  });
  const doc = body.ownerDocument;
  if (!doc.getElementById('ct-style')) {
    const el = doc.createElement('style');
    el.id = 'ct-style';
    el.textContent = STYLE;
    doc.head.append(el);
  }
  const bookTrim = trimOf(printPrefs(book).trim);
  const start = coverStartTrim(bookTrim, coverPrefs(book).binding);
  const state = { trim: { w: start.w, h: start.h }, custom: start.custom, pages: coverStartPages(book), error: '' };
  const root = doc.createElement('div');
  root.className = 'ct-pane';
  body.append(root);

  const geometry = () => {
    const c = coverPrefs(book);
    return coverGeometry({ trim: state.trim, printer: c.printer, binding: c.binding, paper: c.paper, pages: state.pages, rtl: c.rtl });
  };
  // A stored choice: one undo step, then a redraw.
  const store = (group, fn) => {
    keepBookForUndo(`print-cover-${group}`);
    fn(printPrefs(book));
    recordBookChange();
    try {
      persist();
    } catch {
      // Saved with the next save.
    }
    render();
  };

  function render() {
    const c = coverPrefs(book);
    const unit = units(book);
    const g = geometry();
    const B = COVER_BINDINGS[g.bind];
    const trimValue = state.custom ? 'custom' : `${state.trim.w}x${state.trim.h}`;
    const inUnit = (v) => (unit === 'mm' ? Math.round(v * 254) / 10 : v);
    const c2 = B.custom;
    root.innerHTML = `
      <form class="ct-form">
        <label>Printer<select data-f="printer">${Object.entries(COVER_PRINTERS).map(([v, l]) => opt(v, l, c.printer)).join('')}</select></label>
        <label>Binding<select data-f="binding"${c.printer === 'ingram' ? ' disabled' : ''}>${opt('paperback', 'Paperback', g.bind)}${opt('hardcover', 'Hardcover', g.bind)}</select></label>
        <label>Interior and paper<select data-f="paper">${coverPapers(c.printer, g.bind).map((p) => opt(p.id, p.label, g.paper.id)).join('')}</select></label>
        <label>Trim size<select data-f="trim">${B.trims.map((t) => opt(`${t.w}x${t.h}`, trimText({ ...t, label: `${t.w} × ${t.h} in` }, unit), trimValue)).join('')}${c2 ? opt('custom', 'Custom size…', trimValue) : ''}</select></label>
        ${state.custom ? `<div class="ct-custom"><label>Width (${unit})<input type="number" step="any" data-f="cw" value="${inUnit(state.trim.w)}"></label><label>Height (${unit})<input type="number" step="any" data-f="ch" value="${inUnit(state.trim.h)}"></label></div>` : ''}
        ${state.error ? `<p class="ct-err">${esc(state.error)}</p>` : ''}
        <label>Page count<input type="number" data-f="pages" min="${B.min}" max="${B.max}" value="${g.asked}"></label>
        <label>Reading direction<select data-f="rtl">${opt('ltr', 'Left to right', c.rtl ? 'rtl' : 'ltr')}${opt('rtl', 'Right to left', c.rtl ? 'rtl' : 'ltr')}</select></label>
        <label>Units<select data-f="units">${opt('in', 'Inches', unit)}${opt('mm', 'Millimetres', unit)}</select></label>
        <label>Barcode place<input type="range" min="0" max="100" data-f="at" value="${Math.round((c.printer === 'kdp' ? 1 : c.at) * 100)}"${c.printer === 'kdp' ? ' disabled' : ''}></label>
        <p class="ct-hint">${esc(c.printer === 'kdp' ? KDP_BARCODE_HINT : MOVE_BARCODE_HINT)}</p>
        <div class="ct-actions"><button type="button" data-ct="png">Export PNG…</button><button type="button" data-ct="pdf">Export PDF…</button></div>
      </form>
      <div class="ct-view">
        <div class="ct-svg">${coverSVG(g, { picture: typeof book.cover === 'string' && book.cover.startsWith('data:image/') ? book.cover : '', at: c.at, unit })}</div>
        <dl class="ct-facts">${coverFacts(g, unit).map(([k, v, note]) => `<dt>${esc(k)}</dt><dd>${esc(v)}<small>${esc(note)}</small></dd>`).join('')}</dl>
        ${coverWarnings(g, bookTrim, trimText(bookTrim, unit)).map((w) => `<p class="ct-warn">${esc(w)}</p>`).join('')}
      </div>`;
    wire(g, unit);
  }

  function wire(g, unit) {
    const f = (name) => root.querySelector(`[data-f="${name}"]`);
    f('printer').addEventListener('change', (e) => store('printer', (p) => {
      if (e.target.value === 'ingram') p.coverPrinter = 'ingram';
      else delete p.coverPrinter;
    }));
    f('binding').addEventListener('change', (e) => {
      store('binding', (p) => {
        if (e.target.value === 'hardcover') p.coverBinding = 'hardcover';
        else delete p.coverBinding;
      });
      const s = coverStartTrim(state.trim, coverPrefs(book).binding);
      Object.assign(state, { trim: { w: s.w, h: s.h }, custom: s.custom && state.custom });
      render();
    });
    f('paper').addEventListener('change', (e) => store('paper', (p) => { p.coverPaper = e.target.value; }));
    f('rtl').addEventListener('change', (e) => store('rtl', (p) => {
      if (e.target.value === 'rtl') p.coverRtl = true;
      else delete p.coverRtl;
    }));
    f('units').addEventListener('change', (e) => store('units', (p) => {
      if (e.target.value === 'mm') p.units = 'mm';
      else delete p.units;
    }));
    f('at').addEventListener('change', (e) => store('at', (p) => { p.coverBarcodeAt = Number(e.target.value) / 100; }));
    f('trim').addEventListener('change', (e) => {
      state.error = '';
      if (e.target.value === 'custom') state.custom = true;
      else {
        const [w, h] = e.target.value.split('x').map(Number);
        Object.assign(state, { trim: { w, h }, custom: false });
      }
      render();
    });
    f('pages').addEventListener('change', (e) => {
      const B = COVER_BINDINGS[g.bind];
      const n = Math.round(Number(e.target.value));
      if (Number.isFinite(n) && n > 0) state.pages = Math.min(B.max, Math.max(B.min, n));
      render();
    });
    for (const key of ['cw', 'ch']) {
      f(key)?.addEventListener('change', () => {
        const k = unit === 'mm' ? 1 / 25.4 : 1;
        const w = Number(String(f('cw').value).replace(',', '.')) * k;
        const h = Number(String(f('ch').value).replace(',', '.')) * k;
        const c = COVER_BINDINGS.paperback.custom;
        if (w >= c.minW && w <= c.maxW && h >= c.minH && h <= c.maxH) {
          state.trim = { w: Math.round(w * 1000) / 1000, h: Math.round(h * 1000) / 1000 };
          state.error = '';
        } else {
          const show = (t) => trimText({ ...t, label: `${t.w} × ${t.h} in` }, unit);
          state.error = `KDP prints paperbacks from ${show({ w: c.minW, h: c.minH })} to ${show({ w: c.maxW, h: c.maxH })}.`;
        }
        render();
      });
    }
    root.querySelector('[data-ct=png]').addEventListener('click', () => exportTemplate('png'));
    root.querySelector('[data-ct=pdf]').addEventListener('click', () => exportTemplate('pdf'));
  }

  async function exportTemplate(kind) {
    const g = geometry();
    const c = coverPrefs(book);
    try {
      const png = await coverPNG(g, { at: c.at, unit: units(book), doc });
      const data = kind === 'pdf' ? await coverPDF(png, g, { title: `${String(book.title || '').trim() || 'Untitled'} cover template` }) : png;
      await deskOfferFile(coverFileName(book.title, g, kind), data);
      if (!inShell()) toast(`Saved ${coverFileName(book.title, g, kind)}`);
    } catch {
      toast(kind === 'pdf' ? PDF_FAILED : PNG_FAILED);
    }
  }

  // The finished cover is the dialog's second tab; its module loads when asked for.
  sheet.querySelector('[data-ct=full]').addEventListener('click', async () => {
    const { openFullCover } = await import('./cover-full-dialog.js');
    close();
    openFullCover();
  });
  sheet.querySelector('[data-ct=cancel]').addEventListener('click', () => {
    const changed = JSON.stringify(printPrefs(book)) !== JSON.stringify(remembered)
      || JSON.stringify(book.coverCreator) !== JSON.stringify(rememberedCover);
    if (changed) {
      keepBookForUndo('print');
      book.print = structuredClone(remembered);
      if (rememberedCover === undefined) delete book.coverCreator;
      else book.coverCreator = structuredClone(rememberedCover);
      recordBookChange();
      try {
        persist();
      } catch {
        // Saved with the next save.
      }
    }
    close();
  });

  render();
  // The real page count, from a layout in the background.
  countPages(book).then((n) => {
    if (!sheet.isConnected || currentBook() !== book) return;
    book.printPageCount = n;
    state.pages = n;
    render();
  }, () => {});
  return sheet;
}
