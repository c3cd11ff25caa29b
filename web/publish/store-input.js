// Reading a store identifier or a pasted store address typed for one store,
// as the store fields of Title Info and a store link's pop-up read them.
import { PLATFORMS } from '../book/types.js';
import { entryFromAddress } from '../editor/store-address.js';

export { detectStoreURL } from '../editor/store-address.js';
export { amazonStoreOf, storeURL } from '../render/stores.js';

/** Amazon's marketplaces: domain ending and label. */
export const AMAZON_STORES = Object.freeze([
  ['com', 'United States (amazon.com)'], ['co.uk', 'United Kingdom'], ['ca', 'Canada'], ['com.au', 'Australia'],
  ['de', 'Germany'], ['fr', 'France'], ['es', 'Spain'], ['it', 'Italy'], ['nl', 'Netherlands'], ['se', 'Sweden'],
  ['pl', 'Poland'], ['co.jp', 'Japan'], ['in', 'India'], ['com.br', 'Brazil'], ['com.mx', 'Mexico'],
]);

export const ASIN_MESSAGE = 'An ASIN is 10 letters and numbers, like B0ABC12345.';

const PLAIN_MESSAGES = {
  apple: 'An Apple Books ID is a long number. Paste the book’s Apple Books link instead.',
  nook: 'Barnes & Noble uses the 13-digit ISBN (starting 978 or 979).',
  kobo: 'Kobo links don’t work with an ISBN. Paste the book’s Kobo web address instead.',
  ream: 'Ream takes the whole link to your book, starting with https://reamstories.com/.',
  link: 'Enter a full web address that starts with https://',
};

// The host each store's addresses must be on for an identifier to be read
// from them; an address elsewhere is kept as a custom link.
const inDomain = (host, domain) => host === domain || host.endsWith('.' + domain);
const STORE_HOST = {
  kindle: (h) => /(?:^|\.)amazon\./.test(h),
  apple: (h) => inDomain(h, 'apple.com'),
  nook: (h) => inDomain(h, 'barnesandnoble.com'),
  kobo: (h) => inDomain(h, 'kobo.com'),
  google: (h) => h === 'play.google.com',
};

/**
 * Reads what was typed into a store's identifier field: null for empty
 * text, a store entry ({ id } or { custom }), or { invalid: true, msg? }.
 */
export function parseStoreInput(platform, text) {
  const t = String(text ?? '').trim();
  if (!t) return null;
  if (/^https?:\/\//i.test(t)) {
    let url;
    try {
      url = new URL(t);
    } catch {
      return { invalid: true };
    }
    const onHost = STORE_HOST[platform];
    if (!onHost || !onHost(url.hostname.toLowerCase())) return { custom: t };
    return entryFromAddress(platform, url, t);
  }
  switch (platform) {
    case 'kindle':
      return /^[a-z0-9]{10}$/i.test(t) ? { id: t.toUpperCase() } : { invalid: true, msg: ASIN_MESSAGE };
    case 'apple': {
      const m = /^(?:id)?(\d{6,})$/i.exec(t);
      return m ? { id: m[1] } : { invalid: true, msg: PLAIN_MESSAGES.apple };
    }
    case 'nook': {
      const digits = t.replace(/[\s-]/g, '');
      return /^97[89]\d{10}$/.test(digits) ? { id: digits } : { invalid: true, msg: PLAIN_MESSAGES.nook };
    }
    case 'kobo':
      if (/^\d{10,13}$/.test(t)) return { invalid: true, msg: PLAIN_MESSAGES.kobo };
      return /^[a-z0-9-]+$/i.test(t) ? { id: t.toLowerCase() } : { invalid: true };
    case 'google':
      return /^[\w-]{6,}$/.test(t) ? { id: t } : { invalid: true };
    case 'ream':
      return { invalid: true, msg: PLAIN_MESSAGES.ream };
    default:
      return { invalid: true, msg: PLAIN_MESSAGES.link };
  }
}

/** The message for text a store field can't take. */
export function storeInputMessage(platform, parsed) {
  return parsed?.msg || `That doesn’t look like a ${PLATFORMS[platform]?.store || platform} ID or link.`;
}
