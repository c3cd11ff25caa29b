// Word manuscripts through the real mammoth: line kinds from direct
// formatting, review marks and comments, properties, centred lines, full-page
// pictures, and packages that try to break the conversion.
import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeDocx, p, r, style } from './fixture-docx.js';
import { docxToConv, wordCharStyleMap, linkImportedComments, wordFullPagePictures, realAuthor } from './word.js';
import { parseHTML } from './inert.js';

const body = (html) => parseHTML(html).body;
const CHAT = style('TessaryTextConversation', 'Tessary Text Conversation');
const NOTE = style('TessaryWrittenNote', 'Tessary Written Note');

test('text-conversation and written-note lines take their kind from indents, bold and alignment', async () => {
  const long59 = 'x'.repeat(59);
  const long60 = 'x'.repeat(60);
  const cases = [
    ['indented 2880 twips', p('Sent', { style: 'TessaryTextConversation', ind: 'w:left="2880"' }), 'div.texts > p.me'],
    ['indented 2879 twips', p('Got', { style: 'TessaryTextConversation', ind: 'w:left="2879"' }), 'div.texts > p.them'],
    ['indented by start', p('Sent', { style: 'TessaryTextConversation', ind: 'w:start="3000"' }), 'div.texts > p.me'],
    ['bold, 59 characters', p([r(long59, { b: true })], { style: 'TessaryTextConversation' }), 'div.texts > p.contact'],
    ['bold, 60 characters', p([r(long60, { b: true })], { style: 'TessaryTextConversation' }), 'div.texts > p.them'],
    ['a non-bold run', p([r('Ann', { b: true }), r(' said')], { style: 'TessaryTextConversation' }), 'div.texts > p.them'],
    ['note, first line 0', p('Left', { style: 'TessaryWrittenNote', ind: 'w:firstLine="0"' }), 'div.note > p[data-nal="left"]'],
    ['note, no first line', p('Indented', { style: 'TessaryWrittenNote' }), 'div.note > p:not([data-nal])'],
    ['note, centred', p('Mid', { style: 'TessaryWrittenNote', jc: 'center' }), 'div.note > p[data-nal="center"]'],
    ['note, deep', p('Deep', { style: 'TessaryWrittenNote', ind: 'w:left="2880"' }), 'div.note > p[data-nal="deep"]'],
  ];
  for (const [name, para, selector] of cases) {
    const conv = await docxToConv(await makeDocx({ body: para, styles: CHAT + NOTE }));
    assert.ok(body(conv.html).querySelector(selector), `${name}: ${conv.html}`);
  }
});

const DEL = (text, id = 1) => `<w:del w:id="${id}" w:author="Ed" w:date="2024-01-01T00:00:00Z"><w:r><w:delText xml:space="preserve">${text}</w:delText></w:r></w:del>`;
const INS = (text, id = 2) => `<w:ins w:id="${id}" w:author="Ed" w:date="2024-01-01T00:00:00Z"><w:r><w:t xml:space="preserve">${text}</w:t></w:r></w:ins>`;

test('deleted and inserted words become tracked changes inside their paragraph; formatting changes do not', async () => {
  const para = `<w:p>${r('The ')}${DEL('old ')}${INS('new ')}${r('house.')}</w:p>`
    + '<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id="5" w:author="Ed"><w:rPr/></w:rPrChange><w:ins w:id="6" w:author="Ed"/></w:rPr><w:t>Bold now.</w:t></w:r></w:p>';
  const conv = await docxToConv(await makeDocx({ body: para }), 1000);
  const root = body(conv.html);
  const del = root.querySelector('p > del.tc');
  const ins = root.querySelector('p > ins.tc');
  assert.equal(del?.textContent, 'old ');
  assert.equal(ins?.textContent, 'new ');
  assert.match(del.getAttribute('data-tc'), /^t[a-z0-9]{1,8}$/);
  assert.equal(del.getAttribute('data-at'), '1000');
  assert.equal(root.querySelectorAll('del, ins').length, 2, 'the property change is no tracked change');
  assert.equal(root.querySelectorAll('p')[1].textContent, 'Bold now.');
  assert.doesNotMatch(conv.html, /[\uE000-\uE007]/);
});

const comment = (id, text, { author = 'Ann', date = '2024-03-01T10:00:00Z', paraId = '' } = {}) =>
  `<w:comment w:id="${id}" w:author="${author}" w:date="${date}">${p(text, { paraId })}</w:comment>`;
const ex = (paraId, parent) => `<w15:commentEx w15:paraId="${paraId}"${parent ? ` w15:paraIdParent="${parent}"` : ''} w15:done="0"/>`;

test('a comment over two paragraphs marks both, and the book takes it with its quote', async () => {
  const doc = `<w:p><w:commentRangeStart w:id="0"/>${r('First half')}</w:p><w:p>${r('second half')}<w:commentRangeEnd w:id="0"/>${r(' after')}</w:p>`;
  const conv = await docxToConv(await makeDocx({ body: doc, comments: comment(0, 'Tighten this') }));
  const spans = [...body(conv.html).querySelectorAll('p span.cmt')];
  assert.equal(spans.length, 2);
  const id = spans[0].getAttribute('data-cmt');
  assert.equal(spans[1].getAttribute('data-cmt'), id);
  assert.match(id, /^m[a-z0-9]{1,8}$/);
  assert.deepEqual(conv.comments[id], { text: 'Tighten this', at: Date.parse('2024-03-01T10:00:00Z'), author: 'Ann', quote: '', el: '', replies: [] });
  const book = { elements: [{ id: 'e1', type: 'chapter', html: conv.html }] };
  assert.equal(linkImportedComments(book, conv.comments), 1);
  assert.equal(book.comments[id].el, 'e1');
  assert.equal(book.comments[id].quote, 'First half second half');
});

test('replies land under their top comment, a reply to a reply too, and a reply cycle ends', async () => {
  const doc = `<w:p><w:commentRangeStart w:id="1"/>${r('Marked')}<w:commentRangeEnd w:id="1"/></w:p>`;
  const comments = comment(1, 'Top', { paraId: 'A1' }) + comment(2, 'Reply', { author: 'Bo', paraId: 'A2' })
    + comment(3, 'Reply to reply', { author: 'Cy', paraId: 'A3' });
  const chain = await docxToConv(await makeDocx({ body: doc, comments, commentsExtended: ex('A1') + ex('A2', 'A1') + ex('A3', 'A2') }));
  const tops = Object.values(chain.comments);
  assert.equal(tops.length, 1);
  assert.deepEqual(tops[0].replies.map((x) => [x.text, x.author]), [['Reply', 'Bo'], ['Reply to reply', 'Cy']]);

  // 1 → 2 → 3 → 2: the chain of 3 stops where it would repeat.
  const cyclic = await docxToConv(await makeDocx({ body: doc, comments, commentsExtended: ex('A2', 'A3') + ex('A3', 'A2') + ex('A1') }));
  const texts = Object.values(cyclic.comments).flatMap((c) => [c.text, ...c.replies.map((x) => x.text)]).sort();
  assert.deepEqual(texts, ['Reply', 'Reply to reply', 'Top'], 'every comment once, none lost');
});

test('generic author names are cleared; a person keeps the name', async () => {
  for (const [creator, author] of [['Microsoft Office User', ''], ['  python-docx ', ''], ['LibreOffice', ''], ['Mara Quill', 'Mara Quill']]) {
    const conv = await docxToConv(await makeDocx({ body: p('Text.'), creator, title: ' My Book ' }));
    assert.equal(conv.author, author, creator);
    assert.equal(conv.title, 'My Book');
  }
  assert.equal(realAuthor('Owner'), '');
});

test('a centred body line becomes an alignment block; a centred scene break and a centred quote do not', async () => {
  const doc = p('The End', { jc: 'center' }) + p('* * *', { jc: 'center' }) + p('Quoted', { jc: 'center', style: 'Quote' })
    + p('   ', { jc: 'center' });
  const root = body((await docxToConv(await makeDocx({ body: doc, styles: style('Quote', 'Quote') }))).html);
  assert.equal(root.querySelector('div.center > p')?.textContent, 'The End');
  assert.equal(root.querySelectorAll('div.center').length, 1);
  assert.ok(root.querySelector('blockquote > p'));
});

const PNG = Uint8Array.from(Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64'));
const drawing = (rid, cy) => `<w:p><w:r><w:drawing><wp:inline><wp:extent cx="914400" cy="${cy}"/><wp:docPr id="1" name="p"/>`
  + '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr><pic:cNvPr id="1" name="p"/><pic:cNvPicPr/></pic:nvPicPr>'
  + `<pic:blipFill><a:blip r:embed="${rid}"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>`;
const SECT = '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:bottom="1440" w:left="1440" w:right="1440"/></w:sectPr>';
const imageRel = (id, name) => `<Relationship Id="${id}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/${name}"/>`;

test('full-page pictures: tall drawings count, and none do once a VML picture is in the document', async () => {
  // Text height: (15840 − 2880) twips × 635 = 8,229,600 EMU; 80 % is 6,583,680.
  const rels = imageRel('rIdA', 'a.png') + imageRel('rIdB', 'b.png');
  const media = { 'a.png': PNG, 'b.png': PNG };
  const tall = await makeDocx({ body: drawing('rIdA', 6583680) + drawing('rIdB', 6583679) + SECT, rels, media });
  const conv = await docxToConv(tall);
  assert.equal(conv.fullPagePics.size, 1);
  const imgs = [...body(conv.html).querySelectorAll('img')].map((i) => i.getAttribute('src'));
  assert.equal(imgs.length, 2);
  assert.ok(conv.fullPagePics.has(imgs[0]));

  const vml = '<w:p><w:r><w:pict><v:shape style="width:10pt;height:10pt"><v:imagedata r:id="rIdB" o:title=""/></v:shape></w:pict></w:r></w:p>';
  const withVml = await makeDocx({ body: drawing('rIdA', 8000000) + drawing('rIdA', 8000000) + drawing('rIdA', 8000000) + vml + SECT, rels, media });
  assert.equal((await docxToConv(withVml)).fullPagePics.size, 0);
  assert.equal((await wordFullPagePictures(new Uint8Array([1, 2, 3]), '')).size, 0);
});

test('marker characters already in a manuscript stay text and never become review marks', async () => {
  // U+E000…U+E001 around a word, U+E004 "0" U+E005 as if a comment opened, with a real review mark elsewhere.
  const doc = p('Keep \uE000this\uE001 word and \uE0040\uE005 that.') + `<w:p>${r('A ')}${INS('real')}</w:p>`
    + `<w:p><w:r><w:t>Entity &#xE002;form&#xE003; too.</w:t></w:r></w:p>`;
  const conv = await docxToConv(await makeDocx({ body: doc, comments: comment(0, 'Ghost') }));
  const root = body(conv.html);
  assert.equal(root.querySelectorAll('del').length, 0);
  assert.equal(root.querySelectorAll('span.cmt').length, 0);
  assert.equal(root.querySelectorAll('ins').length, 1);
  assert.equal(root.querySelector('p').textContent, 'Keep this word and 0 that.');
  assert.equal(root.querySelectorAll('p')[2].textContent, 'Entity form too.');
});

test('a damaged styles part costs the styles, not the text', async () => {
  const conv = await docxToConv(await makeDocx({ body: p('Still here.') + p('Chapter 2'), stylesXML: '<w:styles xmlns:w="x"><w:style' }));
  assert.match(conv.html, /Still here\./);
  assert.match(conv.html, /<h1>Chapter 2<\/h1>/);
});

test('character styles: bold and italic rules, and names that could write rules of their own are skipped', async () => {
  const styles = style('Shout', 'Shout', { type: 'character', b: true }) + style('Whisper', 'Whisper', { type: 'character', i: true })
    + style('Both', 'Both', { type: 'character', b: true, i: true }) + style('Strong', 'Strong', { type: 'character', b: true })
    + style('Evil1', "x'] => h1\np => h1.x", { type: 'character', b: true })
    + style('Evil3', 'say "hi"', { type: 'character', b: true })
    // Attribute values fold raw line breaks to spaces; character references keep them.
    + ['line&#10;break', 'cr&#13;here', 'next&#x85;line', 'sep&#x2028;here', 'ctl&#x9;tab']
      .map((name, k) => `<w:style w:type="character" w:styleId="Raw${k}"><w:name w:val="${name}"/><w:rPr><w:i/></w:rPr></w:style>`).join('');
  const bytes = await makeDocx({ body: p([r('Loud', { style: 'Shout' }), r(' soft', { style: 'Whisper' }), r(' evil', { style: 'Evil1' })]) + p('Plain text.'), styles });
  assert.deepEqual(await wordCharStyleMap(bytes), [
    "r[style-name='Shout'] => strong",
    "r[style-name='Whisper'] => em",
    "r[style-name='Both'] => strong > em",
  ]);
  const root = body((await docxToConv(bytes)).html);
  assert.equal(root.querySelector('strong')?.textContent, 'Loud');
  assert.equal(root.querySelector('em')?.textContent, ' soft');
  assert.equal(root.querySelectorAll('h1').length, 0, 'no paragraph became a heading');
});

test('links the converter writes pass the sanitiser: a javascript: address never survives', async () => {
  const rels = '<Relationship Id="rIdL" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="javascript:alert(1)" TargetMode="External"/>'
    + '<Relationship Id="rIdW" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="https://example.com/" TargetMode="External"/>';
  const doc = `<w:p><w:hyperlink r:id="rIdL">${r('click')}</w:hyperlink> <w:hyperlink r:id="rIdW">${r('site')}</w:hyperlink></w:p>`;
  const conv = await docxToConv(await makeDocx({ body: doc, rels }));
  assert.doesNotMatch(conv.html, /javascript:/i);
  assert.match(conv.html, /href="https:\/\/example\.com\/"/);
  assert.match(conv.html, /click/);
});
