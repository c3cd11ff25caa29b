import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isImageDataURL } from '../book/sanitize.js';
import { ORNAMENTS, ornamentSVG, svgDataURI } from './ornaments.js';

const parse = (svg) => {
  const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
  assert.equal(doc.getElementsByTagName('parsererror').length, 0, svg);
  return doc.documentElement;
};
const nums = (text) => text.trim().split(/[\s,]+/).map(Number);

test('every ornament is one drawing in one colour, 24 units tall, on its canvas', () => {
  const widths = {
    diamond: 90, stars: 90, leaf: 90, 'tri-asterisk': 90, sprig: 120, vine: 120, laurel: 120,
    hearts: 110, moon: 110, deco: 110, dagger: 110, wave: 110, rose: 110, tilde: 80, dots: 80, asterism: 60, spark: 40,
  };
  const own = { twintilde: '12 0 56 26', twintildedots: '12 0 56 26', ribbon: '18 2 64 26' };
  assert.equal(Object.keys(ORNAMENTS).length, 40);
  for (const id of Object.keys(ORNAMENTS)) {
    const svg = parse(ornamentSVG(id, '#123abc'));
    const w = widths[id] || 100;
    assert.equal(svg.getAttribute('viewBox'), own[id] || `0 0 ${w} 24`, id);
    assert.equal(svg.getAttribute('width'), own[id] ? own[id].split(' ')[2] : String(w), id);
    assert.equal(svg.getAttribute('height'), own[id] ? '26' : '24', id);
    assert.ok(svg.children.length > 0, id);
    // One colour: every fill and stroke is the ink or none.
    for (const el of [svg, ...svg.querySelectorAll('*')]) {
      for (const attr of ['fill', 'stroke', 'color']) {
        const v = el.getAttribute(attr);
        if (v !== null) assert.ok(v === '#123abc' || v === 'none', `${id} ${attr}=${v}`);
      }
      assert.equal(el.getAttribute('style'), null, id);
    }
  }
});

test('the simple ornaments are drawn exactly', () => {
  const dots = parse(ornamentSVG('dots'));
  assert.deepEqual([...dots.querySelectorAll('circle')].map((c) => nums(`${c.getAttribute('cx')} ${c.getAttribute('cy')} ${c.getAttribute('r')}`)),
    [[28, 12, 2.2], [40, 12, 2.2], [52, 12, 2.2]]);
  assert.equal(dots.getAttribute('fill'), '#2b2b2b', 'the default colour');
  assert.deepEqual([...parse(ornamentSVG('diamond')).querySelectorAll('polygon')].map((p) => nums(p.getAttribute('points'))),
    [27, 45, 63].map((x) => [x, 7, x + 4, 12, x, 17, x - 4, 12]));
  const bar = parse(ornamentSVG('bar')).querySelector('rect');
  assert.deepEqual(['x', 'y', 'width', 'height'].map((a) => Number(bar.getAttribute(a))), [30, 11, 40, 2]);
  const ruleDot = parse(ornamentSVG('rule-dot'));
  assert.deepEqual([...ruleDot.querySelectorAll('path')].map((p) => p.getAttribute('d')), ['M18 12L43 12', 'M57 12L82 12']);
  assert.equal(ruleDot.querySelector('g').getAttribute('stroke-width'), '1.1');
  assert.equal(ruleDot.querySelector('g').getAttribute('stroke-linecap'), 'round');
  assert.deepEqual(nums(['cx', 'cy', 'r'].map((a) => ruleDot.querySelector('circle').getAttribute(a)).join(' ')), [50, 12, 2.6]);

  // Stars: ten points alternating 5.2 and 2.2 from the centre, the first straight up.
  const stars = [...parse(ornamentSVG('stars')).querySelectorAll('polygon')];
  assert.equal(stars.length, 3);
  stars.forEach((star, k) => {
    const cx = [27, 45, 63][k];
    const pts = nums(star.getAttribute('points'));
    assert.equal(pts.length, 20);
    assert.deepEqual([pts[0], pts[1]], [cx, 12 - 5.2]);
    for (let i = 0; i < 10; i++) {
      const r = Math.hypot(pts[2 * i] - cx, pts[2 * i + 1] - 12);
      assert.ok(Math.abs(r - (i % 2 ? 2.2 : 5.2)) < 0.01, `star ${k} point ${i}`);
    }
  });

  // The wave: from (20, 12), five half-waves 15 long and 7 deep.
  const wave = parse(ornamentSVG('wave')).querySelector('path');
  assert.equal(wave.getAttribute('d'), 'M20 12q7.5 -7 15 0t15 0t15 0t15 0t15 0');
  assert.equal(wave.getAttribute('stroke-width'), '1.6');

  // The asterism: three asterisks of three crossing strokes 6.8 long.
  const strokes = [...parse(ornamentSVG('asterism')).querySelectorAll('path')].map((p) => nums(p.getAttribute('d').replace(/[ML]/g, ' ')));
  assert.equal(strokes.length, 9);
  [[30, 7], [24, 17], [36, 17]].forEach(([x, y], k) => {
    for (const [x1, y1, x2, y2] of strokes.slice(3 * k, 3 * k + 3)) {
      assert.ok(Math.abs(Math.hypot(x2 - x1, y2 - y1) - 6.8) < 0.02);
      assert.ok(Math.abs((x1 + x2) / 2 - x) < 0.01 && Math.abs((y1 + y2) / 2 - y) < 0.01);
    }
  });
});

test('unknown ornaments draw the dots; colours other than hex are not written', () => {
  assert.equal(ornamentSVG('no-such'), ornamentSVG('dots'));
  assert.equal(ornamentSVG('dots', 'red"/><script>x</script>'), ornamentSVG('dots'));
  assert.match(ornamentSVG('dots', '#ABC'), /fill="#abc"/);
});

test('an ornament as a data address: percent-encoded, a picture the book accepts, read back the same', () => {
  for (const id of Object.keys(ORNAMENTS)) {
    const svg = ornamentSVG(id);
    const url = svgDataURI(svg);
    assert.ok(url.startsWith('data:image/svg+xml;utf8,'));
    assert.ok(isImageDataURL(url), id);
    assert.equal(decodeURIComponent(url.slice('data:image/svg+xml;utf8,'.length)), svg);
  }
});
