// Generate: every file an author sends to the stores in one run. The jobs
// (one EPUB and cover picture per store, the print PDF, the Word file),
// the run one job after another, saving one file or all as a zip, the
// generation preferences, and the batch run over library books.
import JSZip from '../vendor/jszip.js';
import { PLATFORMS } from '../book/types.js';
import { isImageDataURL } from '../book/sanitize.js';
import { editionKind } from '../book/record.js';
import { plural, slug } from '../book/text.js';
import { localGet, localSet } from '../book/store.js';
import { currentBook, linkedHTML, persist, profileOf } from '../book/seams.js';
import { printJob } from '../print/print-job.js';
import { trimOf, trimText } from '../print/trims.js';
import { printPrefs } from '../print/settings.js';
import { buildDocx } from '../docx/export.js';
import { buildEpub, GEN_PREF_KEY, prepareEbookPictures } from './epub.js';
import { drawsInWorkers, toJPEGInTurn } from './shrink-pool.js';
import { tolinoCoverJPEG } from './tolino.js';
import { giveWay } from './yielding.js';

/** The generation preferences' defaults; they apply to all books. */
export const GEN_DEFAULTS = Object.freeze({ kindleImages: 'high', genericFormat: 'epub3', subtitleFolder: true, appendDate: false });

/** The stores in the order the pick step lists them; any other store follows. */
export const PICK_ORDER = Object.freeze(['kindle', 'kobo', 'apple', 'google', 'nook', 'ream', 'direct', 'generic']);

export const RESTART_HINT = 'Quit Tessary and open it again.';
export const NO_COVER_TIP = 'Tip: this book has no cover yet. Add one in Title Info ▸ Ebook Cover so stores show it.';
export const BUILD_HINT = 'Building your files. The print edition takes longest.';
const ONE_ERROR_TAIL = '. Try again. If it keeps happening, check the pictures and fonts in this book.';
const BATCH_ERROR_TAIL = '. Open the book and generate it on its own to see more.';

/** The generation preferences: the stored ones over `GEN_DEFAULTS`. */
export function genPrefs() {
  let stored = {};
  try {
    stored = JSON.parse(localGet(GEN_PREF_KEY) || '{}');
  } catch {
    stored = {};
  }
  return { ...GEN_DEFAULTS, ...(stored && typeof stored === 'object' && !Array.isArray(stored) ? stored : {}) };
}

/** Stores changed preferences; values back at their defaults are left out. */
export function setGenPrefs(patch) {
  const next = { ...genPrefs(), ...patch };
  const kept = Object.fromEntries(Object.entries(next).filter(([k, v]) => GEN_DEFAULTS[k] !== v));
  localSet(GEN_PREF_KEY, JSON.stringify(kept));
  return next;
}

/** The local date as YYYY-MM-DD. */
export function localDate(date = new Date()) {
  const p = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${p(date.getMonth() + 1)}-${p(date.getDate())}`;
}

/** The stamp file names get: "-" and the local date when the preference asks for it, else "". */
export function genStamp(prefs = genPrefs(), date = new Date()) {
  return prefs.appendDate ? `-${localDate(date)}` : '';
}

/** Names joined for reading: "A", "A & B", "A, B & C"; "None" when empty. */
export function joinNames(names) {
  if (!names.length) return 'None';
  if (names.length === 1) return names[0];
  return `${names.slice(0, -1).join(', ')} & ${names[names.length - 1]}`;
}

/** The summary of what a choice makes: the store labels, then "Word" when the Word file is wanted. */
export function genForText(state) {
  const names = (state.platforms || []).filter((s) => Object.hasOwn(PLATFORMS, s)).map((s) => PLATFORMS[s].label);
  if (state.docx) names.push('Word');
  return joinNames(names);
}

/** The stores in pick order: the usual ones, then any other (tolino). */
export function pickStores() {
  return [...PICK_ORDER, ...Object.keys(PLATFORMS).filter((s) => !PICK_ORDER.includes(s))];
}

/** The label of a store's ebook job. */
export function ebookLabel(store, prefs = genPrefs()) {
  const label = `${PLATFORMS[store].label} ebook`;
  if (store === 'kobo') return `${label} (kepub)`;
  if (store === 'generic' && prefs.genericFormat === 'epub2') return `${label} (EPUB 2)`;
  return label;
}

/** What jobs are made with; tests and the benchmark give their own. */
export const JOB_MAKERS = Object.freeze({
  epub: (book, store, prefs, run = {}) => buildEpub(book, store, { prefs, archiveDate: run.date, save: run.save, pagesDone: run.pagesDone }),
  // Saves a book the run's ebooks changed (a new identifier), once the run is over.
  saveChanged: (book) => {
    if (book === currentBook()) persist();
  },
  // Sizes an EPUB's pictures ahead, in workers, while earlier jobs run.
  prepareEpub: (book, store, prefs) => prepareEbookPictures(book, store, { prefs }),
  // The cover picture, drawn beside the page where workers draw; tolino's
  // from `plain` (a promise of the others' cover picture) unless too big.
  cover: async (book, store, plain = null) => {
    const src = book.cover.trim();
    const first = plain ? new Uint8Array(await (await plain).arrayBuffer()) : null;
    const bytes = store === 'tolino' ? await tolinoCoverJPEG(src, undefined, first) : await toJPEGInTurn(src);
    return new Blob([bytes], { type: 'image/jpeg' });
  },
  // Whether cover pictures are drawn ahead, in workers, while earlier jobs run.
  coverAhead: () => drawsInWorkers(),
  print: (book, base, stamp) => printJob(book, base, stamp),
  docx: (book) => buildDocx({ book }),
});

const job = (label, file, folder, make) => ({ label, file, folder, make, state: 'wait', blob: null, error: '' });

// A job's work, made once however often it is asked for: before its turn, then in it.
const madeOnce = (make) => {
  let made = null;
  return () => (made ||= make());
};

// Begins a job's work before its turn, unless its turn has come or the run is stopping.
const beginEarly = (j) => {
  if (j.state === 'wait' && !j.stopping?.()) j.make().catch(() => {});
};

/**
 * The jobs of a run, in order: the print edition first when wanted, then
 * each chosen store's ebook followed by its cover picture (when the book
 * has a cover), then the Word document when wanted. `base` is the file
 * names' stem, `stamp` the date stamp ("" or "-YYYY-MM-DD").
 */
export function genJobs(stores, print, docx, base, stamp, book = currentBook(), { makers = JOB_MAKERS, prefs = genPrefs() } = {}) {
  const jobs = [];
  if (print) {
    const p = makers.print(book, base, stamp);
    jobs.push({ ...job(p.label, p.file, p.folder, (hint) => p.make(hint)), source: p });
  }
  // The ebooks of a run share the date of the files in their archives. A
  // change they make to the book is saved once the run is over: a save of
  // a large book amid the jobs would hold up the next one.
  const run = { date: new Date(), changed: false };
  run.save = () => {
    run.changed = true;
  };
  const saveChanged = () => {
    if (!run.changed) return;
    run.changed = false;
    makers.saveChanged?.(book);
  };
  const cover = isImageDataURL(String(book?.cover ?? '').trim());
  // Every store but tolino takes the same cover picture, drawn once per
  // run; tolino's starts from it.
  const covers = new Map();
  const coverOf = (store) => {
    const kind = store === 'tolino' ? 'tolino' : 'jpeg';
    // (Any other store's cover stands for all of theirs.)
    if (!covers.has(kind)) covers.set(kind, kind === 'tolino' ? makers.cover(book, store, coverOf('kindle')) : makers.cover(book, store));
    return covers.get(kind);
  };
  // An ebook may begin before its turn, once the one before it has built
  // its pages: that one then mostly waits for the workers (its fonts,
  // pictures and archive), and the page builds the next store's pages
  // meanwhile. Its row shows it at work in its turn, as before.
  const ebooks = [];
  const beginAfter = (k) => () => {
    if (ebooks[k + 1]) beginEarly(ebooks[k + 1]);
  };
  for (const store of stores || []) {
    if (!Object.hasOwn(PLATFORMS, store)) continue;
    const { tag, label } = PLATFORMS[store];
    const pagesDone = beginAfter(ebooks.length);
    const ebook = job(ebookLabel(store, prefs), `${base}-${tag}${stamp}${store === 'kobo' ? '.kepub' : ''}.epub`, tag,
      madeOnce(() => makers.epub(book, store, prefs, { ...run, pagesDone })));
    ebooks.push(ebook);
    if (makers.prepareEpub) ebook.prepare = () => makers.prepareEpub(book, store, prefs);
    ebook.after = saveChanged;
    jobs.push(ebook);
    if (cover) {
      const picture = job(`${label} cover image`, `${base}-${tag}${stamp}.jpg`, tag, () => coverOf(store));
      // A head start: its turn meets the same drawing.
      picture.prepare = () => {
        if (makers.coverAhead?.()) coverOf(store).catch(() => {});
      };
      jobs.push(picture);
    }
  }
  if (docx) {
    const word = job('Word document', `${base}${stamp}.docx`, 'Word', madeOnce(() => makers.docx(book)));
    // A head start: the package's text is written on the page in a moment,
    // and zipped in a worker while the jobs before it run. Not once the
    // run is over or cancelled.
    word.prepare = () => {
      setTimeout(() => beginEarly(word), 0);
    };
    jobs.push(word);
  }
  return jobs;
}

/** A file size for the job list: MB with one decimal above 1,048,576 bytes, else KB (at least 1). */
export function sizeText(bytes) {
  if (bytes > 1048576) return `${(bytes / 1048576).toFixed(1)} MB`;
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}

/** The words of a failed job. */
export function jobErrorText(error, batch = false) {
  const message = String(error?.message || (typeof error === 'string' ? error : '') || 'unknown problem');
  return `Couldn’t build this file: ${message}${batch ? BATCH_ERROR_TAIL : ONE_ERROR_TAIL}`;
}

/**
 * Runs jobs one after another. Before each, `onChange` redraws the list
 * and the page gets a moment to show it. A job that fails fails alone (its
 * `error` says why) and the run goes on; once `cancelled()` is true the
 * jobs not yet started are marked "cancelled". Each job's `make` gets a
 * `hint` function for its progress. Resolves with the jobs.
 */
export async function runJobs(jobs, { onChange = () => {}, onHint = () => {}, cancelled = () => false, batch = false, pause = giveWay } = {}) {
  // Jobs that begin before their turn ask first whether the run is stopping.
  for (const j of jobs) j.stopping = cancelled;
  // What later jobs can start on beside the first (the ebooks' pictures,
  // drawn in workers while the print edition is laid out); not for a batch
  // of books, whose pictures would not all stay at hand.
  if (!batch) {
    for (const j of jobs) {
      try {
        if (j.state === 'wait' && typeof j.prepare === 'function') j.prepare();
      } catch {
        // Only a head start: the job does the work itself.
      }
    }
  }
  for (const j of jobs) {
    if (cancelled()) {
      j.state = 'cancelled';
      continue;
    }
    if (j.state === 'error') continue;
    j.state = 'work';
    onChange(j);
    await pause();
    try {
      const blob = await j.make((text) => onHint(j, text));
      if (!blob || typeof blob.size !== 'number') throw new Error('nothing was made');
      j.blob = blob;
      j.state = 'done';
    } catch (error) {
      j.state = 'error';
      j.error = jobErrorText(error, batch);
    }
    onChange(j);
  }
  // What jobs leave until every one is over, cancelled or failed ones too
  // (the book they changed is saved).
  for (const j of jobs) {
    try {
      if (typeof j.after === 'function') j.after();
    } catch {
      // The book is saved with its next change.
    }
  }
  return jobs;
}

/** How a run ended: the title and the hint. */
export function runEnd(jobs, batch = false, updated = 0) {
  const done = jobs.filter((j) => j.state === 'done').length;
  const title = done === jobs.length && done > 0 ? 'Your files are ready' : done ? 'Some files are ready' : 'Nothing could be built';
  let hint = done
    ? (batch ? 'Save each file, or save them all as one .zip with a folder for each book and store.' : 'Save each file, or save them all at once as a .zip with a folder for each store.')
    : 'See the messages below.';
  if (batch && updated) hint += ` Brought the back matter up to date in ${plural(updated, 'book')}.`;
  return { title, hint, done, zip: done >= 2 };
}

// Characters no folder name on any system may hold, runs of them as one "-".
const FORBIDDEN = /[/\\:*?"<>|\u0000-\u001f]+/g;

/**
 * A folder name for the zip from a title: forbidden characters as "-",
 * trimmed, at most 80 characters; leading and trailing dots go, so "."
 * and ".." never name a folder and no entry climbs out of the zip;
 * `fallback` when nothing is left.
 */
export function folderName(text, fallback = 'Book') {
  const name = String(text ?? '').replace(FORBIDDEN, '-').trim().slice(0, 80).trim()
    // "." and ".." climb out of the zip; leading dots hide a folder, trailing ones vanish on Windows.
    .replace(/^[.\s]+|[.\s]+$/g, '');
  // A name of marks only ("-", "..-..") names nothing.
  return /[\p{L}\p{N}]/u.test(name) ? name : fallback;
}

/** The top folder of the zip of one book: its title, and " - " and the subtitle when the preference asks for it. */
export function bookFolder(book, prefs = genPrefs()) {
  const title = String(book?.title ?? '').trim();
  const subtitle = String(book?.subtitle ?? '').trim();
  return folderName(prefs.subtitleFolder && subtitle ? `${title} - ${subtitle}` : title);
}

/**
 * The zip of every file made: `top/folder/file` for each done job (a
 * batch job's folder is the pair [book folder, store folder]). Resolves to
 * a Blob.
 */
export async function zipJobs(jobs, top = '') {
  const zip = new JSZip();
  const used = new Set();
  for (const j of jobs) {
    if (j.state !== 'done' || !j.blob) continue;
    const folders = (Array.isArray(j.folder) ? j.folder : [j.folder]).map((f) => folderName(f, 'Files'));
    let path = [...(top ? [folderName(top)] : []), ...folders, folderName(j.file, 'file')].join('/');
    // Two files of one name in one folder would overwrite each other.
    for (let n = 2; used.has(path); n++) path = path.replace(/(\.[^./]*)?$/, (ext) => ` ${n}${ext || ''}`);
    used.add(path);
    zip.file(path, await j.blob.arrayBuffer(), { binary: true });
  }
  const bytes = await zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE', compressionOptions: { level: 6 } });
  return new Blob([bytes], { type: 'application/zip' });
}

/** The dialog's starting choice for a book: its stores, print (on for a print edition) and Word. */
export function genStateOf(book) {
  return {
    platforms: (Array.isArray(book?.platforms) ? book.platforms : []).filter((s) => Object.hasOwn(PLATFORMS, s)),
    print: typeof book?.printEnabled === 'boolean' ? book.printEnabled : editionKind(book) === 'print',
    docx: book?.docxEnabled === true,
  };
}

/** The trim size's words of a book's print settings. */
export function trimWords(book) {
  return trimText(trimOf(printPrefs(book).trim));
}

/** The tracked changes still in a book: distinct change ids. */
export function trackedChangeCount(book) {
  const ids = new Set();
  let loose = 0;
  for (const el of book?.elements || []) {
    for (const m of String(el?.html ?? '').matchAll(/<(?:ins|del)\b[^>]*>/g)) {
      if (!/\bclass="[^"]*\btc\b/.test(m[0])) continue;
      const id = /\bdata-tc="([^"]*)"/.exec(m[0]);
      if (id) ids.add(id[1]);
      else loose++;
    }
  }
  return ids.size + loose;
}

/** The question asked when tracked changes remain. */
export function trackedQuestion(n) {
  return `${plural(n, 'tracked change')} ${n === 1 ? 'still needs' : 'still need'} reviewing. Generated books read as if every change were accepted. Generate anyway?`;
}

/**
 * Brings the pages linked to the book's author profile up to date.
 * Returns how many changed.
 */
export function refreshLinkedPages(book) {
  const profile = profileOf(book);
  if (!profile) return 0;
  let changed = 0;
  for (const el of book.elements || []) {
    if (!el?.linked) continue;
    const html = linkedHTML(el, profile);
    if (html && html !== el.html) {
      el.html = html;
      changed++;
    }
  }
  return changed;
}

// ——— The batch run over library books ———

/** The text of a book's edition in the batch names: its label, else "Paperback" or "Ebook". */
function editionText(book) {
  const label = String(book?.editionLabel ?? '').trim();
  return label || (editionKind(book) === 'print' ? 'Paperback' : 'Ebook');
}

/**
 * The names of the books of a batch run, in order: the title (or
 * "Untitled"), with the edition in parentheses when another chosen book
 * has the same title; a name used already gets " 2", " 3", ….
 */
export function batchNames(books) {
  const titleOf = (b) => String(b?.title ?? '').trim() || 'Untitled';
  const count = new Map();
  for (const b of books) count.set(titleOf(b).toLowerCase(), (count.get(titleOf(b).toLowerCase()) || 0) + 1);
  const used = new Set();
  return books.map((b) => {
    const title = titleOf(b);
    let name = count.get(title.toLowerCase()) > 1 ? `${title} (${editionText(b)})` : title;
    if (used.has(name.toLowerCase())) {
      let n = 2;
      while (used.has(`${name} ${n}`.toLowerCase())) n++;
      name = `${name} ${n}`;
    }
    used.add(name.toLowerCase());
    return name;
  });
}

/** The words of the batch question. */
export function batchQuestion(count, leftOut = []) {
  let text = `Generate ${plural(count, 'book')}. The ebooks are made for each book’s own stores, after its Also By, author pages and reused elements are brought up to date.`;
  if (leftOut.length) {
    text += ` Left out, because ${leftOut.length === 1 ? 'it is' : 'they are'} open in another window: ${leftOut.map((t) => `“${t}”`).join(', ')}.`;
  }
  return text;
}

/** The refusal when every chosen book is open in another window. */
export function allOpenElsewhereText(count) {
  const one = count === 1;
  return `${one ? 'That book is' : 'Those books are'} open in ${one ? 'its own window' : 'their own windows'}. Generate from there, or close ${one ? 'it' : 'them'} first.`;
}

export const BATCH_ANSWERS = Object.freeze([
  { id: 'all', label: 'Ebooks and paperback PDFs' },
  { id: 'ebooks', label: 'Ebooks only' },
  { id: 'own', label: 'As each book is set up in its own Generate window' },
]);

/**
 * The jobs of a batch run: for each book (read by `read(id)`, a completed
 * record or null), its jobs by the answer, each job's folder the pair
 * (book folder, store folder) and each job made with that book as the
 * current one through `withBook(book, fn)`. Books that can't be read or
 * have nothing to make get a failed row of their own.
 */
export async function batchJobs(ids, answer, {
  read, withBook, save = async () => {}, refresh = refreshLinkedPages, makers = JOB_MAKERS, prefs = genPrefs(), now = new Date(),
} = {}) {
  const stamp = genStamp(prefs, now);
  const records = [];
  for (const id of ids) {
    let book = null;
    try {
      book = await read(id);
    } catch {
      book = null;
    }
    records.push({ id, book });
  }
  const names = batchNames(records.filter((r) => r.book).map((r) => r.book));
  const jobs = [];
  let updated = 0;
  let k = 0;
  for (const { book } of records) {
    if (!book) {
      jobs.push({ ...job('Book', '', '', null), state: 'error', error: 'This book couldn’t be read from the Library.', book: 'Book' });
      continue;
    }
    const name = names[k++];
    if ((await withBook(book, async () => refresh(book))) > 0) {
      updated++;
      await save(book);
    }
    const state = genStateOf(book);
    const print = answer === 'all' ? true : answer === 'ebooks' ? false : state.print;
    const docx = answer === 'own' && state.docx;
    // Labels read the book's own print settings and units: made with the book current.
    const own = await withBook(book, async () => genJobs(state.platforms, print, docx, slug(name), stamp, book, { makers, prefs }));
    if (!own.length) {
      jobs.push({ ...job('Nothing to generate', '', '', null), state: 'error', error: 'Choose its stores and formats in the book’s own Generate window first.', book: name });
      continue;
    }
    const folder = String(name).replace(FORBIDDEN, '-').trim();
    // The jobs themselves, not copies: an ebook begun before its turn reads
    // the state the run gives its job, and begins with its book current.
    for (const j of own) {
      const make = j.make;
      jobs.push(Object.assign(j, { folder: [folder, j.folder], book: name, make: (hint) => withBook(book, () => make(hint)) }));
    }
  }
  return { jobs, updated, stamp };
}
