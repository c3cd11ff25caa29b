// The Generate dialog and the build list: the summary of what will be
// made and the pick step, then one row per job while the files are made,
// with a Save button each and "Save All as .zip".
import JSZip from '../vendor/jszip.js';
import { PLATFORMS } from '../book/types.js';
import { isImageDataURL } from '../book/sanitize.js';
import { esc, slug } from '../book/text.js';
import { currentBook, keepBookForUndo, persist, recordBookChange } from '../book/seams.js';
import { askConfirm } from '../look/dialogs.js';
import { toast } from '../look/toast.js';
import { deskOfferFile } from '../desk/files.js';
import { inShell } from '../desk/shell.js';
import { warmPrint } from '../print/print-ready.js';
import { prepareEbookPictures } from './epub.js';
import {
  BUILD_HINT, GEN_DEFAULTS, NO_COVER_TIP, RESTART_HINT, bookFolder, genForText, genJobs, genPrefs, genStamp, genStateOf,
  localDate, pickStores, refreshLinkedPages, runEnd, runJobs, setGenPrefs, sizeText, trackedChangeCount, trackedQuestion,
  trimWords, zipJobs,
} from './generate.js';

/**
 * Offers one file for saving: the save dialog in the desktop program (the
 * book's last export folder first), a download in a browser. Resolves
 * with whether it was saved (a download counts as saved).
 */
export async function offerFile(name, data) {
  const path = await deskOfferFile(name, data);
  return inShell() ? Boolean(path) : true;
}

const GEN_CSS = `
.gen-dialog { width: min(560px, calc(100vw - 48px)); max-height: calc(100vh - 48px); display: flex; flex-direction: column; }
.gen-dialog .gen-scroll { overflow: auto; min-height: 0; }
.gen-book { display: flex; gap: 14px; align-items: center; margin: 0 0 14px; }
.gen-cover { width: 54px; height: 80px; object-fit: cover; border-radius: 3px; box-shadow: 0 1px 4px rgba(0,0,0,0.25); flex-shrink: 0; }
.gen-nocover { width: 54px; height: 80px; border-radius: 3px; border: 1px solid var(--line); background: #f3f1ec; flex-shrink: 0;
  display: flex; align-items: center; justify-content: center; font: 600 11px/1.2 Georgia, serif; text-align: center; padding: 4px; overflow: hidden; color: var(--muted); }
.gen-book-title { font-weight: 600; font-size: 16px; }
.gen-book-author { color: var(--muted); font-size: 14px; }
.gen-for { display: flex; align-items: baseline; gap: 10px; padding: 10px 12px; border: 1px solid var(--line); border-radius: var(--radius); background: #faf9f6; }
.gen-for-label { color: var(--muted); font-size: 13px; }
.gen-for-text { flex: 1; min-width: 0; }
.gen-option { display: flex; gap: 10px; align-items: flex-start; margin: 10px 2px 0; cursor: pointer; }
.gen-option input { margin-top: 3px; }
.gen-option small { display: block; color: var(--muted); font-size: 13px; line-height: 1.35; }
.gen-option.gen-sub { margin-left: 26px; }
.gen-picks { columns: 2; column-gap: 16px; margin: 6px 0 4px; }
.gen-picks .gen-option { break-inside: avoid; margin-top: 8px; }
.gen-rule { border: 0; border-top: 1px solid var(--line); margin: 12px 0 4px; }
.gen-left { margin-right: auto; }
.gen-hint { color: #3a3e45; margin: 0 0 10px; line-height: 1.45; }
.gen-progress { display: flex; align-items: center; gap: 10px; margin: 0 0 8px; font-size: 13px; color: var(--muted); }
.gen-progress[hidden], .gen-now[hidden] { display: none; }
.gen-progress progress { flex: 1; height: 6px; accent-color: var(--accent); }
.gen-now { font-size: 13px; color: var(--muted); min-height: 1.3em; margin: 0 0 6px; }
.gen-jobs { list-style: none; margin: 0; padding: 0; border: 1px solid var(--line); border-radius: var(--radius); }
.gen-job { display: grid; grid-template-columns: 22px 1fr auto auto; gap: 4px 10px; align-items: center; padding: 8px 12px; border-top: 1px solid var(--line); }
.gen-job:first-child { border-top: 0; }
.gen-mark { text-align: center; font-size: 15px; color: var(--muted); }
.gen-job[data-state=done] .gen-mark { color: #3d7a4a; }
.gen-job[data-state=error] .gen-mark { color: var(--danger); }
.gen-spin { display: inline-block; width: 12px; height: 12px; border: 2px solid #c9d6d4; border-top-color: var(--accent); border-radius: 50%; animation: gen-spin 0.8s linear infinite; }
@keyframes gen-spin { to { transform: rotate(360deg); } }
.gen-what { min-width: 0; }
.gen-label { display: block; }
.gen-file { display: block; font-size: 12.5px; color: var(--muted); overflow-wrap: anywhere; }
.gen-size { font-size: 13px; color: var(--muted); white-space: nowrap; }
.gen-job button { padding: 3px 12px; }
.gen-error, .gen-warn { grid-column: 2 / 5; font-size: 13px; line-height: 1.4; }
.gen-error { color: var(--danger); }
.gen-warn { color: #8a5a12; }
.gen-book-name { grid-column: 2 / 5; font-size: 12px; color: var(--muted); text-transform: uppercase; letter-spacing: 0.04em; }
`;

function ensureCSS() {
  if (document.getElementById('generate-look')) return;
  const style = document.createElement('style');
  style.id = 'generate-look';
  style.textContent = GEN_CSS;
  document.head.append(style);
}

// A box over the page in the look of the page's dialogs: Tab stays inside,
// Escape calls `onEscape`. Returns {shade, box, close}.
function openBox(title, onEscape) {
  ensureCSS();
  const before = document.activeElement;
  const shade = document.createElement('div');
  shade.className = 'dialog-shade';
  const box = document.createElement('div');
  box.className = 'dialog gen-dialog';
  box.setAttribute('role', 'dialog');
  box.setAttribute('aria-modal', 'true');
  box.setAttribute('aria-labelledby', 'gen-title');
  box.innerHTML = `<h2 id="gen-title">${esc(title)}</h2><div class="gen-scroll"></div><div class="dialog-buttons"></div>`;
  shade.append(box);
  document.body.append(shade);
  const onKey = (e) => {
    // A dialog opened over this one (a question, a notice) takes the keys.
    const shades = document.querySelectorAll('.dialog-shade');
    if (shades[shades.length - 1] !== shade) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      onEscape();
    } else if (e.key === 'Tab') {
      const stops = [...box.querySelectorAll('input:not(:disabled), button:not(:disabled)')];
      if (!stops.length) return;
      const at = stops.indexOf(document.activeElement);
      const next = e.shiftKey ? (at <= 0 ? stops.length - 1 : at - 1) : (at + 1) % stops.length;
      e.preventDefault();
      stops[next].focus();
    }
  };
  document.addEventListener('keydown', onKey, true);
  const close = () => {
    shade.remove();
    document.removeEventListener('keydown', onKey, true);
    if (before && typeof before.focus === 'function' && document.contains(before)) before.focus();
  };
  return { shade, box, body: box.querySelector('.gen-scroll'), buttons: box.querySelector('.dialog-buttons'), title: box.querySelector('h2'), close };
}

const check = (name, label, on, hint = '', extra = '') => `<label class="gen-option${extra}"><input type="checkbox" name="${esc(name)}"${on ? ' checked' : ''}>`
  + `<span>${esc(label)}${hint ? `<small>${esc(hint)}</small>` : ''}</span></label>`;

const radio = (name, value, label, on) => `<label class="gen-option"><input type="radio" name="${esc(name)}" value="${esc(value)}"${on ? ' checked' : ''}>`
  + `<span>${esc(label)}</span></label>`;

let genState = null;
let dialog = null;

function bookHead(book) {
  const cover = String(book.cover ?? '').trim();
  const title = String(book.title ?? '').trim() || 'Untitled';
  const author = String(book.author ?? '').trim();
  const picture = isImageDataURL(cover)
    ? `<img class="gen-cover" src="${esc(cover)}" alt="">`
    : `<div class="gen-nocover" aria-hidden="true">${esc(title)}</div>`;
  return `<div class="gen-book">${picture}<div><div class="gen-book-title">${esc(title)}</div>${author ? `<div class="gen-book-author">${esc(author)}</div>` : ''}</div></div>`;
}

/** Shows a step of the Generate dialog: "summary", "pick" or "prefs". */
export function showGenStep(step) {
  if (!dialog) return;
  const { book, body, buttons } = dialog;
  dialog.step = step;
  const stores = genState.platforms;
  const cover = isImageDataURL(String(book.cover ?? '').trim());
  let html = bookHead(book);
  let bar = '';
  if (step === 'summary') {
    html += `<div class="gen-for"><span class="gen-for-label">For</span><span class="gen-for-text">${esc(genForText(genState))}</span><button type="button" data-a="pick">Change…</button></div>`;
    if (cover && stores.length) {
      const epubCover = book.opts?.epubCover !== false;
      html += check('epubCover', 'Include the cover in the ebook files', epubCover, 'Some stores, such as Amazon KDP, take the cover as a separate upload');
      if (stores.includes('kindle') && epubCover) {
        html += check('kindleCover', 'Also in the Kindle file', book.opts?.kindleCover === true, 'Amazon shows the cover you upload to KDP; leaving it out of the Kindle file keeps the file small', ' gen-sub');
      }
    }
    html += check('print', `Print PDF (${trimWords(book)})`, genState.print);
    const nothing = !stores.length && !genState.print && !genState.docx;
    bar = `<button type="button" class="gen-left" data-a="prefs">Preferences…</button><button type="button" data-a="cancel">Cancel</button>`
      + `<button type="button" class="primary" data-a="go"${nothing ? ' disabled' : ''}>Generate</button>`;
  } else if (step === 'pick') {
    html += `<div class="gen-picks">${pickStores().map((s) => check(`store:${s}`, PLATFORMS[s].label, stores.includes(s))).join('')}</div><hr class="gen-rule">`
      + check('print', `Print PDF (${trimWords(book)})`, genState.print) + check('docx', 'Word (.docx)', genState.docx);
    bar = '<button type="button" class="gen-left" data-a="all">All</button><button type="button" data-a="none">None</button><button type="button" class="primary" data-a="continue">Continue</button>';
  } else {
    const prefs = genPrefs();
    const example = `${slug(book.title)}-Kindle-${localDate()}.epub`;
    html += '<p class="gen-hint">Smaller Size lowers Kindle delivery costs. EPUB 2 is for older stores and aggregators; footnote popups and lists that continue numbering need EPUB 3.</p>'
      + '<p class="gen-hint">Kindle pictures</p>'
      + radio('kindleImages', 'high', 'Higher Quality (up to 1200 px wide)', prefs.kindleImages !== 'small')
      + radio('kindleImages', 'small', 'Smaller Size (up to 800 px wide)', prefs.kindleImages === 'small')
      + check('epub2', 'Generic ebook as EPUB 2', prefs.genericFormat === 'epub2')
      + check('subtitleFolder', 'Include the book’s subtitle in the folder name (Save All as .zip)', prefs.subtitleFolder)
      + check('appendDate', `Add the date to file names, e.g. ${example}`, prefs.appendDate);
    bar = '<button type="button" class="primary" data-a="summary">Done</button>';
  }
  body.innerHTML = html;
  buttons.innerHTML = bar;
  (buttons.querySelector('button.primary:not(:disabled)') || buttons.querySelector('button')).focus();
  if (step === 'summary') warmAhead();
}

// While the author reads the summary, what the run will need first is
// made ready, once per dialog for each choice: the print engine with the
// design's fonts and patterns, and each chosen store's pictures, drawn in
// the workers. The run then finds them done.
function warmAhead() {
  const { book } = dialog;
  const warmed = (dialog.warmed ||= { print: false, stores: new Set() });
  const print = genState.print && !warmed.print;
  const stores = genState.platforms.filter((s) => !warmed.stores.has(s));
  if (print) warmed.print = true;
  for (const store of stores) warmed.stores.add(store);
  if (!print && !stores.length) return;
  // After the dialog is drawn: the book's print model takes a moment.
  setTimeout(() => {
    if (print) warmPrint(book).catch(() => {});
    const prefs = genPrefs();
    for (const store of stores) {
      try {
        prepareEbookPictures(book, store, { prefs });
      } catch {
        // Only a head start: the run draws them itself.
      }
    }
  }, 0);
}

/** Reads the ticked stores, print and Word of the pick step into the dialog's state. */
export function readGenPick() {
  if (!dialog) return genState;
  const box = dialog.body;
  const ticked = (name) => Boolean(box.querySelector(`input[name="${name}"]`)?.checked);
  genState.platforms = pickStores().filter((s) => ticked(`store:${s}`));
  genState.print = ticked('print');
  genState.docx = ticked('docx');
  return genState;
}

function setBookOption(book, key, on, defaultOn) {
  keepBookForUndo();
  book.opts = book.opts && typeof book.opts === 'object' ? book.opts : {};
  if (on === defaultOn) delete book.opts[key];
  else book.opts[key] = on;
  recordBookChange();
  persist();
}

function onDialogChange(e) {
  const input = e.target;
  if (!dialog || (input.type !== 'checkbox' && input.type !== 'radio')) return;
  const { book, step } = dialog;
  if (step === 'summary') {
    if (input.name === 'print') genState.print = input.checked;
    if (input.name === 'epubCover') setBookOption(book, 'epubCover', input.checked, true);
    if (input.name === 'kindleCover') setBookOption(book, 'kindleCover', input.checked, false);
    showGenStep('summary');
    // Keep the keyboard where the author was.
    dialog.body.querySelector(`input[name="${input.name}"]`)?.focus();
  } else if (step === 'prefs') {
    const patch = {
      kindleImages: { kindleImages: input.value },
      epub2: { genericFormat: input.checked ? 'epub2' : GEN_DEFAULTS.genericFormat },
      subtitleFolder: { subtitleFolder: input.checked },
      appendDate: { appendDate: input.checked },
    }[input.name];
    if (patch) setGenPrefs(patch);
  }
}

function onDialogClick(e) {
  const button = e.target.closest('button[data-a]');
  if (!button || !dialog) return;
  const action = button.dataset.a;
  const boxes = () => [...dialog.body.querySelectorAll('input[type=checkbox]')];
  if (action === 'pick' || action === 'prefs' || action === 'summary') showGenStep(action);
  else if (action === 'all') boxes().forEach((b) => { b.checked = b.name !== 'docx'; });
  else if (action === 'none') boxes().forEach((b) => { b.checked = false; });
  else if (action === 'continue') {
    readGenPick();
    showGenStep('summary');
  } else if (action === 'cancel') closeGenerate();
  else if (action === 'go') genGo();
}

function closeGenerate() {
  if (!dialog) return;
  dialog.close();
  dialog = null;
}

/**
 * The Generate command for the open book: linked pages brought up to
 * date, the question about tracked changes, then the dialog on its
 * summary step.
 */
export async function openGenerate(book = currentBook()) {
  if (!book || dialog) return;
  if (refreshLinkedPages(book)) persist();
  const changes = trackedChangeCount(book);
  if (changes && !(await askConfirm('Generate Books', trackedQuestion(changes), { ok: 'Generate' }))) return;
  genState = genStateOf(book);
  const box = openBox('Generate Books', () => closeGenerate());
  dialog = { ...box, book, step: 'summary' };
  box.box.addEventListener('change', onDialogChange);
  box.box.addEventListener('click', onDialogClick);
  box.shade.addEventListener('mousedown', (e) => { if (e.target === box.shade) closeGenerate(); });
  showGenStep('summary');
}

/**
 * Runs the chosen jobs for the open book: the choice is kept in the book,
 * the dialog gives way to the build list, and the jobs run one after
 * another. Resolves with the jobs (or null when nothing ran).
 */
export async function genGo(state = genState, book = dialog?.book || currentBook(), { makers } = {}) {
  if (!state || !book) return null;
  if (!state.platforms.length && !state.print && !state.docx) {
    toast('Choose at least one platform.');
    return null;
  }
  if (state.platforms.length && typeof JSZip !== 'function') {
    toast(`The EPUB builder didn’t load. ${RESTART_HINT}`);
    return null;
  }
  keepBookForUndo();
  if (state.platforms.length) book.platforms = [...state.platforms];
  book.printEnabled = state.print;
  book.docxEnabled = state.docx;
  recordBookChange();
  persist();
  closeGenerate();
  const prefs = genPrefs();
  const stamp = genStamp(prefs);
  const base = slug(book.title);
  const jobs = genJobs(state.platforms, state.print, state.docx, base, stamp, book, makers ? { makers, prefs } : { prefs });
  const cover = isImageDataURL(String(book.cover ?? '').trim());
  const view = showBuildList({
    title: 'Generating',
    hint: state.platforms.length && !cover ? NO_COVER_TIP : BUILD_HINT,
    jobs,
    top: bookFolder(book, prefs),
    zipName: `${base}-Generated${stamp}.zip`,
  });
  await runJobs(jobs, { onChange: view.update, onHint: view.hint, cancelled: view.cancelled });
  view.finish(runEnd(jobs));
  return jobs;
}

const MARKS = { wait: '·', done: '✓', error: '⚠', cancelled: '–' };

function jobRow(j, i, batch, prev) {
  const mark = j.state === 'work' ? '<span class="gen-spin" role="img" aria-label="Working"></span>' : esc(MARKS[j.state] || '·');
  const size = j.state === 'done' && j.blob ? sizeText(j.blob.size) : '';
  const warning = j.state === 'done' && j.source?.warning ? `<div class="gen-warn">${esc(j.source.warning)}</div>` : '';
  const note = j.state === 'error' ? `<div class="gen-error">${esc(j.error)}</div>`
    : j.state === 'cancelled' ? '<div class="gen-error">Not made: the run was cancelled.</div>' : warning;
  return `<li class="gen-job" data-state="${esc(j.state)}" data-i="${i}">`
    // In a batch run each book's name heads its first row.
    + `${batch && j.book && j.book !== prev?.book ? `<span></span><span class="gen-book-name">${esc(j.book)}</span>` : ''}`
    + `<span class="gen-mark">${mark}</span><span class="gen-what"><span class="gen-label">${esc(j.label)}</span>${j.file ? `<span class="gen-file">${esc(j.file)}</span>` : ''}</span>`
    + `<span class="gen-size">${esc(size)}</span>${j.state === 'done' ? `<button type="button" data-save="${i}">Save</button>` : '<span></span>'}${note}</li>`;
}

/**
 * The build list: a row per job, progress while they are made, Cancel
 * (which stops after the job at work), then Save per file and "Save All
 * as .zip". Returns {update, hint, cancelled, finish}.
 */
export function showBuildList({ title, hint, jobs, top = '', zipName, batch = false }) {
  let cancelled = false;
  let finished = false;
  const box = openBox(title, () => (finished ? box.close() : cancel()));
  box.body.innerHTML = `<p class="gen-hint">${esc(hint)}</p><div class="gen-progress"><progress max="${jobs.length}" value="0"></progress><span class="gen-count"></span></div>`
    + '<p class="gen-now" aria-live="polite"></p><ol class="gen-jobs"></ol>';
  const list = box.body.querySelector('.gen-jobs');
  const progress = box.body.querySelector('progress');
  const count = box.body.querySelector('.gen-count');
  const now = box.body.querySelector('.gen-now');
  const cancel = () => {
    if (cancelled || finished) return;
    cancelled = true;
    now.textContent = 'Stopping after this file…';
    const button = box.buttons.querySelector('[data-a=cancel]');
    if (button) button.disabled = true;
  };
  box.buttons.innerHTML = '<button type="button" data-a="cancel">Cancel</button>';
  const draw = () => {
    list.innerHTML = jobs.map((j, i) => jobRow(j, i, batch, jobs[i - 1])).join('');
    progress.max = Math.max(1, jobs.length);
    const over = jobs.filter((j) => j.state === 'done' || j.state === 'error' || j.state === 'cancelled').length;
    progress.value = over;
    count.textContent = `${over} of ${jobs.length}`;
  };
  draw();
  box.box.addEventListener('click', async (e) => {
    const save = e.target.closest('button[data-save]');
    const action = e.target.closest('button[data-a]')?.dataset.a;
    if (save) {
      const j = jobs[Number(save.dataset.save)];
      if (j?.blob) await offerFile(j.file, j.blob);
    } else if (action === 'cancel') cancel();
    else if (action === 'close') box.close();
    else if (action === 'zip') {
      if (typeof JSZip !== 'function') {
        toast('The zip builder didn’t load.');
        return;
      }
      await offerFile(zipName, await zipJobs(jobs, batch ? '' : top));
    }
  });
  return {
    update(j) {
      draw();
      if (j && j.state === 'work') now.textContent = `${j.book ? `${j.book}: ` : ''}${j.label}…`;
    },
    hint(j, text) {
      now.textContent = String(text ?? '');
    },
    cancelled: () => cancelled,
    finish(end) {
      finished = true;
      box.title.textContent = end.title;
      box.body.querySelector('.gen-hint').textContent = end.hint;
      now.hidden = true;
      box.body.querySelector('.gen-progress').hidden = true;
      draw();
      box.buttons.innerHTML = `${end.zip ? '<button type="button" data-a="zip">Save All as .zip</button>' : ''}<button type="button" class="primary" data-a="close">Close</button>`;
      box.buttons.querySelector('.primary').focus();
    },
    close: () => box.close(),
  };
}

