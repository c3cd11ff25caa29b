// What the library screen lists, as plain data: the selection in the side
// tree, the tree itself, the books a search and the filters keep, their
// order and grouping, and the texts shown with them. The screen
// (home.js) draws what these return.
import { LANGUAGES } from '../book/languages.js';
import { editionKind } from './editions.js';
import { seriesNameKey, seriesOf, bySeriesOrder } from './series.js';

// One formatter each: making them per tile would cost more than the tiles.
const NUMBER = new Intl.NumberFormat('en-US');
const DAY_MONTH_YEAR = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short', year: 'numeric' });
const DAY_MONTH = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short' });

/** A count with thousands separators: "12,480". */
export const formatCount = (n) => NUMBER.format(Number(n) || 0);

/** A date as "12 Mar 2026", or "12 Mar" without the year. */
export const formatDate = (t, withYear = true) => (withYear ? DAY_MONTH_YEAR : DAY_MONTH).format(new Date(t));

export const SERIES_NUM_COLORS = Object.freeze(['#2f8f6b', '#2f6db5', '#7c3aed', '#c2410c', '#be185d', '#0e7490', '#a16207', '#b91c1c', '#4d7c0f', '#475569']);

export const DETAIL_COLS = Object.freeze([
  ['title', 'Title'], ['series', 'Series'], ['author', 'Author'], ['status', 'Status'],
  ['released', 'Publication Date'], ['price', 'Price'], ['stores', 'Store Links'], ['changed', 'Last Changed'],
]);

export const SORTS = Object.freeze([['authors', 'By author'], ['shelves', 'By series'], ['recent', 'Recently edited'], ['title', 'Title']]);
export const STATUS_NAMES = Object.freeze({ draft: 'Draft', preorder: 'Pre-order', published: 'Published' });

/** The whole library: no author, series, language or kind chosen. */
export const ALL = Object.freeze({ pid: 'all', series: null, lang: null, kind: null });

/**
 * The author key of an entry. Until author profiles exist, books by the same
 * name (trimmed, any case) belong to one author; "none" for books without one.
 */
export function authorKey(e) {
  const name = String(e.author || '').trim().toLowerCase();
  return name ? `a:${name}` : 'none';
}

const lang = (e) => String(e.language || 'en');
const languageName = (code) => LANGUAGES[code.split('-')[0]] || code;

/** Whether an entry is in the side tree's selection. */
export function inSelection(e, sel) {
  if (sel.pid !== 'all' && authorKey(e) !== sel.pid) return false;
  if (sel.series && seriesNameKey(e.seriesName) !== seriesNameKey(sel.series)) return false;
  if (sel.lang && lang(e) !== sel.lang) return false;
  if (sel.kind && editionKind(e) !== sel.kind) return false;
  return true;
}

const countBy = (list, keyOf) => {
  const map = new Map();
  for (const e of list) map.set(keyOf(e), (map.get(keyOf(e)) || 0) + 1);
  return map;
};

function languageNodes(books, base) {
  const counts = [...countBy(books, lang)].sort((a, b) => b[1] - a[1] || languageName(a[0]).localeCompare(languageName(b[0])));
  return counts.map(([code, count]) => {
    const inLang = books.filter((e) => lang(e) === code);
    return { key: `${base.key}/l:${code}`, label: languageName(code), count, sel: { ...base.sel, lang: code }, children: kindNodes(inLang, { key: `${base.key}/l:${code}`, sel: { ...base.sel, lang: code } }) };
  });
}

function kindNodes(books, base) {
  const kinds = countBy(books, editionKind);
  if (kinds.size < 2) return [];
  return ['ebook', 'print'].map((kind) => ({
    key: `${base.key}/k:${kind}`, label: kind === 'ebook' ? 'Ebook edition' : 'Print edition', count: kinds.get(kind), sel: { ...base.sel, kind }, children: [],
  }));
}

/**
 * The side tree: "All Books", then one node per author with their series
 * and, when they write in two or more languages, their languages (else the
 * edition kinds directly), then "No author set". Each node: { key, label,
 * count, sel, children, heading? }.
 */
export function libraryTree(list) {
  const nodes = [{ key: 'all', label: 'All Books', count: list.length, sel: ALL, children: [] }];
  const authors = new Map();
  for (const e of list) {
    const key = authorKey(e);
    if (!authors.has(key)) authors.set(key, { name: String(e.author || '').trim(), books: [] });
    authors.get(key).books.push(e);
  }
  const named = [...authors].filter(([key]) => key !== 'none').sort((a, b) => a[1].name.localeCompare(b[1].name));
  const none = authors.get('none');
  const authorNode = (key, name, books, allLabel) => {
    const sel = { ...ALL, pid: key };
    const children = seriesOf(books).map(([series, members]) => ({
      key: `${key}/s:${seriesNameKey(series)}`, label: series, count: members.length, sel: { ...sel, series }, children: [],
    }));
    const languages = new Set(books.map(lang));
    if (languages.size >= 2) {
      children.push({ key: `${key}/all`, label: allLabel, heading: true, children: [] });
      children.push(...languageNodes(books, { key, sel }));
    } else {
      children.push(...kindNodes(books, { key, sel }));
    }
    return { key, label: name, count: books.length, sel, children };
  };
  if (named.length) nodes.push({ key: 'authors-heading', label: 'Authors and Their Series', heading: true, children: [] });
  for (const [key, { name, books }] of named) nodes.push(authorNode(key, name, books, 'All their books'));
  if (none) nodes.push(authorNode('none', 'No author set', none.books, 'All these books'));
  return nodes;
}

/** The books a search and the filters keep, from those in the selection. */
export function listedBooks(list, { sel = ALL, search = '', filters = {} } = {}) {
  const q = search.trim().toLowerCase();
  return list.filter((e) => inSelection(e, sel)
    && (!q || [e.title, e.author, e.seriesName].some((t) => String(t || '').toLowerCase().includes(q)))
    && (!filters.lang || lang(e) === filters.lang)
    && (!filters.status || (e.pubStatus || 'draft') === filters.status)
    && (!filters.kind || editionKind(e) === filters.kind));
}

const bySeries = (a, b) => {
  const sa = seriesNameKey(a.seriesName);
  const sb = seriesNameKey(b.seriesName);
  if (!sa !== !sb) return sa ? -1 : 1;
  return sa.localeCompare(sb) || bySeriesOrder(a, b);
};

/** Sorts the listed books: by title, by series then number, or newest first. */
export function sortBooks(list, sort) {
  const out = [...list];
  if (sort === 'title') out.sort((a, b) => String(a.title).localeCompare(String(b.title)));
  else if (sort === 'recent') out.sort((a, b) => (Number(b.savedAt) || 0) - (Number(a.savedAt) || 0));
  else out.sort(bySeries);
  return out;
}

const STATUS_ORDER = { published: 0, preorder: 1, draft: 2 };

/** The value the details table sorts a column by. */
export function detailSortValue(e, key) {
  switch (key) {
    case 'title': return String(e.title || '').toLowerCase();
    case 'series': return seriesNameKey(e.seriesName)
      ? `${seriesNameKey(e.seriesName)} ${String(Math.trunc(parseFloat(e.seriesNumber) || 0)).padStart(6, '0')}` : '~';
    case 'author': return String(e.author || '').trim().toLowerCase() || '~';
    case 'status': return STATUS_ORDER[e.pubStatus || 'draft'] ?? 2;
    case 'released': return e.releaseDate || '~';
    case 'price': {
      const price = parseFloat(e.ebookPrice) || parseFloat(e.printPrice);
      return Number.isFinite(price) ? price : null;
    }
    case 'stores': return -Object.keys(e.storeIds || {}).length;
    case 'changed': return -(Number(e.savedAt) || 0);
    default: return '';
  }
}

/**
 * Sorts for the details table; `dir` -1 reverses. Books without a value
 * (price, series, date) stay last in both directions.
 */
export function sortDetails(list, key, dir = 1) {
  const missing = (v) => v === null || v === '~';
  return [...list].sort((a, b) => {
    const va = detailSortValue(a, key);
    const vb = detailSortValue(b, key);
    if (missing(va) !== missing(vb)) return missing(va) ? 1 : -1;
    if (missing(va)) return 0;
    const order = typeof va === 'number' ? va - vb : String(va).localeCompare(String(vb));
    return order * dir;
  });
}

/** "<n> books · <n> series · <n> words", parts with zero left out. */
export function countsLine(list) {
  const series = seriesOf(list).length;
  const words = list.reduce((n, e) => n + (Number(e.words) || 0), 0);
  const part = (n, one, many) => (n ? `${formatCount(n)} ${n === 1 ? one : many}` : '');
  return [part(list.length, 'book', 'books'), part(series, 'series', 'series'), part(words, 'word', 'words')].filter(Boolean).join(' · ');
}

/** The heading over the books: the series, the author or "All Books", with the language, kind and filters. */
export function listHeading(list, sel, filters = {}) {
  const parts = [];
  if (sel.series) parts.push(sel.series);
  else if (sel.pid === 'all') parts.push('All Books');
  else if (sel.pid === 'none') parts.push('No author set');
  else parts.push(list.find((e) => authorKey(e) === sel.pid)?.author.trim() || 'All Books');
  if (sel.lang) parts.push(languageName(sel.lang));
  if (sel.kind) parts.push(sel.kind === 'print' ? 'Print edition' : 'Ebook edition');
  if (filters.lang && filters.lang !== sel.lang) parts.push(languageName(filters.lang));
  if (filters.status) parts.push(STATUS_NAMES[filters.status]);
  if (filters.kind) parts.push(filters.kind === 'print' ? 'Print' : 'Ebook');
  return parts.join(' · ');
}

/**
 * The bonus books of the library: bonus id → { bonus, main }, for the books
 * of `list` whose `bonusFor` names another book of `list`.
 */
export function bonusLinks(list) {
  const byId = new Map(list.map((e) => [e.id, e]));
  const out = new Map();
  for (const bonus of list) {
    const main = bonus.bonusFor && bonus.bonusFor !== bonus.id ? byId.get(bonus.bonusFor) : null;
    if (main) out.set(bonus.id, { bonus, main });
  }
  return out;
}

/** The badge of a bonus book: "Bonus · <the main book's series number>", or "" for other books. */
export function bonusBadge(e, links) {
  const main = links?.get(e.id)?.main;
  if (!main) return '';
  return main.seriesNumber ? `Bonus · ${main.seriesNumber}` : 'Bonus';
}

/**
 * Where bonus books stand: main id → its bonus books, for the main books
 * among `books` that are in a series. A bonus of a bonus, or of a book not
 * listed or in no series, stays an ordinary book.
 */
export function bonusPlaces(books, links) {
  const byMain = new Map();
  const shown = new Set(books.map((e) => e.id));
  for (const { bonus, main } of links ? links.values() : []) {
    if (!shown.has(main.id) || links.has(main.id) || !seriesNameKey(main.seriesName)) continue;
    if (!byMain.has(main.id)) byMain.set(main.id, []);
    byMain.get(main.id).push(bonus);
  }
  return byMain;
}

/**
 * Series shelves of `books`: one per series (`{ title, series, books }`),
 * then the rest (`{ title: restTitle, books }`, left out when empty unless
 * `keepRest`). With `links` (from `bonusLinks` over the library), a series
 * whose main books have bonus books gets a second shelf right after it,
 * `{ title: "<series> Bonus", bonusOf, line, slots: [{ main, bonuses }] }`,
 * one slot per main book (box sets aside); the bonus books on it are shown
 * on no other shelf.
 */
export function seriesShelves(books, { links = null, restTitle = 'Not in a series', keepRest = false } = {}) {
  const byMain = bonusPlaces(books, links);
  const placed = new Set([...byMain.values()].flat().map((e) => e.id));
  const visible = books.filter((e) => !placed.has(e.id));
  const groups = [];
  for (const [name, members] of seriesOf(visible)) {
    groups.push({ title: name, series: name, books: members });
    const slots = members.filter((e) => !e.boxSet).map((main) => ({ main, bonuses: byMain.get(main.id) || [] }));
    const have = slots.filter((slot) => slot.bonuses.length).length;
    if (have) groups.push({ title: `${name} Bonus`, bonusOf: name, line: `${have} of ${slots.length} books have a bonus`, slots });
  }
  const rest = visible.filter((e) => !seriesNameKey(e.seriesName));
  if (rest.length || keepRest) groups.push({ title: restTitle, books: rest });
  return groups;
}

/**
 * How the books are laid out: { kind: 'details' | 'authors' | 'shelves' |
 * 'grid', groups }. Shelves are as `seriesShelves` makes them; an author
 * section is `{ key, title, books, shelves }`. With `links` (bonus shelves
 * on), series get their bonus shelves, also under a chosen series.
 */
export function layoutOf(books, { sort = 'authors', sel = ALL, view = 'grid', links = null } = {}) {
  if (view === 'details') return { kind: 'details', groups: [{ title: '', books }] };
  if (sort === 'authors' && !sel.series && books.length) {
    const groups = new Map();
    for (const e of books) {
      const key = authorKey(e);
      if (!groups.has(key)) groups.set(key, { key, title: key === 'none' ? 'No author set' : String(e.author).trim(), books: [] });
      groups.get(key).books.push(e);
    }
    const list = [...groups.values()].sort((a, b) => (a.key === 'none') - (b.key === 'none') || a.title.localeCompare(b.title));
    // A bonus book stands under its main book's series, even in another author's section.
    const placed = new Set([...bonusPlaces(books, links).values()].flat().map((e) => e.id));
    for (const g of list) {
      const own = g.books.filter((e) => !placed.has(e.id));
      g.shelves = seriesShelves(own, { links, restTitle: own.some((e) => seriesNameKey(e.seriesName)) ? 'Not in a series' : '' });
    }
    return { kind: 'authors', groups: list };
  }
  if (sort === 'shelves' && !sel.series && books.some((e) => seriesNameKey(e.seriesName))) {
    const shelves = seriesShelves(books, { links, keepRest: true });
    shelves[shelves.length - 1].newTile = true;
    return { kind: 'shelves', groups: shelves };
  }
  if (sel.series && links) {
    const shelves = seriesShelves(books, { links });
    const bonus = shelves.filter((g) => g.slots);
    if (bonus.length) {
      const placed = new Set(bonus.flatMap((g) => g.slots.flatMap((slot) => slot.bonuses.map((e) => e.id))));
      return { kind: 'grid', groups: [{ title: '', books: books.filter((e) => !placed.has(e.id)), newTile: true }, ...bonus] };
    }
  }
  return { kind: 'grid', groups: [{ title: '', books, newTile: true }] };
}

/** "Yesterday", "3 days ago", "12 Mar 2026": when a book was last edited. */
export function whenEdited(savedAt, now = Date.now()) {
  const t = Number(savedAt) || 0;
  if (!t) return '';
  const day = (x) => new Date(x).toDateString();
  if (day(t) === day(now)) return 'Today';
  if (day(t) === day(now - 86400000)) return 'Yesterday';
  const days = Math.floor((now - t) / 86400000);
  if (days < 7 && days > 0) return `${days} days ago`;
  return formatDate(t);
}

/** The badge colour of a series number. */
export function seriesColor(number) {
  const n = Math.max(1, Math.round(parseFloat(number) || 1));
  return SERIES_NUM_COLORS[(n - 1) % 10];
}

/** A colour for an author's generated covers, always the same for the same name. */
export function authorColor(name) {
  let h = 0;
  for (const ch of String(name || '')) h = (h * 31 + ch.codePointAt(0)) >>> 0;
  return SERIES_NUM_COLORS[h % SERIES_NUM_COLORS.length];
}
