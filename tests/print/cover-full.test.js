// The full cover's rules in inches: automatic ink, the text box and the
// barcode, badge sizes for a series, the spine text shrinking to fit, and
// the blurb set line by line until its box is full.
import '../../web/testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { coverGeometry } from '../../web/print/cover.js';
import {
  CC_DEFAULTS, DARK_INK, LIGHT_INK, autoInk, badgeDiameter, badgeNumber, boxInBarcode, ccColours, ccLayout, ccSettings, luminance, setBackText, spineTextFit,
} from '../../web/print/cover-full.js';

const near = (a, b, msg) => assert.ok(Math.abs(a - b) < 1e-9, `${msg}: ${a} ≠ ${b}`);
// Every character half its size wide; bold a little wider.
const mono = (text, size, bold = false) => String(text).length * size * (bold ? 0.55 : 0.5);
const g6x9 = (pages = 200, extra = {}) => coverGeometry({ trim: { w: 6, h: 9 }, pages, paper: 'white', ...extra });

test('automatic ink: light on colours darker than 0.35 luminance, dark otherwise', () => {
  const cases = [
    ['#000000', 0, LIGHT_INK], ['#ffffff', 1, DARK_INK], ['#1d2a33', null, LIGHT_INK], ['#808080', 0.2158605, LIGHT_INK],
    ['#a0a0a0', 0.3515327, DARK_INK], ['#9f9f9f', 0.3467040, LIGHT_INK], ['#c9a227', null, DARK_INK], ['#ff0000', 0.2126, LIGHT_INK],
  ];
  for (const [hex, lum, ink] of cases) {
    if (lum !== null) assert.ok(Math.abs(luminance(hex) - lum) < 1e-6, `${hex} ${luminance(hex)}`);
    assert.equal(autoInk(hex), ink, hex);
  }
  assert.deepEqual(ccColours({ ...CC_DEFAULTS, bg: '#f0ead6' }), { ink: DARK_INK, spineBg: '#f0ead6', spineInk: DARK_INK });
  assert.deepEqual(ccColours({ ...CC_DEFAULTS, bg: '#f0ead6', spineBg: '#102030', ink: '#ff0000' }), { ink: '#ff0000', spineBg: '#102030', spineInk: LIGHT_INK });
  const book = { title: 'Salt', author: 'Ann', coverCreator: { ink: 'light' } };
  assert.equal(ccSettings(book).ink, LIGHT_INK);
});

test('the full-cover record starts from the listing and the book', () => {
  const book = { title: ' Salt ', author: 'Ann Lee', listing: { description: '<p>First &amp; <b>best</b>.</p><p><i>Second</i>.</p>' } };
  const blurb = 'First & **best**.\n\n_Second_.';
  assert.deepEqual({ ...ccSettings(book) }, { ...CC_DEFAULTS, blurb, title: 'Salt', author: 'Ann Lee' });
  assert.deepEqual(book.coverCreator, { blurb, title: 'Salt', author: 'Ann Lee' });
});

test('the automatic text box keeps clear of the barcode; a stored box is kept inside the safe area', () => {
  for (const rtl of [false, true]) {
    const g = g6x9(200, { rtl });
    const L = ccLayout(g, CC_DEFAULTS);
    near(L.box.w, 6 - 0.25 - 0.5, 'width');
    near(L.box.y, 0.125 + 0.125 + 0.45, 'top');
    near(L.box.y + L.box.h, L.barcode.y - 0.25, 'bottom above the barcode');
    assert.equal(boxInBarcode(L.box, L.barcode), false);
    near(L.box.x, (rtl ? L.ex : 0.125) + 0.125 + 0.25, 'left');
    const dragged = ccLayout(g, { ...CC_DEFAULTS, box: { x: 0.5, y: 6.5, w: 4, h: 2.2 } });
    assert.equal(boxInBarcode(dragged.box, dragged.barcode), true, 'dragged into the barcode');
    const wild = ccLayout(g, { ...CC_DEFAULTS, box: { x: -3, y: 20, w: 0.2, h: 99 } }).box;
    near(wild.w, 1, 'at least 1 wide');
    near(wild.h, 9 - 0.25, 'at most the safe height');
    near(wild.x, L.safe.x, 'kept inside on the left');
    near(wild.y, L.safe.y, 'kept inside at the top');
  }
});

test('badge diameter: from the spine, at most 0.62, and at most the series’', () => {
  const cases = [
    // [pages, series diameter, diameter]
    [200, null, 200 * 0.002252 - 0.145],
    [300, null, 300 * 0.002252 - 0.145],
    [400, null, 0.62],
    [800, null, 0.62],
    [800, 0.5, 0.5],
    [200, 0.5, 200 * 0.002252 - 0.145],
    [800, 0, 0.62],
  ];
  for (const [pages, seriesD, d] of cases) near(badgeDiameter(g6x9(pages), seriesD), d, `${pages} ${seriesD}`);
  // Two books of a series agree on the smaller natural size.
  const thin = badgeDiameter(g6x9(250));
  const thick = badgeDiameter(g6x9(500));
  const agreed = Math.min(thin, thick);
  near(badgeDiameter(g6x9(250), agreed), badgeDiameter(g6x9(500), agreed), 'same size');
  assert.deepEqual([badgeNumber({ badgeNo: null }, { seriesNumber: 3 }), badgeNumber({ badgeNo: '7' }, { seriesNumber: 3 }), badgeNumber({ badgeNo: null }, {})], ['3', '7', null]);
});

test('spine text shrinks until title and author fit the spine’s length', () => {
  const g = g6x9(300);
  const room = g.spine - 0.165;
  const short = spineTextFit(g, { ...CC_DEFAULTS, title: 'Salt', author: 'Ann Lee' }, mono);
  near(short.size, Math.min(0.72 * room, 0.42), 'a short title keeps the full size');
  const title = 'The Extraordinarily Long and Winding History of Everything Under the Sea';
  const long = spineTextFit(g, { ...CC_DEFAULTS, title, author: 'Ann Lee' }, mono);
  assert.ok(long.size < short.size);
  const used = mono(title.toUpperCase(), long.size) + mono('ANN LEE', 0.8 * long.size) + 1.5 * long.size;
  assert.ok(used <= long.end - long.start, 'it fits');
  const bigger = long.size / 0.94;
  assert.ok(mono(title.toUpperCase(), bigger) + mono('ANN LEE', 0.8 * bigger) + 1.5 * bigger > long.end - long.start, 'one step larger would not');
  near(long.start, 0.125 + 0.5, 'from 0.5 below the top trim');
  near(spineTextFit(g, { ...CC_DEFAULTS, title }, mono, 1.4).start, 1.6, '0.2 below the badge');
  near(spineTextFit(g, { ...CC_DEFAULTS, title: 'x'.repeat(5000) }, mono).size, 0.05, 'never below 0.05');
  assert.equal(spineTextFit(g, { ...CC_DEFAULTS, title: 'Salt', spineCaps: false }, mono).title, 'Salt');
});

test('the blurb stops at the last whole line that fits, and says so', () => {
  const box = { x: 1, y: 1, w: 3, h: 1 };
  const cc = { ...CC_DEFAULTS, size: 12, lead: 1.5, blurb: Array.from({ length: 40 }, (_, i) => `word${i}`).join(' ') };
  const set = setBackText(cc, box, mono);
  const size = 12 / 72;
  // Baselines at y + size, then every 1.5 sizes: the fifth would pass the bottom.
  assert.deepEqual(set.lines.map((l) => Number((l.base - 1).toFixed(6))), [1, 2.5, 4, 5.5].map((k) => Number((k * size).toFixed(6))));
  assert.equal(set.overflow, true);
  for (const l of set.lines) assert.ok(l.width <= box.w + 1e-9);
  const roomy = setBackText({ ...cc, blurb: 'A short **bold** _tale_.\n\nSecond paragraph.' }, { ...box, h: 3 }, mono);
  assert.equal(roomy.overflow, false);
  assert.equal(roomy.lines.length, 2);
  near(roomy.lines[1].base - roomy.lines[0].base, 1.5 * size + 0.5 * size, 'paragraphs part by half a size');
  assert.deepEqual(roomy.lines[0].words.map((w) => w.map((r) => [r.text, r.bold, r.italic])), [
    [['A', false, false]], [['short', false, false]], [['bold', true, false]], [['tale', false, true], ['.', false, false]],
  ]);
  const headed = setBackText({ ...cc, headline: 'Big News', headSize: 18, blurb: 'Text.' }, { ...box, h: 3 }, mono);
  assert.equal(headed.lines[0].headline, true);
  near(headed.lines[0].base, 1 + 18 / 72, 'headline baseline');
  near(headed.lines[1].base, 1 + 18 / 72 + 0.25 * 18 / 72 + 1.1 * size + size, 'blurb after 1.1 sizes');
});
