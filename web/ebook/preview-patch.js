// An edit in a part that is laid out: rather than laying the three parts
// out again, only the blocks that changed are put into the page in place,
// which costs the layout a few milliseconds instead of the whole chapter.
import { hyphenateText } from './preview-soft-hyphens.js';

// Text lines are replaced whole; other blocks are looked into.
const LINE = /^(p|h[1-6]|li|td|th|figcaption|pre|figure|table|img|hr)$/;
const HYPHEN_BLOCKS = 'p, li, blockquote, div';

function startTag(el) {
  return [el.localName, ...[...el.attributes].map((a) => `${a.name}=${a.value}`)].join(' ');
}

function parsed(doc, html) {
  const tpl = doc.createElement('template');
  tpl.innerHTML = html;
  const nodes = [...tpl.content.childNodes];
  return nodes.length === 1 && nodes[0].nodeType === 1 ? nodes[0] : null;
}

// The parts' markup as last parsed for a plan: the new markup of one edit
// is the old markup of the next, and a long chapter takes a while to parse.
// The trees are only read, never changed.
const PARSES_KEPT = 4;
const parses = [];

function parsedKept(doc, html) {
  const at = parses.findIndex((p) => p.doc === doc && p.html === html);
  if (at >= 0) return parses[at].el;
  return parsed(doc, html);
}

function keepParse(doc, html, el) {
  if (!el) return;
  parses.push({ doc, html, el });
  if (parses.length > PARSES_KEPT) parses.shift();
}

/**
 * Where a part's markup changed: the path of child indexes from the part's
 * element down to the innermost element holding every change, the run of
 * its children that changed (`from`, `count`), and the new nodes' markup.
 * Null when the part's own element changed.
 */
export function planPatch(oldHTML, newHTML, doc) {
  let a = parsedKept(doc, oldHTML);
  let b = parsedKept(doc, newHTML);
  keepParse(doc, newHTML, b);
  if (!a || !b || startTag(a) !== startTag(b)) return null;
  const path = [];
  for (;;) {
    const xs = [...a.childNodes];
    const ys = [...b.childNodes];
    let lo = 0;
    while (lo < xs.length && lo < ys.length && xs[lo].isEqualNode(ys[lo])) lo++;
    let tail = 0;
    while (tail < xs.length - lo && tail < ys.length - lo && xs[xs.length - 1 - tail].isEqualNode(ys[ys.length - 1 - tail])) tail++;
    const oldMid = xs.slice(lo, xs.length - tail);
    const newMid = ys.slice(lo, ys.length - tail);
    const [x] = oldMid;
    const [y] = newMid;
    if (oldMid.length === 1 && newMid.length === 1 && x.nodeType === 1 && y.nodeType === 1 && !LINE.test(x.localName)
      && startTag(x) === startTag(y) && x.firstChild) {
      path.push(lo);
      a = x;
      b = y;
      continue;
    }
    return {
      path,
      from: lo,
      count: oldMid.length,
      expect: xs.length,
      html: newMid.map((n) => (n.nodeType === 1 ? n.outerHTML : n.nodeType === 3 ? n.data.replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' }[c])) : '')).join(''),
    };
  }
}

/** The live element a plan changes, or null when the page no longer has the structure the plan was made on. */
export function planTarget(part, plan) {
  let el = part;
  for (const i of plan.path) {
    el = el.childNodes[i];
    if (!el || el.nodeType !== 1) return null;
  }
  return el.childNodes.length === plan.expect ? el : null;
}

// Whether a live node has the shape of a new one (the same elements with the
// same attributes, text where text is), collecting its texts beside the new
// ones.
function sameShape(live, fresh, texts) {
  if (live.nodeType !== fresh.nodeType) return false;
  if (live.nodeType === 3) {
    texts.push([live, fresh.data]);
    return true;
  }
  if (live.nodeType === 8) return live.data === fresh.data;
  if (live.nodeType !== 1 || startTag(live) !== startTag(fresh)) return false;
  const a = live.childNodes;
  const b = fresh.childNodes;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (!sameShape(a[i], b[i], texts)) return false;
  return true;
}

/**
 * When a plan swaps one element for one of the same shape whose text alone
 * changed (typing), the texts of the live element to change and their new
 * text, soft hyphens put in as `hyphenateNodes` puts them; null otherwise.
 * Read before any change is made (the styles of the live blocks are read).
 * Changing the text in place rather than the element lets the browser keep
 * what it worked out for the unchanged text.
 */
export function textEdits(target, plan, h, caps = true) {
  if (plan.count !== 1) return null;
  const live = target.childNodes[plan.from];
  const doc = target.ownerDocument;
  const tpl = doc.createElement('template');
  tpl.innerHTML = plan.html;
  const fresh = tpl.content.childNodes;
  if (!live || live.nodeType !== 1 || fresh.length !== 1) return null;
  const texts = [];
  if (!sameShape(live, fresh[0], texts)) return null;
  const view = doc.defaultView;
  const auto = new Map();
  const edits = [];
  for (const [t, text] of texts) {
    const parent = t.parentElement;
    const block = parent?.closest(HYPHEN_BLOCKS);
    if (block && !auto.has(block)) auto.set(block, hyphensOf(view, block) && !block.closest('.nohyph'));
    const next = block && auto.get(block) && !parent.closest('.nohyph') ? hyphenateText(text, h, caps) : text;
    if (next !== t.data) edits.push([t, next]);
  }
  return edits;
}

/** Puts edits from `textEdits` in, each text changed only where it differs. */
export function applyTextEdits(edits) {
  for (const [t, next] of edits) {
    const old = t.data;
    let start = 0;
    while (start < old.length && start < next.length && old[start] === next[start]) start++;
    let end = 0;
    while (end < old.length - start && end < next.length - start && old[old.length - 1 - end] === next[next.length - 1 - end]) end++;
    t.replaceData(start, old.length - start - end, next.slice(start, next.length - end));
  }
}

/** Puts the plan's new nodes in place of the changed ones; returns the new nodes. */
export function applyPatch(target, plan, html) {
  const doc = target.ownerDocument;
  const tpl = doc.createElement('template');
  tpl.innerHTML = html;
  const old = [...target.childNodes].slice(plan.from, plan.from + plan.count);
  const before = target.childNodes[plan.from + plan.count] || null;
  for (const n of old) n.remove();
  const fresh = doc.importNode(tpl.content, true);
  const placed = [...fresh.childNodes];
  target.insertBefore(fresh, before);
  return placed;
}

function hyphensOf(view, block) {
  const cs = view.getComputedStyle(block);
  return (cs.hyphens || cs.webkitHyphens) === 'auto';
}

// A block's start tags from the patched element down to it.
function tagPath(top, el) {
  const tags = [];
  for (let n = el; n && n !== top; n = n.parentElement) tags.push(startTag(n));
  return tags.join('>');
}

/**
 * The computed hyphens of the blocks around a plan's place, read before
 * the plan is put in while the page's layout is still clean: those of the
 * blocks it replaces and of their neighbours by their start tags down from
 * the patched element, and those of the blocks holding that element. The
 * blocks that come in are guessed from these (see `hyphenateNodes`): in a
 * page whose size the stylesheet asks about, reading a style after a change
 * makes the browser lay the whole page out once more.
 */
export function hyphensAround(target, plan) {
  const view = target.ownerDocument.defaultView;
  const byPath = new Map();
  const kids = target.childNodes;
  // The blocks replaced come first, then the one after, then the one before.
  const at = [];
  for (let i = plan.from; i < plan.from + plan.count; i++) at.push(i);
  at.push(plan.from + plan.count, plan.from - 1);
  for (const i of at) {
    const node = kids[i];
    if (!node || node.nodeType !== 1) continue;
    for (const el of [node, ...node.querySelectorAll(HYPHEN_BLOCKS)]) {
      if (!el.matches(HYPHEN_BLOCKS)) continue;
      const path = tagPath(target, el);
      if (!byPath.has(path)) byPath.set(path, hyphensOf(view, el));
    }
  }
  const above = new Map();
  for (let el = target.closest(HYPHEN_BLOCKS); el; el = el.parentElement?.closest(HYPHEN_BLOCKS)) above.set(el, hyphensOf(view, el));
  return { target, byPath, above };
}

/**
 * Soft hyphens in new nodes as the full layout puts them: in the text of
 * blocks whose computed hyphens are "auto", outside no-hyphenation marks.
 * With `around` (see `hyphensAround`) the blocks' styles are guessed when
 * every one can be, and nothing is read; the guesses are returned for
 * `recheckHyphens` once the page has been laid out. Null when nothing was
 * guessed.
 */
export function hyphenateNodes(nodes, h, caps = true, around = null) {
  if (!h || !nodes.length) return null;
  const doc = nodes[0].ownerDocument;
  const view = doc.defaultView;
  const texts = [];
  for (const node of nodes) {
    if (node.nodeType === 3) texts.push(node);
    else if (node.nodeType === 1) {
      const walker = doc.createTreeWalker(node, 4);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) texts.push(n);
    }
  }
  const blocks = new Map();
  for (const t of texts) {
    const block = t.parentElement?.closest(HYPHEN_BLOCKS);
    if (!block || blocks.has(block)) continue;
    let guess;
    if (around) guess = around.above.has(block) ? around.above.get(block) : around.byPath.get(tagPath(around.target, block));
    blocks.set(block, guess);
  }
  const guessed = [...blocks.values()].every((g) => g !== undefined);
  // Otherwise every style is read before any text changes.
  const auto = new Map();
  for (const [block, guess] of blocks) auto.set(block, (guessed ? guess : hyphensOf(view, block)) && !block.closest('.nohyph'));
  const check = guessed ? new Map([...blocks].map(([block, guess]) => [block, { guess, texts: [] }])) : null;
  for (const t of texts) {
    const parent = t.parentElement;
    const block = parent?.closest(HYPHEN_BLOCKS);
    if (!block) continue;
    if (check) check.get(block).texts.push([t, t.data]);
    if (!auto.get(block) || parent.closest('.nohyph')) continue;
    const next = hyphenateText(t.data, h, caps);
    if (next !== t.data) t.data = next;
  }
  return check;
}

/**
 * Reads the styles guessed by `hyphenateNodes` now that the page is laid
 * out, and puts right the text of blocks guessed wrong. True when any text
 * changed (the page is then to be measured again).
 */
export function recheckHyphens(check, h, caps = true) {
  if (!check || !check.size) return false;
  const view = check.keys().next().value.ownerDocument.defaultView;
  let changed = false;
  for (const [block, { guess, texts }] of check) {
    if (!block.isConnected) continue;
    const real = hyphensOf(view, block);
    if (real === guess) continue;
    const on = real && !block.closest('.nohyph');
    for (const [t, original] of texts) {
      const next = on && !t.parentElement?.closest('.nohyph') ? hyphenateText(original, h, caps) : original;
      if (next !== t.data) {
        t.data = next;
        changed = true;
      }
    }
  }
  return changed;
}
