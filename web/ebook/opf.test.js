import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { creatorsOf, descriptionText, packageDocument, seriesOf, subjectsOf } from './opf.js';
import { parseXML } from './xml.js';

const OPF = 'http://www.idpf.org/2007/opf';

function options(version, extra = {}) {
  return {
    version,
    store: 'kobo',
    identifier: 'urn:uuid:0b7cbd3a-6e5c-4a9e-9d1f-2c3b4a5d6e7f',
    title: 'A & B',
    language: 'fr',
    modified: new Date(Date.UTC(2026, 2, 4, 5, 6, 7, 890)),
    cover: { path: 'images/cover.jpg', mime: 'image/jpeg' },
    ornament: { path: 'images/ornament.svg', mime: 'image/svg+xml' },
    pictures: [{ path: 'images/img-1.jpg', mime: 'image/jpeg' }],
    emoji: ['1f389'],
    fonts: [{ id: 'lora', variant: 'italic', path: 'fonts/lora-italic.ttf', ext: 'ttf' }],
    pages: [{ id: 'el-001-pic', href: '001-chapter-picture.xhtml', svg: true }, { id: 'el-001', href: '001-chapter.xhtml', svg: false }],
    guide: { toc: '', start: '001-chapter-picture.xhtml' },
    contentsWord: 'Table des matières',
    accessibility: { pictures: 2, described: true },
    ...extra,
  };
}

const BOOK = {
  title: 'A & B', author: ' ', isbn: '978-1-23456-789-X', publisher: 'P <&>',
  contributors: [{ name: 'Ed', role: 'edt' }, { name: 'Co', role: 'aut' }, { name: 'Il', role: 'ill' }, { name: ' ', role: 'trl' }],
  seriesName: 'S', seriesNumber: 3,
  listing: { description: '<p>Fish &amp; chips&nbsp;<b>now</b></p>', categories: ['X', 'X', ' '], keywords: ['k', 'X'] },
};

// The metadata children as "name#id" or "meta:property" in document order.
function metadataOrder(doc) {
  const meta = doc.getElementsByTagNameNS(OPF, 'metadata')[0];
  return [...meta.children].map((el) => {
    if (el.localName === 'meta') return `meta:${el.getAttribute('property') || el.getAttribute('name')}${el.getAttribute('refines') ? el.getAttribute('refines') : ''}`;
    return el.tagName + (el.getAttribute('id') ? `#${el.getAttribute('id')}` : '');
  });
}

test('the EPUB 3 package document lists metadata, manifest, spine and guide in their order', () => {
  const doc = parseXML(packageDocument(BOOK, options(3)), 'application/xml');
  assert.deepEqual(metadataOrder(doc), [
    'dc:identifier#bookid', 'dc:identifier#isbn', 'dc:title#title',
    'dc:creator#creator', 'meta:role#creator',
    'dc:creator#contrib0', 'meta:role#contrib0', 'dc:contributor#contrib1', 'meta:role#contrib1',
    'dc:publisher', 'dc:description', 'dc:language', 'meta:dcterms:modified',
    'meta:belongs-to-collection', 'meta:collection-type#series', 'meta:group-position#series',
    'meta:calibre:series', 'meta:calibre:series_index', 'meta:cover', 'meta:generator', 'meta:tessary-target-platform',
    'dc:subject', 'dc:subject',
    'meta:schema:accessMode', 'meta:schema:accessMode', 'meta:schema:accessModeSufficient',
    'meta:schema:accessibilityFeature', 'meta:schema:accessibilityFeature', 'meta:schema:accessibilityFeature',
    'meta:schema:accessibilityFeature', 'meta:schema:accessibilityFeature', 'meta:schema:accessibilityHazard',
    'meta:schema:accessibilitySummary',
  ]);
  const text = (sel) => [...doc.getElementsByTagName(sel)].map((el) => el.textContent);
  assert.deepEqual(text('dc:identifier'), ['urn:uuid:0b7cbd3a-6e5c-4a9e-9d1f-2c3b4a5d6e7f', 'urn:isbn:978123456789X']);
  assert.deepEqual(text('dc:creator'), ['Ed', 'Co']);
  assert.equal(doc.querySelector('meta[refines="#creator"]').textContent, 'edt');
  assert.deepEqual(text('dc:publisher'), ['P <&>']);
  assert.deepEqual(text('dc:description'), ['Fish & chips now']);
  assert.deepEqual(text('dc:subject'), ['X', 'k']);
  assert.equal(doc.querySelector('meta[property="dcterms:modified"]').textContent, '2026-03-04T05:06:07Z');
  assert.equal(doc.querySelector('meta[name="tessary-target-platform"]').getAttribute('content'), 'Kobo');
  assert.match(doc.querySelector('meta[property="schema:accessibilitySummary"]').textContent, /in reading order\. Every picture has a text description\.$/);
  const items = [...doc.getElementsByTagNameNS(OPF, 'item')].map((i) => `${i.getAttribute('id')} ${i.getAttribute('media-type')} ${i.getAttribute('properties') || ''}`.trim());
  assert.deepEqual(items, [
    'nav application/xhtml+xml nav', 'ncx application/x-dtbncx+xml', 'css text/css', 'ornament image/svg+xml',
    'cover-image image/jpeg cover-image', 'cover application/xhtml+xml', 'img1 image/jpeg', 'emoji-1f389 image/png',
    'font-lora-italic font/ttf', 'el-001-pic application/xhtml+xml svg', 'el-001 application/xhtml+xml',
  ]);
  assert.deepEqual([...doc.getElementsByTagNameNS(OPF, 'itemref')].map((i) => i.getAttribute('idref')), ['cover', 'el-001-pic', 'el-001']);
  assert.deepEqual([...doc.getElementsByTagNameNS(OPF, 'reference')].map((r) => `${r.getAttribute('type')} ${r.getAttribute('href')}`),
    ['cover cover.xhtml', 'toc nav.xhtml', 'text 001-chapter-picture.xhtml']);
  assert.equal(doc.documentElement.getAttribute('xml:lang'), 'fr');
});

test('the EPUB 2 package document has OPF attributes and no EPUB 3 metadata', () => {
  const doc = parseXML(packageDocument(BOOK, options(2)), 'application/xml');
  assert.equal(doc.documentElement.getAttribute('version'), '2.0');
  assert.equal(doc.documentElement.getAttribute('xml:lang'), null);
  const ids = [...doc.getElementsByTagName('dc:identifier')];
  assert.deepEqual(ids.map((el) => [el.getAttribute('opf:scheme'), el.textContent]), [['UUID', 'urn:uuid:0b7cbd3a-6e5c-4a9e-9d1f-2c3b4a5d6e7f'], ['ISBN', '978123456789X']]);
  assert.equal(doc.getElementsByTagName('dc:creator')[0].getAttribute('opf:role'), 'edt');
  assert.equal(doc.getElementsByTagName('dc:date')[0].getAttribute('opf:event'), 'modification');
  assert.equal(doc.getElementsByTagName('dc:date')[0].textContent, '2026-03-04');
  assert.equal(doc.getElementsByTagName('dc:subject').length, 0);
  assert.equal(doc.querySelectorAll('meta[property]').length, 0);
  assert.deepEqual([...doc.querySelectorAll('meta[name]')].map((m) => m.getAttribute('name')),
    ['calibre:series', 'calibre:series_index', 'cover', 'generator', 'tessary-target-platform']);
  const items = [...doc.getElementsByTagNameNS(OPF, 'item')];
  assert.equal(items.find((i) => i.getAttribute('id') === 'nav'), undefined);
  assert.equal(items.find((i) => i.getAttribute('id') === 'cover-image').getAttribute('properties'), null);
  assert.equal(items.find((i) => i.getAttribute('id') === 'font-lora-italic').getAttribute('media-type'), 'application/x-font-ttf');
  assert.equal(items.find((i) => i.getAttribute('id') === 'el-001-pic').getAttribute('properties'), null);
  assert.deepEqual([...doc.getElementsByTagNameNS(OPF, 'reference')].map((r) => r.getAttribute('type')), ['cover', 'text']);
});

test('the lead contributor: the author, else the first editor, else an empty author', () => {
  const cases = [
    [{ author: 'Ann', contributors: [{ name: 'Ed', role: 'edt' }] }, { name: 'Ann', role: 'aut' }, ['Ed/edt']],
    [{ author: '', contributors: [{ name: 'Il', role: 'ill' }, { name: 'Ed', role: 'edt' }, { name: 'Ed2', role: 'edt' }] }, { name: 'Ed', role: 'edt' }, ['Il/ill', 'Ed2/edt']],
    [{ contributors: [{ name: 'Tr', role: 'trl' }, { name: '', role: 'edt' }] }, { name: '', role: 'aut' }, ['Tr/trl']],
    [{ author: 'A', contributors: [{ name: 'X', role: 'bad role' }] }, { name: 'A', role: 'aut' }, ['X/aut']],
  ];
  for (const [book, lead, others] of cases) {
    const out = creatorsOf(book);
    assert.deepEqual(out.lead, lead);
    assert.deepEqual(out.others.map((c) => `${c.name}/${c.role}`), others);
  }
});

test('a book without author or editor names no creator rather than an empty one', () => {
  for (const version of [3, 2]) {
    const doc = parseXML(packageDocument({ title: 'T', contributors: [{ name: 'Tr', role: 'trl' }] }, options(version)), 'application/xml');
    assert.equal(doc.getElementsByTagName('dc:creator').length, 0, `EPUB ${version}`);
    assert.deepEqual([...doc.getElementsByTagName('dc:contributor')].map((c) => c.textContent), ['Tr']);
  }
});

test('series, subjects and description follow the book', () => {
  assert.equal(seriesOf({ seriesName: 'S', bonusFor: 'b1' }), null);
  assert.deepEqual(seriesOf({ seriesName: ' S ', bonusFor: 'b1', bonusSeriesInEbook: true, seriesNumber: '' }), { name: 'S', number: '' });
  assert.equal(seriesOf({ seriesName: '  ' }), null);
  assert.deepEqual(subjectsOf({ listing: { categories: ['a', 'b', 'a'], keywords: ['b', '', 'c', 7] } }), ['a', 'b', 'c']);
  assert.equal(descriptionText(`<p>${'x'.repeat(5000)}</p>`).length, 4000);
  assert.equal(descriptionText('a&#x1F600;b&#55296;c&unknown;'), 'a😀b c&unknown;');
  const accessibility = (pictures, described) => {
    const doc = parseXML(packageDocument(BOOK, options(3, { accessibility: { pictures, described } })), 'application/xml');
    return [...doc.querySelectorAll('meta[property^="schema:"]')].map((m) => `${m.getAttribute('property').slice(7)}=${m.textContent}`);
  };
  assert.deepEqual(accessibility(0, true).filter((m) => !m.startsWith('accessibilityFeature') && !m.startsWith('accessibilitySummary')),
    ['accessMode=textual', 'accessModeSufficient=textual', 'accessibilityHazard=none']);
  const undescribed = accessibility(3, false);
  assert.ok(undescribed.includes('accessModeSufficient=textual,visual'));
  assert.ok(!undescribed.includes('accessibilityFeature=alternativeText'));
  assert.match(undescribed.at(-1), /Some pictures have no text description\.$/);
  assert.ok(accessibility(1, true).includes('accessibilityFeature=alternativeText'));
});
