// Import › Add Chapters From File…: the chapters of another manuscript go
// into the open book as one step, after the element the author is on.
import { state } from '../state.js';
import { keepBookForUndo, persist, recordBookChange, renderAll } from '../book/seams.js';
import { newElement, volIndexOf } from '../book/record.js';
import { TYPES, zoneOf } from '../book/types.js';
import { toast } from '../look/toast.js';
import { homeShown } from '../library/home.js';
import { openPick } from '../look/dialogs.js';
import { inShell, invoke } from '../desk/shell.js';
import { fileToConv, extOf, pickOpenPaths, MANUSCRIPT_LIMIT } from './manuscript.js';
import { manuscriptElementsInSteps } from './split.js';
import { loadWordImporter } from './word.js';
import { CHAPTER_FILE_EXT } from './other-formats.js';

export const NEEDS_BOOK = 'Open a book first, then add chapters to it.';
export const WRONG_KIND = 'Chapters can be added from Word (.docx), OpenDocument, RTF, Markdown, HTML or text files.';
const unreadable = (name) => `“${name}” couldn’t be read. Open it in the program that made it, save it again, and try once more.`;
const PICK_ACCEPT = ['.docx', '.odt', '.rtf', '.md', '.markdown', '.txt', '.html', '.htm'];
const NOT_CHAPTERS = new Set(['title', 'halftitle', 'copyright', 'toc']);

/**
 * Where the added elements go and the volume they join: after the selected
 * body element (after a volume's members when it is a volume), else before
 * the back matter. `after` is the element they follow, or null.
 */
export function chapterPlace(elements, selected) {
  const sel = elements[selected];
  if (sel && zoneOf(sel.type) === 'body') {
    if (sel.type === 'volume') {
      let at = selected + 1;
      while (at < elements.length && elements[at].vol === sel.id && volIndexOf(elements, at) === selected) at++;
      return { at, vol: sel.id, after: sel };
    }
    return { at: selected + 1, vol: volIndexOf(elements, selected) >= 0 ? sel.vol : null, after: sel };
  }
  const back = elements.findIndex((el) => zoneOf(el.type) === 'back');
  return { at: back < 0 ? elements.length : back, vol: null, after: null };
}

/**
 * Adds the chapters of a manuscript file (`{ name, bytes }`) to the open
 * book. Resolves with the number of elements added (0 when refused, the
 * reason told).
 */
export async function addChaptersFromFile(file) {
  const book = state.book;
  if (!book) {
    toast(NEEDS_BOOK);
    return 0;
  }
  const ext = extOf(file.name);
  if (!CHAPTER_FILE_EXT.includes(`.${ext}`)) {
    toast(WRONG_KIND);
    return 0;
  }
  let parts = null;
  try {
    if (ext === 'docx') await loadWordImporter();
    const conv = await fileToConv(file, ext);
    if (!conv) throw new Error('no converter');
    parts = await manuscriptElementsInSteps(conv);
  } catch {
    toast(unreadable(file.name));
    return 0;
  }
  if (!parts || !parts.elements.length) {
    toast('No text found in that file.');
    return 0;
  }
  let adding = parts.elements.filter((el) => zoneOf(el.type) === 'body' && el.type !== 'volume');
  if (!adding.length) adding = parts.elements.filter((el) => !NOT_CHAPTERS.has(el.type));
  if (!adding.length) {
    toast('No chapters found in that file.');
    return 0;
  }
  if (state.book !== book) return 0;
  const { at, vol, after } = chapterPlace(book.elements, state.selected);
  // These pages are the author's own from now on: a reimport of the book's
  // manuscript must not count them as its chapters and take them out.
  for (const el of adding) {
    delete el.fromImport;
    delete el.importText;
    delete el.importTitle;
    if (vol) el.vol = vol;
    else delete el.vol;
  }
  keepBookForUndo();
  book.notes = { ...(book.notes || {}), ...parts.notes };
  if (Object.keys(parts.headImages).length) book.headImages = { ...(book.headImages || {}), ...parts.headImages };
  book.elements.splice(at, 0, ...adding);
  if (Object.values(book.notes).some((n) => n.kind === 'end') && !book.elements.some((el) => el.type === 'endnotes')) {
    book.elements.push(newElement('endnotes', book));
    book.endnotesAdded = true;
  }
  state.selected = at;
  recordBookChange();
  persist();
  renderAll();
  const n = adding.length;
  const what = adding.every((el) => el.type === 'chapter') ? (n === 1 ? 'chapter' : 'chapters') : (n === 1 ? 'element' : 'elements');
  const where = after ? ` after “${after.title || TYPES[after.type]?.label || 'Untitled'}”` : '';
  toast(`Added ${n} ${what} from “${file.name}”${where}.`);
  return n;
}

/** A file chooser for the kinds chapters can be added from; `{ name, bytes }` or null. */
export async function pickChaptersFile() {
  if (inShell()) {
    const paths = await pickOpenPaths();
    if (!paths) return null;
    const name = String(paths[0]).split(/[\\/]/).pop();
    try {
      const data = await invoke('fl_read', { path: paths[0], limit: MANUSCRIPT_LIMIT });
      return { name, bytes: data instanceof Uint8Array ? data : new Uint8Array(data || []) };
    } catch {
      toast(unreadable(name));
      return null;
    }
  }
  const picked = await openPick({ accept: PICK_ACCEPT.join(',') });
  return picked?.[0] || null;
}

/** The menu's command: choose a file, then add its chapters. */
export async function addChaptersFromMenu() {
  if (!state.book || homeShown()) {
    toast(NEEDS_BOOK);
    return 0;
  }
  const file = await pickChaptersFile();
  return file ? addChaptersFromFile(file) : 0;
}
