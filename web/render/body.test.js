import '../testing/dom.js';
import { afterEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { toBlocks } from '../book/markup.js';
import { bodyHTML, paragraphRoles } from './body.js';
import { openerHTML } from './opener.js';
import { renderContext } from './context.js';
import { DEFAULT_STYLE, resetStyleSeams, setStyleSeams } from './style-seam.js';

afterEach(resetStyleSeams);

const blocks = (kinds) => kinds.split(' ').map((k) => {
  const [type, flag] = k.split('+');
  return { type, nextCont: flag === 'cont' };
});

test('paragraph roles', () => {
  const cases = [
    // [blocks, body matter, special, roles]
    ['p p p', true, null, 'first - -'],
    ['break p p', true, null, '- first -'],
    ['p break p p', true, null, 'first - after-break -'],
    ['p break p', false, null, 'first - noindent'],
    ['p pagebreak p', true, null, 'first - after-break'],
    ['p space p', true, null, 'first - after-break'],
    ['p space p', false, null, 'first - noindent'],
    ['p subhead p', true, null, 'first - noindent'],
    ['p image p', true, null, 'first - noindent'],
    ['subhead image p', true, null, '- - first'],
    // an opening quotation leaves the opening to the paragraph after it; verse does not
    ['quote p', true, null, '- first'],
    ['verse p', true, null, '- -'],
    ['quote+cont p', true, null, '- first'],
    ['p quote p', true, null, 'first - -'],
    ['p quote+cont p', true, null, 'first - noindent'],
    ['p verse+cont p', true, null, 'first - noindent'],
    ['list p', true, null, '- -'],
    ['p list+cont p', true, null, 'first - noindent'],
    ['p table p', true, null, 'first - -'],
    ['p center+cont p', true, null, 'first - noindent'],
    ['center p', true, null, '- first'],
    ['p break texts p', true, null, 'first - - -'],
    ['p break p', true, 'bibliography', '- - -'],
    ['p p', false, 'glossary', '- -'],
    ['p p', false, true, '- -'],
  ];
  for (const [kinds, body, special, roles] of cases) {
    const got = paragraphRoles(blocks(kinds), body, special).map((r) => r || '-').join(' ');
    assert.equal(got, roles, `${kinds} (body ${body}, ${special})`);
  }
});

const book = (html, type = 'chapter', extra = {}) => ({
  title: 'B', language: 'en', opts: {}, ...extra,
  elements: [{ id: 'el1', type, title: 'T', html }],
});
function render(html, { type = 'chapter', style = {}, ...options } = {}) {
  const b = book(html, type, options.book);
  const ctx = renderContext({ book: b, style: { ...DEFAULT_STYLE, opener: 'none', ...style }, ornament: 'orn.svg', ...options });
  return bodyHTML(toBlocks(html), ctx, b.elements[0]);
}

test('page breaks stay only for stores whose ebooks keep them', () => {
  const html = '<p>a</p><hr class="page-break"><p>b</p>';
  for (const platform of [null, 'kindle', 'apple', 'nook', 'generic']) {
    assert.match(render(html, { platform }), /<div class="page-break" role="separator">&#160;<\/div>/, String(platform));
  }
  for (const platform of ['kobo', 'google']) {
    const out = render(html, { platform });
    assert.doesNotMatch(out, /page-break/, platform);
    assert.match(out, /<div class="space-break" role="separator" aria-label="Scene break">&#160;<\/div>\n<p class="after-break/, platform);
  }
});

test('blocks limited to editions', () => {
  const html = '<p>all</p><p data-include="print">print</p><p data-include="kindle">kindle</p><p data-include="ebook">ebook</p><p data-include="kobo,apple">kobo apple</p>';
  const shown = (platform, ebook = true) => [...render(html, { platform, ebook }).matchAll(/<p[^>]*>([^<]*)<\/p>/g)].map((m) => m[1]).join('|');
  assert.equal(shown('kindle'), 'all|kindle|ebook');
  assert.equal(shown('generic'), 'all|ebook');
  assert.equal(shown('apple'), 'all|ebook|kobo apple');
  assert.equal(shown(null), 'all|kindle|ebook|kobo apple');
  assert.equal(shown(null, false), 'all|print');
});

test('the chapter opening', () => {
  const html = '<p>“Ahoy there, sailor,” she said.</p><hr><p>Later that day.</p>';
  assert.equal(render(html, { style: { opener: 'dropcap' } }).split('\n')[0],
    '<p class="first"><span class="dropcap">“A</span><span class="lead">hoy there, sailor,”</span> she said.</p>');
  assert.match(render(html, { style: { opener: 'firstline' } }), /^<p class="first first-line">“Ahoy/);
  // The book's own opening wins over the design's.
  assert.match(render(html, { style: { opener: 'firstline' }, opts: { opener: 'raised' } }), /^<p class="first"><span class="dropcap raised">“A<\/span>/);
  // Types without the opening flag, and accessible designs, keep the text as it is.
  assert.match(render(html, { type: 'foreword', style: { opener: 'dropcap' } }), /^<p class="first">“Ahoy there/);
  assert.match(render(html, { style: { opener: 'dropcap', accessible: true } }), /^<p class="first">“Ahoy there/);
  assert.match(render(html, { style: { opener: 'dropcap', dropLines: 4 } }), /^<p class="first"><span class="dropcap lines-4">/);
});

test('the paragraph after a break', () => {
  const html = '<p>One.</p><hr><p>Two words here and more.</p>';
  const after = (style) => render(html, { style }).split('\n')[2];
  assert.equal(after({ afterBreak: 'smallcaps' }), '<p class="after-break"><span class="lead">Two words here</span> and more.</p>');
  assert.equal(after({ afterBreak: undefined }), '<p class="after-break"><span class="lead">Two words here</span> and more.</p>');
  assert.equal(after({ afterBreak: 'firstline' }), '<p class="after-break first-line">Two words here and more.</p>');
  assert.equal(after({ afterBreak: 'indent' }), '<p>Two words here and more.</p>');
  assert.equal(after({ afterBreak: 'caps', accessible: true }), '<p class="after-break">Two words here and more.</p>');
  assert.equal(after({ afterBreak: 'firstline', accessible: true }), '<p class="after-break">Two words here and more.</p>');
  assert.equal(render(html, { type: 'foreword' }).split('\n')[2], '<p class="noindent">Two words here and more.</p>');
});

test('openings of a paragraph', () => {
  const cases = [
    ['smallcaps', null, 'The quick brown fox', '<span class="lead">The quick brown</span> fox'],
    ['firstword', null, 'The quick brown fox', '<span class="lead">The</span> quick brown fox'],
    ['caps', null, '(Aside) more words', '<span class="lead lead-caps">(Aside) more words</span>'],
    ['italic', null, 'One', '<span class="lead lead-italic">One</span>'],
    ['dropcap-plain', null, '"Quote me," she said', '<span class="dropcap">"Q</span>uote me," she said'],
    ['dropcap-2', null, 'Élan vital here', '<span class="dropcap lines-2">É</span><span class="lead">lan vital here</span>'],
    ['dropcap-small', 4, 'Word', '<span class="dropcap lines-4">W</span>ord'],
    ['dropcap-line', null, 'Word one two three', '<span class="dropcap">W</span>ord one two three'],
    ['raised-plain', null, 'Ok', '<span class="dropcap raised">O</span>k'],
    // formatting at the start stays in front; tags end a lead-in
    ['smallcaps', null, '<em><strong>Bold start</strong> and</em> on', '<em><strong><span class="lead">Bold start</span></strong> and</em> on'],
    ['dropcap', null, 'I<sup class="noteref" data-note="a"></sup> went', '<span class="dropcap">I</span><sup class="noteref" data-note="a"></sup> went'],
    ['smallcaps', null, 'Two&nbsp;words and more', '<span class="lead">Two&nbsp;words and</span> more'],
    // no letter at the start, and modes without a capital or lead-in: unchanged
    ['dropcap', null, '1984 was a year', '1984 was a year'],
    ['dropcap', null, '<a href="https://x.example">Link</a> first', '<a href="https://x.example">Link</a> first'],
    ['firstline', null, 'Plain', 'Plain'],
    ['none', null, 'Plain', 'Plain'],
    ['nonsense', null, 'Plain', 'Plain'],
  ];
  for (const [mode, lines, html, expected] of cases) assert.equal(openerHTML(html, mode, lines, DEFAULT_STYLE), expected, `${mode}: ${html}`);
});

test('drop caps are fitted to the ink of their letter', () => {
  const tables = {
    regular: { Q: [0, 0.05, 0.3], T: [0.04, 0.02, 0], '“': [0.1, 0, 0], _: [1, 0.3] },
    bold: { Q: [0, 0.2, 0] },
  };
  setStyleSeams({ dropInk: (style) => (style.dropWeight >= 600 ? tables.bold : tables.regular) });
  const style = { ...DEFAULT_STYLE, dropWeight: 400 };
  // depth 0.3 − (0.3 − 1 + 0.82) / 2 − 0.08 = 0.16
  assert.equal(openerHTML('Quiet', 'dropcap-plain', null, style),
    '<span class="dropcap" style="margin-left:0.000em;margin-right:0.130em;margin-bottom:0.160em;">Q</span>uiet');
  // the left overhang is the opening quote's, the right one the letter's
  assert.equal(openerHTML('“Take', 'dropcap-plain', null, style), '<span class="dropcap" style="margin-left:0.100em;margin-right:0.100em;">“T</span>ake');
  assert.equal(openerHTML('Quiet', 'raised-plain', null, style), '<span class="dropcap raised" style="margin-left:0.000em;margin-right:0.070em;">Q</span>uiet');
  assert.equal(openerHTML('Quiet', 'dropcap-plain', null, { ...style, dropWeight: 700 }), '<span class="dropcap" style="margin-left:0.000em;margin-right:0.280em;">Q</span>uiet');
  // letters without an entry, and an accented capital through its base letter
  assert.equal(openerHTML('Any', 'dropcap-plain', null, style), '<span class="dropcap">A</span>ny');
  assert.match(openerHTML('Ťako', 'dropcap-plain', null, style), /^<span class="dropcap" style="margin-left:0.040em;/);
});

test('block kinds', () => {
  const out = (html, options) => render(html, options).split('\n');
  assert.deepEqual(out('<p>a</p><hr><h2>Sub</h2><h4>Deep</h4>'), [
    '<p class="first">a</p>',
    '<div class="scene-break" role="separator"><img class="ornament" src="orn.svg" alt="* * *"/></div>',
    '<h2 class="subhead level-1" id="el1-sh1">Sub</h2>',
    '<h2 class="subhead level-3" id="el1-sh2">Deep</h2>',
  ]);
  assert.deepEqual(out('<p>a</p><p><br></p><p>b</p>', { type: 'foreword' })[1],
    '<div class="space-break small" role="separator" aria-label="Scene break">&#160;</div>');
  assert.deepEqual(out('<pre class="code" data-keep="1">a &lt; b\n"c"</pre>'), ['<pre class="code keep">a &lt; b', '&quot;c&quot;</pre>']);
  assert.deepEqual(out('<div class="callout" data-kind="tip"><p class="callout-title">Tip</p><p>x</p></div><div class="callout" data-kind="odd"><p>y</p></div>'), [
    '<div class="callout callout-tip" role="note"><p class="callout-title">Tip</p><p>x</p></div>',
    '<div class="callout callout-note" role="note"><p>y</p></div>',
  ]);
  assert.deepEqual(out('<div class="texts"><p class="status">Seen</p><p class="contact">Ann: </p><p class="time">9:00</p><p class="me">Hi</p>'
    + '<p class="status">Read</p><p class="contact"><strong>Bo:</strong></p><p class="them">Yo</p><p class="status">Seen</p></div>'), [
    '<div class="texts"><p class="msg-status">Seen</p><p class="msg contact right">Ann</p><p class="msg-time">9:00</p><p class="msg me">Hi</p>'
    + '<p class="msg-status right">Read</p><p class="msg contact"><strong>Bo</strong></p><p class="msg them">Yo</p><p class="msg-status">Seen</p></div>',
  ]);
  assert.deepEqual(out('<div class="note" data-variant="3" data-keep="1"><p data-nal="right">a</p><p>b</p><p data-nal="odd">c</p></div>'),
    ['<blockquote class="note note-v3 keep"><p class="nal-right">a</p><p class="nal-indent">b</p><p class="nal-indent">c</p></blockquote>']);
  assert.deepEqual(out('<div class="center left" data-inset="1" data-keep="1"><p>a</p></div>'),
    ['<div class="alignment-block align-left keep inset"><p>a</p></div>']);
  assert.deepEqual(out('<blockquote class="verse"><p>a</p><p class="attribution">— Poet</p></blockquote>'),
    ['<blockquote class="verse"><p>a</p><p class="attribution">— Poet</p></blockquote>']);
});

test('pictures and QR codes', () => {
  const png = 'data:image/png;base64,AAAA';
  const figure = (attrs, caption = '') => render(`<figure class="image"${attrs}><img src="${png}" alt="A &quot;b&quot;">${caption}</figure>`, { img: () => 'images/p.png' });
  const cases = [
    ['', '<figure class="inline-image kind-photo size-4">'],
    [' data-kind="portrait" data-size="1" data-flow="right"', '<figure class="inline-image kind-portrait size-1 flow-right">'],
    [' data-size="3" data-flow="left" data-page="1"', '<figure class="inline-image kind-photo size-3 own-page">'],
    [' data-size="2" data-page="1"', '<figure class="inline-image kind-photo size-2">'],
    [' data-kind="weird"', '<figure class="inline-image kind-photo size-4">'],
  ];
  for (const [attrs, open] of cases) assert.equal(figure(attrs), `${open}<img src="images/p.png" alt="A &quot;b&quot;"/></figure>`, attrs);
  assert.equal(figure('', '<figcaption>See <em>this</em></figcaption>'),
    '<figure class="inline-image kind-photo size-4"><img src="images/p.png" alt="A &quot;b&quot;"/><figcaption class="caption">See <em>this</em></figcaption></figure>');
  const qr = (caption) => render(`<figure class="image qr" data-kind="qr" data-qr="https://ex.example/news/"><img src="${png}" alt="">${caption}</figure>`);
  assert.equal(qr(''), '<p class="qr-link"><a href="https://ex.example/news/">ex.example/news</a></p>');
  assert.equal(qr('<figcaption>Scan <a href="https://y.example">it</a></figcaption>'), '<p class="qr-link"><a href="https://ex.example/news/">Scan it</a></p>');
  // the QR code a link adds for print is not in ebooks
  assert.equal(render('<p><a href="https://ex.example" data-print="qr">news</a></p>'), '<p class="first"><a href="https://ex.example" data-print="qr">news</a></p>');
});

test('numbered lists continue across elements in reading order', () => {
  const b = {
    title: 'B', elements: [
      { id: 'a', type: 'chapter', html: '<ol><li>1</li><li>2</li><li>3</li></ol><ul><li>dot</li></ul>' },
      { id: 'b', type: 'chapter', html: '<ol data-cont="1"><li>4</li><li>5</li></ol><ol><li>1</li></ol><ol data-cont="1" data-ltype="A"><li>2</li></ol>' },
    ],
  };
  const ctx = renderContext({ book: b, style: DEFAULT_STYLE });
  const first = bodyHTML(toBlocks(b.elements[0].html), ctx, b.elements[0]);
  const second = bodyHTML(toBlocks(b.elements[1].html), ctx, b.elements[1]);
  assert.equal(first, '<ol class="list l-num"><li>1</li><li>2</li><li>3</li></ol>\n<ul class="list l-bullet"><li>dot</li></ul>');
  assert.equal(second, '<ol class="list l-num" start="4"><li>4</li><li>5</li></ol>\n<ol class="list l-num"><li>1</li></ol>\n<ol class="list l-upper" start="2"><li>2</li></ol>');
});
