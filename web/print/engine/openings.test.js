// Element openings, display pages and body blocks, measured with IBM Plex
// Mono at 10 pt on 12 pt lines (every character 6 points wide).
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { prepare } from './engine.js';
import { run } from './layout.js';
import { fixtureModel } from './fixture-model.js';

const MONO = { body: 'ibm-plex-mono', head: 'ibm-plex-mono', drop: 'ibm-plex-mono', num: 'ibm-plex-mono' };
const model = (style = {}, fields = {}) => fixtureModel({
  fonts: MONO, fontSize: 10, leading: 12, hyphenate: false, style: { align: 'justify', sink: 0.2, ...style }, ...fields,
});

before(async () => {
  await prepare(model());
});

const lines = (n) => Array(7 * n).fill('aaaaa').join(' ');
const p = (html, role = '') => ({ type: 'p', html, role });
const el = (index, type, fields = {}) => ({ index, id: `e${index}`, type, bodyMatter: true, headers: true, beginOn: 'either', ...fields });
const texts = (page) => page.ops.filter((o) => o.op === 'text' && !o.deco);
const topText = (page, pred = () => true) => Math.min(...texts(page).filter(pred).map((o) => o.y));

test('a short chapter heading still starts the text at least 0.4 of the way down, unless the heading space is its own', () => {
  const area = (E) => E.bottom - E.top;
  const m = model({ sink: 0.04, bottomSpace: 2.2 });
  m.elements = [el(0, 'chapter', { head: { title: 'A' }, blocks: [p('bbbbb')] })];
  const E = run(m);
  const gap = 2 * E.lead;
  const floor = E.top + 0.4 * area(E) + gap - 2 * E.lead;
  assert.ok(Math.abs(topText(E.pages[0], (o) => o.t === 'bbbbb') - (floor + 0.78 * E.lead)) < 1e-9);
  const own = model({ sink: 0.04 });
  own.elements = [el(0, 'chapter', { head: { title: 'A' }, headOwn: { space: 'none' }, blocks: [p('bbbbb')] })];
  const O = run(own);
  assert.ok(topText(O.pages[0], (o) => o.t === 'bbbbb') < floor, 'its own heading space: no floor');
});

test('a framed chapter number: a circle round the label, at least 0.7 of its size wide', () => {
  const m = model({ numFrame: 'circle', numSize: 1 });
  m.elements = [el(0, 'chapter', { head: { label: '7', title: '' }, blocks: [p('x')] })];
  const E = run(m);
  const circle = E.pages[0].ops.find((o) => o.op === 'shape');
  const ls = 10 * 1 * 1.05;
  assert.equal(circle.kind, 'circle');
  assert.ok(Math.abs(circle.r - (0.35 * ls + 0.5 * ls)) < 1e-9);
  const label = E.pages[0].ops.find((o) => o.t === '7');
  assert.ok(Math.abs(label.x + 0.3 * ls - circle.cx) < 1e-9, 'centred on the circle');
  assert.ok(Math.abs(label.y - (circle.cy + 0.34 * ls)) < 1e-9);
});

test('a split heading puts the title under the label when both do not fit on one line', () => {
  for (const [title, beside] of [['Short', true], ['A title far too long to stand beside its label', false]]) {
    const m = model({ headSplit: true, numSize: 2 });
    m.elements = [el(0, 'chapter', { head: { label: 'Chapter 1', title }, blocks: [p('x')] })];
    const E = run(m);
    const ops = texts(E.pages[0]);
    // The label at twice the text size, the title at 0.55 of that.
    const labelY = ops.find((o) => o.t === 'C' && o.size === 20).y;
    const titleOp = ops.find((o) => o.t === title[0].toUpperCase() && Math.abs(o.size - 11) < 1e-9);
    assert.equal(titleOp.y <= labelY + 1e-9, beside, title);
    if (!beside) assert.equal(titleOp.x, E.pages[0].x, 'left-aligned under it');
    assert.ok(E.pages[0].ops.some((o) => o.op === 'line' && o.w === 1.1), 'over a rule');
  }
});

test('the copyright page sits at the foot; a centred dedication moves down only while it keeps to one page', () => {
  const m = model();
  m.elements = [el(0, 'copyright', { special: 'copyright', bodyMatter: false, headers: false, blocks: [p('Copyright 2026'), p('All rights')] })];
  const E = run(m);
  const ys = texts(E.pages[0]).map((o) => o.y);
  const lead = 0.82 * E.lead;
  assert.ok(Math.abs(Math.max(...ys) - (E.bottom - lead + 0.78 * lead - 0.5 * E.lead)) < 1e-6, 'the last line ends on the foot');
  const short = model();
  short.elements = [el(0, 'dedication', { special: 'dedication', bodyMatter: false, headOwn: { place: 'center' }, blocks: [p('For you')] })];
  const S = run(short);
  assert.ok(topText(S.pages[0]) > S.top + 100, 'moved down the page');
  const long = model();
  long.elements = [el(0, 'dedication', { special: 'dedication', bodyMatter: false, headOwn: { place: 'center' }, blocks: [p(lines(50))] })];
  const L = run(long);
  assert.ok(Math.abs(topText(L.pages[0]) - (L.top + 0.78 * L.lead)) < 1e-9, 'one that runs onto a second page is not moved');
});

test('a full-page heading picture faces the heading on a verso; across a spread its halves meet at the spine', () => {
  const pic = { aspect: 1, bytes: new Uint8Array(0), type: 'image/png' };
  const m = model({}, { images: { P: pic, 'S#L': pic, 'S#R': pic, S: pic } });
  m.elements = [
    el(0, 'chapter', { isStart: true, beginOn: 'right', blocks: [p('one')] }),
    el(1, 'chapter', { beginOn: 'right', picturePage: 'P', picturePageExtent: 'margins', blocks: [p('two')] }),
    el(2, 'chapter', { beginOn: 'right', picturePage: 'S', pictureSpread: true, picturePageExtent: 'safe', blocks: [p('three')] }),
  ];
  const E = run(m);
  const kinds = E.pages.map((pg) => (pg.blank ? 'blank' : pg.picture ? 'picture' : pg.el));
  assert.deepEqual(kinds, [0, 'picture', 1, 'picture', 2, 'blank']);
  assert.equal(E.pages[1].side, 'verso');
  const left = E.pages[3].ops.find((o) => o.op === 'image');
  const right = E.pages[4].ops.find((o) => o.op === 'image');
  assert.deepEqual([left.key, left.x + left.w], ['S#L', E.W], 'the left half reaches the spine');
  assert.deepEqual([right.key, right.x], ['S#R', 0], 'the right half starts at it');
});

test('openings: a quotation first leaves the paragraph after it the first; a continued list resumes its numbers across chapters', () => {
  const m = model({ indentSize: 1.3 });
  m.elements = [
    el(0, 'chapter', { blocks: [{ type: 'quote', items: ['Quoted.'] }, p('After the quote.', 'first'), { type: 'list', ordered: true, ltype: '1', items: ['One', 'Two'] }] }),
    el(1, 'chapter', { blocks: [{ type: 'list', ordered: true, ltype: '1', cont: true, items: ['Three'] }] }),
  ];
  const E = run(m);
  const after = texts(E.pages[0]).find((o) => o.t === 'After');
  assert.equal(after.x, E.pages[0].x, 'no indent');
  const markers = E.pages.flatMap((pg) => texts(pg).filter((o) => /^\d+\.$/.test(o.t)).map((o) => o.t));
  assert.deepEqual(markers, ['1.', '2.', '3.']);
});

test('a code line longer than the column is cut without a hyphen', () => {
  const m = model();
  m.elements = [el(0, 'chapter', { blocks: [{ type: 'code', text: 'x'.repeat(80) }] })];
  const E = run(m);
  const code = texts(E.pages[0]).filter((o) => /^x+$/.test(o.t));
  assert.ok(code.length >= 2);
  assert.equal(code.map((o) => o.t).join(''), 'x'.repeat(80));
  assert.ok(E.pages[0].ops.some((o) => o.op === 'rrect' && o.fill === 0.95), 'on a grey box');
});
