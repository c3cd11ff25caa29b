// The real program fetches a book's Amazon listing: the loopback build of
// the program, whose store and image hosts are a test server on this
// machine. Publish › Publishing Details (KDP)… → Fetch → Bring In Ticked.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { BUILD_DIR, makeAuthority, startServer } from './loopback.js';

process.env.TESSARY_BINARY = join(BUILD_DIR, 'tessary-loopback');
const { startMachine } = await import('./harness.js');

let machine;
let server;
let s;

before(async () => {
  makeAuthority();
  server = await startServer();
  machine = await startMachine();
  s = await machine.session([]);
  // A first start shows the sample book in a window of its own.
  await s.bookWindow("document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe'", 30000);
});

after(async () => {
  await s?.end();
  await machine?.stop();
  server?.stop();
});

const CLICK_ENTRY = `const menus = document.querySelectorAll('.mb-menu');
  const b = [...(menus[menus.length - 1]?.querySelectorAll('.mb-item') || [])].find((x) => x.querySelector('.mb-label').textContent === arguments[0]);
  if (b) b.click();
  return Boolean(b);`;

async function fetchASIN(asin) {
  await s.run("document.querySelector('.af-asin').value = '';");
  await s.type('.af-asin', asin);
  await s.click('.af-fetch');
  await s.waitFor("document.querySelector('.af-fetch').textContent === 'Fetch' && !!document.querySelector('.af-out').firstElementChild", 40000);
}

test('the listing is fetched, compared and brought into the book', async () => {
  await s.click('.mb-title[data-menu="Publish"]');
  await s.waitFor("!!document.querySelector('.mb-menu')");
  assert.ok(await s.run(CLICK_ENTRY, 'Publishing Details (KDP)…'));
  await s.waitFor("!!document.querySelector('#publishing-sheet .af-asin')");
  assert.equal(await s.run("return document.querySelector('.af-store').textContent"), 'amazon.com');

  await fetchASIN('b0d1qz8z2y');
  const rows = await s.run(`return [...document.querySelectorAll('.af-table tbody tr')].map((tr) => [tr.dataset.key,
    tr.querySelector('input').checked, tr.querySelector('.af-amazon').textContent.trim()]);`);
  const byKey = Object.fromEntries(rows.map(([k, ticked, shown]) => [k, { ticked, shown }]));
  assert.deepEqual(byKey.title, { ticked: true, shown: 'Dark Harbour' });
  assert.deepEqual(byKey.seriesName, { ticked: true, shown: 'Harbour Mysteries' });
  assert.equal(byKey.description.shown, 'A storm is coming. Nobody leaves.\nSecond part.');
  // The page's cover is on Amazon's own image server, which the loopback
  // build doesn't fetch from: the shell refuses it and the row says so.
  assert.deepEqual(byKey.cover, { ticked: false, shown: 'couldn’t be fetched' });
  // Nothing of the fetched page became live markup.
  assert.equal(await s.run("return document.querySelectorAll('.af-out img, .af-out script').length"), 0);
  mkdirSync(join(BUILD_DIR, 'screens'), { recursive: true });
  writeFileSync(join(BUILD_DIR, 'screens', 'listing-fetched.png'), await s.screenshot());

  await s.click('.af-bring');
  await s.waitFor("/^Brought in \\d+ details from Amazon\\.$/.test(document.querySelector('#toast .toast-text')?.textContent || '')");
  const book = JSON.parse(await s.runAsync("const { state } = await import('./state.js'); return JSON.stringify(state.book);"));
  assert.equal(book.title, 'Dark Harbour');
  assert.equal(book.subtitle, 'A Thriller');
  assert.equal(book.seriesName, 'Harbour Mysteries');
  assert.equal(book.seriesNumber, '2');
  assert.equal(book.author, 'Ann Marie Lee');
  assert.deepEqual(book.authorParts, { first: 'Ann', middle: 'Marie', last: 'Lee' });
  assert.equal(book.publisher, 'Harbour Press');
  assert.deepEqual(book.listing.categories, ['Cozy Culinary Mysteries', 'Women Sleuths', 'Police Procedurals']);
  assert.equal(book.storeIds.kindle.id, 'B0D1QZ8Z2Y');
  await s.waitFor("document.getElementById('book-title')?.textContent === 'Dark Harbour'");
});

test('the shell’s refusals reach the author as they are', async () => {
  const cases = [
    ['B000000404', 'Amazon has no book with that ASIN in this store.'],
    ['B000000503', 'Amazon didn’t answer (error 503). Try again in a while.'],
    ['B0000OTHER', 'Couldn’t reach Amazon: the server sent Tessary somewhere it doesn’t fetch from'],
    ['B0D1QZ8Z2', 'An ASIN is 10 letters and numbers, like B0ABC12345.'],
  ];
  for (const [asin, said] of cases) {
    await fetchASIN(asin);
    assert.equal(await s.run("return document.querySelector('.af-warn')?.textContent"), said, asin);
  }
});

test('identifiers typed into the store fields are read and kept; a marketplace picked changes the fetch', async () => {
  await s.run("const i = document.querySelector('.sf-row[data-platform=nook] input'); i.value = ''; return null;");
  await s.type('.sf-row[data-platform=nook] input', '978-1');
  assert.equal(await s.run("return document.querySelector('.sf-row[data-platform=nook] .sf-badge').textContent"), '⚠');
  await s.type('.sf-row[data-platform=nook] input', '-23456-789-7');
  await s.run("document.querySelector('.sf-row[data-platform=nook] input').dispatchEvent(new Event('change')); return null;");
  assert.equal(await s.run("return document.querySelector('[data-note=nook]').textContent"), 'Nook: ID 9781234567897');
  await s.run("const m = document.querySelector('.sf-market'); m.value = 'de'; m.dispatchEvent(new Event('change')); return null;");
  assert.equal(await s.run("return document.querySelector('.af-store').textContent"), 'amazon.de');
  const book = JSON.parse(await s.runAsync("const { state } = await import('./state.js'); return JSON.stringify(state.book);"));
  assert.deepEqual(book.storeIds.nook, { id: '9781234567897' });
  assert.deepEqual([book.store.amazonStore, book.store.amazonPicked], ['de', true]);
});

test('a copy that runs from where it was built says updates need an installed copy', async () => {
  await s.run("document.querySelector('#publishing-sheet [data-sheet=close]').click(); return null;");
  await s.click('.mb-title[data-menu="Tessary"]');
  await s.waitFor("!!document.querySelector('.mb-menu')");
  assert.ok(await s.run(CLICK_ENTRY, 'Check for Updates…'));
  await s.waitFor("/^Tessary couldn’t check for updates: /.test(document.querySelector('#toast .toast-text')?.textContent || '')", 20000);
  assert.equal(await s.run("return document.querySelector('#toast .toast-text').textContent"),
    'Tessary couldn’t check for updates: Updates apply only to an installed copy of Tessary (make install); this one runs from where it was built.');
});
