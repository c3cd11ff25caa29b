// Links inside the book's text made real for one edition: links to other
// elements and links to a book in the stores.
import { currentBook } from '../book/seams.js';
import { inEbook } from '../book/record.js';
import { storeURL } from './stores.js';
import { text } from './safe.js';

const INTERNAL = /<a class="internal-link" data-target="([^"]*)">([\s\S]*?)<\/a>/g;
const STORE = /<a class="store-link" data-ids="([^"]*)">([\s\S]*?)<\/a>/g;
const ENTITIES = { '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"', '&#39;': "'" };
const unescape = (s) => s.replace(/&(?:amp|lt|gt|quot|#39);/g, (e) => ENTITIES[e]);

function storeIds(raw) {
  try {
    const ids = JSON.parse(unescape(raw));
    return ids && typeof ids === 'object' && !Array.isArray(ids) ? ids : {};
  } catch {
    return {};
  }
}

/**
 * The HTML with its internal and store links resolved for an edition: a
 * link to an element becomes a plain link to that element's page when the
 * element is in ebooks and `href` gives it an address; a store link becomes
 * a plain link to the book's page in the edition's store (`platform`). Any
 * link that cannot be made is replaced by its content.
 */
export function resolveLinks(html, platform, href, book = currentBook()) {
  let out = String(html ?? '');
  if (out.includes('<a class="internal-link"')) {
    const elements = book?.elements || [];
    const at = new Map(elements.map((el, i) => [el?.id, i]));
    out = out.replace(INTERNAL, (link, target, content) => {
      const i = at.get(unescape(target));
      const address = i !== undefined && inEbook(book, i) && typeof href === 'function' ? href(elements[i]) : '';
      return address ? `<a href="${text(address)}">${content}</a>` : content;
    });
  }
  if (out.includes('<a class="store-link"')) {
    out = out.replace(STORE, (link, raw, content) => {
      const ids = storeIds(raw);
      const entry = platform && Object.hasOwn(ids, platform) ? ids[platform] : null;
      const address = entry ? storeURL(platform, entry, book) : null;
      return address ? `<a href="${text(address)}">${content}</a>` : content;
    });
  }
  return out;
}
