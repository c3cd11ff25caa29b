// The print edition as a job of the generate list: a fresh layout, the PDF
// with or without bleed, progress told as it goes, and the file offered
// through the save dialog.
import { currentBook } from '../book/seams.js';
import { plural, slug } from '../book/text.js';
import { localGet } from '../book/store.js';
import { toast } from '../look/toast.js';
import { infoBox } from '../look/dialogs.js';
import { deskOfferFile } from '../desk/files.js';
import { buildPrintLayout, printReady } from './print-ready.js';
import { bleedIn, printPrefs } from './settings.js';
import { trimOf, trimText } from './trims.js';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The bleed the PDF gets, in points: always when asked for, else only when the book needs it. */
export function pdfBleed(book, model) {
  return printPrefs(book).bleed === 'always' || model.needsBleed ? bleedIn(book) * 72 : 0;
}

/** The date stamp of generated files: "-YYYY-MM-DD" when the preference asks for it, else "". */
export function dateStamp(date = new Date()) {
  let prefs = {};
  try {
    prefs = JSON.parse(localGet('ombry-gen') || '{}') || {};
  } catch {
    prefs = {};
  }
  if (!prefs.appendDate) return '';
  const p = (n) => String(n).padStart(2, '0');
  return `-${date.getFullYear()}-${p(date.getMonth() + 1)}-${p(date.getDate())}`;
}

/** The words of pictures that could not go into the PDF. */
export function missingPicturesText(count) {
  return `${plural(count, 'picture')} couldn’t be placed in the PDF and ${count === 1 ? 'is' : 'are'} missing from it. Check the pictures in this book, then generate the PDF again.`;
}

/** The words of text lines no page could hold, by the pages they belong on (from 0). */
export function unplacedText(list) {
  const pages = [...new Set(list.map((u) => u.page + 1))];
  const where = pages.length === 1 ? `page ${pages[0]}` : `pages ${pages.slice(0, 5).join(', ')}${pages.length > 5 ? '…' : ''}`;
  return `${plural(list.length, 'line')} of text couldn’t be placed on ${where} and ${list.length === 1 ? 'is' : 'are'} missing from the PDF. A picture, heading or footnote there may be too large for the page.`;
}

/**
 * The print job of the generate list: label, file name, folder, and
 * `make(hint)`, which lays the book out afresh and writes its PDF, telling
 * its steps through `hint`, and resolves to a PDF blob. Pictures that could
 * not be placed are listed in the job's `warning`.
 */
export function printJob(book = currentBook(), base = slug(book?.title), stamp = dateStamp()) {
  const job = {
    label: `Print edition (${trimText(trimOf(printPrefs(book).trim))})`,
    file: `${base}-Print${stamp}.pdf`,
    folder: 'Print',
    warning: '',
    async make(hint = () => {}) {
      hint('Laying out the paperback’s pages…');
      await pause(30);
      const engine = await printReady();
      const { model, layout } = await buildPrintLayout(book, undefined, { forPdf: true });
      const total = layout.pages.length;
      hint(`Writing the ${total} pages of the paperback…`);
      let missing = (model.pictureProblems || []).length;
      const bytes = await engine.pdf(model, layout, {
        bleed: pdfBleed(book, model),
        progress: (n, all) => hint(`Writing page ${n} of ${all} of the paperback…`),
        warn: (keys) => { missing += keys.length; },
      });
      const lost = layout.unplaced || [];
      job.warning = [missing ? missingPicturesText(missing) : '', lost.length ? unplacedText(lost) : ''].filter(Boolean).join(' ');
      return new Blob([bytes], { type: 'application/pdf' });
    },
  };
  return job;
}

/**
 * Makes the open book's print PDF and offers it through the save dialog;
 * tells the author about pictures that could not be placed.
 */
export async function exportPrintPDF(book = currentBook()) {
  if (!book) return null;
  const job = printJob(book);
  try {
    const blob = await job.make((text) => toast(text));
    const path = await deskOfferFile(job.file, blob);
    if (job.warning) await infoBox('Print PDF', job.warning);
    return path;
  } catch (error) {
    toast(`Couldn’t build this file: ${error?.message || 'unknown problem'}. Try again. If it keeps happening, check the pictures and fonts in this book.`);
    return null;
  }
}
