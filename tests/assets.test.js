// The assets set-up builds (tools/assets/build.mjs): every font face the
// catalogue lists, the hyphenation patterns, the emoji pack and list, the
// word lists, the screen fonts and the Google Fonts catalogue.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { FONT_LIB, fontFileName } from '../web/fonts/catalogue.js';
import { readFontInfo } from '../web/fonts/sfnt.js';

const web = new URL('../web/', import.meta.url);
const read = (path) => readFileSync(new URL(path, web));
const readJSON = (path) => JSON.parse(read(path).toString('utf8'));

function tablesOf(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const tags = [];
  for (let i = 0; i < view.getUint16(4); i++) tags.push(bytes.subarray(12 + i * 16, 16 + i * 16).toString('latin1'));
  return tags;
}

test('every face of every catalogue font is on disk, static, and what its name says', () => {
  const problems = [];
  for (const font of FONT_LIB) {
    for (const face of font.variants) {
      const path = `print/fonts/${fontFileName(font.id, face)}`;
      if (!existsSync(new URL(path, web))) {
        problems.push(`${path} missing`);
        continue;
      }
      const bytes = read(path);
      try {
        const info = readFontInfo(bytes);
        const tags = tablesOf(bytes);
        if (tags.includes('fvar')) problems.push(`${path} is a variable font`);
        if (!tags.includes('cmap') || !(tags.includes('glyf') || tags.includes('CFF '))) problems.push(`${path} has no outlines`);
        if (info.italic !== face.endsWith('italic')) problems.push(`${path} italic is ${info.italic}`);
        if (info.bold !== face.startsWith('bold')) problems.push(`${path} bold is ${info.bold}`);
        if (info.restricted) problems.push(`${path} must not be embedded`);
      } catch (err) {
        problems.push(`${path}: ${err.message}`);
      }
    }
    const licence = new URL(`print/fonts/${font.id}-LICENSE`, web);
    if (!existsSync(licence) || statSync(licence).size < 200) problems.push(`${font.id}-LICENSE missing`);
  }
  assert.deepEqual(problems, []);
  assert.equal(readFontInfo(read('print/fonts/noto-emoji-regular.ttf')).family, 'Noto Emoji');
});

// The print engine's language table: file, leftmin, rightmin, pattern count.
const HYPHENATION = [
  ['en-us', 2, 3, 4938], ['sv', 2, 2, 4693], ['de', 2, 2, 14263], ['fr', 2, 3, 1141], ['es', 2, 2, 2919], ['it', 2, 2, 343],
  ['nl', 2, 2, 12724], ['da', 2, 2, 1144], ['nb-no', 2, 2, 27148], ['fi', 2, 2, 285], ['pl', 2, 2, 4822], ['pt', 2, 4, 307],
];

function patternsOf(file) {
  const out = [];
  for (const [len, text] of Object.entries(file.patterns)) {
    const n = Number(len);
    for (let at = 0; at + n <= text.length; at += n) out.push(text.slice(at, at + n));
  }
  return out;
}

// Liang's method, enough to show a pattern file hyphenates as it should.
function breaks(file, word) {
  const table = new Map();
  for (const p of patternsOf(file)) {
    table.set(p.replace(/\d/g, ''), p.split(/\D/).map((d) => Number(d || 0)));
  }
  const w = `_${word}_`;
  const values = new Array(w.length + 1).fill(0);
  for (let i = 0; i < w.length; i++) {
    for (let j = i + 1; j <= w.length; j++) {
      const v = table.get(w.slice(i, j));
      if (v) v.forEach((x, k) => { values[i + k] = Math.max(values[i + k], x); });
    }
  }
  const points = [];
  for (let i = Math.max(2, file.leftmin); i <= word.length - Math.max(3, file.rightmin); i++) {
    if (values[i + 1] % 2) points.push(i);
  }
  return points;
}

test('every hyphenation file loads with the patterns the print engine expects', () => {
  for (const [name, leftmin, rightmin, count] of HYPHENATION) {
    const file = readJSON(`print/hyph/${name}.json`);
    assert.deepEqual([file.leftmin, file.rightmin, patternsOf(file).length], [leftmin, rightmin, count], name);
    for (const p of patternsOf(file)) assert.match(p, /^_?[^\d_]?(\d?[^\d_])*\d?_?$/u, `${name} pattern ${p}`);
  }
  const en = readJSON('print/hyph/en-us.json');
  assert.deepEqual(breaks(en, 'hyphenation'), [2, 6]);
  assert.deepEqual(breaks(en, 'typesetting'), [4, 7]);
});

test('the colour emoji pack and the picker’s list', () => {
  const one = readJSON('print/emoji/noto-color-emoji-72-1.json');
  const two = readJSON('print/emoji/noto-color-emoji-72-2.json');
  const keys = [...Object.keys(one), ...Object.keys(two)];
  assert.equal(new Set(keys).size, keys.length, 'each picture once');
  assert.ok(keys.length > 3500, `${keys.length} pictures`);
  const pack = { ...one, ...two };
  for (const key of ['1f600', '1f44d', '1f44d-1f3fb', '1f1e9-1f1ea', '2764', '0023-20e3', '1f468-200d-1f469-200d-1f467']) {
    assert.ok(pack[key], `picture for ${key}`);
    assert.deepEqual([...Buffer.from(pack[key], 'base64').subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47], `${key} is a PNG`);
  }
  assert.equal(keys.some((k) => k.includes('fe0f')), false);

  const list = readJSON('print/emoji/emoji-list.json');
  assert.equal(list[0][0], 'Smileys & Emotion');
  const all = list.flatMap(([, entries]) => entries);
  assert.ok(all.length > 1800);
  const thumbs = all.find(([emoji]) => emoji === '👍');
  assert.deepEqual([typeof thumbs[1], thumbs[2]], ['string', true]);
  assert.equal(all.find(([emoji]) => emoji === '😀')[2], false);
});

test('the English word lists, common words first, with the variants apart', () => {
  const lines = (name) => read(`vendor/words/${name}`).toString('utf8').split('\n').filter(Boolean);
  const en = lines('en.txt');
  const us = lines('en-us.txt');
  const gb = lines('en-gb.txt');
  assert.ok(en.length > 110000 && en.length < 130000, `${en.length} words`);
  assert.ok(us.length > 3000 && us.length < 4000, `${us.length} US words`);
  assert.ok(gb.length > 2800 && gb.length < 3600, `${gb.length} UK words`);
  const rank = new Map(en.map((w, i) => [w, i]));
  assert.ok(rank.get('house') < rank.get('aardvark'), 'common before rare');
  for (const w of ["house's", 'London', 'the']) assert.ok(rank.has(w), w);
  for (const w of ['colour', 'color', 'behaviour', 'behavior']) assert.equal(rank.has(w), false, w);
  for (const w of ['behavior', 'analog', 'apologize', 'color']) assert.ok(us.includes(w), `US ${w}`);
  for (const w of ['behaviour', 'catalogue', 'apologise', 'colour']) assert.ok(gb.includes(w), `UK ${w}`);
});

test('the screen fonts and the Google Fonts catalogue', () => {
  const css = read('vendor/fonts/fonts.css').toString('utf8');
  const files = [...css.matchAll(/url\("([^"]+)"\)/g)].map((m) => m[1]);
  assert.ok(files.length >= 30);
  for (const f of files) assert.ok(existsSync(new URL(`vendor/fonts/${f}`, web)), f);
  for (const family of ['EB Garamond', 'Manrope', 'Pinyon Script']) assert.match(css, new RegExp(`font-family:'${family}'`));

  const gf = readJSON('vendor/google-fonts.json');
  assert.equal(new URL(gf.base).protocol, 'https:');
  assert.ok(gf.fonts.length > 1800, `${gf.fonts.length} families`);
  const cats = {};
  for (const entry of gf.fonts) {
    assert.equal(entry.length, 6);
    assert.ok(entry.every((s) => typeof s === 'string'));
    assert.ok(entry.slice(2).some(Boolean), `${entry[0]} has a face`);
    for (const path of entry.slice(2)) if (path) assert.match(path, /^[a-z0-9]+\/v\d+\/[\w-]+\.ttf$/, path);
    cats[entry[1]] = (cats[entry[1]] || 0) + 1;
  }
  assert.deepEqual(Object.keys(cats).sort(), ['display', 'sans', 'script', 'serif']);
  const source = gf.fonts.find((f) => f[0] === 'Source Serif 4');
  assert.ok(source[2] && source[3] && source[4] && source[5]);
});
