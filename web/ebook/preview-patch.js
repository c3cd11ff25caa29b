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

/**
 * Where a part's markup changed: the path of child indexes from the part's
 * element down to the innermost element holding every change, the run of
 * its children that changed (`from`, `count`), and the new nodes' markup.
 * Null when the part's own element changed.
 */
export function planPatch(oldHTML, newHTML, doc) {
  let a = parsed(doc, oldHTML);
  let b = parsed(doc, newHTML);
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

/**
 * Soft hyphens in new nodes as the full layout puts them: in the text of
 * blocks whose computed hyphens are "auto", outside no-hyphenation marks.
 */
export function hyphenateNodes(nodes, h, caps = true) {
  if (!h || !nodes.length) return;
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
  // Every style is read before any text changes.
  const auto = new Map();
  for (const t of texts) {
    const block = t.parentElement?.closest(HYPHEN_BLOCKS);
    if (!block || auto.has(block)) continue;
    const cs = view.getComputedStyle(block);
    auto.set(block, (cs.hyphens || cs.webkitHyphens) === 'auto' && !block.closest('.nohyph'));
  }
  for (const t of texts) {
    const parent = t.parentElement;
    const block = parent?.closest(HYPHEN_BLOCKS);
    if (!block || !auto.get(block) || parent.closest('.nohyph')) continue;
    const next = hyphenateText(t.data, h, caps);
    if (next !== t.data) t.data = next;
  }
}
