import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { toEpub2CSS, toEpub2Page } from './epub2.js';
import { xhtml } from './page.js';
import { parseXML, XHTML_NS } from './xml.js';

const BODY = [
  '<section class="element element-chapter" epub:type="chapter" role="doc-chapter" id="4abc" data-x="1" aria-label="x">',
  '<p>Text<sup class="noteref-wrap"><a class="noteref" epub:type="noteref" role="doc-noteref" id="nref-n1" href="#note-n1">1</a></sup>',
  ' and <a href="005-chapter.xhtml#9target">a link</a> and <a href="#_ok">another</a>, <u>under</u>, <s>struck</s><wbr/>.</p>',
  '<ol class="list l-num" start="4" type="1" reversed="reversed"><li value="4">Four</li></ol>',
  '<figure class="inline-image size-4"><img src="images/img-1.png" alt=""/><figcaption class="caption">Cap</figcaption></figure>',
  '<aside class="footnote" id="note-n1" epub:type="footnote" hidden="hidden"><p>Note &lt;section epub:type="x"&gt; stays text</p></aside>',
  '</section>',
].join('');

test('an EPUB 2 page has no EPUB 3 markup, and keeps what the text says', () => {
  const page = toEpub2Page(xhtml('Chapter', BODY, 'de'));
  assert.match(page, /^<\?xml version="1\.0" encoding="UTF-8"\?>\n<!DOCTYPE html PUBLIC "-\/\/W3C\/\/DTD XHTML 1\.1\/\/EN" "http:\/\/www\.w3\.org\/TR\/xhtml11\/DTD\/xhtml11\.dtd">\n<html/);
  const doc = parseXML(page);
  const attributes = [...doc.getElementsByTagName('*')].flatMap((el) => [...el.attributes].map((a) => a.name));
  for (const name of attributes) assert.doesNotMatch(name, /^(?:epub:|xmlns:|aria-|data-|role$|hidden$|lang$|start$|value$|reversed$|charset$)/);
  assert.equal(doc.documentElement.getAttribute('xml:lang'), 'de');
  assert.equal(doc.getElementsByTagNameNS(XHTML_NS, 'wbr').length, 0);
  const body = doc.getElementsByTagNameNS(XHTML_NS, 'body')[0];
  for (const name of ['section', 'figure', 'figcaption', 'aside', 'u', 's']) {
    assert.equal(doc.getElementsByTagNameNS(XHTML_NS, name).length, 0, name);
  }
  const classes = [...body.getElementsByTagNameNS(XHTML_NS, '*')].map((el) => `${el.localName}.${el.getAttribute('class') || ''}`);
  assert.ok(classes.includes('div.section element element-chapter'));
  assert.ok(classes.includes('div.figure inline-image size-4'));
  assert.ok(classes.includes('div.figcaption caption'));
  assert.ok(classes.includes('span.u'));
  assert.ok(classes.includes('span.s'));
  assert.equal(doc.getElementsByTagNameNS(XHTML_NS, 'ol')[0].getAttribute('type'), null);
  const ids = [...body.getElementsByTagNameNS(XHTML_NS, '*')].map((el) => el.getAttribute('id')).filter(Boolean);
  assert.deepEqual(ids, ['q4abc', 'nref-n1', 'note-n1']);
  const links = [...doc.getElementsByTagNameNS(XHTML_NS, 'a')].map((a) => a.getAttribute('href'));
  assert.deepEqual(links, ['#note-n1', '005-chapter.xhtml#q9target', '#_ok']);
  const meta = doc.getElementsByTagNameNS(XHTML_NS, 'meta')[0];
  assert.equal(meta.getAttribute('http-equiv'), 'Content-Type');
  assert.equal(meta.getAttribute('content'), 'application/xhtml+xml; charset=utf-8');
  assert.match(body.textContent, /Note <section epub:type="x"> stays text/);
});

test('the EPUB 2 stylesheet selects the classes pages got, and only element names standing alone', () => {
  const css = [
    'figure.inline-image{margin:1em auto}',
    '.text:first-child > figure.own-page:first-child,section p{page-break-before:auto}',
    'nav.toc ol, aside{margin:0}',
    '.figure-like, .u-not, #figure, [data-x="figure"], p:not(figure){color:red}',
    '@media (max-width: 420px){figcaption.caption{font-size:1em}}',
    "blockquote.quote::before{content:'figure { section'}",
    '/* figure in a comment */',
    "@font-face{font-family:'Section';src:url(\"../fonts/section-regular.ttf\")}",
  ].join('\n');
  const out = toEpub2CSS(css);
  assert.match(out, /^\.figure\.inline-image\{margin:1em auto\}/);
  assert.match(out, /\.text:first-child > \.figure\.own-page:first-child,\.section p\{/);
  assert.match(out, /\.nav\.toc ol, \.aside\{margin:0\}/);
  assert.match(out, /\.figure-like, \.u-not, #figure, \[data-x="figure"\], p:not\(\.figure\)\{color:red\}/);
  assert.match(out, /@media \(max-width: 420px\)\{\.figcaption\.caption\{font-size:1em\}\}/);
  assert.match(out, /content:'figure \{ section'\}/);
  assert.match(out, /\/\* figure in a comment \*\//);
  assert.match(out, /font-family:'Section';src:url\("\.\.\/fonts\/section-regular\.ttf"\)\}/);
  assert.match(out, /\n\.u\{text-decoration:underline\}\n\.s\{text-decoration:line-through\}$/);
});
