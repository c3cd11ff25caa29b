// The design gallery: every built-in design, and the saved styles, as cards
// that show the design on the sample chapter. A click puts the book on it.
import { esc } from '../book/text.js';
import { currentBook } from '../book/seams.js';
import { CATEGORIES } from './catalogues.js';
import { STYLES, STYLE_GENRES, styleById } from './styles.js';
import { savedForGallery } from './saved.js';
import {
  baseStyle, createOwnStyle, isModified, resetStyle, savedStyleAction, selectStyle, styleForBook,
} from './designs.js';
import { ensureScreenCSS, installStyle, openSheet, samplePage, scopeClass } from './screen-look.js';

const view = { category: 'all', root: null };
let panelOpener = () => {};

/** Installs what the gallery's "Configure…" button opens. */
export function setGalleryConfigure(fn) {
  panelOpener = typeof fn === 'function' ? fn : () => {};
}

/** The designs a category lists: built-in designs, or the saved styles for "saved". */
export function galleryEntries(category = view.category, book = currentBook()) {
  if (category === 'saved') return savedForGallery(book).map((s) => ({ saved: s, id: s.id }));
  const list = category === 'all' || !Object.hasOwn(CATEGORIES, category) ? STYLES : STYLES.filter((s) => s.cats.includes(category));
  return list.map((s) => ({ id: s.id }));
}

// The id of the design the book shows: its saved style, else its built-in design.
function inUseId(book) {
  const base = baseStyle(book);
  return base.saved || base.id;
}

// Book options as a design would show them: a design the book is not on
// does not take the book's own opening (choosing it removes that).
function optsFor(id, book) {
  const opts = { ...(book?.opts || {}) };
  if (book?.styleId !== id) delete opts.opener;
  return opts;
}

function builtinCard(id, book, css) {
  const design = styleForBook(id, book);
  const scope = scopeClass('dg-s', id);
  const page = samplePage(design, 'gallery', scope, optsFor(id, book));
  css.push(page.css);
  const own = styleById(id);
  const inUse = inUseId(book) === id;
  const badges = (inUse ? '<span class="dg-badge">In use</span>' : '') + (book && isModified(id, book) ? '<span class="dg-badge changed">Changed</span>' : '');
  const genres = STYLE_GENRES[id] || [];
  return `<article class="dg-card${inUse ? ' in-use' : ''}" data-id="${esc(id)}">`
    + `<button type="button" class="dg-pick" data-use="${esc(id)}" aria-label="Use ${esc(own.name)}">${page.html}</button>`
    + `<div class="dg-info"><h3 class="dg-name">${esc(own.name)}${badges}</h3>`
    + (own.genre ? `<p class="dg-genre">${esc(own.genre)}</p>` : '')
    + `<p class="dg-blurb">${esc(own.blurb)}</p>`
    + (genres.length ? `<p class="dg-often">Often used for ${esc(genres.join(', '))}</p>` : '')
    + '</div></article>';
}

function savedCard(saved, book, css) {
  const design = styleForBook(saved, book);
  const scope = scopeClass('dg-s', saved.id);
  const page = samplePage(design, 'gallery', scope, { ...(book?.opts || {}), ...saved.opts });
  css.push(page.css);
  const inUse = inUseId(book) === saved.id;
  const base = styleById(saved.base);
  const badges = (inUse ? '<span class="dg-badge">In use</span>' : '') + (saved.recovered ? '<span class="dg-badge recovered">Recovered</span>' : '');
  const actions = saved.recovered
    ? `<button type="button" data-saved="add" data-target="${esc(saved.id)}">Add to Saved Styles</button>`
    : `<button type="button" data-saved="edit" data-target="${esc(saved.id)}">Edit…</button>`
      + `<button type="button" data-saved="rename" data-target="${esc(saved.id)}">Rename…</button>`
      + `<button type="button" data-saved="remove" data-target="${esc(saved.id)}">Remove…</button>`;
  return `<article class="dg-card${inUse ? ' in-use' : ''}" data-id="${esc(saved.id)}">`
    + `<button type="button" class="dg-pick" data-use="${esc(saved.id)}" aria-label="Use ${esc(saved.name)}">${page.html}</button>`
    + `<div class="dg-info"><h3 class="dg-name">${esc(saved.name)}${badges}</h3>`
    + `<p class="dg-genre">Based on ${esc(base?.name || '')}</p>`
    + (saved.recovered ? '<p class="dg-blurb">Kept in this book only: this computer doesn’t have this saved style.</p>' : '')
    + `<div class="dg-card-actions">${actions}</div></div></article>`;
}

function topBar(book) {
  const cats = Object.entries(CATEGORIES).map(([value, label]) =>
    `<button type="button" data-cat="${value}" aria-pressed="${view.category === value}">${esc(label)}</button>`).join('');
  const base = book ? baseStyle(book) : null;
  const actions = book
    ? '<button type="button" data-act="configure">Configure…</button>'
      + (base.saved ? '<button type="button" data-act="original">Back to the Original</button>' : '')
      + (!base.saved && (isModified(undefined, book) || Object.keys(book.fonts || {}).length || book.opts?.opener) ? '<button type="button" data-act="reset">Reset Style</button>' : '')
      + '<button type="button" data-act="save">Save Style…</button>'
      + '<button type="button" data-act="create">Create Your Own…</button>'
    : '';
  return `<div class="dg-top"><div class="dg-cats" role="group" aria-label="Categories">${cats}</div><div class="dg-actions">${actions}</div></div>`;
}

/**
 * Draws the gallery into `root` for the open book: the categories, the
 * actions on the current design, and one card per design of the chosen
 * category, each showing the design (with the book's changes to it and its
 * fonts) on the sample chapter.
 */
export function renderGallery(root = view.root, { category } = {}) {
  if (!root) return;
  ensureScreenCSS(root.ownerDocument);
  view.root = root;
  if (category && Object.hasOwn(CATEGORIES, category)) view.category = category;
  const book = currentBook();
  const css = [];
  const entries = galleryEntries(view.category, book);
  const cards = entries.map((e) => (e.saved ? savedCard(e.saved, book, css) : builtinCard(e.id, book, css))).join('');
  const empty = view.category === 'saved' && !entries.length
    ? '<p class="dg-empty">No saved styles yet. Change a style in Configure, then choose Save Style to keep it for all your books.</p>' : '';
  installStyle('design-gallery-css', css.join('\n'), root.ownerDocument);
  root.innerHTML = `<section class="design-gallery" aria-label="Styles">${topBar(book)}`
    + `<div class="dg-grid">${cards}</div>${empty}</section>`;
  wire(root);
}

const ACTIONS = {
  configure: () => panelOpener(),
  original: () => savedStyleAction('original'),
  reset: () => resetStyle(),
  save: () => savedStyleAction('save'),
  create: () => createOwnStyle(),
};

function wire(root) {
  root.querySelectorAll('[data-cat]').forEach((b) => b.addEventListener('click', () => renderGallery(root, { category: b.dataset.cat })));
  root.querySelectorAll('[data-use]').forEach((b) => b.addEventListener('click', () => {
    selectStyle(b.dataset.use, { fromGallery: true });
    renderGallery(root);
  }));
  root.querySelectorAll('[data-act]').forEach((b) => b.addEventListener('click', async () => {
    await ACTIONS[b.dataset.act]?.();
    if (root.isConnected) renderGallery(root);
  }));
  root.querySelectorAll('[data-saved]').forEach((b) => b.addEventListener('click', async () => {
    await savedStyleAction(b.dataset.saved, b.dataset.target);
    if (root.isConnected) renderGallery(root);
  }));
}

/** Opens the gallery over the page. */
export function openGallery(options = {}) {
  const { body } = openSheet('design-gallery-sheet', 'Styles');
  renderGallery(body, options);
  return body;
}

/** Draws the gallery again where it is shown (after the book or its design changed). */
export function refreshGallery() {
  if (view.root?.isConnected) renderGallery(view.root);
}
