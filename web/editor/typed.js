// The editor's typing-transform listener: a typed character that the
// transforms change (a straight quote, a sentence's first letter) is put in
// as the changed text instead.
import { ed } from './editor-state.js';
import { editorRange, eventFor } from './caret.js';
import { hook } from './hooks.js';

// Without the engine's own command (a test document), the text goes in by hand.
function insertByHand(text, typed) {
  const range = editorRange();
  if (!range) return;
  const doc = range.startContainer.ownerDocument;
  range.deleteContents();
  let node = range.startContainer;
  let offset = range.startOffset;
  if (node.nodeType !== 3) {
    const t = doc.createTextNode('');
    const at = node.childNodes[offset] || null;
    if (at && at.localName === 'br') at.replaceWith(t);
    else node.insertBefore(t, at);
    node = t;
    offset = 0;
  }
  node.insertData(offset, text);
  doc.getSelection().collapse(node, offset + text.length);
  ed.editor.dispatchEvent(eventFor(ed.editor, 'input', { inputType: 'insertText', data: typed, bubbles: true }, 'InputEvent'));
}

/**
 * The before-input listener for the typing transforms: runs after the
 * listeners that insert typed text themselves and does nothing when one of
 * them took the event. True when it replaced the typed character.
 */
export function typeTransformed(event) {
  if (event.defaultPrevented || event.isComposing) return false;
  if (event.inputType !== 'insertText' || typeof event.data !== 'string' || !event.data) return false;
  const text = hook('typedChar', event);
  if (!text || text === event.data) return false;
  event.preventDefault();
  const doc = ed.editor.ownerDocument;
  let done = false;
  try {
    done = typeof doc.execCommand === 'function' && doc.execCommand('insertText', false, text);
  } catch {
    done = false;
  }
  if (!done) insertByHand(text, event.data);
  return true;
}
