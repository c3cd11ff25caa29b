// Back-cover text from the store description: plain text with "**" for bold
// and "_" for italics, split into paragraphs of styled words for setting.
import { currentBook } from '../book/seams.js';

const BREAK_AFTER = new Set(['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'li', 'div']);

/** The book's description (or the given markup) as back-cover text. */
export function blurbFromListing(html = currentBook()?.listing?.description) {
  const doc = new DOMParser().parseFromString(`<body>${String(html ?? '')}</body>`, 'text/html');
  const walk = (node) => {
    let out = '';
    for (const child of node.childNodes) {
      if (child.nodeType === 3) out += child.nodeValue;
      else if (child.nodeType === 1) {
        const name = child.localName;
        if (name === 'br') out += '\n';
        else if (name === 'b' || name === 'strong') out += `**${walk(child)}**`;
        else if (name === 'i' || name === 'em') out += `_${walk(child)}_`;
        else if (name !== 'script' && name !== 'style') out += walk(child) + (BREAK_AFTER.has(name) ? '\n\n' : '');
      }
    }
    return out;
  };
  return walk(doc.body).replace(/\n{3,}/g, '\n\n').trim();
}

/**
 * Back-cover text as paragraphs of words, each word with `text`, `bold`
 * and `italic` (and `glued` for a piece of the word before it); "**" and
 * "_" switch bold and italics on and off.
 */
export function blurbParagraphs(text) {
  let bold = false;
  let italic = false;
  return String(text ?? '')
    .split(/\n[ \t]*\n/)
    .map((p) => p.replace(/\s*\n\s*/g, ' ').trim())
    .filter(Boolean)
    .map((p) => {
      const words = [];
      for (const raw of p.split(/\s+/)) {
        let word = '';
        let pieces = 0;
        let wordBold = bold;
        let wordItalic = italic;
        const flush = () => {
          // A piece after a style change inside one word is set without a space before it.
          if (word) words.push({ text: word, bold: wordBold, italic: wordItalic, ...(pieces++ ? { glued: true } : {}) });
          word = '';
        };
        for (let i = 0; i < raw.length; i++) {
          if (raw.startsWith('**', i)) {
            flush();
            bold = !bold;
            wordBold = bold;
            i++;
          } else if (raw[i] === '_') {
            flush();
            italic = !italic;
            wordItalic = italic;
          } else {
            if (!word) [wordBold, wordItalic] = [bold, italic];
            word += raw[i];
          }
        }
        flush();
      }
      return words;
    });
}
