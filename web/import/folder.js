// File › Open Folder… and the library's "A Folder of Books…": every book,
// manuscript and project in a folder comes into the library in one import
// batch. On the desktop the shell lists the folder (a project folder is one
// item, hidden files, "~$" lock files and backups are left out); in a
// browser the page lists the folder the author chose by the same rules.
// Notes kept beside the books stay out: see `isNote`.
import JSZip from '../vendor/jszip.js';
import { toast } from '../look/toast.js';
import { folderPick } from '../look/dialogs.js';
import { inShell, invoke } from '../desk/shell.js';
import { importIntoLibrary, MANUSCRIPT_LIMIT } from './manuscript.js';

/** What the listing takes, as the shell's folder listing does. */
export const LISTED = new Set(['vellum', 'scriv', 'tessary', 'epub', 'docx', 'odt', 'rtf', 'md', 'markdown', 'txt', 'text', 'html', 'htm', 'xhtml']);
const PROJECT = new Set(['scriv', 'vellum']);
/** The kinds of file a note can be; book files, EPUBs and projects are always books. */
const MANUSCRIPT = new Set(['docx', 'odt', 'rtf', 'md', 'markdown', 'txt', 'text', 'html', 'htm', 'xhtml']);
const PLAIN = new Set(['md', 'markdown', 'txt', 'text', 'html', 'htm', 'xhtml']);
/** Folders below the chosen one that are walked, and the most items listed. */
export const MAX_DEPTH = 6;
export const MAX_ITEMS = 2000;
/**
 * A plain text, Markdown or HTML file smaller than this (about 600 words) is
 * a note, not a book.
 */
export const NOTE_BYTES = 4096;
const NOTE_WORDS = new Set(['note', 'notes', 'outline', 'outlines', 'research', 'synopsis', 'synopses', 'idea', 'ideas', 'todo',
  'brainstorm', 'brainstorming', 'scraps', 'worldbuilding', 'readme', 'changelog', 'license', 'licence']);

export const NO_BOOKS_HINT = 'Tessary looks for Tessary books and Word, Vellum, Scrivener, EPUB, OpenDocument, RTF, Markdown, HTML and text files.';

const extOf = (name) => (/\.([^.\\/]+)$/.exec(String(name || ''))?.[1] || '').toLowerCase();
const leftOut = (name) => !name || name.startsWith('.') || name.startsWith('~$') || name === '__MACOSX' || name === 'Tessary Backups';
const wordsOf = (name) => String(name).toLowerCase().split(/[^\p{L}\p{N}]+/u).filter(Boolean);

/**
 * Whether a listed item (`rel`, `size`) is a note rather than a book: a
 * manuscript file inside a folder named like Notes or Research, one whose
 * name ends in such a word ("Book 2 outline.md", "README.txt"), or a plain
 * text, Markdown or HTML file too short to be a book. Book files, EPUBs and
 * projects are always books.
 */
export function isNote({ rel, size }) {
  const parts = String(rel).split('/');
  const name = parts.pop();
  const ext = extOf(name);
  if (!MANUSCRIPT.has(ext)) return false;
  if (parts.some((folder) => NOTE_WORDS.has(wordsOf(folder).join('')))) return true;
  const words = wordsOf(name.slice(0, -(ext.length + 1)));
  if (words.length && NOTE_WORDS.has(words[words.length - 1])) return true;
  return PLAIN.has(ext) && Number(size) < NOTE_BYTES;
}

/** A listing's items split into the books to import and the notes left out. */
export function booksOfListing(listing) {
  const books = [];
  const notes = [];
  for (const item of listing?.files || []) (isNote(item) ? notes : books).push(item);
  return { books, notes };
}

/**
 * Lists the files of a folder chosen in a browser (each `{ path, size }`,
 * the path starting with the chosen folder's name, as `webkitRelativePath`
 * does) by the shell's rules: `{ name, files: [{ rel, size, parts }],
 * other }`, where `parts` are the entries an item is read from (a project
 * folder is one item made of its files). A chosen folder that is itself a
 * project is that one item.
 */
export function listFolderFiles(entries) {
  const list = [...(entries || [])];
  const name = String(list[0]?.path || '').split('/')[0] || '';
  const items = new Map();
  const tooDeep = new Set();
  let other = 0;
  // `drop`: how many leading parts of an entry's path name the project folder.
  const add = (rel, entry, drop = 0) => {
    if (!items.has(rel)) items.set(rel, { rel, size: 0, parts: [], ...(drop ? { folder: drop } : {}) });
    const item = items.get(rel);
    item.size += Number(entry.size) || 0;
    item.parts.push(entry);
  };
  if (PROJECT.has(extOf(name))) {
    for (const entry of list) add(name, entry, 1);
    return { name, files: [...items.values()], other };
  }
  for (const entry of list) {
    const parts = String(entry.path).split('/').slice(1);
    if (!parts.length) continue;
    // Down the entry's folders as the shell walks them: a left-out name ends
    // it, a project folder is one item, a folder below level 6 is not walked.
    let placed = false;
    for (let i = 0; i < parts.length - 1 && !placed; i++) {
      placed = true;
      if (leftOut(parts[i])) break;
      if (PROJECT.has(extOf(parts[i]))) add(parts.slice(0, i + 1).join('/'), entry, i + 2);
      else if (i + 1 > MAX_DEPTH) tooDeep.add(parts.slice(0, i + 1).join('/'));
      else placed = false;
    }
    if (placed) continue;
    const file = parts[parts.length - 1];
    if (leftOut(file)) continue;
    if (LISTED.has(extOf(file))) add(parts.join('/'), entry);
    else other++;
  }
  const files = [...items.values()].sort((a, b) => compareBytes(a.rel, b.rel));
  other += tooDeep.size + Math.max(0, files.length - MAX_ITEMS);
  return { name, files: files.slice(0, MAX_ITEMS), other };
}

const UTF8 = new TextEncoder();

// Orders names by their UTF-8 bytes, as the shell sorts its listing.
function compareBytes(a, b) {
  const x = UTF8.encode(a);
  const y = UTF8.encode(b);
  for (let i = 0; i < Math.min(x.length, y.length); i++) if (x[i] !== y[i]) return x[i] - y[i];
  return x.length - y.length;
}

const baseName = (rel) => String(rel).split('/').pop();

// A project folder's files as one archive, as the shell reads a folder.
async function zipOf(item) {
  const zip = new JSZip();
  for (const entry of item.parts) zip.file(String(entry.path).split('/').slice(item.folder).join('/'), await entry.read());
  return zip.generateAsync({ type: 'uint8array', compression: 'STORE' });
}

/** The import files of a browser listing: the files of a project folder go in one archive. */
export function filesOfBrowserListing(items) {
  return items.map((item) => ({
    name: baseName(item.rel),
    bytes: item.folder ? () => zipOf(item) : () => item.parts[0].read(),
  }));
}

function namesOf(items, most = 5) {
  const rels = items.map((i) => i.rel);
  return rels.length > most ? `${rels.slice(0, most).join(', ')} and ${rels.length - most} more` : rels.join(', ');
}

/** What is said when a folder holds nothing to import. */
export function noBooksText(name, notes = []) {
  const left = notes.length ? ` It left out ${notes.length === 1 ? '1 note' : `${notes.length} notes`}: ${namesOf(notes)}.` : '';
  return `There are no books in “${name}”. ${NO_BOOKS_HINT}${left}`;
}

/**
 * Imports the books of a listing into the library (`files` made by
 * `toFiles`); says plainly when there are none. Resolves with the batch, or
 * null when nothing was imported.
 */
export async function importListing(listing, toFiles) {
  if (!listing) return null;
  const { books, notes } = booksOfListing(listing);
  if (!books.length) {
    toast(noBooksText(listing.name, notes), { ms: 9000 });
    return null;
  }
  const batch = await importIntoLibrary(toFiles(books), false);
  if (notes.length) toast(`Left out ${notes.length === 1 ? '1 note' : `${notes.length} notes`}: ${namesOf(notes)}.`, { ms: 8000 });
  return batch;
}

/** The desktop's folder dialog and its listing (`fl_pick_folder`); null when cancelled or refused (said in a toast). */
export async function pickFolderListing() {
  try {
    return await invoke('fl_pick_folder');
  } catch (err) {
    toast(String(err?.message || err));
    return null;
  }
}

/** File › Open Folder…: the folder dialog, then every book in the folder into the library. */
export async function openFolderOfBooks() {
  if (inShell()) {
    const listing = await pickFolderListing();
    if (!listing) return null;
    if (PROJECT.has(extOf(listing.name))) {
      toast(`Choose the folder that holds “${listing.name}”, not the project itself.`);
      return null;
    }
    return importListing(listing, (items) => items.map((f) => ({
      name: baseName(f.rel),
      path: f.path,
      bytes: () => invoke('fl_read', { path: f.path, limit: MANUSCRIPT_LIMIT }),
    })));
  }
  const picked = await folderPick();
  if (!picked) return null;
  const listing = listFolderFiles(picked.map((f) => ({
    path: f.webkitRelativePath || f.name, size: f.size, read: async () => new Uint8Array(await f.arrayBuffer()),
  })));
  return importListing(listing, filesOfBrowserListing);
}
