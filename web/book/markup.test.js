import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fragmentRoot } from './inline.js';
import {
  blockEditorHTML, blocksToEditorHTML, collapseStrayNewlines, dropInvisibleLeadingLines, isBreakText,
  isEmptyBlock, plainTextBlocks, tidyBreaks, toBlocks,
} from './markup.js';

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==';
const types = (blocks) => blocks.map((b) => b.type);

test('scene break text', () => {
  const cases = [
    ['* * *', true], ['***', true], ['  #  ', true], ['~~~', true], ['• • •', true], ['·', true],
    ['⁂', true], ['❦ ❦', true], ['*****', true], ['* # ~ ⁂ ❦', true], ['\u00a0*\u00a0*\u00a0*', true],
    ['******', false], ['* * * * * *', false], ['', false], ['   ', false], ['*a*', false], ['- - -', false], ['—', false],
  ];
  for (const [text, expected] of cases) assert.equal(isBreakText(text), expected, JSON.stringify(text));
  assert.deepEqual(types(toBlocks('<p>a</p><p>* * *</p><p>b</p><p>******</p>')), ['p', 'break', 'p', 'p']);
});

test('empty paragraphs around breaks and at the ends vanish', () => {
  assert.deepEqual(toBlocks('<p></p><p>* * *</p><p><br></p><p>Text</p><p> </p>'), [{ type: 'break' }, { type: 'p', html: 'Text' }]);
  assert.deepEqual(types(toBlocks('<p>a</p><p><br></p><p><br></p><p>b</p><p><br></p><hr class="page-break"><p>c</p>')),
    ['p', 'space', 'p', 'pagebreak', 'p']);
});

test('tidyBreaks', () => {
  const b = (t) => t.split(' ').map((type) => ({ type }));
  const cases = [
    ['space p', 'p'],
    ['p space space p', 'p space p'],
    ['p break space p', 'p break p'],
    ['p pagebreak space p', 'p pagebreak p'],
    ['p space break p', 'p break p'],
    ['p space pagebreak', 'p pagebreak'],
    ['p space', 'p'],
    ['p space space', 'p'],
    ['break break', 'break break'],
  ];
  for (const [input, expected] of cases) assert.deepEqual(types(tidyBreaks(b(input))), expected.split(' '), input);
});

test('headings become subheads of level 1 to 5', () => {
  const levels = toBlocks('<h1>a</h1><h2>b</h2><h3>c</h3><h4>d</h4><h5>e</h5><h6>f</h6><h3> </h3>').map((b) => b.level);
  assert.deepEqual(levels, [1, 1, 2, 3, 4, 5]);
});

test('quotes, verse and their attribution', () => {
  const dashes = ['— Someone', '–Someone', '- Someone', '-- Someone', '—&nbsp;Someone', 'Someone'];
  for (const dash of dashes) {
    const [quote] = toBlocks(`<blockquote><p>Words</p><p class="attribution">${dash}</p></blockquote>`);
    assert.deepEqual(quote, { type: 'quote', items: ['Words'], attribution: 'Someone', keep: false, nextCont: false }, dash);
  }
  const blocks = toBlocks('<blockquote class="verse" data-keep="1" data-next="cont"><p>one</p><p><br></p><p>two</p></blockquote>'
    + '<p class="attribution">— Poet</p><p class="attribution">— Stray</p>');
  assert.deepEqual(blocks, [
    { type: 'verse', items: ['one', '<br/>', 'two'], attribution: 'Poet', keep: true, nextCont: true },
    { type: 'p', html: 'Stray' },
  ]);
  // Loose content between a quote's paragraphs keeps its markup.
  assert.deepEqual(toBlocks('<blockquote>Lead <em>in</em><p>Para</p>tail</blockquote>')[0].items, ['Lead <em>in</em>', 'Para', 'tail']);
});

test('pictures: only image data URLs, with the figure settings', () => {
  const blocks = toBlocks(`<img src="${PNG}" alt="a"><img src="https://example.com/x.png" alt="b">`
    + `<figure class="image" data-kind="portrait" data-size="2" data-flow="left" data-page="1" data-include="print,foo"`
    + ` data-qr="https://example.com"><img src="${PNG}" alt="c"><figcaption> The <i>cap</i> </figcaption></figure>`
    + `<figure data-size="9" data-flow="up" data-qr="javascript:alert(1)"><img src="${PNG}"></figure>`
    + '<figure><img src="http://example.com/y.png"><figcaption>lost</figcaption></figure>'
    + `<p><img src="${PNG}" alt="d"> <img src="${PNG}" alt="e"></p>`);
  const base = { type: 'image', src: PNG, kind: '', size: 0, flow: '', page: false, qr: '' };
  assert.deepEqual(blocks, [
    { ...base, alt: 'a' },
    { ...base, alt: 'c', kind: 'portrait', size: 2, flow: 'left', page: true, include: 'print', qr: 'https://example.com', caption: 'The <em>cap</em>' },
    { ...base, alt: '' },
    { ...base, alt: 'd' },
    { ...base, alt: 'e' },
  ]);
});

test('code keeps its lines', () => {
  const cases = [
    ['<pre class="code">a &lt; b\n  c</pre>', 'a < b\n  c'],
    ['<pre>a<br>b</pre>', 'a\nb'],
    ['<pre><div>a</div><div>b</div></pre>', 'a\nb'],
    // The parser eats the line break right after <pre>; the reader one more.
    ['<pre>\n\nx\n\n</pre>', 'x\n'],
    ['<pre>\n\n\nx</pre>', '\nx'],
    ['<pre><br></pre>', ''],
  ];
  for (const [html, text] of cases) assert.equal(toBlocks(html)[0].text, text, html);
});

test('callouts, text conversations, notes and centred passages', () => {
  const blocks = toBlocks(
    '<div class="callout" data-kind="tip" data-keep="1"><p class="callout-title">Tip</p><p>one</p><p><br></p><p></p><p>two</p></div>'
    + '<div class="callout" data-kind="danger"><p>x</p></div>'
    + '<div class="callout"><p class="callout-title">Only a title</p></div>'
    + '<div class="texts"><p class="me">hi</p><p class="x them">yo</p><p class="contact">Ann:</p><p class="status">read</p>'
    + '<p class="time">9:41</p><p class="me"><br></p></div>'
    + '<div class="note" data-variant="2"><p data-nal="center">Dear</p><p data-nal="sideways">body</p><p><br></p><p data-nal="deep">end</p></div>'
    + '<div class="note" data-variant="7"><p>a</p><div>b</div></div>'
    + '<div class="center left" data-inset="1" data-keepnext="1" data-next="cont"><p>c</p></div>'
    + '<div class="center"><p>d</p></div>',
  );
  assert.deepEqual(blocks, [
    { type: 'callout', kind: 'tip', title: 'Tip', items: ['one', 'two'], keep: true, nextCont: false },
    { type: 'callout', kind: 'note', title: '', items: ['x'], keep: false, nextCont: false },
    { type: 'callout', kind: 'note', title: 'Only a title', items: [], keep: false, nextCont: false },
    {
      type: 'texts',
      items: [
        { kind: 'me', html: 'hi' }, { kind: 'them', html: 'yo' }, { kind: 'contact', html: 'Ann:' },
        { kind: 'status', html: 'read' }, { kind: 'time', html: '9:41' },
      ],
      keep: false,
      nextCont: false,
    },
    { type: 'note', items: ['Dear', 'body', '<br/>', 'end'], aligns: ['center', '', '', 'deep'], variant: 2, keep: false, nextCont: false },
    { type: 'note', items: ['a', 'b'], aligns: ['', ''], variant: 1, keep: false, nextCont: false },
    { type: 'center', align: 'left', items: ['c'], inset: true, keepNext: true, keep: false, nextCont: true },
    { type: 'center', align: 'center', items: ['d'], inset: false, keepNext: false, keep: false, nextCont: false },
  ]);
  assert.deepEqual(toBlocks('<div class="texts"><p class="me"><br></p></div><blockquote></blockquote><div class="center"></div>'), []);
});

test('editions: a top-level data-include reaches every block made from it', () => {
  const blocks = toBlocks('<p data-include="print, kindle">a</p><p data-include="nothing">b</p>'
    + `<section data-include="ebook"><p>c</p><figure data-include="print"><img src="${PNG}"></figure><h2>d</h2></section>`);
  assert.deepEqual(blocks.map((b) => b.include), ['print,kindle', undefined, 'ebook', 'print', 'ebook']);
});

test('containers, loose content and editor-only marks', () => {
  const blocks = toBlocks('loose <b>text</b><p class="editor-hint">Hint</p><p data-edge=""></p>'
    + '<article><div><p>deep</p></div>tail</article><div>plain div</div><li>stray item</li>'
    + '<p class="picked">picked</p><p><span class="editor-hint">inline hint is text</span></p>');
  assert.deepEqual(blocks, [
    { type: 'p', html: 'loose <strong>text</strong>' },
    { type: 'p', html: 'deep' },
    { type: 'p', html: 'tail' },
    { type: 'p', html: 'plain div' },
    { type: 'p', html: 'stray item' },
    { type: 'p', html: 'picked' },
    { type: 'p', html: 'inline hint is text' },
  ]);
  // Loose text that reads as a break or a blank line is read like a paragraph.
  assert.deepEqual(types(toBlocks('<p>a</p>* * *<p>b</p>')), ['p', 'break', 'p']);
  assert.deepEqual(types(toBlocks('<p>a</p><br><p>b</p>')), ['p', 'p']);
});

test('a pasted document wrapped in one inline element keeps its paragraphs', () => {
  const blocks = toBlocks('<b style="font-weight:normal" id="docs-x"><p>One <b>bold</b></p><ul><li>item</li></ul><p>Two</p></b>');
  assert.deepEqual(types(blocks), ['p', 'list', 'p']);
  assert.equal(blocks[0].html, 'One <strong>bold</strong>');
});

test('review marks are read in the mode asked for', () => {
  const html = '<p>a<del class="tc" data-tc="t1" data-at="1">b</del><span class="cmt" data-cmt="m1">c</span></p>';
  assert.equal(toBlocks(html)[0].html, 'ac');
  assert.equal(toBlocks(html, { marks: 'keep' })[0].html, 'a<del class="tc" data-tc="t1" data-at="1">b</del><span class="cmt" data-cmt="m1">c</span>');
  assert.equal(toBlocks(html, { marks: 'paste', comments: { m1: {} } })[0].html, 'a<span class="cmt" data-cmt="m1">c</span>');
  assert.deepEqual(toBlocks('<ul><li>x<del class="tc" data-tc="t">y</del></li></ul>', { marks: 'keep' })[0].items, ['x<del class="tc" data-tc="t">y</del>']);
});

test('reading is inert: nothing runs, nothing is fetched', () => {
  const before = globalThis.window.__ran;
  const blocks = toBlocks('<p>a<img src="x" onerror="window.__ran=1"><script>window.__ran=2</script></p><iframe src="https://example.com"></iframe>');
  assert.deepEqual(blocks, [{ type: 'p', html: 'a' }]);
  assert.equal(globalThis.window.__ran, before);
});

test('plain text into blocks', () => {
  const text = '\n\nFirst line  with\tspaces\n\nSecond <b>&amp;\n\n\n\nThird\n* * *\nFourth\n\n\n';
  assert.deepEqual(plainTextBlocks(text), [
    { type: 'p', html: 'First line with spaces' },
    { type: 'p', html: 'Second &lt;b&gt;&amp;amp;' },
    { type: 'space' },
    { type: 'p', html: 'Third' },
    { type: 'break' },
    { type: 'p', html: 'Fourth' },
  ]);
  assert.deepEqual(plainTextBlocks('a\r\n\r\n\r\n* * *\r\nb'), [{ type: 'p', html: 'a' }, { type: 'break' }, { type: 'p', html: 'b' }]);
});

// Editor markup holding every block type and every block setting once.
const EVERY_BLOCK = [
  '<p>Plain <em>text</em> with <a href="https://example.com" data-print="address">a link</a>'
    + '<sup class="noteref" data-note="n1"></sup></p>',
  '<p>Code link <a href="https://example.com/q" data-print="qr">Scan</a></p>',
  '<p><br/></p>',
  '<p>after space</p>',
  '<hr/>',
  '<p data-include="print,kindle">print and kindle</p>',
  '<hr class="page-break"/>',
  '<h3 class="subhead">Sub <strong>head</strong></h3>',
  '<blockquote data-keep="1"><p>q1</p><p>q2</p><p class="attribution">Author</p></blockquote>',
  '<blockquote class="verse" data-next="cont"><p>v1</p><p><br/></p><p>v2</p></blockquote>',
  '<ol data-ltype="a" data-cont="1" data-keep="1"><li>one<ul><li>sub</li></ul></li><li><br/><ol><li>x</li></ol></li></ol>',
  '<ul data-include="ebook"><li>b</li></ul>',
  '<table class="qtable" data-header="1" data-next="cont"><tbody><tr><td>h</td><td>i</td></tr><tr><td>a<br/>b</td><td><br/></td></tr></tbody></table>',
  '<pre class="code" data-keep="1">\n\n\nlead &lt;x&gt;\n  indented\n\n</pre>',
  '<pre class="code"><br/></pre>',
  '<div class="callout" data-kind="warning"><p class="callout-title">Careful</p><p>c1</p></div>',
  '<div class="callout" data-kind="plain" data-keep="1"><p class="callout-title">Title only</p><p><br/></p></div>',
  '<div class="texts" data-next="cont"><p class="me">hi</p><p class="them">yo</p><p class="status">read</p></div>',
  '<div class="note" data-variant="3"><p data-nal="right">r</p><p>i</p><p><br/></p><p data-nal="deep">d</p></div>',
  '<div class="center right" data-inset="1" data-keepnext="1" data-include="apple"><p>c</p></div>',
  `<figure class="image" contenteditable="false" data-kind="figure" data-size="1" data-flow="right" data-include="print"><img src="${PNG}" alt="A &quot;quoted&quot; alt"/><figcaption contenteditable="true">Cap</figcaption></figure>`,
  `<figure class="image" contenteditable="false" data-size="4" data-page="1"><img src="${PNG}" alt=""/><figcaption contenteditable="true"></figcaption></figure>`,
  `<figure class="image qr" contenteditable="false" data-kind="qr" data-size="1" data-qr="https://example.com/x"><img src="${PNG}" alt="QR code: example.com/x"/></figure>`,
].join('');

test('every block type reads back the same after writing', () => {
  const first = toBlocks(EVERY_BLOCK);
  assert.deepEqual(types(first), [
    'p', 'p', 'image', 'space', 'p', 'break', 'p', 'pagebreak', 'subhead', 'quote', 'verse', 'list', 'list', 'table',
    'code', 'code', 'callout', 'callout', 'texts', 'note', 'center', 'image', 'image', 'image',
  ]);
  const written = blocksToEditorHTML(first);
  assert.deepEqual(toBlocks(written), first);
  assert.equal(blocksToEditorHTML(toBlocks(written)), written);
  // Canonical markup is written back exactly as it came.
  assert.equal(written, EVERY_BLOCK);
});

test('code blocks keep leading and trailing line breaks through a round trip', () => {
  for (const text of ['', 'x', '\nx', 'x\n', '\n\nx\n\n', '\n', '  a\n\tb']) {
    const html = blockEditorHTML({ type: 'code', text, keep: false, nextCont: false });
    assert.equal(toBlocks(html)[0].text, text, JSON.stringify(text));
  }
});

test('writing: canonical forms, editions and escaping', () => {
  const cases = [
    [{ type: 'space' }, '<p><br/></p>'],
    [{ type: 'callout', kind: 'odd', title: '', items: [] }, '<div class="callout" data-kind="note"><p><br/></p></div>'],
    [{ type: 'p', html: 'x', include: 'print' }, '<p data-include="print">x</p>'],
    [{ type: 'break', include: 'kindle,apple' }, '<hr data-include="kindle,apple"/>'],
    [{ type: 'list', ordered: false, ltype: 'bullet', items: ['a'], subs: [null], include: 'ebook' }, '<ul data-include="ebook"><li>a</li></ul>'],
    [{ type: 'center', align: 'center', items: ['c'], include: 'print' }, '<div class="center" data-include="print"><p>c</p></div>'],
    [{ type: 'p', html: 'x', include: 'evil"><script>' }, '<p>x</p>'],
    [{ type: 'subhead', level: 9, html: 'h' }, '<h6 class="subhead">h</h6>'],
    [{ type: 'code', text: '<b>&</b>' }, '<pre class="code">&lt;b&gt;&amp;&lt;/b&gt;</pre>'],
    [{ type: 'image', src: 'https://example.com/a.png', alt: 'x' }, ''],
    [{ type: 'image', src: PNG, alt: '"><script>', kind: '', size: 0, qr: 'javascript:x' },
      `<figure class="image" contenteditable="false"><img src="${PNG}" alt="&quot;&gt;&lt;script&gt;"/></figure>`],
    [{ type: 'image', src: PNG, alt: '', kind: 'qr', size: 1, include: 'print', qr: 'https://x.example', linkQr: true }, ''],
  ];
  for (const [block, html] of cases) assert.equal(blockEditorHTML(block), html, JSON.stringify(block));
});

test('isEmptyBlock', () => {
  const el = (html) => fragmentRoot(html).firstChild;
  assert.equal(isEmptyBlock(el('<p> \n </p>')), true);
  assert.equal(isEmptyBlock(el('<p><br></p>')), true);
  assert.equal(isEmptyBlock(el(`<p><img src="${PNG}"></p>`)), false);
  assert.equal(isEmptyBlock(el('<p>x</p>')), false);
});

test('loading into the editor: stray line breaks', () => {
  const root = fragmentRoot('<p>one\ntwo\r\n  three</p>\n<ul>\n<li>a\nb</li>\n</ul>\n<pre>keep\nthis</pre><h1>h\n1</h1>'
    + '<table><tbody><tr><td>c\nd</td></tr></tbody></table><figure><figcaption>f\ng</figcaption></figure><p><em>x\ny</em></p>');
  collapseStrayNewlines(root);
  assert.equal(root.innerHTML, '<p>one two three</p><ul><li>a b</li></ul><pre>keep\nthis</pre><h1>h1</h1>'
    + '<table><tbody><tr><td>c d</td></tr></tbody></table><figure><figcaption>f g</figcaption></figure><p><em>x y</em></p>');
});

test('loading into the editor: invisible leading lines', () => {
  const cases = [
    ['<p></p> <div> </div><h2></h2><blockquote><p> </p></blockquote><p>Text</p>', '<p>Text</p>'],
    ['<p></p><p><br></p><p>x</p>', '<p><br></p><p>x</p>'],
    [`<p> </p><p><img src="${PNG}"></p>`, `<p><img src="${PNG}"></p>`],
    ['<div></div><hr><p>x</p>', '<hr><p>x</p>'],
    ['<p></p>', '<p></p>'],
    ['  \n <p></p>  <ul><li></li></ul>', '<ul><li></li></ul>'],
    ['<p></p><span></span>x', '<span></span>x'],
    ['<div><svg></svg></div><p>x</p>', '<div><svg></svg></div><p>x</p>'],
  ];
  for (const [html, expected] of cases) {
    const root = fragmentRoot(html);
    dropInvisibleLeadingLines(root);
    assert.equal(root.innerHTML, expected, html);
  }
});
