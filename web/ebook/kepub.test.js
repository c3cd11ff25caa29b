import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { kepubPage, sentences } from './kepub.js';
import { xhtml } from './page.js';
import { parseXML, XHTML_NS } from './xml.js';

function spans(page) {
  const doc = parseXML(page);
  return [...doc.getElementsByTagNameNS(XHTML_NS, 'span')]
    .filter((s) => s.getAttribute('class') === 'koboSpan')
    .map((s) => [s.getAttribute('id'), s.textContent || `<${s.firstElementChild?.localName}>`]);
}

test('a paragraph of an exclamation in quotes, a said sentence and an unpunctuated rest gives three spans', () => {
  const page = kepubPage(xhtml('T', '<p>“Stop!” she said. Then nothing</p>', 'en'));
  assert.deepEqual(spans(page), [['kobo.1.1', '“Stop!” '], ['kobo.1.2', 'she said. '], ['kobo.1.3', 'Then nothing']]);
});

test('sentences cut at runs of stops with their closers and space, and join back to the text', () => {
  const cases = [
    ['Wait... What?! (Yes.) No', ['Wait... ', 'What?! ', '(Yes.) ', 'No']],
    ['One… two', ['One… ', 'two']],
    ['  ', ['  ']],
    ['no stop at all', ['no stop at all']],
    ['He said “Go.” Then left.', ['He said “Go.” ', 'Then left.']],
  ];
  for (const [text, want] of cases) {
    assert.deepEqual(sentences(text), want, text);
    assert.equal(sentences(text).join(''), text);
  }
});

test('paragraph numbers count paragraph-like elements that hold no other; pictures get spans of their own', () => {
  const body = [
    '<section class="element"><h1 class="chapter-title">Title</h1>',
    '<p>First. <em>Second</em> part.</p>',
    '<ol><li>Outer<ol><li>Inner one.</li></ol></li></ol>',
    '<div class="scene-break"><img class="ornament" src="images/ornament.svg" alt="* * *"/></div>',
    '<p>With <img class="emoji" src="images/emoji/1f389.png" alt="🎉"/> inside.</p>',
    '<p>Text that reads &lt;span id="k"&gt; stays text.</p></section>',
  ].join('');
  const page = kepubPage(xhtml('T', body, 'en'));
  assert.deepEqual(spans(page), [
    ['kobo.1.1', 'Title'],
    ['kobo.2.1', 'First. '], ['kobo.2.2', 'Second'], ['kobo.2.3', ' part.'],
    ['kobo.3.1', 'Inner one.'],
    ['kobo.4.1', '<img>'],
    ['kobo.5.1', 'With '], ['kobo.5.2', '<img>'], ['kobo.5.3', ' inside.'],
    ['kobo.6.1', 'Text that reads <span id="k"> stays text.'],
  ]);
  const doc = parseXML(page);
  const body0 = doc.getElementsByTagNameNS(XHTML_NS, 'body')[0];
  assert.equal(body0.firstElementChild.getAttribute('id'), 'book-columns');
  assert.equal(body0.firstElementChild.firstElementChild.getAttribute('id'), 'book-inner');
  assert.equal(body0.children.length, 1);
  assert.match(page, /^<\?xml version="1\.0" encoding="UTF-8"\?>\n<!DOCTYPE html>\n<html/);
});
