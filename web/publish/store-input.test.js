// Store identifiers and addresses as the store fields read them, and the
// addresses built back from them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { amazonStoreOf, detectStoreURL, parseStoreInput, storeURL, storeInputMessage } from './store-input.js';

test('typed identifiers and pasted addresses become store entries', () => {
  const cases = [
    ['kindle', '  b0d1qz8z2y ', { id: 'B0D1QZ8Z2Y' }],
    ['kindle', 'https://www.amazon.com/gp/product/b0abc12345?maas=maas_adg_1&ref_=aa', { id: 'B0ABC12345', aa: 'maas=maas_adg_1&ref_=aa' }],
    ['kindle', 'https://www.amazon.co.uk/Dark-Harbour/dp/B0D1QZ8Z2Y/ref=sr_1_1?tag=x', { id: 'B0D1QZ8Z2Y' }],
    ['kindle', 'HTTPS://www.amazon.de/dp/B0D1QZ8Z2Y#x', { id: 'B0D1QZ8Z2Y' }],
    ['kindle', 'https://example.com/dp/B0D1QZ8Z2Y', { custom: 'https://example.com/dp/B0D1QZ8Z2Y' }],
    ['kindle', 'https://www.amazon.com/dp/B0D1QZ8Z2YX', { custom: 'https://www.amazon.com/dp/B0D1QZ8Z2YX' }],
    ['kindle', 'B0D1QZ8Z2', { invalid: true, msg: 'An ASIN is 10 letters and numbers, like B0ABC12345.' }],
    ['apple', 'id1234567', { id: '1234567' }],
    ['apple', '12345', { invalid: true, msg: 'An Apple Books ID is a long number. Paste the book’s Apple Books link instead.' }],
    ['apple', 'https://books.apple.com/us/book/x/id1234567890', { id: '1234567890' }],
    ['nook', '978-1-23456-789-7', { id: '9781234567897' }],
    ['nook', '978 1234567897', { id: '9781234567897' }],
    ['nook', '9771234567897', { invalid: true, msg: 'Barnes & Noble uses the 13-digit ISBN (starting 978 or 979).' }],
    ['nook', 'https://www.barnesandnoble.com/w/x/1144?ean=9791234567896', { id: '9791234567896' }],
    ['kobo', '9781234567897', { invalid: true, msg: 'Kobo links don’t work with an ISBN. Paste the book’s Kobo web address instead.' }],
    ['kobo', 'Dark-Harbour-2', { id: 'dark-harbour-2' }],
    ['kobo', 'dark harbour', { invalid: true }],
    ['google', 'AbCdEf_1', { id: 'AbCdEf_1' }],
    ['google', 'abc', { invalid: true }],
    ['ream', 'annlee', { invalid: true, msg: 'Ream takes the whole link to your book, starting with https://reamstories.com/.' }],
    ['direct', 'shop.example', { invalid: true, msg: 'Enter a full web address that starts with https://' }],
    ['direct', 'https://shop.example/book', { custom: 'https://shop.example/book' }],
    ['kindle', 'https://[broken', { invalid: true }],
    ['kindle', '   ', null],
  ];
  for (const [platform, text, expected] of cases) assert.deepEqual(parseStoreInput(platform, text), expected, `${platform} ${text}`);
  assert.equal(storeInputMessage('kobo', { invalid: true }), 'That doesn’t look like a Kobo ID or link.');
});

test('a kept attribution query replaces the affiliate tag in the built address', () => {
  const book = { language: 'en', store: { amazonStore: 'com', amazonTag: 'me-20' } };
  const entry = parseStoreInput('kindle', 'https://www.amazon.com/gp/product/b0abc12345?maas=maas_adg_1&ref_=aa');
  assert.equal(storeURL('kindle', entry, book), 'https://www.amazon.com/dp/B0ABC12345?maas=maas_adg_1&ref_=aa');
  assert.equal(storeURL('kindle', { id: 'B0ABC12345' }, book), 'https://www.amazon.com/dp/B0ABC12345?tag=me-20');
  assert.equal(storeURL('nook', parseStoreInput('nook', '978-1-23456-789-7'), book), 'https://www.barnesandnoble.com/w/?ean=9781234567897');
});

test('a German book links to the German store until the author picks another', () => {
  const book = { language: 'de', store: { amazonStore: 'com' } };
  assert.equal(amazonStoreOf(book), 'de');
  assert.equal(storeURL('kindle', { id: 'B0ABC12345' }, book), 'https://www.amazon.de/dp/B0ABC12345');
  book.store.amazonPicked = true;
  assert.equal(amazonStoreOf(book), 'com');
  assert.equal(storeURL('kindle', { id: 'B0ABC12345' }, book), 'https://www.amazon.com/dp/B0ABC12345');
});

test('a pasted address is a store link only when it names a book', () => {
  assert.deepEqual(detectStoreURL('https://www.amazon.com/gp/product/b0abc12345'), { p: 'kindle', r: { id: 'B0ABC12345' } });
  assert.deepEqual(detectStoreURL('https://reamstories.com/annlee'), { p: 'ream', r: { custom: 'https://reamstories.com/annlee' } });
  assert.equal(detectStoreURL('https://www.kobo.com/gb/en/search?q=x'), null);
});

test('store fields: badges while typing, and entries stored with what the field then says', async () => {
  await import('../testing/dom.js');
  const { setSeams, resetSeams } = await import('../book/seams.js');
  const { setStoreEntry, storeBadge } = await import('./store-fields.js');
  assert.deepEqual(storeBadge('nook', '978-1'), { mark: '⚠', title: 'Barnes & Noble uses the 13-digit ISBN (starting 978 or 979).' });
  assert.deepEqual(storeBadge('kobo', 'https://www.kobo.com/search?q=x'), { mark: 'custom link', title: '' });
  assert.deepEqual(storeBadge('kindle', 'B0ABC12345'), { mark: '✓', title: '' });
  assert.deepEqual(storeBadge('kindle', ''), { mark: '', title: '' });
  const book = { storeIds: { apple: { id: '123456' } } };
  let saved = 0;
  setSeams({ currentBook: () => book, persist: () => { saved++; } });
  assert.deepEqual(setStoreEntry('nook', '978-1-23456-789-7', book), { said: 'Nook: ID 9781234567897' });
  assert.deepEqual(setStoreEntry('kindle', 'https://www.amazon.com/gp/product/b0abc12345?maas=x', book), { said: 'Kindle: ASIN B0ABC12345 (Amazon Attribution kept)' });
  assert.deepEqual(setStoreEntry('kobo', 'dark harbour', book), { error: 'That doesn’t look like a Kobo ID or link.' });
  assert.deepEqual(setStoreEntry('apple', '  ', book), { said: '' });
  assert.deepEqual(book.storeIds, { nook: { id: '9781234567897' }, kindle: { id: 'B0ABC12345', aa: 'maas=x' } });
  assert.equal(saved, 3);
  resetSeams();
});
