import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { noteFormats, noteIndex, noteRestart } from './notes.js';
import { renderContext } from './context.js';
import { elementHTML } from './element.js';
import { DEFAULT_STYLE } from './style-seam.js';

const ref = (id) => `<sup class="noteref" data-note="${id}"></sup>`;
const epubHref = (el) => `${el.id}.xhtml`;

test('note formats and restarts', () => {
  assert.deepEqual(noteFormats({}), { end: '1', foot: '*' });
  assert.deepEqual(noteFormats({ noteFormats: { end: 'i', foot: 'x' } }), { end: 'i', foot: '*' });
  assert.deepEqual(noteRestart({}), { end: 'chapter', foot: 'page' });
  assert.deepEqual(noteRestart({ noteFormats: { foot: 'a' } }), { end: 'chapter', foot: 'chapter' });
  assert.deepEqual(noteRestart({ noteRestart: { end: 'book', foot: 'odd' }, noteFormats: { foot: '1' } }), { end: 'book', foot: 'chapter' });
});

test('the note index numbers notes by kind through the book', () => {
  const book = {
    notes: {
      f1: { kind: 'foot', html: '' }, f2: { kind: 'foot', html: '' }, f3: { kind: 'foot', html: '' },
      e1: { kind: 'end', html: '' }, e2: { kind: 'end', html: '' }, e3: { kind: 'end', html: '' },
    },
    elements: [
      { type: 'chapter', html: `<p>a${ref('f1')} b${ref('e1')} c${ref('f2')} again${ref('f1')} gone${ref('zz')}</p>` },
      { type: 'toc', html: ref('f3') },
      { type: 'chapter', html: `<p data-x="1">x<sup data-note="e2" class="noteref">9</sup> <del class="tc" data-tc="a">${ref('e3')}</del>${ref('f3')}${ref('e1')}</p>` },
    ],
  };
  const summary = (index) => [...index].map(([id, e]) => `${id}:${e.kind}${e.n}${e.marker}@${e.el}`).join(' ');
  assert.equal(summary(noteIndex(book)), 'f1:foot1*@0 e1:end11@0 f2:foot2†@0 e2:end11@2 f3:foot1*@2');
  book.noteRestart = { end: 'book', foot: 'book' };
  book.noteFormats = { end: 'a', foot: 'i' };
  assert.equal(summary(noteIndex(book)), 'f1:foot1i@0 e1:end1a@0 f2:foot2ii@0 e2:end2b@2 f3:foot3iii@2');
});

function book(extra = []) {
  return {
    title: 'B', language: 'en', opts: {},
    notes: { f1: { kind: 'foot', html: '<p>Foot <em>one</em>.</p><p>Second line.</p>' }, e1: { kind: 'end', html: '<p>End one.</p>' }, e2: { kind: 'end', html: '' } },
    elements: [
      { id: 'c1', type: 'chapter', title: '', html: `<p>A${ref('f1')} B${ref('e1')} again${ref('f1')} gone${ref('nope')}</p>` },
      { id: 'c2', type: 'chapter', title: 'Second', html: `<p>C${ref('e2')} D${ref('f1')}</p>` },
      ...extra,
    ],
  };
}
const render = (b, i, href = epubHref, options = {}) => {
  const ctx = renderContext({ book: b, style: { ...DEFAULT_STYLE, opener: 'none' }, ...options });
  return elementHTML(b.elements[i], i, ctx.numbers[i], ctx, href);
};

test('endnotes without an Endnotes page are written at the end of their chapter', () => {
  const html = render(book(), 0);
  assert.equal(html,
    '<header class="chapter-head"><p class="chapter-number" role="heading" aria-level="1" aria-label="Chapter 1">1</p></header><div class="text">'
    + '<p class="first">A<sup class="noteref-wrap"><a class="noteref" epub:type="noteref" role="doc-noteref" id="nref-f1" href="#note-f1">*</a></sup>'
    + ' B<sup class="noteref-wrap"><a class="noteref" epub:type="noteref" role="doc-noteref" id="nref-e1" href="#note-e1">1</a></sup> again gone</p>\n'
    + '<hr class="notes-rule"/>\n'
    + '<section class="chapter-endnotes" epub:type="endnotes" role="doc-endnotes"><p class="notes-label">Notes</p>'
    + '<div class="endnote" id="note-e1" epub:type="endnote"><p><a class="note-back" href="#nref-e1">1.</a> End one.</p></div></section>\n'
    + '<div class="chapter-footnotes"><aside class="footnote" id="note-f1" epub:type="footnote" role="doc-footnote">'
    + '<p><a class="note-back" href="#nref-f1">*</a> Foot <em>one</em>.<br/>Second line.</p></aside></div></div>');
  // a note marked first in another chapter links there and is not written again
  const second = render(book(), 1);
  assert.match(second, /D<sup class="noteref-wrap"><a class="noteref" epub:type="noteref" role="doc-noteref" href="c1.xhtml#note-f1">\*<\/a><\/sup>/);
  assert.equal(second.match(/id="note-/g).length, 1);
  assert.match(second, /<div class="endnote" id="note-e2" epub:type="endnote"><p><a class="note-back" href="#nref-e2">1.<\/a> &#160;<\/p><\/div>/);
});

test('with an Endnotes page, endnotes link to it and are grouped there', () => {
  const b = book([{ id: 'en', type: 'endnotes', title: 'Notes', html: '' }]);
  const chapter = render(b, 0);
  assert.match(chapter, /id="nref-e1" href="en.xhtml#note-e1">1<\/a>/);
  assert.doesNotMatch(chapter, /chapter-endnotes|id="note-e1"/);
  assert.match(chapter, /<div class="chapter-footnotes"><aside class="footnote" id="note-f1"/);
  const page = render(b, 2);
  assert.equal(page,
    '<header class="chapter-head own-size-small own-space-less"><h1 class="chapter-title">Notes</h1></header><div class="text endnotes">'
    + '<h2 class="endnotes-group">Chapter 1</h2>\n'
    + '<div class="endnote" id="note-e1" epub:type="endnote"><p><a class="note-back" href="c1.xhtml#nref-e1">1.</a> End one.</p></div>\n'
    + '<h2 class="endnotes-group">Second</h2>\n'
    + '<div class="endnote" id="note-e2" epub:type="endnote"><p><a class="note-back" href="c2.xhtml#nref-e2">1.</a> &#160;</p></div></div>');
  // in the preview every page is a section of one document
  assert.match(render(b, 2, (el) => `#pv-${el.id}`), /<a class="note-back" href="#nref-e1">/);
  // an Endnotes page kept for print is no page of the ebook
  const printOnly = book([{ id: 'en', type: 'endnotes', title: 'Notes', html: '', includeIn: 'print' }]);
  assert.match(render(printOnly, 0), /<section class="chapter-endnotes"/);
});

test('an Endnotes page without endnotes, and text without page addresses', () => {
  const b = { title: 'B', notes: { f1: { kind: 'foot', html: 'x' } }, elements: [{ id: 'c', type: 'chapter', title: 'T', html: `<p>A${ref('f1')}</p>` }, { id: 'en', type: 'endnotes', title: 'Notes', showHeading: false }] };
  assert.equal(render(b, 1), '<div class="text endnotes"><p class="empty-note">Endnotes you add to chapters are listed here, grouped by chapter.</p></div>');
  assert.equal(render(b, 0, null), '<header class="chapter-head"><p class="chapter-number">1</p><h1 class="chapter-title">T</h1></header><div class="text"><p class="first">A</p></div>');
});

test('an edition numbers only the markers it shows', () => {
  const notes = Object.fromEntries(['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'].map((id) => [id, { kind: 'end', html: '' }]));
  const b = {
    title: 'B', notes, noteFormats: { end: '1' }, noteRestart: { end: 'book' },
    elements: [
      { id: 'c1', type: 'chapter', title: 'One', html: `<p>A${ref('a')}</p><p data-include="print">B${ref('b')}</p><p>C${ref('c')}</p>`
        + `<blockquote data-include="kindle"><p>D${ref('d')}</p></blockquote>`
        + `<ul data-include="ebook"><li>E${ref('e')}<ul><li>F${ref('f')}</li></ul></li><li>G${ref('g')}</li></ul>` },
      { id: 'c2', type: 'chapter', title: 'Print only', includeIn: 'print', html: `<p>H${ref('h')}</p>` },
    ],
  };
  const numbers = (edition) => [...noteIndex(b, edition)].map(([id, e]) => `${id}${e.n}`).join(' ');
  const cases = [
    ['kobo', 'a1 c2 e3 f4 g5'],
    ['kindle', 'a1 c2 d3 e4 f5 g6'],
    ['ebook', 'a1 c2 d3 e4 f5 g6'],
    ['print', 'a1 b2 c3 h4'],
  ];
  for (const [edition, expected] of cases) assert.equal(numbers(edition), expected, edition);
  // The Kobo chapter shows its markers 1, 2, 3… with no gap where the print paragraph was.
  const html = render(b, 0, epubHref, { platform: 'kobo' });
  assert.deepEqual([...html.matchAll(/class="noteref"[^>]*>([^<]*)</g)].map((m) => m[1]), ['1', '2', '3', '4', '5']);
});

test('long texts are numbered the same when asked again, in every edition, and afresh once they change', () => {
  const notes = Object.fromEntries(['a', 'b', 'c', 'd', 'e'].map((id) => [id, { kind: 'end', html: '' }]));
  const long = `<p>${'a long paragraph of words '.repeat(100)}</p>`;
  const b = {
    title: 'B', notes, noteFormats: { end: '1' }, noteRestart: { end: 'book' },
    elements: [
      { id: 'c1', type: 'chapter', title: 'One', html: `${long}<p>A${ref('a')}</p><p data-include="print">B${ref('b')}</p><blockquote data-include="kindle"><p>D${ref('d')}</p></blockquote><p>C${ref('c')}</p>` },
      { id: 'c2', type: 'chapter', title: 'Two', html: `${long}<p>E${ref('e')}</p>` },
    ],
  };
  const numbers = (edition) => [...noteIndex(b, edition)].map(([id, e]) => `${id}${e.n}`).join(' ');
  const cases = [['kobo', 'a1 c2 e3'], ['kindle', 'a1 d2 c3 e4'], ['print', 'a1 b2 c3 e4']];
  for (let round = 0; round < 2; round++) {
    for (const [edition, expected] of cases) assert.equal(numbers(edition), expected, `${edition}, asked ${round ? 'again' : 'first'}`);
  }
  // A marker added at the start of the first chapter, and the second chapter's marker taken out.
  b.elements[0].html = `<p>Z${ref('b')}</p>${b.elements[0].html}`;
  b.elements[1].html = long;
  const changed = [['kobo', 'b1 a2 c3'], ['kindle', 'b1 a2 d3 c4'], ['print', 'b1 a2 c3']];
  for (const [edition, expected] of changed) assert.equal(numbers(edition), expected, `${edition}, changed`);
});

test('markers round pictures are numbered, and text that only looks like picture data is read as it stands', () => {
  const notes = Object.fromEntries(['a', 'b', 'c', 'd'].map((id) => [id, { kind: 'end', html: '' }]));
  const picture = `<figure><img src="data:image/png;base64,${'iVBORw0KGgo'.repeat(400)}" alt=""></figure>`;
  const long = `<p>${'a long paragraph of words '.repeat(100)}</p>`;
  const b = {
    title: 'B', notes, noteFormats: { end: '1' }, noteRestart: { end: 'book' },
    elements: [
      { id: 'c1', type: 'chapter', title: 'One', html: `<p>A${ref('a')}</p>${picture}<p>B${ref('b')}</p>` },
      // Typed text, not an attribute: its quote closes only inside the marker.
      { id: 'c2', type: 'chapter', title: 'Two', html: `${long}<p>It read src="data:x <b>here</b>${ref('c')}</p>` },
      { id: 'c3', type: 'chapter', title: 'Three', html: `${picture}${long}<p data-include="print">D${ref('d')}</p>` },
    ],
  };
  const numbers = (edition) => [...noteIndex(b, edition)].map(([id, e]) => `${id}${e.n}`).join(' ');
  for (const [edition, expected] of [['print', 'a1 b2 c3 d4'], ['kobo', 'a1 b2 c3']]) {
    for (const round of ['first', 'again']) assert.equal(numbers(edition), expected, `${edition}, asked ${round}`);
  }
});
