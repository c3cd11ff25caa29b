import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { countWords, wordsOfHTML } from './words.js';
import { plain } from './text.js';

test('countWords', () => {
  const cases = [
    ['well-known — word', 3],
    ['1,000,000', 1],
    ['- -', 0],
    ['  ', 0],
    ['a‐b‑c', 3],
    ['self-  made', 2],
    ['up - down', 2],
    ['x-1', 1],
    ['“Quoted,” she said… ¿Sí?', 4],
    ['Straße café naïve 日本', 4],
    ['line\none\ttwo', 3],
  ];
  for (const [text, n] of cases) assert.equal(countWords(text), n, text);
});

test('wordsOfHTML leaves out deletions and note markers and separates lines', () => {
  const cases = [
    ['<p>one two</p><p>three</p>', 3],
    ['<p>one</p><p>two</p>', 2],
    ['<h2>Head</h2><ul><li>a</li><li>b</li></ul><blockquote>q</blockquote><div>d</div>', 5],
    ['<p>kept <del class="tc" data-tc="t1">gone words</del>here</p>', 2],
    ['<p>end<sup class="noteref" data-note="n1">12</sup></p>', 1],
    ['<p>roses are red<br>violets are blue</p>', 6],
    ['<table><tr><td>one</td><td>two</td></tr></table>', 2],
    ['<p>a &amp; b</p>', 2],
    ['', 0],
  ];
  for (const [html, n] of cases) assert.equal(wordsOfHTML(html), n, html);
});

test('wordsOfHTML keeps answering right past its memo limit', () => {
  for (let i = 0; i < 4100; i++) assert.equal(wordsOfHTML(`<p>${'w '.repeat(i % 7)}x${i}</p>`), (i % 7) + 1);
  assert.equal(wordsOfHTML('<p>one two</p>'), 2);
});

test('plain turns markup into text', () => {
  const cases = [
    ['<p>a <em>b</em></p>', 'a b'],
    // The author typed "&lt;" as text: stored with an escaped ampersand.
    ['<p>Type &amp;lt; for less-than</p>', 'Type &lt; for less-than'],
    ['&lt;tag&gt; &quot;q&quot;', '<tag> "q"'],
    ['a&nbsp;b&#160;c', 'a b c'],
    ['  <br/> x ', 'x'],
  ];
  for (const [html, expected] of cases) assert.equal(plain(html), expected, html);
});
