import { test } from 'node:test';
import assert from 'node:assert/strict';
import { markupWithoutData, pictureMap } from './data-url.js';

test('markup without its pictures’ data keeps every tag, and follows the element’s text when it changes', () => {
  const el = { html: '<p class="a">x</p><img class="b" src="data:image/png;base64,iVBORw0KGgo=" alt="c"><img src="ornament.png">' };
  assert.equal(markupWithoutData(el), '<p class="a">x</p><img class="b" src="" alt="c"><img src="ornament.png">');
  el.html = '<p>y</p><img src="data:image/jpeg;base64,/9j/4AAQ">';
  assert.equal(markupWithoutData(el), '<p>y</p><img src="">');
  assert.equal(markupWithoutData({ html: '<p>no pictures</p>' }), '<p>no pictures</p>');
  assert.equal(markupWithoutData(null), '');
});

test('a map by picture addresses finds an address by its content, keeps addresses apart that differ anywhere, and keeps their order', () => {
  const data = (start, fill) => `data:image/png;base64,${start}${fill.repeat(300)}AAAAAElFTkSuQmCC`;
  const map = pictureMap();
  const a = data('QUJD', 'abcd');
  // Same length, middle and end as `a`: only the start tells them apart.
  const b = data('WFla', 'abcd');
  const c = data('QUJD', 'wxyz');
  map.set(a, 1).set(b, 2).set(c, 3);
  // The same addresses as other strings, as a new reading of a chapter gives them.
  const again = (s) => s.split('').join('');
  assert.deepEqual([again(a), again(b), again(c)].map((s) => map.get(s)), [1, 2, 3]);
  assert.equal(map.has(again(b)), true);
  assert.equal(map.has(data('QUJE', 'abcd')), false);
  assert.equal(map.get(data('QUJE', 'abcd')), undefined);
  map.set(again(b), 20);
  assert.equal(map.size, 3);
  assert.deepEqual([...map.values()], [1, 20, 3]);
});

test('an address taken out of a map by picture addresses leaves the others as they were', () => {
  const data = (start) => `data:image/png;base64,${start}${'abcd'.repeat(300)}AAAAAElFTkSuQmCC`;
  const map = pictureMap();
  map.set(data('QUJD'), 1).set(data('WFla'), 2).set(data('REVG'), 3);
  assert.equal(map.delete(data('WFla').split('').join('')), true);
  assert.equal(map.delete(data('WFla')), false);
  assert.deepEqual([map.get(data('QUJD')), map.get(data('WFla')), map.get(data('REVG'))], [1, undefined, 3]);
  map.set(data('WFla'), 4);
  assert.deepEqual([...map.values()], [1, 3, 4]);
  assert.equal(map.size, 3);
});
