import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { renderContext } from './context.js';
import { previewParts, renderElements } from './preview.js';
import { DEFAULT_STYLE } from './style-seam.js';

const book = () => ({
  title: 'B', language: 'en', opts: {},
  elements: [
    { id: 'h1', type: 'halftitle', html: '' },
    { id: 't1', type: 'title', html: '' },
    { id: 'c1', type: 'chapter', title: 'One', html: '<p>See <a class="internal-link" data-target="c2">two</a>.</p><p data-include="kindle">Kindle only.</p><ol><li>a</li><li>b</li></ol>' },
    { id: 'c2', type: 'chapter', title: 'Two', html: '<ol data-cont="1"><li>c</li></ol>' },
    { id: 'p1', type: 'chapter', title: 'Print', html: '<p>x</p>', includeIn: 'print' },
    { id: 'e1', type: 'chapter', title: 'Ebook', html: '<p>y</p>', includeIn: 'ebook' },
    { id: 'f1', type: 'fullimage', title: 'Empty', html: '' },
  ],
});

test('preview sections: every element that is not print-only, linked within the preview', () => {
  const parts = previewParts(renderContext({ book: book(), platform: 'kindle', preview: true, style: DEFAULT_STYLE }));
  assert.deepEqual(parts.map((p) => p.index), [1, 2, 3, 5, 6]);
  assert.equal(parts[0].id, 't1');
  assert.ok(parts[1].html.startsWith('<section data-i="2" id="pv-c1"><header class="chapter-head">'));
  assert.match(parts[1].html, /See <a href="#pv-c2">two<\/a>\./);
  assert.match(parts[1].html, /Kindle only\./);
  assert.match(parts[2].html, /<ol class="list l-num" start="3"><li>c<\/li><\/ol>/);
  assert.match(parts[4].html, /<p class="empty-note">Add an image for this page\.<\/p>/);
  // the list counter starts again on every render
  const again = previewParts(renderContext({ book: book(), platform: 'kobo', preview: true, style: DEFAULT_STYLE }));
  assert.match(again[2].html, /start="3"/);
  assert.doesNotMatch(again[1].html, /Kindle only/);
});

test('rendering an edition leaves out what it does not show', () => {
  const ctx = renderContext({ book: book(), platform: 'apple', style: DEFAULT_STYLE });
  const parts = renderElements(ctx, (el) => `${el.id}.xhtml`);
  assert.deepEqual(parts.map((p) => p.element.id), ['t1', 'c1', 'c2', 'e1']);
  assert.match(parts[1].html, /See <a href="c2.xhtml">two<\/a>\./);
});
