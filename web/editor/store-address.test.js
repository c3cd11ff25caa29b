// Recognising a pasted store address: which store, and the identifier (or
// link) a store link keeps for it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { detectStoreURL } from './store-address.js';

test('store product addresses give the store and the book’s identifier', () => {
  const cases = [
    ['https://www.amazon.com/gp/product/b0abc12345?maas=maas_adg_1&ref_=aa', { p: 'kindle', r: { id: 'B0ABC12345', aa: 'maas=maas_adg_1&ref_=aa' } }],
    ['https://www.amazon.co.uk/Dark-Harbour-Thriller-ebook/dp/B0D1QZ8Z2Y/ref=sr_1_1?tag=x', { p: 'kindle', r: { id: 'B0D1QZ8Z2Y' } }],
    ['https://amazon.de/dp/B0D1QZ8Z2Y', { p: 'kindle', r: { id: 'B0D1QZ8Z2Y' } }],
    ['https://books.apple.com/us/book/dark-harbour/id1234567890', { p: 'apple', r: { id: '1234567890' } }],
    ['https://www.barnesandnoble.com/w/dark-harbour-ann-lee/1144?ean=9781234567897', { p: 'nook', r: { id: '9781234567897' } }],
    ['https://www.barnesandnoble.com/w/dark-harbour-ann-lee/9781234567897', { p: 'nook', r: { id: '9781234567897' } }],
    ['https://www.kobo.com/gb/en/ebook/Dark-Harbour-2', { p: 'kobo', r: { id: 'dark-harbour-2' } }],
    ['https://play.google.com/store/books/details?id=AbCdEf_123&hl=en', { p: 'google', r: { id: 'AbCdEf_123' } }],
    ['https://reamstories.com/annlee/tiers', { p: 'ream', r: { custom: 'https://reamstories.com/annlee/tiers' } }],
  ];
  for (const [address, expected] of cases) assert.deepEqual(detectStoreURL(address), expected, address);
});

test('other addresses, and store pages that name no book, are not store links', () => {
  for (const text of [
    'https://example.com/books/dp/B0D1QZ8Z2Y',
    'https://www.amazon.com/s?k=dark+harbour',
    'https://books.apple.com/us/author/ann-lee',
    'https://www.amazonia.org/dp/B0D1QZ8Z2Y',
    'https://play.google.com/store/books/details',
    'amazon.com/dp/B0D1QZ8Z2Y',
    'https://www.amazon.com/dp/B0D1QZ8Z2Y and more',
  ]) {
    assert.equal(detectStoreURL(text), null, text);
  }
});
