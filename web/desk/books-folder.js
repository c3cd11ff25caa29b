// The books folder in Settings: where new books are saved, changing it
// (a cloud folder, say), going back to the default, and moving the books
// already saved into the folder now in use, with their backup copies.
import { esc, plural } from '../book/text.js';
import { state } from '../state.js';
import { askConfirm, infoBox } from '../look/dialogs.js';
import { toast } from '../look/toast.js';
import { inShell, invoke } from './shell.js';
import { deskPaths, dirName, errorText, knownStamp, setDeskPath, setKnownStamp } from './files.js';
import { dropGoneWindows, windowOfBook } from './windows.js';
import { entryOf } from '../library/index.js';
import { binName } from './backups.js';

/** A path with the user's own folder shown as "~". */
export function shortPath(path) {
  return String(path || '').replace(/^(?:[A-Za-z]:\\Users\\[^\\]+|\/home\/[^/]+|\/Users\/[^/]+|\/root)(?=[\\/]|$)/, '~');
}

/** The shell's books-folder settings: `{ path, default, chosen, reachable }`. */
export function loadBooksFolder() {
  return invoke('fl_books_folder');
}

/** The section's contents for the settings read (or the failure to read them). */
export function booksFolderHTML(info) {
  if (!info) return '<p class="bf-line">The books folder couldn’t be read.</p>';
  const lost = info.chosen && !info.reachable;
  const current = lost ? info.default : info.path;
  return `<p class="bf-line">New books are saved in <strong class="bf-path">${esc(shortPath(current))}</strong></p>` +
    (lost ? `<p class="bf-warn" role="alert">${esc(`The folder you chose, ${shortPath(info.chosen)}, can’t be reached right now (is Dropbox or the drive there?), so new books go to ${shortPath(info.default)} until it’s back.`)}</p>` : '') +
    '<p class="bf-buttons"><button type="button" data-bf="change">Change…</button>' +
    (info.chosen ? `<button type="button" data-bf="reset">${esc(`Use ${shortPath(info.default)}`)}</button>` : '') +
    '<button type="button" data-bf="move">Move My Books Here…</button></p>' +
    '<p class="bf-hint">A folder that Dropbox, iCloud Drive, OneDrive or Google Drive keeps in step makes every book safe on other computers too.</p>';
}

/** Fills the section with the folder settings; resolves with them (or null). */
export async function fillBooksFolder(section) {
  section.innerHTML = '<p class="bf-line">Finding the books folder…</p>';
  let info = null;
  try {
    info = await loadBooksFolder();
  } catch {
    info = null;
  }
  section.innerHTML = booksFolderHTML(info);
  section.querySelector('[data-bf="change"]')?.addEventListener('click', () => changeBooksFolder(section, false, info));
  section.querySelector('[data-bf="reset"]')?.addEventListener('click', () => changeBooksFolder(section, true, info));
  section.querySelector('[data-bf="move"]')?.addEventListener('click', () => offerMoveBooks());
  return info;
}

/** "Change…" (or "Use <default>" with `reset`): a new folder, then the offer to move the books. */
export async function changeBooksFolder(section, reset, before) {
  let folder;
  try {
    folder = await invoke('fl_choose_books_folder', { reset: Boolean(reset) });
  } catch (err) {
    toast(errorText(err));
    return null;
  }
  if (!folder) return null;
  await fillBooksFolder(section);
  if (before && before.path && folder !== before.path) await offerMoveBooks(before.path);
  return folder;
}

/**
 * The books of the book-file map whose file lies directly in one of
 * `folders` and not already in `target`: `[{ id, path }]`.
 */
export function booksIn(folders, target) {
  const wanted = new Set(folders.filter(Boolean));
  return Object.entries(deskPaths)
    .filter(([, path]) => typeof path === 'string' && wanted.has(dirName(path)) && dirName(path) !== target)
    .map(([id, path]) => ({ id, path }));
}

const titleOfId = (id) => String((entryOf(id) && entryOf(id).title) || (state.book && state.book.id === id && state.book.title) || '').trim() || 'Untitled';

/** Offers to move the books saved in `from` (or, without it, in the other books folder) into the folder in use. */
export async function offerMoveBooks(from = null) {
  let info;
  try {
    info = await loadBooksFolder();
  } catch (err) {
    toast(errorText(err));
    return null;
  }
  if (info.chosen && !info.reachable) {
    await infoBox('Move Books', 'The folder you chose can’t be reached right now, so nothing was moved.');
    return null;
  }
  const target = info.path;
  const folders = from ? [from] : [info.default, info.chosen].filter((f) => f && f !== target);
  const books = booksIn(folders, target);
  if (!books.length) {
    if (!from) await infoBox('Move Books', `Every book Tessary saved for you is already in ${shortPath(target)}.`);
    return null;
  }
  const ok = await askConfirm('Move Books',
    `Move ${plural(books.length, 'book')} to ${shortPath(target)} too? Each book and its backup copies are copied there and checked first; only then do the old ones go to the ${binName()}. New books go there either way.`,
    { ok: 'Move Books' });
  return ok ? moveBooks(books) : null;
}

const listTitles = (titles) => (titles.length < 2 ? titles.join('') : `${titles.slice(0, -1).join(', ')} and ${titles[titles.length - 1]}`);

/**
 * Moves each book not open in a window, records its new path and stamp
 * (keeping the known `savedAt`), and reports what moved, what stayed open
 * and what failed.
 */
export async function moveBooks(books) {
  await dropGoneWindows();
  const moved = [];
  const skipped = [];
  const failed = [];
  for (const { id, path } of books) {
    if (windowOfBook(id) || (state.book && state.book.id === id)) {
      skipped.push(titleOfId(id));
      continue;
    }
    try {
      const next = await invoke('fl_move_book', { path });
      const known = await knownStamp(id);
      await setDeskPath(id, next);
      let stamp = null;
      try {
        stamp = await invoke('fl_stamp', { path: next });
      } catch { /* checked again when the book opens */ }
      if (stamp) await setKnownStamp(id, stamp, known && known.savedAt);
      moved.push(id);
    } catch (err) {
      failed.push(`${titleOfId(id)} (${errorText(err)})`);
    }
  }
  const parts = [];
  if (moved.length || !(skipped.length || failed.length)) parts.push(`Moved ${plural(moved.length, 'book')}.`);
  if (skipped.length) {
    parts.push(`${listTitles(skipped)} ${skipped.length === 1 ? 'is' : 'are'} open in a window, so ${skipped.length === 1 ? 'it stays' : 'they stay'} where ${skipped.length === 1 ? 'it is' : 'they are'}: close ${skipped.length === 1 ? 'it' : 'them'}, then choose Move My Books Here… in Settings.`);
  }
  if (failed.length) parts.push(`Not moved, still in the old folder: ${failed.join('; ')}.`);
  const text = parts.join('\n\n');
  if (failed.length) await infoBox('Move Books', text);
  else toast(text);
  return { moved, skipped, failed };
}

let warnedThisRun = false;

/** After the first new book file of a run: one toast when the chosen folder can't be reached. */
export async function warnBooksFolderFallback() {
  if (warnedThisRun || !inShell()) return false;
  warnedThisRun = true;
  let info;
  try {
    info = await loadBooksFolder();
  } catch {
    return false;
  }
  if (!info.chosen || info.reachable) return false;
  toast(`Your books folder, ${shortPath(info.chosen)}, can’t be reached right now, so the new book was saved in ${shortPath(info.default)}. Move it later with Settings › Move My Books Here….`);
  return true;
}

/** For tests. */
export function resetBooksFolderForTests() {
  warnedThisRun = false;
}
