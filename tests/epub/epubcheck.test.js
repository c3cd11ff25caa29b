// Every store's EPUB of the rich fixture book and of the generated
// 150,000-word book, judged by EPUBCheck: no error and no warning. The files
// are built in node with the node image codec.
import '../../web/testing/dom.js';
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { buildEpub } from '../../web/ebook/epub.js';
import { nodeCodec } from '../../web/testing/node-codec.js';
import { EBOOK_EDITIONS, richBook } from '../../web/ebook/fixture-epub.js';
import { generateBook } from '../../bench/generate-book.js';
import { epubcheck, problems } from './epubcheck.js';

async function bytesOf(book, store, prefs) {
  const blob = await buildEpub(book, store, { codec: nodeCodec, prefs, save: () => {} });
  return new Uint8Array(await blob.arrayBuffer());
}

// Files are built one after another in node while EPUBCheck reads the ones
// already built, two at a time in java, so building and checking share
// the time. Each file's report is awaited by its own test.
const CHECKS_AT_ONCE = 2;
const waiting = [];
let running = 0;
async function checkInTurn(bytes, name) {
  if (running >= CHECKS_AT_ONCE) await new Promise((resolve) => waiting.push(resolve));
  running++;
  try {
    return await epubcheck(bytes, name);
  } finally {
    running--;
    waiting.shift()?.();
  }
}

let built = Promise.resolve();
function buildAndCheck(makeBook, store, prefs, name) {
  const bytes = built.then(() => bytesOf(makeBook(), store, prefs));
  built = bytes.catch(() => {});
  const report = bytes.then((b) => checkInTurn(b, name));
  report.catch(() => {});
  return report;
}

const reports = new Map();
before(() => {
  const fixture = () => Object.assign(richBook(), { opts: { kindleCover: true } });
  for (const [name, store, prefs] of EBOOK_EDITIONS) reports.set(`fixture-${name}`, buildAndCheck(fixture, store, prefs, `fixture-${name}.epub`));
  let large = null;
  const generated = () => (large ||= generateBook());
  for (const [name, store, prefs] of EBOOK_EDITIONS) reports.set(`generated-${name}`, buildAndCheck(generated, store, prefs, `generated-${name}.epub`));
});

for (const [name] of EBOOK_EDITIONS) {
  test(`EPUBCheck accepts the rich fixture book for ${name}`, async () => {
    assert.deepEqual(problems(await reports.get(`fixture-${name}`)), []);
  });
}

for (const [name] of EBOOK_EDITIONS) {
  test(`EPUBCheck accepts the generated 150,000-word book for ${name}`, async () => {
    assert.deepEqual(problems(await reports.get(`generated-${name}`)), []);
  });
}

test('EPUBCheck accepts a bare book: no title, no author, an element id that starts with a digit (tolino)', async () => {
  const book = { title: '', elements: [{ id: '1x2y3z4w', type: 'chapter', title: '', html: '<p>Only 3.5 words.</p><h2 class="subhead">Sub</h2>' }] };
  const messages = await epubcheck(await bytesOf(book, 'tolino', {}), 'bare-tolino.epub');
  assert.deepEqual(problems(messages), []);
});
