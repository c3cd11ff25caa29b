// Page counts for the rest of the program: a background count when the
// book or its print settings changed, and the tool that fits the book to a
// wanted page count by trying text sizes, line spacing and margins on a
// copy of the settings.
import { currentBook, keepBookForUndo, persist, recordBookChange } from '../book/seams.js';
import { styleOfBook } from './book-style.js';
import { plural } from '../book/text.js';
import { toast } from '../look/toast.js';
import { askConfirm, infoBox } from '../look/dialogs.js';
import { buildPrintLayout } from './print-ready.js';
import { printGeometry } from './geometry.js';
import { kdpGutter, lengthText, marginMin, printPrefs } from './settings.js';
import { schedulePrint, showPageCount } from './preview.js';

/** The page counts printers take for a paperback. */
export const FIT_MIN = 24;
export const FIT_MAX = 828;

/** Lays a book out (with its own print settings) and counts its pages. */
export async function countPages(book = currentBook(), style = styleOfBook(book)) {
  const { layout } = await buildPrintLayout(book, style);
  return layout.pages.length;
}

const counting = { key: null, timer: 0, job: 0, pending: false };

/** Whether a background count is waiting or running ("Counting pages…"). */
export const pageCountPending = () => counting.pending;

const countKey = (book) => `${book.id}|${book.savedAt || ''}|${JSON.stringify(book.print || {})}`;

/**
 * Counts the book's pages in the background when its id, save time or
 * print settings differ from the last count: after 4 s when it has a count,
 * 300 ms when it has none. Sets `printPageCount`; errors are ignored, and a
 * newer request or another book discards the result.
 */
export function schedulePageCount({ count = countPages } = {}) {
  const book = currentBook();
  if (!book) return;
  const key = countKey(book);
  if (key === counting.key) return;
  clearTimeout(counting.timer);
  counting.pending = true;
  const job = ++counting.job;
  counting.timer = setTimeout(async () => {
    try {
      const n = await count(book);
      if (job !== counting.job || currentBook() !== book) return;
      counting.key = key;
      book.printPageCount = n;
      showPageCount(n);
    } catch {
      // The count waits for the next change.
    } finally {
      if (job === counting.job) counting.pending = false;
    }
  }, Number(book.printPageCount) > 0 ? 4000 : 300);
}

const round2 = (v) => Math.round(v * 100) / 100;
const range = (from, to, step) => {
  const out = [];
  for (let v = from; v <= to + 1e-9; v += step) out.push(round2(v));
  return out;
};

let fitting = false;

/** True while a fit runs (one at a time). */
export const isFitting = () => fitting;

/**
 * Searches ordered values, assuming more pages for larger ones, for the
 * value whose page count is nearest the target (the smaller on a tie).
 * Returns {value, n}.
 */
export async function searchPhase(values, target, countAt) {
  const seen = new Map();
  const at = async (i) => {
    if (!seen.has(i)) seen.set(i, await countAt(values[i]));
    return seen.get(i);
  };
  const last = values.length - 1;
  const top = await at(last);
  if (top < target) return { value: values[last], n: top };
  const bottom = await at(0);
  if (bottom >= target) return { value: values[0], n: bottom };
  let lo = 0;
  let hi = last;
  while (hi - lo > 1) {
    const mid = Math.floor((lo + hi) / 2);
    if ((await at(mid)) >= target) hi = mid;
    else lo = mid;
  }
  const nLo = await at(lo);
  const nHi = await at(hi);
  return Math.abs(nHi - target) < Math.abs(nLo - target) ? { value: values[hi], n: nHi } : { value: values[lo], n: nLo };
}

/**
 * Fits the open book to a page count: the inside margin is raised to the
 * gutter printers ask for at that count, then text size, line spacing,
 * outside margin, and top and bottom margins are tried in turn, each kept
 * only when it comes nearer. Everything is tried on a copy of the print
 * settings; the book changes only when the author keeps the result.
 * `status` is told the progress; `count` counts a book's pages; `confirm`
 * and `inform` ask and tell the author.
 */
export async function fitPageCount(target, {
  status = () => {}, count = countPages, book = currentBook(), style = styleOfBook(book), confirm = askConfirm, inform = infoBox,
} = {}) {
  const aim = Number(target);
  if (!Number.isInteger(aim) || aim < FIT_MIN || aim > FIT_MAX) {
    toast('A number of pages between 24 and 828, please (KDP’s paperback limits).');
    return { done: false };
  }
  if (fitting || !book) return { done: false };
  fitting = true;
  try {
    const original = structuredClone(printPrefs(book));
    const trial = structuredClone(original);
    trial.aimPages = aim;
    const trialBook = { ...book, print: trial };
    const countTrial = () => count(trialBook, style);
    const now = await countTrial();
    let n = now;
    const changed = [];
    const gutter = kdpGutter(aim);
    if (printGeometry(trialBook, style).margins.inside < gutter - 1e-9) {
      trial.inside = gutter;
      n = await countTrial();
      changed.push(`inside margin ${lengthText(gutter)}`);
    }
    const geo0 = printGeometry({ ...book, print: { ...trial, fontAdj: 0 } }, style);
    const s0 = geo0.fontSize;
    const cur = printGeometry(trialBook, style).margins;
    const top = Math.max(marginMin('top', trialBook), marginMin('bottom', trialBook));
    const phases = [
      {
        name: 'font size',
        values: range(Math.max(-2, Math.ceil((9 - s0) * 4) / 4), Math.min(2, Math.floor((13 - s0) * 4) / 4), 0.25),
        keys: ['fontAdj'],
        said: (v) => `font ${printGeometry({ ...book, print: { ...trial, fontAdj: v } }, style).fontSize} pt`,
      },
      { name: 'line spacing', values: range(-5, 4, 1), keys: ['leadAdj'], said: (v) => `line spacing ${v > 0 ? '+' : v < 0 ? '−' : ''}${Math.abs(v)}` },
      {
        name: 'outside margin',
        values: range(round2(Math.min(marginMin('outside', trialBook), cur.outside)), round2(Math.max(1, cur.outside)), 0.01),
        keys: ['outside'],
        said: (v) => `outside margin ${lengthText(v)}`,
      },
      {
        name: 'top and bottom margins',
        values: range(round2(Math.min(top, cur.top, cur.bottom)), round2(Math.max(1, cur.top, cur.bottom)), 0.01),
        keys: ['top', 'bottom'],
        said: (v) => `top and bottom margins ${lengthText(v)}`,
      },
    ];
    for (const phase of phases) {
      if (n === aim || !phase.values.length) continue;
      const saved = phase.keys.map((k) => [k, Object.hasOwn(trial, k), trial[k]]);
      let k = 0;
      const best = await searchPhase(phase.values, aim, async (v) => {
        for (const key of phase.keys) trial[key] = v;
        status(`Fitting: ${phase.name} (${++k})…`);
        return countTrial();
      });
      if (Math.abs(best.n - aim) < Math.abs(n - aim)) {
        for (const key of phase.keys) trial[key] = best.value;
        n = best.n;
        changed.push(phase.said(best.value));
      } else {
        for (const [key, had, value] of saved) {
          if (had) trial[key] = value;
          else delete trial[key];
        }
      }
    }
    const summary = changed.join(', ').replace(/^./, (c) => c.toUpperCase());
    const keep = async () => {
      keepBookForUndo('print');
      book.print = trial;
      recordBookChange();
      persist();
      schedulePrint();
      toast(`${summary}: ${plural(n, 'page')}. Undo puts it back.`);
    };
    if (n === aim) {
      await keep();
      return { done: true, n, summary };
    }
    if (n !== now) {
      const ok = await confirm('Fit to pages', `${plural(n, 'page')} is as close as Tessary gets to ${aim} while the text stays between 9 and 13 pt and the margins stay within what printers accept (${now} now). Keep these settings? ${summary}.`, { ok: 'Keep' });
      if (ok) {
        await keep();
        return { done: true, n, summary };
      }
    } else {
      await inform('Fit to pages', `${plural(now, 'page')} is as close as Tessary gets to ${aim} within the limits (font between 9 and 13 pt, margins printers accept), so nothing was changed.`);
    }
    printPrefs(book).aimPages = aim;
    persist();
    return { done: false, n, summary };
  } catch (error) {
    toast(`The pages couldn’t be counted: ${error?.message || error}`);
    return { done: false, error };
  } finally {
    fitting = false;
    status('');
  }
}
