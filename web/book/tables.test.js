import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fragmentRoot } from './inline.js';
import { cellHTML, parseTable, tableBookHTML, tableEditorHTML } from './tables.js';

const table = (html) => parseTable(fragmentRoot(html).querySelector('table'));

test('rows are padded to the widest and empty rows dropped', () => {
  const block = table('<table><tr><td>a</td><td>b</td></tr><tr></tr><tr><td>c</td><td>d</td><td>e</td></tr></table>');
  assert.deepEqual(block.rows, [['a', 'b', ''], ['c', 'd', 'e']]);
  assert.equal(block.header, false);
});

test('a header row is read from data-header, thead or th', () => {
  const cases = [
    ['<table data-header="1"><tr><td>a</td></tr></table>', true],
    ['<table><thead><tr><td>a</td></tr></thead><tr><td>b</td></tr></table>', true],
    ['<table><tr><th>a</th></tr><tr><td>b</td></tr></table>', true],
    ['<table data-header="0"><tr><td>a</td></tr></table>', false],
    // A th of a table inside a cell belongs to that table.
    ['<table><tr><td><table><tr><th>x</th></tr></table></td></tr></table>', false],
  ];
  for (const [html, header] of cases) assert.equal(table(html).header, header, html);
});

test('a cell holds one line per paragraph or run, joined by line breaks', () => {
  const cell = (html) => cellHTML(fragmentRoot(`<table><tr><td>${html}</td></tr></table>`).querySelector('td'));
  const cases = [
    ['<p>a</p><p>b</p>', 'a<br/>b'],
    ['x<div>a</div>y <em>z</em>', 'x<br/>a<br/>y <em>z</em>'],
    ['<p>a</p><p></p><p> </p><div><br></div><p>b</p>', 'a<br/>b'],
    ['<br>', ''],
    ['a<br>b', 'a<br/>b'],
    ['', ''],
  ];
  for (const [html, expected] of cases) assert.equal(cell(html), expected, html);
});

test('editor and book forms', () => {
  const block = { type: 'table', rows: [['H1', 'H2'], ['a', '']], header: true, keep: true, nextCont: true };
  assert.equal(tableEditorHTML(block), '<table class="qtable" data-header="1" data-keep="1" data-next="cont"><tbody>'
    + '<tr><td>H1</td><td>H2</td></tr><tr><td>a</td><td><br/></td></tr></tbody></table>');
  assert.equal(tableBookHTML(block), '<table class="table keep"><thead><tr><th>H1</th><th>H2</th></tr></thead>'
    + '<tbody><tr><td>a</td><td></td></tr></tbody></table>');
  assert.equal(tableBookHTML({ ...block, header: false, keep: false }), '<table class="table"><tbody>'
    + '<tr><td>H1</td><td>H2</td></tr><tr><td>a</td><td></td></tr></tbody></table>');
  const back = table(tableEditorHTML(block));
  assert.deepEqual(back, block);
});
