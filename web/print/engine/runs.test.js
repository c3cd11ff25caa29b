import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runsFromHTML } from './runs.js';

const plainRuns = (html, base) => runsFromHTML(html, base).map(({ text, ...st }) => [text, st]);

test('markup to styled runs', () => {
  const cases = [
    ['<em>a <i>b</i> c</em>', [['a ', { italic: true }], ['b', {}], [' c', { italic: true }]]],
    ['<strong>x</strong><b>y</b>', [['x', { bold: true }], ['y', { bold: true }]]],
    ['<span class="lead lead-caps">Once</span>', [['Once', { caps: true, track: 0.09 }]]],
    ['<em><span class="lead lead-italic">Once</span></em>', [['Once', {}]]],
    ['<span class="lead">Once</span><span class="smallcaps">NATO</span>', [['Once', { smallcaps: true }], ['NATO', { smallcaps: true }]]],
    ['<span class="underline strike">u</span><span class="mono sans">m</span><span class="sans nohyph">s</span>',
      [['u', { underline: true, strike: true }], ['m', { mono: true }], ['s', { sans: true, nohyph: true }]]],
    ['x<sup class="fn" data-fn="n1">*</sup><sup>2</sup><sub>i</sub>', [['x', {}], ['*', { sup: true, fn: 'n1' }], ['2', { sup: true }], ['i', { sub: true }]]],
    ['<span class="dropcap">A</span><span class="dropcap raised">B</span><span class="dropcap lines-2">C</span><span class="dropcap lines-4">D</span>',
      [['A', { dropcap: true, dropLines: 3 }], ['B', { dropcap: true, dropLines: 0 }], ['C', { dropcap: true, dropLines: 2 }], ['D', { dropcap: true, dropLines: 4 }]]],
    ['one<br/>two<br>', [['one', {}], ['\n', {}], ['two', {}], ['\n', {}]]],
    ['a\t\tb\r\nc  d', [['a b c  d', {}]]],
    ['&lt;b&gt; &amp;amp; &nbsp;&#8212;&#x2014;&hellip; &bogus; & 3 < 4', [['<b> &amp; \u00a0——… &bogus; & 3 < 4', {}]]],
    ['a<!-- <em>no</em> -->b<script>x()</script><style>p{}</style>c', [['ab', {}], ['c', {}]]],
    ['<a href="https://x.test/?a>b" class="link">linked</a> <unknown>kept</unknown>', [['linked', {}], [' ', {}], ['kept', {}]]],
    ['<em>open <strong>both</em> after', [['open ', { italic: true }], ['both', { italic: true, bold: true }], [' after', {}]]],
  ];
  for (const [html, expected] of cases) assert.deepEqual(plainRuns(html), expected, html);
  assert.deepEqual(plainRuns('<em>x</em>', { italic: true, nohyph: true }), [['x', { nohyph: true }]], 'the base style applies to everything');
});
