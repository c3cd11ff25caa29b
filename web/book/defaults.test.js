import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { ensureDefaults } from './defaults.js';
import { EMPTY_HTML, volIndexOf } from './record.js';

const PNG = 'data:image/png;base64,iVBORw0KGgo=';
const FIGURE = `<figure class="image" contenteditable="false" data-kind="photo"><img src="${PNG}" alt=""></figure>`;

describe('filled fields', () => {
  test('an empty record gets every filled default', () => {
    assert.deepEqual(ensureDefaults({}), {
      opts: {},
      platforms: ['kindle', 'apple', 'nook', 'kobo', 'google'],
      store: { amazonStore: 'com', amazonTag: '', appleToken: '' },
      numbering: { initial: 1, resetParts: false },
      language: 'en',
      terms: {},
      contributors: [],
      smartQuotes: true,
      elements: [],
    });
  });

  test('choices already made are kept', () => {
    const book = ensureDefaults({
      smartQuotes: false, platforms: [], language: 'de-AT', store: { amazonStore: 'de' },
      numbering: { initial: 5, resetParts: true, partStyle: 'roman' }, opts: { align: 'left' },
    });
    assert.equal(book.smartQuotes, false);
    assert.deepEqual(book.platforms, []);
    assert.equal(book.language, 'de-AT');
    assert.deepEqual(book.store, { amazonStore: 'de', amazonTag: '', appleToken: '' });
    assert.deepEqual(book.numbering, { initial: 5, resetParts: true, partStyle: 'roman' });
    assert.deepEqual(book.opts, { align: 'left' });
    assert.equal(ensureDefaults({ language: 'German' }).language, 'en');
  });

  // Numbering counts 0 and values that are not numbers as 1; the record says so.
  const initials = [[0, 1], ['', 1], ['x', 1], [null, 1], ['7', 7], [3.9, 3], [12, 12]];
  for (const [initial, stored] of initials) {
    test(`first chapter number ${JSON.stringify(initial)} is stored as ${stored}`, () => {
      assert.equal(ensureDefaults({ numbering: { initial } }).numbering.initial, stored);
    });
  }
});

describe('element types', () => {
  const cases = [
    ['an old sneak peek', { type: 'sneakpeek' }, { type: 'uncategorized' }],
    ['an unknown type', { type: 'map' }, { type: 'uncategorized', newerType: 'map' }],
    ['a known type kept in newerType comes back', { type: 'uncategorized', newerType: 'chapter' }, { type: 'chapter' }],
    ['a still unknown newerType stays', { type: 'uncategorized', newerType: 'map' }, { type: 'uncategorized', newerType: 'map' }],
    ['a type that is no name', { type: 7 }, { type: 'uncategorized' }],
    ['no type', {}, { type: 'uncategorized' }],
    ['an inherited name is no type', { type: 'toString' }, { type: 'uncategorized', newerType: 'toString' }],
  ];
  for (const [name, given, expected] of cases) {
    test(name, () => {
      const el = ensureDefaults({ elements: [{ id: 'e', html: '<p>x</p>', ...given }] }).elements[0];
      assert.deepEqual({ type: el.type, newerType: el.newerType }, { newerType: undefined, ...expected });
    });
  }

  test('an unknown type survives a round trip and returns when known', () => {
    // A newer program wrote "map"; this one keeps it as uncategorized.
    const first = ensureDefaults({ elements: [{ id: 'e', type: 'map', title: 'Map', html: '<p>x</p>' }] });
    const stored = JSON.parse(JSON.stringify(first));
    assert.equal(stored.elements[0].newerType, 'map');
    // Simulate the newer program reading it back by renaming to a type it knows.
    stored.elements[0].newerType = 'glossary';
    assert.deepEqual(ensureDefaults(stored).elements[0], { id: 'e', type: 'glossary', title: 'Map', html: '<p>x</p>' });
  });

  test('elements are made usable: records only, unique ids, text never empty', () => {
    const book = ensureDefaults({
      elements: [
        { id: 'a', type: 'chapter', html: '' },
        null, 'junk',
        { id: 'a', type: 'chapter', title: 3, html: '<p>two</p>' },
        { type: 'title' },
        { id: 'c', type: 'volume', html: '  ' },
      ],
    });
    const [a, dup, title, volume] = book.elements;
    assert.equal(book.elements.length, 4);
    assert.equal(a.id, 'a');
    assert.notEqual(dup.id, 'a');
    assert.match(title.id, /^[a-z0-9]{8}$/);
    assert.deepEqual([a.html, dup.html, title.html, volume.html], [EMPTY_HTML, '<p>two</p>', '', EMPTY_HTML]);
    assert.deepEqual([a.title, dup.title, title.title], ['', '3', '']);
  });
});

describe('page frames', () => {
  test('only the first border and the first picture stay; elements follow them', () => {
    const book = ensureDefaults({
      backgrounds: [
        { id: 'b1', kind: 'border' }, { id: 'p1', kind: 'page' }, { id: 'b2', kind: 'border' },
        { id: 'p2', kind: 'heading' }, 'junk',
      ],
      elements: [
        { id: 'e1', type: 'chapter', bg: { border: 'b2', heading: 'p2' } },
        { id: 'e2', type: 'chapter', bg: { page: 'p1' } },
      ],
    });
    assert.deepEqual(book.backgrounds.map((bg) => bg.id), ['b1', 'p1']);
    assert.deepEqual(book.elements[0].bg, { border: 'b1', page: 'p1' });
    assert.deepEqual(book.elements[1].bg, { page: 'p1' });
  });
});

describe('volumes of imported books', () => {
  const imported = (elements, ext = 'vellum') => ({ importSource: { name: 'a.vellum', ext, at: '2024-01-01' }, elements });

  test('a part that opens with a picture becomes a volume holding what follows', () => {
    const book = ensureDefaults(imported([
      { id: 't', type: 'title' },
      { id: 'P', type: 'part', numbered: false, title: 'Book One', html: FIGURE },
      { id: 'a', type: 'chapter', html: '<p>a</p>' },
      { id: 'q', type: 'part', title: 'Act I', html: '' },
      { id: 'b', type: 'chapter', html: '<p>b</p>' },
      { id: 'W', type: 'volume', html: '<p>w</p>' },
      { id: 'c', type: 'chapter', html: '<p>c</p>' },
      { id: 'z', type: 'about', html: '<p>z</p>' },
    ]));
    const [, vol, a, q, b, w, c, z] = book.elements;
    assert.equal(vol.type, 'volume');
    assert.equal('numbered' in vol, false);
    assert.deepEqual([a.vol, q.vol, b.vol, w.vol, c.vol, z.vol], ['P', 'P', 'P', undefined, undefined, undefined]);
    assert.equal(q.type, 'part', 'a part without a picture stays a part');
    assert.equal(volIndexOf(book.elements, 4), 1);
  });

  test('an author’s own part that opens with a picture stays a part', () => {
    const own = () => [{ id: 'P', type: 'part', html: FIGURE }, { id: 'a', type: 'chapter', html: '<p>a</p>' }];
    for (const book of [{ elements: own() }, imported(own(), 'docx')]) {
      ensureDefaults(book);
      assert.equal(book.elements[0].type, 'part');
      assert.equal(book.elements[1].vol, undefined);
    }
  });

  test('the repair runs once: a part the author adds later stays a part', () => {
    const book = ensureDefaults(imported([
      { id: 'P', type: 'part', html: FIGURE },
      { id: 'a', type: 'chapter', html: '<p>a</p>' },
    ]));
    const once = structuredClone(book);
    assert.deepEqual(ensureDefaults(structuredClone(once)), once);
    book.elements.push({ id: 'Q', type: 'part', html: FIGURE }, { id: 'b', type: 'chapter', html: '<p>b</p>' });
    ensureDefaults(book);
    assert.equal(book.elements[2].type, 'part');
    assert.equal(book.elements[3].vol, undefined);
  });

  test('a volume without text takes the text of its hidden twin', () => {
    const twin = { id: 'u', type: 'uncategorized', vol: 'V', title: 'Book One', showHeading: false, toc: false, html: '<p>Intro</p>' };
    const book = ensureDefaults({
      elements: [{ id: 'V', type: 'volume', title: 'Book One', html: '' }, twin, { id: 'a', type: 'chapter', vol: 'V', html: '<p>a</p>' }],
    });
    assert.deepEqual(book.elements.map((el) => el.id), ['V', 'a']);
    assert.equal(book.elements[0].html, '<p>Intro</p>');
  });

  const notTwins = [
    ['another title', { title: 'Other' }],
    ['a shown heading', { showHeading: true }],
    ['listed in the contents', { toc: undefined }],
    ['another volume', { vol: 'X' }],
  ];
  for (const [name, change] of notTwins) {
    test(`no twin with ${name}`, () => {
      const twin = { id: 'u', type: 'uncategorized', vol: 'V', title: 'Book One', showHeading: false, toc: false, html: '<p>Intro</p>', ...change };
      const book = ensureDefaults({ elements: [{ id: 'V', type: 'volume', title: 'Book One' }, twin] });
      assert.equal(book.elements.length, 2);
    });
  }

  test('a volume’s cover becomes a full page picture at the start of its text', () => {
    const book = ensureDefaults({ elements: [{ id: 'V', type: 'volume', title: 'Book "One"', cover: PNG, html: '<p>Intro</p>' }] });
    const volume = book.elements[0];
    assert.equal('cover' in volume, false);
    assert.equal(volume.html, '<figure class="image" contenteditable="false" data-kind="photo" data-size="4" data-page="1">'
      + `<img src="${PNG}" alt="Book &quot;One&quot;"></figure><p>Intro</p>`);
    assert.deepEqual(ensureDefaults(structuredClone(book)), book);
  });
});

test('completing twice equals completing once', () => {
  const record = {
    importSource: { ext: 'vellum' },
    numbering: { initial: 0 },
    backgrounds: [{ id: 'b1', kind: 'border' }, { id: 'b2', kind: 'border' }],
    elements: [
      { id: 's', type: 'sneakpeek', html: '' },
      { id: 'm', type: 'map' },
      { id: 'P', type: 'part', title: 'One', html: FIGURE, numbered: true },
      { id: 'u', type: 'uncategorized', title: 'One', showHeading: false, toc: false, html: '<p>x</p>' },
      { id: 'V', type: 'volume', title: 'Two', cover: PNG, bg: { border: 'b2' } },
      { id: 'w', type: 'uncategorized', vol: 'V', title: 'Two', showHeading: false, toc: false, html: '<p>y</p>' },
      { id: 'a', type: 'chapter', vol: 'V' },
    ],
  };
  const once = ensureDefaults(structuredClone(record));
  assert.deepEqual(ensureDefaults(structuredClone(once)), once);
  assert.deepEqual(once.elements.map((el) => el.id), ['s', 'm', 'P', 'u', 'V', 'a']);
  assert.match(once.elements[4].html, /^<figure[^>]*><img [^>]*><\/figure><p>y<\/p>$/);
});
