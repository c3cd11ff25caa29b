import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { cleanStoreIds, cssAsRead, safeHTML } from './sanitize.js';

const XMLNS = 'xmlns="http://www.w3.org/2000/svg"';
const svgURL = (svg) => 'data:image/svg+xml;base64,' + Buffer.from(svg).toString('base64');

// Parses sanitised output to inspect what survived.
function parse(html) {
  const div = new DOMParser().parseFromString('<!doctype html><body></body>', 'text/html').createElement('div');
  div.innerHTML = html;
  return div;
}

// The content of an SVG data URL, base64 or percent-encoded.
function svgContent(src) {
  const [head, data] = [src.slice(0, src.indexOf(',')), src.slice(src.indexOf(',') + 1)];
  return /;base64$/i.test(head) ? Buffer.from(data, 'base64').toString() : decodeURIComponent(data);
}

// Written independently of the sanitiser: CSS escapes decoded, comments dropped.
const cssRead = (css) => css.replace(/\/\*[\s\S]*?\*\//g, '')
  .replace(/\\([0-9a-f]{1,6})\s?/gi, (all, hex) => String.fromCodePoint(parseInt(hex, 16) || 0xfffd))
  .replace(/\\([^\n])/g, '$1');
const LOADING_STYLE = /url\s*\(|@import|expression\s*\(|image-set|-moz-binding|behavior\s*:/i;

// A picture drawn from SVG holds nothing that runs or loads from outside.
function assertHarmlessSvg(svg, label) {
  assert.doesNotMatch(svg, /<script|<foreignObject|\son\w+\s*=|javascript:/i, `${label}: SVG content ${svg}`);
  for (const m of svg.matchAll(/\s(?:xlink:)?href\s*=\s*["']([^"']*)/gi)) assert.match(m[1].trim(), /^#/, `${label}: SVG reference ${m[1]}`);
  for (const m of svg.matchAll(/\sstyle\s*=\s*"([^"]*)"|<style[^>]*>([\s\S]*?)<\/style>/gi)) {
    assert.doesNotMatch(cssRead(m[1] ?? m[2]).replace(/url\(\s*['"]?\s*#[^)]*\)/gi, ''), LOADING_STYLE, `${label}: SVG style ${m[0]}`);
  }
}

// Harmless means: nothing that runs, nothing that loads from outside, no
// link that executes or opens a document of its own.
function assertHarmless(html, label) {
  const root = parse(html);
  assert.equal(root.querySelector('script, style, iframe, object, embed, svg, math, form, input, button, textarea, template, video, audio, source, picture'), null, `${label}: dangerous element left: ${html}`);
  for (const el of root.querySelectorAll('*')) {
    for (const { name, value } of el.attributes) {
      assert.ok(!name.startsWith('on'), `${label}: event handler ${name}`);
      assert.ok(!['srcset', 'action', 'formaction', 'ping', 'background', 'poster', 'target', 'usemap'].includes(name), `${label}: ${name} left`);
      if (name === 'href' || name === 'xlink:href') assert.match(value.trim(), /^(?:https?:|mailto:|#)/i, `${label}: href ${value}`);
      if (name === 'src') assert.match(value, /^data:image\/(?:png|jpe?g|gif|webp|bmp|avif|svg\+xml)[;,]/i, `${label}: src ${value}`);
      if (name === 'src' && /^data:image\/svg\+xml/i.test(value)) assertHarmlessSvg(svgContent(value), label);
      if (name === 'style') assert.doesNotMatch(cssRead(value), LOADING_STYLE, `${label}: style ${value}`);
      if (name.startsWith('data-') && name !== 'data-ids') assert.doesNotMatch(value, /[<>'"`;{}()\\]/, `${label}: ${name}`);
    }
  }
}

const ATTACKS = [
  ['script element', '<p>a<script>alert(1)</script></p>'],
  ['script in attribute-less wrapper', '<div><script src="https://evil.example/x.js"></script></div>'],
  ['event handler', '<p onclick="alert(1)" onmouseover="alert(2)">a</p>'],
  ['image error handler', '<img src="data:image/png;base64,AAAA" onerror="alert(1)">'],
  ['javascript link', '<a href="javascript:alert(1)">x</a>'],
  ['javascript link with spaces and case', '<a href="  JaVaScRiPt:alert(1)">x</a>'],
  ['javascript link with entity', '<a href="java&#x09;script:alert(1)">x</a>'],
  ['data html link', '<a href="data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;">x</a>'],
  ['data html base64 link', '<a href="data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==">x</a>'],
  ['vbscript link', '<a href="vbscript:msgbox(1)">x</a>'],
  ['svg with script', '<svg><script>alert(1)</script><circle onload="alert(1)"/></svg>'],
  ['svg link', '<svg><a xlink:href="javascript:alert(1)"><text>x</text></a></svg>'],
  ['svg picture as data URL with markup', '<img src="data:image/svg+xml,<svg onload=alert(1)>">'],
  ['remote picture', '<img src="https://evil.example/track.png">'],
  ['relative picture', '<img src="/etc/passwd">'],
  ['data URL of html as picture', '<img src="data:text/html;base64,AAAA">'],
  ['srcset', '<img src="data:image/png;base64,AAAA" srcset="https://evil.example/a.png 2x">'],
  ['style url', '<p style="background: url(https://evil.example/x.png)">a</p>'],
  ['style url with space and case', '<p style="background:URL (x.png)">a</p>'],
  ['style import', '<p style="@import \'x.css\'">a</p>'],
  ['style expression', '<p style="width: expression (alert(1))">a</p>'],
  ['style image-set', '<p style="background-image: image-set(\'x.png\' 1x)">a</p>'],
  ['style binding', '<p style="-moz-binding: x">a</p>'],
  ['style behavior', '<p style="behavior : url(x.htc)">a</p>'],
  ['style element', '<style>body{background:url(x)}</style><p>a</p>'],
  ['style url with a hex escape', '<p style="background: u\\72l(https://evil.example/x.png)">a</p>'],
  ['style url with an escaped letter', '<p style="background: u\\rl(https://evil.example/x.png)">a</p>'],
  ['style url with an escape ended by a space', '<p style="background: \\75 rl(https://evil.example/x.png)">a</p>'],
  ['style url with a six-digit escape', '<p style="background: \\000075rl(https://evil.example/x.png)">a</p>'],
  ['style import escaped', '<p style="@\\69mport \'x.css\'">a</p>'],
  ['style url around a comment', '<p style="background: ur/**/l(x.png)">a</p>'],
  ['SVG picture in the text with a script', `<img src="${svgURL(`<svg ${XMLNS} onload="alert(1)"><script>alert(2)</script><rect width="1" height="1"/></svg>`)}">`],
  ['SVG picture in the text loading from outside', `<p><img src="${svgURL(`<svg ${XMLNS} xmlns:xlink="http://www.w3.org/1999/xlink"><image href="https://evil.example/t.png"/><image xlink:href="https://evil.example/u.png"/></svg>`)}"></p>`],
  ['SVG picture in the text with foreign content and a link', `<figure class="image"><img src="${svgURL(`<svg ${XMLNS}><foreignObject><p>x</p></foreignObject><a href="javascript:alert(1)"><path d="M0 0h1"/></a></svg>`)}"></figure>`],
  ['SVG picture in the text, percent-encoded, with a script', `<img src="data:image/svg+xml,${encodeURIComponent(`<svg ${XMLNS}><script>alert(1)</script></svg>`)}">`],
  ['SVG picture in the text with an escaped url in its style', `<img src="${svgURL(`<svg ${XMLNS}><rect style="fill: u\\72l(https://evil.example/t)"/><style>rect{fill:\\75 rl(https://evil.example/s)}</style></svg>`)}">`],
  ['form', '<form action="https://evil.example"><input name="a"><button formaction="https://evil.example">go</button></form>'],
  ['iframe', '<iframe src="https://evil.example"></iframe>'],
  ['object and embed', '<object data="x.swf"></object><embed src="x.swf">'],
  ['media', '<video poster="https://evil.example/p.png"><source src="x.mp4"><track src="x.vtt"></video><audio src="x.mp3"></audio>'],
  ['picture element', '<picture><source srcset="https://evil.example/a.png"><img src="data:image/png;base64,AAAA"></picture>'],
  ['template', '<template><img src=x onerror=alert(1)></template>'],
  ['link target and ping', '<a href="https://example.com" target="_blank" ping="https://evil.example">x</a>'],
  ['table background', '<table background="https://evil.example/x.png"><tr><td>a</td></tr></table>'],
  ['data attribute breakout', '<p data-note="x&quot; onclick=&quot;alert(1)">a</p>'],
  ['data attribute with script string', "<p data-target=\"');alert(1);('\">a</p>"],
  ['broken data-ids JSON', '<a class="store-link" data-ids="{not json">x</a>'],
  ['meta refresh', '<meta http-equiv="refresh" content="0;url=javascript:alert(1)">'],
  ['base element', '<base href="javascript:alert(1)//">'],
  ['mathml', '<math><mtext><img src=x onerror=alert(1)></mtext></math>'],
  ['nested attribute breakout', '<p title="</p><img src=x onerror=alert(1)>">a</p>'],
];

test('every attack comes out harmless', () => {
  for (const [label, attack] of ATTACKS) assertHarmless(safeHTML(attack), label);
});

test('a script link loses its href and a picture-loading style is removed', () => {
  const root = parse(safeHTML('<a href="javascript:alert(1)">x</a><p style="background:url(x.png)">y</p>'));
  assert.equal(root.querySelector('a').hasAttribute('href'), false);
  assert.equal(root.querySelector('a').textContent, 'x');
  assert.equal(root.querySelector('p').hasAttribute('style'), false);
  assert.equal(root.querySelector('p').textContent, 'y');
});

test('book markup survives sanitising', () => {
  const html = '<p class="x" style="color: red">A <em>b</em> <a href="https://example.com" data-print="qr">c</a>'
    + ' <a href="MAILTO:a@example.com">m</a> <a href="#note">n</a> <sup class="noteref" data-note="n1"></sup>'
    + ' <del class="tc" data-tc="t1" data-at="1700000000000">d</del></p>'
    + '<figure class="image" contenteditable="false" data-kind="photo" data-size="2">'
    + '<img src="data:image/jpeg;charset=utf-8;base64,/9j/4AAQ+/=" alt="A"><figcaption contenteditable="true" spellcheck="false">c</figcaption></figure>'
    + '<table><tbody><tr><td colspan="2" rowspan="1">t</td></tr></tbody></table>';
  const root = parse(safeHTML(html));
  assert.equal(root.querySelector('p').getAttribute('style'), 'color: red');
  assert.deepEqual([...root.querySelectorAll('a')].map((a) => a.getAttribute('href')), ['https://example.com', 'MAILTO:a@example.com', '#note']);
  assert.equal(root.querySelector('a').getAttribute('data-print'), 'qr');
  assert.equal(root.querySelector('sup').getAttribute('data-note'), 'n1');
  assert.equal(root.querySelector('del').getAttribute('data-at'), '1700000000000');
  assert.equal(root.querySelector('figure').getAttribute('contenteditable'), 'false');
  assert.equal(root.querySelector('img').getAttribute('src'), 'data:image/jpeg;charset=utf-8;base64,/9j/4AAQ+/=');
  assert.equal(root.querySelector('figcaption').getAttribute('spellcheck'), 'false');
  assert.equal(root.querySelector('td').getAttribute('colspan'), '2');
  assert.equal(root.querySelector('td').getAttribute('rowspan'), '1');
});

test('picture sources: only image data URLs whose data cannot end the value', () => {
  const cases = [
    ['data:image/png;base64,iVBORw0KGgo=', true],
    ['data:IMAGE/JPG;base64,AAAA', true],
    ['data:image/gif,AAAA', true],
    ['data:image/webp;base64,AAAA', true],
    ['data:image/bmp;base64,AAAA', true],
    ['data:image/avif;base64,AAAA', true],
    [svgURL(`<svg ${XMLNS}/>`), true],
    [`data:image/svg+xml;utf8,${encodeURIComponent(`<svg ${XMLNS}/>`)}`, true],
    ['data:image/svg+xml;base64,PHN2Zz4=', false],
    ['data:image/svg+xml;utf8,%3Chtml%3E', false],
    ['data:image/tiff;base64,AAAA', false],
    ['data:image/png;base64,AA AA', false],
    ['data:image/png;base64,AA`AA', false],
    ['data:image/png;base64,AA\\AA', false],
    ["data:image/png;base64,AA'AA", false],
    ['data:image/svg+xml,<svg>', false],
    ['https://example.com/a.png', false],
  ];
  for (const [src, kept] of cases) {
    const img = parse(safeHTML(`<img src="${src.replace(/"/g, '&quot;').replace(/</g, '&lt;')}">`)).querySelector('img');
    assert.equal(img.hasAttribute('src'), kept, src);
  }
});

test('an SVG picture in the text is cleaned, not dropped: its drawing stays, and a clean one is kept as it is', () => {
  const clean = svgURL(`<svg ${XMLNS} width="2" height="2"><rect width="2" height="2" fill="#123"/></svg>`);
  assert.equal(parse(safeHTML(`<img src="${clean}" alt="a">`)).querySelector('img').getAttribute('src'), clean);
  const dirty = svgURL(`<svg ${XMLNS}><script>alert(1)</script><image href="https://evil.example/t.png"/><circle r="1" style="fill:u\\72l(https://evil.example/c)"/><rect width="3" height="3"/></svg>`);
  const src = parse(safeHTML(`<figure class="image"><img src="${dirty}" alt="a"></figure>`)).querySelector('img').getAttribute('src');
  assert.match(src, /^data:image\/svg\+xml;base64,/);
  assert.equal(svgContent(src), `<svg ${XMLNS}><image/><circle r="1"/><rect width="3" height="3"/></svg>`);
});

test('CSS as the style engine reads it', () => {
  const cases = [
    ['u\\72l(x)', 'url(x)'], ['u\\rl(x)', 'url(x)'], ['\\75 rl(x)', 'url(x)'], ['\\000075rl(x)', 'url(x)'],
    ['\\55\\52\\4c (x)', 'URL(x)'], ['a/* c */b', 'ab'], ['\\0 x', '\ufffdx'], ['\\110000', '\ufffd'], ['\\d800', '\ufffd'],
    ['color: red', 'color: red'], ['font-family: "A\\ B"', 'font-family: "A B"'],
  ];
  for (const [css, read] of cases) assert.equal(cssAsRead(css), read, css);
  // Ordinary styles with escapes that load nothing stay.
  assert.equal(parse(safeHTML('<p style="content: \'\\2014\'">a</p>')).querySelector('p').getAttribute('style'), "content: '\\2014'");
});

test('links keep only web, mail and in-page addresses', () => {
  const cases = [
    ['https://example.com', true], ['http://example.com', true], [' HTTPS://example.com ', true],
    ['mailto:a@example.com', true], ['#note-1', true],
    ['/relative/page', false], ['page.html', false], ['tel:+100', false], ['ftp://example.com', false],
    ['sms:100', false], ['//evil.example/x', false], ['javascript:alert(1)', false],
  ];
  for (const [href, kept] of cases) {
    const a = parse(safeHTML(`<a href="${href}">x</a>`)).querySelector('a');
    assert.equal(a.hasAttribute('href'), kept, href);
  }
});

test('data-ids is rebuilt from its safe parts only', () => {
  const cases = [
    ['{"kindle":{"id":"B00X","aa":"tag=x-20"}}', { kindle: { id: 'B00X', aa: 'tag=x-20' } }],
    ['{"apple":{"custom":"https://books.example/b/1"}}', { apple: { custom: 'https://books.example/b/1' } }],
    ['{"apple":{"custom":"javascript:alert(1)"}}', { apple: {} }],
    ['{"apple":{"custom":"https://x.example/a b"}}', { apple: {} }],
    ['{"apple":{"custom":"https://x.example/\\"onload"}}', { apple: {} }],
    ['{"kobo":{"id":"it\'s \\"a\\" <b>(x);{y}\\\\`z`"}}', { kobo: { id: 'it’s ”a” bxyz' } }],
    ['{"__proto__":{"id":"1"},"constructor":{"id":"2"},"prototype":{"id":"3"},"nook":{"id":"4"}}', { nook: { id: '4' } }],
    ['{"a<b":{"id":"1"},"a\\"b":{"id":"1"},"a;b":{"id":"1"},"a(b":{"id":"1"}}', {}],
    ['{"kindle":"B00X","nook":null,"kobo":["x"],"google":{"id":"g"}}', { google: { id: 'g' } }],
    ['{"google":{"id":5,"x":{"y":1},"bad(":"v","__proto__":"p"}}', { google: {} }],
    ['[1,2]', {}],
    ['"text"', {}],
    ['null', {}],
    ['{not json', {}],
    ['', {}],
  ];
  for (const [input, expected] of cases) {
    const rebuilt = cleanStoreIds(input);
    assert.deepEqual(JSON.parse(rebuilt), expected, input);
    const a = parse(safeHTML(`<a class="store-link" data-ids="${input.replace(/&/g, '&amp;').replace(/"/g, '&quot;')}">x</a>`)).querySelector('a');
    assert.equal(a.getAttribute('data-ids'), rebuilt, `attribute for ${input}`);
  }
});

test('empty and non-string input gives the empty string', () => {
  for (const input of ['', null, undefined, 42, {}, ['<p>a</p>']]) assert.equal(safeHTML(input), '');
});

test('without a working sanitiser nothing is let through', () => {
  // A fresh node without the DOM globals: the sanitiser cannot run there.
  const moduleUrl = new URL('./sanitize.js', import.meta.url).href;
  const script = `import(${JSON.stringify(moduleUrl)}).then(({ safeHTML }) => {
    try { process.stdout.write('returned ' + safeHTML('<p onclick="x()">a</p>')); }
    catch (e) { process.stdout.write('threw ' + e.message); }
  });`;
  const out = execFileSync(process.execPath, ['--input-type=module', '-e', script], {
    cwd: fileURLToPath(new URL('.', import.meta.url)),
    encoding: 'utf8',
  });
  assert.equal(out, 'threw The safety check didn’t load, so this content can’t be opened.');
});
