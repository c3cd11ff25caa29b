// Line breaking measured with IBM Plex Mono, where every character and the
// space are 0.6 em: at 10 pt, 6 points each.
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { breakLines, drawLine } from './lines.js';
import { words } from './words.js';
import { runsFromHTML } from './runs.js';
import { createEngine, prepare } from './engine.js';
import { newPage, placeLines } from './pages.js';
import { centerText, dropInk, paragraph } from './paragraph.js';
import { face, measure } from './faces.js';
import { fixtureModel } from './fixture-model.js';

const MONO = { body: 'ibm-plex-mono', head: 'ibm-plex-mono', drop: 'eb-garamond' };
let hyph;
before(async () => {
  hyph = (await prepare(fixtureModel({ fonts: MONO }))).hyph;
  await prepare(fixtureModel());
});

// These are the first-fit breaker's tests: the Simple setting.
const engine = (fields = {}) => createEngine(fixtureModel({ fonts: MONO, lineBreaking: 'simple', ...fields }), { hyphenator: hyph });
const wordsOf = (E, html, size = 10) => words(E, runsFromHTML(html), 'body', size);
const textOf = (line) => line.words.map((w, k) => (k && w.spaceBefore ? ' ' : '') + w.segs.map((s) => s.t).join('')).join('');
const linesOf = (E, html, options) => breakLines(E, wordsOf(E, html), { size: 10, ...options }).map(textOf);

test('justified spaces may shrink by 22 %: a line fitting at 80 % is taken, at 77 % it is not', () => {
  const E = engine({ hyphenate: false });
  const text = 'aaaa aaaa aaaa aaaa aaaa';
  // Five words of 24 points and four spaces of 6.
  assert.deepEqual(linesOf(E, text, { width: 120 + 4 * 6 * 0.8 }), [text]);
  assert.deepEqual(linesOf(E, text, { width: 120 + 4 * 6 * 0.77 }), ['aaaa aaaa aaaa aaaa', 'aaaa']);
  assert.deepEqual(linesOf(E, text, { width: 120 + 4 * 6 * 0.8, align: 'left' }), ['aaaa aaaa aaaa aaaa', 'aaaa'], 'ragged lines never shrink');
});

test('lines break after a dash or slash, never before it', () => {
  const E = engine({ hyphenate: false });
  assert.deepEqual(linesOf(E, 'aaaa—bbbb', { width: 40 }), ['aaaa—', 'bbbb']);
  assert.deepEqual(linesOf(E, 'aaaa bbbb/cccc', { width: 60 }), ['aaaa bbbb/', 'cccc']);
});

test('a word wider than the line: hyphenated, else cut with a hyphen, code cut without', () => {
  const E = engine();
  const hyphenated = linesOf(E, 'internationalization', { width: 60 });
  assert.ok(hyphenated.length > 1);
  assert.ok(hyphenated.slice(0, -1).every((l) => l.endsWith('-') && l.length * 6 <= 60));
  assert.equal(hyphenated.map((l) => l.replace(/-$/, '')).join(''), 'internationalization');
  assert.deepEqual(linesOf(E, 'zzzzzzzzzzzzzzzzzzzz', { width: 60 }), ['zzzzzzzzz-', 'zzzzzzzzz-', 'zz']);
  assert.deepEqual(linesOf(E, 'zzzzzzzzzzzzzzzzzzzz', { width: 60, code: true }), ['zzzzzzzzzz', 'zzzzzzzzzz']);
  assert.deepEqual(linesOf(E, 'zzzzzzzzzzzzzzzzzzzz', { width: 3 }).slice(0, 2), ['z-', 'z-'], 'at least one character a line');
  // A word of several styles is set segment by segment first.
  assert.deepEqual(linesOf(E, '<em>aaaaaaaa</em>bbbbbbbb', { width: 60 }), ['aaaaaaaa', 'bbbbbbbb']);
});

test('never three hyphenated lines in a row', () => {
  const E = engine({ hyphenate: false });
  // Every line could end at a soft hyphen; every third may not.
  const text = Array.from({ length: 40 }, () => 'abc\u00addefgh').join(' ');
  const lines = breakLines(E, wordsOf(E, text), { size: 10, width: 132, align: 'left' });
  const marks = lines.map((l) => (l.hyphen ? 'H' : '.')).join('');
  assert.ok(!marks.includes('HHH'), marks);
  assert.ok(marks.startsWith('HH.HH.'), marks);
  for (let i = 2; i < lines.length - 1; i++) {
    if (lines[i - 1].hyphen && lines[i - 2].hyphen) assert.ok(132 - lines[i].natural - 6 >= 24, 'the break was there to take');
  }
});

test('a short last line after a hyphenated line takes the whole word back, when it fits there', () => {
  const E = engine({ hyphenate: false });
  const text = 'aaaa aaaa aaaa bb\u00adcc';
  assert.deepEqual(linesOf(E, text, { width: 108, align: 'left' }), ['aaaa aaaa aaaa', 'bbcc']);
  const lines = breakLines(E, wordsOf(E, text), { size: 10, width: 108, align: 'left' });
  assert.deepEqual([lines[0].hyphen, lines[0].natural, lines[1].natural, lines[1].words[0].spaceBefore], [false, 84, 24, true]);
  // The rejoined word would not fit the last line (the first line is wider by its negative indent): it stays hyphenated.
  const long = 'aaaa aaaa aaaa bbbbbbbbbbbbbbb\u00adcc';
  assert.deepEqual(linesOf(E, long, { width: 96, firstIndent: -93, align: 'left' }), ['aaaa aaaa aaaa bbbbbbbbbbbbbbb-', 'cc']);
});

test('a one-word last line pulls a word down only when the line above stays tight enough', () => {
  const E = engine({ hyphenate: false });
  // Ten words of 12 points: moving one down leaves 24 points over 8 gaps, 0.5 of a space each.
  const tight = `${Array(10).fill('aa').join(' ')} x`;
  assert.deepEqual(linesOf(E, tight, { width: 180, align: 'left' }), [Array(9).fill('aa').join(' '), 'aa x']);
  // Four words: moving one leaves 22 points over 2 gaps, almost two spaces each.
  const loose = 'aaaaaaa aaaaaaa aaaaaaa aa x';
  assert.deepEqual(linesOf(E, loose, { width: 160, align: 'left' }), ['aaaaaaa aaaaaaa aaaaaaa aa', 'x']);
  // Nothing crosses a forced line break.
  assert.deepEqual(linesOf(E, `${Array(10).fill('aa').join(' ')}<br/>x`, { width: 180 }), [Array(10).fill('aa').join(' '), 'x']);
});

test('forced line breaks end lines that are set flush left; two in a row leave an empty line', () => {
  const E = engine({ hyphenate: false });
  const lines = breakLines(E, wordsOf(E, 'aa bb<br/><br/>cc dd ee ff gg'), { size: 10, width: 40 });
  assert.deepEqual(lines.map(textOf), ['aa bb', '', 'cc dd', 'ee ff', 'gg']);
  assert.deepEqual(lines.map((l) => l.last), [true, true, false, false, true]);
  const ops = drawLine(E, [], lines[0], 100, 50, 40);
  assert.deepEqual(ops.map((o) => [o.t, o.x]), [['aa', 100], ['bb', 118]], 'a forced break is not stretched');
  const stretched = drawLine(E, [], lines[2], 100, 50, 40);
  assert.deepEqual(stretched.map((o) => [o.t, o.x]), [['cc', 100], ['dd', 128]], 'a full line is justified');
});

test('setting a line: alignments, indents, letter spacing, underlines and emoji', () => {
  const E = engine({ hyphenate: false, emoji: { '1f600': 'data:image/png;base64,AA==' } });
  E.emojiKeys = 1;
  const [line] = breakLines(E, wordsOf(E, 'ab cd'), { size: 10, width: 100, align: 'center' });
  assert.deepEqual(drawLine(E, [], line, 0, 20, 100).map((o) => o.x), [35, 53]);
  const [right] = breakLines(E, wordsOf(E, 'ab cd'), { size: 10, width: 100, align: 'right', firstIndent: 10 });
  assert.deepEqual(drawLine(E, [], right, 0, 20, 100).map((o) => o.x), [70, 88]);
  const [marked] = breakLines(E, wordsOf(E, '<span class="underline">ab</span> 😀'), { size: 10, width: 100, align: 'left', firstIndent: 5 });
  const ops = drawLine(E, [], marked, 0, 20, 100);
  assert.deepEqual(ops[0], { op: 'text', x: 5, y: 20, t: 'ab', face: 'ibm-plex-mono-regular', size: 10 });
  assert.deepEqual(ops[1], { op: 'line', x1: 5, y1: 21.2, x2: 17, y2: 21.2, w: 0.5 });
  assert.equal(ops[2].op, 'image');
  assert.equal(ops[2].key, 'emoji:1f600');
  assert.ok(Math.abs(ops[2].x - (23 + 0.3)) < 1e-9 && Math.abs(ops[2].y - (20 - 8.6)) < 1e-9 && Math.abs(ops[2].w - 10.6) < 1e-9);
  const [tracked] = breakLines(E, words(E, [{ text: 'abc', track: 0.1 }], 'body', 10), { size: 10, width: 100, align: 'left' });
  assert.deepEqual(drawLine(E, [], tracked, 0, 20, 100).map((o) => [o.t, o.x]), [['a', 0], ['b', 7], ['c', 14]]);
});

function page(E) {
  newPage(E, { index: 0 });
  return E.page;
}

test('display lines shrink a title that is too wide, never below half its size, and never hyphenate', async () => {
  const E = createEngine(fixtureModel({ fonts: MONO }), { hyphenator: hyph });
  page(E);
  // Column 261 points; 20 characters at 24 pt are 480 wide.
  assert.equal(centerText(E, 'Supercalifragilistic', { index: 0 }, { size: 40 }), 1);
  const size = E.page.ops[0].size;
  assert.ok(Math.abs(size - 40 * (261 / 480) * 0.98) < 1e-9);
  E.page.ops.length = 0;
  centerText(E, 'A'.repeat(90), { index: 0 }, { size: 40 });
  assert.ok(E.page.ops.every((o) => o.size === 20), 'half the size at least');
  E.page.ops.length = 0;
  assert.equal(centerText(E, 'Hyphenation internationalization', { index: 0 }, { size: 20 }), 2);
  assert.deepEqual(E.page.ops.map((o) => o.t), ['Hyphenation', 'internationalization']);
  // Capitals are spaced 0.14 em apart.
  E.page.ops.length = 0;
  centerText(E, 'abc', { index: 0 }, { size: 10, upper: true });
  assert.deepEqual(E.page.ops.map((o) => o.t), ['A', 'B', 'C']);
  assert.ok(Math.abs(E.page.ops[1].x - E.page.ops[0].x - 7.4) < 1e-9);
});

test('drop caps: the dropped lines make room, a short paragraph keeps the height of the cap', () => {
  const E = createEngine(fixtureModel());
  page(E);
  const y0 = E.y;
  const lines = paragraph(E, '<span class="dropcap lines-2">T</span>he end.', { index: 0 }, { dropcap: true });
  assert.equal(lines.length, 1);
  assert.ok(Math.abs(E.y - y0 - 2 * 14) < 1e-9, 'the second dropped line is added after the paragraph');
  const cap = E.page.ops.find((o) => o.t === 'T');
  const f = face('eb-garamond', false, false);
  const capSize = (14 + 0.72 * 11) / (f.fk.capHeight / f.fk.unitsPerEm);
  assert.ok(Math.abs(cap.size - capSize) < 1e-9);
  assert.ok(Math.abs(cap.y - (y0 + 0.78 * 14 + 14)) < 1e-9, 'on the baseline of the second line');
  const first = E.page.ops.find((o) => o.t === 'he');
  const expected = measure(f, 'T', capSize) + 0.25 * 11;
  assert.ok(Math.abs(first.x - E.page.x - expected) < 1e-9, 'the first line starts after the cap');
  assert.deepEqual(dropInk('eb-garamond', 'Q', false), [0, 0.116, 0.248]);
  assert.deepEqual(dropInk('eb-garamond', 'Ĵ', true), [0.082, 0, 0.2], 'an accented letter uses its base letter');
  assert.deepEqual(dropInk('no-such-family', 'Q', false), [0, 0, 0]);
});

test('a drop cap whose ink reaches below its room drops one line more; a raised cap pushes the paragraph down', () => {
  const E = createEngine(fixtureModel());
  page(E);
  const text = 'Quietly the water rose over the stones of the harbour, grey and patient, and the lamp kept its watch over the nets and the boats. '.repeat(2).trim();
  const lines = paragraph(E, `<span class="dropcap lines-2">Q</span>${text.slice(1)}`, { index: 0 }, { dropcap: true });
  // Q descends 0.248 em below its baseline, more than the 5.2 points under a line.
  assert.ok(lines[2].indent > 0 && lines[3].indent === 0, 'three lines make room');
  const R = createEngine(fixtureModel());
  page(R);
  const y0 = R.y;
  const raised = paragraph(R, `<span class="dropcap raised">Q</span>${text.slice(1)}`, { index: 0 }, { dropcap: true });
  assert.ok(raised[0].indent > 0 && raised[1].indent === 0);
  const firstText = R.page.ops.find((o) => o.t !== 'Q');
  assert.ok(Math.abs(firstText.y - (y0 + 0.72 * 11 * 2.2 - 0.72 * 11 + 0.78 * 14)) < 1e-9);
});

test('first-line small capitals, indents and a picture wrapped beside the text', () => {
  const E = createEngine(fixtureModel());
  page(E);
  const html = 'The harbour lamp kept its watch over water and stone while gulls argued above the nets and the ferry rang twice.';
  const lines = paragraph(E, html, { index: 0 }, { firstLineCaps: true, indent: 15 });
  const sizes = (line) => line.words.flatMap((w) => w.segs.map((s) => s.size));
  assert.ok(sizes(lines[0]).some((s) => s < 11) && lines[0].words.every((w) => w.segs.every((s) => s.t === s.t.toUpperCase())));
  assert.ok(sizes(lines[1]).every((s) => s === 11), 'only the first line');
  assert.equal(lines[0].indent, 15);
  const W = createEngine(fixtureModel());
  page(W);
  W.wrap = { page: W.page, bottom: W.y + 2 * 14, w: 80, right: true };
  const wrapped = paragraph(W, html, { index: 0 }, {});
  assert.deepEqual(wrapped.slice(0, 3).map((l) => [l.cut, l.indent]), [[80, 0], [80, 0], [0, 0]]);
  assert.equal(W.wrap, null, 'a wrap the text has passed is cleared');
});

test('placing lines: a lone first line moves on, a lone last line is not left behind', () => {
  const E = createEngine(fixtureModel());
  const el = { index: 0 };
  const all = breakLines(E, wordsOf(E, Array(200).fill('word').join(' '), 11), { size: 11 });
  const lines = (n) => all.slice(0, n);
  const fill = (room) => {
    newPage(E, el);
    E.y = E.bottom + 0.22 * E.lead - room * E.lead;
  };
  const two = lines(2);
  assert.equal(two.length, 2);
  fill(1);
  placeLines(E, two, el);
  assert.equal(E.pages.length, 2, 'two lines with room for one go to the next page');
  assert.equal(E.pages[0].ops.length, 0);
  assert.ok(E.pages[1].ops.length > 0);
  const five = lines(5);
  assert.equal(five.length, 5);
  fill(4);
  const before = E.pages.length;
  placeLines(E, five, el);
  const perPage = E.pages.slice(before - 1).map((p) => new Set(p.ops.map((o) => o.y)).size);
  assert.deepEqual(perPage, [3, 2]);
});
