// The ebook's navigation: the EPUB 3 navigation document (contents and
// landmarks) and the NCX that older readers use.
import { text } from '../render/safe.js';
import { XML_DECLARATION } from './xml.js';
import { xhtml } from './page.js';

/**
 * The contents as nested ordered lists: `entries` are {href, label, level,
 * container} in reading order; a container (part or volume) holds the
 * following entries of a higher level.
 */
export function navList(entries) {
  let out = '<ol>';
  const open = [];
  const close = () => {
    const top = open.pop();
    out += top.hasList ? '</ol></li>' : '</li>';
  };
  for (const entry of entries) {
    while (open.length && open[open.length - 1].level >= entry.level) close();
    const parent = open[open.length - 1];
    if (parent && !parent.hasList) {
      out += '<ol>';
      parent.hasList = true;
    }
    out += `<li><a href="${text(entry.href)}">${text(entry.label)}</a>`;
    if (entry.container) open.push({ level: entry.level, hasList: false });
    else out += '</li>';
  }
  while (open.length) close();
  return `${out}</ol>`;
}

/**
 * The navigation document: `nav` (toc) with the contents word as its
 * heading, then the hidden landmarks: the cover, the contents page and
 * the start of reading, those that exist.
 */
export function navDocument({ entries, contentsWord, language, cover, contents, start }) {
  const landmarks = [];
  if (cover) landmarks.push(`<li><a epub:type="cover" href="${text(cover)}">Cover</a></li>`);
  if (contents) landmarks.push(`<li><a epub:type="toc" href="${text(contents)}">${text(contentsWord)}</a></li>`);
  if (start) landmarks.push(`<li><a epub:type="bodymatter" href="${text(start)}">Start</a></li>`);
  const body = `<nav epub:type="toc" role="doc-toc" id="toc"><h1>${text(contentsWord)}</h1>${navList(entries)}</nav>\n`
    + (landmarks.length ? `<nav epub:type="landmarks" hidden="hidden"><ol>${landmarks.join('')}</ol></nav>` : '');
  return xhtml(contentsWord, body, language);
}

/** The NCX: the package identifier, the full title and one flat entry per page in reading order. */
export function ncxDocument({ identifier, title, entries, language }) {
  const points = entries.map((entry, i) => `<navPoint id="np${i + 1}" playOrder="${i + 1}">`
    + `<navLabel><text>${text(entry.label)}</text></navLabel><content src="${text(entry.href)}"/></navPoint>`);
  return `${XML_DECLARATION}\n<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1" xml:lang="${text(language || 'en')}">\n`
    + `<head>\n<meta name="dtb:uid" content="${text(identifier)}"/>\n<meta name="dtb:depth" content="1"/>\n`
    + '<meta name="dtb:totalPageCount" content="0"/>\n<meta name="dtb:maxPageNumber" content="0"/>\n</head>\n'
    + `<docTitle><text>${text(title)}</text></docTitle>\n<navMap>\n${points.join('\n')}\n</navMap>\n</ncx>\n`;
}
