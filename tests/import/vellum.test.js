// Book projects of the other formatting program, built here as its package
// is laid out (a keyed archive in content.vellumcontent, pictures under
// images/): the whole book comes over with its features, what has no equal
// is listed, and damaged or hostile packages give the author's message.
import '../../web/testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from '../../web/vendor/jszip.js';
import { importVellum, repairVellumVolumes, linkAddress, vellumOnly, vellumType, NOT_VELLUM, NO_BOOK, UNREADABLE_VELLUM } from '../../web/import/vellum.js';
import { importFile, newBatch } from '../../web/import/manuscript.js';
import { archive, obj } from './bplist-write.js';

const PNG = Uint8Array.from(atob('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='), (c) => c.charCodeAt(0));
const zipOf = async (files) => {
  const zip = new JSZip();
  for (const [name, data] of Object.entries(files)) zip.file(name, data);
  return zip.generateAsync({ type: 'uint8array' });
};
// Run lengths and attribute indexes, 7 bits a byte, low group first.
const info = (...pairs) => Uint8Array.from(pairs.flatMap((n) => {
  const out = [];
  do {
    out.push((n & 0x7f) | (n > 0x7f ? 0x80 : 0));
    n >>= 7;
  } while (n);
  return out;
}));
const attributed = (text, attrs = [{}], runs = null) => obj('NSAttributedString', { NSString: text, NSAttributes: attrs, ...(runs ? { NSAttributeInfo: info(...runs) } : {}) });

function fixtureBook() {
  const chat = obj('OGParagraphFormat', { kind: 'conversation', state: obj('OGState', {}) });
  const sent = { OGParagraphFormat: chat, OGTextContentType: 'message-sent' };
  const received = { OGParagraphFormat: chat, OGTextContentType: 'message-received' };
  const contact = { OGParagraphFormat: chat, OGTextContentType: 'contact-name' };
  const footnote = { OGAttachmentFormat: obj('OGAttachment', { kind: 'footnote', state: obj('OGState', { text: 'Ran until 1931.' }) }) };
  const webLink = { OGLink: obj('OGLink', { type: 'web', url: obj('NSURL', { 'NS.relative': 'https://example.com/salt' }) }) };
  const badLink = { OGLink: obj('OGLink', { type: 'web', url: 'javascript:alert(1)' }) };
  const lines = ['The ferry left at dawn.\ufffc', 'Mira', 'Where are you?', 'On the quay.', 'See the map and this.'];
  const text = lines.join('\n');
  const runs = [];
  const add = (s, attr) => runs.push(s.length, attr);
  add('The ', 0); add('ferry', 1); add(' left at dawn.', 0); add('\ufffc', 2); add('\n', 0);
  add('Mira\n', 3); add('Where are you?\n', 4); add('On the quay.', 5); add('\n', 0);
  add('See the ', 0); add('map', 6); add(' and ', 0); add('this', 7); add('.', 0);
  const chapter = obj('OGChapterElement', {
    typeName: 'chapter', title: 'The Ferry', text: attributed(text, [{}, { OGItalicText: true }, footnote, contact, received, sent, webLink, badLink], runs),
    wasCreatedByImport: true, numbered: false,
  });
  const picture = obj('OGElement', {
    typeName: 'uncategorized', title: 'Harbour',
    text: attributed('\ufffc', [{ OGAttachmentFormat: obj('OGAttachment', { kind: 'image', state: obj('OGState', { imageHandle: obj('OGImageHandle', { imageKey: 'pic1' }), imageDescription: 'The harbour' }) }) }]),
  });
  const book = obj('OGBook', {
    title: 'The Salt Road', author: obj('OGAuthor', { firstName: 'Ines', lastName: 'Varga' }), seriesName: 'Harbour', seriesPositionString: '2',
    metadata: obj('OGMetadata', { isbn: '9780000000001', publisher: 'Quay Press' }), initialChapterNumber: 3,
    coverImageHandle: obj('OGImageHandle', { imageKey: 'cover' }),
    rootElementContainer: obj('OGContainer', {
      children: [
        obj('OGTitlePage', { titlePageTypeName: 'title' }),
        obj('OGCopyrightElement', { title: 'Copyright', text: attributed('All rights reserved.'), includeBadge: false }),
        chapter, picture,
        obj('OGElement', { typeName: 'mysteryPage', title: 'Odd', text: attributed('Odd words.') }),
        obj('OGAlsoByElement', { text: attributed('Tide Book') }),
      ],
    }),
  });
  return {
    book,
    printSettings: obj('OGPrintSettings', { trimSize: '5.5-x-8.5', chaptersAlwaysBeginOnRecto: true, imagesInColor: false, fontSizeAdjustment: 1, leadingAdjustment: 1 }),
    bookStyleConfiguration: obj('OGStyleConfiguration', { styleName: 'kindred' }),
    bookGenerationState: obj('OGGenerationState', { platforms: ['amazon', 'kobo', 'amazon'] }),
  };
}

async function pkg(top = fixtureBook(), extra = {}) {
  return zipOf({
    'Salt.vellum/content.vellumcontent': archive(top),
    'Salt.vellum/images/pic1/original/harbour.png': PNG,
    'Salt.vellum/images/cover/original/cover.png': PNG,
    'Salt.vellum/images/scan/original/scan.tiff': new Uint8Array([1, 2, 3]),
    ...extra,
  });
}

test('a whole book comes over: types, features, notes, pictures, settings, and a list of what did not', async () => {
  const { book, notBrought, pictures, design } = await importVellum({ name: 'Salt.vellum', bytes: await pkg() });
  assert.deepEqual(book.elements.map((el) => [el.type, el.title]), [
    ['title', ''], ['copyright', 'Copyright'], ['chapter', 'The Ferry'], ['fullimage', 'Harbour'], ['uncategorized', 'Odd'], ['alsoby', 'Also by {author}'],
  ]);
  const [, copyright, ferry, harbour] = book.elements;
  assert.equal(copyright.credit, false);
  assert.deepEqual([ferry.numbered, ferry.fromImport], [false, true]);
  assert.match(ferry.html, /^<p>The <em>ferry<\/em> left at dawn\.<sup class="noteref" data-note="[^"]+"><\/sup><\/p>/);
  assert.match(ferry.html, /<div class="texts"><p class="contact">Mira<\/p><p class="them">Where are you\?<\/p><p class="me">On the quay\.<\/p><\/div>/);
  assert.match(ferry.html, /<a href="https:\/\/example\.com\/salt">map<\/a> and this\./);
  assert.doesNotMatch(ferry.html, /javascript/i);
  assert.deepEqual(Object.values(book.notes).map((n) => [n.kind, n.html.replace(/<[^>]*>/g, '')]), [['foot', 'Ran until 1931.']]);
  assert.match(harbour.image, /^data:image\/png;base64,/);
  assert.equal(harbour.alt, 'The harbour');
  assert.match(book.cover, /^data:image\/png;base64,/);
  assert.deepEqual([book.title, book.author, book.seriesName, book.seriesNumber, book.isbn, book.publisher], ['The Salt Road', 'Ines Varga', 'Harbour', '2', '9780000000001', 'Quay Press']);
  assert.deepEqual(book.numbering, { initial: 3, resetParts: false });
  assert.deepEqual(book.platforms, ['kindle', 'kobo']);
  assert.deepEqual([book.print.trim, book.print.chapterBegin, book.print.images, book.print.fontAdj, book.print.leadAdj], ['5.5x8.5', 'every', 'bw', 0.5, 1.83]);
  assert.equal(design, 'harbor');
  assert.equal(book.styleId, 'harbor');
  assert.equal(pictures, 2);
  assert.ok(notBrought.includes('TIFF images (convert to JPEG or PNG and re-add)'));
  assert.ok(notBrought.includes('element type “mysteryPage” (added as Uncategorized)'));
  assert.ok(notBrought.some((n) => /web links whose address was missing/.test(n)));
});

test('an element that lists itself among its children, or a shared one, is read once', async () => {
  const top = fixtureBook();
  const part = obj('OGPartElement', { typeName: 'part', title: 'Crossing' });
  part.children = [part, top.book.rootElementContainer.children[2]];
  top.book.rootElementContainer.children.push(part);
  const { book } = await importVellum({ name: 'Salt.vellum', bytes: await pkg(top) });
  assert.equal(book.elements.filter((el) => el.title === 'The Ferry').length, 1);
  assert.equal(book.elements.filter((el) => el.title === 'Crossing').length, 1);
});

for (const [name, files, message] of [
  ['no content file', { 'Salt.vellum/images/a/original/a.png': PNG }, NOT_VELLUM],
  ['content that is no property list', { 'Salt.vellum/content.vellumcontent': 'plain text, not a list' }, UNREADABLE_VELLUM],
  ['an archive without a book', { 'content.vellumcontent': archive({ printSettings: obj('OGPrintSettings', {}) }) }, NO_BOOK],
]) {
  test(`a package with ${name} is refused in the author’s words`, async () => {
    await assert.rejects(importVellum({ name: 'Salt.vellum', bytes: await zipOf(files) }), { message });
  });
}

test('not an archive at all, through the library import: the plain message', async () => {
  const batch = newBatch();
  assert.equal(await importFile({ name: 'Salt.vellum', bytes: new TextEncoder().encode('nope') }, batch), null);
  assert.deepEqual(batch.reasons, [UNREADABLE_VELLUM]);
});

test('links, edition limits and type names', () => {
  for (const [link, href] of [
    [{ url: { 'NS.relative': 'https://example.com/a' } }, 'https://example.com/a'],
    [{ type: 'email', address: 'ann@example.com' }, 'mailto:ann@example.com'],
    [{ address: 'example.com/books' }, 'https://example.com/books'],
    [{ url: 'javascript:alert(1)' }, ''],
    [{ url: 'JAVASCRIPT:alert(1)', other: 'vbscript:x' }, ''],
    [{}, ''],
  ]) assert.equal(linkAddress(link), href, JSON.stringify(link));
  assert.equal(vellumOnly({ includeInPrint: false, platforms: ['amazon', 'ibooks'] }), 'kindle,apple');
  assert.equal(vellumOnly({ includeInPrint: false }), 'ebook');
  assert.equal(vellumOnly({ includeInEBook: false }), 'print');
  assert.equal(vellumOnly({}), '');
  for (const [typeName, type] of [['aboutTheAuthor', 'about'], ['Also-By', 'alsoby'], ['fullPageImage', 'fullimage'], ['sneakPeek', 'uncategorized'], ['praise', 'blurbs'], ['weird', null]]) {
    assert.equal(vellumType(typeName), type, typeName);
  }
});

test('volume repair: a part opening with a picture is a volume over the body after it; a hidden member of its title gives its text', () => {
  const fig = '<figure class="image" data-size="4"><img src="data:image/png;base64,AA==" alt=""></figure>';
  const book = {
    elements: [
      { id: 't', type: 'title' }, { id: 'p', type: 'part', title: 'Book One', html: fig },
      { id: 'a', type: 'chapter', title: 'A', html: '<p>a</p>' }, { id: 'b', type: 'chapter', title: 'B', html: '<p>b</p>' },
      { id: 'v', type: 'volume', title: 'Book Two', html: '', cover: 'data:image/png;base64,AA==' },
      { id: 'h', type: 'uncategorized', title: 'Book Two', vol: 'v', showHeading: false, toc: false, html: '<p>Two begins.</p>' },
      { id: 'z', type: 'about', title: 'About', html: '<p>z</p>' },
    ],
  };
  repairVellumVolumes(book);
  assert.deepEqual(book.elements.map((el) => [el.id, el.type, el.vol || '']), [
    ['t', 'title', ''], ['p', 'volume', ''], ['a', 'chapter', 'p'], ['b', 'chapter', 'p'], ['v', 'volume', ''], ['z', 'about', ''],
  ]);
  assert.equal(book.elements[1].numbered, false);
  assert.match(book.elements[4].html, /^<figure class="image" data-kind="cover" data-size="4" data-page="1"><img src="data:image\/png;base64,AA==" alt=""><\/figure><p>Two begins\.<\/p>$/);
});

// One attributed string per row: its paragraphs (text and attribute record) and the markup expected.
const fmt = (kind, state = {}) => obj('OGParagraphFormat', { kind, state: obj('OGState', state) });
function rows(paras) {
  const attrs = [];
  const runs = [];
  const text = paras.map(([t, a]) => {
    attrs.push(a || {});
    return t;
  });
  text.forEach((t, i) => runs.push(t.length + (i < text.length - 1 ? 1 : 0), i));
  return obj('NSAttributedString', { NSString: text.join('\n'), NSAttributes: attrs, NSAttributeInfo: info(...runs) });
}
const quote = fmt('blockquote');
const verse = fmt('verse');
const right = fmt('alignment', { alignment: 'right', keepLinesTogether: true, includeInPrint: false, platforms: ['kobo'] });
const bullets = fmt('list', { listType: 'bullet' });
const numbers = fmt('list', { listType: 'numbered' });
const letter = fmt('letter');
const odd = fmt('sparkle');
const attach = (kind, state = {}) => ({ OGAttachmentFormat: obj('OGAttachment', { kind, state: obj('OGState', state) }) });

for (const [name, paras, html, noted = null] of [
  ['a quotation with its attribution after an empty line', [['Salt is life.', { OGParagraphFormat: quote }], [''], ['\ufffc', attach('attribution', { text: 'Old saying' })]],
    '<blockquote><p>Salt is life.</p><p class="attribution">Old saying</p></blockquote>'],
  ['verse', [['Roses', { OGParagraphFormat: verse }], ['Violets', { OGParagraphFormat: verse }]], '<blockquote class="verse"><p>Roses</p><p>Violets</p></blockquote>'],
  ['a right-aligned block kept together, for one store only', [['Signed,', { OGParagraphFormat: right }]],
    '<div class="center right" data-keep="1" data-include="kobo"><p>Signed,</p></div>'],
  ['bullets then numbers', [['One', { OGParagraphFormat: bullets }], ['Two', { OGParagraphFormat: bullets }], ['First', { OGParagraphFormat: numbers }]],
    '<ul><li>One</li><li>Two</li></ul><ol><li>First</li></ol>'],
  ['a written note', [['Dear Mira,', { OGParagraphFormat: letter }]], '<div class="note"><p>Dear Mira,</p></div>'],
  ['an unknown feature keeps its words', [['Shiny', { OGParagraphFormat: odd }]], '<p>Shiny</p>', '“sparkle” text feature'],
  ['breaks, subheads and a missing picture', [['\ufffc', attach('ornament')], ['\ufffc', attach('pagebreak')], ['\ufffc', attach('subhead', { level: 2, text: 'At Sea' })], ['\ufffc', attach('image', { imageKey: 'gone' })]],
    '<hr><hr class="page-break"><h3 class="subhead">At Sea</h3>', 'an image whose file was missing'],
  ['an unknown text style keeps its words', [['glow', { OGGlowText: true, OGBoldText: true }]], '<p><strong>glow</strong></p>', 'a text style Vellum calls “Glow”'],
  ['leading and trailing empty paragraphs go', [[''], ['Words.'], ['']], '<p>Words.</p>'],
]) {
  test(`text features: ${name}`, async () => {
    const top = fixtureBook();
    top.book.rootElementContainer.children = [obj('OGElement', { typeName: 'chapter', title: 'T', text: rows(paras) })];
    const { book, notBrought } = await importVellum({ name: 'T.vellum', bytes: await pkg(top) });
    assert.equal(book.elements[0].html, html);
    if (noted) assert.ok(notBrought.some((n) => n.includes(noted)), notBrought.join(' | '));
  });
}

test('elements nested deeper than any book are refused, quickly', async () => {
  const top = fixtureBook();
  let el = obj('OGElement', { typeName: 'chapter', title: 'Leaf' });
  for (let i = 0; i < 40; i++) el = obj('OGElement', { typeName: 'part', title: `P${i}`, children: [el] });
  top.book.rootElementContainer.children = [el];
  await assert.rejects(importVellum({ name: 'Deep.vellum', bytes: await pkg(top) }), { message: UNREADABLE_VELLUM });
});
