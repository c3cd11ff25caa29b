// Hand-made manuscripts in other formats: the cases each converter must
// read as an author means them, and hostile files (script links, broken
// addresses, runaway counts, deep nesting) that must give clean text or a
// plain error, quickly.
import '../../web/testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from '../../web/vendor/jszip.js';
import { convertOther } from '../../web/import/other-formats.js';
import { BAD_PATH } from '../../web/import/epub-in.js';
import { bookFromConv } from '../../web/import/manuscript.js';
import { parseHTML } from '../../web/import/inert.js';

const enc = (s) => new TextEncoder().encode(s);
const latin = (s) => Uint8Array.from(s, (c) => c.charCodeAt(0) & 0xff);
const body = (html) => parseHTML(html).body;
const zipOf = (files) => {
  const zip = new JSZip();
  for (const [name, text] of Object.entries(files)) zip.file(name, text);
  return zip.generateAsync({ type: 'uint8array' });
};
const BAD_LINKS = ['javascript:alert(1)', ' JaVaScRiPt:alert(1)', 'java&#x09;script:alert(1)', 'vbscript:x', 'data:text/html,<b>x</b>', 'file:///etc/passwd', '../other.xhtml'];
const linkPara = BAD_LINKS.map((h, i) => `<a href="${h}">bad${i}</a> `).join('') + '<a href="https://example.com/">web</a> <a href="mailto:a@example.com">mail</a>';
const hrefs = (html) => [...body(html).querySelectorAll('a[href]')].map((a) => a.getAttribute('href')).filter((h) => !h.startsWith('#'));

// ----- EPUB fixtures -----

const CONTAINER = '<?xml version="1.0"?><container xmlns="urn:oasis:names:tc:opendocument:xmlns:container" version="1.0"><rootfiles><rootfile full-path="OPS/package.opf" media-type="application/oebps-package+xml"/></rootfiles></container>';
const xhtml = (title, inner, bodyAttrs = '') => `<?xml version="1.0" encoding="utf-8"?><html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops"><head><title>${title}</title></head><body${bodyAttrs}>${inner}</body></html>`;

function epub({ items, spine, nav = '', extra = {} }) {
  const manifest = items.map(([id, href, type = 'application/xhtml+xml', props = '']) =>
    `<item id="${id}" href="${href}" media-type="${type}"${props ? ` properties="${props}"` : ''}/>`).join('');
  const opf = `<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
    <dc:title>Harbour Lights</dc:title><dc:creator>Nell Orme</dc:creator><dc:language>en</dc:language></metadata>
    <manifest>${manifest}${nav ? '<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>' : ''}</manifest>
    <spine>${spine.map((id) => `<itemref idref="${id}"/>`).join('')}</spine></package>`;
  return zipOf({ mimetype: 'application/epub+zip', 'META-INF/container.xml': CONTAINER, 'OPS/package.opf': opf, ...(nav ? { 'OPS/nav.xhtml': nav } : {}), ...extra });
}

const PNG = Uint8Array.from(atob('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='), (c) => c.charCodeAt(0));

test('an EPUB comes in by its spine order and navigation titles; imprint and licence pages become copyright, title pages go', async () => {
  const bytes = await epub({
    items: [['a', 'text/one.xhtml'], ['b', 'text/two%20b.xhtml'], ['t', 'text/title.xhtml'], ['imp', 'text/imprint.xhtml'], ['lic', 'text/licence.xhtml'], ['pic', 'img/p.png', 'image/png']],
    spine: ['t', 'imp', 'b', 'a', 'lic'],
    nav: xhtml('Contents', '<nav epub:type="toc"><ol><li><a href="text/two%20b.xhtml">The Lamp Room</a></li><li><a href="text/one.xhtml#x">Low Water</a></li></ol></nav>'),
    extra: {
      'OPS/text/title.xhtml': xhtml('Title', '<section epub:type="titlepage"><h1>Harbour Lights</h1><p>Nell Orme</p></section>'),
      'OPS/text/imprint.xhtml': xhtml('Imprint', '<section epub:type="imprint"><p>Published by Quay Books. All rights reserved.</p></section>'),
      'OPS/text/licence.xhtml': xhtml('Licence', '<section class="licence"><h2>Licence</h2><p>Shared under a free licence.</p></section>'),
      'OPS/text/two b.xhtml': xhtml('ch', `<h1>1</h1><p>The lamp <em>turned</em>.<a epub:type="noteref" href="one.xhtml#fn-1">1</a> ${linkPara}</p><p class="scene-break">*</p><p><img src="../img/p.png" alt="lamp"/><img src="../img/missing.png"/></p>`),
      'OPS/text/one.xhtml': xhtml('ch', '<h1 id="x">Two</h1><p>The tide went out.</p><aside epub:type="footnote" id="fn-1"><p><a href="two%20b.xhtml">1</a> Oil, not gas.</p></aside>'),
      'OPS/img/p.png': PNG,
    },
  });
  const conv = await convertOther(bytes, 'epub', 'harbour.epub');
  const book = await bookFromConv(conv, { name: 'harbour.epub' }, 'epub');
  assert.equal(book.title, 'Harbour Lights');
  assert.equal(book.author, 'Nell Orme');
  const kinds = book.elements.map((el) => [el.type, el.title]);
  assert.deepEqual(kinds.filter(([t]) => t !== 'copyright'), [['title', ''], ['toc', '{contents}'], ['chapter', 'The Lamp Room'], ['chapter', 'Low Water']]);
  const copyrights = book.elements.filter((el) => el.type === 'copyright').map((el) => body(el.html).textContent);
  assert.equal(copyrights.length, 2);
  assert.match(copyrights[0], /Quay Books/);
  assert.match(copyrights[1], /free licence/);
  const lamp = book.elements.find((el) => el.title === 'The Lamp Room');
  const root = body(lamp.html);
  assert.deepEqual(hrefs(lamp.html), ['https://example.com/', 'mailto:a@example.com']);
  assert.equal(root.querySelectorAll('hr').length, 1, 'the scene break');
  assert.equal(root.querySelectorAll('img').length, 1, 'the missing picture dropped');
  assert.match(root.querySelector('img').getAttribute('src'), /^data:image\/png;base64,/);
  assert.deepEqual(Object.values(book.notes).map((n) => body(n.html).textContent.trim()), ['Oil, not gas.']);
  assert.doesNotMatch(book.elements.find((el) => el.title === 'Low Water').html, /Oil/);
});

test('a broken % escape in an EPUB’s addresses is a plain error for that file', async () => {
  const bytes = await epub({ items: [['a', 'text/bad%zz.xhtml']], spine: ['a'], extra: { 'OPS/text/bad%zz.xhtml': xhtml('x', '<p>Text</p>') } });
  await assert.rejects(convertOther(bytes, 'epub', 'bad.epub'), { message: BAD_PATH });
  // In a document's own links and pictures it only loses that link or picture.
  const inner = await epub({ items: [['a', 'a.xhtml']], spine: ['a'], extra: { 'OPS/a.xhtml': xhtml('x', '<h1>One</h1><p><a href="b%zz.xhtml">here</a> and <img src="p%zz.png"/>there</p>') } });
  const conv = await convertOther(inner, 'epub', 'inner.epub');
  assert.match(conv.html, /here and\s*there/);
});

test('script and file links never survive from HTML or OpenDocument', async () => {
  const html = await convertOther(enc(`<html><body><h1>Chapter 1</h1><p>${linkPara}</p><p onclick="x()"><img src="x" onerror="alert(1)">ok</p><script>alert(1)</script></body></html>`), 'html', 'a.html');
  assert.deepEqual(hrefs(html.html), ['https://example.com/', 'mailto:a@example.com']);
  assert.doesNotMatch(html.html, /onclick|onerror|<script|alert/);
  const odtLinks = BAD_LINKS.map((h, i) => `<text:a xlink:href="${h.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')}">bad${i}</text:a> `).join('')
    + '<text:a xlink:href="https://example.com/">web</text:a> <text:a xlink:href="mailto:a@example.com">mail</text:a>';
  const odt = await zipOf({ 'content.xml': odtContent(`<text:h text:outline-level="1">Chapter 1</text:h><text:p>${odtLinks}</text:p>`) });
  const conv = await convertOther(odt, 'odt', 'a.odt');
  assert.deepEqual(hrefs(conv.html), ['https://example.com/', 'mailto:a@example.com']);
  assert.match(conv.html, /bad0 bad1/);
});

function odtContent(inner, styles = '') {
  return `<?xml version="1.0"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0">
  <office:automatic-styles>${styles}</office:automatic-styles><office:body><office:text>${inner}</office:text></office:body></office:document-content>`;
}

// Each case: a file, and what its text must hold; none may take long.
const RTF_CASES = [
  ['an em dash from \\u8212? skips the ?', String.raw`{\rtf1 A\u8212?B\par}`, (h) => assert.match(h, /A\u2014B/)],
  ['\\bin bytes are skipped, braces and backslashes in them too', '{\\rtf1 Before {\\pict\\bin6 }{\\}\\x} after\\par}', (h) => assert.match(h, /Before\s+after/)],
  ['\\bin outside a picture is skipped as data', '{\\rtf1 One \\bin4 {{{{ two\\par}', (h) => assert.match(h, /One\s+two/)],
  ['\\bin past the end stops at the end', '{\\rtf1 Start \\bin999999999 abc', (h) => assert.match(h, /Start/)],
  ['a negative \\bin reads nothing extra', '{\\rtf1 Start \\bin-5 end\\par}', (h) => assert.match(h, /Start\s+end/)],
  ['table cells and rows', String.raw`{\rtf1\trowd\cellx100\cellx200 \intbl Lamp\cell Hours\cell\row\trowd \intbl North\cell 9\cell\row}`, (h) => {
    assert.match(h, /Lamp\s+Hours/);
    assert.match(h, /North\s+9/);
  }],
  ['a cell mark at the very end', '{\\rtf1 x\\cell', (h) => assert.match(h, /x/)],
  ['a \\u fallback count larger than the text', String.raw`{\rtf1\uc9 \u233 ab}{\rtf1 after\par}`, (h) => assert.match(h, /é.*after/s)],
  ['a lone \\\' at the end', "{\\rtf1 caf\\'", (h) => assert.match(h, /caf/)],
  ['a heading from the style sheet and one from an outline level', String.raw`{\rtf1{\stylesheet{\s2 heading 2;}}\pard\s2 Part Way\par\pard\outlinelevel0 Chapter 9\par\pard Body.\par}`, (h) => {
    assert.match(h, /<h2>Part Way<\/h2>/);
    assert.match(h, /<h1>Chapter 9<\/h1>/);
  }],
];

for (const [name, rtf, check] of RTF_CASES) {
  test(`RTF: ${name}`, async () => {
    const started = Date.now();
    const conv = await convertOther(latin(rtf), 'rtf', 'a.rtf');
    check(conv.html);
    assert.ok(Date.now() - started < 2000);
  });
}

test('runaway nesting and counts give a plain error or bounded text, quickly', async () => {
  const started = Date.now();
  await assert.rejects(convertOther(latin('{'.repeat(200000) + 'x'), 'rtf', 'deep.rtf'), { message: /nests its groups too deeply/ });
  const deepOdt = await zipOf({ 'content.xml': odtContent(`<text:p>${'<text:span>'.repeat(3000)}deep${'</text:span>'.repeat(3000)}</text:p><text:p>after <text:s text:c="999999999"/>end</text:p>`) });
  const odt = await convertOther(deepOdt, 'odt', 'deep.odt');
  assert.match(odt.html, /after/);
  assert.ok(odt.html.length < 20000, 'spaces bounded');
  const md = await convertOther(enc('*_'.repeat(20000) + '\n\n' + '['.repeat(20000) + '\n\n' + '> '.repeat(5000) + 'x'), 'md', 'stars.md');
  assert.ok(md.html.length > 0);
  assert.ok(Date.now() - started < 20000, `took ${Date.now() - started} ms`);
});

test('an HTML page nested thousands deep is read, quickly', async () => {
  const started = Date.now();
  const html = await convertOther(enc('<div>'.repeat(5000) + 'deep' + '</div>'.repeat(5000)), 'html', 'deep.html');
  assert.match(html.html, /deep/);
  assert.ok(Date.now() - started < 20000, `took ${Date.now() - started} ms`);
});

test('HTML nested thousands deep in other tags is read quickly with its words; a long list of unclosed items keeps them all', async () => {
  for (const tag of ['span', 'b', 'blockquote', 'ul', 'section']) {
    const started = Date.now();
    const html = await convertOther(enc(`<p>before</p>${`<${tag}>`.repeat(5000)}deep${`</${tag}>`.repeat(5000)}<p>after</p>`), 'html', 'deep.html');
    assert.match(html.html, /before[\s\S]*deep[\s\S]*after/, tag);
    assert.ok(Date.now() - started < 5000, `${tag} took ${Date.now() - started} ms`);
  }
  const list = await convertOther(enc(`<ul>${Array.from({ length: 300 }, (_, i) => `<li>item ${i}`).join('')}</ul>`), 'html', 'list.html');
  assert.equal(body(list.html).querySelectorAll('li').length, 300);
});

test('Markdown openers that never close, on one long line, are read in one pass', async () => {
  const unclosed = Date.now();
  const long = await convertOther(enc('__a '.repeat(100000) + '**b '.repeat(100000) + '~~c '.repeat(100000)), 'md', 'long.md');
  // Each opener is followed by a space before the next one, so none of them closes.
  assert.ok(!long.html.includes('<strong>') && !long.html.includes('strike'), 'no marks from unclosed openers');
  assert.ok(Date.now() - unclosed < 25000, `long line took ${Date.now() - unclosed} ms`);
});

test('plain text: wrapped paragraphs join, three blank lines make a scene break, one paragraph per line otherwise', async () => {
  const line = 'The harbour was quiet that evening and the boats lay still against the';
  const wrapped = `Chapter 1\n\n${line}\nwall.\n\n${line}\nquay.\n\n\n\nNext ${line}\nmorning.\n\nLast.\n`;
  const a = body((await convertOther(enc(wrapped), 'txt', 'a.txt')).html);
  const ps = [...a.querySelectorAll('p')].map((p) => p.textContent);
  assert.deepEqual(ps.filter(Boolean), [`${line} wall.`, `${line} quay.`, `Next ${line} morning.`, 'Last.']);
  assert.equal(ps.filter((p) => !p).length, 1, 'one scene break');
  assert.equal(a.querySelector('h1')?.textContent, 'Chapter 1');
  const b = body((await convertOther(enc('\ufeffOne.\r\nTwo.\r\nThree.'), 'text', 'b.text')).html);
  assert.deepEqual([...b.querySelectorAll('p')].map((p) => p.textContent), ['One.', 'Two.', 'Three.']);
});

test('Markdown: a warning callout, and a # title with a by-line over ## chapters', async () => {
  const conv = await convertOther(enc('# The Tide Book\n\n*by Ann Lee*\n\n## Low Water\n\n> [!WARNING] Careful\n> The rocks are slick.\n\n## High Water\n\nIt came in.\n'), 'md', 'tide.md');
  const book = await bookFromConv(conv, { name: 'tide.md' }, 'md');
  assert.equal(book.title, 'The Tide Book');
  assert.equal(book.author, 'Ann Lee');
  assert.deepEqual(book.elements.filter((el) => el.type === 'chapter').map((el) => el.title), ['Low Water', 'High Water']);
  const callout = body(book.elements.find((el) => el.title === 'Low Water').html).querySelector('.callout');
  assert.equal(callout?.getAttribute('data-kind'), 'warning');
  assert.equal(callout.querySelector('.callout-title')?.textContent, 'Careful');
});

test('Markdown inline marks', async () => {
  for (const [md, html] of [
    ['a **bold** and __strong__ and ~~gone~~', 'a <strong>bold</strong> and <strong>strong</strong> and <span class="strike">gone</span>'],
    ['snake__case__x and my_var_name stay', 'snake__case__x and my_var_name stay'],
    ['*it* and _it_ and `co*de*`', '<em>it</em> and <em>it</em> and <span class="mono">co*de*</span>'],
    ['[web](https://example.com/a_(b)) and [bad](javascript:alert(1))', '<a href="https://example.com/a_(b)">web</a> and bad'],
    ['<b>typed</b> & more', '&lt;b&gt;typed&lt;/b&gt; &amp; more'],
  ]) {
    const conv = await convertOther(enc(md), 'md', 'a.md');
    assert.equal(body(conv.html).querySelector('p').innerHTML, html, md);
  }
});

test('a kind no converter reads gives null', async () => {
  assert.equal(await convertOther(enc('x'), 'pages', 'a.pages'), null);
});
