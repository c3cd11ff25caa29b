import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from '../vendor/jszip.js';
import { fixtureBook, HOSTILE, PNG } from '../render/fixture-book.js';
import { bilevelPNG, dataURL } from '../book/png.js';
import { parseXML } from '../ebook/xml.js';
import { docxParts, makeDocx, wordHeading } from './writer.js';
import { NS, xmlEsc } from './xml.js';
import { docxFileName, hasReviewContent, refreshImportKeys } from './export.js';
import { textKey } from '../import/split.js';

const NOW = new Date(Date.UTC(2026, 0, 2, 3, 4, 5));
const W = NS.w;
const png = (w, h) => dataURL(bilevelPNG(w, h, (x) => x % 2 === 0), 'image/png');

function book(html, extra = {}) {
  return {
    id: 'bt', title: 'Test', author: 'Ann Lee Marie Stone', language: 'de', elements: [
      { id: 'c1', type: 'chapter', title: 'One', html },
    ],
    notes: {}, comments: {}, numbering: { initial: 1 }, ...extra,
  };
}
const doc = (parts) => parseXML(parts['word/document.xml'], 'application/xml');
const all = (d, name, ns = W) => [...d.getElementsByTagNameNS(ns, name)];
const attr = (el, name, ns = W) => el.getAttributeNS(ns, name);
const paras = (d) => all(d, 'p').filter((p) => p.parentNode.localName === 'body');
const style = (p) => { const s = p.getElementsByTagNameNS(W, 'pStyle')[0]; return s ? attr(s, 'val') : ''; };
const textOf = (el) => all(el, 't').map((t) => t.textContent).join('');
const bodyTexts = (d) => paras(d).map(textOf);

test('every part is well-formed XML, declares what it uses and the package lists them', async () => {
  const b = fixtureBook();
  b.comments = { m1: { text: 'Why?', at: 1, replies: [{ text: 'Because.', at: 2 }, { text: '  ', at: 3 }] } };
  b.elements[b.elements.length - 1].html += '<p><span class="cmt" data-cmt="m1">said</span></p>';
  const bytes = await makeDocx(b, { review: true, now: NOW });
  const zip = await JSZip.loadAsync(bytes);
  const names = Object.keys(zip.files).filter((n) => !zip.files[n].dir).sort();
  const fixed = ['[Content_Types].xml', '_rels/.rels', 'docProps/core.xml', 'word/_rels/document.xml.rels', 'word/comments.xml',
    'word/commentsExtended.xml', 'word/document.xml', 'word/endnotes.xml', 'word/footnotes.xml', 'word/numbering.xml',
    'word/settings.xml', 'word/styles.xml'];
  assert.deepEqual(names.filter((n) => !n.startsWith('word/media/')), fixed);
  assert.deepEqual(names.filter((n) => n.startsWith('word/media/')), ['word/media/image1.png'], 'one picture used four times is one file');
  for (const name of fixed) {
    const text = await zip.files[name].async('string');
    assert.ok(text.startsWith('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'), name);
    parseXML(text, 'application/xml');
  }
  const comments = parseXML(await zip.files['word/comments.xml'].async('string'), 'application/xml');
  assert.equal(comments.documentElement.getAttributeNS(NS.mc, 'Ignorable'), 'w14');
  const paraIds = all(comments, 'p').map((p) => p.getAttributeNS(NS.w14, 'paraId'));
  assert.deepEqual(paraIds, ['10000000', '10000001'], 'the empty reply is left out');
  const ext = parseXML(await zip.files['word/commentsExtended.xml'].async('string'), 'application/xml');
  const exs = all(ext, 'commentEx', NS.w15);
  assert.deepEqual(exs.map((e) => [e.getAttributeNS(NS.w15, 'paraId'), e.getAttributeNS(NS.w15, 'paraIdParent'), e.getAttributeNS(NS.w15, 'done')]),
    [['10000000', null, '0'], ['10000001', '10000000', '0']]);
  const types = await zip.files['[Content_Types].xml'].async('string');
  for (const part of ['document', 'styles', 'settings', 'numbering', 'footnotes', 'endnotes', 'comments', 'commentsExtended']) {
    assert.match(types, new RegExp(`PartName="/word/${part}.xml"`));
  }
  const core = parseXML(await zip.files['docProps/core.xml'].async('string'), 'application/xml');
  assert.equal(core.getElementsByTagName('dcterms:modified')[0].textContent, '2026-01-02T03:04:05Z');
  assert.equal(core.getElementsByTagName('dc:creator')[0].textContent, b.author);
  const rels = await zip.files['word/_rels/document.xml.rels'].async('string');
  assert.match(rels, /Id="rId5"[^>]*Target="endnotes.xml"/);
  assert.match(rels, /Id="rIdCm2"[^>]*Target="commentsExtended.xml"/);
  assert.match(rels, /Id="rId11" /, 'the first picture or link takes rId11');
});

test('characters XML 1.0 forbids are dropped from text, titles and attributes; pairs survive', () => {
  const bad = 'a\u0001b\u0008c\u000Bd\uFFFEe\uFFFFf\ud800g\udc00h😀i\tj';
  assert.equal(xmlEsc(bad), 'abcdefgh😀i\tj');
  const b = book(`<p>${bad}</p><figure class="image"><img src="${PNG}" alt="al\u0002t"></figure>`, { title: `T${HOSTILE}` });
  b.comments = { m1: { text: `c\u0003`, at: 1, author: 'x\uFFFF' } };
  b.elements[0].html += '<p><span class="cmt" data-cmt="m1">w</span></p>';
  const parts = docxParts(b, { review: true, now: NOW });
  for (const [name, text] of Object.entries(parts)) {
    if (typeof text !== 'string') continue;
    assert.doesNotMatch(text, /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/, name);
    parseXML(text, 'application/xml');
  }
  assert.ok(bodyTexts(doc(parts)).includes('abcdefgh😀i j'), 'whitespace in text collapses as in the book');
});

test('headings: unnumbered chapter, numbered and untitled chapters, parts, defaults; page break before all but the first', () => {
  const b = {
    id: 'b', title: '', language: 'en', numbering: { initial: 1 }, notes: {}, elements: [
      { id: 'p1', type: 'part', title: 'Arrival', html: '' },
      { id: 'a', type: 'chapter', title: '', html: '<p>x</p>' },
      { id: 'b', type: 'chapter', title: 'Interlude', numbered: false, html: '<p>y</p>' },
      { id: 'c', type: 'chapter', title: 'Named', html: '<p>z</p>' },
      { id: 'p2', type: 'part', title: '', numbered: false, html: '' },
      { id: 'ack', type: 'acknowledgments', title: '', html: '<p>t</p>' },
      { id: 'tp', type: 'title', title: '', html: '' },
      { id: 'toc', type: 'toc', title: '', html: '' },
      { id: 'en', type: 'endnotes', title: 'Notes', html: '' },
      { id: 'fi', type: 'fullimage', title: 'Map', html: '' },
      { id: 'q', type: 'nonsense', title: 'Q', html: '<p>q</p>' },
    ],
  };
  const d = doc(docxParts(b, { now: NOW }));
  const heads = paras(d).filter((p) => style(p) === 'Heading1');
  assert.deepEqual(heads.map(textOf), ['Part 1: Arrival', 'Chapter 1', 'Chapter :: Interlude', 'Named', 'Part', 'Acknowledgments']);
  assert.deepEqual(heads.map((p) => p.getElementsByTagNameNS(W, 'pageBreakBefore').length), [0, 1, 1, 1, 1, 1]);
  assert.equal(wordHeading({ language: 'en' }, { type: 'toc', title: '{contents}' }, null), 'Contents');
});

test('blocks become the styles and direct formatting the importer reads back', () => {
  const d = doc(docxParts(fixtureBook(), { now: NOW }));
  const ps = paras(d);
  const find = (t) => ps.find((p) => textOf(p) === t);
  const ind = (p) => { const i = p.getElementsByTagNameNS(W, 'ind')[0]; return i ? [attr(i, 'left'), attr(i, 'firstLine')] : null; };
  const jc = (p) => { const j = p.getElementsByTagNameNS(W, 'jc')[0]; return j ? attr(j, 'val') : ''; };
  const contact = find('Jonas:');
  assert.equal(style(contact), 'TessaryTextConversation');
  assert.equal(contact.getElementsByTagNameNS(W, 'b').length, 1, 'a contact line is bold');
  assert.deepEqual(ind(find('Hi')), ['3600', null], 'a sent line is indented 3600');
  assert.equal(ind(find('Yo')), null, 'a received line is plain');
  assert.equal(jc(find('7:12')), 'center');
  assert.equal(find('Read').getElementsByTagNameNS(W, 'i').length, 1);
  assert.equal(jc(find('Dear you,')), 'center');
  assert.deepEqual(ind(find('Text.')), [null, '360']);
  assert.deepEqual(ind(find('— E.')), ['3600', null]);
  assert.deepEqual([style(find('Right aligned.')), jc(find('Right aligned.'))], ['TessaryCenteredText', 'right']);
  assert.equal(style(find('Quoted.')), 'TessaryBlockQuote');
  assert.equal(style(find('Someone <famous>')), 'TessaryAttribution');
  assert.equal(style(find('A subhead & more')), 'Heading2');
  assert.equal(style(find('A deeper subhead')), 'Heading3');
  assert.equal(style(find('Careful')), 'TessaryCalloutTitle');
  assert.equal(style(find('Hot oven.')), 'TessaryCallout');
  assert.deepEqual(ps.filter((p) => style(p) === 'TessaryCode').map(textOf), ['if (a < b && c) {', '  return "x";', '}']);
  assert.equal(ps.filter((p) => textOf(p) === '***').length >= 1, true);
  assert.ok(ps.some((p) => [...p.getElementsByTagNameNS(W, 'br')].some((br) => attr(br, 'type') === 'page')));
  assert.equal(style(find('Caption here')), 'Caption');
  const last = find('Last paragraph with formats, small caps and a tab and linebreak.');
  const formats = all(last, 'r').find((r) => textOf(r) === 'formats');
  assert.equal(formats.getElementsByTagNameNS(W, 'b').length + formats.getElementsByTagNameNS(W, 'i').length, 2);
  assert.equal(attr(all(last, 'r').find((r) => textOf(r) === 'small caps').getElementsByTagNameNS(W, 'rStyle')[0], 'val'), 'TessarySmallCaps');
});

test('lists: a continued numbered list shares the id before it; levels nest; formats by type and level', () => {
  const b = book('<ol><li>a<ol><li>b</li></ol></li></ol><ul><li>c</li></ul><ol data-cont="1"><li>d</li></ol><ol data-ltype="A"><li>e</li></ol><ol data-cont="1"><li>f</li></ol>');
  const parts = docxParts(b, { now: NOW });
  const numOf = (p) => { const n = p.getElementsByTagNameNS(W, 'numId')[0]; return n ? [textOf(p), attr(n, 'val'), attr(p.getElementsByTagNameNS(W, 'ilvl')[0], 'val'), style(p)] : null; };
  assert.deepEqual(paras(doc(parts)).map(numOf).filter(Boolean), [
    ['a', '1', '0', 'ListNumber'], ['b', '1', '1', 'ListNumber'], ['c', '2', '0', 'ListBullet'],
    ['d', '1', '0', 'ListNumber'], ['e', '3', '0', 'ListNumber'], ['f', '3', '0', 'ListNumber'],
  ]);
  const numbering = parseXML(parts['word/numbering.xml'], 'application/xml');
  const levels = (n) => all(numbering, 'abstractNum').find((a) => attr(a, 'abstractNumId') === n).getElementsByTagNameNS(W, 'lvl');
  const fmt = (n, l) => attr(levels(n)[l].getElementsByTagNameNS(W, 'numFmt')[0], 'val');
  const text = (n, l) => attr(levels(n)[l].getElementsByTagNameNS(W, 'lvlText')[0], 'val');
  assert.deepEqual([0, 1, 2, 3].map((l) => fmt('1', l)), ['decimal', 'lowerLetter', 'lowerRoman', 'decimal']);
  assert.deepEqual([0, 1, 2, 3].map((l) => text('2', l)), ['•', '◦', '▪', '•']);
  assert.deepEqual([0, 5].map((l) => fmt('3', l)), ['upperLetter', 'upperLetter']);
  assert.equal(text('1', 0), '%1.');
  assert.equal(levels('1').length, 9);
  const ind = levels('1')[2].getElementsByTagNameNS(W, 'ind')[0];
  assert.deepEqual([attr(ind, 'left'), attr(ind, 'hanging')], ['2160', '360']);
  assert.equal(all(numbering, 'num').length, 3);
});

test('tables: full width, equal columns, a repeated bold header; a book ending with a table still ends with a paragraph', () => {
  const d = doc(docxParts(book('<table data-header="1"><tbody><tr><td>H1</td><td>H2</td><td>H3</td></tr><tr><td>x</td></tr></tbody></table>'), { now: NOW }));
  const body = d.getElementsByTagNameNS(W, 'body')[0];
  const kids = [...body.children].map((c) => c.localName);
  assert.deepEqual(kids.slice(-3), ['tbl', 'p', 'sectPr']);
  const grid = all(d, 'gridCol').map((g) => attr(g, 'w'));
  assert.deepEqual(grid, ['3120', '3120', '3120']);
  const rows = all(d, 'tr');
  assert.equal(rows[0].getElementsByTagNameNS(W, 'tblHeader').length, 1);
  assert.equal(rows[0].getElementsByTagNameNS(W, 'b').length, 3);
  assert.equal(rows[1].getElementsByTagNameNS(W, 'tc').length, 3, 'short rows are padded to the grid');
  assert.equal(rows[1].getElementsByTagNameNS(W, 'b').length, 0);
  assert.equal(attr(all(d, 'tblW')[0], 'w'), '5000');
});

const REVIEW_HTML = '<p>Keep <ins class="tc" data-tc="t1" data-at="1700000000000">added</ins><del class="tc" data-tc="t2" data-at="1700000000000">gone</del> '
  + '<span class="cmt" data-cmt="m1">first</span> mid</p><p>more <span class="cmt" data-cmt="m1">second</span> tail <span class="cmt" data-cmt="m2">done</span></p>';
const REVIEW_COMMENTS = { m1: { text: 'Check', at: 1700000000000, replies: [{ text: 'Sure', at: 1700000001000, author: 'Ed' }] }, m2: { text: 'Old', at: 1, resolved: 2 } };

test('a clean copy keeps inserted text, drops deleted text and writes no review marks', () => {
  const parts = docxParts(book(REVIEW_HTML, { comments: REVIEW_COMMENTS }), { review: false, now: NOW });
  const d = doc(parts);
  assert.deepEqual(bodyTexts(d).slice(-2), ['Keep added first mid', 'more second tail done']);
  for (const name of ['ins', 'del', 'commentRangeStart', 'commentReference']) assert.equal(all(d, name).length, 0, name);
  assert.equal(parts['word/comments.xml'], undefined);
  assert.doesNotMatch(parts['[Content_Types].xml'], /comments/);
});

test('with review: changes as w:ins and w:del, one comment range over two paragraphs, replies, resolved comments as text', () => {
  const parts = docxParts(book(REVIEW_HTML, { comments: REVIEW_COMMENTS }), { review: true, now: NOW });
  const d = doc(parts);
  const [ins] = all(d, 'ins');
  const [del] = all(d, 'del');
  assert.deepEqual([attr(ins, 'id'), attr(ins, 'author'), attr(ins, 'date'), textOf(ins)], ['9001', 'Ann Lee Marie Stone', '2023-11-14T22:13:20Z', 'added']);
  assert.deepEqual([attr(del, 'id'), all(del, 'delText')[0].textContent, all(del, 't').length], ['9002', 'gone', 0]);
  const ps = paras(d);
  const [p1, p2] = ps.slice(-2);
  assert.deepEqual(all(p1, 'commentRangeStart').map((e) => attr(e, 'id')), ['0', '1']);
  assert.deepEqual(all(p1, 'commentRangeEnd').length, 0, 'the range does not end at the first span');
  assert.deepEqual(all(p2, 'commentRangeEnd').map((e) => attr(e, 'id')), ['0', '1']);
  assert.deepEqual(all(p2, 'commentReference').map((e) => attr(e, 'id')), ['0', '1']);
  // The range ends right after the last span's words, before " tail".
  const order = [...p2.getElementsByTagNameNS(W, '*')].filter((e) => e.localName === 't' || e.localName === 'commentRangeEnd').map((e) => e.localName === 't' ? e.textContent : 'END');
  assert.deepEqual(order.slice(0, 4), ['more ', 'second', 'END', 'END']);
  assert.equal(textOf(p2).endsWith(' tail done'), true, 'a resolved comment keeps its text only');
  const comments = parseXML(parts['word/comments.xml'], 'application/xml');
  const list = all(comments, 'comment');
  assert.deepEqual(list.map((c) => [attr(c, 'id'), attr(c, 'author'), attr(c, 'initials'), textOf(c)]),
    [['0', 'Ann Lee Marie Stone', 'ALM', 'Check'], ['1', 'Ed', 'ALM', 'Sure']]);
  assert.equal(attr(list[1], 'date'), '2023-11-14T22:13:21Z');
  assert.ok(hasReviewContent(book(REVIEW_HTML)));
  assert.equal(hasReviewContent(book('<p>x</p>', { comments: { m: { text: 'a', resolved: 1 } } })), false);
});

test('notes: first reference numbers the note by kind, later ones repeat its number, missing notes are dropped', () => {
  const b = book('<p>a<sup class="noteref" data-note="f1"></sup> b<sup class="noteref" data-note="e1"></sup> c<sup class="noteref" data-note="f2"></sup>'
    + ' d<sup class="noteref" data-note="gone"></sup> e<sup class="noteref" data-note="f1"></sup></p>', {
    notes: { f1: { kind: 'foot', html: '<p>Foot <em>one</em></p><p>two</p>' }, e1: { kind: 'end', html: '<p>End one</p>' }, f2: { kind: 'foot', html: '<p>Foot two</p>' } },
  });
  const parts = docxParts(b, { now: NOW });
  const d = doc(parts);
  assert.deepEqual(all(d, 'footnoteReference').map((e) => attr(e, 'id')), ['1', '2'], 'one reference per note');
  const refs = all(d, 'r').filter((r) => attr(r.getElementsByTagNameNS(W, 'rStyle')[0] || r, 'val') === 'FootnoteReference');
  assert.deepEqual(refs.map((r) => textOf(r) || 'ref'), ['ref', 'ref', '1'], 'a later reference repeats the number');
  assert.deepEqual(all(d, 'endnoteReference').map((e) => attr(e, 'id')), ['1']);
  const foot = parseXML(parts['word/footnotes.xml'], 'application/xml');
  const notes = all(foot, 'footnote');
  assert.deepEqual(notes.map((n) => attr(n, 'id')), ['-1', '0', '1', '2']);
  assert.deepEqual(notes.slice(0, 2).map((n) => attr(n, 'type')), ['separator', 'continuationSeparator']);
  assert.equal(textOf(notes[2]), ' Foot onetwo');
  assert.equal(notes[2].getElementsByTagNameNS(W, 'br').length, 1, 'the note’s paragraphs are separated by a line break');
  assert.equal(notes[2].getElementsByTagNameNS(W, 'footnoteRef').length, 1);
  assert.match(parts['word/settings.xml'], /<w:footnotePr><w:footnote w:id="-1"\/><w:footnote w:id="0"\/><\/w:footnotePr>/);
});

test('links: web addresses and Kindle store links become external hyperlinks; mail, internal and other links keep their text', () => {
  const b = book('<p><a href="https://example.com/?a=1&amp;b=2">web</a> <a href="mailto:a@b.c">mail</a> <a class="internal-link" data-target="c1">in</a> '
    + '<a class="store-link" data-ids="{&quot;kindle&quot;:{&quot;id&quot;:&quot;B0ABC12345&quot;}}">kindle</a> <a class="store-link" data-ids="{&quot;kobo&quot;:{&quot;id&quot;:&quot;x&quot;}}">kobo</a></p>',
  { store: { amazonStore: 'com', amazonPicked: true } });
  const parts = docxParts(b, { now: NOW });
  const links = all(doc(parts), 'hyperlink');
  assert.deepEqual(links.map((l) => [textOf(l), l.getAttributeNS(NS.r, 'id')]), [['web', 'rId11'], ['kindle', 'rId12']]);
  assert.match(parts['word/_rels/document.xml.rels'], /Id="rId11" Type="[^"]*\/hyperlink" Target="https:\/\/example.com\/\?a=1&amp;b=2" TargetMode="External"/);
  assert.match(parts['word/_rels/document.xml.rels'], /Id="rId12" [^>]*Target="https:\/\/www.amazon.com\/dp\/B0ABC12345"/);
  assert.equal(attr(links[0].getElementsByTagNameNS(W, 'rStyle')[0], 'val'), 'Hyperlink');
  assert.equal(bodyTexts(doc(parts)).at(-1), 'web mail in kindle kobo');
});

test('pictures: PNG, JPEG and GIF only, sized by pixels at 150 per inch up to 5.5 inches, aspect kept', () => {
  const webp = 'data:image/webp;base64,UklGRhoAAABXRUJQVlA4TA0AAAAvAAAAEAcQERGIiP4HAA==';
  const b = book(`<figure class="image"><img src="${png(300, 150)}" alt="small"></figure><figure class="image"><img src="${png(1500, 1000)}" alt="big"></figure>`
    + `<figure class="image"><img src="${webp}" alt="w"></figure>`);
  b.elements.push({ id: 'f', type: 'fullimage', title: 'Map', image: png(1500, 1000), alt: 'a map', html: '' });
  const parts = docxParts(b, { now: NOW });
  const d = doc(parts);
  const extents = all(d, 'extent', NS.wp).map((e) => [e.getAttribute('cx'), e.getAttribute('cy')]);
  assert.deepEqual(extents, [['1828800', '914400'], ['5029200', '3352800'], ['5029200', '3352800']]);
  assert.deepEqual(Object.keys(parts).filter((n) => n.startsWith('word/media/')), ['word/media/image1.png', 'word/media/image2.png']);
  const docPr = all(d, 'docPr', NS.wp);
  assert.deepEqual(docPr.map((e) => [e.getAttribute('id'), e.getAttribute('name'), e.getAttribute('descr')]),
    [['1', 'Picture 1', 'small'], ['2', 'Picture 2', 'big'], ['3', 'Picture 3', 'a map']]);
});

test('only the chosen elements; the title lines in their styles; the section and defaults', () => {
  const b = { ...book('<p>one</p>'), subtitle: 'Sub' };
  b.elements.push({ id: 'c2', type: 'chapter', title: 'Two', html: '<p>two</p>' }, { id: 'c3', type: 'chapter', title: 'Three', html: '<p>three</p>' });
  const parts = docxParts(b, { only: new Set(['c1', 'c3']), now: NOW });
  const d = doc(parts);
  assert.deepEqual(paras(d).map((p) => [style(p), textOf(p)]), [
    ['Title', 'Test'], ['Subtitle', 'Sub'], ['Author', 'Ann Lee Marie Stone'], ['Heading1', 'One'], ['', 'one'], ['Heading1', 'Three'], ['', 'three'],
  ]);
  const mar = all(d, 'pgMar')[0];
  assert.deepEqual(['top', 'right', 'bottom', 'left', 'header', 'footer', 'gutter'].map((k) => attr(mar, k)), ['1440', '1440', '1440', '1440', '720', '720', '0']);
  assert.deepEqual([attr(all(d, 'pgSz')[0], 'w'), attr(all(d, 'pgSz')[0], 'h')], ['12240', '15840']);
  assert.match(parts['word/styles.xml'], /<w:rFonts w:ascii="Georgia" w:hAnsi="Georgia" w:cs="Georgia"\/><w:sz w:val="24"\/><w:szCs w:val="24"\/><w:lang w:val="de"\/>/);
});

test('file names and import keys', () => {
  assert.deepEqual([
    docxFileName({ title: 'Ça va?' }), docxFileName({ title: '' }), docxFileName({ title: 'Ça va?' }, 3), docxFileName({ title: 'X' }, 1),
  ], ['Ca-va.docx', 'Untitled.docx', 'Ca-va (3 parts).docx', 'X (1 part).docx']);
  const b = book('<p>new text</p>');
  b.elements[0].fromImport = true;
  b.elements[0].importText = 'old:1';
  b.elements.push({ id: 'n', type: 'chapter', html: '<p>x</p>' });
  assert.equal(refreshImportKeys(b), 1);
  assert.equal(b.elements[0].importText, textKey('<p>new text</p>'), 'the key the importer makes');
  assert.equal(b.elements[1].importText, undefined);
});
