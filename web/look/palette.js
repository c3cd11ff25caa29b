// The command palette ("Search Tessary…"): every chapter, style and menu
// command in one list, ranked by a forgiving score as the author types.
import { esc } from '../book/text.js';

/** Extra search words for commands whose label matches the pattern. */
export const CMD_ALIASES = [
  [/^Sidebar$/, 'navigator chapter list contents list binder'],
  [/Printed Labels/, 'terminology chapter word part word contents word section'],
  [/Codex/, 'characters people names places locations items objects lore world worldbuilding groups series bible wiki encyclopedia'],
  [/Highlight Codex/, 'underline names'],
  [/Make Everything Bigger|Interface Size|^Normal$|^Large$|^Larger$|^Bigger$/, 'zoom bigger larger smaller size eyesight read easier interface everything magnify'],
  [/Editor Text Size|^Huge$|^Very Large$/, 'text size font size bigger letters zoom writing'],
  [/Health Check/, 'grammar spelling style overused repeated repetitive repetition repeating echo duplicate words phrases adverbs crutch filler filter weak words long sentences dialogue prose readability reading ease edit editing check analyse analyze analysis manuscript'],
  [/Check Spelling/, 'spelling spell check spellcheck typos typo misspelled misspelling dictionary words proofread us uk british american'],
  [/Narrator Script/, 'audiobook audio acx audible narration narrator voice actor'],
  [/Store Listing/, 'amazon kdp description blurb keywords categories'],
  [/Cover Template/, 'cover spine wrap paperback barcode canva'],
  [/Reading Aloud|Better Voices/, 'read aloud listen speak speech voice tts text to speech audio hear'],
  [/Track Changes|Changes & Comments|Accept All|Reject All/, 'track changes revisions suggestions editor review redline'],
  [/Add Comment/, 'comment note annotate remark'],
  [/Corkboard/, 'cards index cards plot board plan planning storyboard'],
  [/Outliner/, 'outline synopsis summary plan planning'],
  [/^Timeline$/, 'chronology dates when pov point of view story order'],
  [/Snapshot/, 'snapshot compare rewrite old version chapter history diff'],
  [/Version History/, 'versions backup restore undo older copy history named starred'],
  [/Book Settings/, 'settings back matter also by auto update linked platforms stores affiliate terminology numbering smart quotes'],
  [/Generate Books/, 'export publish epub pdf kindle mobi kobo apple nook google ebook paperback files'],
  [/Export Word/, 'docx word export manuscript'],
  [/Large Print/, 'large print big font accessibility visually impaired'],
  [/Back Up All Books/, 'backup back up export all books library move new computer transfer migrate zip everything'],
  [/Check Before Publishing/, 'check checklist ready to publish preflight pre-flight upload warnings problems before kdp proof'],
  [/Graph Word Count|Writing Goals/, 'word count stats statistics progress target goal deadline sprint pomodoro streak'],
  [/^Find|Find and Replace/, 'search replace look for'],
  [/Print Settings/, 'trim size margins paper page size bleed print paperback hardcover'],
  [/Title Info/, 'title author isbn series subtitle publisher contributors metadata'],
  [/^Import/, 'open word docx scrivener vellum epub upload bring in'],
  [/Save to Dropbox/, 'dropbox google drive onedrive icloud cloud sync folder'],
  [/Library/, 'home books bookshelf pen name author profile'],
  [/Endnotes & Footnotes/, 'footnote endnote notes numbering'],
  [/Keyboard Shortcuts/, 'help keys hotkeys'],
  [/Add Sneak Peek/, 'preview excerpt teaser next book read on first chapters'],
  [/^Smart Quotes$|^(As in |„|»|«|“)/, 'quotation marks quotes quote style guillemets anführungszeichen guillemets comillas virgolette'],
  [/^Styles$/, 'theme design look font typography book style'],
  [/Insert Emoji/, 'emoji smiley'],
  [/Accented Letters/, 'accent accents é è ç ñ ü umlaut acute grave cedilla french spanish german letters'],
  [/^Workspace|Customize/, 'hide tools simplify fewer less clutter declutter remove buttons menus customise customize fiction'],
  [/Your Own Fonts|Add Your Own Font/, 'add font upload font install font ttf otf my fonts'],
  [/Settings…$/, 'preferences options'],
  [/Report a Problem|Suggest a Feature/, 'feedback bug error broken problem crash report issue contact support help idea feature request suggestion wish'],
  [/My Account/, 'account profile stats statistics writing progress feedback version about storage celebrations celebrate fireworks confetti milestones encouragement motivation'],
];

export const MAX_ROWS = 60;

/** The alias words for a command label. */
export function aliasesOf(label) {
  return CMD_ALIASES.filter(([pattern]) => pattern.test(label)).map(([, words]) => words).join(' ');
}

// Edit distance with insertions, deletions and substitutions.
function distance(a, b) {
  const row = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; i++) {
    let prev = row[0];
    row[0] = i;
    for (let j = 1; j <= b.length; j++) {
      const here = row[j];
      row[j] = Math.min(row[j] + 1, row[j - 1] + 1, prev + (a[i - 1] === b[j - 1] ? 0 : 1));
      prev = here;
    }
  }
  return row[b.length];
}

/** Whether a query word is near a token (a slip or two, by the word's length). */
export function isNear(word, token) {
  const allow = word.length >= 7 ? 2 : 1;
  const near = (t) => Math.abs(t.length - word.length) <= allow && distance(word, t) <= allow;
  return near(token) || near(token.slice(0, word.length + 1));
}

const tokens = (text) => text.split(/[^\p{L}\p{N}&]+/u).filter(Boolean);

/** The score of a palette entry for the query words; 0 drops it. */
export function cmdScore(entry, words) {
  const name = String(entry.label || '').toLowerCase();
  const rest = [entry.path, entry.kind, entry.alias].filter(Boolean).join(' ').toLowerCase();
  const nameTokens = tokens(name);
  const allTokens = [...nameTokens, ...tokens(rest)];
  let score = 0;
  for (const word of words) {
    if (name.startsWith(word)) score += 12;
    else if (new RegExp(`(^|[^\\p{L}])${word.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`, 'u').test(name)) score += 9;
    else if (name.includes(word)) score += 6;
    else if (rest.includes(word)) score += 4;
    else if (word.length >= 4 && nameTokens.some((t) => isNear(word, t))) score += 3;
    else if (word.length >= 4 && allTokens.some((t) => isNear(word, t))) score += 2;
    else return 0;
  }
  if (entry.kind === 'Command') {
    if (name.endsWith('…')) score += 0.5;
    if (/^(Edit › Special Characters|Chapter › Convert To|View › Preview Background)/.test(entry.path || '')) score -= 1;
  }
  return score;
}

/**
 * The palette's entries, in order: elements, styles, then every menu
 * command that has an operation and is neither hidden nor disabled.
 * `src`: `book`, `typeLabel(type)`, `selectElement(i)`, `styles`
 * ([{ name, inUse, words, apply }]), `model`, `keyText(item)`.
 */
export function cmdCollect(src) {
  const out = [];
  const book = src.book;
  (book?.elements || []).forEach((el, i) => {
    if (!el) return;
    const kind = src.typeLabel ? src.typeLabel(el.type) : el.type;
    out.push({ kind, label: String(el.title || '').trim() || kind, path: '', alias: '', key: '', run: () => src.selectElement(i) });
  });
  if (book) {
    for (const style of src.styles || []) {
      out.push({
        kind: 'Style', label: style.name, path: style.inUse ? 'Styles · in use' : 'Styles',
        alias: `apply style use look design ${style.words || ''}`, key: '', run: () => { if (!style.inUse) style.apply(); },
      });
    }
  }
  const walk = (items, path) => {
    for (const item of items || []) {
      if (!item || item === '-' || (item.hidden && item.hidden()) || (item.disabled && item.disabled())) continue;
      if (item.sub) {
        let inner = [];
        try { inner = item.sub() || []; } catch { inner = []; }
        walk(inner, [...path, item.label]);
      } else if (item.run && !item.heading) {
        out.push({ kind: 'Command', label: item.label, path: path.join(' › '), alias: aliasesOf(item.label), key: src.keyText ? src.keyText(item) : '', run: item.run });
      }
    }
  };
  for (const [name, items] of src.model || []) walk(items, [name]);
  return out;
}

/** The rows for a query: best first (ties in order), at most 60, then the book-text search. */
export function cmdRows(entries, query, { book = null, searchText = null } = {}) {
  const words = String(query || '').toLowerCase().split(/\s+/).filter(Boolean);
  let rows;
  if (!words.length) {
    rows = entries.slice(0, MAX_ROWS);
  } else {
    rows = entries.map((entry, i) => ({ entry, i, score: cmdScore(entry, words) }))
      .filter((r) => r.score > 0)
      .sort((a, b) => b.score - a.score || a.i - b.i)
      .slice(0, MAX_ROWS)
      .map((r) => r.entry);
    if (book && searchText) {
      rows.push({ kind: 'Text', label: `Search the book’s text for “${query.trim()}”`, path: '', key: '', run: () => searchText(query.trim()) });
    }
  }
  return rows;
}

const pal = { shade: null, entries: [], rows: [], at: 0, src: null };

/** Opens the palette (the source gives the entries afresh each time). */
export function cmdOpen(src, doc = globalThis.document) {
  cmdClose();
  installStyle(doc);
  pal.src = src;
  pal.entries = cmdCollect(src);
  pal.shade = doc.createElement('div');
  pal.shade.className = 'palette-shade';
  pal.shade.innerHTML = `<div class="palette" role="dialog" aria-label="Search Tessary">
    <input class="palette-input" type="search" placeholder="Search Tessary…" aria-label="Search Tessary" autocomplete="off" spellcheck="false">
    <div class="palette-list" role="listbox"></div></div>`;
  doc.body.append(pal.shade);
  const input = pal.shade.querySelector('.palette-input');
  input.addEventListener('input', () => cmdRender(input.value));
  input.addEventListener('keydown', (e) => {
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      if (pal.rows.length) pal.at = (pal.at + (e.key === 'ArrowDown' ? 1 : -1) + pal.rows.length) % pal.rows.length;
      markRow();
    } else if (e.key === 'Enter') {
      e.preventDefault();
      cmdRun(pal.at);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      cmdClose();
    }
  });
  pal.shade.addEventListener('mousedown', (e) => {
    if (e.target === pal.shade) cmdClose();
  });
  pal.shade.querySelector('.palette-list').addEventListener('click', (e) => {
    const row = e.target.closest('[data-row]');
    if (row) cmdRun(Number(row.dataset.row));
  });
  cmdRender('');
  input.focus();
}

/** Whether the palette is open. */
export function cmdShown() {
  return Boolean(pal.shade?.isConnected);
}

/** Closes the palette. */
export function cmdClose() {
  pal.shade?.remove();
  pal.shade = null;
}

/** Draws the rows for a query. */
export function cmdRender(query) {
  if (!pal.shade) return;
  pal.rows = cmdRows(pal.entries, query, { book: pal.src?.book, searchText: pal.src?.searchText });
  pal.at = 0;
  const list = pal.shade.querySelector('.palette-list');
  list.innerHTML = pal.rows.length
    ? pal.rows.map((r, i) => `<div class="palette-row" role="option" data-row="${i}">` +
      `<span class="palette-kind">${esc(r.kind)}</span><span class="palette-label">${esc(r.label)}</span>` +
      `<span class="palette-path">${esc(r.path || '')}</span><span class="palette-key">${esc(r.key || '')}</span></div>`).join('')
    : `<div class="palette-none">${esc(`Nothing matches “${String(query).trim()}”.`)}</div>`;
  markRow();
}

function markRow() {
  pal.shade?.querySelectorAll('.palette-row').forEach((row, i) => {
    row.classList.toggle('on', i === pal.at);
    row.setAttribute('aria-selected', String(i === pal.at));
    if (i === pal.at) row.scrollIntoView?.({ block: 'nearest' });
  });
}

/** Runs a row: the palette closes first, the entry runs after the current event. */
export function cmdRun(index) {
  const row = pal.rows[index];
  if (!row) return;
  cmdClose();
  setTimeout(() => {
    try { row.run(); } catch { /* the command tells its own failure */ }
  }, 0);
}

const STYLE = `
.palette-shade { position: fixed; inset: 0; z-index: 70; background: rgba(30,32,36,.18); display: flex; justify-content: center; align-items: flex-start; padding-top: 12vh; }
.palette { width: min(640px, 92vw); background: var(--panel); border: 1px solid var(--line); border-radius: 10px; box-shadow: 0 18px 48px rgba(0,0,0,.18); overflow: hidden; }
.palette-input { width: 100%; border: 0; border-bottom: 1px solid var(--line); padding: 14px 16px; font: inherit; font-size: 16px; outline: none; background: none; color: var(--ink); }
.palette-list { max-height: 56vh; overflow: auto; padding: 4px; }
.palette-row { display: grid; grid-template-columns: 84px 1fr auto auto; gap: 10px; align-items: baseline; padding: 7px 10px; border-radius: 6px; cursor: pointer; }
.palette-row.on { background: var(--line); }
.palette-kind { color: var(--muted); font-size: 12px; text-transform: uppercase; letter-spacing: .04em; }
.palette-path, .palette-key { color: var(--muted); font-size: 13px; white-space: nowrap; }
.palette-none { padding: 14px 16px; color: var(--muted); }
`;

function installStyle(doc) {
  if (!doc || doc.getElementById('palette-style')) return;
  const style = doc.createElement('style');
  style.id = 'palette-style';
  style.textContent = STYLE;
  doc.head.append(style);
}
