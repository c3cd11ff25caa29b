import '../testing/dom.js';
import { afterEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { resetSeams, setSeams } from '../book/seams.js';
import { DEFAULT_STYLE, resetStyleSeams } from '../render/style-seam.js';
import { printGeometry } from './geometry.js';
import { applyLargePrint, largePrintChecks, largePrintCopy, lpCount } from './large-print.js';

afterEach(() => {
  resetSeams();
  resetStyleSeams();
});

const garamond = { ...DEFAULT_STYLE, body: "'EB Garamond', Garamond, Georgia, serif" };
const cormorant = { ...DEFAULT_STYLE, body: "'Cormorant Garamond', Georgia, serif" };
const bookWith = (print = {}, fields = {}) => ({ id: 'b', title: 'Salt', subtitle: '', elements: [], print: structuredClone(print), ...fields });
const byHead = (rows) => Object.fromEntries(rows.map(([kind, head, detail]) => [head, [kind, detail]]));

test('a plain 5 × 8 book fails the large print rows that apply and waits for its count', () => {
  const rows = largePrintChecks(bookWith({ trim: '5x8' }), garamond, null);
  assert.equal(rows.length, 9);
  assert.deepEqual(rows.map((r) => r[0]), ['warn', 'warn', 'warn', 'warn', 'ok', 'warn', 'info', 'info', 'info']);
  assert.deepEqual(rows[0], ['warn', 'Text is 11 pt', 'Large print needs at least 16 pt. Choose a large print trim size, or raise Font Size in Print Settings.']);
  assert.deepEqual(rows[1], ['warn', 'Tight line spacing', '1.27 times the text size; 1.3 or more is easier to follow.']);
  assert.deepEqual(rows[5], ['warn', 'Trim size 5 × 8 in', 'Large type on a small page makes a very thick book. 5.5 × 8.5 in or larger is usual.']);
  assert.deepEqual(rows[6], ['info', 'Counting pages…', 'The page count and inside margin are checked once the pages are laid out.']);
  assert.deepEqual(rows[7], ['info', 'Say it’s large print', 'Readers search for it: add “Large Print Edition” to the subtitle, and tick Large Print when you publish.']);
  assert.deepEqual(rows[8], ['info', 'Needs its own ISBN', 'A large print edition is a separate edition with an ISBN of its own.']);
});

test('the page count and gutter rows by count, margin and chapter beginnings', () => {
  const cases = [
    // [print settings, pages, count row, gutter row]
    [{ trim: '6x9', inside: 0.625 }, 600, ['ok', '600 pages', 'Within the 828 page limit for KDP paperbacks.'], ['warn', 'Inside margin 0.625 in', 'A book of 600 pages needs at least 0.75 in on KDP.']],
    [{ trim: '6x9' }, 300, ['ok', '300 pages', 'Within the 828 page limit for KDP paperbacks.'], ['ok', 'Inside margin 0.875 in', 'Enough for a book of 300 pages (KDP asks for 0.5 in).']],
    [{ trim: '6x9', chapterBegin: 'every' }, 900, ['warn', '900 pages', 'More than KDP’s 828 page paperback limit. Every chapter starts on a right-hand page, which adds blank pages: choosing “First chapter begins on right side” in Print Settings saves them. A larger trim size, or a hardcover or two volumes, will help too.'], ['ok', 'Inside margin 0.875 in', 'Enough for a book of 900 pages (KDP asks for 0.875 in).']],
    [{ trim: '6x9', units: 'mm' }, 829, ['warn', '829 pages', 'More than KDP’s 828 page paperback limit. A larger trim size, or a hardcover or two volumes, will help too.'], ['ok', 'Inside margin 22.2 mm', 'Enough for a book of 829 pages (KDP asks for 22.2 mm).']],
  ];
  for (const [print, pages, countRow, gutterRow] of cases) {
    const rows = largePrintChecks(bookWith(print), garamond, pages);
    assert.equal(rows.length, 10);
    assert.deepEqual(rows[6], countRow, `${pages}`);
    assert.deepEqual(rows[7], gutterRow, `${pages}`);
  }
});

test('font, alignment, hyphenation, label and ISBN rows read the book', () => {
  const b = bookWith({ trim: 'lp-6x9' }, { subtitle: 'A Large Print Edition', isbn: '9780000000000', opts: { align: 'left', hyphenate: false } });
  const rows = byHead(largePrintChecks(b, cormorant, null));
  assert.deepEqual(rows['Body font is delicate'][0], 'warn');
  assert.deepEqual(rows['Ragged right (left aligned)'][0], 'ok');
  assert.deepEqual(rows['No hyphenation'][0], 'ok');
  assert.deepEqual(rows['Labelled as large print'], ['ok', 'The title or subtitle says Large Print.']);
  assert.deepEqual(rows['Needs its own ISBN'], ['info', 'A large print edition is a separate edition. A copy made here starts without this book’s ISBN: give it its own.']);
  assert.ok(byHead(largePrintChecks(bookWith({}, { fonts: { printBody: 'great-vibes' } }), garamond))['Body font is delicate'], 'a script font is delicate');
  assert.ok(byHead(largePrintChecks(b, garamond))['Body font is sturdy']);
});

test('applying large print picks the trim by width and reaches 16 pt', () => {
  const cases = [
    // [trim, new trim]
    ['5x8', 'lp-5.5x8.5'],
    ['6x9', 'lp-6x9'],
    ['6.14x9.21', 'lp-6x9'],
    ['8.5x11', 'lp-7x10'],
    ['lp-7x10', 'lp-7x10'],
    ['lp-5.5x8.5', 'lp-5.5x8.5'],
  ];
  for (const [trim, next] of cases) {
    for (const style of [garamond, cormorant]) {
      const b = bookWith({ trim, leadAdj: -2, fontAdj: -1 }, { opts: { align: 'justify' } });
      applyLargePrint(b, style);
      assert.equal(b.print.trim, next, trim);
      assert.ok(printGeometry(b, style).fontSize >= 16, `${trim}: ${printGeometry(b, style).fontSize} pt`);
      assert.equal(b.print.leadAdj, 1);
      assert.equal(b.opts.align, 'left');
      assert.equal(b.opts.hyphenate, false);
      assert.equal(b.fonts?.printBody, style === cormorant ? 'atkinson-hyperlegible' : undefined);
      const rows = largePrintChecks(b, style, 300);
      assert.deepEqual(rows.slice(0, 6).map((r) => r[0]), ['ok', 'ok', 'ok', 'ok', 'ok', 'ok'], `${trim}: ${JSON.stringify(rows.slice(0, 6))}`);
    }
  }
});

test('a large print copy: subtitle, no uuid or ISBN, the edition label, the original unchanged', () => {
  const cases = [
    ['', 'Large Print Edition'],
    ['A Novel', 'A Novel: Large Print Edition'],
    ['Large Print', 'Large Print'],
    ['a LARGE PRINT novel', 'a LARGE PRINT novel'],
  ];
  for (const [subtitle, wanted] of cases) {
    const b = bookWith({ trim: '5x8' }, { subtitle, uuid: 'u-1', isbn: '978', editionLabel: 'Paperback' });
    const copy = largePrintCopy(b, garamond);
    assert.equal(copy.subtitle, wanted);
    assert.equal(copy.uuid, undefined);
    assert.equal(copy.isbn, '');
    assert.equal(copy.editionLabel, 'Large Print');
    assert.equal(copy.print.trim, 'lp-5.5x8.5');
    assert.deepEqual([b.subtitle, b.uuid, b.isbn, b.print.trim, b.editionLabel], [subtitle, 'u-1', '978', '5x8', 'Paperback']);
  }
});

test('a large print count that another book overtakes, or that fails, is dropped', async () => {
  let open = bookWith({ trim: '6x9' });
  setSeams({ currentBook: () => open });
  assert.equal(await lpCount({ count: async () => 321 }), 321);
  const first = lpCount({ count: () => new Promise((r) => setTimeout(() => r(100), 20)) });
  open = bookWith({ trim: '5x8' }, { id: 'other' });
  assert.equal(await first, null);
  assert.equal(await lpCount({ count: async () => { throw new Error('no fonts'); } }), null);
});
