import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { setAssetLoader } from './assets.js';
import { FACES, face, kernPair, loadFamily, measure } from './faces.js';

const PRINT = new URL('../', import.meta.url);
const asked = [];
setAssetLoader(async (path) => {
  asked.push(path);
  try {
    return new Uint8Array(await readFile(new URL(path, PRINT)));
  } catch {
    throw new Error(`missing ${path}`);
  }
});

test('a family with only a regular face: italic is the regular slanted, bold the plain regular', async () => {
  await loadFamily('pinyon-script');
  const [regular, italic, bold, bolditalic] = ['regular', 'italic', 'bold', 'bolditalic'].map((v) => FACES[`pinyon-script-${v}`]);
  assert.deepEqual([italic.bytes === regular.bytes, italic.faux], [true, true]);
  assert.deepEqual([bold.bytes === regular.bytes, bold.faux], [true, false]);
  assert.deepEqual([bolditalic.bytes === regular.bytes, bolditalic.faux], [true, true]);
  assert.equal(face('pinyon-script', true, true), bolditalic);
  assert.equal(italic.css, 'OP-pinyon-script-italic');
  // The slanted face measures as the upright one.
  assert.equal(measure(italic, 'Flourish', 12), measure(regular, 'Flourish', 12));
  assert.ok(!asked.some((p) => p.startsWith('fonts/pinyon-script-') && !p.endsWith('regular.ttf')), 'the known-absent variants are never asked for');
});

test('a missing bold italic file: the bold is slanted', async () => {
  await loadFamily('libre-caslon-text');
  const bold = FACES['libre-caslon-text-bold'];
  const bi = FACES['libre-caslon-text-bolditalic'];
  assert.ok(asked.includes('fonts/libre-caslon-text-bolditalic.ttf'), 'it was asked for and not found');
  assert.deepEqual([bi.bytes === bold.bytes, bi.faux, bold.faux], [true, true, false]);
  assert.equal(FACES['libre-caslon-text-italic'].faux, false);
});

test('manrope italic is never asked for, with or without the catalogue’s variant lists', async () => {
  await loadFamily('manrope');
  assert.ok(!asked.some((p) => /manrope-(italic|bolditalic)/.test(p)));
  assert.equal(FACES['manrope-italic'].faux, true);
  globalThis.OMBRY_FONT_VARIANTS = { lora: ['regular', 'bold'] };
  try {
    await loadFamily('lora');
    assert.ok(!asked.includes('fonts/lora-italic.ttf'), 'the catalogue says there is no italic');
    assert.equal(FACES['lora-italic'].faux, true);
  } finally {
    delete globalThis.OMBRY_FONT_VARIANTS;
  }
});

test('families load once; a missing regular face fails the load', async () => {
  const before = asked.length;
  await Promise.all([loadFamily('manrope'), loadFamily('manrope')]);
  assert.equal(asked.length, before);
  await assert.rejects(loadFamily('no-such-family'), /missing fonts\/no-such-family-regular\.ttf/);
  assert.equal(FACES['no-such-family-regular'], undefined);
  // A family id is a name, never a path.
  const count = asked.length;
  await assert.rejects(loadFamily('../hyph/en-us'), /missing/);
  await assert.rejects(loadFamily('a/b'), /missing/);
  assert.equal(asked.length, count);
});

test('the author’s own fonts come from their stored bytes, never from the fonts folder', async () => {
  const bytes = new Uint8Array(await readFile(new URL('fonts/lora-bold.ttf', PRINT)));
  globalThis.OMBRY_FONT_DATA = { 'my-font': { regular: bytes } };
  try {
    const before = asked.length;
    await loadFamily('my-font');
    assert.equal(asked.length, before);
    assert.ok(FACES['my-font-regular'].bytes !== bytes, 'a copy of the stored bytes');
    assert.equal(FACES['my-font-italic'].faux, true);
    globalThis.OMBRY_FONT_DATA = { 'broken-font': { bold: bytes } };
    await assert.rejects(loadFamily('broken-font'), /^Error: missing$/);
  } finally {
    delete globalThis.OMBRY_FONT_DATA;
  }
});

test('measuring: widths without ligatures or kerning, cached per face and text; kerning pairs', async () => {
  await loadFamily('eb-garamond');
  const f = face('eb-garamond', false, false);
  const fi = measure(f, 'fi', 10);
  assert.ok(Math.abs(fi - (measure(f, 'f', 10) + measure(f, 'i', 10))) < 1e-9, 'no ligature');
  assert.ok(Math.abs(measure(f, 'AV', 10) - (measure(f, 'A', 10) + measure(f, 'V', 10))) < 1e-9, 'no kerning');
  assert.equal(measure(f, 'fi', 20), fi * 2);
  assert.ok(f.widths.has('fi'));
  assert.ok(kernPair(f, 'y,') < 0);
  assert.equal(kernPair(f, 'o,'), kernPair(f, 'o,'));
  assert.ok(f.kerns.has('y,'));
});

test('a layout\'s font files and patterns are all asked for before the first arrives', async () => {
  const { prepare } = await import('./engine.js');
  const { fixtureModel } = await import('./fixture-model.js');
  const held = [];
  setAssetLoader((path) => new Promise((resolve) => held.push({ path, resolve })));
  try {
    const families = ['alegreya', 'lora', 'manrope', 'eb-garamond'].filter((f) => !FACES[`${f}-regular`]);
    const ready = prepare(fixtureModel({ lang: 'de', fonts: { body: 'alegreya', head: 'lora', drop: 'lora', num: 'lora', note: 'alegreya', note2: 'alegreya', note3: 'alegreya', mono: 'manrope' } }));
    await new Promise((resolve) => setTimeout(resolve, 0));
    const asked = held.map((h) => h.path);
    for (const family of families) {
      assert.ok(asked.includes(`fonts/${family}-regular.ttf`) && asked.includes(`fonts/${family}-bolditalic.ttf`), `${family}: every variant asked for at once`);
    }
    assert.ok(asked.includes('hyph/de.json'), 'the patterns beside the fonts');
    for (const h of held) h.resolve(new Uint8Array(await readFile(new URL(h.path, PRINT))));
    const E = await ready;
    assert.ok(E.hyph, 'the hyphenator is ready');
    assert.ok(families.every((f) => FACES[`${f}-bold`]));
  } finally {
    setAssetLoader(async (path) => new Uint8Array(await readFile(new URL(path, PRINT))));
  }
});
