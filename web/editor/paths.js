// Positions in the editor written as child indexes from the root down to a
// node, then the offset in that node. Unlike node references they survive
// replacing the editor's markup with an equal copy (undo, reloading).

function nodeLength(node) {
  return node.nodeType === 3 || node.nodeType === 8 ? node.data.length : node.childNodes.length;
}

function indexIn(node) {
  let i = 0;
  for (let n = node.previousSibling; n; n = n.previousSibling) i++;
  return i;
}

/**
 * The path of a position (node, offset) below `root`: child indexes then
 * the offset; null when the node is not inside the root.
 */
export function posPath(root, node, offset) {
  if (!root || !node) return null;
  const path = [offset];
  for (let n = node; n !== root; n = n.parentNode) {
    if (!n || !n.parentNode) return null;
    path.unshift(indexIn(n));
  }
  return path;
}

/**
 * The position a path names: { node, offset } with the offset clamped to
 * the node's length, or null when the path no longer resolves.
 */
export function pathPos(root, path) {
  if (!root || !Array.isArray(path) || !path.length) return null;
  let node = root;
  for (let i = 0; i < path.length - 1; i++) {
    node = node.childNodes[path[i]];
    if (!node) return null;
  }
  const offset = Math.max(0, Math.min(Number(path[path.length - 1]) || 0, nodeLength(node)));
  return { node, offset };
}

/** The selection inside `root` as a pair of paths [anchor, focus], or null. */
export function selPaths(root, selection = root?.ownerDocument?.getSelection()) {
  if (!selection || !selection.rangeCount || !selection.anchorNode) return null;
  const anchor = posPath(root, selection.anchorNode, selection.anchorOffset);
  const focus = posPath(root, selection.focusNode, selection.focusOffset);
  return anchor && focus ? [anchor, focus] : null;
}

/** Puts a pair of paths back as the selection; false when either no longer resolves. */
export function restoreSelPaths(root, paths) {
  if (!paths) return false;
  const anchor = pathPos(root, paths[0]);
  const focus = pathPos(root, paths[1]);
  if (!anchor || !focus) return false;
  const selection = root.ownerDocument.getSelection();
  selection.setBaseAndExtent(anchor.node, anchor.offset, focus.node, focus.offset);
  return true;
}

/** The number of text characters before a position in `root`. */
export function textOffset(root, node, offset) {
  const range = root.ownerDocument.createRange();
  range.setStart(root, 0);
  try {
    range.setEnd(node, offset);
  } catch {
    return 0;
  }
  return range.toString().length;
}

/**
 * The position `count` text characters into `root` (the end of the text
 * when it is shorter), or null when the root holds no text.
 */
export function posAtTextOffset(root, count) {
  const walker = root.ownerDocument.createTreeWalker(root, 4);
  let left = Math.max(0, Number(count) || 0);
  let last = null;
  while (walker.nextNode()) {
    const node = walker.currentNode;
    if (left <= node.data.length) return { node, offset: left };
    left -= node.data.length;
    last = node;
  }
  return last ? { node: last, offset: last.data.length } : null;
}
