// Manuscripts into the library: each file converted, split into elements and
// made a new book; a batch of files reported in one summary; a single file
// opened with the import check.
import { blankBook, newElement, copyrightLine, ensureBookId } from '../book/record.js';
import { TERM_DEFAULTS, guessLanguage, languageFromName, languageCode } from '../book/languages.js';
import { esc, plain } from '../book/text.js';
import { sanitizeBook } from '../book/clean.js';
import { ensureDefaults } from '../book/defaults.js';
import { editionFromName, openBookBytes } from '../book/open.js';
import { isBookFile } from '../book/package.js';
import { seamSet } from '../seam-set.js';
import { state } from '../state.js';
import { toast } from '../look/toast.js';
import { infoBox, openPick } from '../look/dialogs.js';
import { inShell, invoke } from '../desk/shell.js';
import { showBook, storeRecord } from '../desk/saving.js';
import { openNewBook } from '../library/new-book.js';
import { openHome } from '../library/home.js';
import { docxToConv, linkImportedComments, loadWordImporter } from './word.js';
import { manuscriptElementsInSteps } from './split.js';
import { titleFromFileName, seriesFromName } from './names.js';
import { showProgress, hideProgress } from './progress.js';
import { breathe } from './inert.js';
import { openImportReview } from './check.js';
import { rememberManuscript } from './remembered.js';
import { importVellum, UNREADABLE_VELLUM } from './vellum.js';
import { ProjectError, partOfProject } from './scrivener.js';
import { styleById } from '../design/styles.js';

/** Largest manuscript read: Word files with pictures are rarely near it. */
export const MANUSCRIPT_LIMIT = 512 * 1024 * 1024;
export const REVIEW_DELAY = 400;

export const UNKNOWN_KIND = 'Tessary can import Word (.docx), Vellum, EPUB, OpenDocument (.odt), RTF, Markdown, HTML and plain text files.';
const NO_TEXT = 'No text found in that file.';
const emptyFile = (name) => `“${name}” is empty: there’s nothing in it to import.`;
const unreadable = (name) => `“${name}” couldn’t be read: it may be damaged or not finished saving. Open it in the program that made it, save it again, and try once more.`;
const notAPicture = (name, ext) => `“${name}” is a picture, not a .${ext} file. To put a picture in a chapter, use the + button above the text and choose Image.`;

const DEFAULTS = {
  /**
   * The library's duplicate check for a new book: `{ keep, replace,
   * copyName }`. Until the library offers one, every import is kept as a
   * new book.
   */
  duplicateCheck: async (book) => ({ keep: true }), // eslint-disable-line no-unused-vars
  /**
   * Converters for manuscripts other than Word files (text, Markdown, HTML,
   * OpenDocument, RTF, EPUB, Vellum, Scrivener): a conversion record, or null
   * for a kind no converter reads.
   */
  convertOther: async (bytes, ext, name) => null, // eslint-disable-line no-unused-vars
};

const seams = seamSet('import seam', DEFAULTS);
/** Installs the import's seams by name. */
export const setImportSeams = seams.set;
export const resetImportSeams = seams.reset;
const installed = seams.fns;

export const extOf = (name) => (/\.([^.\\/]+)$/.exec(String(name || ''))?.[1] || '').toLowerCase();
const baseName = (path) => String(path).split(/[\\/]/).pop();

const isPicture = (b) => b.length >= 2 && ((b[0] === 0xff && b[1] === 0xd8) || (b[0] === 0x89 && b[1] === 0x50) || (b[0] === 0x47 && b[1] === 0x49));

/** A new import batch. */
export function newBatch() {
  return { done: [], ids: [], failed: [], reasons: [], notes: [], summaries: [], backup: false };
}

/**
 * The conversion record of a manuscript file (`{ name, bytes }`) by its
 * extension. Word files are read here; other kinds go to their converters.
 */
export async function fileToConv(file, ext = extOf(file.name), onStage = () => {}) {
  if (ext === 'docx') return docxToConv(file.bytes, Date.now(), onStage);
  return installed.convertOther(file.bytes, ext, file.name);
}

// ----- Building the book -----

const LEADING = new Set(['dedication', 'epigraph']);

function copyrightHTML(book) {
  const rights = (TERM_DEFAULTS[book.language] || TERM_DEFAULTS.en).rights;
  return `<p>${esc(copyrightLine(book.author))}</p><p>${esc(rights)}</p>`;
}

/**
 * A new book record from a conversion record: elements, notes, pictures,
 * names and language from the file and its text. Resolves with null when
 * the manuscript holds no text.
 */
export async function bookFromConv(conv, file, ext, now = new Date()) {
  const parts = await manuscriptElementsInSteps(conv);
  if (!parts) return null;
  const { elements, notes, headImages } = parts;
  const book = blankBook();
  delete book.cover;
  const text = elements.map((el) => plain(el.html)).join(' ');
  book.title = conv.title || titleFromFileName(file.name);
  book.language = guessLanguage(text) || languageFromName(file.name) || languageCode(conv.language) || 'en';
  const edition = editionFromName(file.name);
  if (edition) book.editionLabel = edition;
  if (conv.author) book.author = conv.author;
  Object.assign(book, { subtitle: '', seriesName: '', seriesNumber: '', publisher: '', publisherLink: '', isbn: '' });
  book.contributors = Array.isArray(conv.contributors) ? conv.contributors.map((c) => ({ name: c.name, role: c.role })) : [];
  book.numbering = { initial: 1, resetParts: false };
  const series = seriesFromName(conv.title || file.name) || seriesFromName(file.name);
  if (series) {
    book.seriesName = series.series;
    book.seriesNumber = series.number;
    if (series.title) book.title = series.title;
  }
  if (conv.cover) book.cover = conv.cover;
  book.notes = notes;
  if (Object.keys(headImages).length) book.headImages = headImages;
  book.importSource = { name: file.name, ext, at: now.toISOString() };

  const body = elements.filter((el) => el.type !== 'toc');
  let lead = 0;
  while (lead < body.length && LEADING.has(body[lead].type)) lead++;
  const own = body.findIndex((el) => el.type === 'copyright');
  const copyright = own >= 0 ? body.splice(own, 1)[0] : Object.assign(newElement('copyright', book), { title: 'Copyright', html: copyrightHTML(book) });
  if (own >= 0 && own < lead) lead--;
  book.elements = [newElement('title', book), copyright, ...body.slice(0, lead), newElement('toc', book), ...body.slice(lead)];
  if (Object.values(notes).some((n) => n.kind === 'end') && !book.elements.some((el) => el.type === 'endnotes')) {
    book.elements.push(newElement('endnotes', book));
  }
  linkImportedComments(book, conv.comments || {});
  ensureBookId(book);
  await breathe();
  sanitizeBook(book);
  ensureDefaults(book);
  return book;
}

const counted = (n, one, many) => `${n} ${n === 1 ? one : many}`;

/**
 * Makes a library book from a conversion record. Outside a batch the book
 * opens and the import check follows; in a batch it is stored and listed.
 * Returns the book, or null (the reason told or added to the batch).
 */
export async function importManuscript(conv, file, ext, batch = null) {
  const book = await bookFromConv(conv, file, ext);
  if (!book) {
    if (batch) batch.reasons.push(`${file.name}: ${NO_TEXT}`);
    else toast(NO_TEXT);
    return null;
  }
  const decision = (await installed.duplicateCheck(book)) || { keep: true };
  if (!decision.keep) return null;
  if (decision.replace) book.id = decision.replace;
  // A second copy keeps its title; the library tells it apart by its copy name.
  if (decision.copyName) book.fileName = decision.copyName;
  const chapters = book.elements.filter((el) => el.type === 'chapter').length;
  const others = book.elements.filter((el) => el.fromImport).length - chapters;
  if (batch) {
    book.savedAt = Date.now();
    if (!(await storeRecord(book))) return null;
    if (file.path) await rememberManuscript(book.id, file.path);
    batch.done.push(book.title);
    batch.ids.push(book.id);
    batch.summaries.push(`${book.title}: ${counted(chapters, 'chapter', 'chapters')}`);
    return book;
  }
  const opened = await openNewBook(book, { review: 1 });
  if (!opened) return null;
  if (file.path) await rememberManuscript(opened.id, file.path);
  toast(`Imported ${counted(chapters, 'chapter', 'chapters')} and ${counted(others, 'other element', 'other elements')} from ${file.name}`);
  // A book opened in a window of its own shows the check there.
  if (state.book && state.book.id === opened.id) setTimeout(() => openImportReview(true), REVIEW_DELAY);
  return opened;
}

/**
 * Imports one file (`{ name, bytes }`) into the library: book packages are
 * adopted, manuscripts converted. Refusals go into the batch. With `open`
 * the new book is opened and checked rather than stored as one of a batch.
 */
export async function importFile(file, batch, open = false, onStage = () => {}) {
  const ext = extOf(file.name);
  const bytes = file.bytes instanceof Uint8Array ? file.bytes : new Uint8Array(file.bytes || []);
  if (!bytes.length) {
    batch.reasons.push(emptyFile(file.name));
    return null;
  }
  if (isBookFile(file.name)) {
    try {
      const book = await openBookBytes(bytes, file.name, { fromImport: true });
      if (book) {
        batch.done.push(book.title);
        batch.ids.push(book.id);
      }
      return book;
    } catch {
      batch.reasons.push(`${file.name} couldn’t be read.`);
      return null;
    }
  }
  if (ext === 'vellum') return importVellumFile({ name: file.name, bytes }, batch, open);
  if (ext === 'scrivx') {
    batch.reasons.push(partOfProject(file.name, inShell()));
    return null;
  }
  let conv;
  try {
    conv = await fileToConv({ name: file.name, bytes }, ext, onStage);
  } catch (err) {
    batch.reasons.push(err instanceof ProjectError ? err.message : isPicture(bytes) ? notAPicture(file.name, ext || 'docx') : unreadable(file.name));
    return null;
  }
  if (!conv) {
    batch.reasons.push(UNKNOWN_KIND);
    return null;
  }
  // A zipped project is named and advised on as the project it holds.
  return importManuscript(conv, { name: file.name, path: file.path }, conv.kind || ext, open ? null : batch);
}

const capitalised = (s) => s.charAt(0).toUpperCase() + s.slice(1);

/** A book project of the other formatting program: the book made whole, reported with what didn't come over. */
async function importVellumFile(file, batch, open) {
  let made;
  try {
    made = await importVellum(file);
  } catch (err) {
    batch.reasons.push(/Vellum/.test(String(err?.message)) ? err.message : UNREADABLE_VELLUM);
    return null;
  }
  const { book, counts, notBrought, pictures, design, designName } = made;
  const decision = (await installed.duplicateCheck(book)) || { keep: true };
  if (!decision.keep) return null;
  if (decision.replace) book.id = decision.replace;
  if (decision.copyName) book.fileName = decision.copyName;
  const chapters = counts.chapter || 0;
  const others = book.elements.length - chapters;
  if (!open) {
    book.savedAt = Date.now();
    if (!(await storeRecord(book))) return null;
    batch.done.push(book.title);
    batch.ids.push(book.id);
    batch.summaries.push(`${book.title}: ${counted(chapters, 'chapter', 'chapters')}`);
    batch.notes.push(...notBrought.map((n) => `${book.title}: ${n}`));
    return book;
  }
  const opened = await openNewBook(book);
  if (!opened) return null;
  const name = styleById(design)?.name || design;
  const closest = designName.trim() ? ` (closest to Vellum’s ${capitalised(designName)})` : '';
  toast(`Imported “${book.title}” from Vellum: ${counted(chapters, 'chapter', 'chapters')}, ${counted(others, 'other element', 'other elements')}, ${counted(pictures, 'image', 'images')}. The style is set to ${name}${closest}.`, { ms: 8000 });
  if (notBrought.length) {
    // Not awaited: the import's progress line goes as the box opens.
    infoBox('Imported from Vellum', `A few things couldn’t be brought over exactly:\n\n${notBrought.map((n) => `• ${n}`).join('\n')}\n\nEverything else, including all your text, came over.`);
  }
  return opened;
}

// ----- The import driver -----

function summaryText(batch) {
  const lines = [];
  if (batch.done.length) lines.push(batch.done.map((t) => `• ${t}`).join('\n'));
  if (batch.reasons.length) lines.push('Not imported:\n' + batch.reasons.join('\n'));
  const quiet = batch.failed.filter((name) => !batch.reasons.some((r) => r.includes(name)));
  if (quiet.length) lines.push(`Not imported (unreadable, already in your Library, or cancelled): ${quiet.join(', ')}.`);
  if (batch.notes.length) {
    lines.push('A few things couldn’t be brought over exactly:\n' + batch.notes.join('\n') +
      '\nEverything else, including all your text, came over. Open a book and choose Check Import (File menu) to go through it.');
  }
  return lines.join('\n\n');
}

/**
 * Imports files (`{ name, bytes }` each; bytes, a promise of them, or a
 * function that reads them) into the
 * library and reports: one file opens as the book shown (`opening`), a batch
 * is stored and summed up. Returns the batch.
 */
export async function importIntoLibrary(files, opening = files.length === 1) {
  const batch = newBatch();
  if (files.some((f) => extOf(f.name) === 'docx')) {
    try {
      await loadWordImporter();
    } catch {
      toast(`The Word importer didn’t load. ${inShell() ? 'Quit Tessary and open it again.' : 'Check your connection and reload.'}`);
      return batch;
    }
  }
  const before = state.book;
  const single = files.length === 1 && opening;
  for (const [k, file] of files.entries()) {
    const line = files.length > 1 ? `Importing ${k + 1} of ${files.length}: ${file.name}…` : `Importing ${file.name}…`;
    const onStage = (fraction) => showProgress(line, (k + fraction) / files.length);
    onStage(0);
    await breathe();
    const reasons = batch.reasons.length;
    let made = null;
    try {
      const data = await (typeof file.bytes === 'function' ? file.bytes() : file.bytes);
      made = await importFile({ name: file.name, path: file.path, bytes: data instanceof Uint8Array ? data : new Uint8Array(data || []) }, batch, single, onStage);
    } catch {
      batch.reasons.push(unreadable(file.name));
    }
    if (single && made) {
      batch.done.push(made.title);
      batch.ids.push(made.id);
    }
    if (!made) {
      batch.failed.push(file.name);
      if (batch.reasons.length === reasons && single) batch.reasons.push(unreadable(file.name));
    }
  }
  hideProgress();
  if (single) {
    if (!batch.done.length && batch.reasons.length) await infoBox('Couldn’t Import', batch.reasons.join('\n'));
    return batch;
  }
  if (before && state.book !== before && state.book?.id !== before.id) {
    try { await showBook(before); } catch { /* the library still lists it */ }
  }
  if (batch.done.length) {
    openHome();
    markNewTiles(batch.ids);
  }
  if (files.length === 1 && batch.done.length === 1 && !batch.notes.length) {
    toast(`Added “${batch.done[0]}” to your Library. Click its cover to open it.`);
  } else if (files.length === 1 && !batch.done.length) {
    await infoBox('Couldn’t Import', batch.reasons.join('\n') || unreadable(files[0].name));
  } else {
    await infoBox(`Added ${batch.done.length} ${batch.done.length === 1 ? 'book' : 'books'} to your Library`, summaryText(batch));
  }
  return batch;
}

// The new books' tiles stand out for a moment, the first scrolled into view.
export const MARK_MS = 2600;
function markNewTiles(ids) {
  const doc = globalThis.document;
  if (!doc) return;
  requestAnimationFrame(() => {
    const tiles = ids.map((id) => doc.querySelector(`.lib-tile [data-book="${CSS.escape(id)}"]`)?.closest('.lib-tile')).filter(Boolean);
    for (const tile of tiles) {
      tile.style.outline = '3px solid var(--accent)';
      tile.style.outlineOffset = '3px';
      tile.style.borderRadius = 'var(--radius)';
    }
    tiles[0]?.scrollIntoView?.({ block: 'nearest' });
    setTimeout(() => tiles.forEach((t) => { t.style.outline = ''; t.style.outlineOffset = ''; t.style.borderRadius = ''; }), MARK_MS);
  });
}

/** Files the program was asked to open that are not books: imported, and a single one opened. */
export function openOtherFiles(files) {
  return importIntoLibrary(files, files.length === 1);
}

async function readPath(path) {
  return invoke('fl_read', { path, limit: MANUSCRIPT_LIMIT });
}

// A file named by its path, read only when its turn comes (a failed read is
// reported as unreadable).
const pathFile = (path) => ({ name: baseName(path), path, bytes: () => readPath(path) });

/** The desk's way in: paths the shell handed over that are not books. */
export function importPaths(paths) {
  return openOtherFiles((paths || []).map(pathFile));
}

const PICK_ACCEPT = '.docx,.tessary';

/**
 * The files chosen in the shell's open dialog; null when none was chosen
 * or the dialog failed (said in a toast).
 */
export async function pickOpenPaths() {
  let paths = null;
  try {
    paths = await invoke('fl_pick_open');
  } catch (err) {
    toast(String(err?.message || err));
    return null;
  }
  return paths && paths.length ? paths : null;
}

/** File › Import…: manuscripts chosen in the shell's dialog, or a file input in a browser. */
export async function openImport() {
  if (inShell()) {
    const paths = await pickOpenPaths();
    if (!paths) return null;
    return importIntoLibrary(paths.map(pathFile), paths.length === 1);
  }
  const picked = await openPick({ accept: PICK_ACCEPT, multiple: true });
  if (!picked || !picked.length) return null;
  return importIntoLibrary(picked.map((f) => ({ name: f.name, bytes: f.bytes })), picked.length === 1);
}

