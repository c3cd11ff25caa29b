import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sampleBook } from './sample.js';
import { sanitizeBook } from './clean.js';
import { ensureDefaults } from './defaults.js';
import { partIndexOf, startIndex, fillTitle } from './record.js';
import { plain } from './text.js';

test('the sample book has the pages a book can have, in order', () => {
  const book = sampleBook();
  assert.deepEqual(
    [book.title, book.author, book.seriesName, book.seriesNumber, book.styleId, book.language],
    ['The Lighthouse Recipe', 'Sample Author', 'Harbour Bakes', '1', 'harbor', 'en'],
  );
  assert.deepEqual(book.elements.map((el) => el.type), [
    'halftitle', 'title', 'copyright', 'dedication', 'epigraph', 'toc', 'prologue',
    'part', 'chapter', 'chapter', 'part', 'chapter', 'epilogue', 'acknowledgments', 'about', 'alsoby',
  ]);
  const els = book.elements;
  assert.deepEqual([els[7].title, els[10].title], ['The Crossing', 'The Market']);
  assert.deepEqual([8, 9, 11].map((i) => partIndexOf(els, i)), [7, 7, 10]);
  assert.equal(startIndex(book), 6, 'reading starts at the prologue');
  assert.equal(new Set(els.map((el) => el.id)).size, els.length);
});

test('the sample shows the text features in its chapters', () => {
  const els = sampleBook().elements;
  const chapters = els.filter((el) => el.type === 'chapter').map((el) => el.html).join('');
  for (const [feature, pattern] of [
    ['space break', /<\/p><p><br><\/p><p>/],
    ['text conversation', /<div class="texts"><p class="contact">[^<]+<\/p><p class="them">/],
    ['written note', /<div class="note"><p/],
    ['scene break', /<hr>/],
    ['verse', /<blockquote class="verse"><p>/],
  ]) assert.match(chapters, pattern, feature);
  const epigraph = els.find((el) => el.type === 'epigraph').html;
  assert.match(epigraph, /^<blockquote><p>[^<]+<\/p><p class="attribution">— [^<]+<\/p><\/blockquote>$/);
});

test('the back matter: social links and an Also By page naming this book first', () => {
  const book = sampleBook();
  const about = book.elements.find((el) => el.type === 'about');
  assert.deepEqual(about.socials.map((s) => s.service), ['instagram', 'facebook', 'tiktok']);
  assert.ok(about.socials.every((s) => s.value));
  const also = book.elements.find((el) => el.type === 'alsoby');
  const lines = also.html.match(/<p>.*?<\/p>/g);
  assert.equal(lines.length, 3);
  assert.equal(plain(lines[0]), book.title);
  assert.ok(lines.slice(1).every((line) => line.includes('class="store-link"')));
  assert.equal(fillTitle(also.title, book), 'Also by Sample Author');
});

test('the sample is already clean and complete', () => {
  const book = sampleBook();
  const before = structuredClone(book);
  assert.deepEqual(sanitizeBook(book), before);
  const filled = ensureDefaults(book);
  assert.deepEqual(filled.elements, before.elements);
  for (const el of filled.elements.filter((e) => ['chapter', 'prologue', 'epilogue'].includes(e.type))) {
    assert.ok(plain(el.html).split(/\s+/).length > 60, `${el.title || el.type} has real prose`);
  }
});
