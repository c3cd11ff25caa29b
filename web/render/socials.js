// The social links of an About the Author page: the services, the address
// of an author's profile on each, and the line of links.
import { text, webLink } from './safe.js';

/** Social services: key → label. */
export const SOCIALS = Object.freeze({
  amazon: 'Amazon Author',
  bluesky: 'Bluesky',
  bookbub: 'BookBub',
  facebook: 'Facebook',
  fourthwall: 'Fourthwall',
  goodreads: 'Goodreads',
  gumroad: 'Gumroad',
  instagram: 'Instagram',
  kofi: 'Ko-fi',
  linkedin: 'LinkedIn',
  mastodon: 'Mastodon',
  patreon: 'Patreon',
  payhip: 'Payhip',
  pinterest: 'Pinterest',
  shopify: 'Shopify',
  snapchat: 'Snapchat',
  substack: 'Substack',
  threads: 'Threads',
  tiktok: 'TikTok',
  x: 'X (Twitter)',
  youtube: 'YouTube',
  shop: 'Shop',
  website: 'Website',
});

// Profile pages by handle; the handle is percent-encoded where it enters.
const PROFILE = {
  amazon: (h) => `https://www.amazon.com/author/${h}`,
  bluesky: (h) => `https://bsky.app/profile/${h}`,
  bookbub: (h) => `https://www.bookbub.com/authors/${h}`,
  facebook: (h) => `https://www.facebook.com/${h}`,
  goodreads: (h) => `https://www.goodreads.com/${h}`,
  instagram: (h) => `https://www.instagram.com/${h}`,
  kofi: (h) => `https://ko-fi.com/${h}`,
  linkedin: (h) => `https://www.linkedin.com/in/${h}`,
  patreon: (h) => `https://www.patreon.com/${h}`,
  payhip: (h) => `https://payhip.com/${h}`,
  pinterest: (h) => `https://www.pinterest.com/${h}`,
  snapchat: (h) => `https://www.snapchat.com/add/${h}`,
  threads: (h) => `https://www.threads.net/@${h}`,
  tiktok: (h) => `https://www.tiktok.com/@${h}`,
  x: (h) => `https://x.com/${h}`,
  youtube: (h) => `https://www.youtube.com/@${h}`,
};
// Services whose users have sites of their own on the network.
const SUBSITE = {
  fourthwall: (name) => `https://${name}.fourthwall.com`,
  gumroad: (name) => `https://${name}.gumroad.com`,
  shopify: (name) => `https://${name}.myshopify.com`,
  substack: (name) => `https://${name}.substack.com`,
};
const SITE_VALUE = new Set(['fourthwall', 'gumroad', 'shopify']);
const LABEL = /^[a-z0-9](?:[a-z0-9-]*[a-z0-9])?$/i;

// "https://" put in front of a typed site address, kept only when it reads
// as a web address with a host.
function siteAddress(value) {
  let url;
  try {
    url = new URL(`https://${value}`);
  } catch {
    return '';
  }
  return url.hostname.includes('.') && !url.username && !url.password ? webLink(url.href) : '';
}

/**
 * The address of a profile on a social service from what the author typed:
 * an "http://" or "https://" address as it is; otherwise a leading "@" is
 * dropped (unless another "@" follows) and the service's address is built
 * from the handle. Mastodon needs "name@server". '' when no address can be
 * built, and for anything that is not a web address.
 */
export function socialURL(service, value) {
  let v = String(value ?? '').trim();
  if (!v || !Object.hasOwn(SOCIALS, service)) return '';
  if (/^https?:\/\//i.test(v)) return webLink(v);
  if (/^mailto:|^[a-z][a-z0-9+.-]*:\/\//i.test(v)) return '';
  if (v.startsWith('@') && !v.slice(1).includes('@')) v = v.slice(1);
  if (service === 'mastodon') {
    const m = /^@?([^@\s/]+)@([^@\s/]+)$/.exec(v);
    if (!m) return '';
    const host = siteAddress(m[2]);
    return host ? webLink(`${host.replace(/\/$/, '')}/@${encodeURIComponent(m[1])}`) : '';
  }
  if (service === 'website' || service === 'shop') return siteAddress(v);
  if (SITE_VALUE.has(service) && v.includes('.')) return siteAddress(v);
  if (SUBSITE[service]) return LABEL.test(v) ? SUBSITE[service](v.toLowerCase()) : '';
  return webLink(PROFILE[service](encodeURIComponent(v)));
}

/**
 * The line of social links under an author's bio: one link per service
 * whose address can be built, separated by a dot hidden from assistive
 * technology. The Amazon link only shows in editions that are not for
 * another store than Kindle. '' when no link is left.
 */
export function socialsHTML(element, ctx) {
  if (!Array.isArray(element?.socials)) return '';
  if (ctx.ebook === false && element.socialsPrint === false) return '';
  const links = [];
  for (const entry of element.socials) {
    const service = entry?.service;
    if (service === 'amazon' && ctx.platform && ctx.platform !== 'kindle') continue;
    const url = socialURL(service, entry?.value);
    if (url) links.push(`<a href="${text(url)}">${text(SOCIALS[service])}</a>`);
  }
  return links.length ? `<p class="socials">${links.join('<span aria-hidden="true"> · </span>')}</p>` : '';
}
