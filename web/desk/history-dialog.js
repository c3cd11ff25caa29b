// The History dialog: the open book's versions, newest first, each with its
// star, name, time, size and how it differs from the book now; naming,
// starring, downloading and restoring them, and saving a named version.
import { esc, plural } from '../book/text.js';
import { state } from '../state.js';
import { persist, renderAll } from '../book/seams.js';
import { snapshot, versionsOf, newestVersion } from '../book/versions.js';
import { wordsOfHTML } from '../book/words.js';
import {
  changeVersion, describeVersions, restoredRecord, versionBook, versionFileName, versionJSON, whenText, wordsAgainstNow,
} from '../book/history.js';
import { askConfirm, askText } from '../look/dialogs.js';
import { toast } from '../look/toast.js';
import { openSheet } from '../design/screen-look.js';
import { inShell } from './shell.js';
import { replaceOpenBook } from './working-copy.js';
import { deskSave } from './file-commands.js';
import { deskOfferFile } from './files.js';

const view = { tab: 'all', body: null };

const bookWordsNow = (book) => (book.elements || []).reduce((n, el) => n + wordsOfHTML(el.html), 0);
const isKept = (v) => v.starred || (v.name && String(v.name).trim());

function rowHTML(v, nowWords, differs) {
  const when = whenText(v.savedAt);
  const head = v.name ? `<strong>${esc(v.name)}</strong><span class="hv-time">${esc(when)}</span>` : `<strong>${esc(when)}</strong>`;
  const facts = `${esc(v.title || 'Untitled')} · ${esc(wordsAgainstNow(Number(v.words) || 0, nowWords))} · ${esc(plural(Number(v.chapters) || 0, 'chapter'))}${v.reason ? ` · ${esc(v.reason)}` : ''}`;
  return `<li class="hv-row" data-version="${v.id}">
    <button type="button" class="hv-star" data-star="${v.id}" aria-pressed="${Boolean(v.starred)}" title="${v.starred ? 'Unstar' : 'Star this version (starred versions are kept for good)'}">${v.starred ? '★' : '☆'}</button>
    <div class="hv-what"><div class="hv-head">${head}</div><div class="hv-facts">${facts}</div>${differs ? `<div class="hv-diff">${esc(differs)}</div>` : ''}</div>
    <div class="hv-acts"><button type="button" data-name="${v.id}">${v.name ? 'Rename' : 'Name…'}</button>
      <button type="button" data-download="${v.id}">Download</button>
      <button type="button" data-restore="${v.id}">Restore</button></div></li>`;
}

const HV_CSS = `.hv-box{padding:16px 28px}.hv-tabs{display:flex;gap:8px;margin:4px 0 14px}
.hv-tabs button[aria-pressed="true"]{background:var(--accent,#2f5d62);border-color:var(--accent,#2f5d62);color:#fff}
.hv-list{list-style:none;margin:0;padding:0;max-width:900px}
.hv-row{display:flex;gap:12px;align-items:flex-start;padding:12px 4px;border-bottom:1px solid var(--line,#e3e0d8)}
.hv-star{border:0;background:none;font-size:20px;line-height:1;padding:2px 4px;color:#b08a1e}
.hv-what{flex:1;min-width:0}.hv-head{display:flex;gap:10px;align-items:baseline}
.hv-time,.hv-facts{color:var(--muted,#6b7078);font-size:13px}.hv-diff{font-size:13px;margin-top:3px}
.hv-acts{display:flex;gap:6px;flex:none}.hv-empty{color:var(--muted,#6b7078)}`;

/** Draws the list into the open dialog (after any change). */
export async function renderHistory() {
  const body = view.body;
  const book = state.book;
  if (!body || !body.isConnected || !book) return;
  let list;
  try {
    list = (await versionsOf(book.id)).sort((a, b) => b.id - a.id);
  } catch {
    body.innerHTML = `<p class="hv-empty">${esc(`Version history isn’t available ${inShell() ? 'on this computer' : 'in this browser'}.`)}</p>`;
    return;
  }
  const kept = list.filter(isKept);
  const shown = view.tab === 'kept' ? kept : list;
  const nowWords = bookWordsNow(book);
  const differs = await describeVersions(shown, book);
  const empty = view.tab === 'kept'
    ? 'No starred or named versions yet. Star a version, or save one with a name (like “Sent to editor”), and it’s kept for good.'
    : 'No versions yet. Tessary saves one when you open a book and every 5 minutes while you write.';
  if (!body.isConnected) return;
  body.innerHTML = `<style>${HV_CSS}</style><div class="hv-box"><div class="hv-tabs" role="tablist">
      <button type="button" role="tab" data-tab="all" aria-pressed="${view.tab === 'all'}">All (${list.length})</button>
      <button type="button" role="tab" data-tab="kept" aria-pressed="${view.tab === 'kept'}">Starred &amp; Named (${kept.length})</button></div>
    ${shown.length ? `<ul class="hv-list">${shown.map((v) => rowHTML(v, nowWords, differs.get(v.id))).join('')}</ul>` : `<p class="hv-empty">${esc(empty)}</p>`}</div>`;
  const byId = (id) => shown.find((v) => v.id === Number(id));
  const on = (sel, fn) => body.querySelectorAll(sel).forEach((el) => el.addEventListener('click', () => fn(el)));
  on('[data-tab]', (el) => { view.tab = el.dataset.tab; renderHistory(); });
  on('[data-star]', async (el) => {
    const v = byId(el.dataset.star);
    await changeVersion(v, { starred: !v.starred });
    renderHistory();
  });
  on('[data-name]', async (el) => {
    const v = byId(el.dataset.name);
    const name = await askText('Name This Version', 'Name this version:', { value: v.name || '', ok: 'Save' });
    if (name === null) return;
    await changeVersion(v, { name: name.trim() });
    renderHistory();
  });
  on('[data-download]', (el) => downloadVersion(byId(el.dataset.download)));
  on('[data-restore]', (el) => restoreVersion(byId(el.dataset.restore)));
}

/** Opens the History dialog for the open book. */
export function openHistory() {
  if (!state.book) return null;
  const { body } = openSheet('history-sheet', 'History', { buttons: '<button type="button" class="hv-save">Save Version…</button>' });
  view.body = body;
  view.tab = 'all';
  body.ownerDocument.querySelector('#history-sheet .hv-save')?.addEventListener('click', () => saveNamedVersion());
  renderHistory();
  return body;
}

/**
 * "Save Version": asks for a name, takes a version, names and stars it; on
 * the desktop the book is also saved with a backup copy under that name.
 */
export async function saveNamedVersion() {
  const book = state.book;
  if (!book) return false;
  const name = await askText('Save Version', 'Name this version, so you can find it again (for example “Sent to editor” or “Before the big rewrite”):', { ok: 'Save Version' });
  if (name === null) return false;
  await snapshot('Saved by you', false, book);
  const newest = await newestVersion(book.id).catch(() => null);
  if (newest) await changeVersion(newest, { name: name.trim(), starred: true });
  if (inShell()) await deskSave('save', name.trim() || 'Starred');
  toast(name.trim() ? `Saved “${name.trim()}”` : 'Version saved and starred');
  renderHistory();
  return true;
}

/** Offers a version's JSON as a file. */
export async function downloadVersion(v) {
  const json = v && await versionJSON(v);
  if (!json) {
    toast('That version’s book couldn’t be found.');
    return null;
  }
  return deskOfferFile(versionFileName(v), new TextEncoder().encode(json));
}

/**
 * Restores a version's text after asking: the book now is kept as a version
 * first, the planning notes stay, and the first chapter is selected.
 */
export async function restoreVersion(v) {
  const current = state.book;
  if (!current || !v) return false;
  const ok = await askConfirm('Restore', `Restore the text from ${whenText(v.savedAt)}? Your Codex, goals and the notes on your cards (synopsis, status, label, point of view) stay as they are now. Your book as it is now is kept in the history first, so you can switch back.`, { ok: 'Restore' });
  if (!ok || state.book !== current) return false;
  const older = await versionBook(v);
  const record = older && restoredRecord(older, current);
  if (!record) {
    toast('That version’s book couldn’t be found.');
    return false;
  }
  await snapshot('Before restoring an older version', false, current);
  const first = record.elements.findIndex((el) => el.type === 'chapter');
  replaceOpenBook(record, first >= 0 ? first : 0);
  persist();
  renderAll(true);
  renderHistory();
  return true;
}
