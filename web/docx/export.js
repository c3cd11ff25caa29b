// Export Word File…: the questions (review marks, whole book or chosen
// chapters), the file, and the import keys refreshed after a whole-book
// export so that a later reimport takes this text as its base.
import JSZip from '../vendor/jszip.js';
import { currentBook, persist, selectedIndex } from '../book/seams.js';
import { slug, esc } from '../book/text.js';
import { TYPES } from '../book/types.js';
import { askChoice } from '../look/dialogs.js';
import { toast } from '../look/toast.js';
import { inShell } from '../desk/shell.js';
import { deskOfferFile } from '../desk/files.js';
import { displayTitle } from '../render/labels.js';
import { textKey } from '../import/split.js';
import { zipBlob } from '../ebook/pack-pool.js';
import { DOCX_MIME, docxEntries, leftOutOfWord } from './writer.js';

export const RESTART_HINT = 'Quit Tessary and open it again.';
const REVIEW_QUESTION = 'This book has comments or tracked changes. Should the Word file include them? Your editor sees them in Word’s Review tab, and can answer in the same file.';
const WHOLE_QUESTION = 'Export the whole book, or only some chapters? (For an editor or beta reader, for example.)';
const PICK_TEXT = 'Tick what goes into the Word file. Chapters you selected in the chapter list (⌘-click) are ticked already.';

/**
 * The Word package of a book as a Blob. `options`: `book` (the open book
 * by default), `review`, `only` (a set of element ids), `now`. The text is
 * written here and zipped in the pack worker where there is one.
 */
export async function buildDocx(options = {}) {
  const book = options.book || currentBook();
  return zipBlob(docxEntries(book, options), { type: DOCX_MIME, date: options.now });
}

/** Whether a book holds review content: an open comment, or a tracked change in some element. */
export function hasReviewContent(book) {
  const open = Object.values(book?.comments || {}).some((c) => c && typeof c === 'object' && !c.resolved);
  return open || (book?.elements || []).some((el) => /<(?:ins|del)\b[^>]*\bclass="[^"]*\btc\b/.test(String(el?.html ?? '')));
}

/** The file name of a Word export: the title's slug, " ({k} part(s))" for a partial export, ".docx". */
export function docxFileName(book, parts = 0) {
  const base = slug(String(book?.title ?? '').trim() || 'Untitled');
  return `${base}${parts ? ` (${parts} part${parts === 1 ? '' : 's'})` : ''}.docx`;
}

/**
 * After a whole-book export: every imported element's key becomes that of
 * its current text (made as the importer makes it, so a reimport compares
 * like with like). Returns how many changed.
 */
export function refreshImportKeys(book) {
  let changed = 0;
  for (const el of book?.elements || []) {
    if (!el || !el.fromImport) continue;
    const key = textKey(el.html);
    if (el.importText !== key) {
      el.importText = key;
      changed++;
    }
  }
  return changed;
}

const PICK_CSS = `
.docx-pick { max-height: 46vh; overflow: auto; margin: 4px 0 6px; padding: 4px 0; border: 1px solid var(--line); border-radius: var(--radius); }
.docx-pick label { display: flex; gap: 10px; align-items: baseline; padding: 5px 12px; cursor: pointer; }
.docx-pick label:hover { background: #f5f3ee; }
.docx-pick-type { color: var(--muted); font-size: 13px; margin-left: auto; }
.docx-pick-warn { color: var(--danger); min-height: 1.2em; margin: 4px 0 0; font-size: 14px; }
.docx-pick-all { margin-right: auto; }
`;

function ensurePickCSS() {
  if (document.getElementById('docx-pick-look')) return;
  const style = document.createElement('style');
  style.id = 'docx-pick-look';
  style.textContent = PICK_CSS;
  document.head.append(style);
}

/**
 * The chapter picker: every element the Word file can hold, the ones
 * chosen in the side list ticked. Resolves to a set of element ids, or
 * null when cancelled.
 */
export function askExportChapters(book = currentBook(), chosen = [selectedIndex()]) {
  ensurePickCSS();
  const ticked = new Set(chosen.map((i) => book.elements[i]?.id).filter(Boolean));
  const rows = book.elements.map((el, i) => ({ el, i })).filter(({ el }) => !leftOutOfWord(book, el));
  return new Promise((resolve) => {
    const before = document.activeElement;
    const shade = document.createElement('div');
    shade.className = 'dialog-shade';
    shade.innerHTML = `<div class="dialog" role="dialog" aria-modal="true" aria-labelledby="docx-pick-title">
      <h2 id="docx-pick-title">Choose Chapters</h2>
      <div class="dialog-text"><p>${esc(PICK_TEXT)}</p></div>
      <div class="docx-pick">${rows.map(({ el, i }) => `<label><input type="checkbox" value="${esc(el.id)}"${ticked.has(el.id) ? ' checked' : ''}>`
        + `<span>${esc(displayTitle(el, i, undefined, book))}</span><span class="docx-pick-type">${esc(TYPES[el.type].label)}</span></label>`).join('')}</div>
      <p class="docx-pick-warn" role="alert"></p>
      <div class="dialog-buttons"><button type="button" class="docx-pick-all">Select All</button><button type="button" data-a="cancel">Cancel</button><button type="button" class="primary" data-a="ok">Export</button></div>
    </div>`;
    document.body.append(shade);
    const boxes = [...shade.querySelectorAll('input[type=checkbox]')];
    const finish = (value) => {
      shade.remove();
      document.removeEventListener('keydown', onKey, true);
      if (before && typeof before.focus === 'function') before.focus();
      resolve(value);
    };
    const ok = () => {
      const ids = boxes.filter((b) => b.checked).map((b) => b.value);
      if (!ids.length) {
        shade.querySelector('.docx-pick-warn').textContent = 'Tick at least one chapter.';
        return;
      }
      finish(new Set(ids));
    };
    const onKey = (e) => {
      // A dialog opened over this one takes the keys.
      const shades = document.querySelectorAll('.dialog-shade');
      if (shades[shades.length - 1] !== shade) return;
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        finish(null);
      }
    };
    document.addEventListener('keydown', onKey, true);
    const warn = shade.querySelector('.docx-pick-warn');
    shade.addEventListener('change', () => { warn.textContent = ''; });
    shade.querySelector('.docx-pick-all').addEventListener('click', () => {
      boxes.forEach((b) => { b.checked = true; });
      warn.textContent = '';
    });
    shade.querySelector('[data-a=cancel]').addEventListener('click', () => finish(null));
    shade.querySelector('[data-a=ok]').addEventListener('click', ok);
    shade.addEventListener('mousedown', (e) => { if (e.target === shade) finish(null); });
    shade.querySelector('[data-a=ok]').focus();
  });
}

/**
 * Export Word File…: asks about review marks (when the book has any) and
 * the chapters, builds the file and offers it through `offer` (the save
 * dialog). Resolves with what `offer` gave back, or null.
 */
export async function exportDocx({ book = currentBook(), offer = deskOfferFile, ask = askChoice, pick = askExportChapters } = {}) {
  if (!book) return null;
  if (typeof JSZip !== 'function') {
    toast(`The Word exporter didn’t load. ${inShell() ? RESTART_HINT : 'Reload the page and try again.'}`);
    return null;
  }
  let review = false;
  if (hasReviewContent(book)) {
    const answer = await ask('Export Word File', REVIEW_QUESTION, [
      { id: 'review', label: 'Include Comments & Tracked Changes' },
      { id: 'clean', label: 'Clean Copy (changes accepted, no comments)' },
    ]);
    if (!answer) return null;
    review = answer === 'review';
  }
  const scope = await ask('Export Word File', WHOLE_QUESTION, [
    { id: 'whole', label: 'Whole Book' },
    { id: 'pick', label: 'Choose Chapters…' },
  ]);
  if (!scope) return null;
  let only = null;
  if (scope === 'pick') {
    only = await pick(book);
    if (!only) return null;
  }
  let blob;
  try {
    blob = await buildDocx({ book, review, only });
  } catch (error) {
    toast(`The Word file couldn’t be made: ${error?.message || 'unknown problem'}`);
    return null;
  }
  const result = await offer(docxFileName(book, only ? only.size : 0), blob);
  if (!only && refreshImportKeys(book) && book === currentBook()) persist();
  return result;
}
