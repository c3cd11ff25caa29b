import '../testing/dom.js';
import { afterEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { resetSeams } from '../book/seams.js';
import { DEFAULT_STYLE, resetStyleSeams } from '../render/style-seam.js';
import { printGeometry } from './geometry.js';
import { bleedIn } from './settings.js';
import {
  bleedSummary, chooseTrim, hasFullBleed, setBleedRegion, stepMargin, typeBleed, typeLeading, typeMargin,
} from './settings-pane.js';

afterEach(() => {
  resetSeams();
  resetStyleSeams();
});

const garamond = { ...DEFAULT_STYLE, body: "'EB Garamond', Garamond, Georgia, serif" };
const bookWith = (print = {}, fields = {}) => ({ id: 'b', title: 'T', elements: [], print: structuredClone(print), ...fields });
const noHeads = { vh: 'none', rh: 'none', vf: 'none', rf: 'none', number: 'none', opening: false };

test('choosing 6 × 9 after typed margins drops them and tells the new size and the reset', () => {
  const b = bookWith({ trim: '5x8', inside: 1, top: 0.9, fontAdj: 0.5 });
  const said = chooseTrim(b, '6x9', garamond);
  assert.equal(b.print.trim, '6x9');
  for (const k of ['inside', 'outside', 'top', 'bottom']) assert.equal(b.print[k], undefined, k);
  assert.equal(b.print.fontAdj, 0);
  assert.equal(b.print.leadAdj, 0);
  assert.equal(said, '6 × 9 in: text 12 pt (was 11.5 pt), the usual size for this page; your margin and text adjustments were reset to suit it. Text Adjustments changes it.');
});

test('choosing a trim tells only what changed', () => {
  const cases = [
    // [settings before, trim, message]
    [{ trim: '5x8' }, '5x8', ''],
    [{ trim: '5x8' }, '5.25x8', '5.25 × 8 in: text 11.5 pt (was 11 pt), the usual size for this page. Text Adjustments changes it.'],
    [{ trim: '5x8' }, '6x9', '6 × 9 in: text 12 pt (was 11 pt), the usual size for this page. Text Adjustments changes it.'],
    [{ trim: '5x8', outside: 0.6 }, '5x8', '5 × 8 in: text 11 pt, the usual size for this page; your margin and text adjustments were reset to suit it. Text Adjustments changes it.'],
  ];
  for (const [print, id, message] of cases) assert.equal(chooseTrim(bookWith(print), id, garamond), message, id);
});

test('typed margins: comma, auto, clamping with the reason in the author’s unit', () => {
  const cases = [
    // [settings, key, typed, stored, message]
    [{}, 'inside', '0.2', 0.375, 'The inside margin can’t be less than 0.375 in: KDP and IngramSpark need at least that, so it’s set to that.'],
    [{ units: 'mm' }, 'top', '12', 0.5, 'The top margin can’t be less than 12.7 mm: the running heads or page numbers need that room, so it’s set to that.'],
    [{ header: noHeads }, 'top', '0,3', 0.375, 'The top margin can’t be less than 0.375 in: KDP and IngramSpark need at least that, so it’s set to that.'],
    [{}, 'outside', '0,8', 0.8, ''],
    [{}, 'outside', '2', 1.5, 'The outside margin can be at most 1.5 in, so it’s set to that.'],
    [{ units: 'mm' }, 'bottom', '50', 1.5, 'The bottom margin can be at most 38 mm, so it’s set to that.'],
    [{ units: 'mm' }, 'outside', '20', 0.787, ''],
    [{ outside: 0.9 }, 'outside', 'AUTO', undefined, ''],
    [{ outside: 0.9 }, 'outside', '  ', undefined, ''],
  ];
  for (const [print, key, typed, stored, message] of cases) {
    const b = bookWith(print);
    const out = typeMargin(b, key, typed);
    assert.equal(out.changed, true, typed);
    assert.equal(b.print[key], stored, `${key} ${typed}`);
    assert.equal(out.message, message, `${key} ${typed}`);
  }
});

test('typed margins that are not numbers change nothing', () => {
  for (const typed of ['wide', '1.2.3', '0.5in', '--1']) {
    const b = bookWith({ outside: 0.9 });
    assert.deepEqual(typeMargin(b, 'outside', typed), { changed: false, message: '' }, typed);
    assert.equal(b.print.outside, 0.9, typed);
  }
});

test('steppers move a margin by 1/8 in or 1 mm, within its limits', () => {
  const cases = [
    // [settings, key, dir, result]
    [{ trim: '5x8' }, 'outside', 1, 0.625],
    [{ trim: '5x8' }, 'inside', -1, 0.75],
    [{ trim: '5x8', inside: 0.4 }, 'inside', -1, 0.375],
    [{ trim: '5x8', outside: 1.45 }, 'outside', 1, 1.5],
    [{ trim: '5x8', units: 'mm' }, 'outside', 1, 0.539],
    [{ trim: '5x8' }, 'top', -1, 0.575],
    [{ trim: '5x8', top: 0.55 }, 'top', -1, 0.5],
  ];
  for (const [print, key, dir, result] of cases) {
    const b = bookWith(print);
    assert.equal(stepMargin(b, key, dir, garamond), result, `${key} ${JSON.stringify(print)}`);
    assert.equal(b.print[key], result);
  }
});

test('a custom bleed outside (0, 0.5] in is refused and not stored', () => {
  const refused = [
    [{}, '0.6', 'A bleed between 0.01 in and 0.5 in, please.'],
    [{}, '0', 'A bleed between 0.01 in and 0.5 in, please.'],
    [{}, '-0.1', 'A bleed between 0.01 in and 0.5 in, please.'],
    [{}, 'lots', 'A bleed between 0.01 in and 0.5 in, please.'],
    [{ units: 'mm' }, '13', 'A bleed between 0.3 mm and 12.7 mm, please.'],
  ];
  for (const [print, typed, message] of refused) {
    const b = bookWith({ ...print, bleedSize: 0.2, bleedCustom: true });
    assert.deepEqual(typeBleed(b, typed), { changed: false, message }, typed);
    assert.equal(b.print.bleedSize, 0.2, typed);
  }
  const taken = [[{}, '0,25', 0.25], [{}, '0.5', 0.5], [{ units: 'mm' }, '5', 5 / 25.4]];
  for (const [print, typed, inches] of taken) {
    const b = bookWith(print);
    assert.equal(typeBleed(b, typed).changed, true, typed);
    assert.ok(Math.abs(bleedIn(b) - inches) < 1e-9, typed);
    assert.equal(b.print.bleedCustom, true);
  }
});

test('bleed regions set and clear the size and the custom mark', () => {
  const b = bookWith({ bleedSize: 0.3, bleedCustom: true });
  setBleedRegion(b, '3mm');
  assert.ok(Math.abs(b.print.bleedSize - 3 / 25.4) < 1e-12);
  assert.equal(b.print.bleedCustom, undefined);
  setBleedRegion(b, 'custom');
  assert.equal(b.print.bleedCustom, true);
  setBleedRegion(b, 'kdp');
  assert.equal(b.print.bleedSize, undefined);
  assert.equal(b.print.bleedCustom, undefined);
  assert.equal(bleedIn(b), 0.125);
});

test('a typed leading is found by bisection, with a note when it cannot be reached', () => {
  const b = bookWith({ trim: '5x8' });
  assert.equal(typeLeading(b, '15', garamond), '');
  assert.ok(Math.abs(printGeometry(b, garamond).leading - 15) <= 0.06);
  assert.equal(b.print.leadAdj, Math.round(b.print.leadAdj * 1000) / 1000);
  // 11 pt text never goes below 1.05 × 11 = 11.55 pt lines.
  assert.equal(typeLeading(b, '8', garamond), 'The closest line spacing for this text size is 11.55 pt.');
  const before = b.print.leadAdj;
  assert.equal(typeLeading(b, 'x', garamond), null);
  assert.equal(typeLeading(b, '-3', garamond), null);
  assert.equal(b.print.leadAdj, before);
});

test('full bleed is found in pictures, backgrounds and edges; the summary says so', () => {
  const pic = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
  const cases = [
    [{}, false],
    [{ elements: [{ id: 'f', type: 'fullimage', image: pic, extent: 'bleed', html: '' }] }, true],
    [{ elements: [{ id: 'f', type: 'fullimage', image: pic, extent: 'margins', html: '' }] }, false],
    [{ backgrounds: [{ id: 'g', kind: 'border', image: pic }] }, false],
    [{ backgrounds: [{ id: 'g', kind: 'page', image: pic }] }, true],
    [{ edges: { on: true, color: '#336699' } }, true],
  ];
  for (const [fields, full] of cases) {
    const b = bookWith({}, fields);
    assert.equal(hasFullBleed(b, garamond), full, JSON.stringify(fields).slice(0, 80));
    assert.equal(bleedSummary(b, garamond), full ? 'Bleed included: 0.125 in, outside edges' : 'Full bleed not used in this book');
  }
  assert.equal(bleedSummary(bookWith({ bleed: 'always', units: 'mm' }), garamond), 'Bleed included: 3.2 mm, outside edges');
});
