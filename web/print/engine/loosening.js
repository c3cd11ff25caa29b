// Evening a spread by setting one paragraph a line longer or shorter. When
// a page would end short and no page of notes before it can make room,
// the body paragraphs laid on it and on the page before are tried in turn,
// cheapest first (the demerits their other setting adds), each in a trial
// layout from the block before it. A trial is kept when the short page
// then ends on its foot and every page before it that did still does;
// else the next is tried, and when none is left the page stays short.
import { Uneven, endsFull } from './pages.js';
import { canRestore, restore } from './keep.js';

/** The fewest lines of a paragraph that may be set a line longer or shorter. */
export const MIN_LINES = 4;
/** The most paragraphs tried for one short page. */
export const MOST_TRIALS = 6;

/**
 * The settings tried for a short page, from what a line more or less costs
 * each paragraph ({demerits, hyphens, loosest}): first, cheapest first (the
 * fewest demerits added), those at the price of no more hyphens and no
 * line whose spaces stretch past their usual limit; after them, those of
 * one hyphen more or spaces a little past it (a page that ends short is
 * the worse fault). Others are never tried.
 */
export function trialOrder(candidates) {
  const cheapest = (list) => [...list].sort((a, b) => a.demerits - b.demerits);
  const strict = (c) => c.hyphens <= 0 && c.loosest <= 1;
  const eased = (c) => !strict(c) && c.hyphens <= 1 && c.loosest <= EASED_LOOSEST;
  return [...cheapest(candidates.filter(strict)), ...cheapest(candidates.filter(eased))].slice(0, MOST_TRIALS);
}

// How far past their usual limit a trial's spaces may stretch when no
// setting within it can even the page.
const EASED_LOOSEST = 1.25;

/**
 * The trials of one element's block loop: `list` its blocks and `marks`
 * the loop's list of states before recent blocks ({i, snap, set, last}).
 * Installs `E.onSet`, `E.canLoosen` and `E.judge`; `E.loosen` keeps the
 * looseness of every block that was set so (for later layouts of it), and
 * `E.evened` the pages whose question is settled. Returns `next(err)`,
 * which undoes the layout as far as the next trial needs and returns the
 * block index and paragraph state to go on from.
 */
export function spreadTrials(E, list, marks) {
  E.loosen ||= new Map();
  E.evened ||= new Set();
  const markOf = (i) => marks.find((m) => m.i === i);

  // The paragraphs that may take a line more or less for short page q.
  const candidates = (q) => {
    const out = [];
    for (const m of marks) {
      const set = m.set;
      if (!set || set.lines < MIN_LINES || E.loosen.has(list[m.i])) continue;
      const last = m.last ?? E.pages.length - 1;
      // Begun no earlier than two pages back, so its state is still kept.
      if (last < q - 1 || m.snap.count - 1 < q - 2 || !canRestore(E, m.snap)) continue;
      for (const k of [1, -1]) {
        const cost = set.cost(k);
        if (cost) out.push({ i: m.i, k, ...cost });
      }
    }
    return trialOrder(out);
  };

  // The paragraph being set tells its mark what a line more or less costs.
  E.onSet = (info) => {
    const m = marks[marks.length - 1];
    if (m) m.set = info;
  };

  // A short page during a trial ends it; otherwise a page asks only once.
  E.canLoosen = (q) => {
    if (E.trial) return true;
    if (E.evened.has(q)) return false;
    const cands = candidates(q);
    if (!cands.length) {
      E.evened.add(q);
      return false;
    }
    E.pending = { page: q, cands };
    return true;
  };

  // Called when the trial's page is finished (or the element ended on it).
  E.judge = (ended) => {
    const t = E.trial;
    const last = ended ? E.pages.length - 1 : Infinity;
    const level = t.full.every((p) => p >= last || endsFull(E, p)) && (ended || endsFull(E, t.page));
    if (!level) throw new Uneven(t.page);
    E.evened.add(t.page);
    E.trial = null;
  };

  // Undoes the layout back to the earlier of the paragraph last tried and
  // the next one, and sets the next (or none, when all were tried).
  const advance = () => {
    const t = E.trial;
    const prev = t.current;
    if (prev) E.loosen.delete(list[prev.i]);
    const next = t.cands.shift() || null;
    const from = prev && next ? Math.min(prev.i, next.i) : (next || prev).i;
    const mark = markOf(from);
    if (!mark || !canRestore(E, mark.snap)) throw new Error('a trial layout cannot be undone');
    if (next) {
      E.loosen.set(list[next.i], next.k);
      t.current = next;
    } else {
      E.evened.add(t.page);
      E.trial = null;
    }
    const st = restore(E, mark.snap);
    marks.length = marks.indexOf(mark);
    return { i: mark.i, st };
  };

  return (err) => {
    if (!(err instanceof Uneven)) return null;
    if (!E.trial) {
      const { page, cands } = E.pending;
      E.pending = null;
      // The pages from the earliest paragraph tried on that ended full must
      // still do so. No trial may rewrite a page where a paragraph tried
      // began (see moveFirstLineBack): each must stay undoable.
      const counts = cands.map((c) => markOf(c.i).snap.count);
      const full = [];
      for (let p = Math.min(...counts) - 1; p < page; p++) if (endsFull(E, p)) full.push(p);
      const floor = Math.max(...counts);
      E.trial = { page, cands, current: null, floor, full };
    }
    return advance();
  };
}
