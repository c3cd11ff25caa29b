// Reading Amazon product pages: small pages written for each case.
import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { amazonImageURL, amzClean, nothingFound, parseAmazonListing } from './amazon-listing.js';

const page = (name) => readFileSync(new URL(`./fixtures/${name}`, import.meta.url), 'utf8');

test('a product page gives title, subtitle, series, people, details, price, categories and the full-size cover', () => {
  globalThis.window.hit = undefined;
  const found = parseAmazonListing(page('listing-series.html'));
  assert.equal(found.robot, false);
  assert.equal(found.title, 'Dark Harbour');
  assert.equal(found.subtitle, 'A Thriller');
  assert.equal(found.seriesName, 'Harbour Mysteries');
  assert.equal(found.seriesNumber, '2');
  assert.deepEqual(found.people, [{ name: 'Ann Marie Lee', role: 'Author' }, { name: 'Tom Reed', role: 'Narrator' }]);
  assert.equal(found.description, '<p><b>A storm is coming.</b> <i>Nobody</i> leaves.</p><p>Second part.</p>');
  assert.equal(found.publisher, 'Harbour Press');
  assert.equal(found.published, '12 March 2024');
  assert.equal(found.language, 'English');
  assert.equal(found.pages, '312 pages');
  assert.equal(found.price, '3.99');
  assert.deepEqual(found.categories, ['Cozy Culinary Mysteries', 'Women Sleuths', 'Police Procedurals']);
  assert.equal(found.coverUrl, 'https://m.media-amazon.com/images/I/81abc.jpg');
  // Nothing of the page ran: not its script, not the noscript's handlers.
  assert.equal(globalThis.window.hit, undefined);
  assert.equal(globalThis.window.bad, undefined);
});

test('a robot check and an empty page', () => {
  assert.deepEqual(parseAmazonListing(page('robot.html')), { robot: true });
  const empty = parseAmazonListing(page('empty.html'));
  assert.equal(empty.robot, false);
  assert.ok(nothingFound(empty));
  assert.ok(nothingFound(parseAmazonListing('')));
  assert.ok(!nothingFound(parseAmazonListing(page('listing-series.html'))));
});

test('series from the widget, titles without a series, and the page’s series kept over the widget', () => {
  const cases = [
    ['<span id="productTitle">Night Tide</span><div id="seriesBulletWidget_feature_div"><a>Book 3 of 5: Harbour Mysteries</a></div>', ['Night Tide', '', 'Harbour Mysteries', '3']],
    ['<span id="ebooksProductTitle">Tide: Turn (Sea, Book 1.5)</span><div id="seriesTitle_feature_div">Book 4 of 5: Other</div>', ['Tide', 'Turn', 'Sea', '1.5']],
    ['<span id="productTitle">: Odd (Harbour Book 7)</span>', [': Odd', '', 'Harbour', '7']],
  ];
  for (const [html, [title, subtitle, seriesName, seriesNumber]] of cases) {
    const f = parseAmazonListing(html);
    assert.deepEqual([f.title, f.subtitle, f.seriesName, f.seriesNumber], [title, subtitle, seriesName, seriesNumber], html);
  }
});

test('cover addresses are kept only on Amazon’s image servers', () => {
  const cases = [
    ['https://m.media-amazon.com/images/I/81abc._SX342_SY445_.jpg', 'https://m.media-amazon.com/images/I/81abc.jpg'],
    ['https://images-eu.ssl-images-amazon.com/images/I/x.png', 'https://images-eu.ssl-images-amazon.com/images/I/x.png'],
    ['http://m.media-amazon.com/images/I/x.jpg', ''],
    ['https://m.media-amazon.com.evil.example/images/I/x.jpg', ''],
    ['https://m.media-amazon.com/img/x.jpg', ''],
    ['https://m.media-amazon.com:8443/images/x.jpg', ''],
    ['data:image/png;base64,AAAA', ''],
  ];
  for (const [address, kept] of cases) assert.equal(amazonImageURL(address), kept, address);
  assert.equal(amzClean('\u200e Dark \n\t Harbour\u202c '), 'Dark Harbour');
});
