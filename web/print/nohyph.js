// The author's no-hyphenation mark: a `span.nohyph` round a word or phrase
// in the editor, put in and taken out by one command.
import { toast } from '../look/toast.js';

export const NOHYPH_ALLOWED = 'Hyphenation allowed again';
export const NOHYPH_SET = 'Hyphenation disabled for this word';
export const NOHYPH_SELECT = 'Select a word first.';
export const NOHYPH_ONE_PARAGRAPH = 'Select text within one paragraph.';

const BLOCK = 'p, li, h1, h2, h3, h4, h5, h6, blockquote, pre, div, td, th, figcaption';
const WORD_CHAR = /[\p{L}\p{N}'’-]/u;

const elementOf = (node) => (node?.nodeType === 1 ? node : node?.parentElement || null);

function blockOf(node, root) {
  const el = elementOf(node);
  const block = el?.closest(BLOCK);
  return block && root.contains(block) && block !== root ? block : root;
}

// Moves a boundary in a text node back (or forward) over word characters.
function widen(range) {
  const s = range.startContainer;
  if (s.nodeType === 3) {
    let at = range.startOffset;
    while (at > 0 && WORD_CHAR.test(s.data[at - 1])) at--;
    range.setStart(s, at);
  }
  const e = range.endContainer;
  if (e.nodeType === 3) {
    let at = range.endOffset;
    while (at < e.data.length && WORD_CHAR.test(e.data[at])) at++;
    range.setEnd(e, at);
  }
}

/**
 * "Disable Hyphenation" / "Enable Hyphenation" in the editor `root`: a
 * selection that starts inside a `nohyph` span unwraps it; otherwise the
 * selection, widened to whole words, is wrapped in a new `nohyph` span,
 * which becomes the selection. Says what happened (or why nothing did) and
 * calls `changed` after a change. Returns the message.
 */
export function toggleNoHyph(root, { selection = globalThis.getSelection?.(), say = toast, changed = () => {} } = {}) {
  const range = selection && selection.rangeCount ? selection.getRangeAt(0) : null;
  const inside = range && root?.contains(range.startContainer);
  const marked = inside ? elementOf(range.startContainer)?.closest('span.nohyph') : null;
  if (marked && root.contains(marked)) {
    marked.replaceWith(...marked.childNodes);
    say(NOHYPH_ALLOWED);
    changed();
    return NOHYPH_ALLOWED;
  }
  if (!inside || range.collapsed || !root.contains(range.endContainer) || !range.toString().trim()) {
    say(NOHYPH_SELECT);
    return NOHYPH_SELECT;
  }
  if (blockOf(range.startContainer, root) !== blockOf(range.endContainer, root)) {
    say(NOHYPH_ONE_PARAGRAPH);
    return NOHYPH_ONE_PARAGRAPH;
  }
  const r = range.cloneRange();
  widen(r);
  const span = root.ownerDocument.createElement('span');
  span.className = 'nohyph';
  span.append(r.extractContents());
  r.insertNode(span);
  const chosen = root.ownerDocument.createRange();
  chosen.selectNodeContents(span);
  selection.removeAllRanges();
  selection.addRange(chosen);
  say(NOHYPH_SET);
  changed();
  return NOHYPH_SET;
}
