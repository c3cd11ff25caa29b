// Every store's EPUB of the rich fixture book, and the generated
// 150,000-word book once per EPUB version, judged by EPUBCheck: no error and
// no warning. The files are built in node with the node image codec.
import '../../web/testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PLATFORM_ORDER } from '../../web/book/types.js';
import { buildEpub } from '../../web/ebook/epub.js';
import { nodeCodec } from '../../web/ebook/node-codec.js';
import { richBook } from '../../web/ebook/fixture-epub.js';
import { generateBook } from '../../bench/generate-book.js';
import { epubcheck, problems } from './epubcheck.js';

const EDITIONS = [...PLATFORM_ORDER.map((store) => [store, {}]), ['generic', { genericFormat: 'epub2' }]];

async function bytesOf(book, store, prefs) {
  const blob = await buildEpub(book, store, { codec: nodeCodec, prefs, save: () => {} });
  return new Uint8Array(await blob.arrayBuffer());
}

for (const [store, prefs] of EDITIONS) {
  const name = `${store}${prefs.genericFormat === 'epub2' ? ' (EPUB 2)' : ''}`;
  test(`EPUBCheck accepts the rich fixture book for ${name}`, async () => {
    const book = richBook();
    book.opts = { kindleCover: true };
    const messages = await epubcheck(await bytesOf(book, store, prefs), `fixture-${store}.epub`);
    assert.deepEqual(problems(messages), []);
  });
}

for (const [store, prefs, label] of [['kobo', {}, 'EPUB 3 (Kobo)'], ['generic', { genericFormat: 'epub2' }, 'EPUB 2']]) {
  test(`EPUBCheck accepts the generated 150,000-word book as ${label}`, async () => {
    const messages = await epubcheck(await bytesOf(generateBook(), store, prefs), `generated-${store}.epub`);
    assert.deepEqual(problems(messages), []);
  });
}

test('EPUBCheck accepts a bare book: no title, no author, an element id that starts with a digit (tolino)', async () => {
  const book = { title: '', elements: [{ id: '1x2y3z4w', type: 'chapter', title: '', html: '<p>Only 3.5 words.</p><h2 class="subhead">Sub</h2>' }] };
  const messages = await epubcheck(await bytesOf(book, 'tolino', {}), 'bare-tolino.epub');
  assert.deepEqual(problems(messages), []);
});
