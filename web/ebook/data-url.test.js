import { test } from 'node:test';
import assert from 'node:assert/strict';
import { markupWithoutData } from './data-url.js';

test('markup without its pictures’ data keeps every tag, and follows the element’s text when it changes', () => {
  const el = { html: '<p class="a">x</p><img class="b" src="data:image/png;base64,iVBORw0KGgo=" alt="c"><img src="ornament.png">' };
  assert.equal(markupWithoutData(el), '<p class="a">x</p><img class="b" src="" alt="c"><img src="ornament.png">');
  el.html = '<p>y</p><img src="data:image/jpeg;base64,/9j/4AAQ">';
  assert.equal(markupWithoutData(el), '<p>y</p><img src="">');
  assert.equal(markupWithoutData({ html: '<p>no pictures</p>' }), '<p>no pictures</p>');
  assert.equal(markupWithoutData(null), '');
});
