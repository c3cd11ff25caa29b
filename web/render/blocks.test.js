import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { toBlocks } from '../book/markup.js';
import { blocksOf } from './blocks.js';

const data = 'iVBORw0KGgo'.repeat(400);

test('texts read through the memo give the blocks the block reader gives', () => {
  const cases = [
    `<p>a</p><figure class="image" data-size="2" data-kind="portrait"><img src="data:image/png;base64,${data}" alt="x"><figcaption>c</figcaption></figure>`
      + `<img alt="y>" src="data:image/jpeg;base64,${data}B"><p><img src="data:image/gif;base64,${data}C"></p><img src="data:image/webp;base64,${data}D" alt="z">`,
    // data the reader refuses, or that parsing would change, is read as it is
    `<figure><img src="data:image/png;base64,${data}&amp;x" alt="x"></figure>`,
    `<figure><img src="data:image/evil;base64,${data}" alt="x"></figure>`,
    `<figure><img src="data:image/png;base64,${data} x" alt="x"></figure>`,
    `<figure><img src="data:image/png;base64,${data}\`" alt="x"></figure>`,
    `<img src="javascript:${data}">`,
    `<p>src="data:image/png;base64,${data}"</p>`,
    '<p>short <img src="data:image/png;base64,AAAA"></p>',
  ];
  for (const html of cases) assert.deepEqual(blocksOf(html), toBlocks(html), html.slice(0, 120));
  assert.equal(blocksOf(cases[0]), blocksOf(cases[0]));
});

test('a picture of several megabytes is read like any other', () => {
  const big = 'iVBORw0KGgo'.repeat(600_000); // about 6.6 MB of base64
  const html = `<p>before</p><figure class="image"><img src="data:image/png;base64,${big}" alt="map"></figure><p>after</p>`;
  const blocks = blocksOf(html);
  assert.deepEqual(blocks.map((b) => b.type), ['p', 'image', 'p']);
  assert.equal(blocks[1].src, `data:image/png;base64,${big}`);
});

test('the memo keeps the texts read most recently', () => {
  const first = '<p>first</p>';
  const second = '<p>second</p>';
  const a = blocksOf(first);
  const b = blocksOf(second);
  for (let i = 0; i < 1999; i++) {
    blocksOf(`<p>${i}</p>`);
    if (i === 1000) blocksOf(first);
  }
  assert.equal(blocksOf(first), a);
  assert.notEqual(blocksOf(second), b);
  assert.deepEqual(blocksOf(second), b);
});
