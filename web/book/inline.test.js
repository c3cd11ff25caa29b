import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fragmentRoot, inlineHTML } from './inline.js';

const inline = (html, opts) => inlineHTML(fragmentRoot(html), opts);

test('formats from tags, classes and styles come out in their one form', () => {
  const cases = [
    ['<i>a</i>', '<em>a</em>'],
    ['<em>a</em>', '<em>a</em>'],
    ['<span style="font-style: italic">a</span>', '<em>a</em>'],
    ['<b>a</b>', '<strong>a</strong>'],
    ['<span style="font-weight:bold">a</span>', '<strong>a</strong>'],
    ['<span style="font-weight: 600">a</span>', '<strong>a</strong>'],
    ['<span style="font-weight: 900">a</span>', '<strong>a</strong>'],
    ['<span style="font-weight: 500">a</span>', 'a'],
    ['<u>a</u>', '<span class="underline">a</span>'],
    ['<span style="text-decoration: underline dotted">a</span>', '<span class="underline">a</span>'],
    ['<s>a</s>', '<span class="strike">a</span>'],
    ['<strike>a</strike>', '<span class="strike">a</span>'],
    ['<del>a</del>', '<span class="strike">a</span>'],
    ['<span style="text-decoration-line: line-through">a</span>', '<span class="strike">a</span>'],
    ['<span style="font-variant: small-caps">a</span>', '<span class="smallcaps">a</span>'],
    ['<span class="smallcaps">a</span>', '<span class="smallcaps">a</span>'],
    ['<span class="mono x">a</span>', '<span class="mono">a</span>'],
    ['<span class="sans">a</span>', '<span class="sans">a</span>'],
    ['<span class="nohyph">a</span>', '<span class="nohyph">a</span>'],
    ['<sup>2</sup><sub>n</sub>', '<sup>2</sup><sub>n</sub>'],
    ['<font face="x"><span class="other" id="y">a</span></font>', 'a'],
    // A pasted document's wrapper says "not bold" on a bold tag.
    ['<b style="font-weight:normal">a</b>', 'a'],
    ['<i style="font-style: normal">a</i>', 'a'],
  ];
  for (const [html, expected] of cases) assert.equal(inline(html), expected, html);
});

test('several formats on one element nest in the fixed order', () => {
  const html = '<a href="https://example.com"><sup class="nohyph sans mono smallcaps strike underline"'
    + ' style="font-style:italic;font-weight:bold">x</sup></a>';
  assert.equal(inline(html), '<a href="https://example.com"><sup><span class="nohyph"><span class="sans">'
    + '<span class="mono"><span class="smallcaps"><span class="strike"><span class="underline"><strong><em>x'
    + '</em></strong></span></span></span></span></span></span></sup></a>');
});

test('a format already applied outside is not repeated inside', () => {
  assert.equal(inline('<b>a <strong>b <span style="font-weight:700">c</span></strong></b>'), '<strong>a b c</strong>');
  assert.equal(inline('<i>a <b>b</b></i>'), '<em>a <strong>b</strong></em>');
});

test('text is escaped and its white space collapsed', () => {
  assert.equal(inline('a \n\t b &lt;c&gt; &amp; "d" \'e\''), 'a b &lt;c&gt; &amp; "d" \'e\'');
  assert.equal(inline('a&nbsp;&nbsp;b'), 'a&nbsp;&nbsp;b');
  assert.equal(inline('a<br>b<br/>c'), 'a<br/>b<br/>c');
});

test('links: web and mail links, internal and store links; anything else is unwrapped', () => {
  const cases = [
    ['<a href="https://example.com/?a=1&amp;b=2" title="t" class="c">x</a>', '<a href="https://example.com/?a=1&amp;b=2">x</a>'],
    ['<a href=" HTTP://example.com ">x</a>', '<a href="HTTP://example.com">x</a>'],
    ['<a href="mailto:a@example.com">x</a>', '<a href="mailto:a@example.com">x</a>'],
    ['<a href="https://example.com" data-print="address">x</a>', '<a href="https://example.com" data-print="address">x</a>'],
    ['<a href="https://example.com" data-print="qr">x</a>', '<a href="https://example.com" data-print="qr">x</a>'],
    ['<a href="https://example.com" data-print="other">x</a>', '<a href="https://example.com">x</a>'],
    ['<a href="javascript:alert(1)">x</a>', 'x'],
    ['<a href="#top">x</a>', 'x'],
    ['<a href="/relative">x</a>', 'x'],
    ['<a>x</a>', 'x'],
    ['<a class="internal-link" data-target="ab12" href="#ab12">x</a>', '<a class="internal-link" data-target="ab12">x</a>'],
    ['<a class="internal-link">x</a>', 'x'],
    ['<a class="store-link" data-ids="{&quot;kindle&quot;:{&quot;id&quot;:&quot;B0&quot;}}">x</a>', '<a class="store-link" data-ids="{&quot;kindle&quot;:{&quot;id&quot;:&quot;B0&quot;}}">x</a>'],
    ['<a href="https://example.com"></a>', ''],
  ];
  for (const [html, expected] of cases) assert.equal(inline(html), expected, html);
});

test('attribute values are escaped when written', () => {
  const root = fragmentRoot('');
  const a = root.ownerDocument.createElement('a');
  a.className = 'internal-link';
  a.setAttribute('data-target', 'x" onclick="alert(1)');
  a.textContent = 'y';
  root.append(a);
  const out = fragmentRoot(inlineHTML(root)).querySelector('a');
  assert.equal(out.getAttribute('data-target'), 'x" onclick="alert(1)');
  assert.equal(out.hasAttribute('onclick'), false);
});

test('note markers are written empty; pictures, scripts and styles are dropped', () => {
  assert.equal(inline('a<sup class="noteref" data-note="n1">3</sup>'), 'a<sup class="noteref" data-note="n1"></sup>');
  assert.equal(inline('<sup class="noteref">3</sup>'), '<sup>3</sup>');
  assert.equal(inline('a<img src="data:image/png;base64,AA"><script>x()</script><style>p{}</style><svg><text>s</text></svg>b'), 'ab');
  assert.equal(inline('<em><img src="x"></em>'), '');
});

test('review marks in the three reading modes', () => {
  const html = 'a<del class="tc" data-tc="t1" data-at="5">b</del><ins class="tc" data-tc="t2" data-at="6">c</ins>'
    + '<span class="cmt" data-cmt="m1">d</span><span class="cmt" data-cmt="m2">e</span><del>f</del>';
  assert.equal(inline(html), 'acde<span class="strike">f</span>');
  assert.equal(inline(html, { marks: 'keep' }),
    'a<del class="tc" data-tc="t1" data-at="5">b</del><ins class="tc" data-tc="t2" data-at="6">c</ins>'
    + '<span class="cmt" data-cmt="m1">d</span><span class="cmt" data-cmt="m2">e</span><span class="strike">f</span>');
  assert.equal(inline(html, { marks: 'paste', comments: { m2: { text: 'x' } } }),
    'acd<span class="cmt" data-cmt="m2">e</span><span class="strike">f</span>');
  assert.equal(inline('<span class="cmt" data-cmt="toString">x</span>', { marks: 'paste', comments: {} }), 'x');
});

test('long data values parse as written, without the parser reading them', () => {
  const data = `data:image/png;base64,${'QUJD'.repeat(400)}`;
  const short = 'data:image/png;base64,QUJD';
  const cases = [
    // How the parser is given the text: 'short' without the data, 'again'
    // without it and then as written, 'whole' as written.
    ['a picture', `<p>a<img src="${data}" alt="x">b</p>`, 'short'],
    ['two, and a link', `<img src="${data}"><a href="${data}1">l</a><img src="${data}">`, 'short'],
    ['copied by the parser', `<b><a href="${data}">x<p>y</a>z</b>`, 'short'],
    ['a short value', `<img src="${short}">`, 'whole'],
    ['a value with a character reference', `<img alt="${data}&amp;x">`, 'whole'],
    ['a single-quoted value', `<img src='${data}'>`, 'whole'],
    ['the stand-in typed by the author', `<p>\uE000data\uE000</p><img src="${data}">`, 'whole'],
    ['the same words in text', `<p>x src="${data}" y</p>`, 'again'],
    ['in a comment', `<!-- <img src="${data}"> --><p>z</p>`, 'again'],
    ['a second value of one attribute', `<img src="a" src="${data}">`, 'again'],
    ['inside a template', `<template><img src="${data}"></template>`, 'again'],
  ];
  const proto = Object.getPrototypeOf(Object.getPrototypeOf(document.createElement('div')));
  const owner = [proto, Object.getPrototypeOf(proto)].find((p) => Object.getOwnPropertyDescriptor(p, 'innerHTML'));
  const setter = Object.getOwnPropertyDescriptor(owner, 'innerHTML');
  for (const [name, html, how] of cases) {
    const plain = document.createElement('div');
    plain.innerHTML = html;
    const seen = [];
    Object.defineProperty(owner, 'innerHTML', { ...setter, set(v) { seen.push(String(v).length); setter.set.call(this, v); } });
    let root;
    try {
      root = fragmentRoot(html);
    } finally {
      Object.defineProperty(owner, 'innerHTML', setter);
    }
    assert.equal(root.innerHTML, plain.innerHTML, name);
    const given = seen.map((n) => (n === html.length ? 'whole' : n < html.length - 1000 ? 'short' : '?'));
    assert.deepEqual(given, { short: ['short'], again: ['short', 'whole'], whole: ['whole'] }[how], name);
  }
});
