import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { resolveLinks } from './links.js';
import { amazonStoreOf, storeURL } from './stores.js';
import { socialURL } from './socials.js';
import { previewHref } from './pages.js';

const ids = (obj) => JSON.stringify(obj).replace(/"/g, '&quot;');
const storeLink = (obj, text = '<em>Next</em>') => `<a class="store-link" data-ids="${ids(obj)}">${text}</a>`;

test('internal links lead to pages the edition has', () => {
  const book = {
    elements: [
      { id: 'a', type: 'chapter', html: '' },
      { id: 'b', type: 'chapter', html: '', includeIn: 'print' },
      { id: 'c', type: 'fullimage', html: '' },
    ],
  };
  const html = '<p><a class="internal-link" data-target="a">to <em>a</em></a>, <a class="internal-link" data-target="b">to b</a>, '
    + '<a class="internal-link" data-target="c">to c</a>, <a class="internal-link" data-target="zz">nowhere</a></p>';
  assert.equal(resolveLinks(html, 'kindle', (el) => `00${el.id}.xhtml`, book), '<p><a href="00a.xhtml">to <em>a</em></a>, to b, to c, nowhere</p>');
  assert.equal(resolveLinks(html, null, previewHref, book), '<p><a href="#pv-a">to <em>a</em></a>, to b, to c, nowhere</p>');
  assert.equal(resolveLinks(html, null, undefined, book), '<p>to <em>a</em>, to b, to c, nowhere</p>');
});

test('store links lead to the edition’s store', () => {
  const book = { language: 'de', store: { amazonStore: 'com', amazonTag: 'me-21', appleToken: 'tok' }, elements: [] };
  const link = storeLink({ kindle: { id: 'B0ABC12345' }, apple: { id: '123456' }, kobo: { id: 'my-book' }, google: { id: 'AbC_1' }, nook: { id: '9781234567897' }, generic: { custom: 'https://books2read.com/x' } });
  const cases = [
    ['kindle', '<a href="https://www.amazon.de/dp/B0ABC12345?tag=me-21"><em>Next</em></a>'],
    ['apple', '<a href="https://books.apple.com/book/id123456?at=tok"><em>Next</em></a>'],
    ['kobo', '<a href="https://www.kobo.com/ebook/my-book"><em>Next</em></a>'],
    ['google', '<a href="https://play.google.com/store/books/details?id=AbC_1"><em>Next</em></a>'],
    ['nook', '<a href="https://www.barnesandnoble.com/w/?ean=9781234567897"><em>Next</em></a>'],
    ['generic', '<a href="https://books2read.com/x"><em>Next</em></a>'],
    ['tolino', '<em>Next</em>'],
    [null, '<em>Next</em>'],
  ];
  for (const [platform, expected] of cases) assert.equal(resolveLinks(`<p>${link}</p>`, platform, previewHref, book), `<p>${expected}</p>`, String(platform));
  assert.equal(resolveLinks(`<p>${storeLink({})} and <a class="store-link" data-ids="not json">x</a></p>`, 'kindle', previewHref, book), '<p><em>Next</em> and x</p>');
});

test('store addresses', () => {
  const book = { language: 'en', store: { amazonStore: 'com' } };
  const cases = [
    ['kindle', { id: 'B0ABC12345', aa: 'maas=abc&ref_=x y"<' }, 'https://www.amazon.com/dp/B0ABC12345?maas=abc&ref_=xy'],
    ['kindle', { id: 'B0/../X?' }, 'https://www.amazon.com/dp/B0%2F..%2FX%3F'],
    ['kobo', { id: 'a b' }, 'https://www.kobo.com/ebook/a%20b'],
    ['apple', { custom: 'https://apple.example/book' }, 'https://apple.example/book'],
    ['apple', { custom: 'javascript:alert(1)' }, null],
    ['ream', { id: 'x' }, null],
    ['kindle', {}, null],
  ];
  for (const [platform, entry, url] of cases) assert.equal(storeURL(platform, entry, book), url, JSON.stringify(entry));
  assert.equal(amazonStoreOf({ language: 'fr', store: { amazonStore: 'com' } }), 'fr');
  assert.equal(amazonStoreOf({ language: 'fr', store: { amazonStore: 'com', amazonPicked: true } }), 'com');
  assert.equal(amazonStoreOf({ language: 'en', store: { amazonStore: 'co.uk' } }), 'co.uk');
  assert.equal(amazonStoreOf({ language: 'sv', store: { amazonStore: 'bad/host' } }), 'se');
});

test('social profile addresses', () => {
  const cases = [
    ['instagram', '@ann.lee', 'https://www.instagram.com/ann.lee'],
    ['tiktok', 'ann', 'https://www.tiktok.com/@ann'],
    ['x', '@a@b', 'https://x.com/%40a%40b'],
    ['facebook', 'https://facebook.com/ann', 'https://facebook.com/ann'],
    ['facebook', 'ann"><script>', 'https://www.facebook.com/ann%22%3E%3Cscript%3E'],
    ['instagram', 'javascript:alert(1)', 'https://www.instagram.com/javascript%3Aalert(1)'],
    ['website', 'javascript:alert(1)', ''],
    ['website', 'ann.example/books', 'https://ann.example/books'],
    ['website', 'not a site', ''],
    ['shop', 'http://shop.example', 'http://shop.example'],
    ['mastodon', '@ann@social.example', 'https://social.example/@ann'],
    ['mastodon', 'ann', ''],
    ['gumroad', 'annlee', 'https://annlee.gumroad.com'],
    ['gumroad', 'store.annlee.com', 'https://store.annlee.com/'],
    ['shopify', 'bad name', ''],
    ['substack', 'ann', 'https://ann.substack.com'],
    ['kofi', 'ann', 'https://ko-fi.com/ann'],
    ['instagram', '   ', ''],
    ['unknown', 'ann', ''],
  ];
  for (const [service, value, url] of cases) assert.equal(socialURL(service, value), url, `${service} ${value}`);
});
