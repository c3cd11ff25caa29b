// Series across the library: books grouped by series name, their order,
// and putting books in a series with numbers that follow on.
import { libraryBooks } from './index.js';
import { changeLibraryBook } from './change.js';

/** Two series names are the same series when they match trimmed and lower-cased. */
export const seriesNameKey = (name) => String(name || '').trim().toLowerCase();

const number = (e) => {
  const n = parseFloat(e.seriesNumber);
  return Number.isFinite(n) ? n : 999;
};

/** Sorts entries of one series: by number (none counts as 999), then title. */
export function bySeriesOrder(a, b) {
  return number(a) - number(b) || String(a.title).localeCompare(String(b.title));
}

/** The series among entries: [[name, entries in order]], sorted by name. */
export function seriesOf(list) {
  const groups = new Map();
  for (const e of list) {
    const key = seriesNameKey(e.seriesName);
    if (!key) continue;
    if (!groups.has(key)) groups.set(key, [e.seriesName.trim(), []]);
    groups.get(key)[1].push(e);
  }
  const out = [...groups.values()];
  for (const [, members] of out) members.sort(bySeriesOrder);
  return out.sort((a, b) => a[0].localeCompare(b[0]));
}

const sameWork = (a, b) => seriesNameKey(a.title) === seriesNameKey(b.title) && seriesNameKey(a.author) === seriesNameKey(b.author);

/**
 * The series fields each book gets when put in a series (in the order
 * given): the name as the series already spells it; another edition of a
 * book already there takes its number; others follow the highest number.
 * An empty name takes the books out. Returns [[id, change]].
 */
export function seriesChanges(ids, name, list = libraryBooks()) {
  const key = seriesNameKey(name);
  if (!key) return ids.map((id) => [id, { seriesName: '', seriesNumber: '' }]);
  const chosen = new Set(ids);
  const others = list.filter((e) => !chosen.has(e.id) && seriesNameKey(e.seriesName) === key);
  const spelled = others[0]?.seriesName.trim() || String(name).trim();
  let next = Math.max(0, ...others.map((e) => parseFloat(e.seriesNumber)).filter(Number.isFinite));
  const placed = [];
  const out = [];
  for (const id of ids) {
    const e = list.find((x) => x.id === id);
    if (!e) continue;
    const twin = [...others, ...placed].find((o) => sameWork(o, e));
    const seriesNumber = twin ? String(twin.seriesNumber) : String(++next);
    placed.push({ ...e, seriesNumber });
    out.push([id, { seriesName: spelled, seriesNumber }]);
  }
  return out;
}

/** Puts books in a series (or takes them out) and says what was done. */
export async function putInSeries(ids, name) {
  const changes = seriesChanges(ids, name);
  for (const [id, change] of changes) await changeLibraryBook(id, change);
  return seriesNameKey(name)
    ? `${changes.length} ${changes.length === 1 ? 'book' : 'books'} in “${changes[0]?.[1].seriesName || name}”`
    : `${changes.length} ${changes.length === 1 ? 'book' : 'books'} taken out of their series`;
}
