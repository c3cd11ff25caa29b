// Page numbers of the ebook preview without laying the whole book out: each
// part (one element's section) has a key made of the layout and its HTML;
// parts laid out once keep their measured page count for the page's life,
// and every other part is estimated from the characters per page measured
// so far under the same layout. Pure arithmetic; the preview does the DOM.

/** Characters per page assumed before anything is measured under a layout. */
export const DEFAULT_CPP = 1100;

/**
 * A short hash of a text: h = h × 33 + code unit, starting from 5381 and
 * wrapped to 32 bits, written unsigned in base 36, then ":" and the length.
 */
export function hashText(text) {
  const s = String(text ?? '');
  let h = 5381;
  for (let i = 0; i < s.length; i++) h = (Math.imul(h, 33) + s.charCodeAt(i)) | 0;
  return `${(h >>> 0).toString(36)}:${s.length}`;
}

/**
 * The length of markup with its tags removed (what "<" … ">" encloses; a
 * "<" that is never closed counts as text). Pictures written as data URLs
 * sit inside tags, so they count as nothing.
 */
export function textLength(html) {
  const s = String(html ?? '');
  let n = 0;
  let i = 0;
  for (;;) {
    const lt = s.indexOf('<', i);
    if (lt < 0) return n + s.length - i;
    n += lt - i;
    const gt = s.indexOf('>', lt + 1);
    if (gt < 0) return n + s.length - lt;
    i = gt + 1;
  }
}

/** A part's key: the layout key's hash and the hash of the part's HTML. */
export function partKey(layoutHash, htmlHash) {
  return `${layoutHash}/${htmlHash}`;
}

/**
 * What the preview remembers for the page's life: measured page counts by
 * part key, and per layout key the characters and pages of the parts
 * measured under it.
 */
export function pageMemory() {
  return { measured: new Map(), rates: new Map() };
}

/** Characters per page under a layout key: measured so far, else 1100. */
export function charsPerPage(memory, layoutKey) {
  const rate = memory.rates.get(layoutKey);
  return rate && rate.pages > 0 && rate.chars > 0 ? rate.chars / rate.pages : DEFAULT_CPP;
}

/**
 * The page count of a part: measured when it was laid out under this
 * layout, else its characters divided by the characters per page, rounded
 * up, at least 1.
 */
export function pagesOf(part, memory, layoutKey, cpp = charsPerPage(memory, layoutKey)) {
  const measured = memory.measured.get(part.key);
  if (measured > 0) return measured;
  return Math.max(1, Math.ceil((part.chars || 0) / cpp));
}

/** True when the part's count was measured rather than estimated. */
export function isMeasured(part, memory) {
  return memory.measured.get(part.key) > 0;
}

/**
 * Records a part's measured page count. A part measured for the first time
 * adds its characters and pages to the rate of the layout; measuring it
 * again only corrects its count.
 */
export function recordMeasure(memory, layoutKey, part, pages) {
  const n = Math.max(1, Math.round(pages));
  const first = !memory.measured.has(part.key);
  memory.measured.set(part.key, n);
  if (!first) return;
  const rate = memory.rates.get(layoutKey) || { chars: 0, pages: 0 };
  rate.chars += part.chars || 0;
  rate.pages += n;
  memory.rates.set(layoutKey, rate);
}

/**
 * The first page of every part (running sums of their counts, in part
 * order) and the page count, at least 1. `own(k)` may give the count of a
 * part laid out right now, which then wins.
 */
export function recomputeStarts(parts, memory, layoutKey, own = () => undefined) {
  const cpp = charsPerPage(memory, layoutKey);
  const starts = new Array(parts.length);
  let page = 0;
  for (let k = 0; k < parts.length; k++) {
    starts[k] = page;
    page += own(k) || pagesOf(parts[k], memory, layoutKey, cpp);
  }
  return { starts, count: Math.max(1, page) };
}

/** A page number clamped to the book: 0 … count − 1 (whole pages). */
export function clampPage(page, count) {
  const p = Math.floor(Number(page));
  if (!Number.isFinite(p)) return 0;
  return Math.min(Math.max(0, count - 1), Math.max(0, p));
}

/** The last part starting at or before a page (0 when there is none). */
export function partAtPage(starts, page) {
  let lo = 0;
  let hi = starts.length - 1;
  if (hi < 0) return -1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid] <= page) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/** The parts laid out around part k: k − 1 to k + 1, clamped to the book. */
export function windowAround(k, total) {
  if (total <= 0) return { lo: 0, hi: -1 };
  const at = Math.min(total - 1, Math.max(0, k));
  return { lo: Math.max(0, at - 1), hi: Math.min(total - 1, at + 1) };
}

/**
 * The place of a page: the index of its part's element and where in the
 * part it is, (page − first page + 0.5) ÷ the part's page count.
 */
export function placeAt(page, parts, starts, countOf) {
  const k = partAtPage(starts, page);
  if (k < 0) return null;
  const pages = countOf(k);
  return { index: parts[k].index, fraction: (page - starts[k] + 0.5) / pages };
}

/** The page of a place in part k: its first page + floor(fraction × pages), capped at its last page. */
export function pageOfPlace(fraction, start, pages) {
  const f = Number.isFinite(fraction) ? Math.max(0, fraction) : 0;
  return start + Math.min(pages - 1, Math.floor(f * pages));
}

/**
 * The part that shows an element index: that element's part, else the
 * first part after it, else the last part; -1 without parts.
 */
export function partOfIndex(parts, index) {
  if (!parts.length) return -1;
  for (let k = 0; k < parts.length; k++) if (parts[k].index >= index) return k;
  return parts.length - 1;
}

/**
 * The page jumping by element goes to from `page`: forward the next part's
 * first page; backward the current part's first page when the reader is
 * past it, else the previous part's.
 */
export function jumpTarget(direction, page, starts) {
  const k = partAtPage(starts, page);
  if (k < 0) return page;
  if (direction > 0) return k + 1 < starts.length ? starts[k + 1] : page;
  if (page > starts[k]) return starts[k];
  return k > 0 ? starts[k - 1] : starts[0];
}

/**
 * The pitch of the page columns from the end marker's x offset: width +
 * gap, unless the marker's offset divided by its column number is within
 * one pixel of that (the engine's own rounding of column widths), which
 * then wins.
 */
export function columnPitch(endX, width, gap) {
  const nominal = width + gap;
  const column = Math.round(endX / nominal);
  if (column > 0) {
    const measured = endX / column;
    if (Math.abs(measured - nominal) <= 1) return measured;
  }
  return nominal;
}

/** The column an x offset falls in: floor((x + 1) ÷ pitch). */
export function columnOf(x, pitch) {
  return Math.max(0, Math.floor((x + 1) / pitch));
}

/**
 * The laid-out window from the x offsets of its sections and of the end
 * marker: each section's first column, the window's column count, and each
 * section's page count (up to the next section's start, or the count; at
 * least 1).
 */
export function windowPages(sectionXs, endX, pitch) {
  const local = sectionXs.map((x) => columnOf(x, pitch));
  const count = columnOf(endX, pitch) + 1;
  const pages = local.map((start, i) => Math.max(1, (i + 1 < local.length ? local[i + 1] : count) - start));
  return { local, count, pages };
}
