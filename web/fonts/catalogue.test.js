import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  FONTS, FONT_FILE, FONT_LIB, BASIC_FONTS, catalogueFaceCSS, famOf, fontById, fontFileName, safeFontId, safeFontName,
} from './catalogue.js';

test('the catalogue: 98 fonts, ten with named stacks, the rest stacked by category', () => {
  assert.equal(FONT_LIB.length, 98);
  assert.equal(new Set(FONT_LIB.map((f) => f.id)).size, 98);
  for (const f of FONT_LIB) {
    assert.match(f.id, /^[a-z0-9]+(-[a-z0-9]+)*$/, f.id);
    assert.equal(f.variants[0], 'regular', f.id);
  }
  assert.deepEqual(FONT_LIB.filter((f) => f.builtin).map((f) => f.id).sort(), Object.values(FONT_FILE).filter((id) => id !== 'ibm-plex-mono').sort());
  for (const id of BASIC_FONTS) assert.equal(fontById(id).basic, true, id);
  assert.equal(fontById('lora').basic, undefined);

  const stacks = {
    'eb-garamond': FONTS.garamond,
    opendyslexic: FONTS.dyslexic,
    'ibm-plex-mono': "'IBM Plex Mono', Courier, monospace",
    lora: "'Lora', Georgia, serif",
    cinzel: "'Cinzel', Georgia, serif",
    inter: "'Inter', Arial, sans-serif",
    caveat: "'Caveat', cursive",
  };
  for (const [id, stack] of Object.entries(stacks)) assert.equal(fontById(id).stack, stack, id);
  assert.equal(fontById('ibm-plex-mono').builtin, undefined);
  assert.deepEqual(globalThis.OMBRY_FONT_VARIANTS.manrope, ['regular', 'bold']);
  assert.equal(globalThis.OMBRY_FONT_EXT.opendyslexic, 'otf');
});

test('famOf: named stacks, catalogue stacks, first family names, else EB Garamond', () => {
  const cases = [
    [FONTS.garamond, 'eb-garamond'],
    [FONTS.mono, 'ibm-plex-mono'],
    [FONTS.dyslexic, 'opendyslexic'],
    ["'Lora', Georgia, serif", 'lora'],
    ["'Bodoni Moda', Didot, serif", 'bodoni-moda'],
    ['"source serif 4", serif', 'source-serif-4'],
    ["'No Such Font', serif", 'eb-garamond'],
    ['', 'eb-garamond'],
  ];
  for (const [stack, id] of cases) assert.equal(famOf(stack), id, stack);
});

test('font file names and cleaning of ids and names', () => {
  assert.equal(fontFileName('lora', 'bolditalic'), 'lora-bolditalic.ttf');
  assert.equal(fontFileName('opendyslexic', 'italic'), 'opendyslexic-italic.otf');
  assert.equal(safeFontId('user-ab12<x>/../y'), 'user-ab12xy');
  assert.equal(safeFontName("  Evil'); } body { x: url(a) <b>`  "), 'Evil  body  x: urla b');
});

test('screen faces: one rule per face file, except the woff2 families', () => {
  const css = catalogueFaceCSS();
  assert.match(css, /@font-face\{font-family:'Lora';src:url\("print\/fonts\/lora-italic\.ttf"\) format\("truetype"\);font-weight:400;font-style:italic;font-display:swap\}/);
  assert.match(css, /font-family:'OpenDyslexic';src:url\("print\/fonts\/opendyslexic-bolditalic\.otf"\) format\("opentype"\);font-weight:700;font-style:italic/);
  assert.doesNotMatch(css, /EB Garamond|Manrope|Pinyon Script/);
  assert.equal(css.split('\n').length,
    FONT_LIB.filter((f) => !f.builtin || f.id === 'opendyslexic').reduce((n, f) => n + f.variants.length, 0));
});
