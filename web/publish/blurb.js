// Back-cover text from the store description: plain text with "**" for bold
// and "_" for italics, as the full cover's blurb is written.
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
