// Drawing a laid-out page on a canvas for the preview: the same drawing
// operations the PDF writer writes, one unit a point.
import { FACES, measure, registerFacesNow } from './faces.js';

/** The skew of a slanted stand-in face on the canvas. */
export const CANVAS_SLANT = -0.2;

function roundedRect(g, x, y, w, h, r) {
  g.beginPath();
  g.moveTo(x + r, y);
  g.lineTo(x + w - r, y);
  g.quadraticCurveTo(x + w, y, x + w, y + r);
  g.lineTo(x + w, y + h - r);
  g.quadraticCurveTo(x + w, y + h, x + w - r, y + h);
  g.lineTo(x + r, y + h);
  g.quadraticCurveTo(x, y + h, x, y + h - r);
  g.lineTo(x, y + r);
  g.quadraticCurveTo(x, y, x + r, y);
  g.closePath();
}

const grey = (v) => {
  const c = Math.round(Math.max(0, Math.min(1, Number(v) || 0)) * 255);
  return `rgb(${c},${c},${c})`;
};

// Text is drawn at this size in pixels and scaled down to the point size.
// At a dozen pixels some canvases (WebKitGTK's) round every advance to a
// whole pixel, which made words in the preview wider or narrower than they
// were measured: neighbours touched, and commas stood off their words.
const DRAW_EM = 256;

// Characters that join the one before them (marks, joiners, selectors,
// surrogate halves): text with any is split into grapheme clusters.
const CLUSTERED = /[\p{M}\u200C\u200D\uFE00-\uFE0F\uD800-\uDFFF]/u;
let segmenter = null;

function clustersOf(t) {
  if (!CLUSTERED.test(t)) return t.split('');
  if (!segmenter && typeof Intl?.Segmenter === 'function') segmenter = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
  return segmenter ? Array.from(segmenter.segment(t), (s) => s.segment) : Array.from(t);
}

/**
 * Draws one text operation in a print face: each character (cluster) at
 * the place its measured advance puts it, so the canvas sets the text
 * exactly as measured and as the PDF sets it, whatever kerning, ligatures
 * or pixel rounding the canvas would apply to a whole string.
 */
export function drawText(g, op, f) {
  g.save();
  g.translate(op.x, op.y);
  // The glyphs of a justified line may be drawn a little wider or narrower.
  const sx = op.sx || 1;
  if (sx !== 1) g.scale(sx, 1);
  if (f.faux) g.transform(1, 0, CANVAS_SLANT, 1, 0, 0);
  const k = op.size / DRAW_EM;
  g.scale(k, k);
  g.font = `${DRAW_EM}px "${f.css}", serif`;
  // Letter spacing of a justified line, per character, in the drawing size
  // (which the widening would otherwise stretch too).
  const ls = op.ls ? op.ls / k / sx : 0;
  let x = 0;
  for (const c of clustersOf(op.t)) {
    g.fillText(c, x, 0);
    x += measure(f, c, DRAW_EM);
    if (ls) x += ls * (c.length > 1 ? Array.from(c).length : 1);
  }
  g.restore();
}

/**
 * Draws a page of a layout on a canvas at `scale` CSS pixels per point
 * (times the device pixel ratio): white ground, then every operation in
 * order. Pictures come from the layout's `images` map; missing ones are
 * left out.
 */
export function drawPage(canvas, page, layout, scale) {
  registerFacesNow();
  const ratio = globalThis.devicePixelRatio || 1;
  const { W, H } = layout;
  canvas.width = Math.round(W * scale * ratio);
  canvas.height = Math.round(H * scale * ratio);
  if (canvas.style) {
    canvas.style.width = `${W * scale}px`;
    canvas.style.height = `${H * scale}px`;
  }
  const g = canvas.getContext('2d');
  g.setTransform(scale * ratio, 0, 0, scale * ratio, 0, 0);
  g.fillStyle = '#ffffff';
  g.fillRect(0, 0, W, H);
  if ('fontKerning' in g) g.fontKerning = 'none';
  if ('textRendering' in g) g.textRendering = 'optimizeSpeed';
  g.textBaseline = 'alphabetic';
  const images = layout.images || {};
  for (const op of page?.ops || []) {
    switch (op.op) {
      case 'text': {
        const f = FACES[op.face];
        g.fillStyle = op.rgb || (op.gray !== undefined ? grey(op.gray) : '#000000');
        if (f) drawText(g, op, f);
        else {
          g.font = `${op.size}px "${op.face}", serif`;
          g.fillText(op.t, op.x, op.y);
        }
        break;
      }
      case 'line':
        g.beginPath();
        g.lineWidth = op.w;
        g.strokeStyle = op.rgb || '#000000';
        g.moveTo(op.x1, op.y1);
        g.lineTo(op.x2, op.y2);
        g.stroke();
        break;
      case 'edge': {
        const src = images[`edge:${op.src}`]?.canvas;
        if (!src) break;
        const sx = op.u0 * src.width;
        const sw = Math.max(0.5, (op.u1 - op.u0) * src.width);
        g.drawImage(src, sx, 0, sw, src.height, op.x, op.y, op.w, op.h);
        break;
      }
      case 'image': {
        const src = images[op.key]?.canvas;
        if (!src) break;
        if (op.clip) {
          const c = op.clip;
          g.save();
          if (c.shape === 'circle') {
            g.beginPath();
            g.arc(c.x + c.w / 2, c.y + c.h / 2, c.r, 0, 2 * Math.PI);
          } else roundedRect(g, c.x, c.y, c.w, c.h, c.r || 0);
          g.clip();
          g.drawImage(src, op.x, op.y, op.w, op.h);
          g.restore();
        } else g.drawImage(src, op.x, op.y, op.w, op.h);
        break;
      }
      case 'shape':
        g.beginPath();
        g.lineWidth = op.w;
        g.strokeStyle = op.rgb || '#000000';
        if (op.kind === 'circle') g.arc(op.cx, op.cy, op.r, 0, 2 * Math.PI);
        else if (op.kind === 'diamond') {
          g.moveTo(op.cx, op.cy - op.r);
          g.lineTo(op.cx + op.r, op.cy);
          g.lineTo(op.cx, op.cy + op.r);
          g.lineTo(op.cx - op.r, op.cy);
          g.closePath();
        } else g.rect(op.cx - op.r, op.cy - op.r, 2 * op.r, 2 * op.r);
        g.stroke();
        break;
      case 'rrect':
        g.lineWidth = 0.6;
        roundedRect(g, op.x, op.y, op.w, op.h, op.r || 0);
        g.fillStyle = op.rgbFill || grey(op.fill ?? 1);
        g.fill();
        if (!op.noStroke) {
          g.strokeStyle = '#000000';
          g.stroke();
        }
        break;
      default:
        break;
    }
  }
  return canvas;
}
