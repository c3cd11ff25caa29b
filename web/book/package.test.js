import '../testing/dom.js';
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateRawSync } from 'node:zlib';
import JSZip from '../vendor/jszip.js';
import {
  packBook, unpackBook, pictureKey, pictureNames, isBookFile, bookFonts,
  packLibrary, readLibrary, libraryArchiveName, BookFileError, PACKAGE_LIMIT,
} from './package.js';
import { openBookBytes, openFailureMessage, setOpenSeams, resetOpenSeams, editionFromName } from './open.js';
import { ensureDefaults } from './defaults.js';
import { zipOf, bombStream, crcOf, entryBodies } from '../testing/crafted.js';

// Two small real pictures (1×1 PNG, 1×1 GIF) and an SVG.
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
const GIF = 'R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==';
const SVG = Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>').toString('base64');
const url = (mime, payload) => `data:${mime};base64,${payload}`;

function zipListing(bytes) {
  const dir = mkdtempSync(join(tmpdir(), 'tessary-pkg-'));
  try {
    const file = join(dir, 'book.tessary');
    writeFileSync(file, bytes);
    const names = execFileSync('zipinfo', ['-1', file], { encoding: 'utf8' }).trim().split('\n');
    const methods = [...execFileSync('zipinfo', ['-v', file], { encoding: 'utf8' }).matchAll(/compression method:\s+(.+)/g)]
      .map((m) => (m[1].startsWith('none') ? 'stored' : m[1].trim()));
    return names.map((name, i) => `${name} ${methods[i]}`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function book(extra = {}) {
  return {
    title: 'Salt and Lanterns',
    author: 'Ines Marlow',
    elements: [{ id: 'c1', type: 'chapter', title: 'One', html: '<p>The tide came in.</p>' }],
    ...extra,
  };
}

describe('packing', () => {
  test('a book without pictures or fonts is exactly the header and the record', async () => {
    const bytes = await packBook(book());
    assert.deepEqual(zipListing(bytes), ['tessary.json deflated', 'book.json deflated']);
    const header = JSON.parse(await (await JSZip.loadAsync(bytes)).file('tessary.json').async('string'));
    assert.equal(header.format, 'tessary');
    assert.equal(header.version, 1);
    assert.match(header.savedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  test('a long record is deflated by the engine’s own zlib and reads back', async () => {
    const record = book({ elements: [{ id: 'c1', type: 'chapter', title: 'One', html: '<p>The tide came in over the salt flats.</p>'.repeat(600) }] });
    const bytes = await packBook(record);
    assert.deepEqual(zipListing(bytes), ['tessary.json deflated', 'book.json deflated']);
    const json = await (await JSZip.loadAsync(bytes, { checkCRC32: true })).file('book.json').async('uint8array');
    assert.deepEqual(entryBodies(bytes)['book.json'], new Uint8Array(deflateRawSync(json)));
    assert.deepEqual(await unpackBook(bytes), record);
  });

  test('a picture used three times is stored once and every place reads it back', async () => {
    const pic = url('image/png', PNG);
    const record = book({
      cover: pic,
      elements: [
        { id: 'a', type: 'chapter', html: `<p><img src="${pic}"></p>` },
        { id: 'b', type: 'chapter', html: `<figure><img src="${pic}"></figure>` },
      ],
    });
    const before = JSON.stringify(record);
    const bytes = await packBook(record);
    assert.equal(JSON.stringify(record), before, 'packing leaves the record alone');
    const key = pictureKey(PNG);
    assert.deepEqual(zipListing(bytes), [
      'tessary.json deflated', 'book.json deflated', 'images/ stored', `images/${key}.png stored`,
    ]);
    const zip = await JSZip.loadAsync(bytes);
    assert.ok(!(await zip.file('book.json').async('string')).includes('base64'));
    assert.deepEqual(await unpackBook(bytes), record);
  });

  test('a later save reuses its stored pictures and still writes a sound archive', async () => {
    const record = book({ cover: url('image/png', PNG), elements: [{ id: 'g', type: 'chapter', html: `<img src="${url('image/gif', GIF)}">` }] });
    const first = await packBook(record);
    record.title = 'Salt and Lanterns, Again';
    const second = await packBook(record);
    const dir = mkdtempSync(join(tmpdir(), 'tessary-pkg-'));
    try {
      writeFileSync(join(dir, 'again.tessary'), second);
      // unzip checks every entry's checksum against its bytes.
      assert.match(execFileSync('unzip', ['-t', join(dir, 'again.tessary')], { encoding: 'utf8' }), /No errors detected/);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    assert.deepEqual(zipListing(second), zipListing(first));
    assert.deepEqual(await unpackBook(second), record);
  });

  test('keys collide into numbered names; one payload under two types gives two entries', async () => {
    const a = url('image/png', PNG);
    const b = url('image/png', GIF); // a different payload labelled PNG
    // Force the collision through the memo, as a real one would arrive.
    pictureNames.set(GIF, pictureKey(PNG));
    try {
      const record = book({ cover: a, elements: [{ id: 'x', type: 'chapter', html: `<img src="${b}"><img src="${url('image/jpeg', PNG)}">` }] });
      const bytes = await packBook(record);
      const key = pictureKey(PNG);
      assert.deepEqual(zipListing(bytes).slice(3), [
        // In record order: the chapter's two pictures come before the cover.
        `images/${key}.png stored`, `images/${key}.jpg stored`, `images/${key}-2.png stored`,
      ]);
      assert.deepEqual(await unpackBook(bytes), record);
    } finally {
      pictureNames.delete(GIF);
    }
  });

  test('SVG pictures are deflated, fonts stored with their list last', async () => {
    const record = book({ cover: url('image/svg+xml', SVG), fonts: { body: 'user-ab c', head: 'garamond', quote: 'user-ab c' } });
    const lookup = (id) => (id === 'user-ab c' ? { user: true, name: 'Ab C', cat: 'serif', files: { regular: 'AAEAAA==', italic: 'AAEAAQ==' } } : null);
    const fonts = bookFonts(record, lookup);
    assert.equal(fonts.length, 1, 'catalogue fonts and repeats are left out');
    const bytes = await packBook(record, { fonts });
    assert.deepEqual(zipListing(bytes), [
      'tessary.json deflated', 'book.json deflated', 'images/ stored', `images/${pictureKey(SVG)}.svg deflated`,
      'fonts/ stored', 'fonts/user-ab_c-regular.font stored', 'fonts/user-ab_c-italic.font stored', 'fonts/fonts.json deflated',
    ]);
    const back = await unpackBook(bytes);
    assert.deepEqual(back.userFonts, { 'user-ab c': { name: 'Ab C', cat: 'serif', files: { regular: 'AAEAAA==', italic: 'AAEAAQ==' } } });
    delete back.userFonts;
    assert.deepEqual(back, record);
  });

  test('pictureKey is two FNV-style halves over UTF-16 code units', () => {
    assert.equal(pictureKey(''), '811c9dc501000193');
    // One unit by hand: (0x811c9dc5 ^ 0x41) * 0x01000193 and (0x01000193 ^ 0x41) * 0x85ebca6b, mod 2^32.
    const h1 = Number((BigInt((0x811c9dc5 ^ 0x41) >>> 0) * 0x01000193n) % 2n ** 32n).toString(16).padStart(8, '0');
    const h2 = Number((BigInt((0x01000193 ^ 0x41) >>> 0) * 0x85ebca6bn) % 2n ** 32n).toString(16).padStart(8, '0');
    assert.equal(pictureKey('A'), h1 + h2);
    assert.match(pictureKey(PNG), /^[0-9a-f]{16}$/);
  });

  test('isBookFile', () => {
    for (const [name, ok] of [['a.tessary', true], ['A.TESSARY', true], ['x.json', true], ['x.docx', false], ['tessary', false], ['', false]]) {
      assert.equal(isBookFile(name), ok, name);
    }
  });
});

describe('unpacking bad input', () => {
  const zipOf = async (files) => {
    const zip = new JSZip();
    for (const [name, text] of Object.entries(files)) zip.file(name, text);
    return zip.generateAsync({ type: 'uint8array' });
  };

  test('each failure has its message, and the caller words it for the author', async () => {
    const cases = [
      ['not a ZIP nor JSON', new TextEncoder().encode('hello there'), /^not a book$/],
      ['PK but no archive', new Uint8Array([0x50, 0x4b, 3, 4, 9, 9, 9]), /^not a book: it isn’t a ZIP package$/],
      ['no book.json', await zipOf({ 'tessary.json': '{}' }), /^This \.tessary file has no book in it\.$/],
      ['book.json not JSON', await zipOf({ 'book.json': '{ broken' }), /^not a book: the part “book.json” inside it isn’t readable$/],
    ];
    for (const [label, bytes, pattern] of cases) {
      await assert.rejects(unpackBook(bytes), (err) => pattern.test(err.message), label);
    }
    const notJson = await unpackBook(new TextEncoder().encode('{"title":"T"}')).catch((e) => e);
    assert.deepEqual(notJson, { title: 'T' });
    assert.equal(openFailureMessage('x.tessary', new SyntaxError('Unexpected token h in JSON')), 'Couldn’t open x.tessary. It isn’t a Tessary book.');
    assert.equal(openFailureMessage('x.tessary', new Error('This .tessary file has no book in it.')), 'Couldn’t open x.tessary. This .tessary file has no book in it.');
  });

  test('a missing picture entry leaves its place empty and the book opens', async () => {
    const bytes = await zipOf({ 'book.json': JSON.stringify({ title: 'T', cover: 'tessary-file:images/0011223344556677.png', elements: [] }) });
    const back = await unpackBook(bytes);
    assert.equal(back.cover, '');
  });

  test('an archive claiming a huge number of entries is refused before it is read', async () => {
    const bytes = await zipOf({ 'book.json': '{}' });
    const end = bytes.length - 22;
    bytes[end + 8] = bytes[end + 10] = 0xff;
    bytes[end + 9] = bytes[end + 11] = 0xff;
    await assert.rejects(unpackBook(bytes), /^BookFileError: not a book: it has too many parts for a book$/);
  });
});

describe('opening', () => {
  beforeEach(() => resetOpenSeams());

  test('the older chapters form opens as title page, copyright and one chapter each', async () => {
    const old = { title: 'Old Book', author: 'A. Writer', copyright: 'Copyright 2019\nAll rights reserved', chapters: [{ title: 'One', html: '<p>a</p>' }, { title: 'Two', html: '<p>b</p>' }] };
    const opened = await openBookBytes(new TextEncoder().encode(JSON.stringify(old)), '');
    assert.deepEqual(opened.elements.map((e) => e.type), ['title', 'copyright', 'chapter', 'chapter']);
    assert.deepEqual(opened.elements.slice(2).map((e) => e.title), ['One', 'Two']);
    assert.match(opened.id, /^b[0-9a-z]{8}$/);
    await assert.rejects(openBookBytes(new TextEncoder().encode('{"title":"no elements"}'), ''), /not a book/);
  });

  test('edition from the file name', () => {
    for (const [name, subtitle, label] of [
      ['Salt and Lanterns - Large Print.tessary', '', 'Large Print'],
      ['salt_largeprint.tessary', '', 'Large Print'],
      ['Salt (Paperback).tessary', '', 'Paperback'],
      ['salt-hard-cover.tessary', '', 'Hardcover'],
      ['Salt.tessary', 'The Hardback Edition', 'Hardcover'],
      ['Salt print.tessary', '', 'Print'],
      ['Salt Printing Press.tessary', '', ''],
    ]) assert.equal(editionFromName(name, subtitle), label, name);
  });

  test('fonts in the package are installed unless already there; the record keeps none', async () => {
    const installed = [];
    setOpenSeams({ hasUserFont: (id) => id === 'user-have', installUserFont: async (id, font) => installed.push([id, font]) });
    const record = book({ fonts: { body: 'user-new!', head: 'user-have' } });
    const lookup = (id) => ({ user: true, name: '', cat: 'weird', files: { regular: 'AAEAAA==' } });
    const bytes = await packBook(record, { fonts: bookFonts(record, lookup) });
    const opened = await openBookBytes(bytes, 'Salt.tessary');
    assert.deepEqual(installed, [['user-new', { name: 'Font', cat: 'serif', files: { regular: 'AAEAAA==' } }]]);
    assert.equal(opened.userFonts, undefined);
  });

  test('a book already in the library asks first; Keep both numbers the copy', async () => {
    const library = [
      { id: 'b1', title: 'Salt and Lanterns', author: 'Ines Marlow', language: 'en', editionLabel: '', words: 900, savedAt: '2026-01-01T00:00:00Z' },
      { id: 'b2', title: 'Salt and Lanterns (2)', fileName: 'Salt and Lanterns (2)' },
    ];
    setOpenSeams({ libraryBooks: () => library });
    const bytes = await packBook(book({ savedAt: '2026-02-01T00:00:00Z' }));
    const opening = openBookBytes(bytes, 'Salt.tessary');
    await new Promise((r) => setTimeout(r, 20));
    const box = document.querySelector('.dialog');
    assert.equal(box.querySelector('h2').textContent, 'Already in Your Library');
    assert.match(box.textContent, /: it is the newer one/);
    assert.deepEqual([...box.querySelectorAll('button')].map((b) => b.textContent),
      ['Open the one in the Library', 'Replace it with this file', 'Keep both']);
    box.querySelectorAll('button')[2].click();
    const opened = await opening;
    assert.equal(opened.fileName, 'Salt and Lanterns (3)');
    assert.notEqual(opened.id, 'b1');
  });

  test('Replace keeps the old text as a version and takes its id and series', async () => {
    const versions = [];
    setOpenSeams({
      // Saved times are numbers of milliseconds in current records.
      libraryBooks: () => [{ id: 'b1', title: 'Salt and Lanterns', author: 'ines marlow ', savedAt: Date.parse('2026-02-01T00:00:30Z') }],
      loadLibraryBook: async () => ({ ...book(), id: 'b1', seriesName: 'Tides', seriesNumber: '2' }),
      keepVersion: async (old, reason) => versions.push([old.id, reason]),
    });
    const opening = openBookBytes(await packBook(book({ savedAt: Date.parse('2026-02-01T00:05:00Z') })), 'Salt.tessary');
    await new Promise((r) => setTimeout(r, 20));
    assert.match(document.querySelector('.dialog').textContent, /: it is the newer one/);
    document.querySelectorAll('.dialog button')[1].click();
    const opened = await opening;
    assert.equal(opened.id, 'b1');
    assert.equal(opened.seriesName, 'Tides');
    assert.deepEqual(versions, [['b1', 'Before importing a new copy']]);
  });
});

describe('library archive', () => {
  test('one stored package per book, named from the book, and the profiles', async () => {
    const books = [
      book(),
      book({ editionLabel: 'Large Print' }),
      book({ language: 'de' }),
      book(),
      book({ title: 'Gone', deleted: true }),
    ];
    const bytes = await packLibrary(books, [{ id: 'p1', name: 'Ines Marlow' }]);
    assert.deepEqual(zipListing(bytes), [
      'Salt-and-Lanterns.tessary stored',
      'Salt-and-Lanterns-Large-Print.tessary stored',
      'Salt-and-Lanterns-de.tessary stored',
      'Salt-and-Lanterns-2.tessary stored',
      'Tessary authors.json stored',
    ]);
    const back = await readLibrary(bytes);
    assert.deepEqual(back.profiles, [{ id: 'p1', name: 'Ines Marlow' }]);
    assert.equal(back.books.length, 4);
    assert.deepEqual(await unpackBook(back.books[1].bytes), books[1]);
    assert.equal(libraryArchiveName(new Date('2026-12-13T23:59:00Z')), 'Tessary-Library-2026-12-13.zip');
  });
});

describe('hostile and damaged packages', () => {
  beforeEach(() => resetOpenSeams());
  const MB = 1024 * 1024;
  const record = { title: 'Salt and Lanterns', author: 'Ines Marlow', elements: [{ id: 'c1', type: 'chapter', title: 'One', html: '<p>The tide.</p>' }] };
  const header = { name: 'tessary.json', data: '{"format":"tessary","version":1}', deflate: true };
  const detailOf = async (bytes) => {
    const err = await unpackBook(bytes).then(() => null, (e) => e);
    assert.ok(err instanceof BookFileError, `a BookFileError, not ${err}`);
    return err.detail;
  };

  test('a zip bomb that states its size is refused before anything is inflated', async () => {
    const bytes = zipOf([header, { name: 'book.json', raw: bombStream(8 * MB), size: 1200 * MB, crc: 0 }]);
    const started = Date.now();
    assert.equal(await detailOf(bytes), 'the part “book.json” inside it would unpack to more than 32 MB');
    assert.ok(Date.now() - started < 1000);
  });

  test('a zip bomb that lies about its size stops inflating where the stated size ends', async () => {
    const bytes = zipOf([header, { name: 'book.json', raw: bombStream(300 * MB), size: 2000, crc: 0 }]);
    const before = process.memoryUsage().rss;
    const started = Date.now();
    assert.equal(await detailOf(bytes), 'the part “book.json” inside it is damaged');
    assert.ok(Date.now() - started < 3000, `stopped at once (${Date.now() - started} ms)`);
    assert.ok(process.memoryUsage().rss - before < 100 * MB, 'without inflating it all');
  });

  test('the whole package is capped, however the sizes are shared out', async () => {
    const pictures = [1, 2, 3, 4].map((n) => ({ name: `images/000000000000000${n}.png`, raw: bombStream(MB), size: 100 * MB, crc: 0 }));
    const bytes = zipOf([header, { name: 'book.json', data: JSON.stringify(record), deflate: true }, ...pictures]);
    assert.equal(await detailOf(bytes), 'it would unpack to more than 320 MB');
    assert.equal(await detailOf(new Uint8Array(PACKAGE_LIMIT + 1).fill(32)), 'it is larger than 320 MB');
  });

  test('a damaged book.json refuses the file, naming it; the caller says so', async () => {
    const bytes = zipOf([header, { name: 'book.json', data: JSON.stringify(record), deflate: true, crc: 12345 }]);
    const err = await unpackBook(bytes).catch((e) => e);
    assert.equal(err.detail, 'the part “book.json” inside it is damaged');
    assert.equal(openFailureMessage('Salt.tessary', err),
      'Couldn’t open Salt.tessary. It isn’t a Tessary book that can be opened: the part “book.json” inside it is damaged.');
    assert.equal(openFailureMessage('Salt.tessary', err, { inPage: true }),
      'Salt.tessary isn’t a Tessary book that can be opened: the part “book.json” inside it is damaged.');
    // Altered text under a checksum that no longer fits: never opened silently.
    const altered = zipOf([header, { name: 'book.json', data: JSON.stringify({ ...record, title: 'Salt and Lantern$' }), crc: crcOf(Buffer.from(JSON.stringify(record))) }]);
    assert.equal(await detailOf(altered), 'the part “book.json” inside it is damaged');
  });

  test('a damaged picture or font file is left out and said; the book opens', async () => {
    const key = pictureKey(PNG);
    const png = Buffer.from(PNG, 'base64');
    const bytes = zipOf([
      header,
      { name: 'book.json', data: JSON.stringify({ ...record, cover: `tessary-file:images/${key}.png` }), deflate: true },
      { name: `images/${key}.png`, data: png, crc: (crcOf(png) + 1) >>> 0 },
      { name: 'fonts/fonts.json', data: JSON.stringify({ 'user-a': { name: 'A', cat: 'serif', files: { regular: 'fonts/user-a-regular.font' } } }), deflate: true },
      { name: 'fonts/user-a-regular.font', data: 'not really a font', crc: 7 },
    ]);
    const report = { damaged: [] };
    const back = await unpackBook(bytes, report);
    assert.equal(back.cover, '');
    assert.deepEqual(report.damaged, [`images/${key}.png`, 'fonts/user-a-regular.font']);
    assert.deepEqual(back.userFonts, { 'user-a': { name: 'A', cat: 'serif', files: {} } });

    const shown = [];
    setOpenSeams({ showBook: async (r) => shown.push(r.title) });
    const opened = await openBookBytes(bytes, 'Salt.tessary');
    assert.equal(opened.title, 'Salt and Lanterns');
    assert.deepEqual(shown, ['Salt and Lanterns']);
    assert.equal(document.querySelector('#toast .toast-text').textContent,
      `Opened Salt.tessary. The parts “images/${key}.png”, “fonts/user-a-regular.font” inside it were damaged and are left out.`);
    resetOpenSeams();
  });

  test('nesting deeper than any book is refused, in a package and in a plain JSON file', async () => {
    const deep = '['.repeat(200000) + ']'.repeat(200000);
    const bytes = zipOf([header, { name: 'book.json', data: `{"title":"T","elements":${deep}}`, deflate: true }]);
    assert.equal(await detailOf(bytes), 'the part “book.json” inside it is nested too deeply for a book');
    assert.equal(await detailOf(new TextEncoder().encode(`{"elements":${deep}}`)), '');
    // A string full of brackets is text, not nesting.
    const text = zipOf([header, { name: 'book.json', data: JSON.stringify({ ...record, subtitle: '['.repeat(5000) }), deflate: true }]);
    assert.equal((await unpackBook(text)).subtitle, '['.repeat(5000));
  });

  test('whatever fails, the author reads the caller’s sentence, never the engine’s', async () => {
    for (const err of [new RangeError('Invalid string length'), new RangeError('Maximum call stack size exceeded'), new TypeError('x is undefined')]) {
      assert.equal(openFailureMessage('x.tessary', err), 'Couldn’t open x.tessary. It isn’t a Tessary book.');
      assert.equal(openFailureMessage('x.tessary', err, { inPage: true }), 'x.tessary isn’t a Tessary book that can be opened.');
    }
    // The shell's own refusals are told as they stand.
    assert.equal(openFailureMessage('x.tessary', 'Couldn’t open /a/x.tessary: Permission denied'),
      'Couldn’t open x.tessary. Couldn’t open /a/x.tessary: Permission denied');
  });

  test('a book that fails to show is refused, and nothing of it is stored', async () => {
    const stored = [];
    const versions = [];
    setOpenSeams({
      showBook: async () => { throw new RangeError('Maximum call stack size exceeded'); },
      storeBook: async (r) => stored.push(r),
      keepVersion: async (r) => versions.push(r),
    });
    const err = await openBookBytes(await packBook(record), 'Salt.tessary').catch((e) => e);
    assert.ok(err instanceof BookFileError);
    assert.equal(openFailureMessage('Salt.tessary', err), 'Couldn’t open Salt.tessary. It isn’t a Tessary book.');
    assert.deepEqual(stored, []);
    assert.deepEqual(versions, []);
    resetOpenSeams();
  });

  test('a real package passes every check and reads back the same', async () => {
    const full = { ...record, cover: url('image/png', PNG), elements: [...record.elements, { id: 'g', type: 'chapter', html: `<img src="${url('image/gif', GIF)}">` }] };
    const report = { damaged: [] };
    assert.deepEqual(await unpackBook(await packBook(full), report), full);
    assert.deepEqual(report.damaged, []);
  });
});

test('heading pictures no element uses stay out of the file and go when a book is opened; the record is not changed', async () => {
  const PIC = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
  const book = {
    id: 'bhead', title: 'Heads', headImages: { used: { src: PIC, alt: 'a gull' }, gone: { src: PIC, alt: 'old' } },
    elements: [{ id: 'c1', type: 'chapter', headImage: 'used', html: '<p>One.</p>' }, { id: 'c2', type: 'chapter', html: '<p>Two.</p>' }],
  };
  const back = await unpackBook(await packBook(book));
  assert.deepEqual(Object.keys(back.headImages), ['used']);
  assert.equal(back.headImages.used.alt, 'a gull');
  assert.deepEqual(Object.keys(book.headImages), ['used', 'gone'], 'the open book keeps them for Undo');
  // Opened: the same rule, and a book whose pictures are all unused loses the field.
  const opened = ensureDefaults(structuredClone(book));
  assert.deepEqual(Object.keys(opened.headImages), ['used']);
  delete book.elements[0].headImage;
  assert.equal('headImages' in ensureDefaults(structuredClone(book)), false);
  assert.equal('headImages' in (await unpackBook(await packBook(book))), false);
});
