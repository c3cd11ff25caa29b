// Picture boxes, the bleed, backgrounds and borders on finished pages, and
// the painted edge slices, on a 5 × 8 in page (360 × 576 points, margins
// 0.875 in inside and 0.5 in outside, 0.7 in top and bottom, bleed 9).
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { prepare, createEngine } from './engine.js';
import { engineGeometry } from './pages.js';
import { imageBox } from './begin.js';
import { needsBleedOf } from './pictures.js';
import { bgBox, pageBackgrounds } from './backgrounds.js';
import { edgeCrop, edgeOf, edgeSlice, edges } from './edges.js';
import { run } from './layout.js';
import { fixtureModel } from './fixture-model.js';

before(async () => {
  await prepare(fixtureModel());
});

const G = engineGeometry(fixtureModel());

test('picture boxes for every extent, side and spread', () => {
  const cases = [
    // [extent, side, spread, box]
    ['bleed', 'verso', false, { x: -9, y: -9, w: 369, h: 594 }],
    ['bleed', 'recto', false, { x: 0, y: -9, w: 369, h: 594 }],
    ['bleed', 'verso', true, { x: -9, y: -9, w: 369, h: 594 }],
    ['bleed', 'recto', true, { x: 0, y: -9, w: 369, h: 594 }],
    ['safe', 'verso', false, { x: 18, y: 18, w: 315, h: 540 }],
    ['safe', 'recto', false, { x: 27, y: 18, w: 315, h: 540 }],
    ['safe', 'verso', true, { x: 18, y: 18, w: 342, h: 540 }],
    ['safe', 'recto', true, { x: 0, y: 18, w: 342, h: 540 }],
    ['margins', 'verso', false, { x: 36, y: 50.4, w: 261, h: 475.2 }],
    ['margins', 'recto', false, { x: 63, y: 50.4, w: 261, h: 475.2 }],
    ['margins', 'recto', true, { x: 63, y: 50.4, w: 261, h: 475.2 }],
  ];
  for (const [extent, side, spread, want] of cases) {
    const got = imageBox(G, extent, side, spread);
    for (const k of ['x', 'y', 'w', 'h']) assert.ok(Math.abs(got[k] - want[k]) < 1e-6, `${extent} ${side} ${spread}: ${k} ${got[k]} ≠ ${want[k]}`);
  }
});

test('the bleed is needed by bleed picture pages, painted edges and bleed picture backgrounds in use', () => {
  const PIC = 'data:image/png;base64,AAAA';
  const el = (fields) => ({ index: 0, type: 'chapter', ...fields });
  const cases = [
    [{ elements: [el({})] }, false],
    [{ elements: [el({ type: 'fullimage', image: PIC, extent: 'bleed' })] }, true],
    [{ elements: [el({ type: 'fullimage', image: PIC, extent: 'safe' })] }, false],
    [{ elements: [el({ picturePage: PIC, picturePageExtent: 'bleed' })] }, true],
    [{ elements: [el({})], edges: { mode: 'single', color: '#8a2432' } }, true],
    [{ elements: [el({ bg: { page: 'p' } })], backgrounds: [{ id: 'p', kind: 'page', image: PIC }] }, true],
    [{ elements: [el({ bg: { page: 'p' } })], backgrounds: [{ id: 'p', kind: 'page', image: PIC, extent: 'safe' }] }, false],
    [{ elements: [el({})], backgrounds: [{ id: 'p', kind: 'page', image: PIC }] }, false],
    [{ elements: [el({ bg: { border: 'b' } })], backgrounds: [{ id: 'b', kind: 'border', image: PIC }] }, false],
    [{ elements: [el({ bg: { border: 'b' } })], backgrounds: [{ id: 'b', kind: 'border', image: PIC, extent: 'bleed' }] }, true],
    [{ elements: [el({ bg: { page: 'p' } })], backgrounds: [{ id: 'p', kind: 'page', preset: 'single', image: PIC }] }, false],
  ];
  cases.forEach(([model, want], i) => assert.equal(needsBleedOf(model), want, `case ${i}`));
});

test('border pictures: tall narrow ones in the outside margin, short wide ones above or below the text, others the box', () => {
  const border = { kind: 'border' };
  // Text rectangles: recto 56 … 331, verso 29 … 304; text 43.4 … 532.6.
  const cases = [
    [border, 'recto', 0.2, { x: 335, y: 18, w: 7, h: 540, strip: true }],
    [border, 'verso', 0.2, { x: 18, y: 18, w: 7, h: 540, strip: true }],
    [border, 'recto', 4, { x: 27, y: 18, w: 315, h: 21.4, strip: true }],
    [{ ...border, position: 'bottom' }, 'recto', 4, { x: 27, y: 536.6, w: 315, h: 21.4, strip: true }],
    [border, 'recto', 0.7, { x: 27, y: 18, w: 315, h: 540, strip: false }],
    [{ kind: 'page' }, 'verso', 0.2, { x: -9, y: -9, w: 369, h: 594, strip: false }],
  ];
  for (const [bg, side, aspect, want] of cases) {
    const got = bgBox(G, bg, side, aspect);
    for (const k of ['x', 'y', 'w', 'h']) assert.ok(Math.abs(got[k] - want[k]) < 1e-6, `${side} ${aspect}: ${k} ${got[k]} ≠ ${want[k]}`);
    assert.equal(got.strip, want.strip);
  }
  // A strip with no room left is skipped.
  assert.equal(bgBox({ ...G, inside: 18 }, border, 'verso', 0.2) && bgBox({ ...G, outside: 20 }, border, 'verso', 0.2), null);
});

test('a blank page borrows the page background before it, else after it; pages of no background get none', () => {
  const E = createEngine(fixtureModel({
    elements: [{ index: 0, bg: { page: 'a' } }, { index: 1, bg: { page: null } }, { index: 2, bg: { page: 'c' } }],
  }));
  const pages = [-1, 0, -1, 1, -1, 2, -1].map((el, i) => ({ el, blank: el < 0 && i !== 0, ops: [] }));
  E.pages = pages;
  assert.deepEqual(pageBackgrounds(E), ['a', 'a', 'a', null, 'a', 'c', 'c']);
  E.model.elements[0].bg.page = null;
  assert.deepEqual(pageBackgrounds(E), ['c', null, 'c', null, 'c', 'c', 'c'], 'with none before, the one after');
});

test('a white-text page: text white except inside a callout, a black ground, a preset border over the content', () => {
  const m = fixtureModel({
    backgrounds: [{ id: 'w', kind: 'page', textColor: 'white' }, { id: 'r', kind: 'border', preset: 'double' }],
    elements: [{
      index: 0, id: 'c0', type: 'chapter', bodyMatter: true, headers: true, beginOn: 'either', bg: { page: 'w', border: 'r', heading: null },
      blocks: [
        { type: 'p', html: 'Night fell over the harbour.', role: '' },
        { type: 'callout', kind: 'tip', title: 'Mind', items: ['Keep the lamp lit.'] },
        { type: 'p', html: 'Morning came.', role: '' },
      ],
    }],
  });
  const E = run(m);
  const page = E.pages[0];
  assert.equal(page.white, true);
  assert.equal(page.frame, 'lines');
  const word = (t) => page.ops.find((o) => o.op === 'text' && o.t === t);
  assert.equal(word('Night').rgb, '#ffffff');
  assert.equal(word('Morning').rgb, '#ffffff');
  assert.equal(word('Keep').rgb, undefined, 'text in the callout box stays black');
  assert.equal(word('Mind').rgb, undefined);
  const bar = page.ops.find((o) => o.op === 'line' && o.w === 3);
  assert.ok(bar && bar.rgb !== '#ffffff', 'the callout’s bar keeps its ink on its light ground');
  assert.deepEqual(page.ops[0], { op: 'rrect', x: 0, y: -9, w: 369, h: 594, r: 0, fill: 0, noStroke: true, bg: true }, 'the black ground first, under everything');
  const last = page.ops.filter((o) => !o.deco).slice(-8);
  assert.ok(last.every((o) => o.op === 'line' && o.rgb === '#ffffff'), 'the double border is drawn last, over the content, in white');
  assert.deepEqual(last.map((o) => o.w), [1.2, 1.2, 1.2, 1.2, 0.5, 0.5, 0.5, 0.5]);
});

test('edge slices: the first leaf shows the picture’s right end, by mode', () => {
  const close = (a, b) => Math.abs(a - b) < 1e-9;
  const s = edgeSlice(0, 0, 10);
  assert.ok(close(s.u0, 0.9) && close(s.u1, 1));
  const last = edgeSlice(9, 0, 10);
  assert.ok(close(last.u0, 0) && close(last.u1, 0.1));
  const series = edgeSlice(0, 0, 4, 0.5, 0.75);
  assert.ok(close(series.u0, 0.6875) && close(series.u1, 0.75));

  const pic = { canvas: {} };
  const engine = (edgesRec, pages = 20, withB = true, els = []) => {
    const E = createEngine(fixtureModel({ edges: edgesRec }));
    E.images['edge:A'] = pic;
    if (withB) E.images['edge:B'] = pic;
    E.pages = Array.from({ length: pages }, (_, i) => ({ el: els[i] ?? 0, ops: [] }));
    return E;
  };
  const cases = [
    // [edges, withB, page, src, u0, u1]
    [{ mode: 'single' }, true, 0, 'A', 0.9, 1],
    [{ mode: 'single' }, true, 19, 'A', 0, 0.1],
    [{ mode: 'dual' }, true, 0, 'A', 0.9, 1],
    [{ mode: 'dual' }, true, 1, 'B', 0.9, 1],
    [{ mode: 'dual' }, false, 1, 'A', 0.9, 1],
    [{ mode: 'series', part: 2, of: 4 }, true, 0, 'A', 0.475, 0.5],
    [{ mode: 'series', part: 2, of: 4 }, true, 19, 'A', 0.25, 0.275],
  ];
  for (const [rec, withB, i, src, u0, u1] of cases) {
    const got = edgeOf(engine(rec, 20, withB), i);
    assert.equal(got.src, src, `${rec.mode} page ${i}`);
    assert.ok(close(got.u0, u0) && close(got.u1, u1), `${rec.mode} page ${i}: ${got.u0} … ${got.u1}`);
  }
  // Split: the second book starts on page 8 (leaf 4) of 20; leaves 0–3 are the first book's, 4–9 the second's.
  const els = Array.from({ length: 20 }, (_, i) => (i < 8 ? 0 : 3));
  const split = (i) => edgeOf(engine({ mode: 'split', splitAt: 3 }, 20, true, els), i);
  assert.deepEqual([split(0).src, split(7).src, split(8).src], ['A', 'A', 'B']);
  assert.ok(close(split(0).u0, 0.75) && close(split(7).u0, 0) && close(split(8).u0, 5 / 6) && close(split(19).u1, 1 / 6));
  // A split at one of the first two pages is no split.
  assert.equal(edgeOf(engine({ mode: 'split', splitAt: 0 }, 20, true), 0).u0, 0.9);
});

test('edge strips: at the fore edge with the bleed, top and bottom colour boxes, the edge colour without a picture, greys unless colour', () => {
  const E = createEngine(fixtureModel({ colorImages: true, edges: { mode: 'single', color: '#8a2432', tb: '#112233', inside: 4.5 } }));
  E.pages = [{ el: 0, ops: [] }, { el: 0, ops: [] }];
  edges(E);
  const [recto, verso] = E.pages;
  assert.deepEqual(recto.ops.map((o) => [o.x, o.y, o.w, o.h, o.rgbFill]), [
    [0, -9, 369, 13.5, '#112233'], [0, 571.5, 369, 13.5, '#112233'], [355.5, -9, 13.5, 594, '#8a2432'],
  ]);
  assert.deepEqual(verso.ops.map((o) => [o.x, o.w]), [[-9, 369], [-9, 369], [-9, 13.5]]);
  const grey = createEngine(fixtureModel({ edges: { mode: 'single', color: '#8a2432', tb: '#ffffff' } }));
  grey.pages = [{ el: 0, ops: [] }, { el: 0, ops: [] }];
  edges(grey);
  assert.deepEqual(grey.pages[0].ops.map((o) => [o.rgbFill, o.fill]), [[undefined, 1], [undefined, 1], [undefined, 0.267]]);
});

test('edge pictures are cropped to the edge’s aspect, a series picture to the whole series’ edges', () => {
  const cases = [
    // [iw, ih, edges, crop]
    [1000, 2000, { aspect: 0.05, fit: 'fill', mode: 'single' }, { sx: 450, sy: 0, sw: 100, sh: 2000 }],
    [1000, 2000, { aspect: 0.05, fit: 'fill', mode: 'series', of: 4 }, { sx: 300, sy: 0, sw: 400, sh: 2000 }],
    [1000, 2000, { aspect: 0.05, fit: 'stretch', mode: 'single' }, { sx: 0, sy: 0, sw: 1000, sh: 2000 }],
    [50, 2000, { aspect: 0.05, fit: 'fill', mode: 'single' }, { sx: 0, sy: 500, sw: 50, sh: 1000 }],
  ];
  for (const [iw, ih, e, want] of cases) assert.deepEqual(edgeCrop(iw, ih, e), want);
});
