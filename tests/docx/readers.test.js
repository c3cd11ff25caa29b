// Word files the writer makes, read by programs that are not ours: the
// archive test, xmllint on every part, and LibreOffice printing them.
import '../../web/testing/dom.js';
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { fixtureBook } from '../../web/render/fixture-book.js';
import { richBook, stripesPNG } from '../../web/ebook/fixture-epub.js';
import { makeDocx } from '../../web/docx/writer.js';
import { needReaders, readDocx } from './readers.js';

before(() => needReaders());

function reviewBook() {
  const book = richBook();
  book.comments = {
    m1: { text: 'Is this right?', at: 1700000000000, replies: [{ text: 'Yes.', at: 1700000100000, author: 'Ed' }] },
    m2: { text: 'Gone', at: 1, resolved: 5 },
  };
  book.elements.push({
    id: 'rv', type: 'chapter', title: 'Interlude', numbered: false,
    html: '<p>Kept <ins class="tc" data-tc="t1" data-at="1700000000000">new words</ins> and <del class="tc" data-tc="t2" data-at="1700000000000">old words</del>'
      + ' <span class="cmt" data-cmt="m1">over</span> two</p><p>paragraphs <span class="cmt" data-cmt="m1">here\u0001\uFFFE</span>.'
      + ' <span class="cmt" data-cmt="m2">resolved</span></p>'
      + `<p>Inline <a href="https://example.com">link</a> and a picture:</p><figure class="image"><img src="${stripesPNG(600, 300)}" alt="wide"></figure>`
      + '<table data-header="1"><tbody><tr><td>A</td><td>B</td></tr><tr><td>1</td><td>2</td></tr></tbody></table>',
  });
  return book;
}

test('every reader takes the Word file of the fixture books, clean and with review marks', async () => {
  const cases = [
    ['fixture-clean.docx', fixtureBook(), { review: false }],
    ['rich-review.docx', reviewBook(), { review: true }],
    ['rich-clean.docx', reviewBook(), { review: false }],
  ];
  for (const [name, book, opts] of cases) {
    const bytes = await makeDocx(book, opts);
    const read = readDocx(bytes, name, { keep: true });
    try {
      assert.ok(read.parts.includes('word/document.xml'), name);
      assert.equal(read.parts.includes('word/comments.xml'), opts.review, `${name}: comments only with review`);
      assert.ok(read.pages >= 10, `${name}: ${read.pages} pages`);
      const text = read.text();
      assert.match(text, /Chapter :: Interlude|Foreword/, name);
      if (book.elements.some((el) => el.id === 'rv')) {
        assert.match(text, /new words/, name);
        // LibreOffice prints tracked deletions struck through; a clean copy has none.
        if (!opts.review) assert.doesNotMatch(text, /old words/, name);
      }
    } finally {
      rmSync(read.dir, { recursive: true, force: true });
    }
  }
});
