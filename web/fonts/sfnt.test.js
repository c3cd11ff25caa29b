import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { readFontInfo, sfntKind, sfntXHeight, weightName } from './sfnt.js';
import { makeFont } from './fixtures.js';

const shipped = (name) => new Uint8Array(readFileSync(new URL(`../print/fonts/${name}`, import.meta.url)));

test('readFontInfo reads the shipped files', () => {
  const cases = [
    ['eb-garamond-regular.ttf', { family: 'EB Garamond', weight: 400, italic: false, bold: false, kind: 'ttf' }],
    ['eb-garamond-bolditalic.ttf', { family: 'EB Garamond', weight: 700, italic: true, bold: true, kind: 'ttf' }],
    ['lora-italic.ttf', { family: 'Lora', weight: 400, italic: true, bold: false, kind: 'ttf' }],
    ['opendyslexic-bold.otf', { family: 'OpenDyslexic', italic: false, bold: true, kind: 'otf' }],
    ['metamorphous-regular.ttf', { family: 'Metamorphous', weight: 400, italic: false, bold: false, kind: 'ttf' }],
  ];
  for (const [file, want] of cases) {
    const info = readFontInfo(shipped(file));
    for (const [key, value] of Object.entries(want)) assert.equal(info[key], value, `${file} ${key}`);
    assert.equal(info.restricted, false, file);
  }
  assert.equal(sfntKind(shipped('opendyslexic-regular.otf')), 'otf');
  assert.equal(sfntXHeight(shipped('lora-regular.ttf')), 0.5);
});

test('readFontInfo: embedding rights from fsType', () => {
  const cases = [
    [0x0000, false, false],
    [0x0002, true, false], // restricted licence
    [0x0202, true, false],
    [0x0200, true, false], // bitmap embedding only
    [0x0004, false, true], // preview and print
    [0x000c, false, false], // editable wins over preview and print
    [0x0008, false, false],
  ];
  for (const [fsType, restricted, viewPrintOnly] of cases) {
    const info = readFontInfo(makeFont({ fsType }));
    assert.equal(info.restricted, restricted, `fsType ${fsType}`);
    assert.equal(info.viewPrintOnly, viewPrintOnly, `fsType ${fsType}`);
  }
});

test('readFontInfo: weight, bold and italic', () => {
  const boldOnly = readFontInfo(makeFont({ family: 'Test Sans', subfamily: 'Bold', weight: 700 }));
  assert.deepEqual([boldOnly.family, boldOnly.weight, boldOnly.bold, boldOnly.italic], ['Test Sans', 700, true, false]);

  // A semi-bold weight is bold even without the fsSelection bit.
  assert.equal(readFontInfo(makeFont({ weight: 600, subfamily: 'SemiBold', fsSelection: 0 })).bold, true);
  // The subfamily's words count when the flags are missing.
  const oblique = readFontInfo(makeFont({ subfamily: 'Heavy Oblique', fsSelection: 0 }));
  assert.deepEqual([oblique.bold, oblique.italic], [true, true]);
  // Without an OS/2 table, macStyle tells.
  const mac = readFontInfo(makeFont({ os2: false, macStyle: 3, subfamily: 'Regular' }));
  assert.deepEqual([mac.bold, mac.italic, mac.weight], [true, true, 700]);
});

test('readFontInfo: names prefer the typographic family and Windows records', () => {
  const info = readFontInfo(makeFont({
    names: [
      { platform: 1, id: 1, text: 'Mac Family' },
      { platform: 3, id: 1, text: 'Win Family' },
      { platform: 3, id: 2, text: 'Light Italic' },
      { platform: 1, id: 16, text: 'Mac Typographic' },
      { platform: 3, id: 16, text: 'Typographic Family' },
      { platform: 3, id: 16, text: 'Famille', language: 0x40c },
    ],
  }));
  assert.equal(info.family, 'Typographic Family');
  assert.equal(info.subfamily, 'Light Italic');
  const macOnly = readFontInfo(makeFont({ names: [{ platform: 1, id: 1, text: 'Caf\u00e9 Sans' }] }));
  assert.equal(macOnly.family, 'Café Sans');
});

test('readFontInfo refuses web fonts and other files', () => {
  const cases = [
    [makeFont({ signature: 'wOFF' }), 'webfont'],
    [makeFont({ signature: 'wOF2' }), 'webfont'],
    [makeFont({ signature: 'ttcf' }), 'notfont'],
    [new TextEncoder().encode('%PDF-1.7 not a font at all'), 'notfont'],
    [makeFont().slice(0, 20), 'notfont'], // directory cut short
    [new Uint8Array(3), 'notfont'],
  ];
  for (const [bytes, code] of cases) {
    assert.throws(() => readFontInfo(bytes), (err) => err.code === code);
  }
  // "true" and "OTTO" signatures are fonts.
  assert.equal(readFontInfo(makeFont({ signature: 'true' })).kind, 'ttf');
  assert.equal(readFontInfo(makeFont({ signature: 'OTTO' })).kind, 'otf');
});

test('sfntXHeight: sxHeight over units per em, only when plausible', () => {
  const cases = [
    [{ xHeight: 500, upem: 1000 }, 0.5],
    [{ xHeight: 1062, upem: 2048 }, 0.519],
    [{ xHeight: 500, upem: 1000, os2Version: 1 }, 0], // no sxHeight before version 2
    [{ xHeight: 950, upem: 1000 }, 0],
    [{ xHeight: 150, upem: 1000 }, 0],
    [{ xHeight: 0, upem: 1000 }, 0],
    [{ xHeight: 500, os2: false }, 0],
  ];
  for (const [opts, want] of cases) assert.equal(sfntXHeight(makeFont(opts)), want, JSON.stringify(opts));
  assert.equal(sfntXHeight(new Uint8Array(10)), 0);
});

test('weightName: the subfamily without its slant, else the weight class', () => {
  const cases = [
    [{ subfamily: 'Light Italic', weight: 300 }, 'Light'],
    [{ subfamily: 'Regular', weight: 400 }, 'Regular'],
    [{ subfamily: 'Italic', weight: 300 }, 'Light'],
    [{ subfamily: 'Book', weight: 450 }, '450'],
    [{ subfamily: 'Oblique', weight: 900 }, 'Black'],
    [{ subfamily: 'Condensed Medium', weight: 500 }, 'Condensed Medium'],
  ];
  for (const [info, want] of cases) assert.equal(weightName(info), want, JSON.stringify(info));
});
