// Backup copies on the desktop: the Manage Backups dialog (the copies of each
// book, opened, or moved to the Trash), the per-book size limit sent with
// every write, the once-a-day size warning, and Back Up All Books (every
// library book in one archive).
import { esc, plural } from '../book/text.js';
import { libraryArchiveName, libraryEntryName, packBook } from '../book/package.js';
import { loadStoredBook, localGet, localSet } from '../book/store.js';
import { state } from '../state.js';
import { libraryBooks } from '../library/index.js';
import { askConfirm, infoBox } from '../look/dialogs.js';
import { toast } from '../look/toast.js';
import { openSheet } from '../design/screen-look.js';
import JSZip from '../vendor/jszip.js';
import { inShell, invoke } from './shell.js';
import { backupLimit, baseName, deskOfferFile, deskPaths, deskReveal, errorText, revealLabel } from './files.js';
import { deskOpenPath } from './file-commands.js';
import { saveNow } from './saving.js';

export { backupLimit };

/** The sizes the dialog offers, in megabytes; 0 is "any size". */
export const BACKUP_LIMITS = Object.freeze([10, 50, 200, 0]);
export const LIMIT_KEY = 'tessary-backup-limit';
export const WARNED_KEY = 'tessary-backup-warned';
/** The total size of all copies from which the daily warning is shown. */
export const WARN_BYTES = 1e9;

/** What the system calls the place removed files go. */
export function binName() {
  const ua = String((globalThis.navigator && globalThis.navigator.userAgent) || '');
  return /Windows/i.test(ua) ? 'Recycle Bin' : 'Trash';
}

/** "1.2 GB" from 10⁹ bytes, "3.4 MB" from 10⁶, else whole kilobytes (at least 1). */
export function formatSize(bytes) {
  const n = Math.max(0, Number(bytes) || 0);
  if (n >= 1e9) return `${(n / 1e9).toFixed(1)} GB`;
  if (n >= 1e6) return `${(n / 1e6).toFixed(1)} MB`;
  return `${Math.max(1, Math.round(n / 1000))} KB`;
}

/** Stores the per-book limit in megabytes (0: no limit) and says what it now is. */
export function setBackupLimit(mb) {
  const n = Math.max(0, Math.floor(Number(mb) || 0));
  localSet(LIMIT_KEY, String(n));
  toast(n ? `Each book keeps up to ${n} MB of backups (the 5 newest and named copies always stay)` : 'Backups are kept without a size limit');
  return n;
}

/** The limit selector, with the stored limit chosen. */
export function limitSelectHTML(current = backupLimit()) {
  const options = BACKUP_LIMITS.map((mb) => `<option value="${mb}"${mb === current ? ' selected' : ''}>${mb ? `${mb} MB` : 'any size'}</option>`);
  if (!BACKUP_LIMITS.includes(current)) options.push(`<option value="${current}" selected>${current} MB</option>`);
  return `<select class="bk-limit" aria-label="Backup size limit for each book">${options.join('')}</select>`;
}

/** The limit line of the dialog. */
export function limitLineHTML() {
  return `<p class="bk-limit-line">Keep up to ${limitSelectHTML()} of copies for each book. The 5 newest copies and the versions you named are always kept.</p>`;
}

/** Wires a limit selector so that a change is stored. */
export function wireLimit(root) {
  root.querySelector('.bk-limit')?.addEventListener('change', (e) => setBackupLimit(e.target.value));
}

/** Every book path of the book-file map. */
const mapPaths = () => [...new Set(Object.values(deskPaths).filter((p) => typeof p === 'string' && p))];

/** The shell's listing of backups (a failure counts as none). */
export async function listBackups() {
  try {
    const listed = await invoke('fl_backups', { books: mapPaths() });
    return Array.isArray(listed) ? listed : [];
  } catch {
    return [];
  }
}

const timeText = (seconds) => new Date(Number(seconds) * 1000).toLocaleString(undefined, {
  year: 'numeric', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit',
});

/** The label of a named copy: what follows the star after its time. */
export function copyLabel(copy) {
  const m = /\d{4}-\d\d-\d\d \d\d\.\d\d ★ (.*)$/.exec(String(copy.name));
  return copy.named && m ? m[1] : '';
}

/** The dialog's hint for a listing. */
export function backupsHint(listing) {
  const copies = listing.reduce((n, f) => n + f.copies.length, 0);
  const books = listing.filter((f) => f.copies.length).length;
  if (!copies) return 'No backups yet. Tessary makes a copy each time you save or close a book.';
  const size = listing.reduce((n, f) => n + (Number(f.size) || 0), 0);
  return `${copies === 1 ? '1 backup copy' : `${copies.toLocaleString()} backup copies`} of ${plural(books, 'book')}, ${formatSize(size)} in all. ` +
    `Tessary makes a copy each time you save or close a book, and one every 15 minutes while you write. Removed copies go to the ${binName()}.`;
}

const copiesText = (n) => (n === 1 ? '1 copy' : `${n.toLocaleString()} copies`);

function folderHTML(f, i) {
  const copies = f.copies;
  const range = copies.length ? ` · ${esc(timeText(copies[copies.length - 1].time))} to ${esc(timeText(copies[0].time))}` : '';
  const rows = copies.map((c, j) => {
    const label = copyLabel(c);
    const what = c.named ? `★ ${esc(label)}` : esc(timeText(c.time));
    const facts = c.named ? `${esc(formatSize(c.size))} · ${esc(timeText(c.time))}` : esc(formatSize(c.size));
    return `<li class="bk-copy"><label><input type="checkbox" data-copy="${i}:${j}"> <span class="bk-what">${what}</span></label>
      <span class="bk-facts">${facts}</span>
      <button type="button" data-open="${i}:${j}" title="Open this copy to look at it or bring it back">Open</button></li>`;
  }).join('');
  return `<details class="bk-folder" data-folder="${i}"><summary>
      <input type="checkbox" data-all="${i}" aria-label="Choose every copy of ${esc(baseName(f.folder))}">
      <strong>${esc(baseName(f.folder))}</strong>${f.book_found ? '' : ' <span class="bk-tag">Book not found</span>'}
      <span class="bk-facts">${copiesText(copies.length)} · ${esc(formatSize(f.size))}${range}</span>
      <button type="button" data-reveal="${i}">${esc(revealLabel())}</button></summary>
    <ul class="bk-copies">${rows}</ul></details>`;
}

const BK_CSS = `.bk-box{padding:16px 28px;max-width:900px}.bk-hint{color:var(--muted,#6b7078);margin:0 0 10px}
.bk-limit-line{margin:0 0 14px}.bk-folder{border-bottom:1px solid var(--line,#e3e0d8);padding:8px 0}
.bk-folder summary{display:flex;gap:10px;align-items:center;cursor:pointer}.bk-folder summary button{margin-left:auto}
.bk-facts{color:var(--muted,#6b7078);font-size:13px}.bk-tag{background:#f6e3c8;color:#7a4b00;border-radius:4px;padding:1px 6px;font-size:12px}
.bk-copies{list-style:none;margin:6px 0 0 28px;padding:0}.bk-copy{display:flex;gap:12px;align-items:center;padding:4px 0}
.bk-copy label{flex:1}`;

/**
 * The paths chosen in the dialog: each checked folder (counting all its
 * copies, named when any copy is) and each checked copy whose folder is not.
 */
export function backupsChosen(body, listing) {
  const paths = [];
  let count = 0;
  let named = false;
  const whole = new Set();
  body.querySelectorAll('[data-all]').forEach((box) => {
    if (!box.checked) return;
    const f = listing[Number(box.dataset.all)];
    whole.add(box.dataset.all);
    paths.push(f.folder);
    count += f.copies.length;
    named = named || f.copies.some((c) => c.named);
  });
  body.querySelectorAll('[data-copy]').forEach((box) => {
    const [i, j] = box.dataset.copy.split(':');
    if (!box.checked || whole.has(i)) return;
    const c = listing[Number(i)].copies[Number(j)];
    paths.push(c.path);
    count += 1;
    named = named || c.named;
  });
  return { paths, count, named };
}

/** The remove button's words for what is chosen. */
export function updateBackupsTrash(button, chosen) {
  if (!button) return;
  button.disabled = !chosen.paths.length;
  button.textContent = chosen.paths.length
    ? `Move ${chosen.count.toLocaleString()} ${chosen.count === 1 ? 'Copy' : 'Copies'} to ${binName()}`
    : 'Move to Trash';
}

const view = { body: null, listing: [] };

/** Draws a listing into the dialog. */
export function renderBackups(body, listing) {
  view.listing = listing;
  body.innerHTML = `<style>${BK_CSS}</style><div class="bk-box"><p class="bk-hint">${esc(backupsHint(listing))}</p>
    ${limitLineHTML()}<div class="bk-list">${listing.map(folderHTML).join('')}</div></div>`;
  wireLimit(body);
  const button = body.ownerDocument.querySelector('#backups-sheet .bk-trash');
  const refresh = () => updateBackupsTrash(button, backupsChosen(body, listing));
  body.querySelectorAll('[data-all]').forEach((box) => {
    box.addEventListener('click', (e) => e.stopPropagation());
    box.addEventListener('change', () => {
      body.querySelectorAll(`[data-copy^="${box.dataset.all}:"]`).forEach((c) => { c.checked = box.checked; });
      refresh();
    });
  });
  body.querySelectorAll('[data-copy]').forEach((box) => box.addEventListener('change', refresh));
  body.querySelectorAll('[data-open]').forEach((el) => el.addEventListener('click', () => {
    const [i, j] = el.dataset.open.split(':');
    deskOpenPath(listing[Number(i)].copies[Number(j)].path);
  }));
  body.querySelectorAll('[data-reveal]').forEach((el) => el.addEventListener('click', (e) => {
    e.preventDefault();
    const f = listing[Number(el.dataset.reveal)];
    deskReveal(f.copies.length ? f.copies[0].path : f.folder);
  }));
  refresh();
}

/** File › Manage Backups…: lists the copies of every book. */
export async function openBackups() {
  if (!inShell()) return null;
  const { body } = openSheet('backups-sheet', 'Manage Backups', {
    buttons: '<button type="button" class="bk-trash" disabled>Move to Trash</button>',
  });
  view.body = body;
  body.innerHTML = `<div class="bk-box"><p class="bk-hint">Looking for backups…</p>${limitLineHTML()}</div>`;
  wireLimit(body);
  body.ownerDocument.querySelector('#backups-sheet .bk-trash').addEventListener('click', () => removeChosen());
  const listing = await listBackups();
  if (body.isConnected) renderBackups(body, listing);
  return body;
}

async function removeChosen() {
  const body = view.body;
  if (!body || !body.isConnected) return;
  const chosen = backupsChosen(body, view.listing);
  if (!chosen.paths.length) return;
  const bin = binName();
  const copies = chosen.count === 1 ? '1 backup copy' : `${chosen.count.toLocaleString()} backup copies`;
  if (!(await askConfirm('Move to Trash', `Move ${copies} to the ${bin}? Your books themselves are not touched.`, { ok: 'Move to Trash', danger: true }))) return;
  if (chosen.named && !(await askConfirm('Named Versions', 'Some of these are versions you named or starred, which Tessary keeps for good. Remove them too?', { ok: 'Remove Them Too', danger: true }))) return;
  try {
    await invoke('fl_trash', { paths: chosen.paths });
    toast(`Moved ${chosen.count === 1 ? '1 copy' : `${chosen.count.toLocaleString()} copies`} to the ${bin}`);
  } catch (err) {
    toast(errorText(err));
  }
  if (body.isConnected) renderBackups(body, await listBackups());
}

/**
 * After a write that made a copy: once a day at most, a warning when all
 * copies together take 1 GB or more.
 */
export async function maybeWarnBackups(today = new Date()) {
  if (!inShell()) return false;
  const day = today.toDateString();
  if (localGet(WARNED_KEY) === day) return false;
  const listing = await listBackups();
  const total = listing.reduce((n, f) => n + (Number(f.size) || 0), 0);
  if (total < WARN_BYTES) return false;
  localSet(WARNED_KEY, day);
  toast(`Backups of your books now take ${formatSize(total)}.`, { action: 'Manage Backups', onAction: () => openBackups() });
  return true;
}

/** File › Back Up All Books…: every library book in one archive. */
export async function backupAllBooks() {
  if (typeof JSZip !== 'function') {
    toast('The backup tool didn’t load. Quit Tessary and open it again.');
    return null;
  }
  if (state.book) await saveNow();
  const entries = libraryBooks().filter((e) => !e.deleted);
  toast(`Packing ${plural(entries.length, 'book')}…`);
  const zip = new JSZip();
  const used = new Set();
  let packed = 0;
  let skipped = 0;
  for (const entry of entries) {
    try {
      const book = state.book && state.book.id === entry.id ? state.book : await loadStoredBook(entry.id);
      if (!book) throw new Error('not stored');
      zip.file(libraryEntryName(book, used), await packBook(book), { compression: 'STORE' });
      packed += 1;
    } catch {
      skipped += 1;
    }
  }
  // Author profiles travel in the archive; none are kept yet.
  zip.file('Tessary authors.json', JSON.stringify([]), { compression: 'STORE' });
  const bytes = await zip.generateAsync({ type: 'uint8array', compression: 'STORE' });
  const name = libraryArchiveName();
  const path = await deskOfferFile(name, bytes);
  if (!path && inShell()) return null;
  const text = `Saved ${plural(packed, 'book')} in ${path ? baseName(path) : name}${skipped ? ` (${skipped} couldn’t be read)` : ''}. ` +
    'On another computer, open it with File › Open… and every book comes into the Library.';
  if (skipped) infoBox('Back Up All Books', text);
  else toast(text);
  return { path, packed, skipped };
}
