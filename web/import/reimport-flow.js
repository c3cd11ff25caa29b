// Reimport from the menus: the revised manuscript is read and matched to
// the book first, so the question can show what changes (chapters changed,
// new and gone) and which of the author's edits in the program the file's
// text replaces; a version is kept in History before anything changes.
import { onBookChange, state } from '../state.js';
import { keepBookForUndo, persist, recordBookChange, renderAll } from '../book/seams.js';
import { newElement } from '../book/record.js';
import { TYPES } from '../book/types.js';
import { snapshot } from '../book/versions.js';
import { toast } from '../look/toast.js';
import { homeShown } from '../library/home.js';
import { askChoice, askConfirm, openPick } from '../look/dialogs.js';
import { inShell, invoke } from '../desk/shell.js';
import { fileToConv, extOf, pickOpenPaths, MANUSCRIPT_LIMIT } from './manuscript.js';
import { manuscriptElementsInSteps } from './split.js';
import { linkImportedComments, loadWordImporter } from './word.js';
import { editedElements, mergeReimport } from './reimport.js';
import { loadReimportHandle as loadStored, rememberManuscript } from './remembered.js';

/** The file chooser's accepted kinds ("Manuscript"). */
export const REIMPORT_TYPES = Object.freeze({
  description: 'Manuscript',
  accept: ['.docx', '.epub', '.odt', '.txt', '.md', '.markdown', '.text', '.rtf', '.html', '.htm', '.xhtml', '.zip'],
});

export const NO_BOOK = 'Open the book first (click it in the Library), then reimport its Word file into it.';
export const NOT_A_MANUSCRIPT = 'Reimport takes a manuscript: Word, a zipped Scrivener project, EPUB, OpenDocument, RTF, Markdown, HTML or text.';
export const NOT_AGAIN = 'The manuscript file couldn’t be opened again. Choose it with Reimport Word File…';
const NO_TEXT = 'No text found in that file.';
const noLoad = () => `The Word importer didn’t load. ${inShell() ? 'Quit Tessary and open it again.' : 'Check your connection and reload.'}`;
const unreadablePick = (name) => `“${name}” couldn’t be read. Save and close it in Word, then try again.`;

const BOOK_FILES = /\.(tessary|json|vellum)$/i;
const NEVER_IMPORTED_FROM_FILE = new Set(['chapter', 'part', 'prologue', 'epilogue', 'uncategorized']);

/** The manuscript remembered for the open book (see remembered.js). */
export const loadReimportHandle = (book = state.book) => loadStored(book);

const count = (n, one, many = `${one}s`) => `${n} ${n === 1 ? one : many}`;
const quoted = (titles) => titles.map((t) => `“${t}”`).join(', ');
const titleOf = (el) => el.title || TYPES[el.type]?.label || 'Untitled';

/** Up to six titles in curly quotes, “and k more” after them. */
export function someTitles(els) {
  const titles = els.map(titleOf);
  return titles.length <= 6 ? quoted(titles) : `${quoted(titles.slice(0, 6))} and ${titles.length - 6} more`;
}

/**
 * The reimport question: `{ text, ok }`. `merged` is the dry run of the
 * merge, whose changed, added and removed elements are listed for the
 * author to accept.
 */
export function reimportQuestion({ fileName, flagged, edited, keysKnown, merged }) {
  let text = `Replace this book’s manuscript with “${fileName}”? `
    + (flagged ? 'Chapters that came from your last import are replaced' : 'This book wasn’t imported, so its chapters, parts, prologue and epilogue are replaced')
    + '; everything you added in Tessary is kept. ';
  if (edited.length) {
    const one = edited.length === 1;
    text += `You changed the words or title of ${one ? 'this chapter' : `${edited.length} chapters`} in Tessary since the last import, and ${one ? 'that change is' : 'those changes are'} lost: ${someTitles(edited)}. Make the same changes in your Word file first if you want to keep them.`;
  } else if (flagged && keysKnown) {
    text += 'You haven’t changed the words of those chapters in Tessary since the last import.';
  } else {
    text += 'Changes you made to the replaced chapters in Tessary are lost.';
  }
  text += ' A copy of the book is saved in History first.';
  const lines = [];
  if (merged.changed.length) lines.push(`Changed in the file: ${someTitles(merged.changed)}`);
  if (merged.added.length) lines.push(`New in the file: ${someTitles(merged.added)}`);
  if (merged.removed.length) lines.push(`No longer in the file, so taken out: ${someTitles(merged.removed)}`);
  if (flagged && !lines.length) lines.push('The file’s chapters are the same as at the last import.');
  return { text: `${text}\n\n${lines.join('\n')}`, ok: edited.length ? 'Reimport Anyway' : 'Reimport' };
}

/** The comment question's text, for open comments that go with the old text. */
export function commentQuestion(n, fileName) {
  return n === 1
    ? `There’s an open comment on the chapters being replaced, and “${fileName}” has no comments, so it goes with the old text. The copy in History keeps it. (To keep comments through a round trip, export the Word file with comments included.)`
    : `There are ${n} open comments on the chapters being replaced, and “${fileName}” has no comments, so they go with the old text. The copy in History keeps them. (To keep comments through a round trip, export the Word file with comments included.)`;
}

/** The report after a reimport. */
export function reimportReport({ fileName, chapters, edited, matched, comments, changes, skipped }) {
  let text = `Reimported ${count(chapters, 'chapter')} from ${fileName}.`;
  if (edited) text += ` Your Tessary changes to ${count(edited, 'chapter')} were replaced by the file’s text. File › Revert to Saved / Version History has the book from before, as “Before reimport” (restoring it takes out the file’s corrections again).`;
  text += ` The pages you added in Tessary were kept${matched ? ', and the chapters kept their settings and snapshots' : ''}.`;
  if (comments || changes) text += ` The file brought ${count(comments, 'comment')} and ${count(changes, 'tracked change')}: see Changes & Comments.`;
  if (skipped) text += ` ${skipped} already in the book (like the copyright page) ${skipped === 1 ? 'wasn’t' : 'weren’t'} added again.`;
  if (!edited) text += ' History has the version from before.';
  return text;
}

const noteIdsIn = (html) => [...String(html || '').matchAll(/data-note="([^"]+)"/g)].map((m) => m[1]);

/**
 * Puts the merged elements into the book as one step: notes still used
 * stay and the file's join, heading pictures and comments are added, the
 * Endnotes page follows the notes, and the selection stays on the element
 * it was on when that is still there.
 */
export function applyReimport(book, merged, parts, conv, file, now = new Date()) {
  const selectedId = book.elements[state.selected]?.id;
  keepBookForUndo();
  book.elements = merged.elements;
  const used = new Set(book.elements.flatMap((el) => noteIdsIn(el.html)));
  const notes = {};
  for (const [id, note] of Object.entries({ ...(book.notes || {}), ...parts.notes })) if (used.has(id)) notes[id] = note;
  book.notes = notes;
  if (Object.keys(parts.headImages).length) book.headImages = { ...(book.headImages || {}), ...parts.headImages };
  linkImportedComments(book, conv.comments || {});
  const hasEnd = Object.values(notes).some((n) => n.kind === 'end');
  const endAt = book.elements.findIndex((el) => el.type === 'endnotes');
  if (hasEnd && endAt < 0) {
    book.elements.push(newElement('endnotes', book));
    book.endnotesAdded = true;
  } else if (!hasEnd && endAt >= 0 && book.endnotesAdded) {
    book.elements.splice(endAt, 1);
  }
  book.importSource = { name: file.name, ext: extOf(file.name), at: now.toISOString() };
  const at = book.elements.findIndex((el) => el.id === selectedId);
  state.selected = at >= 0 ? at : Math.min(Math.max(state.selected, 0), book.elements.length - 1);
  recordBookChange();
  persist();
  renderAll();
}

const trackedIn = (els) => els.reduce((n, el) => n + (String(el.html || '').match(/<(ins|del)\b[^>]*\bclass="[^"]*\btc\b/g) || []).length, 0);

/**
 * Reimports a manuscript (`{ name, bytes, path? }`) into the open book.
 * `remembered`: the file is the book's remembered manuscript, so nothing is
 * asked when nothing was edited. Resolves true when the book was changed.
 */
export async function reimportFile(file, remembered = false) {
  const book = state.book;
  if (!book) {
    toast(NO_BOOK);
    return false;
  }
  if (BOOK_FILES.test(file.name)) {
    toast(NOT_A_MANUSCRIPT);
    return false;
  }
  const flagged = book.elements.some((el) => el.fromImport);
  const edited = flagged ? editedElements(book) : [];
  const keysKnown = book.elements.some((el) => el.fromImport && el.importText);
  let conv = null;
  try {
    conv = await fileToConv(file, extOf(file.name));
  } catch {
    conv = null;
  }
  if (!conv) {
    toast(`“${file.name}” couldn’t be read.`);
    return false;
  }
  conv = { ...conv, title: conv.title || book.title, author: conv.author || book.author };
  const parts = await manuscriptElementsInSteps(conv);
  const incoming = (parts?.elements || []).filter((el) => el.type !== 'toc');
  if (!parts || !incoming.length) {
    toast(NO_TEXT);
    return false;
  }
  const merged = mergeReimport(book.elements, incoming, flagged);

  if (!(remembered && !edited.length)) {
    const q = reimportQuestion({ fileName: file.name, flagged, edited, keysKnown, merged });
    if (!(await askConfirm('Reimport', q.text, { ok: q.ok, danger: edited.length > 0 }))) return false;
  }
  const replacedIds = new Set(book.elements.filter((el) => (flagged ? el.fromImport : NEVER_IMPORTED_FROM_FILE.has(el.type))).map((el) => el.id));
  const openComments = Object.values(book.comments || {}).filter((c) => c && !c.resolved && replacedIds.has(c.el));
  if (openComments.length && !Object.keys(conv.comments || {}).length) {
    if (!(await askConfirm('Reimport', commentQuestion(openComments.length, file.name), { ok: 'Reimport Anyway', danger: true }))) return false;
  }
  // The author may have switched books while a question was open.
  if (state.book !== book) return false;
  await snapshot('Before reimport', false, book);
  if (state.book !== book) return false;
  const commentsBefore = Object.keys(book.comments || {}).length;
  applyReimport(book, merged, parts, conv, file);
  if (file.path) await rememberManuscript(book.id, file.path);
  const chapters = merged.elements.filter((el) => el.type === 'chapter' && incoming.includes(el)).length;
  toast(reimportReport({
    fileName: file.name,
    chapters,
    edited: edited.length,
    matched: merged.matched,
    comments: Object.keys(book.comments || {}).length - commentsBefore,
    changes: trackedIn(incoming),
    skipped: merged.skipped,
  }), { ms: 12000 });
  return true;
}

async function readPath(path) {
  const data = await invoke('fl_read', { path, limit: MANUSCRIPT_LIMIT });
  return data instanceof Uint8Array ? data : new Uint8Array(data || []);
}

const baseName = (path) => String(path).split(/[\\/]/).pop();

/** Asks for the manuscript and reimports it; `remembered` as for `reimportFile`. */
export async function reimportPick(remembered = false) {
  if (inShell()) {
    const paths = await pickOpenPaths();
    if (!paths) return false;
    const path = paths[0];
    let bytes;
    try {
      bytes = await readPath(path);
    } catch {
      toast(unreadablePick(baseName(path)));
      return false;
    }
    return reimportFile({ name: baseName(path), bytes, path }, remembered);
  }
  const picked = await openPick({ accept: REIMPORT_TYPES.accept.join(',') });
  if (!picked || !picked.length) return false;
  return reimportFile(picked[0], remembered);
}

/** Reimport Immediately: the remembered manuscript again, or a chosen one when there is none. */
export async function reimportNow() {
  const stored = await loadReimportHandle();
  if (!stored) return reimportPick(false);
  let bytes;
  try {
    bytes = await readPath(stored.path);
  } catch {
    toast(NOT_AGAIN);
    return false;
  }
  return reimportFile({ name: baseName(stored.path), bytes, path: stored.path }, true);
}

/** The library's reimport request: local storage, read by every window. */
export const REIMPORT_NEXT = 'tessary-reimport-next';
export const REIMPORT_WAIT = 120 * 1000;
const CLICK_BOOK = 'Click the book to reimport its Word file into.';

/**
 * Takes the library's reimport request for a book when one is waiting and
 * fresh (the request names the book, or any book clicked after it); true
 * when this window should ask for the file.
 */
export function reimportClaim(bookId, now = Date.now()) {
  let req = null;
  try {
    req = JSON.parse(globalThis.localStorage?.getItem(REIMPORT_NEXT) || 'null');
  } catch {
    req = null;
  }
  if (!req || typeof req.t !== 'number' || now - req.t > REIMPORT_WAIT || now < req.t) return false;
  if (req.id && req.id !== bookId) return false;
  globalThis.localStorage.removeItem(REIMPORT_NEXT);
  return true;
}

let askTimer = 0;
/**
 * When a book comes to be shown (here or in its own window) after the
 * library asked for a reimport, asks for the file to reimport into it.
 */
export function reimportIfAsked() {
  clearTimeout(askTimer);
  askTimer = setTimeout(async () => {
    const book = state.book;
    if (!book || homeShown() || !reimportClaim(book.id)) return;
    const choice = await askChoice('Reimport', `Choose the Word file to reimport into “${book.title || 'Untitled'}”.`, [{ id: 'choose', label: 'Choose File…' }, { id: null, label: 'Cancel' }]);
    if (choice === 'choose' && state.book === book) await reimportPick(false);
  }, 400);
}

/**
 * Listens for the moments a clicked book comes to be shown: a book loaded
 * here or in a new window, or a window that already showed it brought to
 * the front. Call once, at start.
 */
export function watchReimportRequests() {
  onBookChange(() => reimportIfAsked());
  globalThis.addEventListener?.('focus', () => reimportIfAsked());
}

// In the same window the library closes over the book it opens.
function waitForLibraryToClose(started = Date.now()) {
  if (Date.now() - started > REIMPORT_WAIT) return;
  if (homeShown()) setTimeout(() => waitForLibraryToClose(started), 300);
  else reimportIfAsked();
}

/** Import › Reimport Word File… (`now` false) and Reimport Immediately (`now` true). */
export async function reimportFromMenu(now = false) {
  // Over the library the command waits for the book the author clicks.
  if (homeShown()) {
    globalThis.localStorage?.setItem(REIMPORT_NEXT, JSON.stringify({ id: '', t: Date.now() }));
    toast(CLICK_BOOK);
    waitForLibraryToClose();
    return false;
  }
  if (!state.book) {
    toast(NO_BOOK);
    return false;
  }
  try {
    await loadWordImporter();
  } catch {
    toast(noLoad());
    return false;
  }
  return now ? reimportNow() : reimportPick(false);
}
