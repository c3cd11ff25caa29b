// The Full Cover dialog: the settings of the finished cover beside a live
// preview with a movable, resizable text box, the notes of the last
// drawing, the layout shared by a series (kept in the page store: its
// pictures are too large for local settings), and the cover exported as a
// 300 dpi PNG or a one-page PDF.
import { currentBook, keepBookForUndo, persist, recordBookChange } from '../book/seams.js';
import { esc } from '../book/text.js';
import { toast } from '../look/toast.js';
import { openSheet } from '../design/screen-look.js';
import { inShell } from '../desk/shell.js';
import { deskOfferFile } from '../desk/files.js';
import { metaGet, metaPut } from '../book/store.js';
import { FONT_LIB } from '../fonts/catalogue.js';
import { styleOfBook } from './book-style.js';
import { printPrefs } from './settings.js';
import { trimOf } from './trims.js';
import { coverFileName, coverGeometry, pngWithDpi } from './cover.js';
import { coverPrefs, coverStartPages, coverStartTrim } from './cover-template.js';
import { CC_BADGES, CC_BG_MODES, CC_DEFAULTS, badgeDiameter, ccLayout, ccSettings, coverCreator } from './cover-full.js';
import { drawFullCover, picturePlacement } from './cover-full-draw.js';

export const COVER_FAILED = 'The cover couldn’t be made. Try again, or restart Tessary.';
export const COVER_PDF_FAILED = 'The cover PDF couldn’t be made. Try the PNG.';
export const BAD_PICTURE = 'That picture couldn\'t be opened. Try a JPEG or PNG.';
export const SERIES_KEPT = (series) => `Kept this cover layout for the “${series}” series. Other books in it can use it from their Full Cover.`;
export const SERIES_FAILED = 'Couldn’t keep the series layout just now. Try again in a moment.';
export const SERIES_TAKEN = 'This cover now has the series layout. Its own blurb, title and pictures stay.';
export const SERIES_TAKEN_OTHER_TRIM = 'This cover now has the series layout. Its own blurb, title and pictures stay, but this book’s page size differs from the series’, so the text box keeps the same distances from the edges.';

// Fields that belong to one book and never travel with a series layout.
const OWN_FIELDS = ['blurb', 'title', 'author', 'badgeNo', 'frontImg', 'frontMode', 'backPic', 'spineImg', 'frontPic', 'seriesBadgeD', 'seriesLayoutAt'];

/** The page store key of a series' cover layout. */
export const seriesCoverKey = (series) => `cover-series:${String(series).trim().toLowerCase()}`;

/** The book's geometry for its full cover: the cover settings, its trim and page count. */
export function fullCoverGeometry(book = currentBook()) {
  const c = coverPrefs(book);
  const t = coverStartTrim(trimOf(printPrefs(book).trim), c.binding);
  return coverGeometry({ trim: t, printer: c.printer, binding: c.binding, paper: c.paper, pages: coverStartPages(book), rtl: c.rtl });
}

/**
 * Keeps the book's cover layout for its series in the page store: the
 * settings without the book's own fields, the barcode position, the trim,
 * the title, the time and the series badge diameter (the smallest natural
 * diameter of the books that joined). Resolves with whether it was kept.
 */
export async function keepSeriesLayout(book = currentBook(), { get = metaGet, put = metaPut } = {}) {
  const series = String(book?.seriesName || '').trim();
  if (!series) return false;
  const key = seriesCoverKey(series);
  const old = await get(key, null);
  const cc = { ...coverCreator(book) };
  for (const f of OWN_FIELDS) delete cc[f];
  const g = fullCoverGeometry(book);
  const natural = badgeDiameter(g);
  const seriesD = Math.min(natural, Number(old?.seriesBadgeD) > 0 ? Number(old.seriesBadgeD) : Infinity);
  const record = { cc, at: coverPrefs(book).at, trim: { w: g.t.w, h: g.t.h }, title: String(book.title || ''), savedAt: Date.now(), seriesBadgeD: seriesD };
  const ok = await put(key, record);
  if (ok) coverCreator(book).seriesBadgeD = seriesD;
  return ok;
}

/** The stored layout of the book's series, or null. */
export async function seriesLayout(book = currentBook(), { get = metaGet } = {}) {
  const series = String(book?.seriesName || '').trim();
  return series ? get(seriesCoverKey(series), null) : null;
}

/**
 * Takes a series layout over the book's cover settings, keeping the book's
 * own fields; returns the message to show.
 */
export function takeSeriesLayout(book, layout) {
  const mine = coverCreator(book);
  const kept = Object.fromEntries(OWN_FIELDS.filter((f) => f in mine).map((f) => [f, mine[f]]));
  book.coverCreator = { ...structuredClone(layout.cc || {}), ...kept, seriesBadgeD: layout.seriesBadgeD, seriesLayoutAt: layout.savedAt };
  const p = printPrefs(book);
  if (Number.isFinite(Number(layout.at))) p.coverBarcodeAt = Number(layout.at);
  const t = fullCoverGeometry(book).t;
  return layout.trim && (Math.abs(layout.trim.w - t.w) >= 0.005 || Math.abs(layout.trim.h - t.h) >= 0.005) ? SERIES_TAKEN_OTHER_TRIM : SERIES_TAKEN;
}

const pictures = new Map();
function picture(src) {
  if (!src || typeof src !== 'string' || !src.startsWith('data:image/')) return Promise.resolve(null);
  if (!pictures.has(src)) {
    const img = new globalThis.Image();
    img.src = src;
    pictures.set(src, img.decode().then(() => img, () => null));
  }
  return pictures.get(src);
}

/** What `drawFullCover` needs for a book: geometry, settings and decoded pictures. */
export async function prepareFullCover(book = currentBook()) {
  const cc = ccSettings(book);
  const [front, ownFront, back, spine, badge] = await Promise.all([picture(book.cover), picture(cc.frontImg), picture(cc.backImg), picture(cc.spineImg), picture(cc.badgeImg)]);
  return {
    g: fullCoverGeometry(book), cc, book, at: coverPrefs(book).at, seriesD: cc.seriesBadgeD ?? null, style: styleOfBook(book),
    pictures: { front, ownFront, back, spine, badge },
  };
}

// A picture file scaled to at most `max` pixels on its longest side, as a data URL.
async function pictureFrom(file, max, type) {
  const url = URL.createObjectURL(file);
  try {
    const img = new globalThis.Image();
    img.src = url;
    await img.decode();
    const k = Math.min(1, max / Math.max(img.naturalWidth, img.naturalHeight));
    const c = globalThis.document.createElement('canvas');
    c.width = Math.max(1, Math.round(img.naturalWidth * k));
    c.height = Math.max(1, Math.round(img.naturalHeight * k));
    const g = c.getContext('2d');
    if (type === 'image/jpeg') {
      g.fillStyle = '#ffffff';
      g.fillRect(0, 0, c.width, c.height);
    }
    g.drawImage(img, 0, 0, c.width, c.height);
    return c.toDataURL(type, 0.92);
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** The cover drawn at 300 dpi as PNG bytes marked 300 dpi, or as a one-page PDF of a JPEG. */
export async function exportFullCover(kind, book = currentBook()) {
  const prep = await prepareFullCover(book);
  const canvas = globalThis.document.createElement('canvas');
  await drawFullCover(canvas, 300, false, prep);
  const type = kind === 'pdf' ? 'image/jpeg' : 'image/png';
  const blob = await new Promise((resolve, reject) => canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('no picture'))), type, 0.95));
  const bytes = new Uint8Array(await blob.arrayBuffer());
  if (kind !== 'pdf') return { bytes: pngWithDpi(bytes, 300), g: prep.g };
  const { PDFDocument } = await import('../vendor/pdf-lib.js');
  const pdf = await PDFDocument.create();
  pdf.setTitle(`${String(book.title || '').trim() || 'Untitled'} cover`);
  pdf.setProducer('Tessary');
  const img = await pdf.embedJpg(bytes);
  const page = pdf.addPage([prep.g.w * 72, prep.g.h * 72]);
  page.drawImage(img, { x: 0, y: 0, width: prep.g.w * 72, height: prep.g.h * 72 });
  return { bytes: await pdf.save(), g: prep.g };
}

const STYLE = `
.fc-pane{display:grid;grid-template-columns:320px 1fr;gap:22px;padding:16px 24px;font-size:13px}
.fc-form{overflow:auto}
.fc-form fieldset{border:1px solid #ddd;border-radius:8px;margin:0 0 10px;padding:8px 10px}
.fc-form legend{font-weight:600;padding:0 4px}
.fc-form label{display:block;margin:4px 0;color:#444}
.fc-form select,.fc-form input[type=text],.fc-form input[type=number],.fc-form textarea{display:block;width:100%;font:inherit;margin-top:2px}
.fc-form textarea{min-height:120px}
.fc-row{display:flex;gap:8px;align-items:center;flex-wrap:wrap;margin:4px 0}
.fc-view{position:sticky;top:0;align-self:start;min-width:0}
.fc-stage{position:relative;display:inline-block;line-height:0}
.fc-stage canvas{max-width:100%;border:1px solid #ccc}
.fc-box{position:absolute;border:1px dashed #3b6fd8;background:rgba(59,111,216,.06);cursor:move;box-sizing:border-box}
.fc-box .fc-size{position:absolute;right:-6px;bottom:-6px;width:12px;height:12px;background:#3b6fd8;border-radius:2px;cursor:nwse-resize}
.fc-loupe{position:absolute;pointer-events:none;border:2px solid #fff;box-shadow:0 2px 8px rgba(0,0,0,.4);border-radius:6px;z-index:2}
.fc-stage.fc-picking{cursor:crosshair}
.fc-stage.fc-picking .fc-box{pointer-events:none}
.fc-pic{position:absolute;z-index:1;outline:1px dashed rgba(255,255,255,.8);pointer-events:none}
.fc-pic span{position:absolute;width:12px;height:12px;background:#fff;border:2px solid #3b6fd8;border-radius:2px;pointer-events:auto}
.fc-pic .fc-move{left:-7px;top:-7px;cursor:move}
.fc-pic .fc-grow{right:-7px;bottom:-7px;cursor:nwse-resize}
.ct-tabs{display:inline-flex;gap:2px}
.ct-tabs [aria-selected=true]{font-weight:600;border-bottom:2px solid #3b6fd8}
.fc-notes{margin:10px 0;padding:0;list-style:none}
.fc-notes li{background:#fff6e0;border:1px solid #e8c66a;border-radius:6px;padding:5px 9px;margin:4px 0}
.fc-actions{display:flex;gap:8px;flex-wrap:wrap;margin-top:8px}
`;

const opt = (v, label, cur) => `<option value="${esc(String(v))}"${String(v) === String(cur) ? ' selected' : ''}>${esc(label)}</option>`;
const FONT_GROUPS = [['serif', 'Serif'], ['sans', 'Sans serif'], ['display', 'Display'], ['script', 'Script'], ['mono', 'Monospace']];
function fontSelect(key, value, extra = []) {
  const base = [['head', 'Heading font'], ['body', 'Body font'], ...extra].map(([v, l]) => opt(v, l, value)).join('');
  const groups = FONT_GROUPS.map(([cat, label]) => {
    const fonts = FONT_LIB.filter((f) => f.cat === cat);
    return fonts.length ? `<optgroup label="${esc(label)}">${fonts.map((f) => opt(f.id, f.name, value)).join('')}</optgroup>` : '';
  }).join('');
  return `<select data-k="${key}">${base}${groups}</select>`;
}

/**
 * Opens the Full Cover dialog over the page. A book whose cover settings
 * are still empty takes its series' layout when there is one.
 */
export async function openFullCover() {
  const book = currentBook();
  if (!book) return null;
  const fresh = !book.coverCreator || !Object.keys(book.coverCreator).some((k) => !['blurb', 'title', 'author'].includes(k));
  coverCreator(book);
  const { sheet, body, close } = openSheet('full-cover-sheet', 'Full Cover', {
    buttons: '<span role="tablist" class="ct-tabs"><button type="button" role="tab" aria-selected="false" data-fc="template">Template</button><button type="button" role="tab" aria-selected="true">Full Cover</button></span>',
  });
  sheet.querySelector('[data-fc=template]').addEventListener('click', async () => {
    const { openCoverTemplate } = await import('./cover-template.js');
    close();
    openCoverTemplate();
  });
  const doc = body.ownerDocument;
  if (!doc.getElementById('fc-style')) {
    const el = doc.createElement('style');
    el.id = 'fc-style';
    el.textContent = STYLE;
    doc.head.append(el);
  }
  const root = doc.createElement('div');
  root.className = 'fc-pane';
  body.append(root);
  const ui = { guides: true, timer: 0, job: 0, dpi: 100, layout: null, picking: null, plain: null, magnify: false, big: null, bigJob: -1 };

  if (fresh) {
    const layout = await seriesLayout(book);
    if (layout) {
      keepBookForUndo('cover-series');
      takeSeriesLayout(book, layout);
      recordBookChange();
      persist();
    }
  }

  // One change of a cover setting: grouped per setting for undo, saved, redrawn.
  const set = (key, value, { rerender = false } = {}) => {
    keepBookForUndo(`cover-${key}`);
    const cc = coverCreator(book);
    // Back at its default, a setting leaves the record.
    if (value === undefined || value === null || value === CC_DEFAULTS[key]) delete cc[key];
    else cc[key] = value;
    recordBookChange();
    try {
      persist();
    } catch {
      // Saved with the next save.
    }
    if (rerender) render();
    else schedule();
  };

  function schedule() {
    clearTimeout(ui.timer);
    ui.timer = setTimeout(redraw, 60);
  }

  async function redraw() {
    const job = ++ui.job;
    const canvas = root.querySelector('.fc-stage canvas');
    if (!canvas || !sheet.isConnected) return;
    const prep = await prepareFullCover(book);
    const width = root.querySelector('.fc-view').clientWidth || 800;
    const dpi = Math.min(140, (width * 1.5) / prep.g.w);
    const off = doc.createElement('canvas');
    const notes = await drawFullCover(off, dpi, ui.guides, prep);
    if (job !== ui.job) return;
    canvas.width = off.width;
    canvas.height = off.height;
    canvas.getContext('2d').drawImage(off, 0, 0);
    canvas.style.width = `${Math.min(width, off.width / 1.5)}px`;
    ui.dpi = dpi;
    ui.layout = ccLayout(prep.g, prep.cc, prep.at);
    ui.prep = prep;
    placeBox();
    placeFrames();
    root.querySelector('.fc-notes').innerHTML = notes.map((n) => `<li>${esc(n)}</li>`).join('');
    sheet.dataset.drawn = String(job);
  }

  // The text box overlay, in screen pixels over the preview.
  function placeBox() {
    const canvas = root.querySelector('.fc-stage canvas');
    const el = root.querySelector('.fc-box');
    if (!ui.layout || !canvas || !el) return;
    const k = canvas.clientWidth / (canvas.width / ui.dpi);
    const b = ui.layout.box;
    Object.assign(el.style, { left: `${b.x * k}px`, top: `${b.y * k}px`, width: `${b.w * k}px`, height: `${b.h * k}px` });
    el.dataset.k = String(k);
  }

  // The picture frames' handles over the preview, and the size fields: a share of the covering width.
  function placeFrames() {
    const canvas = root.querySelector('.fc-stage canvas');
    const k = canvas.clientWidth / (canvas.width / ui.dpi);
    for (const kind of ['back', 'front']) {
      const el = root.querySelector(`[data-frame=${kind}]`);
      const r = ui.prep ? picturePlacement(kind, ui.prep, ui.layout) : null;
      const field = root.querySelector(`[data-size=${kind}]`);
      if (!el) continue;
      el.hidden = !r;
      if (!r) continue;
      Object.assign(el.style, { left: `${r.x * k}px`, top: `${r.y * k}px`, width: `${r.w * k}px`, height: `${r.h * k}px` });
      el.dataset.k = String(k);
      if (field && doc.activeElement !== field) field.value = String(Math.round((r.w / coverWidth(kind)) * 100));
    }
  }

  // The width at which a picture just covers its panel with the bleed.
  function coverWidth(kind) {
    const saved = kind === 'back' ? { ...ui.prep.cc, backPic: null } : { ...ui.prep.cc, frontPic: null };
    return picturePlacement(kind, { ...ui.prep, cc: saved }, ui.layout).w;
  }

  // A picture placement {x, y, w} from the panel's outer corner, kept at least 0.5 in wide.
  function setPlacement(kind, r) {
    const panel = kind === 'back' ? ui.layout.back : ui.layout.front;
    const q = (v) => Math.round(v * 1000) / 1000;
    set(kind === 'back' ? 'backPic' : 'frontPic', { x: q(r.x - panel.x), y: q(r.y), w: q(Math.max(0.5, r.w)) });
  }

  function render() {
    const cc = ccSettings(book);
    const series = String(book.seriesName || '').trim();
    root.innerHTML = `
      <form class="fc-form">
        <fieldset><legend>Back cover</legend>
          <label>Fill<select data-k="bgMode">${Object.entries(CC_BG_MODES).map(([v, l]) => opt(v, l, cc.bgMode)).join('')}</select></label>
          <div class="fc-row"><label>Colour <input type="color" data-k="bg" value="${esc(cc.bg)}"></label><button type="button" data-pick="bg">Pick</button>
            ${cc.bgMode !== 'color' ? `<label>Tint <input type="range" min="0" max="0.9" step="0.05" data-k="tint" data-num value="${cc.tint}"></label>` : ''}
            ${cc.bgMode === 'blur' ? `<label>Blur <input type="range" min="0" max="0.4" step="0.01" data-k="blur" data-num value="${cc.blur}"></label>` : ''}</div>
          ${cc.bgMode === 'picture' ? `<div class="fc-row"><button type="button" data-pic="backImg">Choose Picture…</button><button type="button" data-act="fillBack">Fill the Back</button>
            <label>Size <input type="number" min="25" max="400" step="5" data-size="back" style="width:64px"> %</label></div>` : ''}
        </fieldset>
        <fieldset><legend>Back text</legend>
          <label>Headline<input type="text" data-k="headline" value="${esc(cc.headline)}"></label>
          <div class="fc-row"><label>Headline font ${fontSelect('headFont', cc.headFont)}</label>
            <label>Size <input type="number" min="10" max="36" step="1" data-k="headSize" data-num value="${cc.headSize}" style="width:64px"></label></div>
          <label>Blurb<textarea data-k="blurb">${esc(cc.blurb)}</textarea></label>
          <label>Font ${fontSelect('font', cc.font)}</label>
          <div class="fc-row"><label>Size <input type="number" min="8" max="16" step="0.5" data-k="size" data-num value="${cc.size}"></label>
            <label>Spacing <input type="number" min="1.1" max="2" step="0.02" data-k="lead" data-num value="${cc.lead}"></label></div>
          <div class="fc-row"><label>Align <select data-k="align">${[['left', 'Left'], ['center', 'Centre'], ['right', 'Right'], ['justify', 'Justify']].map(([v, l]) => opt(v, l, cc.align)).join('')}</select></label>
            <label>Ink <select data-k="ink">${opt('auto', 'Automatic', cc.ink)}${opt('#f7f4ee', 'Light', cc.ink)}${opt('#1b1b1b', 'Dark', cc.ink)}</select></label></div>
          <button type="button" data-act="resetBox">Reset Text Box</button>
        </fieldset>
        <fieldset><legend>Spine</legend>
          <label>Title<input type="text" data-k="title" value="${esc(cc.title)}"></label>
          <label>Author<input type="text" data-k="author" value="${esc(cc.author)}"></label>
          <label>Font ${fontSelect('spineFont', cc.spineFont)}</label>
          <div class="fc-row"><label>Size <input type="range" min="0.5" max="1" step="0.05" data-k="spineScale" data-num value="${cc.spineScale}"></label>
            <label><input type="checkbox" data-k="spineCaps"${cc.spineCaps ? ' checked' : ''}> Capitals</label></div>
          <div class="fc-row"><label>Spine colour <input type="color" data-k="spineBg" value="${esc(cc.spineBg || cc.bg)}"></label><button type="button" data-pick="spineBg">Pick</button>
            <label>Front fade <input type="range" min="0" max="1.5" step="0.05" data-k="fade" data-num value="${cc.fade}"></label>
            <label>Back fade <input type="range" min="0" max="1.5" step="0.05" data-k="backFade" data-num value="${cc.backFade}"></label></div>
          <div class="fc-row"><button type="button" data-pic="spineImg">${cc.spineImg ? 'Replace Spine Picture…' : 'Spine Picture…'}</button>
            ${cc.spineImg ? `<button type="button" data-act="noSpineImg">Remove</button>
            <label>Part shown <input type="range" min="0" max="1" step="0.01" data-k="spinePos" data-num value="${cc.spinePos}"></label>
            <label>Zoom <input type="range" min="1" max="3" step="0.05" data-k="spineZoom" data-num value="${cc.spineZoom}"></label>` : ''}</div>
        </fieldset>
        <fieldset><legend>Series badge</legend>
          <label><input type="checkbox" data-k="badgeOn"${cc.badgeOn ? ' checked' : ''}> Show a series badge on the spine</label>
          <div class="fc-row"><label>Style <select data-k="badgeStyle">${Object.entries(CC_BADGES).map(([v, l]) => opt(v, l, cc.badgeStyle)).join('')}</select></label>
            <label>Colour <input type="color" data-k="badgeColor" value="${esc(cc.badgeColor)}"></label><button type="button" data-pick="badgeColor">Pick</button>
            <label>Font ${fontSelect('badgeFont', cc.badgeFont, [['spine', 'Spine font']])}</label>
            <label>Number <input type="text" data-k="badgeNo" value="${esc(cc.badgeNo ?? '')}" placeholder="${esc(String(book.seriesNumber ?? ''))}" style="width:60px"></label></div>
          ${cc.badgeStyle === 'mine' ? '<button type="button" data-pic="badgeImg">Choose Badge Picture…</button>' : ''}
        </fieldset>
        <fieldset><legend>Front cover</legend>
          <label>Picture <select data-k="frontMode">${opt('ebook', 'The ebook cover', cc.frontMode)}${opt('own', 'A picture of my own', cc.frontMode)}</select></label>
          <div class="fc-row">${cc.frontMode === 'own' ? '<button type="button" data-pic="frontImg">Choose Picture…</button>' : ''}<button type="button" data-act="fillFront">Fill the Front</button>
            <label>Size <input type="number" min="25" max="400" step="5" data-size="front" style="width:64px"> %</label></div>
        </fieldset>
        ${series ? `<fieldset><legend>Series</legend><div class="fc-row"><button type="button" data-act="keepSeries">Use Layout for the Series</button><button type="button" data-act="takeSeries" hidden>Use Series Layout</button></div></fieldset>` : ''}
        <label><input type="checkbox" data-act="guides"${ui.guides ? ' checked' : ''}> Show guides (trim, safe area, barcode)</label>
        <label><input type="checkbox" data-act="magnify"${ui.magnify ? ' checked' : ''}> Magnifier</label>
        <div class="fc-actions"><button type="button" data-act="png">Download Cover PNG</button><button type="button" data-act="pdf">Download Cover PDF</button></div>
      </form>
      <div class="fc-view"><div class="fc-stage"><canvas width="10" height="10"></canvas><canvas class="fc-loupe" width="240" height="240" hidden></canvas><div class="fc-pic" data-frame="back" hidden><span class="fc-move" data-h="move"></span><span class="fc-grow" data-h="grow"></span></div><div class="fc-pic" data-frame="front" hidden><span class="fc-move" data-h="move"></span><span class="fc-grow" data-h="grow"></span></div><div class="fc-box" title="Drag to move the text; drag the corner to resize it"><span class="fc-size"></span></div></div>
        <ul class="fc-notes" aria-live="polite"></ul></div>`;
    wire();
    schedule();
    if (series) {
      seriesLayout(book).then((layout) => {
        const b = root.querySelector('[data-act=takeSeries]');
        if (b && layout && layout.savedAt !== coverCreator(book).seriesLayoutAt) b.hidden = false;
      });
    }
  }

  function wire() {
    for (const input of root.querySelectorAll('[data-k]')) {
      const key = input.dataset.k;
      const structural = ['bgMode', 'badgeStyle', 'frontMode'].includes(key);
      input.addEventListener(input.tagName === 'TEXTAREA' || input.type === 'text' ? 'input' : 'change', () => {
        let value = input.type === 'checkbox' ? input.checked : input.value;
        if (input.dataset.num !== undefined) value = Number(value);
        if (key === 'badgeNo') value = String(value).trim() || null;
        set(key, value, { rerender: structural });
      });
    }
    for (const b of root.querySelectorAll('[data-pic]')) {
      b.addEventListener('click', () => {
        const input = doc.createElement('input');
        input.type = 'file';
        input.accept = 'image/*';
        input.addEventListener('change', async () => {
          const file = input.files?.[0];
          if (!file) return;
          const key = b.dataset.pic;
          try {
            const max = { backImg: 3600, frontImg: 4200, badgeImg: 1200, spineImg: 3600 }[key];
            set(key, await pictureFrom(file, max, key === 'badgeImg' ? 'image/png' : 'image/jpeg'), { rerender: true });
          } catch {
            toast(BAD_PICTURE);
          }
        });
        input.click();
      });
    }
    const act = (name, fn) => root.querySelector(`[data-act=${name}]`)?.addEventListener(name === 'guides' ? 'change' : 'click', fn);
    act('resetBox', () => set('box', null));
    act('fillBack', () => set('backPic', null));
    act('fillFront', () => set('frontPic', null));
    act('noSpineImg', () => set('spineImg', null, { rerender: true }));
    act('guides', (e) => {
      ui.guides = e.target.checked;
      schedule();
    });
    act('keepSeries', async () => {
      const ok = await keepSeriesLayout(book);
      toast(ok ? SERIES_KEPT(String(book.seriesName).trim()) : SERIES_FAILED);
      if (ok) persist();
    });
    act('takeSeries', async () => {
      const layout = await seriesLayout(book);
      if (!layout) return;
      keepBookForUndo('cover-series');
      const message = takeSeriesLayout(book, layout);
      recordBookChange();
      persist();
      toast(message);
      render();
    });
    for (const kind of ['png', 'pdf']) {
      act(kind, async () => {
        try {
          const { bytes, g } = await exportFullCover(kind, book);
          const name = coverFileName(book.title, g, kind, 'cover');
          await deskOfferFile(name, bytes);
          if (!inShell()) toast(`Saved ${name}`);
        } catch {
          toast(kind === 'pdf' ? COVER_PDF_FAILED : COVER_FAILED);
        }
      });
    }
    act('magnify', (e) => {
      ui.magnify = e.target.checked;
    });
    for (const b of root.querySelectorAll('[data-pick]')) b.addEventListener('click', () => startPicking(b.dataset.pick));
    dragBox();
    dragFrames();
    hover();
  }

  function dragFrames() {
    for (const field of root.querySelectorAll('[data-size]')) {
      field.addEventListener('change', () => {
        const kind = field.dataset.size;
        const pct = Math.min(400, Math.max(25, Number(field.value) || 100));
        const r = ui.prep && picturePlacement(kind, ui.prep, ui.layout);
        if (!r) return;
        const w = (coverWidth(kind) * pct) / 100;
        const h = (r.h * w) / r.w;
        setPlacement(kind, { x: r.x + (r.w - w) / 2, y: r.y + (r.h - h) / 2, w });
      });
    }
    for (const handle of root.querySelectorAll('.fc-pic [data-h]')) {
      handle.addEventListener('pointerdown', (e) => {
        const frame = handle.parentElement;
        const kind = frame.dataset.frame;
        const start = ui.prep && picturePlacement(kind, ui.prep, ui.layout);
        if (!start) return;
        e.preventDefault();
        e.stopPropagation();
        handle.setPointerCapture?.(e.pointerId);
        const k = Number(frame.dataset.k) || 1;
        const x0 = e.clientX;
        const y0 = e.clientY;
        let next = null;
        const move = (ev) => {
          const dx = (ev.clientX - x0) / k;
          const dy = (ev.clientY - y0) / k;
          next = handle.dataset.h === 'move' ? { ...start, x: start.x + dx, y: start.y + dy } : { ...start, w: Math.max(0.5, start.w + dx) };
          const h = (start.h * next.w) / start.w;
          Object.assign(frame.style, { left: `${next.x * k}px`, top: `${next.y * k}px`, width: `${next.w * k}px`, height: `${h * k}px` });
        };
        const up = () => {
          handle.removeEventListener('pointermove', move);
          handle.removeEventListener('pointerup', up);
          handle.removeEventListener('pointercancel', up);
          if (next) setPlacement(kind, next);
        };
        handle.addEventListener('pointermove', move);
        handle.addEventListener('pointerup', up);
        handle.addEventListener('pointercancel', up);
      });
    }
  }

  const hex = (d) => `#${[d[0], d[1], d[2]].map((v) => v.toString(16).padStart(2, '0')).join('')}`;

  // Picking a colour from the cover as printed (without guides): a loupe follows the pointer.
  async function startPicking(key) {
    const prep = await prepareFullCover(book);
    const plain = doc.createElement('canvas');
    await drawFullCover(plain, ui.dpi, false, prep);
    ui.plain = plain;
    ui.picking = key;
    root.querySelector('.fc-stage').classList.add('fc-picking');
    toast('Click a colour on the cover to use it. Press Esc to stop.');
  }

  function stopPicking() {
    ui.picking = null;
    root.querySelector('.fc-stage')?.classList.remove('fc-picking');
    const loupe = root.querySelector('.fc-loupe');
    if (loupe) loupe.hidden = true;
  }

  doc.addEventListener('keydown', function onKey(e) {
    if (!sheet.isConnected) {
      doc.removeEventListener('keydown', onKey, true);
      return;
    }
    if (e.key === 'Escape' && ui.picking) {
      e.stopImmediatePropagation();
      stopPicking();
    }
  }, true);

  // Where the pointer is on the preview canvas, in its pixels.
  function at(e) {
    const canvas = root.querySelector('.fc-stage canvas');
    const r = canvas.getBoundingClientRect();
    const k = canvas.width / r.width;
    return { x: (e.clientX - r.left) * k, y: (e.clientY - r.top) * k, css: { x: e.clientX - r.left, y: e.clientY - r.top }, k };
  }

  // The 300 dpi drawing the magnifier shows, made once per version of the cover.
  async function bigCover() {
    if (ui.bigJob === ui.job && ui.big) return ui.big;
    const job = ui.job;
    const prep = await prepareFullCover(book);
    const big = doc.createElement('canvas');
    await drawFullCover(big, 300, ui.guides, prep);
    ui.big = big;
    ui.bigJob = job;
    return big;
  }

  function hover() {
    const stage = root.querySelector('.fc-stage');
    const loupe = stage.querySelector('.fc-loupe');
    const g2 = loupe.getContext('2d');
    stage.addEventListener('pointermove', async (e) => {
      if (!ui.picking && !ui.magnify) {
        loupe.hidden = true;
        return;
      }
      const p = at(e);
      if (ui.picking) {
        loupe.width = 96;
        loupe.height = 96;
        g2.imageSmoothingEnabled = false;
        g2.clearRect(0, 0, 96, 96);
        g2.drawImage(ui.plain, p.x - 6, p.y - 6, 12, 12, 0, 0, 96, 96);
        g2.strokeStyle = '#000';
        g2.strokeRect(44, 44, 8, 8);
      } else {
        const big = await bigCover();
        const k = 300 / ui.dpi;
        loupe.width = 240;
        loupe.height = 240;
        g2.imageSmoothingEnabled = true;
        g2.clearRect(0, 0, 240, 240);
        g2.drawImage(big, p.x * k - 120, p.y * k - 120, 240, 240, 0, 0, 240, 240);
      }
      loupe.hidden = false;
      Object.assign(loupe.style, { left: `${p.css.x + 16}px`, top: `${p.css.y + 16}px`, width: `${loupe.width}px`, height: `${loupe.height}px` });
    });
    stage.addEventListener('pointerleave', () => { loupe.hidden = true; });
    stage.addEventListener('click', (e) => {
      if (!ui.picking || !ui.plain) return;
      const p = at(e);
      const d = ui.plain.getContext('2d').getImageData(Math.floor(p.x), Math.floor(p.y), 1, 1).data;
      const key = ui.picking;
      stopPicking();
      set(key, hex(d), { rerender: true });
    });
  }

  // Moving and resizing the text box: one undo point per drag, saved when released.
  function dragBox() {
    const el = root.querySelector('.fc-box');
    el.addEventListener('pointerdown', (e) => {
      if (!ui.layout) return;
      e.preventDefault();
      const resize = e.target.classList.contains('fc-size');
      const k = Number(el.dataset.k) || 1;
      const start = { ...ui.layout.box };
      const x0 = e.clientX;
      const y0 = e.clientY;
      el.setPointerCapture?.(e.pointerId);
      let box = null;
      const move = (ev) => {
        const dx = (ev.clientX - x0) / k;
        const dy = (ev.clientY - y0) / k;
        const b = resize ? { ...start, w: start.w + dx, h: start.h + dy } : { ...start, x: start.x + dx, y: start.y + dy };
        const c = ui.layout.corner;
        box = { x: b.x - c.x, y: b.y - c.y, w: b.w, h: b.h };
        const clamped = ccLayout(fullCoverGeometry(book), { ...ccSettings(book), box }, coverPrefs(book).at).box;
        Object.assign(el.style, { left: `${clamped.x * k}px`, top: `${clamped.y * k}px`, width: `${clamped.w * k}px`, height: `${clamped.h * k}px` });
      };
      const up = () => {
        el.removeEventListener('pointermove', move);
        el.removeEventListener('pointerup', up);
        el.removeEventListener('pointercancel', up);
        if (!box) return;
        const clamped = ccLayout(fullCoverGeometry(book), { ...ccSettings(book), box }, coverPrefs(book).at);
        const r = (v) => Math.round(v * 1000) / 1000;
        set('box', { x: r(clamped.box.x - clamped.corner.x), y: r(clamped.box.y - clamped.corner.y), w: r(clamped.box.w), h: r(clamped.box.h) });
      };
      el.addEventListener('pointermove', move);
      el.addEventListener('pointerup', up);
      el.addEventListener('pointercancel', up);
    });
  }

  render();
  return sheet;
}
