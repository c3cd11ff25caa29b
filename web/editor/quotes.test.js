// Quotes and capitals: the marks of languages and styles, a typed mark
// curled by what stands before it, capitals at sentence starts only, the
// repairs of existing text, the conversion between styles (text outside
// tags only), and case changes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mountBook, caretIn, window } from './test-kit.js';
import { state } from '../state.js';
import { ed } from './editor-state.js';
import { bookPast, restoreBook } from './book-undo.js';
import {
  QUOTE_MARKS, quoteMarksFor, curlQuote, smartQuoteFor, fixQuotesText, fixQuotesIn, fixQuotesInBook, convertQuotes,
  convertMarkup, smartenText, languageEntry,
} from './quotes.js';
import { autoCapFor, capitalDue, capitalizeText, typedChar } from './caps.js';
import { typeTransformed } from './typed.js';
import { setEditorHooks } from './hooks.js';

const EN = QUOTE_MARKS.en;
const DE = QUOTE_MARKS.de;
const FR = quoteMarksFor('french', 'en');
const typed = (data) => ({ inputType: 'insertText', data });

test('marks by style, then language, then English; the old guillemets style reads as angle-in', () => {
  assert.deepEqual(quoteMarksFor(undefined, 'de-AT'), ['„', '“', '‚', '‘']);
  assert.deepEqual(quoteMarksFor('guillemets', 'en'), ['»', '«', '›', '‹']);
  assert.deepEqual(quoteMarksFor('english', 'de'), ['“', '”', '‘', '’']);
  assert.deepEqual(quoteMarksFor(undefined, 'es'), EN);
  assert.deepEqual(quoteMarksFor('nonsense', 'FR'), ['«\u202f', '\u202f»', '“', '”']);
  assert.deepEqual([languageEntry({ language: 'de-CH' }), languageEntry({ language: 'nb' }), languageEntry({})],
    ['As in German', 'As in Norwegian', 'As in English']);
});

test('a typed straight mark curls by the character before it', () => {
  const cases = [
    // mark, previous character, text before, marks, expected
    ['"', '', '', EN, '“'],
    ['"', 'd', 'he said', EN, '”'],
    ['"', '—', 'and then—', EN, '“'],
    ['"', '(', '(', EN, '“'],
    ["'", 't', 'don', EN, '’'],
    ["'", 'y', '‘they say', EN, '’'],
    ["'", ' ', 'so ', EN, '‘'],
    ['"', '', '', DE, '„'],
    ['"', 'o', '„Hallo', DE, '“'],
    ["'", ' ', 'er ', DE, '‚'],
    ["'", 'o', 'er ‚Hallo', DE, '‘'],
    ["'", 's', 'Hans', DE, '’'],
    ['"', '', '', FR, '«\u202f'],
    ['"', 't', 'salut', FR, '\u202f»'],
    ['"', '»', 'x »', quoteMarksFor('angle-in'), '»'],
  ];
  for (const [q, prev, before, m, want] of cases) {
    assert.equal(curlQuote(q, prev, before, m), want, `${q} after ${JSON.stringify(before)}`);
  }
});

test('in the editor a typed quote curls by the line before the caret, and only with smart quotes on', () => {
  const book = mountBook(['<p>She said <em>it</em></p>', '<ul><li>x</li></ul>']);
  caretIn('p', -1);
  assert.equal(smartQuoteFor(typed('"')), '”');
  caretIn('p', 0);
  assert.equal(smartQuoteFor(typed('"')), '“');
  assert.equal(smartQuoteFor(typed('a')), null);
  book.smartQuotes = false;
  caretIn('p', -1);
  assert.equal(smartQuoteFor(typed('"')), null);
});

test('capitals at a block start and after a sentence, not after abbreviations, ellipses or a speech tag', () => {
  const cases = [
    ['', true],
    ['  “', true],
    ['— ', true],
    ['The end. ', true],
    ['Really?” ', false],
    ['Stop! “', true],
    ['He left.) ', true],
    ['for example, e.g. ', false],
    ['Some cf. ', false],
    ['And then... ', false],
    ['And then… ', false],
    ['one, two ', false],
    ['The end.\u00a0', true],
    ['The end.', false],
  ];
  for (const [before, due] of cases) assert.equal(capitalDue(before), due, JSON.stringify(before));
});

test('autoCapFor: a lower-case letter in a paragraph or list item, never in verse or with capitals off', () => {
  const book = mountBook(['<p>Done. </p><ul><li></li></ul><blockquote class="verse"><p>roses</p></blockquote><p>e.g. </p>']);
  caretIn('p', -1);
  assert.equal(autoCapFor(typed('w')), 'W');
  assert.equal(autoCapFor(typed('W')), null);
  assert.equal(autoCapFor(typed('ab')), null);
  caretIn('li', 0);
  assert.equal(autoCapFor(typed('s')), 'S');
  caretIn('blockquote p', 0);
  assert.equal(autoCapFor(typed('r')), null);
  caretIn('p:last-child', -1);
  assert.equal(autoCapFor(typed('x')), null);
  book.autoCaps = false;
  caretIn('p', -1);
  assert.equal(autoCapFor(typed('w')), null);
});

test('a tracked deletion is not read as the sentence before the caret', () => {
  mountBook(['<p>Well<del class="tc">. </del> </p>']);
  caretIn('p', -1);
  assert.equal(autoCapFor(typed('t')), null);
});

test('the editor listener puts the changed character in place of the typed one and the record follows', () => {
  const book = mountBook(['<p>It</p>']);
  setEditorHooks({ typedChar });
  caretIn('p', -1);
  const event = new window.InputEvent('beforeinput', { inputType: 'insertText', data: "'", cancelable: true });
  assert.equal(typeTransformed(event), true);
  assert.equal(event.defaultPrevented, true);
  assert.equal(book.elements[0].html, '<p>It’</p>');
  const plain = new window.InputEvent('beforeinput', { inputType: 'insertText', data: 's', cancelable: true });
  assert.equal(typeTransformed(plain), false, 'a letter that stays is left to the engine');
  // An earlier listener that took the event is left alone.
  const taken = new window.InputEvent('beforeinput', { inputType: 'insertText', data: '"', cancelable: true });
  taken.preventDefault();
  assert.equal(typeTransformed(taken), false);
});

test('repairs: elided words keep their apostrophe, a quotation’s opening mark is turned, marks after dashes stay', () => {
  const cases = [
    ['’Tis the season', EN, '’Tis the season'],
    ['’Hello,’ she said', EN, '‘Hello,’ she said'],
    ['He said ”hi“ and left', EN, 'He said “hi” and left'],
    ['"It\'s late," she said', EN, '“It’s late,” she said'],
    ['went—”no', EN, 'went—”no'],
    ['the ‘90s', EN, 'the ‘90s'],
    ['„Ja„ sagte er', DE, '„Ja“ sagte er'],
    ['"Ja," sagte er', DE, '„Ja,“ sagte er'],
    ['"Oui"', FR, '«\u202fOui\u202f»'],
  ];
  for (const [text, m, want] of cases) assert.equal(fixQuotesText(text, m), want, text);
  assert.equal(smartenText('"a" \'b\'', '', EN), '“a” ‘b’');
});

test('fixQuotesIn works line by line over the own text of each, leaving code, notes and deletions alone', () => {
  const root = document.createElement('div');
  root.innerHTML = '<p>"It\'s <em>late</em>," she <code>"x"</code> said<sup class="noteref" data-note="n1">"1"</sup></p>'
    + '<pre>"raw"</pre><ul><li>’Tis "ok"<ul><li>"in"</li></ul></li></ul><p>All “right” here</p>';
  const n = fixQuotesIn(root, EN);
  assert.equal(root.innerHTML, '<p>“It’s <em>late</em>,” she <code>"x"</code> said<sup class="noteref" data-note="n1">"1"</sup></p>'
    + '<pre>"raw"</pre><ul><li>’Tis “ok”<ul><li>“in”</li></ul></li></ul><p>All “right” here</p>');
  assert.equal(n, 7);
});

test('fixing the whole book is one step over text elements that are not reused or linked', () => {
  const book = mountBook([
    '<p>"One"</p>',
    { type: 'chapter', title: '', html: '<p>"Reused"</p>', reuse: { id: 'b2' } },
    { type: 'title', html: '' },
    '<p>Fine “already”</p>',
    '<p>"Two" and "three"</p>',
  ]);
  const n = fixQuotesInBook();
  assert.equal(n, 6);
  assert.equal(book.elements[0].html, '<p>“One”</p>');
  assert.equal(book.elements[1].html, '<p>"Reused"</p>');
  assert.equal(book.elements[4].html, '<p>“Two” and “three”</p>');
  assert.equal(bookPast.length, 1);
  assert.match(document.querySelector('#toast .toast-text').textContent, /^Fixed 6 quotation marks in 2 chapters and pages\. Undo puts them back\.$/);
  assert.equal(fixQuotesInBook(), 0);
  assert.equal(bookPast.length, 1, 'nothing to fix is no step');
  restoreBook(false);
  assert.equal(book.elements[0].html, '<p>"One"</p>');
});

test('converting marks: apostrophes stay, equal doubles stay, tags and attributes are never touched', () => {
  const convert = (html, from, to, notes) => {
    const book = { elements: [{ id: 'a', type: 'chapter', html }], notes: notes || {} };
    const n = convertQuotes(from, to, book);
    return { html: book.elements[0].html, n, notes: book.notes };
  };
  let r = convert('<p>“It’s ‘here’,” she said</p>', EN, DE);
  assert.deepEqual([r.html, r.n], ['<p>„It’s ‘here’,“ she said</p>', 2]);
  r = convert('<p>”Hej” sa hon, ’ja’</p>', QUOTE_MARKS.sv, EN);
  assert.deepEqual([r.html, r.n], ['<p>”Hej” sa hon, ’ja’</p>', 0]);
  r = convert('<p>»Ja« und ›nein‹</p>', quoteMarksFor('angle-in'), quoteMarksFor('angle-out'));
  assert.deepEqual([r.html, r.n], ['<p>«Ja» und ‹nein›</p>', 4]);
  r = convert('<p>«Ja» und ‹nein›</p>', quoteMarksFor('angle-out'), quoteMarksFor('angle-in'));
  assert.deepEqual([r.html, r.n], ['<p>»Ja« und ›nein‹</p>', 4]);
  // Attribute values (a link's address, data) keep their marks.
  r = convert('<p><a href="https://x.test/?q=“a”" data-ids="{&quot;k&quot;:&quot;“”&quot;}">“link”</a></p>', EN, DE);
  assert.equal(r.html, '<p><a href="https://x.test/?q=“a”" data-ids="{&quot;k&quot;:&quot;“”&quot;}">„link“</a></p>');
  // French: the narrow space inside the old mark goes with it, whichever space the text holds.
  r = convert('<p>«\u202fOui\u202f» et «&nbsp;non&nbsp;» et «peut-être»</p>', FR, EN);
  assert.deepEqual([r.html, r.n], ['<p>“Oui” et “non” et “peut-être”</p>', 6]);
  r = convert('<p>“Oui”</p>', EN, FR);
  assert.equal(r.html, '<p>«\u202fOui\u202f»</p>');
  // Notes are converted too.
  r = convert('<p>x</p>', EN, DE, { n1: { kind: 'foot', html: '<p>“Note”</p>' } });
  assert.deepEqual([r.notes.n1.html, r.n], ['<p>„Note“</p>', 2]);
  assert.equal(convertMarkup('<p title="“">“</p>', []).count, 0);
});

test('Capitalize lowers everything and raises word starts; a straight apostrophe inside a word raises nothing', () => {
  const cases = [
    ['the OLD man', 'The Old Man'],
    ['“hello” (there) —friend', '“Hello” (There) —Friend'],
    ["don't 'quote' me", "Don't 'Quote' Me"],
    ['one\ntwo', 'One\nTwo'],
  ];
  for (const [text, want] of cases) assert.equal(capitalizeText(text), want);
});

test('case changes go through the selection', async () => {
  const { changeCase } = await import('./caps.js');
  const book = mountBook(['<p>make <em>this</em> loud</p>']);
  const p = ed.editor.querySelector('p');
  document.getSelection().setBaseAndExtent(p.firstChild, 0, p.lastChild, 5);
  changeCase('upper');
  assert.equal(book.elements[0].html, '<p>MAKE <em>THIS</em> LOUD</p>');
  changeCase('capitalize');
  assert.equal(state.book.elements[0].html, '<p>Make <em>This</em> Loud</p>');
});
