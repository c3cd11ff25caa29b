import '../testing/dom.js';
import { afterEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { chapterLabel, chapterName, displayTitle, partNumberText, volumeLabel } from './labels.js';
import { numbering } from './numbers.js';
import { DEFAULT_STYLE, resetStyleSeams, setStyleSeams } from './style-seam.js';

afterEach(resetStyleSeams);

const chapters = (n, fields = {}) => ({ elements: Array.from({ length: n }, () => ({ type: 'chapter' })), ...fields });

test('chapter labels in every number format', () => {
  const en = chapters(10);
  const cases = [
    ['numeral', 7, '7'], ['word', 7, 'Seven'], ['chapter-numeral', 7, 'Chapter 7'], ['chapter-word', 7, 'Chapter Seven'],
    ['roman', 7, 'VII'], ['chapter-roman', 7, 'Chapter VII'], ['padded', 7, '07'], ['padded', 112, '112'], ['none', 7, ''],
    ['chapter-word', 21, 'Chapter Twenty-One'],
  ];
  for (const [number, n, label] of cases) assert.equal(chapterLabel({ number }, n, en), label, `${number} ${n}`);
  assert.equal(chapterLabel({ number: 'numeral' }, null, en), '');
  assert.equal(chapterLabel({ number: 'chapter-word' }, undefined, en), '');
});

test('a first chapter number below 1 never leaves a roman or worded label empty', () => {
  for (const initial of [0, -1, -7, '-2', 0.5]) {
    const book = chapters(3, { numbering: { initial } });
    const numbers = numbering(book);
    assert.deepEqual(numbers, [1, 2, 3], `initial ${initial}`);
    assert.deepEqual(numbers.map((n) => chapterLabel({ number: 'roman' }, n, book)), ['I', 'II', 'III'], `initial ${initial}`);
    assert.equal(chapterLabel({ number: 'chapter-word' }, numbers[0], book), 'Chapter One');
  }
});

test('chapter labels follow the book language and the author’s own chapter word', () => {
  const style = { number: 'chapter-word' };
  assert.equal(chapterLabel(style, 7, chapters(10, { language: 'de' })), 'Kapitel Sieben');
  assert.equal(chapterLabel(style, 7, chapters(10, { language: 'sv' })), 'Kapitel 7');
  // Past 99 chapters, books in other languages use digits everywhere.
  assert.equal(chapterLabel(style, 7, chapters(120, { language: 'de' })), 'Kapitel 7');
  assert.equal(chapterLabel(style, 7, chapters(120)), 'Chapter Seven');
  assert.equal(chapterLabel(style, 3, chapters(3, { terms: { chapter: 'Letter' } })), 'Letter Three');
  assert.equal(chapterLabel({ number: 'word' }, 21, chapters(30, { language: 'fr' })), 'Vingt et un');
});

test('chapter names use the design’s own format, not a heading preset’s', () => {
  const book = chapters(5);
  setStyleSeams({ baseStyle: () => ({ ...DEFAULT_STYLE, number: 'chapter-roman' }), currentStyle: () => ({ number: 'word' }) });
  assert.equal(chapterName(4, book), 'Chapter IV');
  setStyleSeams({ styleMods: () => ({ number: 'word' }) });
  assert.equal(chapterName(4, book), 'Chapter Four');
  setStyleSeams({ styleMods: () => ({ number: 'padded' }) });
  assert.equal(chapterName(4, book), 'Chapter 4');
});

test('part and volume numbers', () => {
  const cases = [
    [{}, 2, 'Part Two'], [{ numbering: { partStyle: 'roman' } }, 2, 'Part II'], [{ numbering: { partStyle: 'numeral' } }, 2, 'Part 2'],
    [{ language: 'de' }, 2, 'Teil 2'], [{ language: 'de', numbering: { partStyle: 'word' } }, 2, 'Teil Zwei'],
    [{ terms: { part: 'Act' } }, 3, 'Act Three'],
  ];
  for (const [book, n, text] of cases) assert.equal(partNumberText(n, book), text, JSON.stringify(book));
  assert.equal(volumeLabel(2, {}), 'Book Two');
  assert.equal(volumeLabel(2, { language: 'fr' }), 'Tome 2');
});

test('display titles', () => {
  const book = {
    title: 'Harbour', author: 'Ann', language: 'en',
    elements: [
      { type: 'title', title: '' },
      { type: 'toc', title: '{contents}' },
      { type: 'volume', title: '' },
      { type: 'part', title: '' },
      { type: 'chapter', title: '' },
      { type: 'chapter', title: '  ', numbered: false },
      { type: 'chapter', title: 'Storm over {book}' },
      { type: 'part', title: '', numbered: false },
      { type: 'volume', title: '', numbered: false },
      { type: 'acknowledgments', title: '' },
      { type: 'alsoby', title: 'Also by {author}' },
    ],
  };
  const numbers = numbering(book);
  const titles = book.elements.map((el, i) => displayTitle(el, i, numbers, book));
  assert.deepEqual(titles, [
    'Title Page', 'Contents', 'Book One', 'Part One', 'Chapter 1', 'Chapter', 'Storm over Harbour', 'Part', 'Book',
    'Acknowledgments', 'Also by Ann',
  ]);
  assert.equal(displayTitle({ type: 'title', title: '' }, 0, [null], { language: 'de-AT', elements: [] }), 'Titelseite');
  // Without the numbers given, they are worked out from the book.
  assert.equal(displayTitle(book.elements[4], 4, undefined, book), 'Chapter 1');
});
