// Laying out a book again after an edit: what the print model and the
// engine keep from the last layout must never stand in for what changed.
import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DEFAULT_STYLE } from '../render/style-seam.js';
import { bilevelPNG, dataURL } from '../book/png.js';
import { printModel } from './model.js';
import { layout } from './engine/layout.js';

const ref = (id) => `<sup class="noteref" data-note="${id}"></sup>`;
const picture = (w, h) => dataURL(bilevelPNG(w, h, (x, y) => (x + y) % 3 === 0), 'image/png');

const book = () => ({
  title: 'Tides', author: 'Ann Lee', language: 'en', opts: {},
  notes: { f1: { kind: 'foot', html: '<p>Salt on the window.</p>' } },
  elements: [
    { id: 'c1', type: 'chapter', title: 'One', html: `<p>The lamp was lit${ref('f1')} at dusk.</p><img src="${picture(40, 20)}"><p>The sea was calm.</p>` },
  ],
});

const ops = (result) => result.pages.flatMap((p) => p.ops);
const words = (result) => ops(result).filter((o) => o.op === 'text').map((o) => o.t).join(' ');
const imageOps = (result) => ops(result).filter((o) => o.op === 'image' && o.key.startsWith('data:'));

test('a note’s text and a picture changed between two layouts are laid out as they are now', async () => {
  const b = book();
  const first = await layout(printModel(b, DEFAULT_STYLE));
  assert.match(words(first), /Salt on the window/);
  const [wide] = imageOps(first);
  assert.ok(Math.abs(wide.w / wide.h - 2) < 0.01, 'the first picture is twice as wide as high');

  b.notes.f1.html = '<p>Frost on the glass.</p>';
  const tall = picture(20, 40);
  b.elements[0].html = b.elements[0].html.replace(/<img src="[^"]+">/, `<img src="${tall}">`);
  const model = printModel(b, DEFAULT_STYLE);
  const second = await layout(model);
  assert.match(words(second), /Frost on the glass/);
  assert.doesNotMatch(words(second), /Salt/);
  const [drawn] = imageOps(second);
  assert.equal(drawn.key, tall);
  assert.ok(Math.abs(drawn.w / drawn.h - 0.5) < 0.01, 'the new picture is drawn at its own shape');
  assert.deepEqual(Object.keys(model.images).filter((k) => k.startsWith('data:')), [tall]);
});
