// A rich book for ebook tests, and a reader of the files they build: the
// render fixture (every element type and block, hostile text) with a cover,
// a non-Latin title with an ampersand, emoji, a list that starts at 4, an
// element id that starts with a digit, a store listing and an ISBN.
import JSZip from '../vendor/jszip.js';
import { fixtureBook } from '../render/fixture-book.js';
import { bilevelPNG, dataURL } from '../book/png.js';
import { PLATFORM_ORDER } from '../book/types.js';

/**
 * Every EPUB an author can make of a book, as [name, store, preferences]:
 * each store's, the generic one as EPUB 2 too, and Kindle's at the smaller
 * picture size.
 */
export const EBOOK_EDITIONS = Object.freeze([
  ...PLATFORM_ORDER.map((store) => [store, store, {}]),
  ['generic-epub2', 'generic', { genericFormat: 'epub2' }],
  ['kindle-small', 'kindle', { kindleImages: 'small' }],
]);

/** A small opaque PNG (black and white stripes) as a data URL. */
export function stripesPNG(width = 24, height = 36) {
  return dataURL(bilevelPNG(width, height, (x, y) => (x + y) % 6 < 3), 'image/png');
}

export const EMOJI_TEXT = 'Party 🎉, a thumb 👍🏽, a flag 🇩🇪, a family 👨‍👩‍👧, a keycap 1️⃣ and plain © and ™.';

/** The rich fixture book. */
export function richBook() {
  const book = fixtureBook();
  book.title = 'Tea & Τσάι: 東京の夜';
  book.cover = stripesPNG(40, 60);
  book.coverAlt = 'A striped "cover" <of> the book';
  book.isbn = '978-3-16-148410-0';
  book.uuid = 'not-a-uuid';
  book.listing = {
    description: '<p>A book &amp; its <em>story</em>.</p><p>Line&nbsp;two &lt;not a tag&gt;.</p>',
    categories: ['Fiction / General', ' ', 'Fiction / General'],
    keywords: ['tea', 'Tokyo', '', 'tea'],
  };
  const at = book.elements.findIndex((el) => el.id === 'ch3');
  book.elements.splice(at, 0, {
    id: '1digits',
    type: 'chapter',
    title: 'Глава & 夜',
    vol: 'vol2',
    html: [
      `<p>${EMOJI_TEXT}</p>`,
      '<ol><li>One</li><li>Two</li><li>Three</li></ol>',
      '<p>Between.</p>',
      '<ol data-cont="1"><li>Four</li><li>Five</li></ol>',
      '<h2 class="subhead">Kept &amp; found</h2>',
      `<figure class="image" data-size="4"><img src="${stripesPNG(30, 20)}" alt="Stripes"><figcaption>A figure</figcaption></figure>`,
      '<p>Back to <a class="internal-link" data-target="ch1">the first chapter</a>.</p>',
    ].join(''),
  });
  const ch1 = book.elements.find((el) => el.id === 'ch1');
  ch1.html += '<p>On to <a class="internal-link" data-target="1digits">the digits chapter</a>.</p>';
  return book;
}

/** The entries of an EPUB (a Blob or bytes): name → text, in archive order, with `bytes(name)` for binary ones. */
export async function readEpub(file) {
  const bytes = file instanceof Uint8Array ? file : new Uint8Array(await file.arrayBuffer());
  const zip = await JSZip.loadAsync(bytes);
  const names = Object.keys(zip.files).filter((n) => !zip.files[n].dir);
  const text = {};
  for (const name of names) {
    if (/\.(?:xhtml|opf|ncx|css|xml)$|^mimetype$/.test(name)) text[name] = await zip.files[name].async('string');
  }
  return {
    zip,
    names,
    text,
    bytes: (name) => zip.files[name].async('uint8array'),
  };
}
