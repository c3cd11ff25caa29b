// Cutting a manuscript into elements: heading lines and their classes,
// promotion of plain chapter lines, dedications, the title-page chunk, notes.
import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { headingLine, classifyHeading, promoteChapterLines, liftHeadings } from './headings.js';
import { splitDocument, importNotes, manuscriptElements } from './split.js';
import { makeDocx, p, r } from './fixture-docx.js';
import { docxToConv } from './word.js';

const shape = (els) => els.map((el) => [el.type, el.title, ...(el.numbered === false ? ['unnumbered'] : [])]);

test('headings split into the elements they name', () => {
  const cases = [
    ['a number line, then its name', '<h1>Chapter 3</h1><h1>The Storm</h1><p>Rain.</p>', [['chapter', 'The Storm']]],
    ['number and name in one line', '<h1>Chapter 3: The Storm</h1><p>Rain.</p>', [['chapter', 'The Storm']]],
    ['a spelled number alone', '<h1>Chapter Three</h1><p>It rained.</p>', [['chapter', '']]],
    ['the double-colon form', '<h1>Chapter :: Interlude</h1><p>Between.</p>', [['chapter', 'Interlude', 'unnumbered']]],
    ['a part, then text', '<h1>Part Two</h1><p>Text right after.</p>', [['part', ''], ['chapter', '']]],
    ['named back matter', '<h1>Acknowledgements</h1><p>Thanks.</p><h1>About the Author</h1><p>Me.</p><h1>Also by Ann Lee</h1><p>Books.</p>',
      [['acknowledgments', 'Acknowledgments'], ['about', 'About the Author'], ['alsoby', 'Also by {author}']]],
    ['a roman number, then a short title line', '<h1>I</h1><p>The Calm</p><p>It was calm.</p>', [['chapter', 'The Calm']]],
    ['a number, then a sentence', '<h1>Chapter 4</h1><p>It was calm.</p>', [['chapter', '']]],
    ['a heading with a name stays one chapter', '<h1>The Long Night</h1><h1>Morning</h1><p>x</p>', [['chapter', 'The Long Night'], ['chapter', 'Morning']]],
    ['German chapter words', '<h1>Kapitel einundzwanzig</h1><p>Text.</p>', [['chapter', '']]],
  ];
  for (const [name, html, expected] of cases) assert.deepEqual(shape(splitDocument(html)), expected, name);
  assert.equal(splitDocument('<h1>Chapter 4</h1><p>It was calm.</p>')[0].html, '<p>It was calm.</p>');
});

test('heading lines: chapter, part, book and lone words, and sentences that only start like them', () => {
  const cases = [
    ['Chapter 12', { kind: 'chapter', title: '' }],
    ['CHAPTER twenty-one: Home', { kind: 'chapter', title: 'Home' }],
    ['Chapter twenty one — Home', { kind: 'chapter', title: 'Home' }],
    ['Part IV The Sea', { kind: 'part', title: 'The Sea' }],
    ['Book 2', { kind: 'book', title: '' }],
    ['Epilogue', { kind: 'alone', title: '' }],
    ['Chapter One was the worst.', null],
    ['Part of the deal', null],
    ['Prologues are hard', null],
    ['Chapter 3x', null],
    [`Chapter 1: ${'x'.repeat(80)}`, null],
  ];
  for (const [text, want] of cases) {
    const got = headingLine(text);
    assert.deepEqual(got && { kind: got.kind, title: got.title }, want, text);
  }
  assert.deepEqual(classifyHeading('XIV.'), { type: 'chapter', title: '', numbered: true });
  assert.deepEqual(classifyHeading('The Contributors'), { type: 'about', title: 'The Contributors', numbered: true });
});

test('without Heading 1, chapter lines become headings; a lone word only when bold', () => {
  const cases = [
    ['<p>Chapter 1</p><p>Text.</p>', '<h1>Chapter 1</h1><p>Text.</p>'],
    ['<p>12</p><p>Text.</p>', '<h1>12</h1><p>Text.</p>'],
    ['<p>XIV.</p><p>Text.</p>', '<h1>XIV.</h1><p>Text.</p>'],
    ['<p>Epilogue</p><p>Text.</p>', '<p>Epilogue</p><p>Text.</p>'],
    ['<p><strong>Epilogue</strong></p><p>Text.</p>', '<h1><strong>Epilogue</strong></h1><p>Text.</p>'],
    ['<p><strong>Acknowledgments</strong></p>', '<h1><strong>Acknowledgments</strong></h1>'],
    ['<p>Acknowledgments</p>', '<p>Acknowledgments</p>'],
    ['<div class="center"><p>Chapter 2</p><p>Text</p></div>', '<h1>Chapter 2</h1><div class="center"><p>Text</p></div>'],
    ['<div class="center"><p>Epilogue</p></div>', '<h1>Epilogue</h1>'],
    ['<h1>Real</h1><p>Chapter 1</p>', '<h1>Real</h1><p>Chapter 1</p>'],
  ];
  for (const [html, want] of cases) assert.equal(promoteChapterLines(html), want, html);
});

test('a manuscript headed only at level 2 splits at level 2, its level 3 becoming subheads', () => {
  assert.equal(liftHeadings('<h2>One</h2><h3>Sub</h3><p>x</p>'), '<h1>One</h1><h2>Sub</h2><p>x</p>');
  const els = splitDocument(promoteChapterLines('<h2>Chapter 1</h2><p>A.</p><h3>Aside</h3><p>B.</p><h2>Chapter 2</h2><p>C.</p>'));
  assert.deepEqual(shape(els), [['chapter', ''], ['chapter', '']]);
  assert.match(els[0].html, /<h2 class="subhead">Aside<\/h2>/);
});

const words = (n) => Array.from({ length: n }, (_, i) => (i ? 'word' : 'For')).join(' ');

test('a short opening page that reads as a dedication becomes one; one of 41 words does not', () => {
  const forty = splitDocument(`<p>${words(40)}</p><h1>Chapter 1</h1><p>Text.</p>`);
  assert.deepEqual(shape(forty), [['dedication', 'Dedication'], ['chapter', '']]);
  const fortyOne = splitDocument(`<p>${words(41)}</p><h1>Chapter 1</h1><p>Text.</p>`);
  assert.deepEqual(shape(fortyOne), [['chapter', ''], ['chapter', '']]);
  const paged = splitDocument('<p>A Novel</p><p></p><p>In memory of Jo</p><h1>Chapter 1</h1><p>Text.</p>');
  assert.deepEqual(shape(paged), [['chapter', ''], ['dedication', 'Dedication'], ['chapter', '']]);
  assert.equal(paged[0].html, '<p>A Novel</p>');
});

test('the untitled opening chunk goes only when it is a title page: "by" as a word, the title, the author', async () => {
  const cases = [
    ['a by-line', '<p>The Long Road</p><p>by Ann Lee</p>', true, 'Ann Lee'],
    ['by as a word mid-line', '<p>Stories told by the fire</p>', true, ''],
    ['maybe, baby, nearby', '<p>Maybe the baby slept nearby.</p>', false, ''],
    ['the title', '<p>My Book</p>', true, ''],
    ['an opening passage', '<p>The rain came down hard.</p>', false, ''],
  ];
  for (const [name, opening, dropped, author] of cases) {
    const conv = { title: 'My Book', html: `${opening}<h1>Chapter 1</h1><p>Text.</p>` };
    const { elements } = manuscriptElements(conv);
    assert.equal(elements.length === 1, dropped, name);
    assert.equal(conv.author || '', author, name);
  }
  const credits = { html: '<p>Edited by Jo Park.</p><p>Translated by Li Wu</p><h1>Chapter 1</h1><p>T.</p>' };
  manuscriptElements(credits);
  assert.deepEqual(credits.contributors, [{ name: 'Jo Park', role: 'edt' }, { name: 'Li Wu', role: 'trl' }]);
});

test('note anchors become note markers, the notes taken out with their back links', () => {
  const html = '<p>Text.<sup><a href="#footnote-1" id="footnote-ref-1">[1]</a></sup> More<sup><a href="#endnote-2" id="endnote-ref-2">[2]</a></sup></p>'
    + '<ol><li id="footnote-1"><p>Foot <em>note</em>. <a href="#footnote-ref-1">↑</a></p></li></ol>'
    + '<ol><li id="endnote-2"><p>End note. <a href="#endnote-ref-2">↑</a></p></li></ol>';
  const { html: out, notes } = importNotes(html);
  const ids = [...out.matchAll(/<sup class="noteref" data-note="([^"]+)"><\/sup>/g)].map((m) => m[1]);
  assert.equal(ids.length, 2);
  assert.equal(out, `<p>Text.<sup class="noteref" data-note="${ids[0]}"></sup> More<sup class="noteref" data-note="${ids[1]}"></sup></p>`);
  assert.deepEqual(notes[ids[0]], { kind: 'foot', html: '<p>Foot <em>note</em>.</p>' });
  assert.deepEqual(notes[ids[1]], { kind: 'end', html: '<p>End note.</p>' });
  assert.deepEqual(importNotes('<p><a href="#footnote-9">x</a></p>').notes, {}, 'an anchor without its note stays a link');
});

test('a Word footnote arrives as a note of the chapter it was in', async () => {
  const body = p('Chapter 1') + `<w:p>${r('Said.')}<w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:footnoteReference w:id="1"/></w:r></w:p>`;
  const conv = await docxToConv(await makeDocx({ body, footnotes: `<w:footnote w:id="1">${p(' A source.')}</w:footnote>` }));
  const { elements, notes } = manuscriptElements(conv);
  assert.deepEqual(shape(elements), [['chapter', '']]);
  const [id] = Object.keys(notes);
  assert.equal(elements[0].html, `<p>Said.<sup class="noteref" data-note="${id}"></sup></p>`);
  assert.deepEqual(notes[id], { kind: 'foot', html: '<p>A source.</p>' });
});

test('an anthology: parts holding titled pieces split at level 2, with their authors', () => {
  const els = splitDocument('<h1>Part One</h1><h2>The Fox</h2><p><em>Ann Lee</em></p><p>Story.</p><h2>The Owl</h2><p><em>by Bo Chan</em></p><p>Tale.</p>');
  assert.deepEqual(shape(els), [['part', ''], ['chapter', 'The Fox', 'unnumbered'], ['chapter', 'The Owl', 'unnumbered']]);
  assert.deepEqual(els.slice(1).map((el) => el.author), ['Ann Lee', 'Bo Chan']);
});

const PIC = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const PIC2 = PIC.replace('Jggg', 'JgggA');

test('pictures: one at a chapter\'s start is its heading picture; a full-page one at the end of a chapter opens the next', async () => {
  const conv = {
    html: `<h1>Chapter 1</h1><p><img src="${PIC}" alt="Gulls"></p><p>Text.</p><p><img src="${PIC2}" alt="Map"></p><p></p>`
      + '<h1>Chapter 2</h1><p>More.</p><h1>Chapter 3</h1><p class="inline-image"><img src="' + PIC + '"></p><p>Inline.</p>',
    fullPagePics: new Set([PIC2]),
  };
  const { elements, headImages } = manuscriptElements(conv);
  assert.equal(elements.length, 3);
  const [one, two, three] = elements;
  assert.deepEqual(headImages[one.headImage], { src: PIC, alt: 'Gulls' });
  assert.equal(one.headImagePos, undefined);
  assert.doesNotMatch(one.html, /<img/);
  assert.deepEqual(headImages[two.headImage], { src: PIC2, alt: 'Map' });
  assert.equal(two.headImagePos, 'fullpage');
  assert.equal(two.html, '<p>More.</p>');
  assert.equal(three.headImage, undefined, 'an inline picture stays in the text');
  assert.match(three.html, /<img/);
});

test('a short line after a numbered heading stays text when it carries review marks', () => {
  const els = splitDocument('<h1>Chapter 1</h1><p><span class="cmt" data-cmt="m1">First half</span></p><p>More.</p>');
  assert.deepEqual(shape(els), [['chapter', '']]);
  assert.match(els[0].html, /First half/);
});
