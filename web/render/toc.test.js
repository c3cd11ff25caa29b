import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tocHTML } from './toc.js';
import { renderContext } from './context.js';
import { DEFAULT_STYLE } from './style-seam.js';

const href = (el) => `${el.id}.xhtml`;

function toc(elements, { options = {}, style = {}, tocFields = {}, fields = {} } = {}) {
  const book = {
    title: 'B', language: 'en', ...fields,
    elements: [{ id: 'toc', type: 'toc', title: '{contents}', html: '', tocOptions: { chaptersInParts: true, ...options }, ...tocFields }, ...elements],
  };
  const ctx = renderContext({ book, style: { ...DEFAULT_STYLE, ...style } });
  return tocHTML(book.elements[0], ctx, href);
}
const list = (html) => html.replace(/^.*<nav class="toc">/, '').replace(/<\/nav>$/, '');

const el = (id, type, title = '', extra = {}) => ({ id, type, title, html: '<p>x</p>', ...extra });

test('entries nest under parts; untitled chapters show their chapter name', () => {
  const html = toc([
    el('fw', 'foreword', 'Foreword'),
    el('p1', 'part', 'One'),
    el('c1', 'chapter', ''),
    el('c2', 'chapter', 'Named'),
    el('p2', 'part', ''),
    el('p3', 'part', 'Three'),
    el('c3', 'chapter', 'Late', { subtitle: 'sub' }),
    el('c4', 'chapter', 'Print only', { includeIn: 'print' }),
    el('ep', 'epilogue', 'Epilogue'),
    el('ak', 'acknowledgments', 'Thanks', { toc: false }),
    el('de', 'dedication', 'Not listed'),
  ]);
  assert.equal(html,
    '<header class="chapter-head toc-head own-size-small own-space-less"><h1 class="chapter-title">Contents</h1></header><nav class="toc"><ol>'
    + '<li class="toc-foreword"><a href="fw.xhtml">Foreword</a></li>'
    + '<li class="toc-part"><a href="p1.xhtml">One</a><ol>'
    + '<li class="toc-chapter toc-nested"><a href="c1.xhtml">Chapter 1</a></li>'
    + '<li class="toc-chapter toc-nested"><span class="toc-num">2.</span> <a href="c2.xhtml">Named</a></li></ol></li>'
    + '<li class="toc-part"><a href="p2.xhtml">Part Two</a></li>'
    + '<li class="toc-part"><a href="p3.xhtml">Three</a><ol><li class="toc-chapter toc-nested"><span class="toc-num">3.</span> <a href="c3.xhtml">Late</a></li></ol></li>'
    + '<li class="toc-epilogue"><a href="ep.xhtml">Epilogue</a></li>'
    + '</ol></nav>');
});

test('contents options: chapters in parts, volumes, numbers, subtitles and authors', () => {
  const elements = [
    el('v1', 'volume', 'Vol', { author: 'Ann' }),
    el('p1', 'part', 'One', { vol: 'v1' }),
    el('c1', 'chapter', 'A', { vol: 'v1', subtitle: 'Sub <a>', author: 'Guest' }),
    el('c2', 'chapter', 'B', { vol: 'v1' }),
    el('ep', 'epilogue', 'Epilogue'),
  ];
  assert.equal(list(toc(elements, { options: { subtitles: true } })), '<ol><li class="toc-volume"><a href="v1.xhtml">Vol</a><span class="toc-author">Ann</span><ol>'
    + '<li class="toc-part"><a href="p1.xhtml">One</a><ol><li class="toc-chapter toc-nested"><span class="toc-num">1.</span> <a href="c1.xhtml">A</a>'
    + '<span class="toc-subtitle">Sub &lt;a&gt;</span><span class="toc-author">Guest</span></li>'
    + '<li class="toc-chapter toc-nested"><span class="toc-num">2.</span> <a href="c2.xhtml">B</a></li></ol></li></ol></li>'
    + '<li class="toc-epilogue"><a href="ep.xhtml">Epilogue</a></li></ol>');
  assert.equal(list(toc(elements, { options: { chaptersInParts: false }, style: { toc: { numbers: 'plain' } } })),
    '<ol><li class="toc-volume"><a href="v1.xhtml">Vol</a><span class="toc-author">Ann</span><ol>'
    + '<li class="toc-part"><a href="p1.xhtml">One</a></li></ol></li><li class="toc-epilogue"><a href="ep.xhtml">Epilogue</a></li></ol>');
  assert.equal(list(toc(elements, { options: { chaptersInVolumes: false }, style: { toc: { numbers: 'none' } } })),
    '<ol><li class="toc-volume"><a href="v1.xhtml">Vol</a><span class="toc-author">Ann</span></li><li class="toc-epilogue"><a href="ep.xhtml">Epilogue</a></li></ol>');
});

test('the number before a titled chapter', () => {
  const entry = (numbers) => list(toc([el('c1', 'chapter', 'A')], { style: { toc: { numbers } } }));
  assert.equal(entry('dot'), '<ol><li class="toc-chapter"><span class="toc-num">1.</span> <a href="c1.xhtml">A</a></li></ol>');
  assert.equal(entry(undefined), '<ol><li class="toc-chapter"><span class="toc-num">1.</span> <a href="c1.xhtml">A</a></li></ol>');
  assert.equal(entry('plain'), '<ol><li class="toc-chapter"><span class="toc-num">1</span> <a href="c1.xhtml">A</a></li></ol>');
  assert.equal(entry('none'), '<ol><li class="toc-chapter"><a href="c1.xhtml">A</a></li></ol>');
});

test('subheads in the contents', () => {
  const html = '<h2>First &amp; <a href="https://x.example">linked</a></h2><p>t</p><h3>Second</h3><h4>Third</h4><h2 data-include="print">Print</h2><h2>Last<sup class="noteref" data-note="n"></sup></h2>';
  const out = list(toc([el('c1', 'chapter', 'A', { html })], { options: { subheads: true, subheadLevels: 2 } }));
  assert.equal(out, '<ol><li class="toc-chapter"><span class="toc-num">1.</span> <a href="c1.xhtml">A</a><ol>'
    + '<li class="toc-subhead level-1"><a href="c1.xhtml#c1-sh1">First &amp; linked</a></li>'
    + '<li class="toc-subhead level-2"><a href="c1.xhtml#c1-sh2">Second</a></li>'
    + '<li class="toc-subhead level-1"><a href="c1.xhtml#c1-sh4">Last</a></li></ol></li></ol>');
});

test('the contents heading', () => {
  assert.match(toc([], { tocFields: { title: 'What’s <in>' } }), /^<header class="chapter-head toc-head own-size-small own-space-less"><h1 class="chapter-title">What’s &lt;in&gt;<\/h1><\/header>/);
  assert.match(toc([], { fields: { language: 'de' } }), /<h1 class="chapter-title">Inhalt<\/h1>/);
  assert.equal(toc([], { tocFields: { showHeading: false } }), '<nav class="toc"><ol></ol></nav>');
  assert.match(toc([], { tocFields: { headOwn: { align: 'left' } } }), /^<header class="chapter-head toc-head own-align-left">/);
});
