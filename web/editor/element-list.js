// What the author does to the book's structure through the side list:
// choosing several elements, moving them (by keys, menu or dragging),
// grouping chapters into parts and volumes, adding several elements,
// removing, and cutting, copying and pasting whole pages within a book or
// into another. Every change is one book step.
import { state } from '../state.js';
import { persist, renderAll, selectElement } from '../book/seams.js';
import { uid, plain, plural } from '../book/text.js';
import { TYPES, zoneOf, isTextType } from '../book/types.js';
import { addElement, newElement, partIndexOf } from '../book/record.js';
import { idbPut, metaGet, localGet, localSet } from '../book/store.js';
import { sanitizeBook } from '../book/clean.js';
import { wordsOfHTML } from '../book/words.js';
import { displayTitle } from '../render/labels.js';
import { numbering } from '../render/numbers.js';
import { toast } from '../look/toast.js';
import { askConfirm } from '../look/dialogs.js';
import { ed } from './editor-state.js';
import { keepBookForUndo, recordBookChange, markBookChange, bookChanged, undoAction } from './book-undo.js';
import { deepCopy } from './book-merge.js';
import { IS_MAC } from './undo.js';

const UNDO_KEY = IS_MAC ? '⌘Z' : 'Ctrl+Z';
const PASTE_KEY = IS_MAC ? '⌘V' : 'Ctrl+V';
const COPY_KEY = IS_MAC ? '⌘C' : 'Ctrl+C';

/** The page store's clipboard record and the local setting every window reads. */
export const PAGE_CLIP = 'pageClip';
export const PAGE_CLIP_KEY = 'tessary-page-clip';

export const KEEP_ONE_ELEMENT = 'A book needs at least one element: keep one of them.';
export const KEEP_ONE_PAGE = 'A book needs at least one page: keep one of them.';
export const NOTHING_TO_PASTE = `Nothing to paste yet: choose pages in a book’s chapter list and press ${COPY_KEY} first.`;
export const PART_ADDED = 'Added a part. The chapters that follow it belong to it, up to the next part.';
export const VOLUME_ADDED = 'Volume added: a book of its own inside this one, as in a box set, with its own title page and chapters numbered from 1. It holds this element and the ones after it. Give it a title.';

/** The chosen elements (ids), held while the book is open. */
export const sideChosen = new Set();
/** The index Shift extends the chosen set from (-1: none). */
export let sideAnchor = -1;
let chosenFor = null;

// The chosen set belongs to one book; another book starts with none.
function forBook(book = state.book) {
  if (chosenFor !== book) {
    chosenFor = book;
    sideChosen.clear();
    sideAnchor = -1;
  }
  return book;
}

/** Empties the chosen set. */
export function clearChosen() {
  sideChosen.clear();
  sideAnchor = -1;
}

/** The indexes of the chosen elements in book order when at least two are chosen, else null. */
export function chosenIndexes(book = state.book) {
  if (!book || forBook(book) !== book) return null;
  const out = [];
  (book.elements || []).forEach((el, i) => {
    if (sideChosen.has(el.id)) out.push(i);
  });
  return out.length >= 2 ? out : null;
}

/** What an operation on "the chosen elements" works on: the chosen ones, else the selected one. */
export function targetIndexes(book = state.book) {
  const chosen = chosenIndexes(book);
  if (chosen) return chosen;
  return book && book.elements?.[state.selected] ? [state.selected] : [];
}

function show(index) {
  selectElement(index);
}

/**
 * A click (or arrow key) on the side list's row `index`: with Ctrl or ⌘
 * the element joins or leaves the chosen set; with Shift the set becomes
 * the run from the anchor; otherwise the set empties and the element is
 * selected.
 */
export function chooseInSide(index, event = {}) {
  const book = forBook();
  const el = book?.elements?.[index];
  if (!el) return;
  const main = IS_MAC ? event.metaKey : event.ctrlKey || event.metaKey;
  if (main) {
    if (!sideChosen.size && book.elements[state.selected]) sideChosen.add(book.elements[state.selected].id);
    if (sideChosen.has(el.id) && sideChosen.size > 1) {
      sideChosen.delete(el.id);
      const rest = chosenIndexes(book) || book.elements.map((e, i) => (sideChosen.has(e.id) ? i : -1)).filter((i) => i >= 0);
      sideAnchor = index;
      show(rest[rest.length - 1]);
      return;
    }
    sideChosen.add(el.id);
    sideAnchor = index;
    show(index);
    return;
  }
  if (event.shiftKey) {
    const from = sideAnchor >= 0 && sideAnchor < book.elements.length ? sideAnchor : state.selected;
    sideChosen.clear();
    for (let i = Math.min(from, index); i <= Math.max(from, index); i++) sideChosen.add(book.elements[i].id);
    show(index);
    return;
  }
  sideChosen.clear();
  sideAnchor = index;
  show(index);
}

function done(message) {
  if (message) bookChanged(message);
  else markBookChange();
  persist();
  renderAll();
}

/** "Move Up" / "Move Down": swaps the selected element with its neighbour. */
export function move(direction) {
  const book = forBook();
  const i = state.selected;
  const j = i + (direction < 0 ? -1 : 1);
  if (!book || !book.elements[i] || j < 0 || j >= book.elements.length) return false;
  keepBookForUndo();
  const els = book.elements;
  [els[i], els[j]] = [els[j], els[i]];
  // Neither keeps a volume it no longer stands in: each takes the one before it.
  for (const k of [Math.min(i, j), Math.max(i, j)]) if (els[k].type !== 'volume') setVol(els[k], volumeBefore(els, k));
  state.selected = j;
  sideAnchor = j;
  done();
  return true;
}

/** The end (exclusive) of the block starting at `from`: a volume with its members, else the element alone. */
export function blockEnd(elements, from) {
  const el = elements[from];
  let end = from + 1;
  if (el?.type === 'volume') while (end < elements.length && elements[end]?.vol === el.id) end++;
  return end;
}

// The volume an element placed at `at` joins: the element before it, when
// that is a volume, else that element's volume.
function volumeBefore(elements, at) {
  const before = elements[at - 1];
  if (!before) return null;
  if (before.type === 'volume') return before.id;
  return typeof before.vol === 'string' && before.vol ? before.vol : null;
}

function setVol(el, vol) {
  if (vol) el.vol = vol;
  else delete el.vol;
}

/**
 * Moves the element at `from` (a volume with its members) so that it
 * stands before the element now at `to` (`to` may be the list's length).
 * A moved element that is not a volume joins the volume before its new
 * place. Dropping it onto itself changes nothing and leaves no step; a
 * drop inside a volume's own block is refused. Returns the element's new
 * index, or -1 when nothing moved.
 */
export function moveElementBlock(from, to) {
  const book = forBook();
  const els = book?.elements;
  if (!els || !els[from] || !Number.isInteger(to) || to < 0 || to > els.length) return -1;
  const end = blockEnd(els, from);
  if (to >= from && to <= end) return -1;
  const selectedId = els[state.selected]?.id;
  keepBookForUndo();
  const block = els.splice(from, end - from);
  const at = to > from ? to - block.length : to;
  els.splice(at, 0, ...block);
  if (block[0].type !== 'volume') setVol(block[0], volumeBefore(els, at));
  const sel = els.findIndex((el) => el.id === selectedId);
  state.selected = sel >= 0 ? sel : at;
  sideAnchor = state.selected;
  done();
  return at;
}

/**
 * Moves several elements (the chosen ones, with the members of chosen
 * volumes) so that they stand, in their order, where `target` falls among
 * the others. A target between two taken elements is refused. Each moved
 * element outside a moved volume takes the volume before it. Returns the
 * new index of the element that was at `lead`, or -1 when refused.
 */
export function moveChosenTo(indexes, target, lead) {
  const book = forBook();
  const els = book?.elements;
  if (!els || !Array.isArray(indexes) || !indexes.length || !Number.isInteger(target) || target < 0 || target > els.length) return -1;
  const taken = new Set();
  const inMovedVolume = new Set();
  for (const i of indexes) {
    if (!els[i]) return -1;
    taken.add(i);
    if (els[i].type === 'volume') {
      for (let k = i + 1; k < blockEnd(els, i); k++) {
        taken.add(k);
        inMovedVolume.add(els[k].id);
      }
    }
  }
  if (taken.has(target - 1) && taken.has(target)) return -1;
  const leadId = els[lead]?.id;
  const selectedId = els[state.selected]?.id;
  const moved = els.filter((_, i) => taken.has(i));
  const others = els.filter((_, i) => !taken.has(i));
  let k = 0;
  for (let i = 0; i < target; i++) if (!taken.has(i)) k++;
  keepBookForUndo();
  els.splice(0, els.length, ...others.slice(0, k), ...moved, ...others.slice(k));
  for (let i = k; i < k + moved.length; i++) {
    const el = els[i];
    if (el.type !== 'volume' && !inMovedVolume.has(el.id)) setVol(el, volumeBefore(els, i));
  }
  const sel = els.findIndex((el) => el.id === selectedId);
  if (sel >= 0) state.selected = sel;
  done();
  return els.findIndex((el) => el.id === leadId);
}

function focusTitle() {
  const title = ed.screen?.querySelector('#elTitle');
  if (title && !title.disabled) {
    title.focus();
    title.select();
  }
}

/** Whether "Create Part from Selection" applies to the selected element. */
export function canCreatePart(book = state.book, i = state.selected) {
  const el = book?.elements?.[i];
  return Boolean(el) && zoneOf(el.type) === 'body' && el.type !== 'part' && el.type !== 'volume'
    && partIndexOf(book.elements, i) < 0;
}

/** "Create Part from Selection": a part before the first chosen element (or the selected one). */
export function createPart() {
  const book = forBook();
  if (!canCreatePart(book)) return false;
  const at = targetIndexes(book)[0];
  const part = newElement('part', book);
  const vol = book.elements[at]?.vol;
  if (typeof vol === 'string' && vol) part.vol = vol;
  keepBookForUndo();
  book.elements.splice(at, 0, part);
  state.selected = at;
  clearChosen();
  done(PART_ADDED);
  focusTitle();
  return true;
}

/**
 * "Create Volume from Selection": a volume before the first chosen
 * element (or the selected one), holding every body element after it up
 * to the next volume or the first element outside the body.
 */
export function createVolume() {
  const book = forBook();
  const at = targetIndexes(book)[0];
  if (!book || at === undefined) return false;
  const volume = newElement('volume', book);
  volume.title = '';
  keepBookForUndo();
  book.elements.splice(at, 0, volume);
  for (let i = at + 1; i < book.elements.length; i++) {
    const el = book.elements[i];
    if (zoneOf(el.type) !== 'body' || el.type === 'volume') break;
    el.vol = volume.id;
  }
  state.selected = at;
  clearChosen();
  done(VOLUME_ADDED);
  focusTitle();
  return true;
}

/** "Add Elements": each type at its usual place, as one step. Returns how many were added. */
export function addElements(types) {
  const book = forBook();
  const known = (types || []).filter((t) => TYPES[t]);
  if (!book || !known.length) return 0;
  keepBookForUndo();
  for (const type of known) addElement(type, undefined, true);
  done(`Added ${known.length} ${known.length === 1 ? 'element' : 'elements'}`);
  return known.length;
}

const titleOf = (book, i) => displayTitle(book.elements[i], i, numbering(book), book);
const hasText = (el) => isTextType(el?.type) && plain(el.html || '').trim() !== '';

/**
 * Takes the elements at `indexes` out of the book as one step, selecting
 * the neighbour at the first one's place. Refused (false) when it would
 * leave the book without elements.
 */
export function removeAt(indexes, message) {
  const book = forBook();
  const els = book?.elements;
  const list = [...new Set(indexes)].filter((i) => els?.[i]).sort((a, b) => a - b);
  if (!els || !list.length) return false;
  if (list.length >= els.length) {
    toast(KEEP_ONE_ELEMENT);
    return false;
  }
  keepBookForUndo();
  for (const i of [...list].reverse()) {
    sideChosen.delete(els[i].id);
    els.splice(i, 1);
  }
  sideAnchor = -1;
  state.selected = Math.min(list[0], els.length - 1);
  done(message);
  return true;
}

/** "Remove": the chosen elements (or the selected one), asking first when text would go. */
export async function removeChosen() {
  const book = forBook();
  const indexes = targetIndexes(book);
  if (!indexes.length) return false;
  if (indexes.length >= book.elements.length) {
    toast(KEEP_ONE_ELEMENT);
    return false;
  }
  if (indexes.length === 1) {
    const i = indexes[0];
    const title = titleOf(book, i);
    if (hasText(book.elements[i])) {
      const ok = await askConfirm(`Remove “${title}”?`, `Its text will be deleted. You can undo this with ${UNDO_KEY}.`, { ok: 'Remove', danger: true });
      if (!ok || state.book !== book) return false;
    }
    const at = book.elements.indexOf(book.elements[i]);
    return removeAt([at], `Removed “${title}”`);
  }
  const ids = indexes.map((i) => book.elements[i].id);
  const titles = indexes.slice(0, 4).map((i) => titleOf(book, i)).join(', ') + (indexes.length > 4 ? '…' : '');
  const words = indexes.reduce((n, i) => n + (isTextType(book.elements[i].type) ? wordsOfHTML(book.elements[i].html || '') : 0), 0);
  const texty = indexes.some((i) => hasText(book.elements[i]));
  const text = (texty ? `Their text (${plural(words, 'word')}) will be deleted. ` : '') + `You can undo this with ${UNDO_KEY}.`;
  const ok = await askConfirm(`Remove ${plural(indexes.length, 'element')} (${titles})?`, text, { ok: 'Remove', danger: true });
  if (!ok || state.book !== book) return false;
  const now = ids.map((id) => book.elements.findIndex((el) => el.id === id)).filter((i) => i >= 0);
  return removeAt(now, `Removed ${plural(now.length, 'element')}`);
}

// ——— The page clipboard ———

const NOTE_REF = /data-note="([^"]*)"/g;

function noteIdsOf(html) {
  return [...String(html || '').matchAll(NOTE_REF)].map((m) => m[1]);
}

/** The clipboard record for the elements at `indexes`: deep copies, the notes they reference and the pictures they use. */
export function clipOf(book, indexes) {
  const els = indexes.map((i) => deepCopy(book.elements[i]));
  const notes = {};
  const heads = {};
  for (const el of els) {
    for (const id of noteIdsOf(el.html)) if (book.notes?.[id]) notes[id] = deepCopy(book.notes[id]);
    if (el.headImage && book.headImages?.[el.headImage]) heads[el.headImage] = deepCopy(book.headImages[el.headImage]);
  }
  return { from: book.id, fromTitle: book.title || 'Untitled', els, notes, heads, at: Date.now() };
}

/** What the local setting says the clipboard holds: { n, title, at }, or null. */
export function clipSummary() {
  try {
    const s = JSON.parse(localGet(PAGE_CLIP_KEY, 'null'));
    return s && Number(s.n) > 0 ? s : null;
  } catch {
    return null;
  }
}

/** The paste entry's words. */
export function pasteLabel() {
  const s = clipSummary();
  return s ? `Paste ${plural(Number(s.n), 'Page')} from “${s.title}”` : 'Paste Pages';
}

/** Stores a clipboard record; resolves with null or the reason it failed. */
async function storeClip(clip) {
  try {
    await idbPut('meta', clip, PAGE_CLIP);
  } catch (err) {
    return err?.message || String(err);
  }
  localSet(PAGE_CLIP_KEY, JSON.stringify({ n: clip.els.length, title: clip.fromTitle, at: clip.at }));
  return null;
}

/** "Copy": the chosen elements (or the selected one) go to the page clipboard. */
export async function copyPages() {
  const book = forBook();
  const indexes = targetIndexes(book);
  if (!indexes.length) return false;
  const reason = await storeClip(clipOf(book, indexes));
  if (reason) {
    toast(`The pages couldn’t be copied: ${reason}`);
    return false;
  }
  toast(`Copied ${plural(indexes.length, 'page')}. Click where they should go, in this book or another, and press ${PASTE_KEY}.`);
  return true;
}

/** "Cut": as Copy, then the elements are removed as one step. */
export async function cutPages() {
  const book = forBook();
  const indexes = targetIndexes(book);
  if (!indexes.length) return false;
  if (indexes.length >= book.elements.length) {
    toast(KEEP_ONE_PAGE);
    return false;
  }
  const ids = indexes.map((i) => book.elements[i].id);
  const reason = await storeClip(clipOf(book, indexes));
  if (reason) {
    toast(`The pages couldn’t be copied: ${reason}`);
    return false;
  }
  const now = ids.map((id) => book.elements.findIndex((el) => el.id === id)).filter((i) => i >= 0);
  if (!removeAt(now)) return false;
  toast(`Cut ${plural(now.length, 'page')}. Click where they should go and press ${PASTE_KEY}. Undo puts them back.`,
    { action: 'Undo', onAction: undoAction(true) });
  return true;
}

/**
 * Puts a clipboard record into a book after the selected element (or at
 * the end): notes and pictures the book lacks come along; a note whose id
 * the book already uses gets a new id in the pasted text, so the book's
 * own note stays and two elements never share one. Each element is a deep
 * copy with a new id, without reuse, link or import marks. Returns the
 * indexes of the pasted elements. The caller brackets it as a step.
 */
export function pasteClip(book, clip) {
  const incoming = sanitizeBook({ elements: deepCopy(clip.els || []), notes: deepCopy(clip.notes || {}), heads: deepCopy(clip.heads || {}) });
  const els = incoming.elements.filter((el) => el && TYPES[el.type]);
  if (!els.length) return [];
  const renamed = new Map();
  for (const el of els) {
    for (const id of noteIdsOf(el.html)) {
      if (renamed.has(id)) continue;
      const note = incoming.notes[id] || book.notes?.[id];
      if (!note) continue;
      book.notes = book.notes || {};
      if (Object.hasOwn(book.notes, id)) {
        let fresh = uid();
        while (Object.hasOwn(book.notes, fresh)) fresh = uid();
        book.notes[fresh] = deepCopy(note);
        renamed.set(id, fresh);
      } else {
        book.notes[id] = deepCopy(note);
        renamed.set(id, id);
      }
    }
  }
  for (const [key, pic] of Object.entries(incoming.heads)) {
    book.headImages = book.headImages || {};
    if (!Object.hasOwn(book.headImages, key)) book.headImages[key] = deepCopy(pic);
  }
  const at = book.elements[state.selected] ? state.selected + 1 : book.elements.length;
  const joinVol = volumeBefore(book.elements, at);
  const newIds = new Map();
  const copies = els.map((el) => {
    const copy = { ...el, id: uid() };
    newIds.set(el.id, copy.id);
    delete copy.reuse;
    delete copy.linked;
    delete copy.fromImport;
    if (typeof copy.html === 'string' && renamed.size) {
      copy.html = copy.html.replace(NOTE_REF, (m, id) => `data-note="${renamed.get(id) || id}"`);
    }
    return copy;
  });
  for (const copy of copies) {
    // Members of a volume pasted with them stay in it.
    if (copy.vol && newIds.has(copy.vol) && copies.some((c) => c.id === newIds.get(copy.vol))) copy.vol = newIds.get(copy.vol);
    else if (zoneOf(copy.type) === 'body' && copy.type !== 'volume') setVol(copy, joinVol);
    else delete copy.vol;
  }
  book.elements.splice(at, 0, ...copies);
  return copies.map((_, k) => at + k);
}

/** "Paste": the page clipboard goes in after the selected element as one step. */
export async function pastePages() {
  const book = forBook();
  if (!book) return false;
  let clip = null;
  try {
    clip = await metaGet(PAGE_CLIP, null);
  } catch {
    clip = null;
  }
  if (!clip || !Array.isArray(clip.els) || !clip.els.length) {
    toast(NOTHING_TO_PASTE);
    return false;
  }
  if (state.book !== book) return false;
  keepBookForUndo();
  const indexes = pasteClip(book, clip);
  if (!indexes.length) {
    recordBookChange();
    toast(NOTHING_TO_PASTE);
    return false;
  }
  sideChosen.clear();
  for (const i of indexes) sideChosen.add(book.elements[i].id);
  sideAnchor = indexes[0];
  state.selected = indexes[0];
  const n = indexes.length;
  done(`Pasted ${plural(n, 'page')} from “${clip.fromTitle || 'Untitled'}”. Undo takes ${n === 1 ? 'it' : 'them'} out again.`);
  return true;
}

/** For tests: forget the chosen set. */
export function resetElementList() {
  clearChosen();
  chosenFor = null;
}
