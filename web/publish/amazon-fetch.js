// "Fetch from Amazon": the shell fetches a book's live product page and its
// cover; the author sees what was found beside what the book has now, ticks
// what to take, and brings it in. Everything fetched is shown as text.
import { currentBook, keepBookForUndo, persist, recordBookChange, renderAll } from '../book/seams.js';
import { LANGUAGES } from '../book/languages.js';
import { authorPartsOf } from '../book/record.js';
import { esc } from '../book/text.js';
import { invoke } from '../desk/shell.js';
import { toast } from '../look/toast.js';
import { nothingFound, parseAmazonListing } from './amazon-listing.js';
import { listingOf, plainOf, priceOf } from './description.js';
import { amazonStoreOf, parseStoreInput } from './store-input.js';

export const FETCH_TEXT = {
  intro: 'Already on Amazon? Type its ASIN and Tessary reads the live listing: title, subtitle, series, author, description, cover, language, publisher, price and the categories it ranks in. Amazon doesn’t offer this officially, so it sometimes asks for a robot check or changes its pages, and some details may not be found. Your keywords and the categories you chose in KDP are private, so they can’t be fetched. Nothing changes until you tick it.',
  badInput: 'Type the book’s ASIN (10 letters and numbers) or paste its Amazon link.',
  robot: 'Amazon answered with a robot check instead of the book page. Try again in a few minutes, or copy the details from the listing by hand.',
  nothing: 'Tessary couldn’t find the book’s details on that page. Amazon may have changed its pages, or the ASIN isn’t a live book in this store.',
  coverUnread: 'The cover couldn’t be read.',
};

// Native names of languages an Amazon page may show; English names come from LANGUAGES.
const NATIVE = { deutsch: 'de', français: 'fr', español: 'es', italiano: 'it', nederlands: 'nl', svenska: 'sv', dansk: 'da', norsk: 'no', suomi: 'fi', polski: 'pl', português: 'pt' };

/** The book language code of a language name shown on Amazon, or ''. */
export function languageOfName(name) {
  const n = String(name ?? '').trim().toLowerCase();
  const english = Object.entries(LANGUAGES).find(([, label]) => label.toLowerCase() === n);
  return english ? english[0] : NATIVE[n] || '';
}

/**
 * The picture type of fetched bytes, read from the bytes themselves (the
 * address says nothing reliable about them); '' when they are no picture.
 */
export function sniffImageType(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes || []);
  const at = (i, ...v) => v.every((x, k) => b[i + k] === x);
  if (at(0, 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)) return 'image/png';
  if (at(0, 0xff, 0xd8, 0xff)) return 'image/jpeg';
  if (at(0, 0x47, 0x49, 0x46, 0x38)) return 'image/gif';
  if (at(0, 0x52, 0x49, 0x46, 0x46) && at(8, 0x57, 0x45, 0x42, 0x50)) return 'image/webp';
  return '';
}

function dataURL(type, bytes) {
  let bin = '';
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return `data:${type};base64,${btoa(bin)}`;
}

/** Fetches a cover through the shell: a data address of the picture. */
export async function amazonCover(url, { call = invoke } = {}) {
  const bytes = await call('fl_fetch_image', { url });
  const type = sniffImageType(bytes);
  if (!type) throw new Error(FETCH_TEXT.coverUnread);
  return dataURL(type, bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));
}

const cut = (text) => {
  const t = String(text ?? '');
  return t.length > 160 ? `${t.slice(0, 160)}…` : t;
};
const same = (a, b) => String(a ?? '').replace(/\s+/g, ' ').trim() === String(b ?? '').replace(/\s+/g, ' ').trim();

/**
 * The comparison rows: `key`, `label`, `amazon` and `now` (values), `shown`
 * and `nowShown` (texts), `ticked`, `disabled`, `different`, `missing`.
 */
export function amazonRows(found, book = currentBook()) {
  const l = book?.listing || {};
  const person = found.people?.[0]?.name || '';
  const cats = (found.categories || []).join(' · ');
  const nowCats = (l.categories || []).filter(Boolean).join(' · ');
  const nowPrice = l.ebookPrice == null || l.ebookPrice === '' ? '' : String(l.ebookPrice);
  const specs = [
    ['title', 'Book Title', found.title, book?.title],
    ['subtitle', 'Subtitle', found.subtitle, book?.subtitle],
    ['seriesName', 'Series', found.seriesName, book?.seriesName],
    ['seriesNumber', 'Series number', found.seriesNumber, book?.seriesNumber],
    ['author', 'Author', person, book?.author],
    ['description', 'Description', found.description, l.description],
    ['language', 'Language', found.language, LANGUAGES[book?.language] || book?.language || ''],
    ['publisher', 'Publisher', found.publisher, book?.publisher],
    ['price', 'Ebook price on the page', found.price, nowPrice],
    ['categories', 'Ranking categories', cats, nowCats],
    ['cover', 'Cover image', found.cover || '', book?.cover || ''],
  ];
  return specs.map(([key, label, amazon, now]) => {
    amazon = String(amazon ?? '');
    now = String(now ?? '');
    const plainA = key === 'description' ? plainOf(amazon) : amazon;
    const plainN = key === 'description' ? plainOf(now) : now;
    const different = key !== 'cover' && Boolean(amazon && now) && !same(plainA, plainN);
    const exact = key === 'cover' || key === 'price' || key === 'categories';
    const ticked = Boolean(amazon) && (!now || (!exact && different));
    const missing = key === 'cover' && found.coverError ? 'couldn’t be fetched' : 'not found';
    const nowShown = !now ? 'empty' : key === 'description' ? `${now.length} characters` : key === 'cover' ? '' : cut(now);
    return { key, label, amazon, now, shown: amazon ? cut(plainA) : missing, nowShown, ticked, disabled: !amazon, different };
  });
}

/** Puts the ticked values into the book; the number brought in. */
export function bringIn(found, keys, asin, book = currentBook()) {
  if (!book || !keys.length) return 0;
  keepBookForUndo();
  let n = 0;
  const take = new Set(keys);
  for (const key of ['title', 'subtitle', 'seriesName', 'seriesNumber', 'publisher']) {
    if (take.has(key) && found[key]) {
      book[key] = found[key];
      n++;
    }
  }
  const person = found.people?.[0]?.name;
  if (take.has('author') && person) {
    const words = person.trim().split(/\s+/);
    book.author = words.join(' ');
    book.authorParts = words.length === 1 ? { first: '', middle: '', last: words[0] }
      : { first: words[0], middle: words.slice(1, -1).join(' '), last: words[words.length - 1] };
    n++;
  }
  if (take.has('description') && found.description) {
    listingOf(book).description = found.description;
    n++;
  }
  if (take.has('cover') && found.cover) {
    book.cover = found.cover;
    n++;
  }
  if (take.has('language')) {
    const code = languageOfName(found.language);
    if (code) {
      book.language = code;
      n++;
    }
  }
  if (take.has('price')) {
    const p = priceOf(found.price);
    if (p != null) {
      listingOf(book).ebookPrice = p;
      n++;
    }
  }
  if (take.has('categories') && found.categories?.length) {
    const l = listingOf(book);
    found.categories.slice(0, 3).forEach((c, i) => { l.categories[i] = c; });
    n++;
  }
  if (asin) {
    if (!book.storeIds || typeof book.storeIds !== 'object') book.storeIds = {};
    book.storeIds.kindle = { ...(book.storeIds.kindle || {}), id: asin };
  }
  recordBookChange();
  persist();
  renderAll();
  return n;
}

function pixelSize(img, into) {
  const show = () => { if (img.naturalWidth) into.textContent = `${img.naturalWidth} × ${img.naturalHeight} px`; };
  if (img.complete) show();
  else img.addEventListener('load', show, { once: true });
}

/** Shows what was found, with the rows to tick and "Bring In Ticked". */
export function showAmazonFound(out, found, asin) {
  if (found.robot) {
    out.innerHTML = `<p class="af-warn">${esc(FETCH_TEXT.robot)}</p>`;
    return;
  }
  if (nothingFound(found)) {
    out.innerHTML = `<p class="af-warn">${esc(FETCH_TEXT.nothing)}</p>`;
    return;
  }
  const rows = amazonRows(found);
  const cell = (row, side) => {
    if (row.key === 'cover') {
      const src = side === 'amazon' ? row.amazon : row.now;
      if (!src) return esc(side === 'amazon' ? row.shown : 'empty');
      return `<img class="af-cover" alt="" src="${esc(src)}"><span class="af-size"></span>`;
    }
    return esc(side === 'amazon' ? row.shown : row.nowShown);
  };
  const also = [found.published && `published ${found.published}`, found.pages].filter(Boolean).join(' · ');
  out.innerHTML = `<table class="af-table"><thead><tr><th></th><th></th><th>On Amazon</th><th>In Tessary now</th></tr></thead><tbody>${rows.map((r) => `
    <tr data-key="${r.key}" class="${r.disabled ? 'af-none' : ''}">
      <td><input type="checkbox" aria-label="${esc(r.label)}" ${r.ticked ? 'checked' : ''} ${r.disabled ? 'disabled' : ''}></td>
      <th scope="row">${esc(r.label)}${r.different ? ' <span class="af-diff">different</span>' : ''}</th>
      <td class="af-amazon">${cell(r, 'amazon')}</td><td class="af-now">${cell(r, 'now')}</td>
    </tr>`).join('')}</tbody></table>
    ${also ? `<p class="af-also">${esc(`Also on the listing: ${also}.`)}</p>` : ''}
    <div class="af-actions"><button type="button" class="primary af-bring">Bring In Ticked</button></div>`;
  out.querySelectorAll('img.af-cover').forEach((img) => pixelSize(img, img.nextElementSibling));
  out.querySelector('.af-bring').addEventListener('click', () => {
    const keys = [...out.querySelectorAll('tbody tr')].filter((tr) => tr.querySelector('input').checked).map((tr) => tr.dataset.key);
    if (!keys.length) {
      toast('Nothing was ticked.');
      return;
    }
    const n = bringIn(found, keys, asin);
    toast(`Brought in ${n} ${n === 1 ? 'detail' : 'details'} from Amazon.`);
    showAmazonFound(out, found, asin);
  });
}

const STYLE = `
.af-pane{max-width:860px;margin:0 auto;padding:16px 28px;font-size:14px}
.af-pane h3{font-size:16px;margin:0 0 8px}
.af-intro{color:#3a3e45;line-height:1.45;margin:0 0 12px}
.af-form{display:flex;gap:8px;align-items:center;flex-wrap:wrap}
.af-form input{font:inherit;padding:6px 10px;width:16em;border:1px solid var(--line,#ccc);border-radius:6px}
.af-store{color:#555}
.af-warn{color:#8a4b00;background:#fff4e0;border-radius:6px;padding:8px 10px}
.af-table{border-collapse:collapse;width:100%;margin-top:12px}
.af-table th,.af-table td{text-align:left;vertical-align:top;padding:6px 8px;border-bottom:1px solid #eee}
.af-table td.af-amazon,.af-table td.af-now{white-space:pre-wrap;overflow-wrap:anywhere;max-width:320px}
.af-none{color:#999}
.af-diff{font-size:11px;color:#8a4b00;background:#fff4e0;border-radius:4px;padding:1px 5px;margin-left:4px}
.af-cover{display:block;max-width:90px;max-height:130px;border:1px solid #ddd}
.af-size{font-size:12px;color:#555}
.af-also{color:#555}
.sf-row{display:flex;gap:10px;align-items:center;margin:6px 0}
.sf-label{width:7em;color:#333}
.sf-row input{flex:1;font:inherit;padding:5px 8px;border:1px solid var(--line,#ccc);border-radius:6px}
.sf-badge{min-width:6em;color:#555;font-size:12px}
.sf-note{margin:0 0 4px 7.6em;color:#8a4b00;font-size:12px;min-height:0}
.sf-note:empty{display:none}
.af-actions{margin-top:12px}
`;

/**
 * Draws the "Fetch from Amazon" section into `view`: the field for the
 * ASIN, the book's marketplace, "Fetch", and the result under them.
 */
export function renderAmazonFetch(view, { call = invoke } = {}) {
  const book = currentBook();
  const doc = view.ownerDocument;
  if (!doc.getElementById('af-style')) {
    const el = doc.createElement('style');
    el.id = 'af-style';
    el.textContent = STYLE;
    doc.head.append(el);
  }
  const store = amazonStoreOf(book);
  view.innerHTML = `<section class="af-pane"><h3>Fetch from Amazon</h3><p class="af-intro">${esc(FETCH_TEXT.intro)}</p>
    <div class="af-form"><input type="text" class="af-asin" maxlength="60" placeholder="ASIN, e.g. B0D1QZ8Z2Y" aria-label="ASIN" value="${esc(book?.storeIds?.kindle?.id || '')}">
    <span class="af-store">amazon.${esc(store)}</span><button type="button" class="primary af-fetch">Fetch</button></div>
    <div class="af-out" aria-live="polite"></div></section>`;
  const input = view.querySelector('.af-asin');
  const button = view.querySelector('.af-fetch');
  const out = view.querySelector('.af-out');
  const warn = (text) => { out.innerHTML = `<p class="af-warn">${esc(text)}</p>`; };
  const run = async () => {
    const entry = parseStoreInput('kindle', input.value);
    if (!entry?.id) {
      warn(entry?.invalid && entry.msg ? entry.msg : FETCH_TEXT.badInput);
      return;
    }
    button.disabled = true;
    button.textContent = 'Fetching…';
    out.innerHTML = '';
    try {
      const html = await call('fl_fetch_listing', { asin: entry.id, store });
      const found = parseAmazonListing(html);
      if (found.coverUrl) {
        button.textContent = 'Fetching cover…';
        try {
          found.cover = await amazonCover(found.coverUrl, { call });
        } catch (err) {
          found.coverError = String(err?.message || err || FETCH_TEXT.coverUnread);
        }
      }
      showAmazonFound(out, found, entry.id);
    } catch (err) {
      warn(String(err?.message || err));
    } finally {
      button.disabled = false;
      button.textContent = 'Fetch';
    }
  };
  button.addEventListener('click', run);
  input.addEventListener('keydown', (e) => { if (e.key === 'Enter') run(); });
}
