// Drawing the full cover on a canvas at a scale: back fill, spine, fades,
// front picture, badge, spine text and back text, with the notes that tell
// the author what will not print well. Text is set only after its fonts
// have loaded.
import {
  badgeDiameter, badgeNumber, boxInBarcode, ccColours, ccFamily, ccFontId, ccLayout, autoInk, loadCoverFonts, setBackText, spineTextFit,
} from './cover-full.js';

export const NOTES = Object.freeze({
  noBack: 'Choose a picture for the back cover (Back cover › Picture), or pick another fill.',
  uncovered: 'The front picture doesn’t cover the whole front and its bleed: make it bigger or press Fill the Front, or those edges print white.',
  shape: 'Your cover picture is a different shape from the print cover, so a little of its edges is cut off.',
  noOwnFront: 'Choose the picture for the paperback’s front cover (Front Cover › Choose Picture…).',
  noFront: 'Add your front cover first (Title Info › Ebook Cover tab): the full cover is made around it.',
  badgePicture: 'Choose your badge picture (Series badge › My Picture).',
  badgeNumber: 'The series badge needs a number: type it in Series badge, or add the series number in Title Info.',
  noSpineText: 'KDP prints spine text only on books with 79 pages or more, so the spine is left plain.',
  overflow: 'The back cover text doesn’t all fit in its box. Shorten it, make it smaller, or make the box bigger.',
  barcode: 'The text box reaches into the barcode area at the bottom of the back cover: KDP prints the barcode there.',
});

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const pixels = (img) => ({ w: img?.naturalWidth || img?.width || 0, h: img?.naturalHeight || img?.height || 0 });

/** A picture's placement {x, y, w, h} covering a rectangle, centred, `grow` times larger. */
export function coverPlacement(img, r, grow = 1) {
  const { w, h } = pixels(img);
  const k = Math.max(r.w / w, r.h / h) * grow;
  return { x: r.x + (r.w - w * k) / 2, y: r.y + (r.h - h * k) / 2, w: w * k, h: h * k };
}

// A stored placement {x, y, w} from a panel's corner, its height from the picture's shape.
function placed(img, stored, corner) {
  const { w, h } = pixels(img);
  const pw = Math.max(0.5, Number(stored.w));
  return { x: corner.x + Number(stored.x), y: corner.y + Number(stored.y), w: pw, h: (pw * h) / w };
}

/**
 * Where the back picture ("picture" fill) or the front picture lies on the
 * cover, in inches: its stored placement from the panel's outer corner, or
 * covering the panel with its bleed. Null without a picture.
 */
export function picturePlacement(kind, prep, L = ccLayout(prep.g, prep.cc, prep.at)) {
  const { cc } = prep;
  const pics = prep.pictures || {};
  const img = kind === 'back' ? (cc.bgMode === 'picture' ? pics.back : null) : (cc.frontMode === 'own' ? pics.ownFront : pics.front);
  if (!img) return null;
  const panel = kind === 'back' ? L.back : L.front;
  const stored = kind === 'back' ? cc.backPic : cc.frontPic;
  return stored && Number.isFinite(Number(stored.w)) ? placed(img, stored, { x: panel.x, y: 0 }) : coverPlacement(img, panel);
}

function fade(ctx, colour, fromX, toX, r, s) {
  if (!(Math.abs(toX - fromX) > 0)) return;
  const grad = ctx.createLinearGradient(fromX * s, 0, toX * s, 0);
  grad.addColorStop(0, rgba(colour, 1));
  grad.addColorStop(0.35, rgba(colour, 0.75));
  grad.addColorStop(1, rgba(colour, 0));
  ctx.fillStyle = grad;
  const x0 = Math.min(fromX, toX);
  ctx.fillRect(x0 * s, r.y * s, Math.abs(toX - fromX) * s, r.h * s);
}

function rgba(hex, a) {
  const n = parseInt(String(hex).replace('#', ''), 16) || 0;
  return `rgba(${n >> 16},${(n >> 8) & 255},${n & 255},${a})`;
}

const fontCSS = (id, sizePx, bold = false, italic = false, weight = null) => `${italic ? 'italic ' : ''}${weight || (bold ? 'bold' : 'normal')} ${sizePx}px "${ccFamily(id)}", serif`;

/**
 * Draws a series badge of diameter d (pixels) centred at (cx, cy): a disc,
 * rings, a rounded square, a shield, "BOOK" over a bar and the number, or
 * the author's picture; the number in weight 600, shrunk to fit.
 */
export function drawBadge(ctx, { style, color, number, fontId, picture }, cx, cy, d) {
  const r = d / 2;
  const num = number === null || number === undefined ? '' : String(number);
  const numberAt = (share, ink) => {
    if (!num) return;
    const size = Math.min(d * share, (d * 0.86) / (0.62 * Math.max(1, num.length)));
    ctx.font = fontCSS(fontId, size, false, false, 600);
    ctx.fillStyle = ink;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(num, cx, cy + (style === 'book' ? d * 0.12 : 0));
  };
  ctx.save();
  if (style === 'ring') {
    ctx.strokeStyle = color;
    ctx.lineWidth = 0.07 * d;
    ctx.beginPath();
    ctx.arc(cx, cy, 0.93 * r, 0, Math.PI * 2);
    ctx.stroke();
    ctx.lineWidth = 0.025 * d;
    ctx.beginPath();
    ctx.arc(cx, cy, 0.74 * r, 0, Math.PI * 2);
    ctx.stroke();
    numberAt(0.46, color);
  } else if (style === 'square' || style === 'book') {
    const k = 0.16 * d;
    ctx.fillStyle = color;
    ctx.beginPath();
    ctx.moveTo(cx - r + k, cy - r);
    ctx.arcTo(cx + r, cy - r, cx + r, cy + r, k);
    ctx.arcTo(cx + r, cy + r, cx - r, cy + r, k);
    ctx.arcTo(cx - r, cy + r, cx - r, cy - r, k);
    ctx.arcTo(cx - r, cy - r, cx + r, cy - r, k);
    ctx.closePath();
    ctx.fill();
    const ink = autoInk(color);
    if (style === 'book') {
      ctx.font = fontCSS(fontId, 0.2 * d, false, false, 600);
      ctx.fillStyle = ink;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillText('BOOK', cx, cy - 0.26 * d);
      ctx.fillRect(cx - 0.18 * d, cy - 0.13 * d, 0.36 * d, 0.025 * d);
      numberAt(0.55 * 0.7, ink);
    } else numberAt(0.56, ink);
  } else if (style === 'shield') {
    ctx.fillStyle = color;
    ctx.beginPath();
    ctx.moveTo(cx - r, cy - r);
    ctx.lineTo(cx + r, cy - r);
    ctx.lineTo(cx + r, cy);
    ctx.quadraticCurveTo(cx + r, cy + 0.7 * r, cx, cy + r);
    ctx.quadraticCurveTo(cx - r, cy + 0.7 * r, cx - r, cy);
    ctx.closePath();
    ctx.fill();
    numberAt(0.5, autoInk(color));
  } else if (style === 'mine') {
    if (picture) {
      const k = Math.min(d / pixels(picture).w, d / pixels(picture).h);
      const w = pixels(picture).w * k;
      const h = pixels(picture).h * k;
      ctx.drawImage(picture, cx - w / 2, cy - h / 2, w, h);
    } else {
      ctx.strokeStyle = color;
      ctx.setLineDash([d * 0.06, d * 0.05]);
      ctx.lineWidth = d * 0.03;
      ctx.strokeRect(cx - r, cy - r, d, d);
      ctx.setLineDash([]);
      ctx.fillStyle = color;
      ctx.font = fontCSS(fontId, d * 0.5);
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      if (!num) ctx.fillText('+', cx, cy);
    }
    numberAt(0.5, color);
  } else {
    ctx.fillStyle = color;
    ctx.beginPath();
    ctx.arc(cx, cy, r, 0, Math.PI * 2);
    ctx.fill();
    numberAt(0.56, autoInk(color));
  }
  ctx.restore();
}

/**
 * Draws the full cover on a canvas at `dpi` pixels per inch and returns
 * the notes. `prep` holds the geometry `g`, the settings `cc`, the book,
 * the barcode position `at`, the series badge diameter `seriesD` and the
 * decoded pictures `front`, `back`, `spine` and `badge`. The fonts are
 * loaded before any text is set.
 */
export async function drawFullCover(canvas, dpi, guides, prep) {
  const { g, cc, book, at = 1, seriesD = null, style } = prep;
  const pics = prep.pictures || {};
  const s = dpi;
  const notes = [];
  const L = ccLayout(g, cc, at);
  const colours = ccColours(cc);
  const fonts = { body: ccFontId(cc.font, cc, style), head: ccFontId(cc.headFont, cc, style), spine: ccFontId(cc.spineFont, cc, style), badge: ccFontId(cc.badgeFont, cc, style) };
  await loadCoverFonts(Object.values(fonts), canvas.ownerDocument || globalThis.document);
  canvas.width = Math.round(g.w * s);
  canvas.height = Math.round(g.h * s);
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  const clipTo = (r) => {
    ctx.beginPath();
    ctx.rect(r.x * s, r.y * s, r.w * s, r.h * s);
    ctx.clip();
  };
  const draw = (img, p) => ctx.drawImage(img, p.x * s, p.y * s, p.w * s, p.h * s);

  // Back.
  ctx.fillStyle = cc.bg;
  ctx.fillRect(L.back.x * s, 0, L.back.w * s, g.h * s);
  const backImg = cc.bgMode === 'picture' ? pics.back : cc.bgMode === 'blur' ? pics.front : null;
  if (cc.bgMode === 'picture' && !pics.back) notes.push(NOTES.noBack);
  if (backImg) {
    const p = cc.bgMode === 'picture' ? picturePlacement('back', prep, L) : coverPlacement(backImg, L.back, 1.15);
    ctx.save();
    clipTo(L.back);
    if (cc.bgMode === 'blur') ctx.filter = `blur(${Math.round(clamp(Number(cc.blur), 0, 0.4) * s)}px)`;
    draw(backImg, p);
    ctx.filter = 'none';
    ctx.globalAlpha = clamp(Number(cc.tint), 0, 0.9);
    ctx.fillStyle = cc.bg;
    ctx.fillRect(L.back.x * s, 0, L.back.w * s, g.h * s);
    ctx.restore();
    if (cc.bgMode === 'picture') {
      const px = pixels(backImg);
      const W = Math.round(p.w * 300);
      const H = Math.round(p.h * 300);
      if (W > px.w * 1.05) notes.push(`The back cover picture is ${px.w} × ${px.h} pixels. At the size it has on the cover it should be at least ${W} × ${H} for a sharp print (300 dpi): use a bigger picture, or make it smaller on the cover.`);
    }
  }

  // Spine.
  ctx.fillStyle = colours.spineBg;
  ctx.fillRect(L.spine.x * s, 0, L.spine.w * s, g.h * s);
  if (pics.spine) {
    const px = pixels(pics.spine);
    const zoom = clamp(Number(cc.spineZoom) || 1, 1, 3);
    const k = Math.max(L.spine.w / px.w, L.spine.h / px.h) * zoom;
    const w = px.w * k;
    const h = px.h * k;
    const pos = clamp(Number(cc.spinePos ?? 0.5), 0, 1);
    const overW = w - L.spine.w;
    const overH = h - L.spine.h;
    const x = L.spine.x - (overW >= overH ? overW * pos : overW / 2);
    const y = -(overW >= overH ? overH / 2 : overH * pos);
    ctx.save();
    clipTo(L.spine);
    draw(pics.spine, { x, y, w, h });
    ctx.restore();
    const W = Math.round(w * 300);
    const H = Math.round(h * 300);
    if (W > px.w * 1.1) notes.push(`The spine picture is ${px.w} × ${px.h} pixels. At this size it should be at least ${W} × ${H} for a sharp print (300 dpi): use a bigger picture, or make it smaller.`);
  }
  const backFold = g.rtl ? L.ex : L.sx;
  const frontFold = g.rtl ? L.sx : L.ex;
  const into = (fold, width, r) => (r.x < fold ? fold - width : fold + width);
  if (Number(cc.backFade) > 0) fade(ctx, colours.spineBg, backFold, into(backFold, clamp(Number(cc.backFade), 0, 1.5), L.back), L.back, s);

  // Front.
  const front = cc.frontMode === 'own' ? pics.ownFront : pics.front;
  if (front) {
    const p = picturePlacement('front', prep, L);
    ctx.save();
    clipTo(L.front);
    draw(front, p);
    ctx.restore();
    if (p.x > L.front.x + 1e-6 || p.y > 1e-6 || p.x + p.w < L.front.x + L.front.w - 1e-6 || p.y + p.h < g.h - 1e-6) notes.push(NOTES.uncovered);
    const px = pixels(front);
    const need = Math.round(L.front.w * 300);
    if (px.w < 0.9 * need) notes.push(`Your cover picture is ${px.w} pixels wide. For a sharp print cover it should be at least ${need} pixels wide (300 dpi).`);
    if (Math.abs(px.w / px.h / (L.front.w / L.front.h) - 1) > 0.04) notes.push(NOTES.shape);
  } else notes.push(cc.frontMode === 'own' ? NOTES.noOwnFront : NOTES.noFront);
  if (Number(cc.fade) > 0) fade(ctx, colours.spineBg, frontFold, into(frontFold, clamp(Number(cc.fade), 0, 1.5), L.front), L.front, s);

  // Badge and spine text.
  const measure = (font) => (text, size, bold = false, italic = false) => {
    ctx.font = fontCSS(font, size * s, bold, italic);
    return ctx.measureText(text).width / s;
  };
  let badgeBottom = null;
  if (!g.spineText) notes.push(NOTES.noSpineText);
  else {
    const number = badgeNumber(cc, book);
    if (cc.badgeOn) {
      const mine = cc.badgeStyle === 'mine';
      if (mine && !pics.badge && !number) notes.push(NOTES.badgePicture);
      else if (!mine && !number) notes.push(NOTES.badgeNumber);
      else {
        const d = badgeDiameter(g, seriesD);
        const top = g.E + 0.45;
        drawBadge(ctx, { style: cc.badgeStyle, color: cc.badgeColor, number, fontId: fonts.badge, picture: pics.badge }, (L.sx + g.spine / 2) * s, (top + d / 2) * s, d * s);
        badgeBottom = top + d;
        if (mine && pics.badge) {
          const px = pixels(pics.badge);
          if (Math.min(px.w, px.h) < 0.95 * d * 300) notes.push(`Your badge picture is ${px.w} × ${px.h} pixels: it may print a little soft. Use one of at least 600 × 600.`);
        }
      }
    }
    if (String(cc.title || '').trim() || String(cc.author || '').trim()) {
      const fit = spineTextFit(g, cc, measure(fonts.spine), badgeBottom);
      ctx.save();
      ctx.translate((L.sx + g.spine / 2) * s, 0);
      ctx.rotate(Math.PI / 2);
      ctx.fillStyle = colours.spineInk;
      ctx.textBaseline = 'middle';
      if (fit.title) {
        ctx.font = fontCSS(fonts.spine, fit.size * s);
        ctx.textAlign = 'left';
        ctx.fillText(fit.title, fit.start * s, 0);
      }
      if (fit.author) {
        ctx.font = fontCSS(fonts.spine, 0.8 * fit.size * s);
        ctx.textAlign = 'right';
        ctx.fillText(fit.author, fit.end * s, 0);
      }
      ctx.restore();
    }
  }

  // Back text.
  const box = L.box;
  const measureBack = (text, size, bold, italic, headline) => measure(headline ? fonts.head : fonts.body)(text, size, bold, italic);
  const set = setBackText(cc, box, measureBack);
  ctx.fillStyle = colours.ink;
  ctx.textBaseline = 'alphabetic';
  ctx.textAlign = 'left';
  for (const line of set.lines) {
    const font = line.headline ? fonts.head : fonts.body;
    const spaceW = measure(font)(' ', line.size);
    const extra = box.w - line.width;
    let x = box.x;
    let gap = spaceW;
    if (cc.align === 'center') x += extra / 2;
    else if (cc.align === 'right') x += extra;
    else if (cc.align === 'justify' && !line.last && line.words.length > 1) gap += extra / (line.words.length - 1);
    line.words.forEach((word, i) => {
      let wx = x;
      for (const run of word) {
        ctx.font = fontCSS(font, line.size * s, run.bold, run.italic);
        ctx.fillText(run.text, wx * s, line.base * s);
        wx += ctx.measureText(run.text).width / s;
      }
      x += line.widths[i] + gap;
    });
  }
  if (set.overflow) notes.push(NOTES.overflow);
  if (boxInBarcode(box, L.barcode)) notes.push(NOTES.barcode);

  if (guides) {
    ctx.save();
    ctx.lineWidth = Math.max(1, s * 0.01);
    const trim = { x: g.E, y: g.E, w: g.w - 2 * g.E, h: g.ph };
    ctx.setLineDash([s * 0.06, s * 0.04]);
    ctx.strokeStyle = '#ffffff';
    ctx.strokeRect(trim.x * s, trim.y * s, trim.w * s, trim.h * s);
    ctx.lineDashOffset = s * 0.05;
    ctx.strokeStyle = '#000000';
    ctx.strokeRect(trim.x * s, trim.y * s, trim.w * s, trim.h * s);
    ctx.setLineDash([]);
    ctx.strokeStyle = '#7b5cc2';
    for (const x of [L.sx, L.ex]) {
      ctx.beginPath();
      ctx.moveTo(x * s, 0);
      ctx.lineTo(x * s, g.h * s);
      ctx.stroke();
    }
    ctx.strokeStyle = '#2f7fd0';
    ctx.strokeRect(L.safe.x * s, L.safe.y * s, L.safe.w * s, L.safe.h * s);
    const bc = L.barcode;
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(bc.x * s, bc.y * s, bc.w * s, bc.h * s);
    ctx.fillStyle = '#333333';
    ctx.font = `${Math.max(8, 0.16 * s)}px sans-serif`;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText('Barcode area', (bc.x + bc.w / 2) * s, (bc.y + bc.h / 2) * s);
    ctx.restore();
  }
  return notes;
}
