// The Amazon fetch: the comparison rows, bringing values in, the cover's
// type read from its bytes, and the section driven with a stand-in shell.
import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { resetSeams, setSeams } from '../book/seams.js';
import { amazonCover, amazonRows, bringIn, renderAmazonFetch, sniffImageType } from './amazon-fetch.js';
import { parseAmazonListing } from './amazon-listing.js';

const page = (name) => readFileSync(new URL(`./fixtures/${name}`, import.meta.url), 'utf8');
const PNG = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]);

function withBook(book) {
  let saved = 0;
  setSeams({ currentBook: () => book, persist: () => { saved++; } });
  return () => saved;
}

test('rows are ticked where the book has nothing or differs, and marked', () => {
  const book = { title: 'Dark Harbour', subtitle: 'Old', language: 'en', listing: { description: '<p>Mine</p>', ebookPrice: 2.99, categories: ['', '', ''] } };
  withBook(book);
  const found = { ...parseAmazonListing(page('listing-series.html')), cover: 'data:image/png;base64,AAAA' };
  const rows = Object.fromEntries(amazonRows(found, book).map((r) => [r.key, r]));
  assert.deepEqual(
    Object.fromEntries(Object.entries(rows).map(([k, r]) => [k, [r.ticked, r.different, r.disabled]])),
    {
      title: [false, false, false], subtitle: [true, true, false], seriesName: [true, false, false], seriesNumber: [true, false, false],
      author: [true, false, false], description: [true, true, false], language: [false, false, false], publisher: [true, false, false],
      price: [false, true, false], categories: [true, false, false], cover: [true, false, false],
    },
  );
  assert.equal(rows.description.nowShown, '11 characters');
  assert.equal(rows.subtitle.nowShown, 'Old');
  assert.equal(rows.publisher.nowShown, 'empty');
  assert.equal(rows.categories.shown, 'Cozy Culinary Mysteries · Women Sleuths · Police Procedurals');
  const none = Object.fromEntries(amazonRows({ people: [], categories: [], coverError: 'x' }, book).map((r) => [r.key, r]));
  assert.equal(none.cover.shown, 'couldn’t be fetched');
  assert.equal(none.title.shown, 'not found');
  assert.ok(none.title.disabled && !none.title.ticked);
  resetSeams();
});

test('bringing in fills the book’s fields, author parts, listing and Kindle id', () => {
  const cases = [
    ['Ann Marie Lee', { first: 'Ann', middle: 'Marie', last: 'Lee' }],
    ['Prince', { first: '', middle: '', last: 'Prince' }],
  ];
  for (const [name, parts] of cases) {
    const book = { title: 'X', language: 'en', storeIds: { kindle: { id: 'OLD', aa: 'maas=1' } } };
    const saved = withBook(book);
    const found = { title: 'Dark Harbour', seriesNumber: '2', people: [{ name, role: 'Author' }], language: 'Deutsch', price: '3.99', categories: ['A', 'B'], description: '<p>D</p>', cover: 'data:image/png;base64,AAAA' };
    const n = bringIn(found, ['title', 'seriesNumber', 'author', 'language', 'price', 'categories', 'description', 'cover'], 'B0D1QZ8Z2Y', book);
    assert.equal(n, 8);
    assert.equal(book.title, 'Dark Harbour');
    assert.equal(book.author, name);
    assert.deepEqual(book.authorParts, parts);
    assert.equal(book.language, 'de');
    assert.equal(book.listing.ebookPrice, 3.99);
    assert.deepEqual(book.listing.categories, ['A', 'B', '']);
    assert.equal(book.cover, 'data:image/png;base64,AAAA');
    assert.deepEqual(book.storeIds.kindle, { id: 'B0D1QZ8Z2Y', aa: 'maas=1' });
    assert.equal(saved(), 1);
  }
  const book = { language: 'en' };
  withBook(book);
  assert.equal(bringIn({ language: 'Klingon', people: [] }, ['language'], '', book), 0);
  assert.equal(book.language, 'en');
  resetSeams();
});

test('the cover’s type comes from its bytes, not its address', async () => {
  assert.equal(sniffImageType(PNG), 'image/png');
  assert.equal(sniffImageType(Uint8Array.from([0xff, 0xd8, 0xff, 0xe0])), 'image/jpeg');
  assert.equal(sniffImageType(new TextEncoder().encode('<html>')), '');
  const cover = await amazonCover('https://m.media-amazon.com/images/I/x.jpg', { call: async () => PNG });
  assert.ok(cover.startsWith('data:image/png;base64,'));
  await assert.rejects(amazonCover('https://m.media-amazon.com/images/I/x.png', { call: async () => new TextEncoder().encode('<svg onload=x>') }), /The cover couldn’t be read\./);
});

test('the section fetches through the shell and shows what it found; failures are told', async () => {
  const book = { title: 'Old', language: 'de', storeIds: { kindle: { id: 'B0D1QZ8Z2Y' } } };
  withBook(book);
  const calls = [];
  const view = document.createElement('div');
  document.body.append(view);
  const answers = {
    fl_fetch_listing: async () => page('listing-series.html'),
    fl_fetch_image: async () => { throw 'Couldn’t fetch the cover: the server answered with status 404'; },
  };
  renderAmazonFetch(view, { call: (name, args) => { calls.push([name, args]); return answers[name](args); } });
  assert.equal(view.querySelector('.af-asin').value, 'B0D1QZ8Z2Y');
  assert.equal(view.querySelector('.af-store').textContent, 'amazon.de');
  view.querySelector('.af-fetch').click();
  await new Promise((r) => setTimeout(r, 50));
  assert.deepEqual(calls[0], ['fl_fetch_listing', { asin: 'B0D1QZ8Z2Y', store: 'de' }]);
  assert.equal(calls[1][0], 'fl_fetch_image');
  const cover = view.querySelector('tr[data-key=cover]');
  assert.match(cover.textContent, /couldn’t be fetched/);
  assert.ok(cover.querySelector('input').disabled);
  // The description is shown as text: its markup never becomes elements here.
  assert.equal(view.querySelector('tr[data-key=description] .af-amazon').children.length, 0);

  view.querySelector('.af-asin').value = 'https://example.com/x';
  view.querySelector('.af-fetch').click();
  assert.equal(view.querySelector('.af-warn').textContent, 'Type the book’s ASIN (10 letters and numbers) or paste its Amazon link.');
  answers.fl_fetch_listing = async () => { throw 'Amazon didn’t answer (error 503). Try again in a while.'; };
  view.querySelector('.af-asin').value = 'B0D1QZ8Z2Y';
  view.querySelector('.af-fetch').click();
  await new Promise((r) => setTimeout(r, 20));
  assert.equal(view.querySelector('.af-warn').textContent, 'Amazon didn’t answer (error 503). Try again in a while.');
  assert.equal(view.querySelector('.af-fetch').textContent, 'Fetch');
  resetSeams();
});

test('in an ordinary browser the fetch says it needs the desktop program', async () => {
  withBook({ title: 'Old', language: 'en' });
  const view = document.createElement('div');
  document.body.append(view);
  renderAmazonFetch(view);
  view.querySelector('.af-asin').value = 'B0D1QZ8Z2Y';
  view.querySelector('.af-fetch').click();
  await new Promise((r) => setTimeout(r, 20));
  assert.equal(view.querySelector('.af-warn').textContent, 'This needs the Tessary desktop program.');
  resetSeams();
});
