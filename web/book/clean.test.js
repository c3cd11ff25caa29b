import '../testing/dom.js';
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { sanitizeBook, safeSvgDataURL, cleanPicture } from './clean.js';

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';
const svgURL = (svg) => 'data:image/svg+xml;base64,' + Buffer.from(svg).toString('base64');
const svgText = (url) => Buffer.from(url.split(',')[1], 'base64').toString();

// A record as JSON.parse gives it, so "__proto__" is an own key.
const parse = (text) => JSON.parse(text);
const clean = (record) => sanitizeBook(record);

describe('dangerous keys', () => {
  const keys = ['__proto__', 'constructor', 'prototype', 'a"b', "a'b", 'a<b', 'a>b', 'a;b', 'a{b', 'a}b', 'a(b', 'a)b', 'a\\b', 'a`b'];
  for (const key of keys) {
    test(`${key} is removed with its value, at any depth`, () => {
      const json = `{"title":"T",${JSON.stringify(key)}:{"x":1},"elements":[{"id":"e1",${JSON.stringify(key)}:"v","opts":{${JSON.stringify(key)}:[1]}}]}`;
      const book = clean(parse(json));
      assert.deepEqual(Object.keys(book), ['title', 'elements']);
      assert.deepEqual(book.elements[0], { id: 'e1', opts: {} });
      assert.equal(Object.getPrototypeOf(book), Object.prototype);
    });
  }

  test('ordinary keys stay', () => {
    const book = clean(parse('{"title":"T","my-key_2":"v","ünïcode":"w"}'));
    assert.deepEqual(book, { title: 'T', 'my-key_2': 'v', ünïcode: 'w' });
  });
});

describe('markup', () => {
  test('html anywhere and the store description are sanitised', () => {
    const bad = '<p onclick="steal()">Hi<script>alert(1)</script> <a href="javascript:x()">there</a></p>';
    const book = clean({
      elements: [{ html: bad }],
      notes: { n1: { kind: 'foot', html: bad } },
      listing: { description: bad },
    });
    for (const html of [book.elements[0].html, book.notes.n1.html, book.listing.description]) {
      assert.doesNotMatch(html, /script|onclick|javascript/);
      assert.match(html, /Hi/);
    }
  });
});

describe('pictures', () => {
  const cases = [
    ['a PNG data URL', PNG, true],
    ['jpg and jpeg', 'data:image/jpg;base64,/9j/4AAQ', true],
    ['parameters', 'data:image/webp;name=a.webp;base64,UklGRg==', true],
    ['upper case', 'DATA:IMAGE/GIF;BASE64,R0lGOD==', true],
    ['a web address', 'https://example.com/cover.png', false],
    ['a script address', 'javascript:alert(1)', false],
    ['another media type', 'data:text/html;base64,PHNjcmlwdD4=', false],
    ['a quote in the data', 'data:image/png;base64,AAAA"onerror=alert(1)', false],
    ['white space in the data', 'data:image/png;base64,AA AA', false],
    ['a backtick in the data', 'data:image/png;base64,AA`', false],
    ['a parameter without a value', 'data:image/png;x;base64,AAAA', false],
  ];
  for (const [name, value, kept] of cases) {
    test(`${name} is ${kept ? 'kept' : 'removed'} under every picture key`, () => {
      const book = clean({
        cover: value,
        titleLogo: { src: value },
        headImages: { 'hi-a': { src: value, alt: 'A' } },
        backgrounds: [{ id: 'bg1', image: value }],
        elements: [{ id: 'e', image: value, photo: value, thumb: value, ornamentImg: value }],
      });
      const found = [
        book.cover, book.titleLogo.src, book.headImages['hi-a'].src, book.backgrounds[0].image,
        book.elements[0].image, book.elements[0].photo, book.elements[0].thumb, book.elements[0].ornamentImg,
      ];
      assert.deepEqual(found, found.map(() => (kept ? value : undefined)));
      assert.equal(book.headImages['hi-a'].alt, 'A');
    });
  }
});

describe('SVG pictures', () => {
  const XMLNS = 'xmlns="http://www.w3.org/2000/svg"';

  test('scripts, handlers, foreign content and outside references are removed', () => {
    const svg = `<?xml version="1.0"?><svg ${XMLNS} xmlns:xlink="http://www.w3.org/1999/xlink" onload="alert(1)">`
      + '<script>alert(2)</script><defs><linearGradient id="g"/></defs>'
      + '<rect width="4" height="4" style="fill:url(#g)"/><circle r="1" style="fill:url(https://x.example/t)"/>'
      + '<image href="https://x.example/track.png"/><foreignObject><p>x</p></foreignObject>'
      + '<a href="javascript:alert(3)"><path d="M0 0h1"/></a></svg>';
    const out = svgText(cleanPicture(svgURL(svg)));
    assert.doesNotMatch(out, /script|onload|alert|x\.example|foreignObject|javascript/i);
    assert.match(out, /^<svg /);
    assert.match(out, /<rect[^>]*style="fill:url\(#g\)"/, 'references inside the picture stay');
    assert.match(out, /<path d="M0 0h1"\/>/, 'the drawing inside a dropped link stays');
  });

  test('a clean SVG is kept as it is, and a cleaned one is stable', () => {
    const clean1 = svgURL(`<svg ${XMLNS} width="2" height="2"><rect width="2" height="2" fill="#123"/></svg>`);
    assert.equal(cleanPicture(clean1), clean1);
    const once = cleanPicture(svgURL(`<svg ${XMLNS}><script>x</script><rect/></svg>`));
    assert.notEqual(once, '');
    assert.equal(cleanPicture(once), once);
  });

  test('a percent-encoded SVG is read and stored as base64', () => {
    const url = 'data:image/svg+xml,' + encodeURIComponent(`<svg ${XMLNS}><script>alert(1)</script><rect/></svg>`).replace(/'/g, '%27');
    const out = cleanPicture(url);
    assert.match(out, /^data:image\/svg\+xml;base64,/);
    assert.equal(svgText(out), `<svg ${XMLNS}><rect/></svg>`);
  });

  test('an SVG picture in element text, a note, the store description or under any key gets the same cleaning as one under a picture key', () => {
    const dirty = svgURL(`<svg ${XMLNS}><script>alert(1)</script><image href="https://x.example/t.png"/><rect/></svg>`);
    const figure = `<figure class="image"><img src="${dirty}" alt="A"></figure>`;
    const book = clean({
      cover: dirty, elements: [{ html: figure }], notes: { n: { html: figure } }, listing: { description: figure },
      edges: { a: dirty, b: svgURL('<svg <<') }, coverCreator: { layers: [{ art: dirty }] },
    });
    assert.notEqual(book.cover, dirty);
    for (const html of [book.elements[0].html, book.notes.n.html, book.listing.description]) {
      assert.equal(/src="([^"]*)"/.exec(html)[1], book.cover);
    }
    // Under any other key too, and an unreadable one is removed.
    assert.deepEqual([book.edges, book.coverCreator.layers[0].art], [{ a: book.cover }, book.cover]);
    assert.doesNotMatch(svgText(book.cover), /script|x\.example/);
  });

  const dropped = [
    ['not XML', svgURL('<svg <<')],
    ['entity declarations', svgURL(`<!DOCTYPE svg [<!ENTITY a "aaaa">]><svg ${XMLNS}><text>&a;</text></svg>`)],
    ['no SVG root', svgURL('<html><body>x</body></html>')],
    ['broken base64', 'data:image/svg+xml;base64,%%%'],
    ['broken percent-encoding', 'data:image/svg+xml,%E0%A4%A'],
  ];
  for (const [name, url] of dropped) {
    test(`dropped: ${name}`, () => {
      assert.equal(safeSvgDataURL(url), '');
      assert.deepEqual(clean({ cover: url }), {});
    });
  }
});

describe('numbers', () => {
  const cases = [
    ['seriesNumber', '2', true], ['seriesNumber', '2.5', true], ['seriesNumber', 'Book 2', false],
    ['seriesNumber', '', true], ['seriesNumber', ' ', true], ['ebookPrice', '4.99', true],
    ['printPrice', 'free', false], ['pages', 'NaN', false], ['fontAdj', '-0.5', true], ['leadAdj', 'Infinity', false],
  ];
  for (const [key, value, kept] of cases) {
    test(`${key} ${JSON.stringify(value)} is ${kept ? 'kept' : 'removed'}`, () => {
      const book = clean({ [key]: value, listing: { [key]: value }, title: value });
      assert.equal(book[key], kept ? value : undefined);
      assert.equal(book.listing[key], kept ? value : undefined);
      assert.equal(book.title, value, 'the same text under a free-text key stays');
    });
  }

  test('numbers that are not finite are removed anywhere, lists close up', () => {
    const book = clean({ printPageCount: Infinity, seriesNumber: 2, opts: { a: NaN, b: 1.5 }, stats: { days: [1, NaN, -Infinity, 3] } });
    assert.deepEqual(book, { seriesNumber: 2, opts: { b: 1.5 }, stats: { days: [1, 3] } });
  });
});

describe('links', () => {
  const cases = [
    ['https://example.com/book?id=1&x=2', true],
    ['http://example.com', true],
    ['mailto:ann@example.com', true],
    ['HTTPS://EXAMPLE.COM', true],
    ['javascript:alert(1)', false],
    ['www.example.com', false],
    ['ftp://example.com', false],
    ['https://example.com/"onmouseover=x', false],
    ['https://example.com/a b', false],
    ['https://example.com/<x>', false],
  ];
  for (const [value, kept] of cases) {
    test(`${value} is ${kept ? 'kept' : 'removed'} under every link key`, () => {
      const book = clean({ storeIds: { kindle: { custom: value } }, profile: { web: value, news: value }, x: { url: value } });
      const found = [book.storeIds.kindle.custom, book.profile.web, book.profile.news, book.x.url];
      assert.deepEqual(found, found.map(() => (kept ? value : undefined)));
    });
  }
});

describe('taming', () => {
  test('settings are tamed, free text is not', () => {
    const text = 'Say "hi" <b>now</b>; (it\'s) {x} \\ `y`';
    const tamed = 'Say ”hi” bnow/b it’s x  y';
    const book = clean({
      title: text,
      opts: { note: text, deep: { list: [text] } },
      styleMods: { harbor: { headFont: text } },
      store: { amazonTag: text },
      elements: [{ id: text, type: text, title: text, status: text, vol: text, textColor: text, headSize: text, subtitle: text }],
      comments: { c1: { text, author: text } },
      codex: [{ name: text, role: text }],
    });
    assert.equal(book.title, text);
    assert.equal(book.opts.note, tamed);
    assert.equal(book.opts.deep.list[0], tamed);
    assert.equal(book.styleMods.harbor.headFont, tamed);
    assert.equal(book.store.amazonTag, tamed);
    const el = book.elements[0];
    for (const key of ['id', 'type', 'status', 'vol', 'textColor', 'headSize']) assert.equal(el[key], tamed, key);
    assert.equal(el.title, text);
    assert.equal(el.subtitle, text);
    assert.deepEqual(book.comments.c1, { text, author: text });
    assert.deepEqual(book.codex[0], { name: text, role: tamed });
  });

  test('every settings subtree is tamed', () => {
    const keys = ['opts', 'styleMods', 'savedStyle', 'fonts', 'backgrounds', 'stats', 'print', 'platforms', 'store', 'numbering', 'noteFormats', 'storeIds'];
    // Nested, since some of these have book-level checks of their own.
    const book = clean({ deep: Object.fromEntries(keys.map((key) => [key, { x: '"<a>"' }])) });
    for (const key of keys) assert.deepEqual(book.deep[key], { x: '”a”' }, key);
  });
});

describe('book-level checks', () => {
  const languages = [['de-AT', 'de-AT'], ['en', 'en'], ['German', 'en'], ['d', 'en'], [12, 'en'], ['de_AT', 'en']];
  for (const [value, expected] of languages) {
    test(`language ${JSON.stringify(value)} → ${expected}`, () => assert.equal(clean({ language: value }).language, expected));
  }

  test('isbn, platforms and the Amazon store', () => {
    assert.equal(clean({ isbn: 9781234567897 }).isbn, '9781234567897');
    assert.equal('isbn' in clean({ isbn: { a: 1 } }), false);
    assert.deepEqual(clean({ platforms: ['kindle', 'bogus', 'apple', 'kindle', 7, 'toString'] }).platforms, ['kindle', 'apple']);
    assert.equal('platforms' in clean({ platforms: 'kindle' }), false);
    const stores = [['co.uk', 'co.uk'], ['de', 'de'], ['com.au', 'com.au'], ['evil.example.com', 'com'], ['c', 'com'], [5, 'com']];
    for (const [value, expected] of stores) assert.equal(clean({ store: { amazonStore: value } }).store.amazonStore, expected, String(value));
    assert.deepEqual(clean({ store: {} }).store, {}, 'a missing store is left to the defaults');
  });

  test('anything that is not a record passes through; records are cleaned in place', () => {
    for (const value of [null, undefined, 5, 'text', true]) assert.equal(sanitizeBook(value), value);
    const list = [{ html: '<script>x</script><p>a</p>' }];
    assert.equal(sanitizeBook(list), list);
    assert.equal(list[0].html, '<p>a</p>');
    const book = { title: 'T' };
    assert.equal(sanitizeBook(book), book);
  });

  test('shared and circular references are visited once', () => {
    const shared = { id: 'a"b' };
    const book = { elements: [shared, shared], opts: {} };
    book.opts.self = book;
    sanitizeBook(book);
    assert.equal(shared.id, 'a”b');
  });
});

// ----- Cleaning twice equals cleaning once -----

function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const KEYS = [
  'title', 'name', 'text', 'html', 'src', 'image', 'cover', 'photo', 'thumb', 'ornamentImg', 'seriesNumber',
  'ebookPrice', 'pages', 'custom', 'url', 'web', 'news', 'id', 'vol', 'status', 'kind', 'textColor', 'fooId',
  'headSize', 'opts', 'styleMods', 'print', 'store', 'storeIds', 'numbering', 'platforms', 'stats', 'notes',
  'elements', 'listing', 'description', 'language', 'isbn', 'amazonStore', '__proto__', 'constructor',
  'prototype', 'a"b', "it's", 'x<y', 'f(x)', 'k;', '{k}', 'back\\slash', 'tick`',
];
const STRINGS = [
  '', ' ', 'plain text', 'Say "hi" <b>bold</b>', "it's (fine); {ok}", '’tamed”', '\\`', '2', '2.5', 'Book 2',
  '1e3', 'NaN', 'https://example.com/a', 'http://x.y/"z', 'mailto:a@b.c', 'javascript:alert(1)', PNG,
  'data:image/png;base64,AA AA', 'data:text/html;base64,PHNjcmlwdD4=',
  svgURL('<svg xmlns="http://www.w3.org/2000/svg" onload="x()"><script>y</script><rect/></svg>'),
  '<p>Hello <em>world</em></p>', '<p onclick="x()">a<script>b</script></p>', '<img src=x onerror=alert(1)>',
  '<a href="javascript:x">l</a><p><br></p>', '<figure class="image"><img src="' + PNG + '"></figure>',
  '<table><tr><td>a</td></tr></table>', '<p>a<p>b', 'de-AT', 'German', 'co.uk', 'evil.example.com', 'kindle', 'bogus',
];
const NUMBERS = [0, 1, -3.5, 2.5, NaN, Infinity, -Infinity];

function own(target, key, value) {
  Object.defineProperty(target, key, { value, enumerable: true, writable: true, configurable: true });
}

function randomValue(rnd, depth) {
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const r = rnd();
  if (depth > 0 && r < 0.25) {
    const obj = {};
    const n = 1 + Math.floor(rnd() * 5);
    for (let i = 0; i < n; i++) own(obj, pick(KEYS), randomValue(rnd, depth - 1));
    return obj;
  }
  if (depth > 0 && r < 0.35) return Array.from({ length: Math.floor(rnd() * 4) }, () => randomValue(rnd, depth - 1));
  if (r < 0.8) return pick(STRINGS);
  if (r < 0.95) return pick(NUMBERS);
  return rnd() < 0.5 ? null : true;
}

// A copy that keeps "__proto__" as an own key, as JSON.parse does.
function copy(value) {
  if (Array.isArray(value)) return value.map(copy);
  if (value && typeof value === 'object') {
    const out = {};
    for (const key of Object.keys(value)) own(out, key, copy(value[key]));
    return out;
  }
  return value;
}

// Puts random values into random places of a record.
function mutate(rnd, record, times) {
  for (let i = 0; i < times; i++) {
    let node = record;
    for (let depth = 0; depth < 4; depth++) {
      const children = Object.values(node).filter((v) => v && typeof v === 'object');
      if (!children.length || rnd() < 0.3) break;
      node = children[Math.floor(rnd() * children.length)];
    }
    if (Array.isArray(node)) node.push(randomValue(rnd, 2));
    else own(node, KEYS[Math.floor(rnd() * KEYS.length)], randomValue(rnd, 2));
  }
  return record;
}

test('cleaning twice equals cleaning once, on generated and mutated records', () => {
  const rnd = random(20240611);
  for (let round = 0; round < 150; round++) {
    const record = {};
    for (let i = 0; i < 6; i++) own(record, KEYS[Math.floor(rnd() * KEYS.length)], randomValue(rnd, 4));
    const once = sanitizeBook(copy(record));
    assert.deepEqual(sanitizeBook(copy(once)), once, `round ${round}`);
    const mutated = sanitizeBook(mutate(rnd, copy(once), 5));
    assert.deepEqual(sanitizeBook(copy(mutated)), mutated, `round ${round}, mutated`);
  }
});
