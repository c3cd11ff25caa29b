// Typing with the caret at the very end of a link's text: the character
// goes after the link, not into it.
import { ed } from './editor-state.js';
import { editorRange, inEditor, eventFor } from './caret.js';
import { hook } from './hooks.js';

/** The link whose text ends exactly at a collapsed range, or null. */
export function linkEndingAt(range) {
  if (!range || !range.collapsed) return null;
  const node = range.startContainer;
  const el = node.nodeType === 1 ? node : node.parentNode;
  const a = el && el.closest ? el.closest('a') : null;
  if (!a || !inEditor(a) || a === ed.editor) return null;
  const rest = a.ownerDocument.createRange();
  rest.setStart(range.startContainer, range.startOffset);
  rest.setEnd(a, a.childNodes.length);
  return rest.toString() === '' ? a : null;
}

/**
 * The before-input listener for typing at a link's end: the typed text
 * (through the typing transforms) goes into the text after the link, or a
 * new text node there; with tracked changes on it is a tracked insertion.
 * True when it took the event.
 */
export function typeAfterLink(event) {
  if (event.inputType !== 'insertText' || typeof event.data !== 'string' || !event.data) return false;
  const a = linkEndingAt(editorRange());
  if (!a) return false;
  event.preventDefault();
  const doc = a.ownerDocument;
  let text = hook('typedChar', event) || event.data;
  if (hook('trackingOn')) {
    const at = doc.createRange();
    at.setStartAfter(a);
    at.collapse(true);
    hook('insertTracked', at, text);
  } else {
    let node = a.nextSibling;
    // A space that would end the line is kept visible as the engine does.
    if (text === ' ' && !(node && node.nodeType === 3 && /^[^\s]/.test(node.data))) text = '\u00a0';
    if (node && node.nodeType === 3) node.insertData(0, text);
    else {
      node = doc.createTextNode(text);
      a.after(node);
    }
    doc.getSelection().collapse(node, text.length);
  }
  ed.editor.dispatchEvent(eventFor(ed.editor, 'input', { inputType: 'insertText', data: event.data }, 'InputEvent'));
  return true;
}
