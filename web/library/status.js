// A book's publication status (draft, pre-order, published) and its
// release date, set from the library's tile menu.
import { askText } from '../look/dialogs.js';
import { toast } from '../look/toast.js';
import { entryOf } from './index.js';
import { changeLibraryBook } from './change.js';
import { STATUS_NAMES } from './home-model.js';

/** The final file is due at the store this many days before the release. */
export const FINAL_FILE_DAYS = 3;

const pad = (n) => String(n).padStart(2, '0');

/** Whether `text` is a release date: a real day written as YYYY-MM-DD. */
export function isReleaseDate(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(text ?? ''));
  if (!m) return false;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return d.getFullYear() === Number(m[1]) && d.getMonth() === Number(m[2]) - 1 && d.getDate() === Number(m[3]);
}

/** The date `days` after `now` as YYYY-MM-DD, in local time. */
export function dateAfter(days, now = new Date()) {
  const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() + days);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** "March 14, 2027" for "2027-03-14" (a local day, whatever the time zone). */
export function longDate(text) {
  const [y, m, d] = String(text).split('-').map(Number);
  return new Date(y, m - 1, d).toLocaleDateString('en-US', { day: 'numeric', month: 'long', year: 'numeric' });
}

/**
 * The "Pre-order" question: resolves with the release date chosen, or null
 * when cancelled. An empty date is asked again.
 */
export async function askReleaseDate(title, value = '', ask = askText) {
  let current = isReleaseDate(value) ? value : dateAfter(30);
  for (;;) {
    const answer = await ask('Pre-order', `When does “${title}” come out? Tessary reminds you in the Library when the release is near; the final file is due at KDP ${FINAL_FILE_DAYS} days before.`, {
      value: current, ok: 'Set Release Date', label: 'Release date (year-month-day)',
    });
    if (answer === null) return null;
    const text = answer.trim();
    if (isReleaseDate(text)) return text;
    toast(text ? `“${text}” isn’t a date. Write it as year-month-day, like ${dateAfter(30)}.` : 'Choose a date first.');
    current = text;
  }
}

/**
 * Sets a library book's status ("draft", "preorder" or "published"); a
 * pre-order asks for its release date first. Resolves true when changed.
 */
export async function setPubStatus(id, status, { ask = askText } = {}) {
  const entry = entryOf(id);
  if (!entry || !STATUS_NAMES[status]) return false;
  const title = entry.title || 'Untitled';
  const change = { pubStatus: status === 'draft' ? undefined : status };
  if (status === 'preorder') {
    const date = await askReleaseDate(title, entry.releaseDate, ask);
    if (!date) return false;
    change.releaseDate = date;
  }
  await changeLibraryBook(id, change);
  toast(status === 'preorder'
    ? `“${title}” is on pre-order for ${longDate(change.releaseDate)}`
    : `“${title}” is marked ${STATUS_NAMES[status].toLowerCase()}`);
  return true;
}
