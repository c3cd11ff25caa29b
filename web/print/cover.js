// The printed cover's geometry: back, spine and front side by side with
// the bleed (or a hardcover's wrap) round them, sized from the printer,
// binding, trim, page count and paper; its safe areas and barcode place;
// the labelled template drawn as SVG; and the facts, warnings and file
// name that go with it. All lengths are inches.
import { slug } from '../book/text.js';
import { crc32 } from '../book/package.js';

/** Papers per printer: id, label and thickness per page in inches. */
export const COVER_PAPERS = Object.freeze({
  kdp: Object.freeze([
    { id: 'white', label: 'Black & white, white paper', thick: 0.002252 },
    { id: 'cream', label: 'Black & white, cream paper', thick: 0.0025 },
    { id: 'color', label: 'Standard colour, white paper', thick: 0.002252 },
    { id: 'premium', label: 'Premium colour, white paper', thick: 0.002347 },
  ]),
  ingram: Object.freeze([
    { id: 'white', label: 'White 50 lb', thick: 0.0022523 },
    { id: 'creme', label: 'Creme 50 lb', thick: 0.0025 },
    { id: 'groundwood', label: 'Groundwood 38 lb', thick: 0.0027 },
    { id: 'color70', label: 'Colour 70 lb', thick: 0.00285 },
  ]),
});

export const COVER_PRINTERS = Object.freeze({ kdp: 'Amazon KDP', ingram: 'IngramSpark' });

const sz = (w, h) => ({ w, h });

/** What each binding allows: trims, custom sizes, page range and KDP papers. */
export const COVER_BINDINGS = Object.freeze({
  paperback: Object.freeze({
    trims: [sz(5, 8), sz(5.25, 8), sz(5.5, 8.5), sz(6, 9), sz(5.06, 7.81), sz(6.14, 9.21), sz(6.69, 9.61), sz(7, 10), sz(7.44, 9.69),
      sz(7.5, 9.25), sz(8, 10), sz(8.5, 11), sz(8.27, 11.69), sz(8.25, 6), sz(8.25, 8.25), sz(8.5, 8.5)],
    custom: { minW: 4, maxW: 8.5, minH: 6, maxH: 11.69 },
    min: 24,
    max: 828,
    papers: ['white', 'cream', 'color', 'premium'],
  }),
  hardcover: Object.freeze({
    trims: [sz(5.5, 8.5), sz(6, 9), sz(6.14, 9.21), sz(7, 10), sz(8.25, 11)],
    custom: null,
    min: 76,
    max: 550,
    papers: ['white', 'cream', 'premium'],
  }),
});

export const COVER_BLEED = 0.125;
export const COVER_SAFE = 0.125;
export const HC_WRAP = 0.591;
export const HC_BOARD_W = 0.197;
export const HC_BOARD_H = 0.236;
export const HC_HINGE = 0.4;
export const HC_CASE = 0.189;
export const BARCODE_W = 2;
export const BARCODE_H = 1.2;
/** The fewest pages that may carry spine text. */
export const SPINE_TEXT_MIN = 79;

/** Two trims are the same size when both sides differ by less than 0.005 in. */
export const sameTrim = (a, b) => Boolean(a && b) && Math.abs(a.w - b.w) < 0.005 && Math.abs(a.h - b.h) < 0.005;

/** The papers a printer offers for a binding (KDP limits them per binding). */
export function coverPapers(printer, binding) {
  if (printer === 'ingram') return COVER_PAPERS.ingram;
  const allowed = COVER_BINDINGS[binding]?.papers || COVER_BINDINGS.paperback.papers;
  return COVER_PAPERS.kdp.filter((p) => allowed.includes(p.id));
}

/**
 * The cover's geometry from {trim {w, h}, printer, binding, paper, pages,
 * rtl}: the page count printed (even, within the binding's range), spine,
 * outer margin `E`, panel size, hinge, full size and whether the spine may
 * carry text. IngramSpark covers here are always paperbacks; an unknown
 * paper becomes the first one offered.
 */
export function coverGeometry({ trim, printer = 'kdp', binding = 'paperback', paper, pages, rtl = false } = {}) {
  const bind = printer !== 'ingram' && binding === 'hardcover' ? 'hardcover' : 'paperback';
  const B = COVER_BINDINGS[bind];
  const hard = bind === 'hardcover';
  const list = coverPapers(printer, bind);
  const row = list.find((p) => p.id === paper) || list[0];
  const n = Number(pages);
  const asked = Number.isFinite(n) && n > 0 ? Math.round(n) : B.min;
  let printed = asked % 2 ? asked + 1 : asked;
  printed = Math.min(B.max, Math.max(B.min, printed));
  const spine = printed * row.thick + (hard ? HC_CASE : 0);
  const E = hard ? HC_WRAP : COVER_BLEED;
  const t = { w: Number(trim?.w) || 6, h: Number(trim?.h) || 9 };
  const pw = t.w + (hard ? HC_BOARD_W : 0);
  const ph = t.h + (hard ? HC_BOARD_H : 0);
  return {
    t, bind, hard, printer: printer === 'ingram' ? 'ingram' : 'kdp', paper: row, asked, pages: printed, spine, E, pw, ph,
    hinge: hard ? HC_HINGE : 0, rtl: Boolean(rtl), w: 2 * E + 2 * pw + spine, h: 2 * E + ph, spineText: printed >= SPINE_TEXT_MIN,
  };
}

/**
 * Where the panels lie from the left: `back`, `spine` and `front` as
 * {x, y, w, h}; the front is on the left for right-to-left reading.
 */
export function coverPanels(g) {
  const sx = g.E + g.pw;
  const left = { x: g.E, y: g.E, w: g.pw, h: g.ph };
  const right = { x: sx + g.spine, y: g.E, w: g.pw, h: g.ph };
  return { back: g.rtl ? right : left, front: g.rtl ? left : right, spine: { x: sx, y: g.E, w: g.spine, h: g.ph } };
}

/**
 * The safe areas: each panel inset 0.125 from its trim (and a hardcover's
 * also clear of the hinge by the spine); the spine's, when it may carry
 * text, 0.0625 from each fold and 0.125 from top and bottom.
 */
export function coverSafe(g) {
  const P = coverPanels(g);
  const panel = (r, spineOnRight) => {
    const x0 = r.x + COVER_SAFE + (spineOnRight ? 0 : g.hinge);
    const x1 = r.x + r.w - COVER_SAFE - (spineOnRight ? g.hinge : 0);
    return { x: x0, y: r.y + COVER_SAFE, w: x1 - x0, h: r.h - 2 * COVER_SAFE };
  };
  const leftPanel = g.rtl ? P.front : P.back;
  const rightPanel = g.rtl ? P.back : P.front;
  const out = {};
  out[g.rtl ? 'front' : 'back'] = panel(leftPanel, true);
  out[g.rtl ? 'back' : 'front'] = panel(rightPanel, false);
  out.spine = g.spineText ? { x: P.spine.x + 0.0625, y: P.spine.y + 0.125, w: g.spine - 0.125, h: P.spine.h - 0.25 } : null;
  return out;
}

/**
 * The barcode area (2 × 1.2) on the back panel: its bottom 0.25 above the
 * bottom trim (0.76 above the cover's bottom edge on hardcovers); across,
 * between 0.25 inside the back's outer edge (`at` 0) and 0.25 plus the
 * hinge from the spine fold (`at` 1). KDP keeps it by the spine.
 */
export function barcodeRect(g, at = 1) {
  const f = g.printer === 'kdp' ? 1 : Math.min(1, Math.max(0, Number.isFinite(Number(at)) && at !== null ? Number(at) : 1));
  const back = coverPanels(g).back;
  const y = (g.hard ? g.h - 0.76 : g.E + g.ph - 0.25) - BARCODE_H;
  let outer;
  let bySpine;
  if (g.rtl) {
    outer = back.x + back.w - 0.25 - BARCODE_W;
    bySpine = back.x + 0.25 + g.hinge;
  } else {
    outer = back.x + 0.25;
    bySpine = back.x + back.w - 0.25 - g.hinge - BARCODE_W;
  }
  return { x: outer + f * (bySpine - outer), y, w: BARCODE_W, h: BARCODE_H };
}

const r4 = (v) => Math.round(v * 10000) / 10000;

/** A cover length as shown: inches to four places, or millimetres to one. */
export function coverLen(inches, unit = 'in') {
  return unit === 'mm' ? `${(Math.round(inches * 254) / 10).toFixed(1)} mm` : `${r4(inches)} in`;
}

/** Two lengths as "{w} × {h} {unit}". */
export function coverSize(w, h, unit = 'in') {
  return unit === 'mm' ? `${(Math.round(w * 254) / 10).toFixed(1)} × ${(Math.round(h * 254) / 10).toFixed(1)} mm` : `${r4(w)} × ${r4(h)} in`;
}

/** The note when the printed page count differs from the asked one, else ''. */
export function coverPagesNote(g) {
  if (g.asked === g.pages) return '';
  const B = COVER_BINDINGS[g.bind];
  const kind = g.hard ? 'Hardcovers' : 'Paperbacks';
  if (g.asked < B.min) return `${kind} have at least ${B.min} pages, so ${g.asked} pages is printed as ${g.pages}.`;
  if (g.asked > B.max) return `${kind} at KDP have at most ${B.max} pages. Your book has ${g.asked}.`;
  return `Pages are printed on both sides of each sheet, so ${g.asked} pages is printed as ${g.pages}.`;
}

/** The facts beside the template: [label, value, note]. */
export function coverFacts(g, unit = 'in') {
  const other = unit === 'mm' ? 'in' : 'mm';
  return [
    ['Full cover size', coverSize(g.w, g.h, unit), coverSize(g.w, g.h, other)],
    ['Spine width', coverLen(g.spine, unit), `${g.pages} pages${g.hard ? ', with the case' : ''}`],
    ['At 300 dpi', `${Math.round(g.w * 300)} × ${Math.round(g.h * 300)} px`, 'the resolution printers ask for'],
    ['Front and back', `${coverSize(g.pw, g.ph, unit)} each`, g.hard ? `the boards, with ${coverLen(g.E, unit)} wrap round them` : `plus ${coverLen(g.E, unit)} bleed on the outside edges`],
    ['Keep text inside', g.hard ? `${coverLen(COVER_SAFE, unit)} from the board edges, clear of the ${coverLen(HC_HINGE, unit)} hinges` : `${coverLen(COVER_SAFE, unit)} inside the trim`, 'the blue lines'],
    g.spineText ? ['Spine text', 'Allowed', `keep it ${coverLen(0.0625, unit)} from each spine fold`] : ['Spine text', 'Not allowed', 'KDP needs 79 pages or more for spine text'],
  ];
}

/**
 * The warnings under the facts: a trim unlike the book's, IngramSpark's
 * varying thickness, and a page count printed differently.
 */
export function coverWarnings(g, bookTrim, bookTrimText = '') {
  const out = [];
  if (bookTrim && !sameTrim(bookTrim, g.t)) {
    out.push(`Your book’s print settings use ${bookTrimText || `${bookTrim.w} × ${bookTrim.h} in`}. The cover must have the same trim size as the pages inside: change one of them so they match (Publish ▸ Print Settings…).`);
  }
  if (g.printer === 'ingram') out.push('IngramSpark’s paper thickness varies a little by binding and printer. Before you upload, check the size with IngramSpark’s own cover template generator.');
  const note = coverPagesNote(g);
  if (note) out.push(note);
  return out;
}

const PAPER_WORD = { white: 'white', cream: 'cream', creme: 'cream', groundwood: 'groundwood', color: 'color', premium: 'premium-color', color70: '' };

/**
 * A cover file's name: "{slug} {binding} cover template {trim} {pages}p
 * {paper}.{ext}", or "… cover …" for the finished cover.
 */
export function coverFileName(title, g, ext = 'png', what = 'cover template') {
  const trim = `${g.t.w}×${g.t.h}`;
  const parts = [slug(String(title || '').trim() || 'Untitled'), g.hard ? 'hardcover' : 'paperback', what, trim, `${g.pages}p`, PAPER_WORD[g.paper.id] ?? ''];
  return `${parts.filter(Boolean).join(' ')}.${ext}`;
}

const n4 = (v) => String(r4(v));
const escText = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
const rect = (r, attrs) => `<rect x="${n4(r.x)}" y="${n4(r.y)}" width="${n4(r.w)}" height="${n4(r.h)}" ${attrs}/>`;

/**
 * The labelled template as SVG in inch units: ground, bleed or wrap in red,
 * the dashed trim, hinges and spine in purple, safe areas in blue, the
 * barcode area in yellow, and the labels. `picture` (a data URL) covers
 * the front panel and its bleed in the dialog; exports leave it out.
 * `px` sets the SVG's pixel size for rasterising.
 */
export function coverSVG(g, { picture = '', at = 1, unit = 'in', px = 0 } = {}) {
  const P = coverPanels(g);
  const S = coverSafe(g);
  const bc = barcodeRect(g, at);
  const font = 'font-family="Helvetica, Arial, sans-serif"';
  const out = [];
  out.push(`<rect x="0" y="0" width="${n4(g.w)}" height="${n4(g.h)}" fill="#ffffff"/>`);
  if (picture) {
    const f = P.front;
    const x0 = g.rtl ? 0 : f.x;
    const w0 = g.rtl ? f.x + f.w : g.w - f.x;
    out.push(`<image href="${escText(picture)}" x="${n4(x0)}" y="0" width="${n4(w0)}" height="${n4(g.h)}" preserveAspectRatio="xMidYMid slice" opacity="0.9"/>`);
  }
  out.push(`<rect x="0" y="0" width="${n4(g.w)}" height="${n4(g.h)}" fill="#e85d4a" fill-opacity="0.12"/>`);
  const trimBox = { x: g.E, y: g.E, w: g.w - 2 * g.E, h: g.ph };
  out.push(rect(trimBox, `fill="${picture ? 'none' : '#ffffff'}" stroke="#000000" stroke-width="0.012" stroke-dasharray="0.06 0.04"`));
  if (picture) {
    // The back and spine stay white under a front picture.
    const f = P.front;
    const white = g.rtl ? { x: f.x + f.w, y: g.E, w: g.w - g.E - f.x - f.w, h: g.ph } : { x: g.E, y: g.E, w: f.x - g.E, h: g.ph };
    out.push(rect(white, 'fill="#ffffff"'));
  }
  if (g.hard) {
    out.push(rect({ x: P.spine.x - g.hinge, y: g.E, w: g.hinge, h: g.ph }, 'fill="#7b5cc2" fill-opacity="0.07"'));
    out.push(rect({ x: P.spine.x + g.spine, y: g.E, w: g.hinge, h: g.ph }, 'fill="#7b5cc2" fill-opacity="0.07"'));
  }
  out.push(rect(P.spine, 'fill="#7b5cc2" fill-opacity="0.14"'));
  for (const x of [P.spine.x, P.spine.x + g.spine]) out.push(`<line x1="${n4(x)}" y1="0" x2="${n4(x)}" y2="${n4(g.h)}" stroke="#7b5cc2" stroke-width="0.01"/>`);
  out.push(rect(S.back, 'fill="none" stroke="#2f7fd0" stroke-width="0.012"'));
  out.push(rect(S.front, 'fill="none" stroke="#2f7fd0" stroke-width="0.012"'));
  if (S.spine) out.push(rect(S.spine, 'fill="none" stroke="#2f7fd0" stroke-width="0.01" stroke-dasharray="0.05 0.04"'));
  out.push(rect(bc, 'fill="#f2c94c" fill-opacity="0.55" stroke="#c9a227" stroke-width="0.012"'));
  const text = (x, y, size, t, extra = '') => out.push(`<text x="${n4(x)}" y="${n4(y)}" font-size="${size}" text-anchor="middle" ${font} fill="#333333" ${extra}>${escText(t)}</text>`);
  text(bc.x + bc.w / 2, bc.y + 0.52, 0.16, 'Barcode area', 'font-weight="bold"');
  text(bc.x + bc.w / 2, bc.y + 0.76, 0.12, '2 × 1.2 in, leave clear');
  const panelSize = coverSize(g.pw, g.ph, unit);
  text(P.back.x + P.back.w / 2, g.E + g.ph * 0.42, 0.3, 'BACK COVER', 'font-weight="bold"');
  text(P.back.x + P.back.w / 2, g.E + g.ph * 0.42 + 0.3, 0.16, panelSize);
  if (!picture) {
    text(P.front.x + P.front.w / 2, g.E + g.ph * 0.42, 0.3, 'FRONT COVER', 'font-weight="bold"');
    text(P.front.x + P.front.w / 2, g.E + g.ph * 0.42 + 0.3, 0.16, panelSize);
  }
  if (g.spine > 0.18) {
    const cx = P.spine.x + g.spine / 2;
    const cy = g.E + g.ph / 2;
    text(cx, cy + 0.05, Math.min(0.14, g.spine * 0.5), `SPINE ${coverLen(g.spine, unit)}`, `transform="rotate(90 ${n4(cx)} ${n4(cy)})"`);
  }
  const caption = `${g.hard ? 'Hardcover' : 'Paperback'} · full cover ${coverSize(g.w, g.h, unit)} · ${g.hard ? 'wrap' : 'bleed'} ${coverLen(g.E, unit)} (red) · trim (dashed) · safe area (blue) · spine (purple)${g.hard ? ' · hinges (light purple)' : ''}`;
  out.push(`<text x="${n4(g.E + 0.1)}" y="${n4(Math.max(0.1, g.E - 0.03))}" font-size="${g.hard ? 0.14 : 0.085}" ${font} fill="#333333">${escText(caption)}</text>`);
  const size = px ? `width="${Math.round(g.w * px)}" height="${Math.round(g.h * px)}"` : `width="${n4(g.w)}in" height="${n4(g.h)}in"`;
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${n4(g.w)} ${n4(g.h)}" ${size}>${out.join('')}</svg>`;
}

/**
 * PNG bytes with a pHYs chunk saying `dpi` (after IHDR, replacing any),
 * so that programs open the picture at its print size.
 */
export function pngWithDpi(bytes, dpi = 300) {
  const src = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const ppm = Math.round(dpi / 0.0254);
  const chunk = new Uint8Array(21);
  const dv = new DataView(chunk.buffer);
  dv.setUint32(0, 9);
  chunk.set([0x70, 0x48, 0x59, 0x73], 4);
  dv.setUint32(8, ppm);
  dv.setUint32(12, ppm);
  chunk[16] = 1;
  dv.setUint32(17, crc32(chunk.subarray(4, 17)));
  const parts = [src.subarray(0, 8)];
  let at = 8;
  const view = new DataView(src.buffer, src.byteOffset, src.byteLength);
  while (at + 8 <= src.length) {
    const len = view.getUint32(at);
    const type = String.fromCharCode(...src.subarray(at + 4, at + 8));
    const end = at + 12 + len;
    if (type !== 'pHYs') parts.push(src.subarray(at, end));
    if (type === 'IHDR') parts.push(chunk);
    at = end;
  }
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let o = 0;
  for (const p of parts) {
    out.set(p, o);
    o += p.length;
  }
  return out;
}

/** One page of w × 72 by h × 72 points holding a PNG of the whole cover. */
export async function coverPDF(pngBytes, g, { title = '' } = {}) {
  const { PDFDocument } = await import('../vendor/pdf-lib.js');
  const pdf = await PDFDocument.create();
  if (title) pdf.setTitle(title);
  pdf.setProducer('Tessary');
  const img = await pdf.embedPng(pngBytes);
  const page = pdf.addPage([g.w * 72, g.h * 72]);
  page.drawImage(img, { x: 0, y: 0, width: g.w * 72, height: g.h * 72 });
  return pdf.save();
}
