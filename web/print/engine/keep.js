// Keeping blocks together or with what follows: a snapshot of the layout
// before a block, and undoing everything set since, so that the block can
// be laid out again on a new page.
import { limit, newPage } from './pages.js';

/**
 * The state to come back to: the page count, the current page, its
 * operation count, whether it runs long and its last note call, the
 * position, its footnotes (and whether the space above them gave), the
 * notes carried over, the picture wrap and
 * list numbering, the lines reported unplaced, and whatever else the
 * caller keeps (`extra`, copied).
 */
export function snapshot(E, extra = {}) {
  const page = E.page;
  return {
    count: E.pages.length,
    page,
    ops: page.ops.length,
    long: page.long,
    lastCall: page.lastCall,
    backMoves: E.backMoves?.length || 0,
    unplaced: E.unplaced?.length || 0,
    y: E.y,
    fnDone: page.fnDone,
    fn: page.fn.slice(),
    fnCount: page.fnCount,
    fnTight: page.fnTight,
    fnIds: page.fnIds ? new Map(page.fnIds) : null,
    carried: E.carried ? E.carried.map((c) => ({ ...c })) : [],
    wrap: E.wrap,
    listRun: E.listRun,
    extra: structuredClone(extra),
  };
}

/**
 * True when the layout can still go back to the snapshot: no recto up to
 * the snapshot's page has given its first line back to its verso since
 * (that rewrites both pages in place).
 */
export function canRestore(E, snap) {
  const moves = E.backMoves || [];
  for (let k = snap.backMoves; k < moves.length; k++) if (moves[k] < snap.count) return false;
  return true;
}

/** Undoes everything laid out since the snapshot; returns the caller's kept state. */
export function restore(E, snap) {
  E.pages.length = snap.count;
  E.page = snap.page;
  const page = snap.page;
  page.ops.length = snap.ops;
  page.long = snap.long;
  page.lastCall = snap.lastCall;
  if (E.backMoves) E.backMoves.length = snap.backMoves;
  if (E.unplaced) E.unplaced.length = snap.unplaced;
  page.fnDone = snap.fnDone;
  page.fn = snap.fn.slice();
  page.fnCount = snap.fnCount;
  page.fnTight = snap.fnTight;
  // Set back rather than deleted: a page keeps one shape.
  page.fnIds = snap.fnIds ? new Map(snap.fnIds) : null;
  E.carried = snap.carried.map((c) => ({ ...c }));
  E.y = snap.y;
  E.wrap = snap.wrap;
  E.listRun = snap.listRun;
  return structuredClone(snap.extra);
}

/**
 * Lays a block out with its keep rule: `keep` (together) moves it to a new
 * page when it ended on the page after the one it started on; `keepNext`
 * does so when it ended on its first or the next page with less than two
 * lines of room left. `lay` lays the block out from the state it is given
 * and returns its new state. Only a block that starts below the top of a
 * page and calls no notes is kept.
 */
export function layKept(E, block, element, state, lay) {
  const keep = Boolean(block.keep);
  const keepNext = Boolean(block.keepNext);
  if ((!keep && !keepNext) || !E.page || E.y <= E.top + 0.5 || callsNotes(block)) return lay(state);
  const snap = snapshot(E, state);
  const startIndex = E.pages.length - 1;
  let next = lay(state);
  const endIndex = E.pages.length - 1;
  const moveTogether = keep && endIndex === startIndex + 1;
  const moveWithNext = !moveTogether && keepNext && endIndex <= startIndex + 1 && E.y + 2 * E.lead > limit(E) + 0.5;
  if ((moveTogether || moveWithNext) && canRestore(E, snap)) {
    const kept = restore(E, snap);
    newPage(E, element);
    next = lay(kept);
  }
  return next;
}

/** True when a block's text calls a footnote or holds a note reference. */
export function callsNotes(block) {
  return /data-fn=|noteref/.test(JSON.stringify(block));
}
