// Word files the writer makes, read back by the program's own Word
// importer: chapters (an unnumbered one by its "Chapter :: " heading),
// parts, every kind of block, conversation lines, notes, tables at the
// end, and review marks with and without review.
import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeDocx } from './writer.js';
import { docxToConv } from '../import/word.js';
import { manuscriptElements } from '../import/split.js';
import { parseHTML } from '../import/inert.js';

const BOOK = {
  id: 'b', title: 'Round Trip', author: 'Ann Lee', language: 'en', numbering: { initial: 1 },
  notes: { f1: { kind: 'foot', html: '<p>A foot note.</p>' } },
  comments: { m1: { text: 'Check this', at: 1700000000000, replies: [{ text: 'Done', at: 1700000100000 }] } },
  elements: [
    { id: 'c1', type: 'chapter', title: 'Arrival', html: '<p>First <ins class="tc" data-tc="t1" data-at="1700000000000">added</ins> and <del class="tc" data-tc="t2" data-at="1700000000000">removed</del> words<sup class="noteref" data-note="f1"></sup>.</p><ol><li>One</li><li>Two</li></ol><p>Between.</p><ol data-cont="1"><li>Three</li></ol>' },
    { id: 'c2', type: 'chapter', title: 'Interlude', numbered: false, html: '<div class="texts"><p class="contact">Jonas</p><p class="me">Hi there</p><p class="them">Yo</p></div><p>Some <span class="cmt" data-cmt="m1">commented</span></p><p><span class="cmt" data-cmt="m1">text here</span> end.</p>' },
    { id: 'c3', type: 'chapter', title: 'Last', html: '<p>Table follows.</p><table data-header="1"><tbody><tr><td>A</td><td>B</td></tr><tr><td>1</td><td>2</td></tr></tbody></table>' },
  ],
};

async function roundTrip(review) {
  const conv = await docxToConv(await makeDocx(BOOK, { review }));
  return { conv, ...manuscriptElements(conv) };
}
const root = (html) => parseHTML(html).body;

test('chapters, the unnumbered one, conversation lines, notes and a closing table come back', async () => {
  const { conv, elements, notes } = await roundTrip(false);
  assert.equal(conv.title, 'Round Trip');
  assert.equal(conv.author, 'Ann Lee');
  assert.deepEqual(elements.map((el) => [el.type, el.title, el.numbered !== false]), [
    ['chapter', 'Arrival', true], ['chapter', 'Interlude', false], ['chapter', 'Last', true],
  ]);
  const talk = root(elements[1].html);
  assert.deepEqual([...talk.querySelectorAll('div.texts > p')].map((p) => [p.className, p.textContent]),
    [['contact', 'Jonas'], ['me', 'Hi there'], ['them', 'Yo']]);
  assert.deepEqual(Object.values(notes).map((n) => [n.kind, n.html]), [['foot', '<p>A foot note.</p>']]);
  assert.equal(root(elements[0].html).querySelectorAll('sup.noteref').length, 1);
  assert.equal(root(elements[0].html).querySelectorAll('ol').length, 2);
  const last = root(elements[2].html);
  assert.equal(last.lastElementChild.localName, 'table', 'the book still ends with its table');
  assert.equal(last.querySelector('table').getAttribute('data-header'), '1');
});

test('review off: inserted text kept, deleted text gone, no comments', async () => {
  const { conv, elements } = await roundTrip(false);
  const all = elements.map((el) => el.html).join('');
  assert.match(all, /First added and words/);
  assert.doesNotMatch(all, /removed|class="tc"|class="cmt"/);
  assert.deepEqual(conv.comments, {});
});

test('review on: the changes come back as changes, and a comment over two paragraphs as one comment', async () => {
  const { conv, elements } = await roundTrip(true);
  const first = root(elements[0].html);
  assert.equal(first.querySelector('ins.tc')?.textContent, 'added');
  assert.equal(first.querySelector('del.tc')?.textContent, 'removed');
  const ids = Object.keys(conv.comments);
  assert.equal(ids.length, 1, 'one comment with its reply');
  assert.equal(conv.comments[ids[0]].text, 'Check this');
  assert.deepEqual(conv.comments[ids[0]].replies.map((r) => r.text), ['Done']);
  const spans = [...root(elements[1].html).querySelectorAll('span.cmt')];
  assert.deepEqual(spans.map((s) => [s.getAttribute('data-cmt'), s.textContent]), [[ids[0], 'commented'], [ids[0], 'text here']]);
  assert.notEqual(spans[0].closest('p'), spans[1].closest('p'), 'the range spans two paragraphs');
});

test('a part and every kind of block the Word file carries come back as the same blocks', async () => {
  const { bilevelPNG, dataURL } = await import('../book/png.js');
  const { toBlocks } = await import('../book/markup.js');
  const picture = dataURL(bilevelPNG(300, 150, (x) => x % 2 === 0), 'image/png');
  const html = '<h2 class="subhead">Sub</h2><blockquote><p>Quoted.</p><p class="attribution">Someone</p></blockquote><blockquote class="verse"><p>Verse line</p></blockquote>'
    + '<div class="center"><p>Centred</p></div><div class="center left"><p>Flush</p></div>'
    + '<div class="note"><p data-nal="deep">Deep</p><p>Plain</p><p data-nal="left">Left</p><p data-nal="center">Mid</p><p data-nal="right">Right</p></div>'
    + '<div class="callout" data-kind="note"><p class="callout-title">Title</p><p>Body</p></div><pre class="code">a &lt; b\n  c</pre>'
    + `<figure class="image"><img src="${picture}" alt="Pic"></figure><ul><li>b1</li></ul><hr><p>end<sup class="noteref" data-note="e1"></sup></p>`;
  const book = {
    id: 'b', title: 'T', author: 'A B', language: 'en', notes: { e1: { kind: 'end', html: '<p>End note.</p>' } },
    elements: [{ id: 'p1', type: 'part', title: 'First Part', html: '' }, { id: 'c1', type: 'chapter', title: 'One', html }],
  };
  const { elements, notes } = manuscriptElements(await docxToConv(await makeDocx(book)));
  assert.deepEqual(elements.map((el) => [el.type, el.title]), [['part', 'First Part'], ['chapter', 'One']]);
  const blocks = toBlocks(elements[1].html).map((b) => {
    switch (b.type) {
      case 'subhead': return [b.type, b.level, b.html];
      case 'quote': case 'verse': return [b.type, b.items, b.attribution];
      case 'center': return [b.type, b.align, b.items];
      case 'note': return [b.type, b.items, b.aligns];
      case 'callout': return [b.type, b.title, b.items];
      case 'code': return [b.type, b.text];
      case 'image': return [b.type, b.src === picture];
      case 'list': return [b.type, b.ordered, b.items];
      case 'p': return [b.type, b.html.replace(/ data-note="[^"]*"/, '')];
      default: return [b.type];
    }
  });
  assert.deepEqual(blocks, [
    ['subhead', 1, 'Sub'],
    ['quote', ['Quoted.'], 'Someone'],
    ['verse', ['Verse line'], ''],
    ['center', 'center', ['Centred']],
    ['center', 'left', ['Flush']],
    ['note', ['Deep', 'Plain', 'Left', 'Mid', 'Right'], ['deep', '', 'left', 'center', 'right']],
    ['callout', 'Title', ['Body']],
    ['code', 'a < b\n  c'],
    ['image', true],
    ['list', false, ['b1']],
    ['break'],
    ['p', 'end<sup class="noteref"></sup>'],
  ]);
  assert.deepEqual(Object.values(notes), [{ kind: 'end', html: '<p>End note.</p>' }]);
});
