// Recognising a store's product address, so that a pasted address of a book
// in a store becomes a store link. Only addresses are read here; the store
// identifier fields of Title Info read typed identifiers as well.

const ASIN_PATH = /\/(?:dp|gp\/product|gp\/aw\/d|exec\/obidos\/ASIN|ebook\/dp)\/([a-z0-9]{10})(?:[/?#]|$)/i;
const ATTRIBUTION_KEYS = ['maas', 'aa_campaignid', 'aa_adgroupid', 'aa_creativeid'];

const inDomain = (host, domain) => host === domain || host.endsWith('.' + domain);

function hostPlatform(host) {
  if (/(?:^|\.)amazon\./.test(host)) return 'kindle';
  if (inDomain(host, 'apple.com')) return 'apple';
  if (inDomain(host, 'barnesandnoble.com')) return 'nook';
  if (inDomain(host, 'kobo.com')) return 'kobo';
  if (host === 'play.google.com') return 'google';
  if (inDomain(host, 'reamstories.com')) return 'ream';
  return null;
}

/**
 * A store entry read from a store address for a platform: an identifier
 * ({ id }, for Kindle also `aa`), or { custom } (the address exactly as
 * given) when it names no book of that store.
 */
export function entryFromAddress(platform, url, text = url.href) {
  switch (platform) {
    case 'kindle': {
      const m = ASIN_PATH.exec(url.pathname);
      if (!m) return { custom: text };
      const entry = { id: m[1].toUpperCase() };
      const query = url.search.replace(/^\?/, '');
      if (query && ATTRIBUTION_KEYS.some((key) => url.searchParams.has(key))) entry.aa = query;
      return entry;
    }
    case 'apple': {
      const m = /\/id(\d{6,})/.exec(url.pathname);
      return m ? { id: m[1] } : { custom: text };
    }
    case 'nook': {
      const ean = (url.searchParams.get('ean') || '').replace(/\D/g, '');
      if (/^97[89]\d{10}$/.test(ean)) return { id: ean };
      const m = /97[89]\d{10}/.exec(url.pathname + url.search);
      return m ? { id: m[0] } : { custom: text };
    }
    case 'kobo': {
      const m = /\/ebook\/([a-z0-9-]+)/i.exec(url.pathname);
      return m ? { id: m[1].toLowerCase() } : { custom: text };
    }
    case 'google': {
      const id = url.searchParams.get('id') || '';
      return /^[\w-]{6,}$/.test(id) ? { id } : { custom: text };
    }
    default:
      return { custom: text };
  }
}

const LINK_ONLY = new Set(['ream', 'direct']);

/**
 * Recognises a pasted store address: { p: platform, r: store entry } when
 * it is a book's page in a known store (an identifier, or the whole address
 * for stores that only take links), else null.
 */
export function detectStoreURL(text) {
  const t = String(text ?? '').trim();
  if (!/^https?:\/\/\S+$/i.test(t)) return null;
  let url;
  try {
    url = new URL(t);
  } catch {
    return null;
  }
  const p = hostPlatform(url.hostname.toLowerCase());
  if (!p) return null;
  const r = entryFromAddress(p, url, t);
  if (r.id || (LINK_ONLY.has(p) && r.custom)) return { p, r };
  return null;
}
