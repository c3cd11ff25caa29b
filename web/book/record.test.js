import { test, describe, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  newElement, blankBook, ensureBookId, placeIndex, insertElement, addElement,
  partIndexOf, volIndexOf, volumeOf, outlineLevel, includeOf, emptyPage, inEbook, showsHeading,
  startIndex, fillTitle, editionKind, newHeadImageKey, newBackgroundId, authorPartsOf, authorFromParts, firstChapterNumber, EMPTY_HTML,
} from './record.js';
import { setSeams, resetSeams } from './seams.js';

afterEach(resetSeams);

// A list of elements from "type" or "type:id" or "type:id@vol" words.
function els(list) {
  return list.split(' ').map((word) => {
    const [head, vol] = word.split('@');
    const [type, id] = head.split(':');
    const el = { id: id || `${type}-${Math.random().toString(36).slice(2, 6)}`, type, title: '', html: '' };
    if (vol) el.vol = vol;
    return el;
  });
}
const types = (list) => list.map((el) => el.type).join(' ');

describe('placing a new element', () => {
  // [elements, new type, selected index, expected order]
  const cases = [
    ['title copyright toc chapter', 'dedication', 3, 'title copyright dedication toc chapter'],
    ['title copyright toc chapter about', 'chapter', 0, 'title copyright toc chapter chapter about'],
    ['title toc chapter:a chapter:b about', 'chapter', 2, 'title toc chapter chapter chapter about'],
    ['title chapter epilogue about', 'chapter', 3, 'title chapter chapter epilogue about'],
    ['title chapter about', 'chapter', -1, 'title chapter chapter about'],
    ['title copyright', 'blurbs', 1, 'blurbs title copyright'],
    ['chapter about', 'title', 0, 'title chapter about'],
    ['title toc chapter', 'foreword', 2, 'title toc foreword chapter'],
    ['title chapter', 'about', 0, 'title chapter about'],
    ['title chapter about', 'uncategorized', 2, 'title chapter about uncategorized'],
    ['title chapter about', 'fullimage', -1, 'title chapter fullimage about'],
    ['title copyright toc', 'chapter', 1, 'title copyright toc chapter'],
    ['', 'halftitle', -1, 'halftitle'],
  ];
  for (const [list, type, selected, expected] of cases) {
    test(`${type} into "${list}" with ${selected} selected`, () => {
      const elements = list ? els(list) : [];
      const at = placeIndex(elements, type, selected);
      elements.splice(at, 0, { type });
      assert.equal(types(elements), expected);
    });
  }
});

describe('volume of a new element', () => {
  // [name, elements, new element, selected, is a copy, expected vol]
  const cases = [
    ['volume chosen: the chapter joins it', 'volume:V chapter:a@V', { type: 'chapter' }, 0, false, 'V'],
    ['after a member: a body element joins', 'volume:V chapter:a@V chapter:b@V about', { type: 'chapter' }, 2, false, 'V'],
    ['between two members: a front element joins', 'volume:V dedication:d@V toc:t@V', { type: 'epigraph' }, 1, false, 'V'],
    ['after the last member: back matter does not', 'volume:V chapter:a@V', { type: 'epilogue' }, 1, false, undefined],
    ['outside any volume a stale vol goes', 'title chapter', { type: 'chapter', vol: 'stale' }, 1, true, undefined],
    ['a new volume stays on its own', 'volume:V chapter:a@V', { type: 'volume' }, 1, false, undefined],
    ['a copy naming a volume of this book keeps it', 'volume:V chapter:a@V volume:W chapter:b@W', { type: 'chapter', vol: 'V' }, 3, true, 'V'],
    ['a copy naming a volume not in this book follows the rule', 'volume:V chapter:a@V', { type: 'chapter', vol: 'X' }, 1, true, 'V'],
    ['a new element never keeps a vol', 'volume:V chapter:a@V', { type: 'epilogue', vol: 'X' }, 1, false, undefined],
  ];
  for (const [name, list, el, selected, copied, vol] of cases) {
    test(name, () => {
      const book = { elements: els(list) };
      const added = { ...el, id: 'new' };
      const at = insertElement(book, added, selected, copied);
      assert.equal(book.elements[at], added);
      assert.equal(added.vol, vol);
    });
  }
});

describe('addElement', () => {
  function openBook(list, selected) {
    const book = { elements: els(list), language: 'en' };
    const calls = [];
    let sel = selected;
    setSeams({
      currentBook: () => book,
      selectedIndex: () => sel,
      selectElement: (i) => { sel = i; calls.push(`select ${i}`); },
      keepBookForUndo: () => calls.push('keep'),
      recordBookChange: () => calls.push('record'),
      persist: () => calls.push('persist'),
      renderAll: () => calls.push('render'),
    });
    return { book, calls, selected: () => sel };
  }

  test('adds a new element, selects it and brackets the change for undo', () => {
    const { book, calls, selected } = openBook('title copyright toc chapter', 0);
    const el = addElement('dedication');
    assert.equal(book.elements[2], el);
    assert.equal(selected(), 2);
    assert.equal(el.html, EMPTY_HTML);
    assert.deepEqual(calls, ['keep', 'select 2', 'record', 'persist', 'render']);
  });

  test('quiet adds without undo, saving or redrawing', () => {
    const { calls } = openBook('title chapter', 1);
    addElement('chapter', undefined, true);
    assert.deepEqual(calls, ['select 2']);
  });

  test('a copy is deep and gets a new id', () => {
    const { book } = openBook('title chapter:a', 1);
    const source = { id: 'a', type: 'chapter', title: 'One', html: '<p>x</p>', headOwn: { size: 'large' } };
    const el = addElement('chapter', source);
    assert.notEqual(el.id, 'a');
    assert.equal(book.elements[2], el);
    el.headOwn.size = 'small';
    assert.equal(source.headOwn.size, 'large');
  });

  test('without an open book nothing happens', () => {
    assert.equal(addElement('chapter'), null);
  });
});

describe('structure', () => {
  //  0 title, 1 volume V (print only), 2 part P, 3 chapter, 4 full image,
  //  5 epigraph, 6 chapter, 7 volume W, 8 chapter naming V, 9 about
  const list = () => {
    const elements = els('title volume:V part:P@V chapter@V fullimage@V epigraph@V chapter@V volume:W chapter@V about');
    elements[1].includeIn = 'print';
    return elements;
  };
  const rows = [
    // index, part, volume, level, include
    [0, -1, -1, 0, 'all'],
    [2, -1, 1, 1, 'print'],
    [3, 2, 1, 2, 'print'],
    [4, 2, 1, 2, 'print'],
    [6, -1, 1, 1, 'print'],
    [7, -1, -1, 0, 'all'],
    [8, -1, -1, 0, 'all'],
  ];
  for (const [i, part, vol, level, include] of rows) {
    test(`element ${i}`, () => {
      const elements = list();
      assert.equal(partIndexOf(elements, i), part, 'part');
      assert.equal(volIndexOf(elements, i), vol, 'volume');
      assert.equal(outlineLevel(elements, i), level, 'level');
      assert.equal(includeOf(elements, i), include, 'include');
    });
  }

  test('volumeOf finds volumes only', () => {
    const elements = list();
    assert.equal(volumeOf(elements, 'W'), elements[7]);
    assert.equal(volumeOf(elements, 'P'), null);
  });

  test('includeIn: volume limit, own choice, type default', () => {
    const elements = els('volume:V toc@V chapter@V toc halftitle chapter');
    elements[2].includeIn = 'ebook';
    elements[5].includeIn = 'nonsense';
    assert.deepEqual(elements.map((_, i) => includeOf(elements, i)), ['all', 'ebook', 'ebook', 'ebook', 'print', 'all']);
    elements[0].includeIn = 'print';
    assert.equal(includeOf(elements, 2), 'print', 'a volume limited to print wins over its member');
  });

  test('empty pages and ebook inclusion', () => {
    const book = { elements: els('endnotes fullimage chapter halftitle'), notes: { n1: { kind: 'foot', html: '' } } };
    assert.deepEqual(book.elements.map((el) => emptyPage(book, el)), [true, true, false, false]);
    assert.deepEqual(book.elements.map((_, i) => inEbook(book, i)), [false, false, true, false]);
    book.notes.n2 = { kind: 'end', html: '' };
    book.elements[1].image = 'data:image/png;base64,AAAA';
    assert.deepEqual(book.elements.map((_, i) => inEbook(book, i)), [true, true, true, false]);
  });

  const headings = [
    [{ type: 'chapter' }, true], [{ type: 'chapter', showHeading: false }, false],
    [{ type: 'title' }, false], [{ type: 'title', showHeading: true }, true], [{ type: 'nope' }, false],
  ];
  for (const [el, shows] of headings) {
    test(`heading of ${JSON.stringify(el)}`, () => assert.equal(showsHeading(el), shows));
  }

  const starts = [
    ['title toc foreword chapter', 2],
    ['title chapter preface', 1],
    ['title foreword chapter', 2, (e) => { e[1].includeIn = 'print'; }],
    ['title copyright', 0],
    ['halftitle', -1],
    ['title volume:V chapter@V', 1],
  ];
  for (const [list, expected, change] of starts) {
    test(`reading starts at ${expected} in "${list}"`, () => {
      const book = { elements: els(list) };
      change?.(book.elements);
      assert.equal(startIndex(book), expected);
    });
  }
});

describe('new elements', () => {
  test('text kinds start with an empty paragraph, others with nothing', () => {
    assert.equal(newElement('chapter').html, EMPTY_HTML);
    assert.equal(newElement('volume').html, EMPTY_HTML);
    assert.equal(newElement('title').html, '');
    assert.equal(newElement('part').html, '');
    assert.equal(newElement('foreword').title, 'Foreword');
    assert.deepEqual(newElement('toc').tocOptions, { chaptersInParts: true });
    assert.match(newElement('chapter').id, /^[a-z0-9]{8}$/);
  });

  test('About the Author takes the open book’s language; Also By has three sample links', () => {
    assert.equal(newElement('about').title, 'About the Author');
    setSeams({ currentBook: () => ({ language: 'de' }) });
    const about = newElement('about');
    assert.equal(about.title, 'Über {author}');
    assert.deepEqual(about.socials.map((s) => [s.service, s.value]), [['instagram', ''], ['facebook', ''], ['tiktok', '']]);
    const also = newElement('alsoby');
    assert.equal(also.title, 'Also by {author}');
    assert.equal((also.html.match(/<a class="store-link" data-ids="\{\}">Book Title \d<\/a>/g) || []).length, 3);
  });

  test('back-matter pages follow the book’s author profile', () => {
    const book = { language: 'en', author: 'Ann Lee' };
    setSeams({
      currentBook: () => book,
      profileOf: (b) => (b === book ? { id: 'p1', name: 'Ann Lee' } : null),
      linkedHTML: (el, profile) => `<p>${el.type} of ${profile.name}</p>`,
    });
    const also = newElement('alsoby');
    assert.deepEqual([also.linked, also.excludeCurrent, also.html], [{ pid: 'p1' }, true, '<p>alsoby of Ann Lee</p>']);
    const about = newElement('about');
    assert.deepEqual(about.linked, { pid: 'p1' });
    assert.deepEqual(about.socials, [['instagram', ''], ['facebook', ''], ['tiktok', '']].map(([service, value]) => ({ service, value })), 'a linked page gets the three empty links too');
    assert.equal(newElement('chapter').linked, undefined);
    book.autoBack = false;
    assert.equal(newElement('newsletter').linked, undefined);
  });
});

describe('new books', () => {
  test('a blank book: title page, copyright, contents and one untitled chapter', () => {
    const book = blankBook();
    assert.deepEqual(book.elements.map((el) => el.type), ['title', 'copyright', 'toc', 'chapter']);
    assert.equal(book.title, 'Untitled');
    assert.equal(book.language, 'en');
    assert.equal(book.styleId, 'longitude');
    assert.equal(book.elements[3].title, '');
    const year = new Date().getFullYear();
    assert.equal(book.elements[1].html, `<p>Copyright © ${year}</p><p>All rights reserved.</p>`);
  });

  test('the author carries over from the open book, but not from the sample', () => {
    let open = { author: 'Ann <Lee>' };
    setSeams({ currentBook: () => open, firstDesign: () => 'willow' });
    const book = blankBook();
    assert.equal(book.author, 'Ann <Lee>');
    assert.equal(book.styleId, 'willow');
    assert.match(book.elements[1].html, /^<p>Copyright © \d{4} Ann &lt;Lee&gt;<\/p>/);
    open = { author: 'Sample Author' };
    assert.equal(blankBook().author, '');
  });

  test('the workspace remembered for new books is applied', () => {
    setSeams({ defaultWorkspace: () => ({ workspace: 'custom', wsOff: ['codex'] }) });
    const book = blankBook();
    assert.equal(book.workspace, 'custom');
    assert.deepEqual(book.wsOff, ['codex']);
  });

  test('ensureBookId creates an id once', () => {
    const book = {};
    const id = ensureBookId(book);
    assert.match(id, /^b[a-z0-9]{8}$/);
    assert.equal(ensureBookId(book), id);
    assert.equal(ensureBookId({ id: 'b1' }), 'b1');
  });

  test('keys of heading pictures and backgrounds', () => {
    assert.match(newHeadImageKey(), /^hi-[a-z0-9]{8}$/);
    assert.match(newBackgroundId(), /^bg[a-z0-9]{8}$/);
    assert.notEqual(newHeadImageKey(), newHeadImageKey());
  });
});

describe('fillTitle', () => {
  const fr = { title: 'Salt', author: 'Ann Lee', language: 'fr', terms: {} };
  const cases = [
    ['Also by {author}', fr, 'Du même auteur'],
    ['Also by {author}', { ...fr, language: 'de' }, 'Weitere Bücher von Ann Lee'],
    ['Also by {author} and friends', fr, 'Also by Ann Lee and friends'],
    ['Praise for {book}', fr, 'Praise for Salt'],
    ['{contents}', fr, 'Table des matières'],
    ['{contents}', { ...fr, terms: { contents: 'Sommaire' } }, 'Sommaire'],
    ['{book} and {book}', fr, 'Salt and {book}'],
    ['{book} by {author}', { title: ' ', author: '' }, 'this book by the Author'],
    ['{book}', { title: '$& $1' }, '$& $1'],
    [undefined, fr, ''],
  ];
  for (const [title, book, expected] of cases) {
    test(`${title} → ${expected}`, () => assert.equal(fillTitle(title, book), expected));
  }

  test('fills from the open book by default', () => {
    setSeams({ currentBook: () => fr });
    assert.equal(fillTitle('Praise for {book}'), 'Praise for Salt');
  });
});

describe('small record helpers', () => {
  const editions = [
    ['Paperback', 'print'], ['Large Print', 'print'], ['Hardcover', 'print'], ['hard cover', 'print'],
    ['HARDBACK', 'print'], ['Ebook', 'ebook'], ['', 'ebook'], ['Kindle', 'ebook'], ['Hard times', 'ebook'],
  ];
  for (const [label, kind] of editions) {
    test(`edition "${label}" is ${kind}`, () => assert.equal(editionKind({ editionLabel: label }), kind));
  }

  const names = [
    ['Ann Mary Lee Smith', { first: 'Ann', middle: 'Mary Lee', last: 'Smith' }],
    ['  Ann   Lee ', { first: 'Ann', middle: '', last: 'Lee' }],
    ['Colette', { first: '', middle: '', last: 'Colette' }],
    ['', { first: '', middle: '', last: '' }],
  ];
  for (const [author, parts] of names) {
    test(`author parts of "${author}"`, () => {
      assert.deepEqual(authorPartsOf({ author }), parts);
      assert.equal(authorFromParts(parts), author.trim().split(/\s+/).join(' '));
    });
  }

  test('stored author parts win over the name', () => {
    assert.deepEqual(authorPartsOf({ author: 'A B', authorParts: { first: 'X', last: 'Y' } }), { first: 'X', middle: '', last: 'Y' });
  });

  const numbers = [[undefined, 1], [0, 1], ['x', 1], [5, 5], ['7', 7], [2.7, 2], [-3, 1], ['-1', 1], [-0.5, 1], [0.9, 1]];
  for (const [initial, first] of numbers) {
    test(`first chapter number for ${initial}`, () => assert.equal(firstChapterNumber({ numbering: { initial } }), first));
  }
});
