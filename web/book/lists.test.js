import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fragmentRoot } from './inline.js';
import { listBookHTML, listEditorHTML, listStart, parseList, refreshListStarts } from './lists.js';
import { computeListRunBefore } from './markup.js';

const list = (html) => parseList(fragmentRoot(html).querySelector('ul, ol'));

test('items, skipped empty items and nested lists', () => {
  const block = list('<ol data-ltype="a" data-keep="1" data-next="cont"><li>one</li><li><br></li><li> </li>'
    + '<li>two<ul><li>x</li></ul><ol><li>y</li></ol></li><ul><li>z</li></ul></ol>');
  assert.equal(block.ordered, true);
  assert.equal(block.ltype, 'a');
  assert.equal(block.keep, true);
  assert.equal(block.nextCont, true);
  assert.deepEqual(block.items, ['one', 'two']);
  assert.equal(block.subs[0], null);
  // Both lists after "two" and the stray one after it join its sub-list.
  assert.deepEqual(block.subs[1].items, ['x', 'y', 'z']);
});

test('a nested list before any item gets an empty item', () => {
  const block = list('<ul><ul><li>deep</li></ul><li><br><ul><li>under empty</li></ul></li></ul>');
  assert.deepEqual(block.items, ['', '']);
  assert.deepEqual(block.subs.map((s) => s.items), [['deep'], ['under empty']]);
  assert.equal(block.ltype, 'bullet');
});

test('list types fall back to the default of their tag', () => {
  const cases = [['<ol><li>a</li></ol>', '1'], ['<ul><li>a</li></ul>', 'bullet'], ['<ol data-ltype="i"><li>a</li></ol>', '1'], ['<ul data-ltype="A"><li>a</li></ul>', 'A']];
  for (const [html, ltype] of cases) assert.equal(list(html).ltype, ltype, html);
});

test('numbering runs through the book', () => {
  const counter = { listRun: 0 };
  const three = list('<ol><li>a</li><li>b</li><li>c</li></ol>');
  const bullets = list('<ul><li>a</li><li>b</li></ul>');
  const cont = list('<ol data-cont="1"><li>a</li><li>b<ol><li>nested</li></ol></li></ol>');
  const fresh = list('<ol><li>a</li><li>b</li><li>c</li><li>d</li><li>e</li></ol>');
  assert.equal(listStart(three, counter), 1);
  assert.equal(counter.listRun, 3);
  assert.equal(listStart(bullets, counter), 1);
  assert.equal(counter.listRun, 3);
  assert.equal(listStart(cont, counter), 4);
  assert.equal(counter.listRun, 5);
  assert.equal(listStart(fresh, counter), 1);
  assert.equal(counter.listRun, 5);
  assert.equal(listStart(list('<ol data-cont="1"><li>a</li></ol>'), counter), 6);
});

test('the editor numbers its lists from the elements before it', () => {
  const before = ['<ol><li>a</li><li>b</li></ol>', '<p>text</p><section><ol data-cont="1"><li>c</li></ol></section>', '<ul><li>x</li></ul>'];
  const run = computeListRunBefore(before);
  assert.equal(run, 3);
  const root = fragmentRoot('<ol data-cont="1" start="9"><li>d</li><li>e</li></ol><ol start="7"><li>f</li></ol>'
    + '<ol data-cont="1"><li>g</li></ol><ul start="3"><li>h</li></ul>');
  refreshListStarts(root, run);
  assert.deepEqual([...root.children].map((el) => el.getAttribute('start')), ['4', null, '2', '3']);
});

test('editor form writes only what differs from the default and reads back the same', () => {
  const block = list('<ol data-ltype="A" data-cont="1" data-keep="1"><li>one<ul><li>two</li></ul></li><li>three</li></ol>');
  const html = listEditorHTML(block, 4, 0);
  assert.equal(html, '<ol data-ltype="A" data-cont="1" data-keep="1" start="4"><li>one<ul><li>two</li></ul></li><li>three</li></ol>');
  assert.deepEqual(list(html), block);
  assert.equal(listEditorHTML(list('<ul><li><br><ol><li>x</li></ol></li></ul>')), '<ul><li><br/><ol><li>x</li></ol></li></ul>');
});

test('book form: classes, start only on the top list', () => {
  const block = list('<ol data-ltype="a" data-keep="1"><li>one<ol data-ltype="A"><li>two</li></ol><ul><li>bullet</li></ul></li></ol>');
  assert.equal(listBookHTML(block, 3, 0), '<ol class="list l-lower keep" start="3"><li>one<ol class="list l-upper sub">'
    + '<li>two</li><li>bullet</li></ol></li></ol>');
  assert.equal(listBookHTML(list('<ul><li>a</li></ul>'), 1, 0), '<ul class="list l-bullet"><li>a</li></ul>');
  assert.equal(listBookHTML(list('<ol><li>a</li></ol>'), 1, 0), '<ol class="list l-num"><li>a</li></ol>');
});
