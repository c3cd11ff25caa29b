// Optimum-fit line breaking, measured with IBM Plex Mono (every character
// and the space 6 points at 10 pt), and hyphenation beside punctuation
// with EB Garamond and the English patterns.
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { EXPAND, LETTER_SHRINK, LETTER_STRETCH, TOLERANCES, badnessOf, demeritsOf, fitnessOf } from './optimum.js';
import { breakLines, drawLine } from './lines.js';
import { words } from './words.js';
import { runsFromHTML } from './runs.js';
import { createEngine, prepare } from './engine.js';
import { fixtureModel } from './fixture-model.js';
import { paragraph } from './paragraph.js';
import { newPage } from './pages.js';

const MONO = { body: 'ibm-plex-mono', head: 'ibm-plex-mono', drop: 'eb-garamond' };
let hyph;
before(async () => {
  hyph = (await prepare(fixtureModel({ fonts: MONO }))).hyph;
});

const engine = (fields = {}) => createEngine(fixtureModel({ fonts: MONO, ...fields }), { hyphenator: hyph });
const textOf = (line) => line.words.map((w, k) => (k && w.spaceBefore ? ' ' : '') + w.segs.map((s) => s.t).join('')).join('');
const linesOf = (E, html, options, size = 10) => breakLines(E, words(E, runsFromHTML(html), 'body', size), { size, ...options });

test('badness, fitness classes and demerits', () => {
  const cases = [
    // ratio, badness, fitness class
    [0, 0, 1], [0.5, 12.5, 1], [1, 100, 2], [2, 800, 3], [-0.6, 21.6, 0], [-1, 100, 0],
  ];
  for (const [r, b, fit] of cases) {
    assert.ok(Math.abs(badnessOf(r) - b) < 1e-9, `badness at ${r}`);
    assert.equal(fitnessOf(r), fit, `fitness at ${r}`);
  }
  assert.equal(badnessOf(-1.01), Infinity, 'beyond the shrink limit a line cannot be set');
  assert.equal(badnessOf(10), 10000, 'badness is capped');
  assert.equal(demeritsOf(0, 0), 100);
  assert.equal(demeritsOf(100, 50), 110 * 110 + 2500);
  assert.equal(demeritsOf(0, -10000), 100, 'a forced break adds nothing');
});

test('a hand-worked paragraph: the loose first line is chosen over the far looser second line of first fit', () => {
  // 13 characters a line (78 pt); words of 3, 5, 1, 1, 4, 6, 4, 1, 3 characters.
  const text = 'aaa bbbbb c d eeee ffffff gggg h iii';
  const simple = linesOf(engine({ hyphenate: false, lineBreaking: 'simple' }), text, { width: 78 });
  assert.deepEqual(simple.map(textOf), ['aaa bbbbb c d', 'eeee ffffff', 'gggg h iii']);
  const lines = linesOf(engine({ hyphenate: false }), text, { width: 78 });
  assert.deepEqual(lines.map(textOf), ['aaa bbbbb c', 'd eeee ffffff', 'gggg h iii']);
  // Line 1: 66 pt of 78. Its two spaces stretch 3 pt each, the six gaps
  // between letters inside its words LETTER_STRETCH em each and its 54 pt
  // of glyphs EXPAND of their width: ratio 12 ÷ that stretch, badness
  // 100 r³, very loose after a decent start:
  // (10 + b)² + 3000.
  // Line 2: exactly full, decent after very loose: 10² + 3000.
  // Line 3: the last line, filled out: 10².
  const r = 12 / (2 * 3 + 6 * 10 * LETTER_STRETCH + 54 * EXPAND);
  const b = 100 * r ** 3;
  assert.ok(Math.abs(lines[0].ratio - r) < 1e-9);
  const near = (a, e) => assert.ok(Math.abs(a - e) < 1e-6, `${a} against ${e}`);
  near(lines[0].demerits, (10 + b) ** 2 + 3000);
  near(lines[1].demerits, (10 + b) ** 2 + 3000 + 100 + 3000);
  near(lines[2].demerits, (10 + b) ** 2 + 3000 + 100 + 3000 + 100);
  // The letters of the loose line take their share, up to their limit.
  assert.equal(lines[0].letters, LETTER_STRETCH);
  assert.equal(lines[0].expand, EXPAND);
  assert.equal(lines[1].letters, 0);
  assert.equal(lines[1].expand, 0);
  assert.ok(lines.slice(0, 2).every((l) => !l.last) && lines[2].last);
});

test('looseness: the best breaks with a line more or fewer, within the tolerance, never ending on a lone short word', () => {
  const E = engine({ hyphenate: false });
  const cases = [
    // text, looseness, the lines (null: refused)
    ['a b c d e f g h i j k l m n o p q r s t', 1, ['a b c d e f', 'g h i j k l', 'm n o p q r', 's t']],
    ['aa b ccccc d e fffff gggg hh i jj kkk ll mm', -1, ['aa b ccccc d e', 'fffff gggg hh', 'i jj kkk ll mm']],
    // Two lines of ten letters in thirteen places cannot be had.
    ['a b c d e f g h i j k l m n o p q r s t', -1, null],
    // Five lines would stretch four letters over thirteen places.
    ['a b c d e f g h i j k l m n o p q r s t', 2, null],
    // A line more would leave "mm" alone on the last line …
    ['aa bb cc dd ee ff gg hh ii jj kk ll mm', 1, null],
    // … but a last word a quarter of the line wide may stand alone.
    ['aa bb cc dd ee ff gg hh ii jj kk ll mmmmm', 1, ['aa bb cc dd', 'ee ff gg hh', 'ii jj kk ll', 'mmmmm']],
  ];
  for (const [text, looseness, expected] of cases) {
    const best = linesOf(E, text, { width: 78 });
    const lines = linesOf(E, text, { width: 78, looseness });
    if (!expected) {
      assert.equal(lines, null, `${text} (${looseness})`);
      continue;
    }
    assert.equal(best.length + looseness, expected.length, `${text}: the best setting has ${best.length} lines`);
    assert.deepEqual(lines.map(textOf), expected, `${text} (${looseness})`);
    // It costs more than the best setting, and every line is within the tolerance.
    assert.ok(lines.at(-1).demerits > best.at(-1).demerits);
    assert.ok(lines.every((l) => badnessOf(l.ratio) <= TOLERANCES[1]), lines.map((l) => l.ratio).join(' '));
    assert.ok(lines.at(-1).last && lines.slice(0, -1).every((l) => !l.last));
  }
  // The default setting is untouched by asking for none, and the simple
  // setting has no other settings to offer.
  assert.deepEqual(linesOf(E, cases[0][0], { width: 78, looseness: 0 }).map(textOf), ['a b c d e f g', 'h i j k l m n', 'o p q r s t']);
  assert.equal(linesOf(engine({ hyphenate: false, lineBreaking: 'simple' }), cases[0][0], { width: 78, looseness: 1 }), null);
});

test('justified spaces shrink by up to 22 % and never below a thin space; first fit keeps its 22 %', async () => {
  const E = engine({ hyphenate: false });
  // Five words of 24 points and four spaces of 6: shrunk to 80 % they fit;
  // at 77 % they fit only because the letters draw together and the
  // glyphs narrow a little, the spaces staying at 78 % or more; tighter
  // still, four words stretch.
  const text = 'aaaa aaaa aaaa aaaa aaaa';
  assert.deepEqual(linesOf(E, text, { width: 120 + 4 * 6 * 0.8 }).map(textOf), [text]);
  const tight = linesOf(E, text, { width: 120 + 4 * 6 * 0.77 });
  assert.deepEqual(tight.map(textOf), [text]);
  const ops = drawLine(E, [], tight[0], 0, 10, 120 + 4 * 6 * 0.77);
  // (The last letter of a word has no letter spacing after it: three gaps a word.)
  for (let k = 1; k < ops.length; k++) assert.ok(ops[k].x - (ops[k - 1].x + 24 * ops[k - 1].sx + 3 * ops[k - 1].ls) >= 0.78 * 6 - 1e-9);
  assert.ok(ops.every((op) => op.sx < 1 && op.sx >= 1 - EXPAND), 'the glyphs are drawn narrower, within their limit');
  const limit = 120 + 4 * 6 * 0.78 - 15 * 10 * LETTER_SHRINK - 120 * EXPAND;
  assert.deepEqual(linesOf(E, text, { width: limit + 0.01 }).map(textOf), [text]);
  assert.deepEqual(linesOf(E, text, { width: limit - 0.05 }).map(textOf), ['aaaa aaaa aaaa aaaa', 'aaaa']);
  // EB Garamond's space is about 0.21 em, so at 22 % less it would be
  // narrower than a thin space (1/6 em): total fit stops the spaces at the
  // thin space (the letters may draw together a little as well).
  const model = fixtureModel({ hyphenate: false });
  await prepare(model);
  const G = createEngine(model, { hyphenator: null });
  const S = createEngine({ ...model, lineBreaking: 'simple' }, { hyphenator: null });
  const list = words(G, runsFromHTML(text), 'body', 11);
  const sw = breakLines(G, list, { size: 11, width: 1000 })[0].sw;
  const natural = list.reduce((a, w) => a + w.width, 0) + 4 * sw;
  const thin = 11 / 6;
  assert.ok(sw - thin < 0.22 * sw, 'the thin space is the tighter limit here');
  const glyphs = list.reduce((a, w) => a + w.width, 0);
  const tightest = natural - 4 * (sw - thin) - 15 * 11 * LETTER_SHRINK - glyphs * EXPAND;
  const set = breakLines(G, list, { size: 11, width: tightest + 0.01 });
  assert.equal(set.length, 1);
  const drawn = drawLine(G, [], set[0], 0, 10, tightest + 0.01);
  for (let k = 1; k < drawn.length; k++) {
    const end = drawn[k - 1].x + list[k - 1].width * drawn[k - 1].sx + 3 * drawn[k - 1].ls;
    assert.ok(drawn[k].x - end >= thin - 1e-6, `space ${k}: ${(drawn[k].x - end).toFixed(3)} pt`);
  }
  assert.equal(breakLines(G, list, { size: 11, width: tightest - 0.05 }).length, 2);
  // First fit lets the spaces shrink by 22 %, below a thin space.
  const simple = breakLines(S, list, { size: 11, width: natural - 4 * 0.215 * sw });
  assert.equal(simple.length, 1, 'simple still shrinks by 22 %');
});

test('forced line breaks, a word wider than the line, and the simple setting', () => {
  const E = engine({ hyphenate: false });
  assert.deepEqual(linesOf(E, 'aaa bbb<br>ccc<br><br>ddd', { width: 60 }).map((l) => [textOf(l), l.last]),
    [['aaa bbb', true], ['ccc', true], ['', true], ['ddd', true]]);
  // A word wider than the line cannot be set by total fit: first fit cuts it.
  const overfull = 'zz zzzzzzzzzzzzzzzzzzzz';
  assert.deepEqual(linesOf(E, overfull, { width: 60 }).map(textOf), ['zz', 'zzzzzzzzz-', 'zzzzzzzzz-', 'zz']);
  assert.deepEqual(linesOf(E, overfull, { width: 60 }).map(textOf), linesOf(engine({ hyphenate: false, lineBreaking: 'simple' }), overfull, { width: 60 }).map(textOf));
  // Ragged text is always first fit.
  assert.deepEqual(linesOf(E, 'aaa bbbbb c d eeee ffffff gggg h iii', { width: 78, align: 'left' }).map(textOf), ['aaa bbbbb c d', 'eeee ffffff', 'gggg h iii']);
});

test('never three hyphenated lines in a row, and the hyphens are marked on their lines', () => {
  const E = engine({ hyphenate: false });
  const text = Array.from({ length: 40 }, () => 'abc\u00addefgh').join(' ');
  const lines = linesOf(E, text, { width: 132 });
  const marks = lines.map((l) => (l.hyphen ? 'H' : '.')).join('');
  assert.ok(marks.includes('H'), marks);
  assert.ok(!marks.includes('HHH'), marks);
  for (const l of lines) assert.equal(l.hyphen, textOf(l).endsWith('-'));
  assert.equal(lines.map((l) => textOf(l).replace(/-$/, '')).join(' ').replace(/(?<=abc) ?(?=defgh)/g, ''), text.replace(/\u00ad/g, ''));
});

test('words beside punctuation and quotes are hyphenated at their letters’ points; English names in capitals are not', async () => {
  const model = fixtureModel();
  const E = createEngine(model, { hyphenator: (await prepare(model)).hyph });
  const cases = [
    // text, and the end of a line that must appear at some width
    ['xx xx xx “approvingly.”', 'approv-'],
    ['xx xx xx (approvingly),', 'approv-'],
    ['xx xx xx approvingly;', 'approv-'],
  ];
  for (const [text, piece] of cases) {
    let found = null;
    for (let width = 40; width < 140 && !found; width += 1) {
      const lines = linesOf(E, text, { width }, 11);
      const ends = lines.map(textOf);
      if (ends.some((l) => l.endsWith(piece))) found = ends;
    }
    assert.ok(found, `${text}: hyphenated at a pattern point`);
    assert.equal(found.map((l) => l.replace(/-$/, '')).join(' ').replace(/- /, '').replace(/(?<=approv) /, ''), text, 'nothing lost or added');
    assert.ok(found.join(' ').includes(piece), text);
  }
  // The same word in capitals, as a name, is left whole in English.
  // (From widths where the word fits a line: a wider word is cut by first fit.)
  for (let width = 90; width < 160; width += 1) {
    const ends = linesOf(E, 'xx xx xx APPROVINGLY, xx', { width }, 11).map(textOf);
    assert.ok(!ends.some((l) => /-$/.test(l)), `width ${width}: ${ends}`);
  }
  // The simple setting keeps words followed by punctuation whole.
  const S = createEngine({ ...model, lineBreaking: 'simple' }, { hyphenator: E.hyph });
  for (let width = 90; width < 140; width += 1) {
    const ends = linesOf(S, 'xx xx xx approvingly.', { width }, 11).map(textOf);
    assert.ok(!ends.some((l) => l.endsWith('-')), `simple, width ${width}: ${ends}`);
  }
});

test('first-line small capitals: every word of the first line is in small capitals, and no more', async () => {
  const model = fixtureModel();
  const E = createEngine(model, { hyphenator: (await prepare(model)).hyph });
  const html = 'The ferry left at seven, which meant the harbour café opened at half past six, which meant Maren had forty minutes to buy a coffee, drink half of it, and spill the other half down her coat.';
  const isCaps = (w) => w.segs.every((s) => s.t === s.t.toUpperCase() && s.track > 0);
  let checked = 0;
  for (const shrink of [0, 6, 12, 18, 24, 30, 36, 42, 48, 54, 60]) {
    newPage(E, { index: 0 }, {});
    E.colW = 261 - shrink;
    const lines = paragraph(E, html, { index: 0 }, { align: 'justify', firstLineCaps: true, indent: 0 });
    assert.ok(lines[0].words.every(isCaps), `width ${E.colW}: ${textOf(lines[0])}`);
    assert.ok(!lines[0].hyphen && !lines[0].last, `width ${E.colW}: the first line is whole words, justified`);
    assert.ok(!isCaps(lines[1].words[0]), `width ${E.colW}: the second line begins in normal letters`);
    checked++;
  }
  assert.equal(checked, 11);
});

test('a paragraph longer than any before it sets as it would alone, and so do the paragraphs after it', () => {
  const E = engine();
  const short = 'aaa bbbbb c d eeee ffffff gggg h iii';
  const before = linesOf(E, short, { width: 78 }).map(textOf);
  // Thousands of words of varied lengths: more items and break nodes
  // than the breaker has room for until then.
  const long = Array.from({ length: 8000 }, (_, k) => 'abcdefghij'.slice(0, 1 + ((k * 7) % 9))).join(' ');
  const lines = linesOf(E, long, { width: 261 });
  assert.ok(lines.every((l) => !Number.isNaN(l.ratio) && l.ratio !== undefined), 'set by total fit');
  assert.equal(lines.map(textOf).join(' '), long, 'every word, in order, none twice');
  assert.ok(lines.every((l) => l.ratio >= -1 - 1e-9), 'no line shrunk past its limit');
  assert.deepEqual(linesOf(E, short, { width: 78 }).map(textOf), before);
  // The long paragraph again gives the same lines.
  assert.deepEqual(linesOf(E, long, { width: 261 }).map(textOf), lines.map(textOf));
});
