// Reading a book's details from its Amazon product page. The page's HTML is
// only ever parsed into inert documents (DOMParser runs no script and loads
// nothing) and only text and the restricted description markup leave here.
import { kdpHTML } from './description.js';

/** Amazon's image servers: the media host and the three regional hosts. */
export const AMAZON_IMAGE_HOSTS = Object.freeze([
  'm.media-amazon.com', 'images-na.ssl-images-amazon.com', 'images-eu.ssl-images-amazon.com', 'images-fe.ssl-images-amazon.com',
]);

/** Text with direction marks removed, white space runs made one space, trimmed. */
export function amzClean(text) {
  return String(text ?? '').replace(/[\u200e\u200f\u202a-\u202e]/g, '').replace(/\s+/g, ' ').trim();
}

const parse = (html) => new DOMParser().parseFromString(String(html ?? ''), 'text/html');

const textOf = (el) => (el ? amzClean(el.textContent) : '');

function firstText(doc, selectors) {
  for (const sel of selectors) {
    const t = textOf(doc.querySelector(sel));
    if (t) return t;
  }
  return '';
}

/** An image address kept only when it is on Amazon's image servers; the size marker is removed. */
export function amazonImageURL(address) {
  let url;
  try {
    url = new URL(String(address ?? '').trim());
  } catch {
    return '';
  }
  if (url.protocol !== 'https:' || !AMAZON_IMAGE_HOSTS.includes(url.hostname) || !url.pathname.startsWith('/images/')) return '';
  if (url.port || url.username || url.password || url.pathname.includes('..')) return '';
  url.pathname = url.pathname.replace(/\._[^/]*_\.(jpe?g|png)$/i, '.$1');
  return url.href;
}

function coverOf(doc) {
  const img = ['#ebooksImgBlkFront', '#imgBlkFront', '#landingImage', '#main-image'].map((s) => doc.querySelector(s)).find(Boolean);
  if (!img) return '';
  let address = img.getAttribute('data-old-hires') || '';
  if (!address) {
    try {
      const sizes = JSON.parse(img.getAttribute('data-a-dynamic-image') || '{}');
      let best = -1;
      for (const [u, wh] of Object.entries(sizes || {})) {
        const area = Array.isArray(wh) ? Number(wh[0]) * Number(wh[1]) : 0;
        if (area > best) [best, address] = [area, u];
      }
    } catch {
      address = '';
    }
  }
  return amazonImageURL(address || img.getAttribute('src') || '');
}

function descriptionOf(doc) {
  const pick = [
    '#bookDescription_feature_div .a-expander-content',
    "[data-a-expander-name='book_description_expander'] .a-expander-content",
    '#bookDescription_feature_div noscript',
    '#productDescription',
  ];
  for (const sel of pick) {
    const el = doc.querySelector(sel);
    if (!el) continue;
    let root = el;
    // The noscript's content is markup held as text: read it into another
    // inert document, never into the live one.
    if (el.localName === 'noscript') root = parse(`<body>${el.children.length ? el.innerHTML : el.textContent}</body>`).body;
    if (!amzClean(root.textContent)) continue;
    return kdpHTML(root);
  }
  return '';
}

function detailBullets(doc) {
  const out = {};
  for (const li of doc.querySelectorAll('#detailBullets_feature_div li, #detailBulletsWrapper_feature_div li, #productDetailsTable li')) {
    const m = /^(.+?)\s*:\s*(.+)$/.exec(textOf(li));
    if (!m) continue;
    const key = m[1].replace(/\s*:$/, '').trim().toLowerCase();
    if (!(key in out)) out[key] = m[2].trim();
  }
  return out;
}

function detail(doc, bullets, keys, names) {
  for (const key of keys) {
    const t = textOf(doc.querySelector(`#rpi-attribute-${key} .rpi-attribute-value`));
    if (t) return t;
  }
  for (const name of names) if (bullets[name]) return bullets[name];
  return '';
}

function categoriesOf(doc) {
  const found = [];
  const holders = doc.querySelectorAll('#detailBulletsWrapper_feature_div li, #detailBullets_feature_div li, #productDetails_detailBullets_sections1 tr, .zg_hrsr li, #rpi-attribute-book_details-best_sellers_rank');
  for (const holder of holders) {
    const all = textOf(holder).toLowerCase();
    if (!all.includes('best sellers rank') && !/#\s*\d/.test(all)) continue;
    for (const el of holder.querySelectorAll('li, a')) {
      const name = textOf(el)
        .replace(/^#[\d.,]+\s+in\s+/i, '')
        .replace(/\s+\(See Top 100.*$/i, '')
        .replace(/\s+\((?:Kindle Store|Books)\)$/i, '')
        .trim();
      const lower = name.toLowerCase();
      if (!name || lower.startsWith('see top') || lower.startsWith('best sellers') || name.length >= 90 || found.includes(name)) continue;
      found.push(name);
      if (found.length === 3) return found;
    }
  }
  return found;
}

/**
 * What a product page says about the book: title, subtitle, series,
 * people, description, details, price, categories and cover address; or
 * { robot: true } when Amazon answered with a robot check.
 */
export function parseAmazonListing(html) {
  const doc = parse(html);
  const hasTitle = doc.querySelector('#productTitle, #ebooksProductTitle');
  if (!hasTitle && /captcha|robot check|enter the characters you see/i.test(String(html ?? ''))) return { robot: true };

  const found = { robot: false, title: '', subtitle: '', seriesName: '', seriesNumber: '', people: [], description: '', language: '', publisher: '', published: '', pages: '', isbn: '', price: '', categories: [], coverUrl: '' };
  let full = firstText(doc, ['#productTitle', '#ebooksProductTitle']);
  const series = /\s*\(([^()]+?),?\s+Book\s+(\d+(?:\.\d+)?)\)\s*$/i.exec(full);
  if (series) {
    found.seriesName = series[1].trim();
    found.seriesNumber = series[2];
    full = full.slice(0, series.index).trim();
  }
  const colon = full.indexOf(': ');
  if (colon > 0) {
    found.title = full.slice(0, colon).trim();
    found.subtitle = full.slice(colon + 2).trim();
  } else found.title = full;

  const widget = firstText(doc, ['#rpi-attribute-book_details-series .rpi-attribute-value', '#seriesBulletWidget_feature_div', '#seriesTitle_feature_div']);
  const w = /Book\s+(\d+(?:\.\d+)?)\s+of\s+\d+\s*:?\s*(.*)$/i.exec(widget);
  if (w) {
    if (!found.seriesNumber) found.seriesNumber = w[1];
    if (!found.seriesName && w[2]) found.seriesName = w[2].trim();
  }

  for (const a of doc.querySelectorAll('#bylineInfo .author')) {
    const link = a.querySelector('a.a-link-normal') || a.querySelector('a') || a;
    const name = textOf(link);
    const role = amzClean(textOf(a.querySelector('.contribution')).replace(/[(),]/g, '')) || 'Author';
    if (name) found.people.push({ name, role });
  }

  found.description = descriptionOf(doc);
  const bullets = detailBullets(doc);
  found.language = detail(doc, bullets, ['language'], ['language']);
  found.publisher = detail(doc, bullets, ['book_details-publisher'], ['publisher']).replace(/\s*\([^()]*\)\s*$/, '');
  found.published = detail(doc, bullets, ['book_details-publication_date'], ['publication date']);
  found.pages = detail(doc, bullets, ['book_details-ebook_pages', 'book_details-fiona_pages'], ['print length']);
  found.isbn = detail(doc, bullets, ['book_details-isbn13'], ['isbn-13']);

  const priceText = firstText(doc, ['#kindle-price', '.kindle-price', '#tmm-grid-swatch-KINDLE .slot-price', '#corePrice_feature_div .a-offscreen', '.a-price .a-offscreen']);
  const price = /(\d+)[.,](\d{2})(?!\d)/.exec(priceText);
  if (price) found.price = `${price[1]}.${price[2]}`;

  found.categories = categoriesOf(doc);
  found.coverUrl = coverOf(doc);
  return found;
}

/** True when the listing has none of the details the comparison shows. */
export function nothingFound(found) {
  return !found.title && !found.subtitle && !found.seriesName && !found.people.length && !found.description
    && !found.language && !found.publisher && !found.price && !found.categories.length && !found.coverUrl;
}
