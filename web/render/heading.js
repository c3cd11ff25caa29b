// Headings of chapter-like elements and the pictures that go with them.
import { HEAD_IMAGE_TYPES, TYPES, zoneOf } from '../book/types.js';
import { fillTitle, showsHeading } from '../book/record.js';
import { isImageDataURL } from '../book/sanitize.js';
import { chapterLabel, displayTitle } from './labels.js';
import { volumeHasPage } from './pages.js';
import { classes, text, token } from './safe.js';

const POSITIONS = new Set(['above', 'below', 'fullpage', 'spread']);
const FRAMES = new Set(['circle', 'square', 'diamond']);
const ALIGNS = new Set(['left', 'center', 'right']);
const OWN_KEYS = ['place', 'text', 'tsize', 'align', 'size', 'space'];

/**
 * An element's own heading settings (`align`, `size`, `space`, and for its
 * text `place`, `text`, `tsize`): its `headOwn` when that is not empty;
 * otherwise, for front and back matter other than the epilogue under a
 * design whose matter headings are "reduced" (the default), space "less"
 * and size "small" as changed by the design's matter space, size and
 * alignment. Values that are not plain words are left out.
 */
export function ownHeadSettings(element, style) {
  const own = element?.headOwn;
  if (own && typeof own === 'object' && Object.keys(own).length) {
    const out = {};
    for (const key of OWN_KEYS) if (token(own[key])) out[key] = own[key];
    return out;
  }
  if (zoneOf(element?.type) === 'body' || element?.type === 'epilogue') return {};
  if ((style?.matterHead || 'reduced') !== 'reduced') return {};
  const out = { space: 'less', size: 'small' };
  if (style.matterSpace === 'none') out.space = 'none';
  else if (style.matterSpace === 'full') delete out.space;
  if (style.matterSize === 'same') delete out.size;
  else if (style.matterSize === 'large') out.size = 'large';
  if (ALIGNS.has(style.matterAlign)) out.align = style.matterAlign;
  return out;
}

/** The classes of a heading's own settings: "own-align-…", "own-size-…", "own-space-…". */
export function ownHeadClasses(element, style) {
  const own = ownHeadSettings(element, style);
  return classes(own.align && `own-align-${own.align}`, own.size && `own-size-${own.size}`, own.space && `own-space-${own.space}`);
}

/** The heading picture record of an element ({src, alt, w, h}), or null. */
export function headImageOf(element, book) {
  if (!HEAD_IMAGE_TYPES.includes(element?.type)) return null;
  const key = element.headImage;
  const pictures = book?.headImages;
  if (typeof key !== 'string' || !key || !pictures || !Object.hasOwn(pictures, key)) return null;
  const pic = pictures[key];
  return pic && isImageDataURL(pic.src) ? pic : null;
}

/**
 * Where an element's heading picture goes: its own position, else the
 * design's, else "above"; "below" only under centred headings.
 */
export function headImagePos(style, element) {
  let pos = POSITIONS.has(element?.headImagePos) ? element.headImagePos
    : POSITIONS.has(style?.headImgPos) ? style.headImgPos : 'above';
  if (pos === 'below' && (style?.headAlign || 'center') !== 'center') pos = 'above';
  return pos;
}

function picturesShown(style, ctx) {
  const include = style?.headImgInclude || 'all';
  return include === 'all' || include === (ctx.ebook === false ? 'print' : 'ebook');
}

function pictureImg(pic, ctx, extra = '') {
  const src = ctx.img(pic.src);
  return src ? `<img src="${text(src)}" alt="${text(pic.alt)}"${extra}/>` : '';
}

/**
 * The heading picture placed "above" or "below" the heading: `div.heading-image`
 * (plus "below"). With its pixel size on record, a tall picture is kept
 * within 45 % of the screen's height (of the preview's container).
 */
export function headImageHTML(style, element, ctx, where) {
  const pic = headImageOf(element, ctx.book);
  if (!pic || !picturesShown(style, ctx) || headImagePos(style, element) !== where) return '';
  const w = Number(pic.w);
  const h = Number(pic.h);
  const max = w > 0 && h > 0 && Number.isFinite(w / h)
    ? ` style="max-width:${(45 * w / h).toFixed(1)}${ctx.preview ? 'cqh' : 'vh'}"` : '';
  const img = pictureImg(pic, ctx, max);
  return img ? `<div class="${classes('heading-image', where === 'below' && 'below')}">${img}</div>` : '';
}

/**
 * The picture of an element that goes on a page of its own before its
 * heading ("fullpage" or "spread"), for elements that write a heading and
 * parts; null when there is none. The EPUB writer makes such pictures pages
 * of their own.
 */
export function headPicturePage(style, element, ctx) {
  const pic = headImageOf(element, ctx.book);
  if (!pic || !picturesShown(style, ctx)) return null;
  const pos = headImagePos(style, element);
  if (pos !== 'fullpage' && pos !== 'spread') return null;
  const type = element.type;
  const heads = type === 'part' || (type === 'volume' ? !volumeHasPage(element) : showsHeading(element));
  return heads ? pic : null;
}

/** The full-page heading picture as `figure.full-image.heading-picture`, unless the caller writes it as a page. */
export function headPictureHTML(style, element, ctx) {
  if (ctx.picturePagesApart) return '';
  const pic = headPicturePage(style, element, ctx);
  const img = pic ? pictureImg(pic, ctx) : '';
  return img ? `<figure class="full-image heading-picture">${img}</figure>` : '';
}

function ornamentDiv(ctx) {
  return ctx.ornament ? `<div class="head-ornament"><img class="ornament" src="${text(ctx.ornament)}" alt=""/></div>` : '';
}

/**
 * The heading of a chapter-like element, `header.chapter-head`: the
 * design's ornament, then a split heading, or the chapter label (framed or
 * flanked) and the title, then subtitle, own author and the ornament
 * below, with the heading pictures at the start and end. A label without a
 * title is the heading for assistive technology, named by the display title.
 */
export function headHTML(style, element, number, ctx) {
  const book = ctx.book;
  const s = style || {};
  const chapter = element.type === 'chapter';
  const label = chapter ? chapterLabel(s, number, book) : '';
  const title = fillTitle(element.title, book).trim();
  const named = () => text(displayTitle(element, 0, [number ?? null], book));
  const parts = [];
  if (s.headOrnament === 'above') parts.push(ornamentDiv(ctx));
  if (s.headSplit && chapter && (label || title)) {
    parts.push(`<h1 class="chapter-split"><span class="split-num">${text(label)}</span> <span class="split-sub">${text(title)}</span></h1>`);
  } else {
    if (label) {
      const frame = FRAMES.has(s.numFrame) ? s.numFrame : '';
      let inner = frame ? `<span class="frame ${frame}"><span>${text(label)}</span></span>` : text(label);
      if (s.numFlank) inner = `<span class="flank"></span>${inner}<span class="flank"></span>`;
      const heading = title ? '' : ` role="heading" aria-level="1" aria-label="${named()}"`;
      parts.push(`<p class="${classes('chapter-number', frame && 'framed', s.numFlank && 'flanked')}"${heading}>${inner}</p>`);
    }
    if (title) parts.push(`<h1 class="chapter-title">${text(title)}</h1>`);
    else if (!label) parts.push(`<h1 class="chapter-title">${named()}</h1>`);
  }
  const subtitle = String(element.subtitle ?? '').trim();
  if (subtitle) parts.push(`<p class="chapter-subtitle">${text(subtitle)}</p>`);
  const author = TYPES[element.type]?.author ? String(element.author ?? '').trim() : '';
  if (author) parts.push(`<p class="chapter-author">${text(author)}</p>`);
  if (s.headOrnament === 'below') parts.push(ornamentDiv(ctx));
  return `<header class="${classes('chapter-head', ownHeadClasses(element, s))}">`
    + headImageHTML(s, element, ctx, 'above') + parts.join('') + headImageHTML(s, element, ctx, 'below')
    + '</header>';
}

const failed = new Set();

// The pixel size of a picture, decoded by the browser.
async function decodeSize(src) {
  const img = new Image();
  img.src = src;
  await img.decode();
  return { w: img.naturalWidth, h: img.naturalHeight };
}

/**
 * Records the pixel size (`w`, `h`) of every heading picture of a book that
 * has none yet, decoding each once; a picture that fails to decode is not
 * tried again while the page runs. Resolves to true when a size was added.
 */
export async function measureHeadImages(book, decode = decodeSize) {
  let changed = false;
  for (const pic of Object.values(book?.headImages || {})) {
    if (!pic || !isImageDataURL(pic.src) || (pic.w > 0 && pic.h > 0) || failed.has(pic.src)) continue;
    try {
      const { w, h } = await decode(pic.src);
      if (!(w > 0 && h > 0)) throw new Error('no size');
      pic.w = w;
      pic.h = h;
      changed = true;
    } catch {
      failed.add(pic.src);
    }
  }
  return changed;
}
