// The font list: the catalogue filtered by category and a search, each
// font shown in itself with notes on what to expect of it, for the role
// being chosen. Choosing a row sets the open book's font for that role.
import { FONT_CATS, FONT_LIB, FONT_ROLE_NAMES, onFontsChanged } from './catalogue.js';
import { chooseFont, fontRole, isBodyRole, setFontRole } from './choose.js';
import { removeUserFont } from './user-fonts.js';
import { openAddFont } from './add-font.js';
import { openGoogleFonts } from './google-fonts.js';
import { fontBox } from './screen-look.js';
import { currentBook } from '../book/seams.js';
import { esc } from '../book/text.js';

const view = { cat: 'all', search: '' };

/** The notes after a font's name in the list, for a role. */
export function fontNotes(entry, role = fontRole()) {
  let notes = '';
  if (entry.user) notes += entry.source === 'google' ? ' · from Google ☁' : ' · yours';
  if (!entry.variants.includes('italic')) notes += isBodyRole(role) ? ' · no italic: Tessary slants it' : ' · no italic';
  if (isBodyRole(role) && (entry.cat === 'script' || entry.cat === 'display')) notes += ' · may be hard to read as body text';
  if (entry.basic) notes += ' · Western European languages only';
  return notes;
}

/** The catalogue fonts of a list category whose names contain the search. */
export function fontListEntries(cat = view.cat, search = view.search) {
  const q = String(search || '').trim().toLowerCase();
  return FONT_LIB.filter((f) => {
    if (cat === 'mine' && !(f.user && f.source !== 'google')) return false;
    if (cat === 'google' && f.source !== 'google') return false;
    if (cat !== 'all' && cat !== 'mine' && cat !== 'google' && f.cat !== cat) return false;
    return !q || f.name.toLowerCase().includes(q);
  });
}

/** What an empty list says. */
export function emptyListText(cat = view.cat, search = view.search) {
  if (String(search || '').trim()) return `No fonts match “${search.trim()}”.`;
  if (cat === 'google') return 'Fonts you add from Google appear here. Click “More Fonts from Google…” below to browse them.';
  if (cat === 'mine') return 'Fonts you add appear here. Click “Add Your Own Font…” below to add a font you hold a licence for.';
  return `No fonts match “${search}”.`;
}

function sampleText(role) {
  if (isBodyRole(role)) return 'It was a bright cold day in April';
  if (role === 'drop') return 'A B C D E F G';
  const book = currentBook();
  return (book && String(book.title || '').trim()) || 'Chapter One';
}

/** Fills `list` with the rows of the current category and search. */
export function renderFontList(list) {
  if (!list) return;
  const role = fontRole();
  const book = currentBook();
  const chosen = (book && book.fonts && book.fonts[role]) || '';
  const sample = sampleText(role);
  const fallback = role === 'printBody'
    ? ['Same as the ebook', 'the paperback uses the body text font']
    : ['Style default', 'use the font the style was designed with'];
  const entries = fontListEntries();
  let html = `<div class="font-row${chosen ? '' : ' chosen'}"><button type="button" class="font-pick" data-id="">` +
    `<span class="font-sample">${esc(fallback[0])}</span><span class="font-name">${esc(fallback[1])}</span></button></div>`;
  html += entries.map((f) =>
    `<div class="font-row${f.id === chosen ? ' chosen' : ''}" data-id="${esc(f.id)}">` +
    `<button type="button" class="font-pick" data-id="${esc(f.id)}">` +
    `<span class="font-sample" style="font-family:${esc(f.stack)}">${esc(sample)}</span>` +
    `<span class="font-name">${esc(f.name)}${esc(fontNotes(f, role))}</span></button>` +
    (f.user ? `<button type="button" class="font-remove" data-id="${esc(f.id)}" title="${esc(`Remove ${f.name}`)}">Remove</button>` : '') +
    '</div>').join('');
  if (!entries.length) html += `<p class="font-empty">${esc(emptyListText())}</p>`;
  list.innerHTML = html;
  list.querySelectorAll('.font-pick').forEach((b) => b.addEventListener('click', async () => {
    await chooseFont(b.dataset.id);
    renderFontList(list);
  }));
  list.querySelectorAll('.font-remove').forEach((b) => b.addEventListener('click', () => removeUserFont(b.dataset.id)));
}

/**
 * Opens the font list for a role ("head", "body", "drop", "num",
 * "printBody"), with the buttons that add fonts.
 */
export function openFontChooser(role) {
  setFontRole(role);
  const { box, close } = fontBox(FONT_ROLE_NAMES[fontRole()], { onClose: () => stop() });
  box.insertAdjacentHTML('beforeend',
    `<div class="font-tools">${Object.entries(FONT_CATS).map(([k, v]) =>
      `<button type="button" class="font-cat" data-cat="${k}" aria-pressed="${view.cat === k}">${esc(v)}</button>`).join('')}` +
    `<input type="search" class="font-search" placeholder="Search fonts" aria-label="Search fonts" value="${esc(view.search)}"></div>` +
    '<div class="font-scroll font-list"></div>' +
    '<div class="dialog-buttons"><button type="button" class="font-own">Add Your Own Font…</button>' +
    '<button type="button" class="font-google">More Fonts from Google…</button>' +
    '<button type="button" class="primary font-done">Done</button></div>');
  const list = box.querySelector('.font-list');
  const refresh = () => renderFontList(list);
  const stop = onFontsChanged(refresh);
  box.querySelectorAll('.font-cat').forEach((b) => b.addEventListener('click', () => {
    view.cat = b.dataset.cat;
    box.querySelectorAll('.font-cat').forEach((o) => o.setAttribute('aria-pressed', String(o === b)));
    refresh();
  }));
  box.querySelector('.font-search').addEventListener('input', (e) => {
    view.search = e.target.value;
    refresh();
  });
  box.querySelector('.font-own').addEventListener('click', () => openAddFont());
  box.querySelector('.font-google').addEventListener('click', () => openGoogleFonts());
  box.querySelector('.font-done').addEventListener('click', close);
  refresh();
  return { close, list };
}

/** Sets the list's category and search (for the chooser and tests). */
export function setFontListView({ cat, search } = {}) {
  if (cat && FONT_CATS[cat]) view.cat = cat;
  if (search !== undefined) view.search = String(search);
}
