// The book a converted manuscript makes: names, series, edition and language
// from the file and its text, the generated front matter, notes at the end.
import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bookFromConv } from './manuscript.js';

const GERMAN = 'Der Hund und die Katze waren nicht in dem Haus, aber sie hatten es sich mit einer Decke auf dem Sofa bequem gemacht, '
  + 'und das war für sie ein schöner Tag, denn es gab nichts zu tun und keiner war da, der sie störte oder nach ihnen rief.';

test('title, series, edition and language come from the record, the file name and the text', async () => {
  const cases = [
    [{ html: `<h1>Kapitel 1</h1><p>${GERMAN}</p>` }, 'Die Reise - Large Print.docx',
      { title: 'Die Reise', language: 'de', editionLabel: 'Large Print', seriesName: '', seriesNumber: '' }],
    [{ html: '<h1>Chapter 1</h1><p>Kort.</p>' }, 'Resan (svenska).docx',
      { title: 'Resan', language: 'sv', editionLabel: undefined, seriesName: '', seriesNumber: '' }],
    [{ html: '<h1>Chapter 1</h1><p>Short.</p>', title: 'The Long Road (Harbour Series Book 2)' }, 'draft.docx',
      { title: 'The Long Road', language: 'en', editionLabel: undefined, seriesName: 'Harbour Series', seriesNumber: '2' }],
    [{ html: '<h1>Chapter 1</h1><p>Short.</p>', language: 'fr-CA' }, 'Le port.docx',
      { title: 'Le port', language: 'fr', editionLabel: undefined, seriesName: '', seriesNumber: '' }],
  ];
  for (const [conv, name, want] of cases) {
    const book = await bookFromConv(conv, { name }, 'docx', new Date('2026-03-01T10:00:00Z'));
    const got = { title: book.title, language: book.language, editionLabel: book.editionLabel, seriesName: book.seriesName, seriesNumber: book.seriesNumber };
    assert.deepEqual(got, want, name);
    assert.deepEqual(book.importSource, { name, ext: 'docx', at: '2026-03-01T10:00:00.000Z' });
    assert.deepEqual(book.numbering, { initial: 1, resetParts: false });
  }
});

test('front matter is made, the manuscript\'s own copyright kept, its contents dropped, endnotes get their page', async () => {
  const made = await bookFromConv({ html: `<p>Für Anna</p><h1>Kapitel 1</h1><p>${GERMAN}</p>`, author: 'Lena Berg' }, { name: 'Reise.docx' }, 'docx');
  assert.deepEqual(made.elements.map((el) => el.type), ['title', 'copyright', 'dedication', 'toc', 'chapter']);
  assert.equal(made.author, 'Lena Berg');
  assert.equal(made.elements[1].title, 'Copyright');
  assert.match(made.elements[1].html, new RegExp(`<p>Copyright © ${new Date().getFullYear()} Lena Berg</p><p>Alle Rechte vorbehalten\\.</p>`));

  const html = '<h1>Contents</h1><p>Chapter 1 ... 3</p><h1>Copyright</h1><p>© Me</p><h1>Chapter 1</h1>'
    + '<p>Text.<sup><a href="#endnote-1">[1]</a></sup></p><ol><li id="endnote-1"><p>An endnote.</p></li></ol>';
  const own = await bookFromConv({ html }, { name: 'x.docx' }, 'docx');
  assert.deepEqual(own.elements.map((el) => el.type), ['title', 'copyright', 'toc', 'chapter', 'endnotes']);
  assert.equal(own.elements[1].html, '<p>© Me</p>');
  assert.ok(own.elements.every((el) => ['title', 'toc', 'endnotes'].includes(el.type) || el.fromImport));
  assert.equal(await bookFromConv({ html: '<p></p><h1></h1>' }, { name: 'e.docx' }, 'docx'), null);
});

test('a Word comment and a tracked deletion survive into the book, the comment attached to its chapter', async () => {
  const { makeDocx, p, r } = await import('./fixture-docx.js');
  const { docxToConv } = await import('./word.js');
  const body = p('Chapter 1') + `<w:p><w:commentRangeStart w:id="0"/>${r('First half,')}</w:p>`
    + `<w:p>${r('second half.')}<w:commentRangeEnd w:id="0"/><w:del w:id="3" w:author="E"><w:r><w:delText> gone</w:delText></w:r></w:del></w:p>`;
  const conv = await docxToConv(await makeDocx({ body, comments: `<w:comment w:id="0" w:author="Ann">${p('Note it')}</w:comment>` }));
  const book = await bookFromConv(conv, { name: 'x.docx' }, 'docx');
  const chapter = book.elements.find((el) => el.type === 'chapter');
  const [id] = Object.keys(book.comments);
  assert.equal(book.comments[id].el, chapter.id);
  assert.equal(book.comments[id].quote, 'First half, second half.');
  assert.equal(book.comments[id].text, 'Note it');
  assert.match(chapter.html, /<del class="tc" data-tc="t[a-z0-9]+" data-at="\d+"> gone<\/del>/);
});
