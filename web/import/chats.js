// Text conversations typed as "Name: message" lines, found in a book and
// turned into chat bubbles.
import { esc } from '../book/text.js';
import { isTextType } from '../book/types.js';
import { state } from '../state.js';
import { keepBookForUndo, persist, renderAll } from '../book/seams.js';
import { bookChanged } from '../editor/book-undo.js';
import { toast } from '../look/toast.js';
import { parseHTML, lineText } from './inert.js';

/** Words that are never a chat sender ("Note: …", "Chapter: …"). */
export const NOT_SENDERS = Object.freeze(new Set(('note notes ps p.s pps nb chapter part book warning update subject from to date re cc bcc '
  + 'time location day week step tip question answer q a summary ingredients method address tel phone email rule rules act scene '
  + 'prologue epilogue').split(' ')));

const PARTICLES = new Set(['de', 'van', 'von', 'da', 'le', 'la']);
const SENDER = /^([A-Za-zÀ-ÿ][\p{L}\p{N} '’.-]{0,24}):(?:\s+([^]*))?$/u;

/** `{ name, message }` of a "Name: message" line, or null. */
export function senderOf(text) {
  const line = lineText(text);
  const m = SENDER.exec(line);
  if (!m) return null;
  const name = m[1].trim();
  const words = name.split(/\s+/);
  if (words.length > 3 || /\d$/.test(name)) return null;
  if (NOT_SENDERS.has(name.toLowerCase().replace(/\.$/, ''))) return null;
  if (!words.every((w) => PARTICLES.has(w) || /^\p{Lu}/u.test(w))) return null;
  return { name, message: (m[2] || '').trim() };
}

const isCaps = (name) => /\p{L}/u.test(name) && name === name.toUpperCase();

/**
 * The text conversations of a book: runs of "Name: message" paragraphs at
 * the top level of text elements. Each run: `index` (element), `start` and
 * `end` (top-level block indexes, end exclusive), `messages` (`name`, `html`).
 * A run counts with two messages or more, or a sender in capitals.
 */
export function detectChats(book = state.book) {
  const runs = [];
  (book?.elements || []).forEach((el, index) => {
    if (!isTextType(el.type) || el.reuse || !el.html) return;
    const blocks = [...parseHTML(el.html).body.children];
    let run = null;
    const close = () => {
      if (run && (run.messages.length >= 2 || run.messages.some((m) => isCaps(m.name)))) runs.push(run);
      run = null;
    };
    for (let k = 0; k < blocks.length; k++) {
      const b = blocks[k];
      const text = lineText(b);
      const hit = b.tagName === 'P' && !b.className && text.length < 400 ? senderOf(text) : null;
      if (!hit) {
        close();
        continue;
      }
      let html = messageHTML(b);
      let end = k + 1;
      if (!hit.message) {
        const next = blocks[k + 1];
        const nextText = next ? lineText(next) : '';
        if (!next || next.tagName !== 'P' || !nextText || nextText.length > 300 || senderOf(nextText)) {
          close();
          continue;
        }
        html = next.innerHTML;
        end = k + 2;
      }
      if (!run) run = { index, title: el.title || '', start: k, end, messages: [] };
      run.messages.push({ name: hit.name, html });
      run.end = end;
      k = end - 1;
    }
    close();
  });
  return runs;
}

// A paragraph's markup with its "Name:" taken off.
function messageHTML(p) {
  const copy = p.cloneNode(true);
  stripSender(copy);
  return copy.innerHTML;
}

/**
 * Removes everything up to the first colon (and the spaces after it) from a
 * paragraph node, and elements that leaves empty (pictures and note markers stay).
 */
export function stripSender(paragraph) {
  const doc = paragraph.ownerDocument;
  const walker = doc.createTreeWalker(paragraph, NodeFilter.SHOW_TEXT);
  const drop = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const at = n.data.indexOf(':');
    if (at < 0) {
      drop.push(n);
      continue;
    }
    n.data = n.data.slice(at + 1).replace(/^\s+/, '');
    break;
  }
  drop.forEach((n) => n.remove());
  for (const el of [...paragraph.querySelectorAll('*')].reverse()) {
    if (!el.textContent && !el.querySelector('img, sup.noteref') && !el.matches('img, sup.noteref, br')) el.remove();
  }
  return paragraph;
}

/** A run as a conversation block: a contact line at each change of sender, `me` on the right. */
export function chatHTML(run, me) {
  let last = null;
  let out = '';
  for (const m of run.messages) {
    if (m.name !== last) out += `<p class="contact">${esc(m.name)}</p>`;
    last = m.name;
    out += `<p class="${m.name === me ? 'me' : 'them'}">${m.html || '<br/>'}</p>`;
  }
  return `<div class="texts">${out}</div>`;
}

/** Senders of the runs, most frequent first. */
export function sendersOf(runs) {
  const counts = new Map();
  for (const run of runs) for (const m of run.messages) counts.set(m.name, (counts.get(m.name) || 0) + 1);
  return [...counts.entries()].sort((a, b) => b[1] - a[1]).map(([name]) => name);
}

/**
 * Replaces the chosen runs with conversation blocks, `me` on the sent side,
 * as one book step. Returns the number formatted.
 */
export function applyChats(runs, me, book = state.book) {
  if (!runs.length) return 0;
  keepBookForUndo();
  const byElement = new Map();
  for (const run of runs) (byElement.get(run.index) || byElement.set(run.index, []).get(run.index)).push(run);
  for (const [index, list] of byElement) {
    const el = book.elements[index];
    const blocks = [...parseHTML(el.html).body.children].map((b) => b.outerHTML);
    for (const run of [...list].sort((a, b) => b.start - a.start)) {
      blocks.splice(run.start, run.end - run.start, chatHTML(run, me));
    }
    el.html = blocks.join('');
  }
  if (me) book.chatMe = me;
  bookChanged(`Formatted ${runs.length} ${runs.length === 1 ? 'conversation' : 'conversations'} as chat bubbles`);
  persist();
  renderAll();
  return runs.length;
}

export const NO_CHATS = 'No text conversations found. Tessary looks for lines like “Steph: r u serious” or a “STEPH:” line followed by the message.';

/** "Make Chat Bubbles…": the runs found, each ticked, and who sent from the right side. */
export async function openFindChats(auto = false, book = state.book) {
  const { openChatsDialog } = await import('./review.js');
  const runs = detectChats(book);
  if (!runs.length) {
    if (!auto) toast(NO_CHATS);
    return 0;
  }
  return openChatsDialog(runs, book);
}
