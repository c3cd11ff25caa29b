// The library screen: the side tree of authors and their series, the
// search, filters and sorts, the books as cover tiles (flat, by author or on
// series shelves) or as a table, the tile and series menus and the
// selection mode. Until books have windows of their own, it is drawn over
// the writing screen, and opening a book shows it there.
import { esc } from '../book/text.js';
import { LANGUAGES } from '../book/languages.js';
import { loadStoredBook, localGet, localSet } from '../book/store.js';
import { state } from '../state.js';
import { toast } from '../look/toast.js';
import { askText } from '../look/dialogs.js';
import { openPopupMenu } from '../look/popup-menu.js';
import { completeRecord } from '../desk/working-copy.js';
import { showBook } from '../desk/saving.js';
import { deskPaths, deskReveal } from '../desk/files.js';
import { inShell } from '../desk/shell.js';
import { hook } from '../desk/hooks.js';
import { changeEntry, libraryBooks, onIndexChange } from './index.js';
import { putInSeries, seriesNameKey } from './series.js';
import { changeLibraryBook } from './change.js';
import { removeBooks, undoRemoval } from './remove.js';
import { startNewBook } from './new-book.js';
import { backfillLibrary } from './backfill.js';
import { duplicateFromLibrary, newFromTemplate } from './duplicate.js';
import { setPubStatus } from './status.js';
import { generateLibraryBooks } from '../ebook/generate-batch.js';
import {
  ALL, DETAIL_COLS, SORTS, STATUS_NAMES, authorColor, formatCount, formatDate, authorKey, bonusBadge, bonusLinks, countsLine, layoutOf,
  libraryTree, listHeading, listedBooks, seriesColor, sortBooks, sortDetails, whenEdited,
} from './home-model.js';

const VIEW_KEY = 'tessary-lib-view';
const FILTERS_KEY = 'tessary-home-filters';
const SORT_KEY = 'tessary-home-sort2';
const FOLDED_KEY = 'tessary-library-folded';
const SIZES = { s: 'Small covers', m: 'Medium covers', l: 'Large covers', xl: 'Extra large covers' };
const SIDE_KEY = 'tessary-home-side';
const BONUS_KEY = 'tessary-bonus-shelves';
/** The side panel's width: kept between these, 270 to begin with. */
export const SIDE_MIN = 190;
export const SIDE_MAX = 480;
const SIDE_STEP = 20;
/** Ctrl and the mouse wheel change the cover size at most this often. */
export const WHEEL_EVERY = 180;

// What the library's Open menu does, installed by the assembly (the desk's
// open dialog in the desktop program, the importer's file choice in a
// browser; the folder import).
const actions = { openFile: () => {}, openFolder: () => {} };

/** Installs the library screen's outside actions: `openFile`, `openFolder`. */
export function setHomeActions(fns) {
  Object.assign(actions, fns);
}

/** Whether series get their bonus shelves (View › Bonus Books Under Each Series). */
export function bonusShelvesOn() {
  return localGet(BONUS_KEY) === '1';
}

/** Shows bonus shelves or not, remembered for every window. */
export function setBonusShelves(on) {
  localSet(BONUS_KEY, on ? '1' : '0');
  if (homeShown()) renderHome();
}

// Another window (a book window's View menu) may turn them on or off.
globalThis.addEventListener?.('storage', (e) => {
  if (e.key === BONUS_KEY && homeShown()) renderHome();
});

/** The side panel's width and whether it shows, as remembered. */
export function sidePanel() {
  const side = readJSON(SIDE_KEY, {});
  const w = Number(side.w);
  return { w: Number.isFinite(w) ? Math.min(SIDE_MAX, Math.max(SIDE_MIN, Math.round(w))) : 270, show: side.show !== false };
}

function setSidePanel(change) {
  localSet(SIDE_KEY, JSON.stringify({ ...sidePanel(), ...change }));
  applySidePanel();
}

function applySidePanel() {
  const root = home.root;
  if (!root) return;
  const { w, show } = sidePanel();
  root.style.gridTemplateColumns = show ? `${w}px 6px 1fr` : '1fr';
  root.classList.toggle('lib-side-hidden', !show);
  const toggle = root.querySelector('.lib-side-toggle');
  if (toggle) {
    toggle.setAttribute('aria-pressed', String(show));
    toggle.textContent = show ? 'Hide Side Panel' : 'Show Side Panel';
  }
}

/** The next cover size up (1) or down (−1), staying within the sizes. */
export function stepSize(size, direction) {
  const keys = Object.keys(SIZES);
  const at = Math.max(0, keys.indexOf(size));
  return keys[Math.min(keys.length - 1, Math.max(0, at + direction))];
}

const readJSON = (key, fallback) => {
  try {
    const value = JSON.parse(localGet(key) || 'null');
    return value && typeof value === 'object' ? value : fallback;
  } catch {
    return fallback;
  }
};

const home = {
  root: null,
  sel: ALL,
  search: '',
  choosing: null, // ids in the order tapped, while the selection mode is on
  choosingHint: '', // what the selection bar says before the first tap, when not the usual
};

function settings() {
  const view = { view: 'grid', size: 'm', sort: '', dir: 1, ...readJSON(VIEW_KEY, {}) };
  const filters = readJSON(FILTERS_KEY, {});
  const sort = SORTS.some(([k]) => k === localGet(SORT_KEY)) ? localGet(SORT_KEY) : 'authors';
  return { view, filters, sort };
}

/** Whether the library is showing. */
export function homeShown() {
  return Boolean(home.root?.isConnected);
}

/** Opens the library screen over the page and puts the caret in its search. */
export function openHome() {
  const doc = globalThis.document;
  if (!homeShown()) {
    home.root = doc.createElement('section');
    home.root.id = 'library';
    home.root.className = 'library';
    home.root.setAttribute('aria-label', 'Library');
    doc.body.append(home.root);
    doc.addEventListener('keydown', onKey, true);
    globalThis.addEventListener?.('resize', placeHome);
  }
  renderHome();
  home.root.querySelector('.lib-search')?.focus();
  // Entries made before details and thumbnails were kept are completed meanwhile.
  backfillLibrary().catch(() => {});
}

/** Closes the library (only over an open book). */
export function closeHome() {
  if (!homeShown()) return;
  home.root.remove();
  home.root = null;
  home.choosing = null;
  globalThis.document.removeEventListener('keydown', onKey, true);
  globalThis.removeEventListener?.('resize', placeHome);
}

// The library sits below the row of the menu bar when that row shows, so
// the menus stay at hand over it.
function placeHome() {
  if (!home.root) return;
  const row = globalThis.document.querySelector('.menubar')?.closest('header');
  const bottom = row && row.getClientRects().length ? Math.round(row.getBoundingClientRect().bottom) : 0;
  home.root.style.top = `${Math.max(0, bottom)}px`;
}

function onKey(e) {
  if (!homeShown() || globalThis.document.querySelector('.dialog-shade, .popup-menu, .mb-menu')) return;
  if (e.key === 'Escape') {
    if (home.choosing) {
      home.choosing = null;
      renderHome();
    } else if (state.book) {
      closeHome();
    } else {
      return;
    }
    e.preventDefault();
    e.stopPropagation();
  } else if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 'z' && !e.target.closest?.('input, textarea')) {
    e.preventDefault();
    undoRemoval();
  }
}

// Changes that come in a run (a batch of books stored one by one, another
// window's saves) draw the library once per frame, not once per book.
let redrawAsked = false;
onIndexChange(() => {
  if (!homeShown() || redrawAsked) return;
  redrawAsked = true;
  const later = globalThis.requestAnimationFrame || ((fn) => setTimeout(fn, 16));
  later(() => {
    redrawAsked = false;
    if (homeShown()) renderHome();
  });
});

/** Opens a library book for writing: it becomes the open book and the library closes. */
export async function openLibraryBook(id) {
  if (state.book && state.book.id === id) {
    closeHome();
    return true;
  }
  // In the desktop program each book has a window of its own.
  if (await hook('openBookInWindow', id)) return true;
  let record = null;
  try {
    record = completeRecord(await loadStoredBook(id), id);
  } catch {
    record = null;
  }
  if (!record) {
    toast('That book couldn’t be read from the Library.');
    return false;
  }
  await showBook(record);
  if (state.book && state.book.id === id) closeHome();
  return true;
}

// ——— Drawing ———

const languageOptions = (list) => [...new Set(list.map((e) => e.language || 'en'))]
  .sort((a, b) => (LANGUAGES[a] || a).localeCompare(LANGUAGES[b] || b));

const option = (value, label, current) => `<option value="${esc(value)}"${value === (current || '') ? ' selected' : ''}>${esc(label)}</option>`;

function treeHTML(nodes, folded, depth = 0) {
  return nodes.map((node) => {
    if (node.heading) return `<li class="lib-tree-heading" style="--depth:${depth}">${esc(node.label)}</li>`;
    const selected = JSON.stringify(node.sel) === JSON.stringify(home.sel);
    const open = node.children.length && !folded[node.key];
    const arrow = node.children.length ? `<button type="button" class="lib-fold" data-fold="${esc(node.key)}" aria-label="${open ? 'Fold' : 'Unfold'}">${open ? '▾' : '▸'}</button>` : '<span class="lib-fold"></span>';
    const dot = depth === 0 && node.key !== 'all' ? `<span class="lib-dot" style="background:${authorColor(node.label)}"></span>` : '';
    return `<li style="--depth:${depth}">${arrow}<button type="button" class="lib-node${selected ? ' selected' : ''}" data-node="${esc(node.key)}" aria-current="${selected}">${dot}<span class="lib-node-label">${esc(node.label)}</span><span class="lib-count">${node.count}</span></button></li>`
      + (open ? treeHTML(node.children, folded, depth + 1) : '');
  }).join('');
}

function findNode(nodes, key) {
  for (const node of nodes) {
    if (node.key === key) return node;
    const inner = findNode(node.children, key);
    if (inner) return inner;
  }
  return null;
}

function crumbsHTML(list) {
  const parts = [['Library', ALL]];
  if (home.sel.pid !== 'all') {
    const name = home.sel.pid === 'none' ? 'No author set' : list.find((e) => authorKey(e) === home.sel.pid)?.author.trim() || '';
    parts.push([name, { ...ALL, pid: home.sel.pid }]);
  }
  if (home.sel.series) parts.push([home.sel.series, { ...ALL, pid: home.sel.pid, series: home.sel.series }]);
  const tail = [home.sel.lang && (LANGUAGES[home.sel.lang] || home.sel.lang), home.sel.kind && (home.sel.kind === 'print' ? 'Print edition' : 'Ebook edition')].filter(Boolean);
  if (tail.length) parts.push([tail.join(' · '), home.sel]);
  if (parts.length < 2) return '';
  return `<nav class="lib-crumbs" aria-label="Where you are">${parts.map(([label, sel], i) => (i < parts.length - 1
    ? `<button type="button" data-crumb='${esc(JSON.stringify(sel))}'>${esc(label)}</button><span aria-hidden="true">›</span>`
    : `<span>${esc(label)}</span>`)).join('')}</nav>`;
}

// Thumbnails are stored as data addresses; the screen shows them through
// object addresses made once each, so a redraw never writes megabytes of
// pictures into its markup.
const thumbURLs = new Map();

function thumbURL(thumb) {
  const key = `${thumb.length}:${thumb.slice(-24)}`;
  let url = thumbURLs.get(key);
  if (!url) {
    const [head, base64] = thumb.split(',', 2);
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    url = URL.createObjectURL(new Blob([bytes], { type: head.slice(5, head.indexOf(';')) }));
    thumbURLs.set(key, url);
  }
  return url;
}

function coverHTML(e) {
  if (e.thumb && /^data:image\/(png|jpeg|webp);base64,[A-Za-z0-9+/=]+$/.test(e.thumb)) {
    return `<img class="lib-thumb" alt="" loading="lazy" decoding="async" src="${esc(thumbURL(e.thumb))}">`;
  }
  return `<div class="lib-generated" style="--tint:${authorColor(e.author)}"><span class="lib-gen-author">${esc(e.author || '')}</span><span class="lib-gen-title">${esc(e.title)}</span></div>`;
}

function badgesHTML(e) {
  const out = [];
  if (e.editionLabel) out.push(`<span class="lib-band">${esc(e.editionLabel.replace(/\s*edition$/i, ''))} edition</span>`);
  if (e.seriesName && e.seriesNumber) out.push(`<span class="lib-num" style="background:${seriesColor(e.seriesNumber)}">${esc(e.seriesNumber)}</span>`);
  const bonus = bonusBadge(e, drawing.links);
  if (bonus) out.push(`<span class="lib-bonus">${esc(bonus)}</span>`);
  if (e.pubStatus === 'published') out.push('<span class="lib-status">Published</span>');
  else if (e.pubStatus === 'preorder') out.push(`<span class="lib-status">Pre-order${e.releaseDate ? ` · ${esc(formatDate(e.releaseDate, false))}` : ''}</span>`);
  if (e.templatePin) out.push('<span class="lib-pin">📌 Template</span>');
  return out.join('');
}

function tileHTML(e) {
  const chosenAt = home.choosing ? home.choosing.indexOf(e.id) : -1;
  const series = e.seriesName ? `${e.seriesName}${e.seriesNumber ? ` ${e.seriesNumber}` : ''} · ` : '';
  const words = `${formatCount(e.words)} ${Number(e.words) === 1 ? 'word' : 'words'}`;
  const path = deskPaths[e.id];
  const file = path ? String(path).split(/[\\/]/).pop() : 'Not saved to a file';
  const opened = state.book && state.book.id === e.id;
  return `<div class="lib-tile${chosenAt >= 0 ? ' chosen' : ''}" role="listitem">
    <button type="button" class="lib-open" data-book="${esc(e.id)}" title="${path ? esc(path) : 'Choose File › Save to save it as a file'}">
      <span class="lib-cover">${coverHTML(e)}${badgesHTML(e)}${chosenAt >= 0 ? `<span class="lib-chosen-num">${chosenAt + 1}</span>` : ''}</span>
      <span class="lib-title">${esc(e.title)}${e.copyName ? ` <span class="lib-copy">(${esc(e.copyName)})</span>` : ''}</span>
      <span class="lib-meta">${esc(series + words)} · ${esc(whenEdited(e.savedAt))}</span>
      <span class="lib-file">${esc(file)}${opened ? ' · <strong>Opened</strong>' : ''}</span>
    </button>
    <button type="button" class="lib-more" data-menu="${esc(e.id)}" aria-label="More for ${esc(e.title)}">⋯</button>
  </div>`;
}

function newTileHTML() {
  const under = home.sel.series ? `in ${home.sel.series}` : home.sel.pid.startsWith('a:') ? `by ${libraryBooks().find((e) => authorKey(e) === home.sel.pid)?.author || ''}` : '';
  return `<div class="lib-tile" role="listitem"><button type="button" class="lib-new" data-new="1"><span class="lib-cover lib-new-cover">+</span><span class="lib-title">New book</span><span class="lib-meta">${esc(under)}</span></button></div>`;
}

function detailsHTML(books, view) {
  const sorted = view.sort ? sortDetails(books, view.sort, view.dir) : books;
  const head = DETAIL_COLS.map(([key, label]) => `<th scope="col"><button type="button" data-sort="${key}" aria-sort="${view.sort === key ? (view.dir > 0 ? 'ascending' : 'descending') : 'none'}">${esc(label)}</button></th>`).join('');
  const price = (e) => [e.ebookPrice && `Ebook ${e.ebookPrice} ${e.currency || 'USD'}`, e.printPrice && `Paperback ${e.printPrice} ${e.currency || 'USD'}`].filter(Boolean).join(', ');
  const rows = sorted.map((e) => `<tr>
    <td><button type="button" class="lib-row-open" data-book="${esc(e.id)}">${esc(e.title)}${e.editionLabel ? ` <span class="lib-copy">(${esc(e.editionLabel)})</span>` : ''}</button></td>
    <td>${esc(e.seriesName ? `${e.seriesName}${e.seriesNumber ? ` ${e.seriesNumber}` : ''}` : '')}</td>
    <td>${esc(e.author || '')}</td>
    <td>${esc(STATUS_NAMES[e.pubStatus || 'draft'])}</td>
    <td>${e.releaseDate ? esc(formatDate(e.releaseDate)) : ''}</td>
    <td>${esc(price(e))}</td>
    <td>${esc(Object.keys(e.storeIds || {}).join(', '))}</td>
    <td>${esc(whenEdited(e.savedAt))}</td></tr>`).join('');
  return `<table class="lib-details"><thead><tr>${head}</tr></thead><tbody>${rows}</tbody></table>`;
}

function emptyText(filters) {
  if (home.search.trim()) return `No books match “${home.search.trim()}”.`;
  if (filters.lang || filters.status || filters.kind) return 'No books match these filters. Choose All in the filters above to see every book.';
  return 'No books here yet. Start one, or import a manuscript.';
}

// A large library draws the tiles that can be seen first and the rest a
// moment later (or as they scroll into view), so the screen shows at once.
const FIRST_TILES = 60;
const LATER_CHUNK = 60;
const drawing = { budget: FIRST_TILES, later: [], generation: 0, links: null };

function gridHTML(books, newTile = false) {
  const now = books.slice(0, Math.max(0, drawing.budget));
  drawing.budget -= now.length;
  let html = `<div class="lib-grid" role="list">${newTile ? newTileHTML() : ''}${now.map(tileHTML).join('')}</div>`;
  for (let at = now.length; at < books.length; at += LATER_CHUNK) {
    const chunk = books.slice(at, at + LATER_CHUNK);
    drawing.later.push(chunk);
    html += `<div class="lib-grid lib-later" role="list" data-later="${drawing.later.length - 1}" style="min-height:${Math.ceil(chunk.length / 6) * 290}px"></div>`;
  }
  return html;
}

// Fills the grids left for later: those near the view first, then the
// rest one after another while the page is idle. A newer drawing stops it.
function fillLater(container, books) {
  const generation = drawing.generation;
  const later = drawing.later;
  const fill = (el) => {
    if (generation !== drawing.generation || !el.classList.contains('lib-later')) return;
    const item = later[Number(el.dataset.later)];
    if (typeof item === 'function') {
      // A whole section or shelf left for later is drawn with all its tiles.
      const budget = drawing.budget;
      drawing.budget = Infinity;
      el.innerHTML = item();
      drawing.budget = budget;
    } else {
      el.innerHTML = item.map(tileHTML).join('');
    }
    el.classList.remove('lib-later');
    el.style.minHeight = '';
    wireBooks(el, books);
  };
  const grids = [...container.querySelectorAll('.lib-later')];
  if (!grids.length) return;
  const view = typeof IntersectionObserver === 'function' ? new IntersectionObserver((seen) => {
    for (const entry of seen) if (entry.isIntersecting) fill(entry.target);
  }, { rootMargin: '1200px' }) : null;
  for (const el of grids) view?.observe(el);
  let i = 0;
  const step = () => {
    if (generation !== drawing.generation) {
      view?.disconnect();
      return;
    }
    if (i < grids.length) fill(grids[i++]);
    if (i < grids.length) setTimeout(step, 16);
    else view?.disconnect();
  };
  setTimeout(step, 50);
}

// A section or shelf past the first tiles: a placeholder of about its
// height, drawn later like the grids (a large library has hundreds of shelves).
function lazyHTML(html, books) {
  if (drawing.budget > 0) return html();
  drawing.later.push(html);
  return `<div class="lib-later lib-later-block" data-later="${drawing.later.length - 1}" style="min-height:${Math.ceil(books.length / 6) * 290 + 60}px"></div>`;
}

function booksHTML(books, { view, sort, filters }) {
  drawing.budget = FIRST_TILES;
  drawing.later = [];
  drawing.generation++;
  drawing.links = bonusShelvesOn() ? bonusLinks(libraryBooks()) : null;
  if (!books.length && view.view !== 'details') {
    return `<p class="lib-empty">${esc(emptyText(filters))}</p>${gridHTML([], true)}`;
  }
  const layout = layoutOf(books, { sort, sel: home.sel, view: view.view, links: drawing.links });
  if (layout.kind === 'details') return detailsHTML(books, view);
  if (layout.kind === 'authors') {
    return layout.groups.map((g) => lazyHTML(() => `<section class="lib-section"><h3><button type="button" data-node="${esc(g.key)}">${esc(g.title)}</button> <span class="lib-sub">${esc(countsLine(g.books))}</span></h3>
      ${g.shelves.map(shelfHTML).join('')}</section>`, g.books)).join('') + gridHTML([], true);
  }
  if (layout.kind === 'shelves') {
    return layout.groups.map((g) => lazyHTML(() => shelfHTML(g), g.books || g.slots)).join('');
  }
  const [grid, ...bonus] = layout.groups;
  return gridHTML(grid.books, true) + bonus.map(shelfHTML).join('');
}

// "<n> books", a box set counted apart ("and a box set", "and <n> box sets").
function bookCount(books) {
  const sets = books.filter((e) => e.boxSet).length;
  const n = books.length - sets;
  const text = `${n} ${n === 1 ? 'book' : 'books'}`;
  return sets ? `${text} and ${sets === 1 ? 'a box set' : `${sets} box sets`}` : text;
}

// A shelf of a series (with its menu), of the rest, or of a series' bonus books.
function shelfHTML(g) {
  if (g.slots) {
    return `<section class="lib-shelf lib-bonus-shelf"><header class="lib-shelf-head"><h4>${esc(g.title)}</h4><span class="lib-sub">${esc(g.line)}</span></header>
      <div class="lib-grid" role="list">${g.slots.map((slot) => (slot.bonuses.length ? slot.bonuses.map(tileHTML).join('') : noBonusHTML(slot.main))).join('')}</div></section>`;
  }
  const words = g.books.reduce((n, e) => n + (Number(e.words) || 0), 0);
  const head = g.title ? `<header class="lib-shelf-head"><h4>${esc(g.title)}</h4><span class="lib-sub">${esc(bookCount(g.books))} · ${formatCount(words)} ${words === 1 ? 'word' : 'words'}</span>${g.series ? `<button type="button" class="lib-more" data-series="${esc(g.series)}" aria-label="Series menu">⋯</button>` : ''}</header>` : '';
  return `<section class="lib-shelf">${head}${gridHTML(g.books, Boolean(g.newTile))}</section>`;
}

// The empty place of a main book that has no bonus yet.
function noBonusHTML(main) {
  return `<div class="lib-tile lib-no-bonus" role="listitem" data-bonus-of="${esc(main.id)}">
    <span class="lib-cover lib-new-cover">No bonus yet</span>
    <span class="lib-title">${esc(main.title)}</span>
    <span class="lib-meta">${esc(`${main.seriesName} ${main.seriesNumber || ''}`.trim())}</span></div>`;
}

/** Draws the library screen from the index. */
export function renderHome() {
  const root = home.root;
  if (!root) return;
  const list = libraryBooks();
  const { view, filters, sort } = settings();
  const folded = readJSON(FOLDED_KEY, {});
  const tree = libraryTree(list);
  const books = sortBooks(listedBooks(list, { sel: home.sel, search: home.search, filters }), sort);
  const inSel = listedBooks(list, { sel: home.sel });
  // A redraw while the author types in the search (the library completing
  // its entries, another window's save) keeps the caret there.
  const typing = searchCaret(root);
  const chooseBar = home.choosing ? `<div class="lib-choose-bar" role="toolbar">
      <span>${home.choosing.length ? `${home.choosing.length} ${home.choosing.length === 1 ? 'book' : 'books'} chosen, numbered in the order you tapped them` : home.choosingHint || 'Tap the books you want (in reading order, if they’re for a series)'}</span>
      <button type="button" data-choose="open"${home.choosing.length ? '' : ' disabled'}>${home.choosing.length > 1 ? `Open ${home.choosing.length} Books` : 'Open'}</button>
      <button type="button" data-choose="generate"${home.choosing.length ? '' : ' disabled'}>Generate…</button>
      <button type="button" data-choose="series"${home.choosing.length ? '' : ' disabled'}>Put in a Series…</button>
      <button type="button" data-choose="unseries"${home.choosing.some((id) => list.find((e) => e.id === id)?.seriesName) ? '' : ' disabled'}>Take Out of Series</button>
      <button type="button" data-choose="change" aria-haspopup="menu"${home.choosing.length ? '' : ' disabled'}>Change ▾</button>
      <button type="button" data-choose="remove"${home.choosing.length ? '' : ' disabled'}>Remove…</button>
      <button type="button" data-choose="all">${home.choosing.length === books.length && books.length ? 'Select None' : 'Select All'}</button>
      <button type="button" class="primary" data-choose="done">Done</button></div>` : '';
  root.innerHTML = `<aside class="lib-side"><ul class="lib-tree">${treeHTML(tree, folded)}</ul></aside>
    <div class="lib-gutter" role="separator" aria-orientation="vertical" aria-label="Side panel width" tabindex="0"></div>
    <div class="lib-main">
      <header class="lib-bar">
        <h2 class="lib-heading">Library</h2>
        <input type="search" class="lib-search" placeholder="Search titles, authors and series" aria-label="Search the library" value="${esc(home.search)}">
        <select class="lib-filter" data-filter="lang" aria-label="Language">${option('', 'All languages', filters.lang)}${languageOptions(list).map((l) => option(l, LANGUAGES[l] || l, filters.lang)).join('')}</select>
        <select class="lib-filter" data-filter="status" aria-label="Status">${option('', 'Any status', filters.status)}${Object.entries(STATUS_NAMES).map(([k, v]) => option(k, v, filters.status)).join('')}</select>
        <select class="lib-filter" data-filter="kind" aria-label="Format">${option('', 'All formats', filters.kind)}${option('ebook', 'Ebook', filters.kind)}${option('print', 'Print', filters.kind)}</select>
        <select class="lib-sort" aria-label="Order">${SORTS.map(([k, v]) => option(k, v, sort)).join('')}</select>
        <select class="lib-size" aria-label="Cover size"${view.view === 'details' ? ' hidden' : ''}>${Object.entries(SIZES).map(([k, v]) => option(k, v, view.size)).join('')}</select>
        <button type="button" class="lib-view" aria-pressed="${view.view === 'details'}">${view.view === 'details' ? 'Covers' : 'Details'}</button>
        <button type="button" class="lib-select">${home.choosing ? 'Done' : 'Select'}</button>
        <button type="button" class="lib-new-menu" aria-haspopup="menu">New ▾</button>
        <button type="button" class="lib-open-menu" aria-haspopup="menu">Open ▾</button>
        <button type="button" class="lib-side-toggle" aria-pressed="true">Hide Side Panel</button>
        ${state.book ? '<button type="button" class="primary lib-back">Back to the Book</button>' : ''}
      </header>
      ${chooseBar}
      ${crumbsHTML(list)}
      <div class="lib-listing">${listingHTML(list, books, inSel, { view, sort, filters })}</div>
    </div>`;
  wireHome(root, tree, books);
  applySidePanel();
  placeHome();
  fillLater(root, books);
  if (typing) restoreSearchCaret(root, typing);
}

// Where the caret is in the search box, when it has the focus.
function searchCaret(root) {
  const box = root.querySelector('.lib-search');
  if (!box || root.ownerDocument.activeElement !== box) return null;
  return { start: box.selectionStart, end: box.selectionEnd, direction: box.selectionDirection };
}

function restoreSearchCaret(root, { start, end, direction }) {
  const box = root.querySelector('.lib-search');
  if (!box) return;
  box.focus();
  try {
    box.setSelectionRange(start, end, direction || 'none');
  } catch { /* the caret stays at the end */ }
}

// Dragging the side panel's edge sets its width (remembered when let go).
function dragSide(down) {
  const doc = globalThis.document;
  down.preventDefault();
  const move = (e) => {
    const w = Math.min(SIDE_MAX, Math.max(SIDE_MIN, Math.round(e.clientX)));
    if (home.root) home.root.style.gridTemplateColumns = `${w}px 6px 1fr`;
  };
  const up = (e) => {
    doc.removeEventListener('pointermove', move);
    doc.removeEventListener('pointerup', up);
    setSidePanel({ w: e.clientX });
  };
  doc.addEventListener('pointermove', move);
  doc.addEventListener('pointerup', up);
}

let lastWheel = 0;
// Ctrl (or ⌘) with the wheel over the covers: one size step at most every 180 ms.
function wheelSize(e, now = Date.now()) {
  if (!(e.ctrlKey || e.metaKey) || !e.deltaY) return;
  e.preventDefault();
  const { view } = settings();
  if (view.view === 'details' || now - lastWheel < WHEEL_EVERY) return;
  lastWheel = now;
  const size = stepSize(view.size, e.deltaY < 0 ? 1 : -1);
  if (size !== view.size) setSetting(VIEW_KEY, { size });
}

function listingHTML(list, books, inSel, { view, sort, filters }) {
  return `<div class="lib-title-row"><h3>${esc(listHeading(list, home.sel, filters))}</h3><span class="lib-sub">${esc(countsLine(inSel))}</span></div>
    <div class="lib-books lib-size-${esc(view.size)}">${booksHTML(books, { view, sort, filters })}</div>`;
}

// Typing in the search redraws only the books, not the tree and the bar.
function renderListing() {
  const root = home.root;
  const listing = root?.querySelector('.lib-listing');
  if (!listing || home.choosing) {
    renderHome();
    return;
  }
  const list = libraryBooks();
  const { view, filters, sort } = settings();
  const books = sortBooks(listedBooks(list, { sel: home.sel, search: home.search, filters }), sort);
  listing.innerHTML = listingHTML(list, books, listedBooks(list, { sel: home.sel }), { view, sort, filters });
  wireBooks(listing, books);
  fillLater(listing, books);
}

// ——— What the controls do ———

function setSetting(key, change) {
  localSet(key, JSON.stringify({ ...readJSON(key, {}), ...change }));
  renderHome();
}

function wireHome(root, tree, books) {
  const on = (selector, event, fn) => root.querySelectorAll(selector).forEach((el) => el.addEventListener(event, fn));
  on('.lib-side [data-node]', 'click', (e) => {
    const node = findNode(tree, e.currentTarget.dataset.node);
    if (!node) return;
    const folded = readJSON(FOLDED_KEY, {});
    if (JSON.stringify(node.sel) === JSON.stringify(home.sel)) folded[node.key] = !folded[node.key];
    else delete folded[node.key];
    localSet(FOLDED_KEY, JSON.stringify(folded));
    home.sel = node.sel;
    renderHome();
  });
  on('[data-fold]', 'click', (e) => {
    const key = e.currentTarget.dataset.fold;
    const folded = readJSON(FOLDED_KEY, {});
    folded[key] = !folded[key];
    localSet(FOLDED_KEY, JSON.stringify(folded));
    renderHome();
  });
  on('[data-crumb]', 'click', (e) => {
    home.sel = JSON.parse(e.currentTarget.dataset.crumb);
    renderHome();
  });
  on('.lib-search', 'input', (e) => {
    home.search = e.target.value;
    renderListing();
  });
  on('.lib-filter', 'change', (e) => setSetting(FILTERS_KEY, { [e.target.dataset.filter]: e.target.value || undefined }));
  on('.lib-sort', 'change', (e) => {
    localSet(SORT_KEY, e.target.value);
    renderHome();
  });
  on('.lib-size', 'change', (e) => setSetting(VIEW_KEY, { size: e.target.value }));
  on('.lib-view', 'click', () => setSetting(VIEW_KEY, { view: settings().view.view === 'details' ? 'grid' : 'details' }));
  on('.lib-select', 'click', () => {
    home.choosing = home.choosing ? null : [];
    home.choosingHint = '';
    renderHome();
  });
  on('.lib-back', 'click', () => closeHome());
  on('.lib-new-menu', 'click', (e) => openPopupMenu(e.currentTarget, [
    { label: 'New Book', run: () => newBookHere() },
    ...libraryBooks().filter((x) => x.templatePin).map((x) => ({ label: `New from Template: 📌 ${x.title || 'Untitled'}`, run: () => newFromTemplate(x.id) })),
    {
      label: 'New Series…',
      run: () => {
        home.choosing = [];
        home.choosingHint = 'New series: tap its books in reading order, then choose Put in a Series…';
        renderHome();
      },
    },
  ]));
  on('.lib-open-menu', 'click', (e) => openPopupMenu(e.currentTarget, [
    { label: 'One Book or File…', hint: 'A Tessary book, or a Word, Markdown, Vellum, EPUB or text file', run: () => actions.openFile() },
    { label: 'A Folder of Books…', hint: 'Tessary finds the books in a folder and leaves notes out', run: () => actions.openFolder() },
  ]));
  on('.lib-side-toggle', 'click', () => setSidePanel({ show: !sidePanel().show }));
  on('.lib-gutter', 'pointerdown', (e) => dragSide(e));
  on('.lib-gutter', 'keydown', (e) => {
    if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
    e.preventDefault();
    setSidePanel({ w: sidePanel().w + (e.key === 'ArrowRight' ? SIDE_STEP : -SIDE_STEP) });
  });
  on('.lib-main', 'wheel', (e) => wheelSize(e));
  wireBooks(root, books);
}

function wireBooks(root, books) {
  const on = (selector, event, fn) => root.querySelectorAll(selector).forEach((el) => el.addEventListener(event, fn));
  on('.lib-listing [data-node]', 'click', (e) => {
    home.sel = findNode(libraryTree(libraryBooks()), e.currentTarget.dataset.node)?.sel || home.sel;
    renderHome();
  });
  on('[data-sort]', 'click', (e) => {
    const key = e.currentTarget.dataset.sort;
    const { view } = settings();
    setSetting(VIEW_KEY, { sort: key, dir: view.sort === key ? -view.dir : 1 });
  });
  on('[data-new]', 'click', () => newBookHere());
  on('[data-book]', 'click', (e) => {
    const id = e.currentTarget.dataset.book;
    if (home.choosing) {
      const at = home.choosing.indexOf(id);
      if (at >= 0) home.choosing.splice(at, 1);
      else home.choosing.push(id);
      renderHome();
    } else {
      openLibraryBook(id);
    }
  });
  on('[data-book]', 'dblclick', (e) => {
    if (!home.choosing) return;
    home.choosing = null;
    openLibraryBook(e.currentTarget.dataset.book);
  });
  on('[data-book]', 'contextmenu', (e) => {
    e.preventDefault();
    tileMenu(e.currentTarget.dataset.book, e.currentTarget);
  });
  on('[data-menu]', 'click', (e) => tileMenu(e.currentTarget.dataset.menu, e.currentTarget));
  on('[data-series]', 'click', (e) => seriesMenu(e.currentTarget.dataset.series, e.currentTarget));
  on('[data-choose]', 'click', (e) => chooseAction(e.currentTarget.dataset.choose, books, e.currentTarget));
}

// A new book for the author and language chosen in the side tree.
async function newBookHere() {
  const fields = {};
  if (home.sel.pid.startsWith('a:')) fields.author = libraryBooks().find((e) => authorKey(e) === home.sel.pid)?.author.trim() || '';
  if (home.sel.lang) fields.language = home.sel.lang;
  // In the desktop program a window of its own makes the book.
  if (await hook('newBookInWindow', { author: fields.author, lang: fields.language })) return;
  const book = await startNewBook(fields);
  // In the desktop program the book has a window of its own; the library stays.
  if (book && state.book && state.book.id === book.id) closeHome();
}

async function askSeriesFor(ids) {
  const names = [...new Set(libraryBooks().map((e) => e.seriesName?.trim()).filter(Boolean))];
  const name = await askText('Put in a Series', names.length ? `Series name (or one you have: ${names.join(', ')}):` : 'Series name:', { ok: 'Save Series' });
  if (name === null || !name.trim()) return;
  toast(await putInSeries(ids, name));
}

function tileMenu(id, anchor) {
  const e = libraryBooks().find((x) => x.id === id);
  if (!e) return;
  const items = [{ label: 'Open', run: () => openLibraryBook(id) }];
  const sameAuthor = libraryBooks().filter((x) => authorKey(x) === authorKey(e));
  for (const name of [...new Set(sameAuthor.map((x) => x.seriesName?.trim()).filter(Boolean))]) {
    const inIt = seriesNameKey(name) === seriesNameKey(e.seriesName);
    items.push({ label: `${inIt ? '✓ ' : ''}Series: ${name}`, run: async () => { if (!inIt) toast(await putInSeries([id], name)); } });
  }
  items.push({ label: 'New Series…', run: () => askSeriesFor([id]) });
  if (e.seriesName) {
    items.push({
      label: 'Number in Series…',
      run: async () => {
        const n = await askText('Number in Series', `Number of “${e.title}” in ${e.seriesName} (like 3, or 2.5 for a novella between books 2 and 3):`, { value: e.seriesNumber || '', ok: 'Save Number' });
        if (n !== null && /^\d+(\.\d+)?$/.test(n.trim())) await changeLibraryBook(id, { seriesNumber: n.trim() });
      },
    });
    items.push({ label: 'Not in a Series', run: async () => toast(await putInSeries([id], '')) });
  }
  items.push({
    label: 'Edition Label…',
    run: async () => {
      const label = await askText('Edition Label', `A label across the cover of “${e.title}”, to tell it from your other versions (like Print, Large Print or Box Set). Leave it empty for none; a book in another language than its author’s says so by itself.`, { value: e.editionLabel || '', ok: 'Save' });
      if (label !== null) await changeLibraryBook(id, { editionLabel: label.trim().slice(0, 30) || undefined });
    },
  });
  for (const [status, name] of Object.entries(STATUS_NAMES)) {
    const current = (e.pubStatus || 'draft') === status;
    items.push({ label: `${current ? '✓ ' : ''}Status: ${name}${status === 'preorder' ? '…' : ''}`, run: () => setPubStatus(id, status) });
  }
  items.push({
    label: 'Language…',
    // The languages in a menu of their own, the book's ticked; a choice marks the check done.
    run: () => openPopupMenu(anchor, Object.entries(LANGUAGES).sort((a, b) => a[1].localeCompare(b[1])).map(([code, name]) => ({
      label: `${(e.language || 'en') === code ? '✓ ' : ''}${name}`,
      run: async () => {
        await changeLibraryBook(id, { language: code });
        await changeEntry(id, { langChecked: 2 });
      },
    }))),
  });
  const mains = bonusCandidates(e);
  if (mains.length || e.bonusFor) {
    items.push({
      label: 'Bonus Book For…',
      run: () => openPopupMenu(anchor, [
        ...mains.map((main) => ({
          label: `${e.bonusFor === main.id ? '✓ ' : ''}${main.seriesName} ${main.seriesNumber || ''}`.trim() + `: ${main.title}`,
          run: () => setBonusFor(id, main.id),
        })),
        { label: `${e.bonusFor ? '' : '✓ '}None`, run: () => setBonusFor(id, '') },
      ]),
    });
  }
  items.push({ label: 'Duplicate…', run: () => duplicateFromLibrary(id) });
  items.push({ label: e.templatePin ? 'Unpin Template' : 'Pin as Template', run: () => pinTemplate(id, !e.templatePin) });
  const path = inShell() ? deskPaths[id] : null;
  if (path) {
    items.push({ label: 'Show in Files', run: () => deskReveal(path) });
    items.push({
      label: 'Copy File Location',
      run: () => globalThis.navigator?.clipboard?.writeText(path).then(() => toast('File location copied.'), () => toast('The file location couldn’t be copied.')),
    });
  }
  items.push({ label: 'Remove from Library…', run: () => removeBooks([id]) });
  openPopupMenu(anchor, items);
}

// The books a book can be the bonus of: the same author's other books in a
// series, in series order; not a bonus book itself, nor one of its own bonuses.
function bonusCandidates(e) {
  const list = libraryBooks();
  const links = bonusLinks(list);
  return sortBooks(list.filter((x) => x.id !== e.id && authorKey(x) === authorKey(e) && seriesNameKey(x.seriesName)
    && !x.boxSet && !links.has(x.id)), 'shelves');
}

/**
 * Makes a library book the bonus book of another (`mainId`), or of none
 * (""), on its record and its entry, and says so.
 */
export async function setBonusFor(id, mainId) {
  const e = libraryBooks().find((x) => x.id === id);
  const main = mainId ? libraryBooks().find((x) => x.id === mainId) : null;
  if (!e || (mainId && !main) || mainId === id) return false;
  await changeLibraryBook(id, { bonusFor: main ? main.id : '' });
  toast(main ? `“${e.title}” is now the bonus book for “${main.title}”` : `“${e.title}” is no longer a bonus book`);
  return true;
}

/** Pins a book as a template, or unpins it, and says so. */
export async function pinTemplate(id, on) {
  const e = libraryBooks().find((x) => x.id === id);
  if (!e) return;
  await changeEntry(id, { templatePin: on ? 1 : undefined });
  toast(on
    ? `“${e.title}” is pinned as a template: it comes first in Reuse Elements From, and New › New from Template starts a book from a copy of it.`
    : `“${e.title}” is no longer a template.`);
}

function seriesMenu(name, anchor) {
  const members = libraryBooks().filter((e) => seriesNameKey(e.seriesName) === seriesNameKey(name));
  openPopupMenu(anchor, [
    { label: 'Show Only This Series', run: () => { home.sel = { ...home.sel, series: name }; renderHome(); } },
    {
      label: 'Rename Series…',
      run: async () => {
        const next = await askText('Rename Series', `New name for “${name}”:`, { value: name, ok: 'Rename' });
        if (next === null || !next.trim()) return;
        for (const e of members) await changeLibraryBook(e.id, { seriesName: next.trim() });
        toast(`Renamed to “${next.trim()}”`);
      },
    },
    { label: 'Remove Series (Keep the Books)…', run: async () => toast(await putInSeries(members.map((e) => e.id), '')) },
  ]);
}

// The selection bar's Change menu: a language or an edition label for every chosen book.
function changeChosenMenu(anchor, ids) {
  const done = (what) => toast(`${what} for ${ids.length} ${ids.length === 1 ? 'book' : 'books'}`);
  const items = Object.entries(LANGUAGES).sort((a, b) => a[1].localeCompare(b[1])).map(([code, name]) => ({
    label: `Language: ${name}`,
    run: async () => {
      for (const id of ids) {
        await changeLibraryBook(id, { language: code });
        await changeEntry(id, { langChecked: 2 });
      }
      done(`Language set to ${name}`);
    },
  }));
  items.push({
    label: 'Edition Label…',
    run: async () => {
      const label = await askText('Edition Label', `A label across the covers of the ${ids.length} chosen books (like Print or Large Print). Leave it empty to take labels off.`, { ok: 'Save' });
      if (label === null) return;
      const value = label.trim().slice(0, 30);
      for (const id of ids) await changeLibraryBook(id, { editionLabel: value || undefined });
      done(value ? `Edition label set to “${value}”` : 'Edition labels taken off');
    },
  });
  openPopupMenu(anchor, items);
}

async function chooseAction(action, shown, anchor = null) {
  const ids = home.choosing || [];
  switch (action) {
    case 'change':
      if (anchor && ids.length) changeChosenMenu(anchor, [...ids]);
      return;
    case 'open':
      home.choosing = null;
      await openLibraryBook(ids[0]);
      return;
    case 'generate':
      home.choosing = null;
      renderHome();
      await generateLibraryBooks(ids);
      return;
    case 'series':
      await askSeriesFor(ids);
      break;
    case 'unseries':
      toast(await putInSeries(ids.filter((id) => libraryBooks().find((e) => e.id === id)?.seriesName), ''));
      break;
    case 'remove':
      if (await removeBooks(ids)) home.choosing = [];
      break;
    case 'all':
      home.choosing = home.choosing.length === shown.length ? [] : shown.map((e) => e.id);
      break;
    case 'done':
      home.choosing = null;
      break;
    default:
      return;
  }
  renderHome();
}
