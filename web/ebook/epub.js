// The EPUB file of a book for one store: every element in ebooks rendered
// as an XHTML page, styled by the design's stylesheet, with navigation,
// pictures sized for the store, the emoji pictures some readers need, the
// fonts cut down to the book's characters, and the package document.
import { PLATFORMS, TYPES } from '../book/types.js';
import { currentBook, persist } from '../book/seams.js';
import { fillTitle, inEbook, outlineLevel, startIndex } from '../book/record.js';
import { term } from '../book/languages.js';
import { isImageDataURL } from '../book/sanitize.js';
import { renderContext } from '../render/context.js';
import { elementHTML } from '../render/element.js';
import { resolveLinks } from '../render/links.js';
import { headPicturePage, measureHeadImages } from '../render/heading.js';
import { displayTitle } from '../render/labels.js';
import { buildCSS } from '../design/stylesheet.js';
import { currentStyle } from '../design/designs.js';
import { ornamentImage, ornamentSVG, svgDataURI } from '../design/ornaments.js';
import { text, token } from '../render/safe.js';
import {
  CORE_TYPES, PICTURE_EXT, dataURLBytes, dataURLHeaderSize, dataURLParts, markupWithoutData, pictureMap, withoutDataSources,
} from './data-url.js';
import { canvasCodec, defaultCodec } from './codec.js';
import {
  coverSizing, imageSizing, pictureSize, svgToPNG, toCorePicture, tolinoMaxWidth,
} from './pictures.js';
import { SHRUNK_MEMO_BYTES, shrinkMemo } from './shrink-memo.js';
import { drawInTurn, drawsInWorkers, shrinkInTurn, warmShrinkPool } from './shrink-pool.js';
import { EMOJI_CSS, EMOJI_PICTURE_STORES, emojiPack, emojiPictures, findEmoji } from './emoji.js';
import { coverBody, fullPageStyle, svgPicture, xhtml } from './page.js';
import { toEpub2CSS, toEpub2Page } from './epub2.js';
import { kepubPage } from './kepub.js';
import { tolinoFixIds } from './tolino.js';
import { navDocument, ncxDocument } from './navigation.js';
import { fullTitle, packageDocument } from './opf.js';
import { ebookFontUses } from './font-use.js';
import { maybeYield } from './yielding.js';
import { ebookCodepoints, embedFonts, faceReader, firstFace, fontCandidates } from './fonts.js';
import { subsetFontCached } from './subset.js';
import { subsetOffThread, warmPackWorker, zipParts } from './pack-pool.js';
import { elementMemo } from '../recent-map.js';

/** The types Ream editions leave out. */
export const REAM_LEFT_OUT = Object.freeze(['halftitle', 'title', 'copyright', 'toc']);

/** The generation preferences this writer reads, and their defaults. */
export const GEN_PREF_KEY = 'ombry-gen';
const PREF_DEFAULTS = { kindleImages: 'high', genericFormat: 'epub3' };

const CONTAINER = '<?xml version="1.0" encoding="UTF-8"?>\n'
  + '<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">\n'
  + '<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>\n</container>\n';

const DISPLAY_OPTIONS = '<?xml version="1.0" encoding="UTF-8"?>\n'
  + '<display_options><platform name="*"><option name="specified-fonts">true</option></platform></display_options>\n';

// Pictures moved out of the pages into files of their own.
const MOVED = new Set(['image/png', 'image/jpeg', 'image/gif', 'image/webp']);
const UUID4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const STORED = /\.(?:png|jpg|gif|webp)$/;

function storedPrefs() {
  try {
    const value = JSON.parse(globalThis.localStorage?.getItem(GEN_PREF_KEY) || '{}');
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch {
    return {};
  }
}

/**
 * Whether the cover goes into a store's EPUB of a book: always for tolino
 * when there is one; never for Ream or without a cover or when the book's
 * `opts.epubCover` is false; for Kindle only with `opts.kindleCover`.
 */
export function coverInEbook(store, book = currentBook()) {
  if (!book || !isImageDataURL(book.cover)) return false;
  if (store === 'tolino') return true;
  if (store === 'ream' || book.opts?.epubCover === false) return false;
  if (store === 'kindle') return book.opts?.kindleCover === true;
  return true;
}

function newUUID() {
  if (typeof globalThis.crypto?.randomUUID === 'function') return globalThis.crypto.randomUUID();
  const b = globalThis.crypto.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = [...b].map((x) => x.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

// Shrunk pictures by source, size and quality: stores of one export run
// that size alike share the work.
const shrunk = shrinkMemo(SHRUNK_MEMO_BYTES, shrinkInTurn);
const shrinkOnce = (src, width, quality, codec) => shrunk.get(src, width, quality, codec);

// A store's form of a picture of the text ({bytes, type, ext}, or null to
// keep it as it is), through the memo that stores sizing alike share.
async function storePicture(src, mime, platform, sizing, codec) {
  let width = sizing.width;
  if (platform === 'tolino') {
    const size = await pictureSize(src, codec);
    if (size) width = tolinoMaxWidth(size.w, size.h, width);
  }
  // A PNG no wider than the store's width comes out the same for any such
  // width: stores that differ only there share the one result.
  const own = mime === 'image/png' ? dataURLHeaderSize(src)?.w : 0;
  if (own && own < width) width = own;
  let out = mime === 'image/webp' ? null : await shrinkOnce(src, width, sizing.quality, codec);
  if (mime === 'image/webp' || (out && !CORE_TYPES.has(out.type))) out = await drawInTurn(() => toCorePicture(src, sizing.quality, codec, width));
  return out;
}

const DATA_SRC = /\bsrc="(data:image\/[^"]+)"/g;

// Whether an element's text shows an emoji, kept by element: pictures'
// data is megabytes in which none is to be found, and only text between
// tags is given emoji pictures.
const holdsEmoji = elementMemo((html) => findEmoji(withoutDataSources(html)).length > 0);

// The pictures in an element's text, kept by element: matching again for
// every store of a run would give each store new strings of the pictures'
// megabytes, hashed and compared afresh by the memo of shrunk pictures.
const dataSources = elementMemo((html) => (html.includes('src="data:image/') ? [...html.matchAll(DATA_SRC)].map((m) => m[1]) : []));

/**
 * Starts sizing the pictures of a book's text for a store's EPUB ahead of
 * its build, so that the build finds them drawn: a Generate run does this
 * for every store while it lays out the print edition. Only where pictures
 * are drawn in workers (on the page it would hold up the work under way);
 * WebP pictures, drawn on the page, are left to the build.
 */
export function prepareEbookPictures(book, store = 'generic', opts = {}) {
  const codec = opts.codec !== undefined ? opts.codec : defaultCodec();
  if (codec !== canvasCodec || !Array.isArray(book?.elements) || !drawsInWorkers()) return 0;
  const platform = Object.hasOwn(PLATFORMS, store) ? store : 'generic';
  const prefs = { ...PREF_DEFAULTS, ...storedPrefs(), ...(opts.prefs || {}) };
  // The pack worker started, its subsetter compiled on the book's first
  // face, before the first build needs them.
  warmPackWorker(() => firstFace(fontCandidates(book, currentStyle(book))));
  // The cover first: a build waits for it before its pages.
  let cover = 0;
  if (coverInEbook(platform, book)) {
    shrunkCover(book.cover.trim(), platform, coverSizing(platform, prefs), codec).catch(() => {});
    cover = 1;
  }
  return cover + startPictures(book.elements, platform, imageSizing(platform, prefs), codec).size;
}

// Starts sizing the pictures of `elements` for a store: source → the
// promise of its store form (as `storePicture`).
function startPictures(elements, platform, sizing, codec) {
  const started = pictureMap();
  for (const el of elements) {
    const sources = [...dataSources(el)];
    if (typeof el?.image === 'string') sources.push(el.image);
    for (const src of sources) {
      const parts = started.has(src) ? null : dataURLParts(src);
      if (!parts || !parts.base64 || !MOVED.has(parts.mime) || parts.mime === 'image/webp') continue;
      const out = storePicture(src, parts.mime, platform, sizing, codec);
      out.catch(() => {});
      started.set(src, out);
    }
  }
  return started;
}

// A picture as a file every reader shows: {bytes, mime, ext}, or null.
async function pictureFile(src, quality, codec) {
  const parts = dataURLParts(src);
  if (!parts) return null;
  if (CORE_TYPES.has(parts.mime)) {
    const bytes = dataURLBytes(src);
    return bytes ? { bytes, mime: parts.mime, ext: PICTURE_EXT[parts.mime] } : null;
  }
  const made = await toCorePicture(src, quality, codec);
  return made ? { bytes: made.bytes, mime: made.type, ext: made.ext } : null;
}

async function ornamentFile(style, platform, codec) {
  let src = ornamentImage(style);
  if (platform === 'kindle' && dataURLParts(src)?.mime === 'image/svg+xml') {
    try {
      src = await svgToPNG(src, 4, codec);
    } catch {
      // Kept as SVG.
    }
  }
  return (await pictureFile(src, 0.9, codec)) || pictureFile(svgDataURI(ornamentSVG('dots')), 0.9, codec);
}

// The cover sized for a store, through the memo the stores share.
async function shrunkCover(src, platform, sizing, codec) {
  let width = sizing.width;
  if (platform === 'tolino') {
    const size = await pictureSize(src, codec);
    if (size) width = tolinoMaxWidth(size.w, size.h, width);
  }
  return shrinkOnce(src, width, sizing.quality, codec);
}

async function coverFile(book, platform, sizing, codec) {
  const src = book.cover.trim();
  const shrunk = await shrunkCover(src, platform, sizing, codec);
  if (shrunk && CORE_TYPES.has(shrunk.type)) return { src, bytes: shrunk.bytes, mime: shrunk.type, ext: shrunk.ext };
  const file = await pictureFile(src, sizing.quality, codec);
  return file ? { src, ...file } : null;
}

const SRC_VALUE = /\bsrc="[^"]*"/i;

// The pictures a book's text shows and whether all are described, for the
// accessibility metadata.
function pictureCount(book, included) {
  let pictures = 0;
  let described = true;
  for (const i of included) {
    const el = book.elements[i];
    if (el.type === 'fullimage') {
      if (el.image) {
        pictures++;
        if (!String(el.alt ?? '').trim() && !fillTitle(el.title, book).trim()) described = false;
      }
      continue;
    }
    for (const m of markupWithoutData(el).matchAll(/<img\b[^>]*>/gi)) {
      const tag = m[0].replace(SRC_VALUE, 'src=""');
      if (/\bclass="[^"]*\b(?:ornament|emoji)\b/.test(tag)) continue;
      pictures++;
      const alt = /\balt="([^"]*)"/.exec(tag);
      if (!alt || !alt[1].trim()) described = false;
    }
  }
  return { pictures, described };
}

function sectionOf(el, type, html) {
  const info = TYPES[type];
  const attrs = [`class="element element-${type}"`];
  if (info.epubType) attrs.push(`epub:type="${info.epubType}"`);
  if (info.role) attrs.push(`role="${info.role}"`);
  if (token(el.id)) attrs.push(`id="${text(el.id)}"`);
  return `<section ${attrs.join(' ')}>${html}</section>`;
}

const PICTURE_PAGE_LINK = /(\shref=")(\d{3,}-[a-z]+)-picture\.xhtml#/g;
const PICTURE_REF = /"images\/img-(\d+)\.(?:png|jpg|gif|webp)"/g;
// About this much text in each part of the archive deflated ahead.
const PART_CHARS = 160_000;

/**
 * The EPUB file of `book` for a store (a key of `PLATFORMS`; anything else
 * is "generic"), as a Blob. It packages the book it is given, never the
 * open one, and stores a new identifier in it when it has none (saved
 * through `opts.save(book)`, else, for the open book, `persist()`).
 * `opts`: `prefs` (generation preferences: `kindleImages`, `genericFormat`;
 * by default the stored ones), `codec` (image codec; the canvas in the
 * page), `style` (the design; the book's by default), `emojiPack`,
 * `fontUses` (false: not analysed), `readFace`, `now` (a date), `save`,
 * `pagesDone` (told once the pages are built and their fonts worked out),
 * `archiveDate` (the files' date inside the archive; now by default: the
 * builds of one run share it, and with it the text they deflated).
 */
export async function buildEpub(book, store = 'generic', opts = {}) {
  if (!book || typeof book !== 'object' || !Array.isArray(book.elements)) throw new TypeError('buildEpub needs the book to package');
  const platform = Object.hasOwn(PLATFORMS, store) ? store : 'generic';
  const prefs = { ...PREF_DEFAULTS, ...storedPrefs(), ...(opts.prefs || {}) };
  const codec = opts.codec !== undefined ? opts.codec : defaultCodec();
  if (codec === canvasCodec) warmShrinkPool();

  // 1. Heading picture sizes, the cover, the edition's kind.
  const sized = await measureHeadImages(book, async (src) => {
    const size = await pictureSize(src, codec);
    if (!size) throw new Error('no size');
    return size;
  });
  const epub2 = platform === 'generic' && prefs.genericFormat === 'epub2';
  const kobo = platform === 'kobo';
  const style = opts.style || currentStyle(book);
  const language = book.language || 'en';
  const bookOpts = book.opts && typeof book.opts === 'object' ? book.opts : {};
  const sizing = imageSizing(platform, prefs);
  const covers = coverSizing(platform, prefs);
  const baseCSS = `${buildCSS(style, bookOpts, '', platform)}\n${EMOJI_CSS}`;
  // The font files and the subsetter load while the pages are built.
  const fontIds = fontCandidates(book, style);
  const readFace = faceReader(fontIds, opts.readFace);
  if (readFace.first) warmPackWorker(readFace.first);

  const ornament = await ornamentFile(style, platform, codec);
  ornament.path = `images/ornament.${ornament.ext}`;
  const cover = coverInEbook(platform, book) ? await coverFile(book, platform, covers, codec) : null;
  if (cover) cover.path = `images/cover.${cover.ext}`;

  // 5. Pictures in pages become files, named in order of first use; each
  // is sized for the store (step 14) from the moment it is met, drawn in a
  // worker while the pages are built and the fonts worked out.
  // Pictures started ahead (below, once the pages are known) are not started again.
  let started = pictureMap();
  const shrinkOne = (p) => started.get(p.src) || storePicture(p.src, p.mime, platform, sizing, codec);
  const pictures = pictureMap();
  const pictureNumbered = new Map();
  const coverShared = cover && covers.width === sizing.width && covers.quality === sizing.quality;
  const img = (src) => {
    if (coverShared && src === cover.src) return cover.path;
    const parts = dataURLParts(src);
    if (!parts || !parts.base64 || !MOVED.has(parts.mime)) return src;
    let p = pictures.get(src);
    if (!p) {
      const n = pictures.size + 1;
      p = { n, src, mime: parts.mime, path: `images/img-${n}.${PICTURE_EXT[parts.mime]}` };
      p.out = shrinkOne(p);
      p.out.catch(() => {});
      pictures.set(src, p);
      pictureNumbered.set(String(n), p);
    }
    return p.path;
  };

  // 7. Pages: the elements in ebooks (Ream without its title pages).
  const elements = book.elements;
  const included = [];
  elements.forEach((el, i) => {
    if (el && inEbook(book, i) && !(platform === 'ream' && REAM_LEFT_OUT.includes(el.type))) included.push(i);
  });
  if (!included.length) throw new Error('The book has no pages for ebooks yet.');
  // Their pictures are drawn in workers from now on, beside the pages,
  // rather than each once the page showing it is built.
  if (codec === canvasCodec && drawsInWorkers()) started = startPictures(included.map((i) => elements[i]), platform, sizing, codec);
  const ctx = renderContext({ book, style, opts: bookOpts, ornament: ornament.path, img, platform, ebook: true, picturePagesApart: true });
  const pageOf = new Map();
  included.forEach((i, k) => {
    const el = elements[i];
    const type = Object.hasOwn(TYPES, el.type) ? el.type : 'uncategorized';
    const nnn = String(k + 1).padStart(3, '0');
    const pic = headPicturePage(style, el, ctx);
    pageOf.set(el, { index: i, nnn, type, pic, file: `${nnn}-${type}.xhtml`, picture: pic ? `${nnn}-${type}-picture.xhtml` : null });
  });
  const anyPicturePage = [...pageOf.values()].some((p) => p.picture);
  const href = (el) => {
    const p = pageOf.get(el);
    return p ? p.picture || p.file : '';
  };

  // 9. Emoji pictures, for the stores that need them.
  let pack = null;
  const emojiUsed = new Set();
  if (EMOJI_PICTURE_STORES.has(platform) && included.some((i) => holdsEmoji(elements[i]) || findEmoji(elements[i].title).length)) {
    try {
      pack = await (opts.emojiPack || emojiPack)();
    } catch {
      pack = null;
    }
  }

  const pages = [];
  const convert = (page) => (epub2 ? toEpub2Page(page) : kobo ? kepubPage(page) : page);
  const addPage = (entry) => {
    entry.final = convert(entry.raw);
    pages.push(entry);
  };
  const titles = [];
  ctx.listRun = 0;
  for (const i of included) {
    await maybeYield();
    const el = elements[i];
    const p = pageOf.get(el);
    const title = displayTitle(el, i, ctx.numbers, book);
    titles.push(title);
    if (p.pic) {
      const src = img(p.pic.src);
      const w = Number(p.pic.w);
      const h = Number(p.pic.h);
      if (!epub2 && w > 0 && h > 0) {
        const body = `<section class="heading-picture">${svgPicture(src, Math.round(w), Math.round(h), p.pic.alt || title)}</section>`;
        addPage({ id: `el-${p.nnn}-pic`, href: p.picture, svg: true, raw: xhtml(title, body, language, fullPageStyle('heading-picture')) });
      } else {
        const body = `<figure class="full-image heading-picture"><img src="${text(src)}" alt="${text(p.pic.alt)}"/></figure>`;
        addPage({ id: `el-${p.nnn}-pic`, href: p.picture, svg: false, raw: xhtml(title, body, language) });
      }
    }
    let html = resolveLinks(elementHTML(el, i, ctx.numbers[i], ctx, href), platform, href, book);
    if (anyPicturePage) html = html.replace(PICTURE_PAGE_LINK, '$1$2.xhtml#');
    if (pack) html = emojiPictures(html, pack, emojiUsed);
    let head = '';
    let svg = false;
    if (el.type === 'fullimage' && !epub2 && isImageDataURL(el.image)) {
      const size = await pictureSize(el.image, codec);
      if (size) {
        const label = String(el.alt ?? '').trim() || fillTitle(el.title, book).trim();
        html = svgPicture(img(el.image), size.w, size.h, label);
        head = fullPageStyle('element-fullimage');
        svg = true;
      }
    }
    addPage({ id: `el-${p.nnn}`, href: p.file, svg, raw: xhtml(title, sectionOf(el, p.type, html), language, head) });
  }

  // 12. Navigation.
  const contentsWord = term('contents', book);
  const tocAt = included.find((i) => elements[i].type === 'toc');
  const contentsPage = tocAt === undefined ? '' : pageOf.get(elements[tocAt]).file;
  const start = startIndex(book);
  const startPage = href(elements[included.includes(start) ? start : included[0]]);
  const navEntries = included.map((i, k) => ({
    href: href(elements[i]),
    label: titles[k],
    level: outlineLevel(elements, i),
    container: elements[i].type === 'part' || elements[i].type === 'volume',
  }));
  const coverPage = cover ? xhtml('Cover', coverBody(cover.path, String(book.coverAlt ?? '').trim() || String(book.title ?? '')), language) : '';
  const nav = epub2 ? '' : navDocument({
    entries: navEntries, contentsWord, language, cover: cover ? 'cover.xhtml' : '', contents: contentsPage, start: startPage,
  });

  // The archive is begun now: the pages' text is deflated in the pack
  // worker while the fonts and pictures are made. A page that shows a
  // picture waits for it, since a picture that became a JPEG is renamed.
  const archive = zipParts(opts.archiveDate instanceof Date ? { date: opts.archiveDate } : {});
  const renamed = new Map();
  const fileOf = (p, out) => {
    const ext = out ? out.ext : PICTURE_EXT[p.mime];
    if (out && ext !== PICTURE_EXT[p.mime]) {
      p.path = `images/img-${p.n}.${ext}`;
      renamed.set(String(p.n), p.path);
    }
    if (out) p.mime = out.type;
    return { path: p.path, mime: p.mime, bytes: out ? out.bytes : dataURLBytes(p.src) };
  };
  for (const p of pictures.values()) {
    p.file = p.out.then((out) => fileOf(p, out));
    p.file.catch(() => {});
  }
  // The pages go in parts of some size (each part is one more to join at
  // the end), a part deflated once the pictures its pages show are drawn.
  const pageItems = [];
  const pageEntry = (href, data) => ({ path: `OEBPS/${href}`, data });
  const fixed = (entry) => (platform === 'tolino' ? tolinoFixIds([entry])[0] : entry);
  let part = [];
  let partChars = 0;
  const endPart = () => {
    if (!part.length) return;
    const list = part;
    const shown = list.flatMap((p) => p.shown);
    pageItems.push(archive.part(shown.length ? Promise.all(shown).then(() => list.map((p) => p.entry())) : list.map((p) => p.entry())));
    part = [];
    partChars = 0;
  };
  for (const page of [...pages, ...(nav ? [{ href: 'nav.xhtml', final: nav }] : [])]) {
    await maybeYield();
    const shown = [...page.final.matchAll(PICTURE_REF)].map((m) => pictureNumbered.get(m[1])?.file).filter(Boolean);
    // A page that waits for its pictures goes alone, so that the pages
    // round it are deflated without waiting too.
    if (shown.length) endPart();
    part.push({
      shown,
      // Once its pictures are drawn, a page names them by their files.
      entry: () => {
        if (shown.length) page.final = page.final.replace(PICTURE_REF, (all, n) => (renamed.has(n) ? `"${renamed.get(n)}"` : all));
        return fixed(pageEntry(page.href, page.final));
      },
    });
    partChars += page.final.length;
    if (shown.length || partChars >= PART_CHARS) endPart();
  }
  endPart();

  try {
    // 13. The identifier.
    let changed = sized;
    if (typeof book.uuid !== 'string' || !UUID4.test(book.uuid)) {
      book.uuid = newUUID();
      changed = true;
    }
    const identifier = `urn:uuid:${book.uuid}`;

    // 15. Fonts, then the stylesheet.
    const rawPages = [...(coverPage ? [coverPage] : []), ...pages.map((p) => p.raw), ...(nav ? [nav] : [])];
    const uses = opts.fontUses === false ? null : await ebookFontUses(baseCSS, rawPages);
    const codepoints = ebookCodepoints([...rawPages, baseCSS, ...titles]);
    // What is left is mostly waiting for the workers.
    if (typeof opts.pagesDone === 'function') opts.pagesDone();
    const subset = (...args) => subsetFontCached(...args, subsetOffThread);
    const fonts = await embedFonts({ ids: fontIds, uses, codepoints, read: readFace, subset });

    const fontPart = fonts.files.length ? archive.part(fonts.files.map((f) => ({ path: `OEBPS/${f.path}`, data: f.bytes }))) : null;
    // 14. The pictures sized for the store.
    const files = await Promise.all([...pictures.values()].map((p) => p.file));
    const inComment = (v) => String(v ?? '').replace(/\*\//g, '* /');
    const comment = `/* ${inComment(book.title)}: style ${inComment(style.name)}, generated by Tessary */`;
    let css = [comment, fonts.css, baseCSS].filter(Boolean).join('\n');
    if (epub2) css = toEpub2CSS(css);

    // 16. Package document and NCX; the book saved; the archive.
    const title = fullTitle(book) || 'Untitled';
    const opf = packageDocument(book, {
      version: epub2 ? 2 : 3,
      store: platform,
      identifier,
      title,
      language,
      modified: opts.now instanceof Date ? opts.now : new Date(),
      cover: cover ? { path: cover.path, mime: cover.mime } : null,
      ornament: { path: ornament.path, mime: ornament.mime },
      pictures: files,
      emoji: [...emojiUsed],
      fonts: fonts.files,
      pages: pages.map((p) => ({ id: p.id, href: p.href, svg: p.svg })),
      guide: { toc: contentsPage, start: startPage },
      contentsWord,
      accessibility: pictureCount(book, included),
    });
    const ncx = ncxDocument({ identifier, title, entries: navEntries, language });

    if (changed) {
      try {
        if (typeof opts.save === 'function') await opts.save(book);
        else if (book === currentBook()) persist();
      } catch {
        // The file is still good; the identifier is stored next time.
      }
    }

    const items = [];
    // Pictures are compressed already; deflating them again gains nothing.
    const put = (path, data) => items.push({ path, data, store: STORED.test(path) });
    items.push({ path: 'mimetype', data: 'application/epub+zip', store: true });
    put('META-INF/container.xml', CONTAINER);
    put(`OEBPS/${ornament.path}`, ornament.bytes);
    if (cover) {
      put(`OEBPS/${cover.path}`, cover.bytes);
      put('OEBPS/cover.xhtml', convert(coverPage));
    }
    for (const key of emojiUsed) put(`OEBPS/images/emoji/${key}.png`, pictureBytes(pack.get(key)));
    items.push(...pageItems);
    for (const f of files) put(`OEBPS/${f.path}`, f.bytes);
    if (fontPart) items.push(fontPart);
    if (fonts.files.length) put('META-INF/com.apple.ibooks.display-options.xml', DISPLAY_OPTIONS);
    put('OEBPS/css/book.css', css);
    put('OEBPS/content.opf', opf);
    put('OEBPS/toc.ncx', ncx);
    if (platform === 'tolino') tolinoFixIds(items.filter((item) => typeof item.path === 'string'));
    const blob = await archive.finish(items, { type: 'application/epub+zip' });
    return blob;
  } catch (error) {
    archive.discard();
    throw error;
  }
}

function pictureBytes(base64) {
  return dataURLBytes(`data:image/png;base64,${base64}`);
}
