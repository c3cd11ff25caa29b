// Where an element begins: the side its first page falls on, with blank
// pages and full-page heading pictures before it; and the boxes that
// full-page pictures fill.
import { blankPage, newPage, nextIsRecto } from './pages.js';

/** The safe zone from the trim edges, and from the spine on single pages, in points. */
export const SAFE = 18;
export const SAFE_GUTTER = 27;

/**
 * The box a full-page picture fills on a side: "bleed" reaches past the
 * outside edges by the bleed (never over the spine), "safe" keeps 18 points
 * from the trim (27 from the spine on single pages, none for the halves of
 * a spread), anything else is the side's text area.
 */
export function imageBox(E, extent, side, spread = false) {
  const { W, H, BLEED } = E;
  if (extent === 'bleed') {
    return side === 'verso'
      ? { x: -BLEED, y: -BLEED, w: W + BLEED, h: H + 2 * BLEED }
      : { x: 0, y: -BLEED, w: W + BLEED, h: H + 2 * BLEED };
  }
  if (extent === 'safe') {
    const g = spread ? 0 : SAFE_GUTTER;
    return side === 'verso'
      ? { x: SAFE, y: SAFE, w: W - SAFE - g, h: H - 2 * SAFE }
      : { x: g, y: SAFE, w: W - SAFE - g, h: H - 2 * SAFE };
  }
  return { x: side === 'verso' ? E.outside : E.inside, y: E.top, w: E.colW, h: E.bottom - E.top };
}

/** Draws a picture filling a box exactly. */
export function fillBox(E, key, box) {
  E.page.ops.push({ op: 'image', key, x: box.x, y: box.y, w: box.w, h: box.h });
}

/**
 * Places a picture on the current page in the box of its extent: "fill"
 * takes the picture cropped to the box when there is one and fills the box;
 * otherwise the picture is fitted inside the box and centred.
 */
export function fullPicture(E, key, extent, scale) {
  const box = imageBox(E, extent, E.page.side);
  const crop = `${key}#fill:${extent}`;
  if (scale === 'fill' && E.images[crop]) {
    fillBox(E, crop, box);
    return;
  }
  const pic = E.images[key];
  if (!pic) return;
  let w = box.w;
  let h = w / (pic.aspect || 1);
  if (h > box.h) {
    h = box.h;
    w = h * (pic.aspect || 1);
  }
  E.page.ops.push({ op: 'image', key, x: box.x + (box.w - w) / 2, y: box.y + (box.h - h) / 2, w, h });
}

/**
 * Starts an element: blank and picture pages as its side and its full-page
 * heading picture ask, then its first page. Records the element's
 * `startPage`.
 */
export function beginElement(E, el) {
  const begin = el.beginOn || 'right';
  const src = el.picturePage;
  const pic = src && E.images[src] ? src : null;
  let rightHalf = null;
  if (pic && el.pictureSpread) {
    // The left half faces the heading on a verso.
    if (nextIsRecto(E)) blankPage(E);
    newPage(E, el, { picture: true });
    const extent = el.picturePageExtent || 'margins';
    const left = `${pic}#L`;
    if (E.images[left]) {
      fillBox(E, left, imageBox(E, extent, 'verso', true));
      rightHalf = { key: `${pic}#R`, extent };
    } else {
      fullPicture(E, pic, extent, extent === 'bleed' ? 'fill' : 'fit');
    }
  } else if (pic) {
    if (begin === 'right' && nextIsRecto(E)) blankPage(E);
    else if (begin === 'left' && !nextIsRecto(E)) blankPage(E);
    newPage(E, el, { picture: true });
    const extent = el.picturePageExtent || 'margins';
    fullPicture(E, pic, extent, extent === 'bleed' ? 'fill' : 'fit');
  } else if (begin === 'right' && !nextIsRecto(E)) {
    blankPage(E);
  } else if (begin === 'left' && nextIsRecto(E)) {
    blankPage(E);
  }
  const page = newPage(E, el, { first: true });
  if (rightHalf && E.images[rightHalf.key]) fillBox(E, rightHalf.key, imageBox(E, rightHalf.extent, 'recto', true));
  el.startPage = E.pages.length - 1;
  return page;
}
