import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { setAssetLoader } from './assets.js';
import { face, hasGlyph, measure, kernPair } from './faces.js';
import { emojiKey, printEmoji } from './emoji.js';
import { fam, monoSpace, spaceW } from './segments.js';
import { words } from './words.js';
import { runsFromHTML } from './runs.js';
import { createEngine, prepare } from './engine.js';
import { breakLines, drawLine } from './lines.js';
import { fixtureModel } from './fixture-model.js';

const PRINT = new URL('../', import.meta.url);
// The colour pack here has the plain thumbs-up but none of its skin tones.
const PACK = { 'emoji/noto-color-emoji-72-1.json': { '1f44d': 'VGh1bWI=' }, 'emoji/noto-color-emoji-72-2.json': { '1f600': 'R3Jpbg==' } };
setAssetLoader(async (path) => {
  if (PACK[path]) return new TextEncoder().encode(JSON.stringify(PACK[path]));
  return new Uint8Array(await readFile(new URL(path, PRINT)));
});

let E;
before(async () => {
  E = await prepare(fixtureModel());
});

const wordsOf = (html, engine = E, size = 10) => words(engine, runsFromHTML(html), 'body', size);
const texts = (word) => word.segs.map((s) => s.t);

test('a character no font has prints as □ and is listed once; invisible ones are not', () => {
  const heb = 'א';
  const regular = face('eb-garamond', false, false);
  assert.ok(!hasGlyph(regular, heb.codePointAt(0)), 'the fixture needs a character EB Garamond lacks');
  const e = createEngine(fixtureModel());
  const ws = wordsOf(`Shalom ${heb}lef and ${heb} again`, e);
  assert.deepEqual(ws.map((w) => texts(w).join('')), ['Shalom', '□lef', 'and', '□', 'again']);
  assert.deepEqual([...e.missing], [heb]);
  // Joiners, variation selectors and combining marks print nothing of their own.
  const mark = '\u20dd';
  assert.ok(!hasGlyph(regular, mark.codePointAt(0)));
  const quiet = createEngine(fixtureModel());
  wordsOf(`a\u200db${mark}c\ufe0f`, quiet);
  assert.equal(quiet.missing.size, 0);
});

test('a character the chosen font lacks comes from the fallback family', async () => {
  const e = await prepare(fixtureModel({ fonts: { body: 'bebas-neue' } }));
  const bebas = face('bebas-neue', false, false);
  const ch = [...'ſþæœ€ŋ'].find((c) => !hasGlyph(bebas, c.codePointAt(0)) && hasGlyph(face('eb-garamond', false, false), c.codePointAt(0)));
  assert.ok(ch, 'the fixture needs a character only the fallback has');
  const [w] = wordsOf(`ab${ch}cd`, e);
  assert.deepEqual(w.segs.map((s) => [s.t, s.f.family]), [['AB'.toLowerCase(), 'bebas-neue'], [ch, 'eb-garamond'], ['cd', 'bebas-neue']]);
  assert.equal(e.missing.size, 0);
});

test('spaces and joiners the face lacks are room, never glyphs of the fallback face', async () => {
  const e = await prepare(fixtureModel({ fonts: { body: 'lora' } }));
  const lora = face('lora', false, false);
  const m = (t) => measure(lora, t, 10);
  const cases = [
    // [character, segments, room in points]
    ['\u200a', ['1', '', '000'], 1], ['\u2009', ['1', '', '000'], 2], ['\u202f', ['1', '', '000'], 2],
    ['\u2003', ['1', '', '000'], 10], ['\u2007', ['1', '', '000'], m('0')],
    ['\u2060', ['1000'], 0], ['\u200d', ['1000'], 0], ['\ufeff', ['1000'], 0],
  ];
  for (const [ch, segs, room] of cases) {
    const name = `U+${ch.codePointAt(0).toString(16)}`;
    assert.ok(!hasGlyph(lora, ch.codePointAt(0)), `the fixture needs Lora to lack ${name}`);
    const ws = wordsOf(`1${ch}000 and`, e);
    assert.deepEqual(texts(ws[0]), segs, name);
    assert.deepEqual([...new Set(ws.flatMap((w) => w.segs.map((s) => s.f.family)))], ['lora'], name);
    const text = segs.length > 1 ? m('1') + m('000') : m('1000');
    assert.ok(Math.abs(ws[0].width - text - room) < 1e-9, `${name}: ${ws[0].width} for ${text} + ${room}`);
    // What is drawn, and so embedded in the PDF, is Lora alone and no empty text.
    const ops = [];
    for (const line of breakLines(e, ws, {})) drawLine(e, ops, line, 0, 20, 200);
    const drawn = ops.filter((o) => o.op === 'text');
    assert.deepEqual([...new Set(drawn.map((o) => o.face))], ['lora-regular'], name);
    assert.ok(drawn.every((o) => o.t), name);
  }
  assert.equal(e.missing.size, 0);
});

test('punctuation is a segment of its own, kerned against the letter before it in the same face', () => {
  const f = face('eb-garamond', false, false);
  const k = kernPair(f, 'y,');
  assert.ok(k < 0);
  const [w] = wordsOf('way,');
  assert.deepEqual(texts(w), ['way', ',']);
  assert.ok(Math.abs(w.segs[0].w - (measure(f, 'way', 10) + k * 10)) < 1e-9);
  assert.ok(Math.abs(w.width - (measure(f, 'way', 10) + k * 10 + measure(f, ',', 10))) < 1e-9);
  const [italic] = wordsOf('<em>way</em>,');
  assert.deepEqual(texts(italic), ['way', ',']);
  assert.equal(italic.segs[0].w, measure(face('eb-garamond', false, true), 'way', 10), 'no kerning across faces');
  assert.deepEqual(texts(wordsOf('3.5')[0]), ['3', '.5']);
});

test('a word met again is kerned and spaced as the first time: measured pieces are shared, never changed', () => {
  const f = face('eb-garamond', false, false);
  const k = kernPair(f, 'y,');
  const once = measure(f, 'way', 10) + k * 10;
  // Plain, then letter-spaced: each narrowing is made on the word's own copy.
  for (const [html, run] of [['way, way, way,', null], [null, { text: 'way, way, way,', track: 0.05 }]]) {
    const ws = html ? wordsOf(html) : words(E, [run], 'body', 10);
    const widths = ws.map((w) => w.segs[0].w);
    assert.equal(new Set(widths).size, 1, `${widths}`);
    if (html) assert.ok(Math.abs(widths[0] - once) < 1e-9);
    else assert.ok(Math.abs(widths[0] - (measure(f, 'way', 10) + 0.5 * 3 - 0.5 + k * 10)) < 1e-9);
    // The same again, in another paragraph.
    const again = html ? wordsOf('way,') : words(E, [{ ...run, text: 'way,' }], 'body', 10);
    assert.equal(again[0].segs[0].w, widths[0]);
  }
});

test('small capitals, capitals lead-in, superscripts and subscripts', () => {
  const [mckay] = words(E, [{ text: 'McKay', smallcaps: true }], 'body', 10);
  assert.deepEqual(mckay.segs.map((s) => [s.t, Math.round(s.size * 1000) / 1000]), [['M', 10], ['C', 7.8], ['K', 10], ['AY', 7.8]]);
  const [lead] = words(E, [{ text: 'Once', caps: true, track: 0.09 }], 'body', 10);
  assert.deepEqual(lead.segs.map((s) => [s.t, s.size]), [['ONCE', 8.2]]);
  assert.ok(Math.abs(lead.segs[0].w - (measure(face('eb-garamond', false, false), 'ONCE', 8.2) + 4 * 0.09 * 8.2)) < 1e-9, 'letter spacing after every character');
  const [sup] = wordsOf('x<sup>2</sup><sub>i</sub>');
  assert.deepEqual(sup.segs.map((s) => [s.t, s.size, Math.round(s.rise * 100) / 100]), [['x', 10, 0], ['2', 6.5, 3.3], ['i', 6.5, -1.2]]);
  const [fn] = wordsOf('word<sup class="fn" data-fn="n7">*</sup>');
  assert.equal(fn.segs[1].fn, 'n7');
  const [marks] = wordsOf('<span class="underline">un</span><span class="strike">do</span><span class="nohyph">ne</span>');
  assert.deepEqual(marks.segs.map((s) => [s.u, s.s, s.nh]), [[true, false, false], [false, true, false], [false, false, true]]);
});

test('text is normalised; soft hyphens are taken out and remembered where they stood', () => {
  const [nfc] = wordsOf('cafe\u0301');
  assert.deepEqual(texts(nfc), ['café']);
  const [shy] = wordsOf('hy\u00adphen\u00ad\u00adation');
  assert.deepEqual([shy.segs[0].t, shy.segs[0].shy], ['hyphenation', [2, 6]]);
  const [edges] = wordsOf('\u00adword\u00ad');
  assert.equal(edges.segs[0].shy, undefined, 'only positions inside the text count');
  const [cut] = wordsOf('wo\u00adrd,');
  assert.deepEqual(cut.segs.map((s) => [s.t, s.shy]), [['word', [2]], [',', undefined]]);
});

test('words break after dashes and slashes, never before them; no-break spaces hold words together', () => {
  const ws = wordsOf('well-known and/or then—now 10\u00a0km');
  assert.deepEqual(ws.map((w) => [texts(w).join(''), w.spaceBefore, Boolean(w.noSpaceAfter)]), [
    ['well-', false, true], ['known', false, false], ['and/', true, true], ['or', false, false],
    ['then—', true, true], ['now', false, false], ['10\u00a0km', true, false],
  ]);
  const lines = wordsOf('one<br/><br/>two');
  assert.deepEqual(lines.map((w) => (w.newline ? '\\n' : texts(w).join(''))), ['one', '\\n', '\\n', 'two']);
});

test('emoji with a picture become emoji segments; a skin tone falls back to the plain picture', async () => {
  const model = fixtureModel({ elements: [{ blocks: [{ type: 'p', html: 'Great 👍🏽 idea 😀 ☺ ©' }] }] });
  const map = await printEmoji(model, 'color');
  assert.equal(model.emoji, map);
  assert.deepEqual(Object.keys(map).sort(), ['1f44d-1f3fd', '1f600']);
  assert.equal(map['1f44d-1f3fd'], 'data:image/png;base64,VGh1bWI=');
  assert.equal(emojiKey('1\ufe0f\u20e3'), '0031-20e3');
  const e = createEngine(model);
  const ws = words(e, runsFromHTML('Great👍🏽 😀!'), 'body', 10);
  const thumb = ws[0].segs[1];
  assert.deepEqual([thumb.emoji, thumb.nh, Math.round(thumb.w * 1000) / 1000], ['1f44d-1f3fd', true, 11.2]);
  assert.deepEqual(texts(ws[1]), ['😀', '!']);
  assert.equal(ws[1].segs[0].w, ws[1].segs[0].size * 1.12, 'an emoji is never kerned');
  assert.equal(e.missing.size, 0, 'emoji without a picture are not reported either');
  // No pictures at all: the page lays out with an empty map.
  setAssetLoader(async (path) => {
    throw new Error(`missing ${path}`);
  });
  const cold = await import(`./emoji.js?again=${Date.now()}`);
  const other = fixtureModel({ elements: [{ html: '😀' }] });
  await assert.rejects(cold.printEmoji(other, 'color'), /emoji pictures unavailable/);
  assert.deepEqual(other.emoji, {});
});

test('families by role, space widths and monospaced paragraphs', () => {
  const e = createEngine(fixtureModel({ fonts: { head: 'manrope', note2: 'ibm-plex-mono', note: undefined } }));
  assert.equal(fam(e, 'head', {}), 'manrope');
  assert.equal(fam(e, 'num', {}), 'eb-garamond');
  assert.equal(fam(e, 'head', { mono: true }), 'ibm-plex-mono');
  assert.equal(fam(e, 'body', { sans: true }), 'manrope');
  assert.equal(fam(e, 'note2', {}), 'ibm-plex-mono');
  assert.equal(fam(e, 'note', {}), 'eb-garamond');
  assert.equal(fam(e, 'caption', {}), 'eb-garamond');
  const space = measure(face('eb-garamond', false, false), ' ', 10);
  assert.equal(spaceW(e, 'body', 10, 0.05), space + 1);
  assert.equal(monoSpace(wordsOf('plain text')), 0);
  // IBM Plex Mono: every character, the space too, is 0.6 em.
  assert.equal(monoSpace(wordsOf('<span class="mono">code here</span>')), 6);
  assert.equal(measure(face('ibm-plex-mono', false, false), 'a b', 10), 18);
  assert.equal(monoSpace(wordsOf('😀 first')), 0);
});
