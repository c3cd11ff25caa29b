// Working with a book's version history: the words for when a version was
// taken, how it differs from the book now, its file name, naming and
// starring it, and restoring it with the author's planning kept.
import { idb, idbGet } from './store.js';
import { TYPES } from './types.js';
import { fillTitle } from './record.js';
import { migrate } from './migrate.js';
import { ensureDefaults } from './defaults.js';
import { plural, slug } from './text.js';

const pad = (n) => String(n).padStart(2, '0');
const clock = (d) => `${pad(d.getHours())}:${pad(d.getMinutes())}`;

/**
 * When a version was taken: "Just now", "12 min ago (14:05)", "Today 09:12",
 * "Yesterday 18:40", else the short weekday, day and month, then the time.
 */
export function whenText(savedAt, now = Date.now(), locale = undefined) {
  const t = Number(savedAt) || 0;
  const d = new Date(t);
  const ago = now - t;
  if (ago < 60000) return 'Just now';
  if (ago < 3600000) return `${Math.floor(ago / 60000)} min ago (${clock(d)})`;
  const day = (x) => new Date(x).toDateString();
  if (day(t) === day(now)) return `Today ${clock(d)}`;
  const yesterday = new Date(now);
  yesterday.setDate(yesterday.getDate() - 1);
  if (day(t) === yesterday.toDateString()) return `Yesterday ${clock(d)}`;
  return `${d.toLocaleDateString(locale, { weekday: 'short', day: 'numeric', month: 'short' })} ${clock(d)}`;
}

/** "{n words}" with its difference to the book now. */
export function wordsAgainstNow(words, nowWords) {
  const diff = words - nowWords;
  if (!diff) return `${plural(words, 'word')} (same as now)`;
  return `${plural(words, 'word')} (${plural(Math.abs(diff), 'word')} ${diff > 0 ? 'more' : 'fewer'} than now)`;
}

function shownTitle(el, book) {
  const filled = el.title ? fillTitle(el.title, book) : '';
  return filled || TYPES[el.type]?.label || 'untitled';
}

/**
 * How a version's book differs from the book now, compared element by
 * element id: "Differs from now: …" or "The same as the book now."
 */
export function describeVersion(version, current) {
  const now = new Map((current.elements || []).map((el) => [el.id, el]));
  const then = new Map((version.elements || []).map((el) => [el.id, el]));
  const titles = [];
  const texts = [];
  let removed = 0;
  for (const [id, old] of then) {
    const el = now.get(id);
    if (!el) {
      removed++;
      continue;
    }
    if ((old.title || '') !== (el.title || '')) titles.push(`“${shownTitle(old, version)}” (now “${shownTitle(el, current)}”)`);
    if ((old.html || '') !== (el.html || '')) texts.push(shownTitle(el, current));
  }
  let added = 0;
  for (const id of now.keys()) if (!then.has(id)) added++;
  const parts = [];
  if (titles.length) parts.push(`${titles.length === 1 ? 'title' : 'titles'} ${titles.slice(0, 2).join(', ')}${titles.length > 2 ? '…' : ''}`);
  if (texts.length) parts.push(`the text of ${texts.slice(0, 3).join(', ')}${texts.length > 3 ? ` and ${texts.length - 3} more` : ''}`);
  if (removed) parts.push(`it has ${plural(removed, 'page')} you have removed since (like a chapter)`);
  if (added) parts.push(`it doesn’t have the ${plural(added, 'page')} you have added since`);
  return parts.length ? `Differs from now: ${parts.join('; ')}` : 'The same as the book now.';
}

/** The JSON of a version (from `versionData`, or an older record's `data`), or null. */
export async function versionJSON(version) {
  if (version && typeof version.data === 'string') return version.data;
  try {
    const json = await idbGet('versionData', version.id);
    return typeof json === 'string' ? json : null;
  } catch {
    return null;
  }
}

/** The version's book record, or null when its JSON is gone or unreadable. */
export async function versionBook(version) {
  const json = await versionJSON(version);
  if (!json) return null;
  try {
    const record = JSON.parse(json);
    return record && typeof record === 'object' && Array.isArray(record.elements) ? record : null;
  } catch {
    return null;
  }
}

/**
 * Describes the first twelve versions against the book now; later ones get
 * no line. Returns a Map of version id → text.
 */
export async function describeVersions(list, current) {
  const out = new Map();
  for (const version of list.slice(0, 12)) {
    const book = await versionBook(version);
    if (book) out.set(version.id, describeVersion(book, current));
  }
  return out;
}

/** "{slug of title} {YYYY-MM-DD HH.MM}.json", the save time in UTC. */
export function versionFileName(version) {
  const iso = new Date(Number(version.savedAt) || 0).toISOString();
  const stamp = iso.slice(0, 16).replace('T', ' ').replace(':', '.');
  return `${slug(version.title)} ${stamp}.json`;
}

/** Changes fields of a stored version (star, name). */
export function changeVersion(version, change) {
  const next = { ...version, ...change };
  for (const [key, value] of Object.entries(change)) if (value === undefined || value === '' || value === false) delete next[key];
  return idb('versions', 'readwrite', (s) => s.put(next)).then(() => next);
}

const BOOK_PLANNING = ['codex', 'codexDeleted', 'codexHidden', 'codexMerged', 'codexNewScope', 'povFillAsked', 'stats'];
const ELEMENT_PLANNING = ['synopsis', 'status', 'label', 'pov', 'when'];
const empty = (v) => v === undefined || v === null || v === '' || (Array.isArray(v) && !v.length);

/**
 * Keeps the author's planning when an older text comes back: the codex,
 * goals and statistics of the book now, and the card notes and snapshots of
 * each element that still exists (a note empty now is dropped).
 */
export function keepPlanning(restored, current) {
  for (const key of BOOK_PLANNING) {
    if (current[key] !== undefined) restored[key] = current[key];
  }
  const now = new Map((current.elements || []).map((el) => [el.id, el]));
  for (const el of restored.elements || []) {
    const cur = now.get(el.id);
    if (!cur) continue;
    for (const key of ELEMENT_PLANNING) {
      if (empty(cur[key])) delete el[key];
      else el[key] = cur[key];
    }
    if (Array.isArray(cur.snapshots) && cur.snapshots.length) el.snapshots = cur.snapshots;
  }
  return restored;
}

/**
 * The record a restore puts in place of the book now: the version upgraded,
 * under the book's id, with its planning kept and defaults filled in; null
 * when the version can't be read.
 */
export function restoredRecord(versionRecord, current) {
  const record = migrate(versionRecord);
  if (!record) return null;
  record.id = current.id;
  keepPlanning(record, current);
  ensureDefaults(record);
  return record;
}
