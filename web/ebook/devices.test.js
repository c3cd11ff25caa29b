import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  DEFAULT_DEVICE, DEVICES, deviceGroups, deviceOf, fitScale, frameSize, nearestSize, readerTextSize,
} from './devices.js';

test('the device menu: groups in order under their names, print after them on its own', () => {
  const groups = deviceGroups();
  assert.deepEqual(groups.map((g) => g.name), ['Kindle', 'Apple Books', 'Nook', 'Kobo', 'Google Play', 'Xteink', 'Generic']);
  assert.deepEqual(groups[0].devices.map((d) => d.id), ['kindle-ereader', 'kindle-fire', 'kindle-phone']);
  const listed = groups.flatMap((g) => g.devices.map((d) => d.id));
  assert.equal(listed.length + 1, Object.keys(DEVICES).length);
  assert.ok(!listed.includes('print'));
  assert.equal(DEFAULT_DEVICE, 'kindle-fire');
  assert.equal(deviceOf('nonsense').id, 'kindle-fire');
  assert.equal(deviceOf('__proto__').id, 'kindle-fire');
});

test('every reading device has a screen with room for a page inside its margins', () => {
  for (const d of Object.values(DEVICES)) {
    if (d.frame === 'print') continue;
    const [w, h] = d.screen;
    const [t, r, b, l] = d.pad;
    assert.ok(w - l - r >= 150 && h - t - b >= 250, `${d.id}: ${w - l - r} × ${h - t - b}`);
    assert.ok(['kindle', 'apple', 'nook', 'kobo', 'google', 'generic'].includes(d.platform), d.id);
  }
});

test('reader text size: × 0.95 on phones, × 1.05 elsewhere, and × 0.47 on pocket readers', () => {
  assert.equal(readerTextSize(DEVICES.iphone, 1), 0.95);
  assert.equal(readerTextSize(DEVICES.kobo, 1.6), 1.68);
  assert.equal(readerTextSize(DEVICES.ipad, 0.75), 0.7875);
  assert.equal(readerTextSize(DEVICES['xteink-x4'], 1), 0.4935);
  assert.equal(readerTextSize(DEVICES.generic, 0), 1.05, 'a size that is no size reads as 1');
  assert.deepEqual([0.7, 0.88, 1.06, 1.3, 9, 'x'].map(nearestSize), [0.75, 0.85, 1, 1.25, 1.6, 1]);
});

test('fitting: the frame fills the stage less the controls, within 0.45 and 2.4; pocket readers stay small', () => {
  const fire = DEVICES['kindle-fire'];
  const [w, h] = frameSize(fire);
  assert.equal(fitScale(w + 56, 10000, fire), 1);
  assert.equal(fitScale(10000, h / 2 + 64, fire), 0.5);
  assert.equal(fitScale(100, 100, fire), 0.45);
  assert.equal(fitScale(100000, 100000, fire), 2.4);
  const x3 = DEVICES['xteink-x3'];
  assert.ok(frameSize(x3)[0] < 360);
  // Fitted as if 360 × 485: in a stage 416 wide it is drawn at 1, not enlarged to fill it.
  assert.equal(fitScale(416, 10000, x3), 1);
  assert.equal(fitScale(10000, 485 + 64, x3), 1);
});
