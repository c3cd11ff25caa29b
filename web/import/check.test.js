// The import check over a mounted book: what it finds, and fixes that are
// book steps the author can undo.
import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { mountBook } from '../editor/test-kit.js';
import { restoreBook } from '../editor/book-undo.js';
import { importFindings, splitAtLines } from './check.js';
import { detectChats, senderOf, applyChats } from './chats.js';

beforeEach(() => mock.timers.enable({ apis: ['setTimeout', 'Date'], now: Date.UTC(2026, 2, 10) }));
afterEach(() => mock.timers.reset());

const prose = (n) => `<p>${Array.from({ length: n }, (_, i) => `w${i % 97}`).join(' ')}</p>`;
const texts = (findings) => findings.map((f) => f.text);
const chapter = (html, title = '') => ({ type: 'chapter', title, html });

test('a chapter far longer than the rest is reported; one of 5,000 words among 2,000 is not', () => {
  const others = Array.from({ length: 5 }, () => chapter(prose(2000)));
  let book = mountBook([...others, chapter(prose(10000))]);
  assert.ok(texts(importFindings(book)).includes('1 chapter much longer than the rest.'));
  book = mountBook([...others, chapter(prose(5000))]);
  assert.ok(!texts(importFindings(book)).some((t) => t.includes('much longer')));
  book = mountBook([chapter(prose(9000))]);
  assert.deepEqual(texts(importFindings(book)), ['No chapter breaks were found.']);
});

test('each habit of a manuscript is found with its places', () => {
  const cases = [
    ['<p>He said "yes".</p>', 'Straight or wrong-way quotes in 1 paragraph.'],
    ['<p>Wait--what?</p><p>No -- never.</p>', 'Double hyphens (--) in 2 paragraphs.'],
    ['<p>One&nbsp; two.</p>', '1 double space between words or sentences.'],
    ['<p>1. Eggs</p><p>2. Milk</p><p>Alone.</p>', '2 paragraphs with typed list numbers or bullets.'],
    ['<p>A.</p><p>-=-</p><p>xxx</p><p>...</p><p>B.</p>', '2 lines of symbols that may be meant as scene breaks.'],
    ['<p>A <span class="underline">ship</span>.</p>', 'Underlined text in 1 place.'],
    ['<p>Text.</p><p>Chapter 9: Later</p><p>More.</p>', '1 line that looks like a chapter title inside the text.'],
    ['<p>Ann: hi</p><p>Bo: hello</p>', '1 text conversation found.'],
  ];
  for (const [html, want] of cases) {
    const found = importFindings(mountBook([chapter(html, 'One')]));
    assert.deepEqual(texts(found), [want], html);
    assert.ok(found[0].hits.length >= 1 && found[0].hits.every((h) => h.index === 0), html);
  }
});

test('conversations: two "Name: message" lines make one; a lone Note line makes none; a capital name line takes the next paragraph', () => {
  const cases = [
    ['<p>Ann: are you there</p><p>Bo: yes</p>', [2]],
    ['<p>Note: buy milk</p>', []],
    ['<p>Note: buy milk</p><p>PS: and eggs</p>', []],
    ['<p>STEPH:</p><p>r u serious</p>', [1]],
    ['<p>Ann: one</p>', []],
    ['<p>Chapter 3: the end</p><p>Time: noon</p>', []],
  ];
  for (const [html, want] of cases) {
    const runs = detectChats(mountBook([chapter(html, 'One')]));
    assert.deepEqual(runs.map((r) => r.messages.length), want, html);
  }
  assert.equal(senderOf('Anna de Vries: hoi').name, 'Anna de Vries');
  assert.equal(senderOf('Agent 47: go'), null);
});

test('chat bubbles replace the lines, remember the sender, and undo as one step', () => {
  const book = mountBook([chapter('<p>Intro.</p><p>Ann: <em>hi</em></p><p>Bo: hello</p><p>Ann: bye</p><p>End.</p>', 'One')]);
  const before = book.elements[0].html;
  assert.equal(applyChats(detectChats(book), 'Ann'), 1);
  assert.equal(book.elements[0].html, '<p>Intro.</p><div class="texts"><p class="contact">Ann</p><p class="me"><em>hi</em></p>'
    + '<p class="contact">Bo</p><p class="them">hello</p><p class="contact">Ann</p><p class="me">bye</p></div><p>End.</p>');
  assert.equal(book.chatMe, 'Ann');
  assert.equal(restoreBook(false), true);
  assert.equal(book.elements[0].html, before);
  assert.equal(book.chatMe, undefined);
});

test('every fix of the check is a book step that undo takes back', () => {
  const cases = [
    ['Make Em Dashes', '<p>Wait--what? No -- never.</p>', '<p>Wait—what? No—never.</p>'],
    ['Fix All', '<p>One&nbsp; two.</p>', '<p>One two.</p>'],
    ['Make Italic', '<p>A <span class="underline">ship</span>.</p>', '<p>A <em>ship</em>.</p>'],
    ['Make Scene Breaks', '<p>A.</p><p>-=-</p><p>B.</p>', '<p>A.</p><hr><p>B.</p>'],
    ['Make Curly', '<p>He said "yes."</p>', '<p>He said “yes.”</p>'],
  ];
  for (const [label, html, fixed] of cases) {
    const book = mountBook([chapter(html, 'One')]);
    const finding = importFindings(book).find((f) => f.fix?.label === label);
    assert.ok(finding, label);
    finding.fix.run();
    assert.equal(book.elements[0].html, fixed, label);
    assert.ok(!importFindings(book).some((f) => f.fix?.label === label), `${label}: nothing left to fix`);
    assert.equal(restoreBook(false), true, label);
    assert.equal(book.elements[0].html, html, `${label} undone`);
  }
});

test('a second title page is removed in one undoable step', () => {
  const book = mountBook([{ type: 'uncategorized', title: '', html: '<p>The Harbour Light</p><p>a novel</p>' }, chapter(prose(50))],
    { extra: { title: 'The Harbour Light' } });
  const finding = importFindings(book).find((f) => f.text === 'A second title page.');
  assert.equal(finding.fix.run(), 'Removed the second title page.');
  assert.deepEqual(book.elements.map((el) => el.type), ['chapter']);
  restoreBook(false);
  assert.deepEqual(book.elements.map((el) => el.type), ['uncategorized', 'chapter']);
});

test('Start Chapters There cuts at the lines, lifts a line out of its block, and undoes as one step', () => {
  const html = '<p>Start.</p><p>Chapter 2: Storm</p><p>Rain.</p><div class="center"><p>Rest</p><p>Part Three</p><p>After.</p></div><p>Epilogue: Home</p><p>End.</p>';
  const book = mountBook([chapter(html, 'One')]);
  const lines = importFindings(book).find((f) => f.fix?.label === 'Start Chapters There');
  assert.equal(lines.hits.length, 3);
  assert.equal(splitAtLines(lines.hits, book), 'Started 3 new chapters');
  assert.deepEqual(book.elements.map((el) => [el.type, el.title]),
    [['chapter', 'One'], ['chapter', 'Storm'], ['part', ''], ['chapter', ''], ['epilogue', 'Epilogue: Home']]);
  assert.equal(book.elements[1].html, '<p>Rain.</p><div class="center"><p>Rest</p></div>');
  assert.equal(book.elements[3].html, '<div class="center"><p>After.</p></div>');
  restoreBook(false);
  assert.equal(book.elements.length, 1);
  assert.equal(book.elements[0].html, html);
});
