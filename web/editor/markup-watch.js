// The editor's markup kept block by block. Every input stores the whole
// element's markup, and serializing a long chapter on each keystroke costs
// more than the rest of the read-back together; a mutation observer on the
// editor says which top-level blocks changed, so only those are serialized
// again. The same records say which blocks changed since the editor was
// last seen free of engine markup, so that check need look at those alone.

/** The marks only the editor shows, taken off what is stored. */
const EDITOR_MARKS = ['caret-here', 'picked'];
/** The attribute of the editor's edge paragraphs, which the record leaves out while they are empty. */
const EDGE = 'data-edge';

// Per editor: its observer, the markup of each top-level node as last
// serialized (and which of those mention an edge paragraph), and the
// top-level nodes changed since the text was last seen clean (null: all of
// them).
const watched = new WeakMap();

function topOf(editor, node) {
  let n = node;
  while (n && n.parentNode !== editor) n = n.parentNode;
  return n;
}

function note(w, records) {
  const { editor, markup } = w;
  for (const r of records) {
    if (r.target === editor) {
      // Nodes put back into the editor may have changed while they were out of it.
      if (r.type === 'childList') {
        for (const n of r.addedNodes) {
          markup.delete(n);
          w.edged.delete(n);
          if (w.changed) w.changed.add(n);
        }
      }
      continue;
    }
    // A node no longer in the editor changed unseen; the record of its
    // removal names the block it left.
    const top = topOf(editor, r.target);
    if (!top) continue;
    markup.delete(top);
    w.edged.delete(top);
    if (w.changed) w.changed.add(top);
  }
}

function watch(editor) {
  let w = watched.get(editor);
  if (w) {
    note(w, w.observer.takeRecords());
    return w;
  }
  const View = editor.ownerDocument.defaultView;
  const Observer = View && View.MutationObserver;
  if (typeof Observer !== 'function') return null;
  w = { editor, markup: new WeakMap(), edged: new WeakSet(), changed: null, observer: null, keeping: false };
  const own = w;
  w.observer = new Observer((records) => note(own, records));
  w.observer.observe(editor, { childList: true, subtree: true, characterData: true, attributes: true });
  watched.set(editor, w);
  return w;
}

// Text and comments at the top level are written as the HTML serializer
// writes them; anything else makes the caller fall back to innerHTML.
function leafMarkup(node) {
  if (node.nodeType === 3) {
    return node.data.replace(/[&\u00a0<>]/g, (c) => ({ '&': '&amp;', '\u00a0': '&nbsp;', '<': '&lt;', '>': '&gt;' }[c]));
  }
  if (node.nodeType === 8) return `<!--${node.data}-->`;
  return null;
}

const MARKED = EDITOR_MARKS.map((cls) => `.${cls}`).join(', ');

// The element's markup without the editor's marks; the marks are put back
// at once.
function blockMarkup(el) {
  if (!el.matches(MARKED) && !el.querySelector(MARKED)) return el.outerHTML;
  const marked = [];
  for (const cls of EDITOR_MARKS) {
    if (el.classList.contains(cls)) marked.push([el, cls]);
    for (const inner of el.querySelectorAll(`.${cls}`)) marked.push([inner, cls]);
  }
  for (const [m, cls] of marked) {
    m.classList.remove(cls);
    if (!m.getAttribute('class')) m.removeAttribute('class');
  }
  const out = el.outerHTML;
  for (const [m, cls] of marked) m.classList.add(cls);
  return out;
}

// Serializes a block and keeps its markup (blocks holding templates are
// not kept: template contents change out of the observer's sight).
function keep(w, n) {
  const s = blockMarkup(n);
  if (!s.includes('<template')) {
    w.markup.set(n, s);
    if (s.includes(EDGE)) w.edged.add(n);
  }
  return s;
}

/** Beyond this many blocks to serialize, one `innerHTML` now and the rest kept in the background is quicker. */
const AT_ONCE = 64;
/** Blocks kept per background slice. */
const SLICE = 100;

// Keeps the markup of the blocks not kept yet, a slice at a time between
// other work (a text just loaded, an undo that replaced it).
function keepLater(w) {
  if (w.keeping) return;
  w.keeping = true;
  const slice = () => {
    const { editor } = w;
    if (!editor.isConnected) {
      w.keeping = false;
      return;
    }
    note(w, w.observer.takeRecords());
    let done = 0;
    let n = editor.firstChild;
    for (; n && done < SLICE; n = n.nextSibling) {
      if (n.nodeType !== 1 || w.markup.has(n)) continue;
      keep(w, n);
      done++;
    }
    // The marks taken off and put back changed nothing: their records go.
    if (done) w.observer.takeRecords();
    if (n) setTimeout(slice, 0);
    else w.keeping = false;
  };
  setTimeout(slice, 0);
}

/**
 * The editor's markup without the marks only the editor shows (`raw`: what
 * `innerHTML` would give with those marks taken off) and whether it
 * mentions an edge paragraph anywhere (`edged`). Blocks unchanged since the
 * last call come from the kept markup. Null when the editor can't be
 * watched, or when most blocks are new (the caller reads `innerHTML` then,
 * and they are kept in the background).
 */
export function watchedMarkup(editor) {
  const w = watch(editor);
  if (!w) return null;
  let fresh = 0;
  for (let n = editor.firstChild; n && fresh <= AT_ONCE; n = n.nextSibling) if (n.nodeType === 1 && !w.markup.has(n)) fresh++;
  if (fresh > AT_ONCE) {
    keepLater(w);
    return null;
  }
  const parts = [];
  let edged = false;
  for (let n = editor.firstChild; n; n = n.nextSibling) {
    let s = w.markup.get(n);
    if (s === undefined) {
      if (n.nodeType === 1) s = keep(w, n);
      else {
        s = leafMarkup(n);
        if (s === null) return null;
      }
      edged = edged || s.includes(EDGE);
    } else edged = edged || w.edged.has(n);
    parts.push(s);
  }
  // The marks taken off and put back changed nothing: their records go.
  if (fresh) w.observer.takeRecords();
  return { raw: parts.join(''), edged };
}

/**
 * The top-level nodes of the editor changed since `markClean`, or null when
 * that is not known (every node is then to be looked at).
 */
export function changedSinceClean(editor) {
  const w = watch(editor);
  if (!w || !w.changed) return null;
  for (const n of w.changed) if (n.parentNode !== editor) w.changed.delete(n);
  return [...w.changed];
}

/** The editor's text was just seen free of engine markup. */
export function markClean(editor) {
  const w = watch(editor);
  if (w) w.changed = new Set();
}
