// "More Fonts from Google…": the Google Fonts catalogue (the page's asset
// vendor/google-fonts.json), filtered and shown 60 rows at a time, each row
// previewed in its own letters once it scrolls into view; a family is added
// by downloading its faces, checking each is a font, and storing them as a
// user font that works offline.
import { FONT_LIB, FONT_ROLE_NAMES, VARIANTS, fontById, safeFontName } from './catalogue.js';
import { readFontInfo } from './sfnt.js';
import { saveUserFont } from './user-fonts.js';
import { chooseFont, fontRole } from './choose.js';
import { fontBox } from './screen-look.js';
import { currentBook } from '../book/seams.js';
import { esc } from '../book/text.js';
import { toast } from '../look/toast.js';

/** Where the catalogue and the preview stylesheets come from. */
export const GOOGLE_SOURCES = {
  catalogue: 'vendor/google-fonts.json',
  css: 'https://fonts.googleapis.com/css2',
};

export const GF_CATS = { sans: 'Sans serif', serif: 'Serif', display: 'Display', script: 'Script' };
const PAGE = 60;
const MAX_FACE_BYTES = 32 * 1024 * 1024;

let catalogue = null; // promise of { base, fonts }

/** The catalogue, read once (a failed read is tried again next time). */
export function loadGoogleCatalogue() {
  if (!catalogue) {
    catalogue = (async () => {
      const res = await fetch(GOOGLE_SOURCES.catalogue);
      if (!res.ok) throw new Error(`catalogue ${res.status}`);
      const data = await res.json();
      const base = new URL(String(data.base));
      if (!Array.isArray(data.fonts)) throw new Error('catalogue without fonts');
      const fonts = data.fonts.filter((f) => Array.isArray(f) && f.length === 6 && f.every((s) => typeof s === 'string') && GF_CATS[f[1]]);
      return { base: base.href, fonts };
    })();
    catalogue.catch(() => { catalogue = null; });
  }
  return catalogue;
}

/** Forgets the read catalogue (for tests). */
export function resetGoogleCatalogue() {
  catalogue = null;
}

/** The font id of a Google family: "g-" and the name in lower case, other runs turned into "-". */
export function gfId(family) {
  return `g-${String(family || '').toLowerCase().replace(/[^a-z0-9]+/g, '-')}`;
}

/** The faces of a catalogue entry: "Regular", then "Italic", "Bold", "Bold Italic" where present. */
export function gfStyles(entry) {
  const names = ['Regular'];
  if (entry[3]) names.push('Italic');
  if (entry[4]) names.push('Bold');
  if (entry[5]) names.push('Bold Italic');
  return names.join(', ');
}

/** The entries of a category ("all" for every one) whose family names contain the search. */
export function gfMatches(fonts, cat = 'all', search = '') {
  const q = String(search || '').trim().toLowerCase();
  return fonts.filter((f) => (cat === 'all' || f[1] === cat) && (!q || f[0].toLowerCase().includes(q)));
}

/** What a row offers: `{ kind, label }` with kind "included", "inuse", "use" or "add". */
export function gfAction(entry, role = fontRole()) {
  const family = entry[0];
  if (FONT_LIB.some((f) => !f.user && f.name.toLowerCase() === family.toLowerCase())) {
    return { kind: 'included', label: 'Included with Tessary' };
  }
  const id = gfId(family);
  const book = currentBook();
  const roleName = FONT_ROLE_NAMES[role] || role;
  if (book && book.fonts && book.fonts[role] === id && fontById(id)) {
    return { kind: 'inuse', label: `In use for ${roleName.toLowerCase()} ✓` };
  }
  if (fontById(id)) return { kind: 'use', label: `Use for ${roleName}` };
  return { kind: 'add', label: 'Add' };
}

// A face's address: only files under the catalogue's own server folder.
function faceURL(base, path) {
  const url = new URL(path, base);
  const root = new URL(base);
  if (url.origin !== root.origin || !url.pathname.startsWith(root.pathname) || /(^|\/)\.\.?(\/|$)/.test(path)) {
    throw new Error('font address outside the font server');
  }
  return url.href;
}

async function download(url) {
  const res = await fetch(url);
  if (!res.ok) throw new Error(`download ${res.status}`);
  const bytes = new Uint8Array(await res.arrayBuffer());
  if (bytes.length > MAX_FACE_BYTES) throw new Error('font file too large');
  readFontInfo(bytes); // a web font or anything else than a font is refused here
  return bytes;
}

/**
 * Downloads a family's faces and stores them as a user font. `button` is
 * the row's button, disabled meanwhile and given its new action after.
 * Resolves with the font's entry, or null when it failed.
 */
export async function addGoogleFont(family, button = null) {
  const before = button ? button.textContent : '';
  if (button) {
    button.disabled = true;
    button.textContent = 'Adding…';
  }
  const restore = () => {
    if (!button) return;
    button.disabled = false;
    button.textContent = before;
  };
  const faces = {};
  let entry;
  try {
    const { base, fonts } = await loadGoogleCatalogue();
    entry = fonts.find((f) => f[0] === family);
    if (!entry) throw new Error('not in the catalogue');
    for (const [i, v] of VARIANTS.entries()) {
      if (entry[2 + i]) faces[v] = await download(faceURL(base, entry[2 + i]));
    }
    // A family published without a regular face reads in its first face.
    if (!faces.regular) faces.regular = faces.bold || faces.italic || faces.bolditalic;
    if (!faces.regular) throw new Error('no faces');
  } catch {
    toast(`${family} couldn’t be downloaded. Check the internet connection and try again.`);
    restore();
    return null;
  }
  let saved;
  try {
    saved = await saveUserFont({ id: gfId(family), name: safeFontName(family), cat: entry[1], addedAt: Date.now(), rights: true, source: 'google' }, faces);
  } catch {
    toast('Couldn’t save the font on this computer.');
    restore();
    return null;
  }
  const roleName = FONT_ROLE_NAMES[fontRole()];
  toast(`${family} is added and works offline now. Click “Use for ${roleName}” to use it.`);
  if (button) {
    const action = gfAction(entry);
    button.disabled = false;
    button.textContent = action.label;
    button.dataset.kind = action.kind;
  }
  return saved;
}

/**
 * Shows a row's family name in the family's own letters: fetches the
 * preview stylesheet for just those letters from the CSS service and loads
 * the face it names as "gfp {family}". Failures leave the default font.
 */
export async function previewFont(row) {
  const family = safeFontName(row && row.dataset.family);
  const target = row && row.querySelector('.font-sample');
  if (!family || !target || typeof globalThis.FontFace !== 'function' || !globalThis.document.fonts) return;
  try {
    const res = await fetch(`${GOOGLE_SOURCES.css}?family=${encodeURIComponent(family)}&text=${encodeURIComponent(family)}`);
    if (!res.ok) return;
    const css = await res.text();
    const match = /src:\s*url\(\s*['"]?(https:\/\/[^'")\s]+)['"]?\s*\)/.exec(css);
    if (!match) return;
    const url = new URL(match[1]);
    if (url.protocol !== 'https:' || !/(^|\.)gstatic\.com$/.test(url.hostname)) return;
    const face = new globalThis.FontFace(`gfp ${family}`, `url("${url.href}")`);
    await face.load();
    globalThis.document.fonts.add(face);
    target.style.fontFamily = `"gfp ${family}", sans-serif`;
  } catch { /* stays in the default font */ }
}

/** Fills the dialog's list from its state: the first `shown` matches and a "Show more" button. */
export function renderGoogleFonts(box, state) {
  const list = box.querySelector('.gf-list');
  const matches = gfMatches(state.fonts, state.cat, state.search);
  const rows = matches.slice(0, state.shown);
  const offline = globalThis.navigator && globalThis.navigator.onLine === false;
  box.querySelector('.gf-offline').hidden = !offline;
  let html = rows.map((f) => {
    const action = gfAction(f);
    const disabled = action.kind === 'included' || action.kind === 'inuse' || (action.kind === 'add' && offline);
    return `<div class="font-row" data-family="${esc(f[0])}"><span class="font-pick">` +
      `<span class="font-sample">${esc(f[0])}</span>` +
      `<span class="font-name">${esc(GF_CATS[f[1]])} · ${esc(gfStyles(f))}</span></span>` +
      `<button type="button" class="gf-action" data-kind="${action.kind}"${disabled ? ' disabled' : ''}>${esc(action.label)}</button></div>`;
  }).join('');
  if (!matches.length) html = `<p class="font-empty">${esc(`No Google fonts match “${state.search.trim()}”.`)}</p>`;
  if (matches.length > rows.length) {
    html += `<p><button type="button" class="gf-more">Show more (${matches.length - rows.length} left)</button></p>`;
  }
  list.innerHTML = html;
  for (const row of list.querySelectorAll('.font-row')) {
    const button = row.querySelector('.gf-action');
    button.addEventListener('click', async () => {
      const family = row.dataset.family;
      if (button.dataset.kind === 'add') await addGoogleFont(family, button);
      else if (button.dataset.kind === 'use') {
        await chooseFont(gfId(family));
        renderGoogleFonts(box, state);
      }
    });
    if (state.observer) state.observer.observe(row);
  }
  const more = list.querySelector('.gf-more');
  if (more) more.addEventListener('click', () => {
    state.shown += PAGE;
    renderGoogleFonts(box, state);
  });
}

/** Opens the Google Fonts dialog for the current role; resolves once the list is shown (or failed). */
export async function openGoogleFonts() {
  const { box, close } = fontBox(`More Fonts from Google for ${FONT_ROLE_NAMES[fontRole()]}`, { onClose: () => stop() });
  box.insertAdjacentHTML('beforeend',
    `<div class="font-tools"><select class="gf-cat" aria-label="Category"><option value="all">All</option>${Object.entries(GF_CATS)
      .map(([k, v]) => `<option value="${k}">${esc(v)}</option>`).join('')}</select>` +
    '<input type="search" class="gf-search" placeholder="Search Google fonts" aria-label="Search Google fonts"></div>' +
    '<p class="font-note gf-offline" hidden>This computer is offline. Fonts can be added once it is online again.</p>' +
    '<div class="font-scroll gf-list"><p class="font-empty">Opening the list…</p></div>' +
    '<div class="dialog-buttons"><button type="button" class="primary gf-done">Done</button></div>');
  box.querySelector('.gf-done').addEventListener('click', close);
  const state = { fonts: [], cat: 'all', search: '', shown: PAGE, observer: null };
  const rerender = () => renderGoogleFonts(box, state);
  const win = globalThis.window;
  win.addEventListener('online', rerender);
  win.addEventListener('offline', rerender);
  function stop() {
    win.removeEventListener('online', rerender);
    win.removeEventListener('offline', rerender);
    if (state.observer) state.observer.disconnect();
  }
  try {
    state.fonts = (await loadGoogleCatalogue()).fonts;
  } catch {
    box.querySelector('.gf-list').innerHTML = '<p class="font-empty">The list of Google fonts couldn’t be opened.</p>';
    return { box, close };
  }
  if (typeof globalThis.IntersectionObserver === 'function') {
    state.observer = new globalThis.IntersectionObserver((seen) => {
      for (const e of seen) {
        if (!e.isIntersecting) continue;
        state.observer.unobserve(e.target);
        previewFont(e.target);
      }
    }, { root: box.querySelector('.gf-list') });
  }
  box.querySelector('.gf-cat').addEventListener('change', (e) => {
    state.cat = e.target.value;
    state.shown = PAGE;
    rerender();
  });
  box.querySelector('.gf-search').addEventListener('input', (e) => {
    state.search = e.target.value;
    state.shown = PAGE;
    rerender();
  });
  rerender();
  return { box, close };
}
