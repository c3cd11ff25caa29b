import '../testing/dom.js';
import { afterEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { resetSeams, setSeams } from '../book/seams.js';
import { DEFAULT_STYLE, resetStyleSeams } from '../render/style-seam.js';
import { printModel } from './model.js';

afterEach(() => {
  resetSeams();
  resetStyleSeams();
});

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const ref = (id) => `<sup class="noteref" data-note="${id}"></sup>`;

function book(fields = {}) {
  return {
    title: 'The Keeper',
    author: 'Ann Lee',
    language: 'en',
    opts: {},
    notes: {
      f1: { kind: 'foot', html: '<p>A footnote with <a href="https://example.com">a link</a>.</p>' },
      e1: { kind: 'end', html: '<p>An endnote.</p>' },
      e2: { kind: 'end', html: '<p>Second endnote.</p>' },
    },
    elements: [
      { id: 'tp', type: 'title', title: '', html: '' },
      { id: 'cp', type: 'copyright', title: '', html: '<p>Copyright © 2025 Ann Lee</p>' },
      { id: 'toc', type: 'toc', title: '{contents}', html: '', includeIn: 'all', tocOptions: { chaptersInParts: true, subtitles: true } },
      { id: 'eb', type: 'dedication', title: '', html: '<p>For the ebook only</p>', includeIn: 'ebook' },
      { id: 'p1', type: 'part', title: 'The Crossing', html: '' },
      {
        id: 'c1', type: 'chapter', title: 'Salt', subtitle: 'A beginning', html:
          `<p>The lamp was <a href="https://example.com">lit</a>${ref('f1')} at dusk.</p>`
          + `<p>Missing note here${ref('gone')}.</p><p>***</p><p>After the break came morning.</p>`
          + `<p>— Said the keeper</p><p>A note at the end${ref('e1')}${ref('e2')}.</p>`,
      },
      { id: 'c2', type: 'chapter', title: '', html: '<p>Untitled chapter.</p>' },
      { id: 'fi', type: 'fullimage', title: 'Image', html: '' },
      { id: 'ab', type: 'about', title: 'About the Author', html: '<p>Ann writes.</p>',
        socials: [{ service: 'website', value: 'https://www.annlee.example/' }, { service: 'instagram', value: '@annlee' }, { service: 'tiktok', value: '' }] },
      { id: 'al', type: 'alsoby', title: 'Also by {author}', excludeCurrent: true, html: '<p>The Keeper</p><p>Another Book</p>' },
    ],
    ...fields,
  };
}

const modelOf = (b, style = DEFAULT_STYLE) => {
  setSeams({ currentBook: () => b });
  return printModel(b, style);
};
const byId = (m, id) => m.elements.find((e) => e.id === id);

test('a book with no print settings lays out with the defaults', () => {
  const m = modelOf(book());
  assert.deepEqual(m.trim, { id: '5x8', w: 5, h: 8, label: '5 × 8 in' });
  assert.equal(m.pageNumbering, 'first-chapter');
  assert.equal(m.colorImages, false);
  assert.deepEqual(m.header, { vh: 'author', rh: 'title', vf: 'none', rf: 'none', number: 'foot-center', opening: true });
  assert.equal(m.bleed, 9);
  assert.deepEqual(m.book, { title: 'The Keeper', author: 'Ann Lee' });
  assert.deepEqual(m.fonts, {
    body: 'libre-baskerville', head: 'libre-baskerville', drop: 'libre-baskerville', num: 'libre-baskerville',
    sans: 'manrope', mono: 'ibm-plex-mono', note: 'libre-baskerville', note2: 'homemade-apple', note3: 'special-elite',
  });
  assert.ok(m.ornamentSVG.startsWith('<svg') && m.ornamentSVG.includes('#111111'));
  assert.equal(m.ornamentImg, null);
  assert.equal(m.hyphenate, true);
  // Each call gives a fresh record.
  assert.notEqual(modelOf(book()).elements, m.elements);
});

test('printed elements: ebook-only and empty ones are left out; each has its roles and sides', () => {
  const m = modelOf(book());
  assert.deepEqual(m.elements.map((e) => e.id), ['tp', 'cp', 'toc', 'p1', 'c1', 'c2', 'ab', 'al']);
  const c1 = byId(m, 'c1');
  assert.equal(c1.index, 5);
  assert.deepEqual([c1.isStart, c1.headers, c1.bodyMatter, c1.flourish, c1.beginOn], [false, true, true, true, 'right']);
  assert.deepEqual([byId(m, 'p1').isStart, byId(m, 'p1').partLabel], [true, 'Part One']);
  assert.deepEqual(c1.head, { label: '1', title: 'Salt', subtitle: 'A beginning', author: '' });
  assert.deepEqual(byId(m, 'c2').head, { label: '2', title: '', subtitle: '', author: '' });
  assert.equal(byId(m, 'c2').beginOn, 'either');
  assert.equal(byId(m, 'cp').credit, 'Formatted with Tessary');
  assert.equal(byId(m, 'cp').special, 'copyright');
  assert.equal(byId(m, 'ab').socials, 'annlee.example &#160;·&#160; instagram.com/annlee');
  assert.deepEqual(byId(m, 'al').blocks.map((b) => b.html), ['Another Book']);
  assert.equal(byId(m, 'al').head.title, 'Also by Ann Lee');
});

test('the title page and the contents entries', () => {
  const b = book({
    subtitle: 'A Novel', seriesName: 'Harbour', seriesNumber: '2', publisher: 'Tide Press',
    contributors: [{ name: 'Bo Park', role: 'aut' }, { name: 'Cy Dunn', role: 'ill' }],
    titleLogo: { src: PNG, place: 'top', size: 'large' },
  });
  const m = modelOf(b);
  assert.deepEqual(byId(m, 'tp').titlePage, {
    title: 'The Keeper', subtitle: 'A Novel', series: 'Harbour', seriesNumber: 'Book 2',
    authors: 'Ann Lee & Bo Park', contributors: ['Illustrated by Cy Dunn'], publisher: 'Tide Press',
    logo: { src: PNG, place: 'top', width: 0.5 },
  });
  assert.deepEqual(byId(m, 'toc').tocEntries, [
    { id: 'p1', text: 'The Crossing', nested: false, level: 0, part: true },
    { id: 'c1', text: '1. Salt', nested: true, level: 1, part: false, subtitle: 'A beginning' },
    { id: 'c2', text: 'Chapter 2', nested: true, level: 1, part: false },
    { id: 'ab', text: 'About the Author', nested: false, level: 0, part: false },
    { id: 'al', text: 'Also by Ann Lee', nested: false, level: 0, part: false },
  ]);
});

test('paragraph blocks: roles, opening markup, attribution lines and unwrapped links', () => {
  const m = modelOf(book({ opts: { opener: 'dropcap' } }));
  const blocks = byId(m, 'c1').blocks;
  const [first, second, brk, after, attribution] = blocks;
  assert.equal(first.role, 'first');
  assert.match(first.html, /^<span class="dropcap"[^>]*>T<\/span><span class="lead">he lamp was<\/span> lit<sup class="fn"/);
  assert.ok(!first.html.includes('<a '), 'links are unwrapped');
  assert.equal(second.html, 'Missing note here.', 'a reference to a missing note disappears');
  assert.equal(brk.type, 'break');
  assert.equal(after.role, 'after-break');
  assert.equal(after.firstLine, true, 'the design’s after-break opening is the first line');
  assert.equal(attribution.attr, true);
  assert.equal(first.attr, false);
  // A first-line opening marks the paragraph rather than its markup.
  const line = byId(modelOf(book()), 'c1').blocks[0];
  assert.equal(line.firstLine, true);
  assert.ok(!line.html.includes('dropcap'));
  // Accessible designs open plainly.
  const plain = byId(modelOf(book({ opts: { opener: 'dropcap' } }), { ...DEFAULT_STYLE, accessible: true }), 'c1');
  assert.equal(plain.flourish, false);
  assert.ok(!plain.blocks[0].html.includes('dropcap') && !plain.blocks[0].firstLine);
});

test('footnotes at the page foot become calls with their text in the notes map', () => {
  const m = modelOf(book());
  const first = byId(m, 'c1').blocks[0];
  assert.match(first.html, /lit<sup class="fn" data-fn="f1">\*<\/sup> at dusk\./);
  assert.deepEqual(m.notes, { f1: 'A footnote with a link.' });
  assert.equal(m.footFormat, '*');
  assert.equal(m.footRestart, 'page');
  // Without an endnotes element, a chapter's endnotes follow it under the notes word.
  const tail = byId(m, 'c1').blocks.slice(-3);
  assert.deepEqual(tail.map((b) => [b.type, b.html]), [
    ['subhead', 'Notes'], ['notepara', '1.&#160;An endnote.'], ['notepara', '2.&#160;Second endnote.'],
  ]);
  assert.match(byId(m, 'c1').blocks.at(-4).html, /end<sup>1<\/sup><sup>2<\/sup>\./);
});

test('notes at the end of the chapter: endnotes first, then footnotes, under one subhead', () => {
  const m = modelOf(book({ notePlace: { print: 'chapter' }, noteFormats: { foot: '1' } }));
  assert.deepEqual(m.notes, {});
  const blocks = byId(m, 'c1').blocks;
  assert.match(blocks[0].html, /lit<sup>1<\/sup> at/);
  assert.deepEqual(blocks.slice(-4).map((b) => [b.type, b.html]), [
    ['subhead', 'Notes'], ['notepara', '1.&#160;An endnote.'], ['notepara', '2.&#160;Second endnote.'],
    ['notepara', '1.&#160;A footnote with a link.'],
  ]);
  assert.equal(m.footRestart, 'chapter');
});

test('a printed endnotes element gathers the endnotes under each element’s title', () => {
  const b = book();
  b.elements.push({ id: 'en', type: 'endnotes', title: 'Notes', html: '' });
  const m = modelOf(b);
  assert.ok(!byId(m, 'c1').blocks.some((x) => x.type === 'notepara'));
  assert.deepEqual(byId(m, 'en').blocks.map((x) => [x.type, x.html]), [
    ['subhead', 'Salt'], ['notepara', '1.&#160;An endnote.'], ['notepara', '2.&#160;Second endnote.'],
  ]);
});

test('design and book options reach the style record', () => {
  const style = {
    ...DEFAULT_STYLE, accessible: false, noHyphens: true, dropWeight: 700, caption: 'sans-caps', photo: 'mat',
    whand: 'satisfy', ruleColor: 'not a colour', lineHeight: 1.5, ornamentSize: 2,
  };
  const m = modelOf(book({ opts: { align: 'left', hyphenateCaps: false } }), style);
  assert.equal(m.hyphenate, false);
  assert.equal(m.hyphenateCaps, false);
  assert.equal(m.style.align, 'left');
  assert.equal(m.style.dropBold, true);
  assert.deepEqual(m.style.captionStyle, { italic: false, smallcaps: false, sans: true, caps: true, align: 'center', rule: false });
  assert.equal(m.style.photoFrame.rule, 0.5);
  assert.equal(m.style.photoFrame.gap, 5);
  assert.equal(m.style.handScale[1], 1.058);
  assert.ok(!('ruleColor' in m.style));
  // Libre Baskerville scales the ebook body by 0.88, so lines are 1.5 ÷ 0.88 em high.
  const lh = Math.round((1.5 / 0.88) * 1000) / 1000;
  assert.ok(Math.abs(m.style.breakLines.around - 1.3 / lh) < 1e-9);
  assert.ok(Math.abs(m.style.breakLines.img - 2.4 / lh) < 1e-9);
  assert.ok(Math.abs(m.style.breakLines.box - Math.max(1, 2.4 / lh + 0.25 / lh)) < 1e-9);
});

test('backgrounds, heading pictures and painted edges', () => {
  const b = book({
    backgrounds: [
      { id: 'bgA', kind: 'page', image: PNG, applyTo: 'book' },
      { id: 'bgB', kind: 'border', preset: 'double' },
      { id: 'bgC', kind: 'heading', color: '#ffeedd' },
    ],
    headImages: { 'hi-1': { src: PNG, alt: '' } },
    edges: { on: true, mode: 'dual', a: 'data:image/jpeg;base64,AAAA', b: 'data:image/jpeg;base64,BBBB', tbOn: true, inside: 0.125, paper: 'cream' },
    printPageCount: 300,
  });
  b.elements[5].headImage = 'hi-1';
  b.elements[5].headImagePos = 'spread';
  b.elements[6].headImage = 'hi-1';
  b.elements[6].bg = { border: 'bgB' };
  const m = modelOf(b);
  assert.deepEqual(m.backgrounds.map((x) => x.id), ['bgA', 'bgB']);
  assert.deepEqual(byId(m, 'c1').bg, { heading: null, page: 'bgA', border: 'bgB' });
  assert.deepEqual(byId(m, 'tp').bg, { heading: null, page: 'bgA', border: null });
  assert.deepEqual([byId(m, 'c1').picturePage, byId(m, 'c1').picturePageExtent, byId(m, 'c1').pictureSpread], [PNG, 'margins', true]);
  assert.deepEqual([byId(m, 'c2').headImage, byId(m, 'c2').headImgPos], [PNG, 'above']);
  assert.deepEqual(m.edges, {
    mode: 'dual', a: 'data:image/jpeg;base64,AAAA', b: 'data:image/jpeg;base64,BBBB', tb: '#ffffff', fit: 'fill',
    inside: 9, aspect: (300 * 0.0025) / 8,
  });
  assert.equal(modelOf(book({ edges: { on: true } })).edges, null);
  // Heading pictures limited to the ebook stay out of print.
  const ebookOnly = modelOf(b, { ...DEFAULT_STYLE, headImgInclude: 'ebook' });
  assert.equal(byId(ebookOnly, 'c2').headImage, undefined);
});

test('a book edited between two models gets the model a fresh start makes of the edited book', async () => {
  // Two chapters whose footnotes are numbered through the book, so that an
  // edit in one chapter renumbers the calls of the other.
  const notesBook = () => ({
    title: 'Tides', author: 'Ann Lee', language: 'en', opts: {},
    noteFormats: { foot: '1' },
    noteRestart: { foot: 'book' },
    notes: {
      f1: { kind: 'foot', html: '<p>First footnote.</p>' },
      f2: { kind: 'foot', html: '<p>Second footnote.</p>' },
      f3: { kind: 'foot', html: '<p>Third footnote.</p>' },
      e1: { kind: 'end', html: '<p>An endnote.</p>' },
    },
    elements: [
      { id: 'c1', type: 'chapter', title: 'One', html: `<p>The lamp was lit${ref('f1')} at dusk.</p><p>The sea was calm.</p>` },
      { id: 'c2', type: 'chapter', title: 'Two', html: `<p>Morning came${ref('f2')} late.</p><p>Gulls cried${ref('e1')}.</p><p>— Said the keeper</p>` },
    ],
  });
  const cases = [
    ['a footnote’s text', (b) => { b.notes.f2.html = '<p>A <em>changed</em> footnote.</p>'; },
      (m) => assert.equal(m.notes.f2, 'A <em>changed</em> footnote.')],
    ['an endnote’s text', (b) => { b.notes.e1.html = '<p>A changed endnote.</p>'; },
      (m) => assert.equal(byId(m, 'c2').blocks.at(-1).html, '1.&#160;A changed endnote.')],
    ['a call added to the first chapter', (b) => { b.elements[0].html = b.elements[0].html.replace('calm', `calm${ref('f3')}`); },
      (m) => assert.match(byId(m, 'c2').blocks[0].html, /came<sup class="fn" data-fn="f2">3<\/sup> late/)],
    ['a note taken out of the book', (b) => { delete b.notes.f2; },
      (m) => assert.equal(byId(m, 'c2').blocks[0].html, 'Morning came late.')],
    ['a word of an unmarked paragraph', (b) => { b.elements[0].html = b.elements[0].html.replace('calm', 'still'); },
      (m) => assert.equal(byId(m, 'c1').blocks[1].html, 'The sea was still.')],
    ['the footnotes moved to the chapter ends', (b) => { b.notePlace = { print: 'chapter' }; },
      (m) => assert.deepEqual([m.notes, byId(m, 'c2').blocks[0].html], [{}, 'Morning came<sup>2</sup> late.'])],
    ['the attribution line made a plain one', (b) => { b.elements[1].html = b.elements[1].html.replace('— Said', 'Said'); },
      (m) => assert.equal(byId(m, 'c2').blocks[2].attr, false)],
  ];
  let fresh = 0;
  for (const [what, edit, check] of cases) {
    const b = notesBook();
    modelOf(b);
    const before = modelOf(b);
    assert.equal(byId(before, 'c2').blocks[2].attr, true);
    edit(b);
    const after = modelOf(b);
    check(after);
    // Another instance of the module has nothing kept from earlier models.
    const { printModel: freshModel } = await import(`./model.js?fresh=${fresh++}`);
    assert.equal(JSON.stringify(after), JSON.stringify(freshModel(b, DEFAULT_STYLE)), what);
  }
});
