// Soft hyphens in the ebook preview, from the print patterns.
import '../testing/dom.js';
import { afterEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { hyphenateText, softHyphens, resetSoftHyphens } from './preview-soft-hyphens.js';
import { buildHyphenator, loadHyphenator } from '../print/engine/hyphenate.js';

afterEach(resetSoftHyphens);

function editor(html) {
  const root = document.createElement('div');
  root.innerHTML = html;
  document.body.replaceChildren(root);
  return root;
}

test('preview hyphens: the language is asked for once, the preview redrawn when it arrives', async () => {
  const root = editor(
    '<div style="hyphens:auto"><p style="hyphens:auto">hyphenation of Amsterdam <span class="nohyph">hyphenation</span> already hy\u00adphen\u00adated</p>'
    + '<p>hyphenation stays</p><blockquote style="hyphens:auto">typesetting</blockquote></div>',
  );
  let loads = 0;
  let redraws = 0;
  let pending = null;
  const load = (lang) => {
    loads++;
    pending = loadHyphenator(lang);
    return pending;
  };
  const redraw = () => redraws++;
  assert.equal(softHyphens(root, { lang: 'en-GB', load, redraw }), false);
  assert.equal(softHyphens(root, { lang: 'en-GB', load, redraw }), false);
  await pending;
  await new Promise((r) => setImmediate(r));
  assert.deepEqual([loads, redraws], [1, 1]);
  assert.equal(softHyphens(root, { lang: 'en-GB', caps: false, load, redraw }), true);
  const [p1, p2] = root.querySelectorAll('p');
  assert.equal(p1.firstChild.data, 'hy\u00adphen\u00adation of Amsterdam ', 'capitalised words stay whole with the option off');
  assert.equal(p1.querySelector('.nohyph').textContent, 'hyphenation');
  assert.equal(p1.lastChild.data, ' already hy\u00adphen\u00adated', 'text with soft hyphens is left alone');
  assert.equal(p2.textContent, 'hyphenation stays', 'only blocks that hyphenate');
  assert.equal(root.querySelector('blockquote').textContent, 'type\u00adset\u00adting');
});

test('a failed load leaves the preview without hyphens', async () => {
  const root = editor('<p style="hyphens:auto">hyphenation</p>');
  let redraws = 0;
  softHyphens(root, { lang: 'de', load: () => Promise.reject(new Error('missing')), redraw: () => redraws++ });
  await new Promise((r) => setImmediate(r));
  assert.equal(softHyphens(root, { lang: 'de', load: () => Promise.reject(new Error('missing')) }), false);
  assert.equal(redraws, 0);
  assert.equal(root.textContent, 'hyphenation');
  const h = buildHyphenator({ patterns: { 3: '1ba' } });
  assert.equal(hyphenateText('aaabaaaa Aaabaaaa', h, false), 'aaa\u00adbaaaa Aaabaaaa');
});
