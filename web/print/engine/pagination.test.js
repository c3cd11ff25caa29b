// Pagination measured with IBM Plex Mono at 10 pt on 12 pt lines: every
// character and space is 6 points, so seven words of five letters fill one
// line of the 261-point column, and a page holds 40 lines.
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { prepare, createEngine } from './engine.js';
import { newPage, placeLines, limit } from './pages.js';
import { breakLines } from './lines.js';
import { words } from './words.js';
import { runsFromHTML } from './runs.js';
import { layout, run } from './layout.js';
import { redecorate } from './decorate.js';
import { footMarker } from './notes.js';
import { fixtureModel } from './fixture-model.js';

const MONO = { body: 'ibm-plex-mono', head: 'ibm-plex-mono', drop: 'ibm-plex-mono', num: 'ibm-plex-mono', note: 'ibm-plex-mono' };
const model = (fields = {}) => fixtureModel({ fonts: MONO, fontSize: 10, leading: 12, hyphenate: false, style: { align: 'justify', clarify: true }, ...fields });

before(async () => {
  await prepare(model());
});

/** A paragraph of n full lines. */
const lines = (n) => Array(7 * n).fill('aaaaa').join(' ');
const p = (html, fields = {}) => ({ type: 'p', html, role: '', ...fields });
const chapter = (index, blocks, fields = {}) => ({
  index, id: `c${index}`, type: 'chapter', bodyMatter: true, headers: true, beginOn: 'either', blocks, ...fields,
});
// The text lines of a page: baselines of body-size text that is not a running head or a note.
const textLines = (page) => new Set(page.ops.filter((o) => o.op === 'text' && !o.deco && !o.fn && o.size === 10).map((o) => o.y)).size;

test('widows and orphans: a lone first line moves on, a lone last line is not left, neither is traded for the other', () => {
  const cases = [
    // [lines in the paragraph, lines of room, lines on the first page and after]
    [2, 1, [0, 2]],
    [5, 4, [3, 2]],
    [3, 2, [0, 3]],
    [4, 3, [2, 2]],
    [3, 3, [3]],
    [6, 1, [0, 6]],
  ];
  for (const [n, room, expected] of cases) {
    const E = createEngine(model());
    const el = { index: 0 };
    const set = breakLines(E, words(E, runsFromHTML(lines(n))), {});
    assert.equal(set.length, n);
    newPage(E, el);
    E.y = limit(E) - room * E.lead;
    placeLines(E, set, el);
    assert.deepEqual(E.pages.map(textLines), expected, `${n} lines with room for ${room}`);
  }
});

test('keep together: a block that would spill starts on the next page, unless it calls a footnote', () => {
  const quote = (html) => ({ type: 'quote', items: [html], keep: true });
  for (const [note, expectMoved] of [[false, true], [true, false]]) {
    const call = note ? '<sup class="fn" data-fn="n1">1</sup>' : '';
    const m = model({ notes: { n1: 'A note.' }, footRestart: 'chapter', footFormat: '1' });
    m.elements = [chapter(0, [p(lines(37)), quote(`${Array(21).fill('qqqqq').join(' ')}${call}`), p(lines(1))])];
    const E = run(m);
    const firstPageQuote = E.pages[0].ops.some((o) => o.t === 'qqqqq');
    assert.equal(!firstPageQuote, expectMoved, note ? 'with a footnote it stays' : 'without, it moves');
  }
});

test('keep with next: a subhead-like block at the foot goes with what follows', () => {
  const m = model();
  m.elements = [chapter(0, [p(lines(39)), { type: 'center', items: ['Heading'], keepNext: true }, p(lines(3))])];
  const E = run(m);
  const where = E.pages.findIndex((pg) => pg.ops.some((o) => o.t === 'Heading'));
  const after = E.pages.findIndex((pg, i) => i >= where && textLines(pg) > 1);
  assert.equal(where, 1, 'the kept block moved to the next page');
  assert.equal(after, 1, 'together with the paragraph after it');
});

test('footnote markers restart on every page: *, †, ‡ … ¶, **, and * again on the next page', () => {
  assert.deepEqual([1, 2, 3, 6, 7, 8, 13].map((n) => footMarker(n, '*')), ['*', '†', '‡', '¶', '**', '††', '***']);
  assert.deepEqual([1, 4, 9, 14].map((n) => footMarker(n, 'i')), ['i', 'iv', 'ix', 'xiv']);
  assert.deepEqual([1, 26, 27, 28].map((n) => footMarker(n, 'a')), ['a', 'z', 'aa', 'ab']);
  const notes = {};
  let calls = '';
  for (let i = 1; i <= 7; i++) {
    notes[`n${i}`] = `Note ${i}.`;
    calls += `bbb<sup class="fn" data-fn="n${i}">x</sup> `;
  }
  notes.n8 = 'Note 8.';
  const m = model({ notes, footFormat: '*', footRestart: 'page' });
  m.elements = [chapter(0, [p(calls.trim()), p(lines(45)), p('ccc<sup class="fn" data-fn="n8">x</sup>')])];
  const E = run(m);
  const calledOn = (page) => page.ops.filter((o) => o.op === 'text' && !o.fn && !o.deco && o.size < 10).map((o) => o.t);
  const notedOn = (page) => page.ops.filter((o) => o.fn && o.op === 'text' && o.size < 8).map((o) => o.t);
  assert.deepEqual(calledOn(E.pages[0]), ['*', '†', '‡', '§', '‖', '¶', '**']);
  assert.deepEqual(notedOn(E.pages[0]), ['*', '†', '‡', '§', '‖', '¶', '**'], 'the notes carry the same markers');
  const last = E.pages.findIndex((pg) => pg.ops.some((o) => o.t === 'ccc'));
  assert.ok(last > 0);
  assert.deepEqual(calledOn(E.pages[last]), ['*'], 'a new page starts again at *');
});

test('a note that does not fit runs on above the next page’s own notes, under a longer rule', () => {
  const long = Array(60).fill('word').join(' ');
  const m = model({ notes: { a: long, b: 'Own note.' }, footFormat: '1', footRestart: 'chapter' });
  m.elements = [chapter(0, [p(lines(33)), p('xxx<sup class="fn" data-fn="a">1</sup>'), p(lines(5)), p('yyy<sup class="fn" data-fn="b">2</sup>')])];
  const E = run(m);
  const [one, two] = E.pages;
  const noteTexts = (page) => page.ops.filter((o) => o.fn && o.op === 'text').map((o) => o.t);
  assert.ok(one.fn.length === 1 && !one.fn[0].cont, 'the first lines of the note stay with its call');
  assert.ok(two.fn[0].cont && two.fn[0].id === 'a', 'the rest leads the next page’s notes');
  assert.equal(two.fn[1].id, 'b');
  const rule = (page) => page.ops.find((o) => o.fn && o.op === 'line');
  assert.ok(Math.abs(rule(one).x2 - rule(one).x1 - 0.28 * E.colW) < 1e-9);
  assert.ok(Math.abs(rule(two).x2 - rule(two).x1 - 0.6 * E.colW) < 1e-9, 'a continued note gets the longer rule');
  assert.ok(noteTexts(two).indexOf('2') > noteTexts(two).indexOf('word'), 'the continuation comes first');
  const bottomLine = Math.max(...two.ops.filter((o) => o.fn && o.op === 'text').map((o) => o.y));
  assert.ok(Math.abs(bottomLine - (E.bottom - E.fnLead + 0.78 * E.fnLead)) < 1e-9, 'the notes end on the foot of the text area');
});

test('sides: chapters that must begin on the right get a blank verso; the page count is always even', () => {
  const m = model();
  m.elements = [0, 1, 2].map((i) => chapter(i, [p(lines(i === 0 ? 41 : 2))], { beginOn: 'right', isStart: i === 0 }));
  const E = run(m);
  // The first chapter ends on a verso: no blank page; the second ends on a recto: a blank verso follows.
  assert.deepEqual(E.pages.map((pg) => (pg.blank ? 'blank' : pg.el)), [0, 0, 1, 'blank', 2, 'blank']);
  assert.deepEqual(m.elements.map((el) => E.pages[el.startPage].side), ['recto', 'recto', 'recto']);
  const odd = model();
  odd.elements = [chapter(0, [p(lines(2))], { beginOn: 'right' })];
  assert.deepEqual(run(odd).pages.map((pg) => pg.blank), [false, true], 'one page is padded to two');
});

test('labels: roman before the first chapter, arabic from it; title, copyright and contents pages carry no numbers', () => {
  const m = model();
  m.elements = [
    { index: 0, id: 't', type: 'title', headers: false, beginOn: 'right', titlePage: { title: 'Book', authors: 'Ann' } },
    { index: 1, id: 'cp', type: 'copyright', special: 'copyright', headers: false, beginOn: 'either', blocks: [p('Copyright')] },
    { index: 2, id: 'toc', type: 'toc', headers: false, beginOn: 'right', head: { title: 'Contents' }, tocEntries: [{ id: 'c4', text: 'One', level: 0 }] },
    { index: 3, id: 'pre', type: 'preface', headers: true, beginOn: 'right', head: { title: 'Preface' }, blocks: [p(lines(50))] },
    chapter(4, [p(lines(80))], { isStart: true, beginOn: 'right', head: { label: '1', title: 'One' } }),
  ];
  const E = run(m, { labels: { c4: '1' } });
  const labels = E.pages.map((pg) => pg.label);
  const start = m.elements[4].startPage;
  assert.deepEqual(labels.slice(0, start), ['i', 'ii', 'iii', 'iv', 'v', 'vi', 'vii', 'viii'].slice(0, start));
  assert.deepEqual(labels.slice(start, start + 3), ['1', '2', '3']);
  assert.deepEqual(E.labels, { t: 'i', cp: 'ii', toc: 'iii', pre: 'v', c4: '1' });
  const deco = (i) => E.pages[i].ops.filter((o) => o.deco).map((o) => o.t).join('');
  for (const el of m.elements.slice(0, 3)) assert.equal(deco(el.startPage), '', `${el.type} has no folio`);
  const blank = E.pages.findIndex((pg) => pg.blank);
  assert.ok(blank > 0 && blank < start);
  assert.equal(deco(blank), '', 'a blank page has none');
  assert.equal(deco(m.elements[3].startPage), 'v', 'the preface shows its roman number at its opening');
  // Not on an opening: the running head (the preface's own title for front matter) and the number.
  assert.equal(deco(m.elements[3].startPage + 1), `PREFACEvi`);
  // The contents page got the chapter's number from the run before.
  assert.ok(E.pages[m.elements[2].startPage].ops.some((o) => o.t === '1' && !o.deco));
});

test('the contents page prints the labels its own layout ends with, also when the book changed since the last layout', async () => {
  const book = (preface) => {
    const m = model();
    m.elements = [
      { index: 0, id: 'toc', type: 'toc', headers: false, beginOn: 'right', head: { title: 'Contents' }, tocEntries: [{ id: 'pre', text: 'Preface', level: 0 }, { id: 'c2', text: 'Two', level: 0 }] },
      { index: 1, id: 'pre', type: 'preface', headers: true, beginOn: 'either', head: { title: 'Preface' }, blocks: [p(lines(preface))] },
      chapter(2, [p(lines(30))], { isStart: false, beginOn: 'either', head: { label: '1', title: 'Two' } }),
    ];
    m.pageNumbering = 'initial';
    return m;
  };
  // The figures the contents page shows, in order.
  const printed = (result) => result.pages[0].ops.filter((o) => o.op === 'text' && !o.deco && /^\d+$/.test(o.t)).map((o) => o.t);
  for (const preface of [10, 130, 10]) {
    const result = await layout(book(preface));
    assert.deepEqual(printed(result), [result.labels.pre, result.labels.c2], `a preface of ${preface} lines`);
  }
  assert.deepEqual((await layout(book(130))).labels, { toc: '1', pre: '2', c2: '6' });
});

test('the contents laid out again alone with the labels give the book the whole book laid out again gives, also when they take more pages', async () => {
  // Entries of 40 characters take one line without a number and two with
  // one: thirty of them fill one page, or run on to a second.
  const book = (tag, text) => {
    const m = model();
    const chapters = Array.from({ length: 30 }, (_, k) => chapter(k + 2, [p(lines(k % 7 ? 12 : 50))], { id: `${tag}${k}`, isStart: k === 0, beginOn: 'either', head: { title: `Part ${'abcdefghijklmnopqrstuvwxyzABCD'[k]}` } }));
    m.elements = [
      { index: 0, id: `${tag}t`, type: 'title', headers: false, beginOn: 'right', head: { title: 'Tide' } },
      { index: 1, id: `${tag}toc`, type: 'toc', headers: false, beginOn: 'right', head: { title: 'Contents' }, tocEntries: chapters.map((c) => ({ id: c.id, text: text(c), level: 0 })) },
      ...chapters,
    ];
    return m;
  };
  const ops = (pages) => JSON.stringify(pages.map((pg) => [pg.side, pg.blank, pg.long, pg.label, pg.ops]));
  for (const [tag, text, tocPages] of [['short', (c) => c.head.title, 1], ['long', (c) => `${c.head.title} `.padEnd(40, 'x'), 2]]) {
    const result = await layout(book(tag, text));
    // The old way: the whole book once more with the labels of a first pass.
    const twice = run(book(tag, text), { labels: run(book(tag, text)).labels });
    assert.equal(ops(result.pages), ops(twice.pages), tag);
    assert.deepEqual(result.labels, twice.labels, tag);
    const contents = result.pages.filter((pg) => pg.el === 1);
    assert.equal(contents.length, tocPages, tag);
    const printed = contents.flatMap((pg) => pg.ops.filter((o) => o.op === 'text' && !o.deco && /^\d+$/.test(o.t)).map((o) => o.t));
    assert.deepEqual(printed, Array.from({ length: 30 }, (_, k) => result.labels[`${tag}${k}`]), tag);
  }
});

test('running heads and numbers follow the header record, and can be redrawn alone', () => {
  const m = model({ book: { title: 'Tide', author: 'Ann Lee' } });
  m.header = { vh: 'author', rh: 'title', vf: 'none', rf: 'none', number: 'head-outside', opening: true };
  m.elements = [chapter(0, [p(lines(120))], { isStart: true, beginOn: 'right', head: { title: 'One' } })];
  const E = run(m);
  const layout = { pages: E.pages, engine: E };
  const deco = (i) => E.pages[i].ops.filter((o) => o.deco);
  const word = (ops, y) => ops.filter((o) => Math.abs(o.y - y) < 0.01).map((o) => o.t).join('');
  // Opening page: the number at the foot, centred.
  const open = deco(0);
  assert.equal(open.length, 1);
  assert.ok(open[0].y > E.bottom && Math.abs(open[0].x + 0.5 * (open[0].t.length * 0.6 * 7.8) - (E.pages[0].x + E.colW / 2)) < 0.01);
  // A verso: author in the head, number at the outside (left) corner of the head.
  const v = deco(1);
  const headY = v[0].y;
  assert.ok(headY < E.top);
  assert.equal(word(v, headY).replace('2', ''), 'ANN LEE', 'spaced capitals, lower-case letters smaller');
  assert.deepEqual([...new Set(v.filter((o) => /[A-Z]/.test(o.t)).map((o) => o.size.toFixed(2)))].sort(), ['6.24', '7.80']);
  assert.ok(v.some((o) => o.t === '2' && Math.abs(o.x - E.outside) < 0.01));
  // A recto: the number ends at the outside margin.
  const r = deco(2).find((o) => o.t === '3');
  assert.ok(Math.abs(r.x + 0.6 * 7.8 - (E.W - E.outside)) < 0.01);
  // Footer text with a centred number sends the number to the corner.
  assert.equal(redecorate(layout, { vh: 'none', rh: 'none', vf: 'author', rf: 'title', number: 'foot-center', opening: false }), true);
  assert.equal(deco(0).length, 0, 'no number on the opening');
  const foot = deco(1);
  assert.ok(foot.every((o) => o.y > E.bottom));
  assert.ok(foot.some((o) => o.t === '2' && Math.abs(o.x - E.outside) < 0.01));
  assert.equal(redecorate({ pages: [] }, m.header), false);
});

test('section breaks: an empty line at a page foot shows three bullets at the top of the next page', () => {
  const m = model();
  m.elements = [chapter(0, [p(lines(39)), { type: 'space' }, p(lines(2))], { bodyMatter: true })];
  const E = run(m);
  const bullets = E.pages[1].ops.find((o) => o.t === '•   •   •');
  assert.ok(bullets, 'the bullets open the next page');
  assert.ok(Math.abs(bullets.y - (E.top + 0.72 * E.lead)) < 1e-9);
  const mid = model();
  mid.elements = [chapter(0, [p(lines(3)), { type: 'space' }, p(lines(2))])];
  const M = run(mid);
  assert.ok(!M.pages[0].ops.some((o) => o.t === '•   •   •'), 'in mid-page it is a blank line');
  const off = model({ style: { align: 'justify', clarify: false } });
  off.elements = [chapter(0, [p(lines(39)), { type: 'space' }, p(lines(2))])];
  assert.ok(!run(off).pages[1].ops.some((o) => o.t === '•   •   •'), 'switched off by the design');
});

test('paragraph openings: no indent for the first and after a break, indent after a break when the design asks', () => {
  const firstX = (E, i) => Math.min(...E.pages[0].ops.filter((o) => o.op === 'text' && Math.abs(o.y - E.top - 0.78 * E.lead - i * E.lead) < 0.01).map((o) => o.x));
  for (const [afterBreak, indented] of [['smallcaps', false], ['indent', true]]) {
    const m = model({ style: { align: 'justify', indentSize: 1.3, afterBreak } });
    m.elements = [chapter(0, [p(lines(1), { role: 'first' }), p(lines(1)), { type: 'break' }, p(lines(1), { role: 'after-break' })])];
    const E = run(m);
    assert.equal(firstX(E, 0), E.pages[0].x, 'first paragraph');
    assert.equal(firstX(E, 1), E.pages[0].x + 13, 'ordinary paragraph, 1.3 em');
    const after = Math.min(...E.pages[0].ops.filter((o) => o.op === 'text' && o.y > E.top + 3 * E.lead).map((o) => o.x));
    assert.equal(after, E.pages[0].x + (indented ? 13 : 0), `after a break with "${afterBreak}"`);
  }
});

test('a line no page can hold is left out and reported with its element and page, never drawn below the text area', () => {
  const E = createEngine(model());
  const el = { index: 0, id: 'c9' };
  const set = breakLines(E, words(E, runsFromHTML(lines(3))), {});
  newPage(E, el);
  // Lines taller than the whole text area.
  const lead = E.bottom - E.top + 20;
  placeLines(E, set, el, { lead });
  for (const page of E.pages) {
    for (const o of page.ops) if (o.op === 'text') assert.ok(o.y <= E.bottom + 0.5, `text at ${o.y} below the text area`);
  }
  assert.equal(E.unplaced.length, 3);
  assert.deepEqual(E.unplaced.map((u) => u.element), ['c9', 'c9', 'c9']);
  assert.ok(E.unplaced.every((u) => Number.isInteger(u.page) && u.page >= 0 && u.page < E.pages.length));
  assert.match(E.unplaced[0].text, /^aaaaa aaaaa/);
  assert.ok(E.pages.length <= 3, 'no run of empty pages for each line');
});

test('even spreads: a verso runs a line long instead of leaving a widow, a recto gives its first line back to a full verso, and both pages of the spread end level', () => {
  const cases = [
    // paragraphs (in full lines), lines on each page; a page holds 39
    ['verso', [38, 1, 37, 3, 60], [39, 40, 40, 20]],
    ['recto', [38, 1, 42, 34, 3, 1, 20], [39, 40, 40, 20]],
  ];
  for (const [name, paras, expected] of cases) {
    const m = model();
    // (Unindented, so a paragraph of n full lines sets n lines.)
    m.elements = [chapter(0, paras.map((n) => p(lines(n), { role: 'noindent' })))];
    const E = run(m);
    const counts = E.pages.map(textLines).filter((n) => n > 0);
    assert.deepEqual(counts, expected, name);
    // The long line sits one lead below the usual last line.
    const last = (page) => Math.max(...page.ops.filter((o) => o.op === 'text' && !o.deco).map((o) => o.y));
    assert.equal(last(E.pages[1]), last(E.pages[2]), `${name}: the spread ends level`);
    assert.ok(Math.abs(last(E.pages[1]) - last(E.pages[0]) - E.lead) < 1e-9, `${name}: one line long`);
  }
  // Simple pages without a spread to even keep the widow rule.
  const m = model();
  m.elements = [chapter(0, [36, 4, 10].map((n) => p(lines(n), { role: 'noindent' })))];
  assert.deepEqual(run(m).pages.map(textLines).filter((n) => n > 0), [38, 12], 'a recto with no verso before it ends a line short');
  // A recto never gives back the first line of a paragraph (it would stand
  // alone at the verso's foot), nor a line whose paragraph's last line would
  // then stand alone at its head.
  for (const [name, paras] of [['first line', [38, 1, 39, 37, 3, 1, 20]], ['last line', [38, 1, 41, 35, 3, 1, 20]]]) {
    const alone = model();
    alone.elements = [chapter(0, paras.map((n) => p(lines(n), { role: 'noindent' })))];
    const E = run(alone);
    assert.equal(textLines(E.pages[1]), 39, `${name}: the verso stays as it is`);
    assert.ok(!E.pages[1].long && !E.pages[2].long, `${name}: neither page runs long`);
  }
});

test('even spreads with notes: the page facing a page of notes ends on the foot, the notes page ends its text earlier above them', () => {
  const call = (id) => `<sup class="fn" data-fn="${id}">1</sup>`;
  const cases = [
    // what would leave the recto (the third page) short, and the lines of the paragraphs
    ['a note called in its last line', [p(`${lines(37)}${call('n2')}`)], 37],
    ['a widow at its foot', [p(lines(34)), p(lines(4)), p(lines(20))], 58],
  ];
  for (const [name, rest, restLines] of cases) {
    const m = model({ notes: { n1: 'First note.', n2: 'Second note.' }, footFormat: '1', footRestart: 'chapter' });
    // A full first page, then a verso with a note called near its top and
    // a paragraph that runs on to the recto.
    const paras = [p(lines(39)), p(`${lines(5)}${call('n1')}`), p(lines(34)), ...rest];
    m.elements = [chapter(0, paras.map((b) => ({ ...b, role: 'noindent' })))];
    const E = run(m);
    const [, verso, recto, next] = E.pages;
    // The lowest line of a page, notes included, as a reader of the PDF sees it.
    const depth = (page) => Math.max(...page.ops.filter((o) => o.op === 'text' && !o.deco).map((o) => o.y));
    const foot = E.top + 0.78 * E.lead + 38 * E.lead;
    assert.ok(verso.fn.some((n) => n.id === 'n1' && !n.cont), `${name}: the note stays with its call`);
    assert.equal(textLines(recto), 39, `${name}: the recto is full`);
    for (const page of [verso, recto]) assert.ok(depth(page) >= foot - E.lead / 2, `${name}: the ${page.side} ends at the foot`);
    assert.ok(textLines(verso) < 37, `${name}: the verso gave lines to the recto`);
    assert.ok(textLines(next) >= 2, `${name}: no line alone at the head of the next page`);
    const words = E.pages.flatMap((pg) => pg.ops.filter((o) => o.t === 'aaaaa' && !o.fn));
    assert.equal(words.length, 7 * (39 + 5 + 34 + restLines), `${name}: no text lost or doubled`);
    for (const page of E.pages) for (const n of page.fn) assert.ok(n.cont || page.fnIds?.has(n.id), `${name}: note ${n.id} on the page of its call`);
  }
});

test('even spreads with notes: a verso whose note would not begin on it runs a line long, notes and all, and so does its recto', () => {
  const call = (id) => `<sup class="fn" data-fn="${id}">1</sup>`;
  const m = model({ notes: { n1: 'First note.' }, footFormat: '1', footRestart: 'chapter' });
  // The verso's 38th line calls the note: at the usual depth its note has
  // no room below it, and sending the call on (with the line before it)
  // would leave the verso four lines short.
  const paras = [p(lines(39)), p(lines(35)), p(`${lines(3)}${call('n1')}`), p(lines(45))];
  m.elements = [chapter(0, paras.map((b) => ({ ...b, role: 'noindent' })))];
  const E = run(m);
  const [, verso, recto] = E.pages;
  assert.ok(verso.long && recto.long, 'both pages of the spread run a line long');
  assert.deepEqual(verso.fn.map((n) => [n.id, n.cont]), [['n1', false]], 'the note begins on the page of its call');
  assert.equal(textLines(verso), 38);
  assert.equal(textLines(recto), 40, 'the recto is full at the long depth');
  // The notes sit at the long foot: their last line one lead below where
  // a page of the usual depth has it.
  const noteDepth = Math.max(...verso.ops.filter((o) => o.op === 'text' && o.fn).map((o) => o.y));
  assert.ok(Math.abs(noteDepth - (E.bottom + E.lead - 0.22 * E.fnLead)) < 0.01, `notes end at ${noteDepth}`);
  const rule = verso.ops.find((o) => o.op === 'line' && o.fn);
  assert.ok(rule.y1 > E.top + 38 * E.lead, 'the rule stays below the text');
  const words = E.pages.flatMap((pg) => pg.ops.filter((o) => o.t === 'aaaaa' && !o.fn));
  assert.equal(words.length, 7 * (39 + 35 + 3 + 45), 'no text lost or doubled');
});

test('even spreads with notes: on a spread running long, a long note may begin with one line rather than leave the verso short', () => {
  const call = (id) => `<sup class="fn" data-fn="${id}">1</sup>`;
  // A note of three lines, called by the verso's last line at its usual
  // depth. Sent on with its call, it left the verso three lines short.
  const m = model({ notes: { n1: Array(30).fill('bbbb').join(' ') }, footFormat: '1', footRestart: 'chapter' });
  const paras = [p(lines(39)), p(lines(35)), p(`${lines(4)}${call('n1')}`), p(lines(45))];
  m.elements = [chapter(0, paras.map((b) => ({ ...b, role: 'noindent' })))];
  const E = run(m);
  const [, verso, recto] = E.pages;
  assert.ok(verso.long && recto.long, 'both pages of the spread run a line long');
  assert.equal(textLines(verso), 39, 'the verso keeps its lines, the call among them');
  assert.deepEqual(verso.fn.map((n) => [n.id, n.cont, n.lines.length]), [['n1', false, 1]], 'the note begins under its call');
  assert.deepEqual(recto.fn.map((n) => [n.id, n.cont, n.lines.length]), [['n1', true, 2]], 'and goes on at the foot of the recto');
  // Both pages' notes end at the long foot, and the rule stays clear of the verso's last line.
  const noteDepth = (page) => Math.max(...page.ops.filter((o) => o.op === 'text' && o.fn).map((o) => o.y));
  for (const page of [verso, recto]) assert.ok(Math.abs(noteDepth(page) - (E.bottom + E.lead - 0.22 * E.fnLead)) < 0.01, `${page.side}: notes end at the long foot`);
  const lastText = Math.max(...verso.ops.filter((o) => o.op === 'text' && !o.fn && !o.deco).map((o) => o.y));
  const rule = verso.ops.find((o) => o.op === 'line' && o.fn);
  assert.ok(rule.y1 > lastText + 0.4 * E.lead, 'the rule sits below the descenders of the last line');
  const words = E.pages.flatMap((pg) => pg.ops.filter((o) => o.t === 'aaaaa' && !o.fn));
  assert.equal(words.length, 7 * (39 + 35 + 4 + 45), 'no text lost or doubled');
});

test('even spreads with notes: a recto never gives back a first line that calls its note', () => {
  const call = (id) => `<sup class="fn" data-fn="${id}">1</sup>`;
  // Without its note the recto would give its first line back to the full
  // verso; that line calls the note the recto holds.
  for (const [a, b, c] of [[28, 2, 3], [28, 4, 1], [29, 1, 3]]) {
    const m = model({ notes: { n1: 'First note.' }, footFormat: '1', footRestart: 'chapter' });
    const paras = [p(lines(38)), p(lines(1)), p(`${lines(40)}${call('n1')} ${lines(2)}`), p(lines(a)), p(lines(b)), p(lines(c)), p(lines(20))];
    m.elements = [chapter(0, paras.map((x) => ({ ...x, role: 'noindent' })))];
    const E = run(m);
    const calls = (page) => page.ops.filter((o) => o.op === 'text' && !o.fn && o.t === '1' && o.size < 10).length;
    const [, verso, recto] = E.pages;
    assert.equal(calls(verso), 0, `${a}/${b}/${c}: the call stays on the recto`);
    assert.equal(calls(recto), 1, `${a}/${b}/${c}: the recto shows the call`);
    assert.deepEqual(recto.fn.map((n) => n.id), ['n1'], `${a}/${b}/${c}: and its note`);
  }
});

test('body text after a picture keeps to the lines of the page, so the page still ends on the foot', () => {
  for (const aspect of [1.5, 1.1, 0.9]) {
    const m = model({ images: { pic: { aspect } } });
    const paras = [p(lines(39)), p(lines(3)), { type: 'image', src: 'pic', size: 2 }, p(lines(60))];
    m.elements = [chapter(0, paras.map((b) => (b.type === 'p' ? { ...b, role: 'noindent' } : b)))];
    const E = run(m);
    const page = E.pages[1];
    assert.ok(page.ops.some((o) => o.op === 'image' && o.key === 'pic'), 'the picture is on the second page');
    const baselines = [...new Set(page.ops.filter((o) => o.op === 'text' && !o.deco && o.size === 10).map((o) => o.y))];
    const rows = baselines.map((y) => (y - E.top - 0.78 * E.lead) / E.lead);
    assert.ok(rows.every((k) => Math.abs(k - Math.round(k)) < 1e-6), `aspect ${aspect}: every line on a line of the page`);
    assert.equal(Math.max(...rows), 38, `aspect ${aspect}: the last line on the foot`);
  }
});

test('a recto that a widow would leave a line short gives the room to the space round its picture, and ends on the foot', () => {
  const m = model({ images: { pic: { aspect: 1.5 } } });
  const image = { type: 'image', src: 'pic', size: 2 };
  const cases = [
    // what follows two full pages; whether the recto ends on the foot; how far the picture moves down
    ['a full recto', [lines(4), image, lines(25), lines(20)], true, 0],
    ['a widow on the recto', [lines(4), image, lines(26), lines(20)], true, m.leading / 2],
    ['the chapter ends on the recto', [lines(4), image, lines(10)], false, 0],
  ];
  let placed = null;
  for (const [name, rest, onFoot, moved] of cases) {
    const blocks = [lines(39), lines(39), ...rest].map((b) => (typeof b === 'string' ? p(b, { role: 'noindent' }) : b));
    m.elements = [chapter(0, blocks)];
    const E = run(m);
    const recto = E.pages[2];
    const pic = recto.ops.find((o) => o.op === 'image' && o.key === 'pic');
    placed ??= pic.y;
    assert.ok(Math.abs(pic.y - placed - moved) < 1e-6, `${name}: the picture moves down by ${moved}`);
    const rows = [...new Set(recto.ops.filter((o) => o.op === 'text' && !o.deco && o.size === 10).map((o) => o.y))]
      .map((y) => (y - E.top - 0.78 * E.lead) / E.lead);
    assert.ok(rows.every((k) => Math.abs(k - Math.round(k)) < 1e-6), `${name}: every line on a line of the page`);
    assert.equal(Math.max(...rows) === 38, onFoot, `${name}: the last line on the foot`);
    const words = E.pages.flatMap((pg) => pg.ops.filter((o) => o.t === 'aaaaa')).length;
    const all = blocks.filter((b) => b.type === 'p').reduce((n, b) => n + b.html.split(' ').length, 0);
    assert.equal(words, all, `${name}: no text lost or doubled`);
  }
});

test('even spreads: a recto facing a full chapter opening gives its first line back to it, and the spread ends level', () => {
  const m = model();
  m.elements = [
    chapter(0, [p(lines(39), { role: 'noindent' })]),
    // A small heading without its sinkage leaves the opening's text ending
    // just above the usual foot, off the lines of the other pages.
    chapter(1, [39, 33, 4, 1, 20].map((n) => p(lines(n), { role: 'noindent' })), { head: { title: 'Two' }, headOwn: { size: 'small', space: 'none' } }),
  ];
  const E = run(m);
  const [, opening, recto] = E.pages;
  assert.ok(opening.first && opening.side === 'verso');
  const last = (page) => Math.max(...page.ops.filter((o) => o.op === 'text' && !o.deco).map((o) => o.y));
  assert.ok(opening.long && recto.long, 'both pages run a line long');
  assert.equal(textLines(recto), 40);
  assert.ok(Math.abs(last(opening) - last(recto)) < E.lead / 2, 'the spread ends level');
});

test('even spreads: a recto that a widow would leave a line short sets a paragraph on it a line longer, when that ends it full', () => {
  // Fifty-six words of two letters: four lines at best, five within the
  // tolerance. Full lines of five-letter words have no other setting.
  const loose = Array(56).fill('ab').join(' ');
  const cases = [
    // what follows two full pages, the lines on each page, the lines of
    // the two-letter paragraph (none: not there), whether the spread ends level
    ['a paragraph that can take a line more', [loose, lines(36), lines(20)], [39, 39, 39, 22], 5, true],
    ['no paragraph that can', [lines(4), lines(36), lines(20)], [39, 39, 38, 22], 0, false],
    // Two lines short (the paragraph of three lines moves on whole): a line
    // more still leaves the recto short, so the paragraph keeps its best setting.
    ['a line more is not enough', [loose, lines(33), lines(3), lines(20)], [39, 39, 37, 23], 4, false],
  ];
  for (const [name, rest, expected, abLines, level] of cases) {
    const m = model();
    const paras = [lines(39), lines(39), ...rest];
    m.elements = [chapter(0, paras.map((html) => p(html, { role: 'noindent' })))];
    const E = run(m);
    assert.deepEqual(E.pages.map(textLines).filter((n) => n > 0), expected, name);
    const [, verso, recto] = E.pages;
    assert.ok(!verso.long && !recto.long, `${name}: neither page runs long`);
    const words = (t) => E.pages.flatMap((pg) => pg.ops.filter((o) => o.t === t)).length;
    const full = rest.filter((html) => html !== loose).reduce((n, html) => n + html.split(' ').length, 0);
    assert.equal(words('aaaaa'), 7 * 78 + full, `${name}: no text lost or doubled`);
    assert.equal(words('ab'), abLines ? 56 : 0, `${name}: no text lost or doubled`);
    assert.equal(new Set(recto.ops.filter((o) => o.t === 'ab').map((o) => o.y)).size, abLines, `${name}: the lines of the paragraph`);
    const last = (page) => Math.max(...page.ops.filter((o) => o.op === 'text' && !o.deco).map((o) => o.y));
    assert.equal(last(recto) === last(verso), level, `${name}: the spread ends level, or a line short`);
  }
});
