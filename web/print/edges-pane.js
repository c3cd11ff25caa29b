// The Special Edition pane: painted page edges for a print edition (one
// picture, one for each way the pages fan, two books in one, or a slice of
// a series picture), their colours, paper and reach, with previews of the
// closed book's edge. Every change is saved and laid out again.
import { currentBook, keepBookForUndo, persist, recordBookChange } from '../book/seams.js';
import { esc } from '../book/text.js';
import { editionKind } from '../book/record.js';
import { toast } from '../look/toast.js';
import { openSheet } from '../design/screen-look.js';
import { SE_PAPERS } from './model.js';
import { printGeometry } from './geometry.js';
import { printPrefs } from './settings.js';
import { schedulePrint } from './preview.js';

export const SE_HINT = 'Extras for a print edition you sell as something special. Print only: ebooks don’t show them.';
export const SE_EBOOK_HINT = ' This is the ebook edition; they go into its print PDF, or into a paperback edition made with Duplicate as Another Edition.';
export const SE_SWITCH = 'Print a picture or colour on the page edges';
export const SE_BAD_PICTURE = 'That picture couldn’t be read. Try a JPEG or PNG.';
export const EDGE_COLOR = '#8a2432';
export const SE_MODES = Object.freeze({ single: 'One picture', dual: 'Dual edge', split: 'Two books in one', series: 'Part of a series' });
export const SE_PAPER_NAMES = Object.freeze({ white: 'White paper', cream: 'Cream paper', color: 'Colour paper' });
export const SE_REACH = Object.freeze([[0.0625, '1/16 in (usual)'], [0.125, '1/8 in'], [0.1875, '3/16 in']]);

// Elements the second book cannot start at: the ones the program makes.
const GENERATED = new Set(['halftitle', 'title', 'toc', 'endnotes']);

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** The book's edge settings record, created empty on first use. */
export function edgeSettings(book = currentBook()) {
  if (!isRecord(book.edges)) book.edges = {};
  return book.edges;
}

/**
 * The size of the book's fore edge: pages (the last page count, else 200,
 * at least 24), thickness in inches for the paper, and the trim's width
 * and height in inches.
 */
export function edgeGeometry(book = currentBook()) {
  const e = isRecord(book?.edges) ? book.edges : {};
  const pages = Math.max(24, Math.round(Number(book?.printPageCount) || 200));
  const paper = Object.hasOwn(SE_PAPERS, e.paper) ? e.paper : 'white';
  const trim = printGeometry(book).trim;
  return { pages, paper, thickness: pages * SE_PAPERS[paper], w: trim.w, h: trim.h };
}

/** The pane's line that gives a designer the edge picture's size. */
export function edgeSizeText(g) {
  const px = (inches) => Math.round(inches * 300);
  return `Edge picture size for a designer: ${g.thickness.toFixed(3)} × ${g.h.toFixed(3)} in (${px(g.thickness)} × ${px(g.h)} px), for ${g.pages} pages on ${SE_PAPER_NAMES[g.paper].toLowerCase()}.`;
}

/** Changes the book's edge settings as one undoable step, saves, and lays the print out again. */
export function setEdges(change, book = currentBook()) {
  if (!book) return;
  keepBookForUndo('edges');
  const e = edgeSettings(book);
  for (const [key, value] of Object.entries(change)) {
    if (value === undefined || value === null || value === '') delete e[key];
    else e[key] = value;
  }
  if (e.on && !e.a && !e.color) e.color = EDGE_COLOR;
  recordBookChange();
  try {
    persist();
  } catch {
    // The change stays in the open book and is saved with the next save.
  }
  schedulePrint();
}

/**
 * A picture file read for an edge: decoded, scaled down to at most 3000
 * pixels high and 4000 wide, flattened on white, as a JPEG data URL at
 * quality 0.9. Rejects with the pane's words when it cannot be read.
 */
export async function edgePictureFrom(file) {
  const doc = globalThis.document;
  const url = URL.createObjectURL(file);
  try {
    const img = new globalThis.Image();
    img.src = url;
    await img.decode();
    const k = Math.min(1, 3000 / (img.naturalHeight || 1), 4000 / (img.naturalWidth || 1));
    const c = doc.createElement('canvas');
    c.width = Math.max(1, Math.round(img.naturalWidth * k));
    c.height = Math.max(1, Math.round(img.naturalHeight * k));
    const g = c.getContext('2d');
    g.fillStyle = '#ffffff';
    g.fillRect(0, 0, c.width, c.height);
    g.drawImage(img, 0, 0, c.width, c.height);
    return c.toDataURL('image/jpeg', 0.9);
  } catch {
    throw new Error(SE_BAD_PICTURE);
  } finally {
    URL.revokeObjectURL(url);
  }
}

const words = (html) => String(html || '').replace(/<[^>]*>/g, ' ').split(/\s+/).filter(Boolean).length;

/** The first book's share of a split edge: its words over the book's, a half when unset. */
export function splitShare(book) {
  const at = (book.elements || []).findIndex((el) => el.id === book.edges?.splitAt);
  if (at <= 0) return 0.5;
  const counts = (book.elements || []).map((el) => words(el.html));
  const first = counts.slice(0, at).reduce((a, b) => a + b, 0);
  const all = counts.reduce((a, b) => a + b, 0);
  return all ? first / all : 0.5;
}

const loaded = new Map();
function pictureOf(src) {
  if (!src || typeof globalThis.Image !== 'function') return Promise.resolve(null);
  if (!loaded.has(src)) {
    const img = new globalThis.Image();
    img.src = src;
    loaded.set(src, img.decode().then(() => img, () => null));
  }
  return loaded.get(src);
}

// Draws part [s0, s1] of a picture (cropped to the edge's aspect when it
// fills) into a column of a canvas, or the edge colour without one.
function paintEdge(g, img, e, aspect, x, w, h, s0 = 0, s1 = 1) {
  if (!img) {
    g.fillStyle = e.color || EDGE_COLOR;
    g.fillRect(x, 0, w, h);
    return;
  }
  let sx = 0;
  let sy = 0;
  let sw = img.naturalWidth;
  let sh = img.naturalHeight;
  if (e.fit !== 'stretch') {
    if (sw / sh > aspect) {
      sx = (sw - sh * aspect) / 2;
      sw = sh * aspect;
    } else {
      sy = (sh - sw / aspect) / 2;
      sh = sw / aspect;
    }
  }
  g.drawImage(img, sx + s0 * sw, sy, (s1 - s0) * sw, sh, x, 0, w, h);
}

function finish(g, w, h, grey) {
  if (grey) {
    const data = g.getImageData(0, 0, w, h);
    const d = data.data;
    for (let i = 0; i < d.length; i += 4) {
      const v = 0.299 * d[i] + 0.587 * d[i + 1] + 0.114 * d[i + 2];
      d[i] = v;
      d[i + 1] = v;
      d[i + 2] = v;
    }
    g.putImageData(data, 0, 0);
  }
  // Faint lines every 3 px: the pages.
  g.fillStyle = 'rgba(255,255,255,0.18)';
  for (let x = 1; x < w; x += 3) g.fillRect(x, 0, 1, h);
}

/**
 * Draws the edge previews into a container: the closed book on the shelf,
 * and per kind the fanned views, the two books in one, or the book's
 * slice beside the whole series picture. Each canvas is 200 px high and
 * captioned; grey unless the book prints in colour.
 */
export async function drawEdgePreviews(container, book = currentBook()) {
  const doc = container.ownerDocument;
  const e = edgeSettings(book);
  const geo = edgeGeometry(book);
  const aspect = geo.thickness / geo.h;
  const grey = printPrefs(book).images !== 'color';
  const H = 200;
  const shelfW = Math.round(Math.min(260, Math.max(16, (H * geo.thickness) / geo.h)));
  const [A, B] = await Promise.all([pictureOf(e.a), pictureOf(e.b)]);
  const views = [];
  const view = (caption, w, paint) => views.push({ caption, w, paint });
  const mode = Object.hasOwn(SE_MODES, e.mode) ? e.mode : 'single';
  if (mode === 'dual') {
    view('On the shelf', shelfW, (g) => {
      for (let x = 0; x < shelfW; x++) paintEdge(g, x % 2 ? B || A : A, e, aspect, x, 1, H, x / shelfW, (x + 1) / shelfW);
    });
    view('Fanned one way', 124, (g) => paintEdge(g, A, e, aspect, 0, 124, H));
    view('Fanned the other way', 124, (g) => paintEdge(g, B || A, e, aspect, 0, 124, H));
  } else if (mode === 'split') {
    const first = Math.round(shelfW * splitShare(book));
    view('On the shelf', shelfW, (g) => {
      paintEdge(g, B || A, e, aspect, 0, shelfW - first, H);
      paintEdge(g, A, e, aspect, shelfW - first, first, H);
    });
  } else if (mode === 'series') {
    const of = Math.min(20, Math.max(1, Math.round(Number(e.of)) || 2));
    const part = Math.min(of, Math.max(1, Math.round(Number(e.part)) || 1));
    view(`On the shelf (book ${part} of ${of})`, shelfW, (g) => paintEdge(g, A, e, aspect * of, 0, shelfW, H, (part - 1) / of, part / of));
    view('The whole series picture', Math.min(260, shelfW * of), (g) => paintEdge(g, A, e, aspect * of, 0, Math.min(260, shelfW * of), H));
  } else {
    view('On the shelf', shelfW, (g) => paintEdge(g, A, e, aspect, 0, shelfW, H));
  }
  container.innerHTML = '';
  for (const v of views) {
    const figure = doc.createElement('figure');
    figure.className = 'se-view';
    const canvas = doc.createElement('canvas');
    canvas.width = v.w;
    canvas.height = H;
    const g = canvas.getContext?.('2d');
    if (g) {
      g.fillStyle = '#ffffff';
      g.fillRect(0, 0, v.w, H);
      v.paint(g);
      finish(g, v.w, H, grey);
    }
    const caption = doc.createElement('figcaption');
    caption.textContent = v.caption;
    figure.append(canvas, caption);
    container.append(figure);
  }
  return views.map((v) => ({ caption: v.caption, w: v.w }));
}

const STYLE = `
.se-pane{max-width:760px}
.se-box{border:1px solid #ccc;border-radius:8px;padding:12px 16px;margin:10px 0}
.se-row{display:flex;gap:10px;align-items:center;flex-wrap:wrap;margin:8px 0}
.se-views{display:flex;gap:14px;align-items:flex-end;margin:10px 0}
.se-view{margin:0;text-align:center;font-size:12px}
.se-view canvas{display:block;border:1px solid #bbb;margin:0 auto 4px}
`;

function injectStyle(doc) {
  if (doc.getElementById('se-style')) return;
  const el = doc.createElement('style');
  el.id = 'se-style';
  el.textContent = STYLE;
  doc.head.append(el);
}

const opts = (pairs, value) => pairs.map(([v, label]) => `<option value="${esc(String(v))}"${String(v) === String(value) ? ' selected' : ''}>${esc(label)}</option>`).join('');

function pictureField(key, label, hint, src) {
  return `<div class="se-row se-pic" data-pic="${key}"><strong>${esc(label)}</strong>${hint ? `<span class="hint">${esc(hint)}</span>` : ''}
    <button type="button" data-choose="${key}">${src ? 'Replace Picture…' : 'Choose Picture…'}</button>
    ${src ? `<button type="button" data-remove="${key}">Remove</button>` : ''}</div>`;
}

/** Draws the Special Edition pane into a container. */
export function renderSpecialEdition(container, book = currentBook()) {
  const doc = container.ownerDocument;
  injectStyle(doc);
  const e = edgeSettings(book);
  const ebook = String(book.editionLabel || '').trim() && editionKind(book) === 'ebook';
  const mode = Object.hasOwn(SE_MODES, e.mode) ? e.mode : 'single';
  let body = '';
  if (e.on) {
    const pics = {
      single: [['a', 'Edge picture', '']],
      dual: [['a', 'Fanned one way', 'Shows when the pages are fanned toward the front.'], ['b', 'Fanned the other way', 'Shows when the pages are fanned toward the back.']],
      split: [['a', 'First book', ''], ['b', 'Second book', '']],
      series: [['a', 'Series picture', '']],
    }[mode];
    const elements = (book.elements || []).filter((el) => !GENERATED.has(el.type));
    const g = edgeGeometry(book);
    body = `
      <div class="se-row"><label>Kind <select data-key="mode">${opts(Object.entries(SE_MODES), mode)}</select></label></div>
      ${pics.map(([key, label, hint]) => pictureField(key, label, hint, e[key])).join('')}
      ${mode === 'split' ? `<div class="se-row"><label>Second book starts at <select data-key="splitAt"><option value=""></option>${opts(elements.map((el) => [el.id, el.title || el.type]), e.splitAt)}</select></label></div>` : ''}
      ${mode === 'series' ? `<div class="se-row"><strong>This book</strong><label>Book <input type="number" min="1" max="20" data-key="part" value="${esc(String(e.part || 1))}"></label><label>of <input type="number" min="1" max="20" data-key="of" value="${esc(String(e.of || 2))}"></label></div>` : ''}
      ${e.a ? '' : `<div class="se-row"><label>Or a colour <input type="color" data-key="color" value="${esc(e.color || EDGE_COLOR)}"></label></div>`}
      ${e.a || e.b ? `<div class="se-row"><label>Picture <select data-key="fit">${opts([['fill', 'Fill the edge (crop to fit)'], ['stretch', 'Stretch to the edge']], e.fit || 'fill')}</select></label></div>` : ''}
      <div class="se-row"><strong>Top and bottom</strong><label><input type="checkbox" data-key="tbOn"${e.tbOn ? ' checked' : ''}> Plain colour</label>
        <input type="color" data-key="tb" value="${esc(e.tb || EDGE_COLOR)}"${e.tbOn ? '' : ' disabled'}></div>
      <div class="se-row"><label>Paper <select data-key="paper">${opts(Object.entries(SE_PAPER_NAMES), e.paper || 'white')}</select></label>
        <label>Reaches onto the page <select data-key="inside">${opts(SE_REACH, e.inside || 0.0625)}</select></label></div>
      <div class="se-views"></div>
      <p class="se-size">${esc(edgeSizeText(g))}</p>
      <p class="hint">The edge prints in colour when the interior is set to colour, and in greys otherwise (set Images to Color in Print Settings for colour). The PDF includes the bleed the edge needs. Faint lines at the top and bottom of the edge are normal. Order a proof copy before you order more.</p>`;
  } else {
    body = '<p class="hint">Printed edges put a picture or a colour on the three outer edges of the closed book, cut page by page from the interior PDF.</p>';
  }
  container.innerHTML = `
    <div class="se-pane">
      <p class="hint">${esc(SE_HINT + (ebook ? SE_EBOOK_HINT : ''))}</p>
      <div class="se-box"><h3>Printed Edges</h3>
        <label class="se-switch"><input type="checkbox" data-key="on"${e.on ? ' checked' : ''}> ${esc(SE_SWITCH)}</label>
        ${body}
      </div>
    </div>`;
  const redraw = () => renderSpecialEdition(container, book);
  const views = container.querySelector('.se-views');
  const previews = () => (views ? drawEdgePreviews(views, book) : null);
  previews();
  const ONLY_PREVIEWS = new Set(['color', 'part', 'of', 'fit', 'inside', 'tb']);
  for (const input of container.querySelectorAll('[data-key]')) {
    input.addEventListener('change', () => {
      const key = input.dataset.key;
      let value = input.type === 'checkbox' ? input.checked : input.value;
      if (key === 'part' || key === 'of') value = Math.min(20, Math.max(1, Math.round(Number(value)) || 1));
      if (key === 'inside') value = Number(value);
      setEdges({ [key]: value }, book);
      if (ONLY_PREVIEWS.has(key)) {
        previews();
        const size = container.querySelector('.se-size');
        if (size) size.textContent = edgeSizeText(edgeGeometry(book));
      } else redraw();
    });
  }
  for (const button of container.querySelectorAll('[data-remove]')) {
    button.addEventListener('click', () => {
      setEdges({ [button.dataset.remove]: null }, book);
      redraw();
    });
  }
  for (const button of container.querySelectorAll('[data-choose]')) {
    button.addEventListener('click', () => {
      const input = doc.createElement('input');
      input.type = 'file';
      input.accept = 'image/*';
      input.addEventListener('change', async () => {
        const file = input.files?.[0];
        if (!file) return;
        try {
          setEdges({ [button.dataset.choose]: await edgePictureFrom(file) }, book);
          redraw();
        } catch (error) {
          toast(error.message || SE_BAD_PICTURE);
        }
      });
      input.click();
    });
  }
  return container;
}

/** Opens the Special Edition pane over the page. */
export function openSpecialEdition() {
  const { body } = openSheet('special-edition-sheet', 'Special Edition');
  const pane = body.ownerDocument.createElement('div');
  pane.style.cssText = 'padding:20px 28px;max-width:1100px';
  body.append(pane);
  return renderSpecialEdition(pane);
}
