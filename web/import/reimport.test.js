// A revised Word manuscript merged into the book made from the first one.
import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { docxToConv } from './word.js';
import { bookFromConv } from './manuscript.js';
import { manuscriptElements } from './split.js';
import { editedElements, mergeReimport, importTextKey, hashText, normTitle } from './reimport.js';

const FIRST = `# The Ferry

The ferry left at dawn.[^1]

# The Market

Stalls of saffron and rope.

# Epilogue

They came home.

[^1]: It ran until 1931.
`;
// The Market rewritten, the epilogue cut, The Lighthouse new. (A chapter
// cut and another added would read as one renamed chapter, as it should.)
const REVISED = `# The Ferry

The ferry left at dawn.[^1]

# The Market

Stalls of saffron, rope and salt.

# The Lighthouse

The lamp turned all night.

[^1]: It ran until 1931.
`;

function docx(markdown) {
  const dir = mkdtempSync(join(tmpdir(), 'tessary-reimport-'));
  try {
    writeFileSync(join(dir, 'm.md'), markdown);
    execFileSync('pandoc', [join(dir, 'm.md'), '-o', join(dir, 'm.docx')], { timeout: 60000 });
    return readFileSync(join(dir, 'm.docx'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('a revised manuscript: exactly one changed, one added and one removed; the author’s page and settings stay', async () => {
  const book = await bookFromConv(await docxToConv(docx(FIRST)), { name: 'salt.docx' }, 'docx');
  const byTitle = (els, t) => els.find((el) => el.title === t);
  const ferry = byTitle(book.elements, 'The Ferry');
  const market = byTitle(book.elements, 'The Market');
  // In the program: the author edits a chapter, plans another and adds a page after it.
  ferry.html = ferry.html.replace('dawn', 'first light');
  market.synopsis = 'Mira buys saffron.';
  market.status = 'draft';
  const page = { id: 'mine0001', type: 'uncategorized', title: 'Map', html: '<p>A map.</p>' };
  book.elements.splice(book.elements.indexOf(market) + 1, 0, page);
  assert.deepEqual(editedElements(book).map((el) => el.title), ['The Ferry']);

  const revised = manuscriptElements(await docxToConv(docx(REVISED)));
  const merged = mergeReimport(book.elements, revised.elements, true);
  assert.deepEqual(merged.changed.map((el) => el.title), ['The Market']);
  assert.deepEqual(merged.added.map((el) => el.title), ['The Lighthouse']);
  assert.deepEqual(merged.removed.map((el) => el.title), ['Epilogue']);
  assert.deepEqual(merged.elements.map((el) => el.title), ['', 'Copyright', '{contents}', 'The Ferry', 'The Market', 'Map', 'The Lighthouse']);
  const newMarket = byTitle(merged.elements, 'The Market');
  assert.equal(newMarket.id, market.id);
  assert.equal(newMarket.synopsis, 'Mira buys saffron.');
  assert.equal(newMarket.status, 'draft');
  assert.match(newMarket.html, /rope and salt/);
  assert.equal(byTitle(merged.elements, 'The Ferry').id, ferry.id);

  // Renamed in the file: still the same chapter, by the third round of matching.
  const renamed = manuscriptElements(await docxToConv(docx(FIRST.replace('# The Market', '# The Bazaar'))));
  const again = mergeReimport(book.elements, renamed.elements, true);
  const bazaar = byTitle(again.elements, 'The Bazaar');
  assert.equal(bazaar.id, market.id);
  assert.equal(bazaar.synopsis, 'Mira buys saffron.');
  assert.deepEqual([again.changed.map((el) => el.title), again.added, again.removed], [['The Bazaar'], [], []]);
});

test('note-marker numbers never make an unchanged element look edited', () => {
  const stored = '<p>The ferry left.<sup class="noteref" data-note="n1"></sup> Then more.<sup class="noteref" data-note="n2"></sup></p>';
  for (const [label, html, edited] of [
    ['as stored', stored, false],
    ['markers showing numbers', stored.replace('"n1"></sup>', '"n1">1</sup>').replace('"n2"></sup>', '"n2">[2]</sup>'), false],
    ['markers renumbered', stored.replace('"n1"></sup>', '"n1">3</sup>'), false],
    ['a word changed', stored.replace('more', 'less'), true],
  ]) {
    for (const key of [importTextKey(stored), manuscriptElements({ html: '<h1>Chapter 1</h1>' + stored }).elements[0].importText]) {
      const book = { elements: [{ type: 'chapter', title: '', fromImport: true, importText: key, importTitle: '', html }] };
      assert.equal(editedElements(book).length, edited ? 1 : 0, `${label} (${key})`);
    }
  }
});

test('the text key and loose titles', () => {
  assert.equal(hashText(''), (5381).toString(36));
  assert.equal(hashText('a'), (5381 * 33 + 97).toString(36));
  assert.equal(importTextKey('<p>Hi&nbsp; <em>there</em></p>'), `${hashText('Hi there')}:8`);
  assert.equal(normTitle('<b>Chapter&nbsp;One:</b>  The—Ferry!'), 'chapter nbsp one the ferry');
});

test('a chapter cut and another written in its place are one removed and one added; a renamed one still matches', () => {
  const well = '<p>Water came up cold from the old stone well behind the chapel, and nobody drank it twice.</p>';
  const old = [
    { id: 'a', type: 'chapter', title: 'The Ferry', html: '<p>The ferry left.</p>', fromImport: true, importTitle: 'The Ferry' },
    { id: 'w', type: 'chapter', title: 'The Well', html: well, fromImport: true, importTitle: 'The Well', synopsis: 'The well runs dry.' },
  ];
  for (const [label, incoming, added, removed, wellId] of [
    ['a new chapter of other words', { title: 'The Lighthouse', html: '<p>The lamp turned all night over the harbour, a slow white eye for the boats at sea.</p>' }, ['The Lighthouse'], ['The Well'], null],
    ['the same words renamed', { title: 'The Spring', html: well.replace('twice', 'again') }, [], [], 'The Spring'],
    ['a short page renamed', { title: 'Map', html: '<p>A map.</p>' }, [], [], 'Map'],
  ]) {
    const nw = [{ id: 'n1', type: 'chapter', title: 'The Ferry', html: '<p>The ferry left.</p>' }, { id: 'n2', type: 'chapter', ...incoming }];
    const shortOld = label === 'a short page renamed' ? [old[0], { ...old[1], html: '<p>Old map.</p>' }] : old;
    const merged = mergeReimport(shortOld, nw, true);
    assert.deepEqual([merged.added.map((el) => el.title), merged.removed.map((el) => el.title)], [added, removed], label);
    const keeper = merged.elements.find((el) => el.id === 'w');
    assert.equal(keeper?.title ?? null, wellId, label);
    if (keeper) assert.equal(keeper.synopsis, 'The well runs dry.');
    else assert.ok(!merged.elements.some((el) => el.synopsis), 'the cut chapter’s synopsis goes nowhere');
  }
});
