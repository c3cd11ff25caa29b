import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { elementHTML, titlePageHTML } from './element.js';
import { renderContext } from './context.js';
import { DEFAULT_STYLE } from './style-seam.js';

const PNG = 'data:image/png;base64,AAAA';
const href = (el) => `${el.id}.xhtml`;

function render(elements, i, { book: fields = {}, ...options } = {}) {
  const book = { title: 'Harbour', author: 'Ann', language: 'en', opts: {}, ...fields, elements };
  const ctx = renderContext({ book, style: { ...DEFAULT_STYLE, opener: 'none' }, ...options });
  return elementHTML(book.elements[i], i, ctx.numbers[i], ctx, href);
}
const titlePage = (fields, options = {}) => titlePageHTML(renderContext({ book: { title: 'Harbour', language: 'en', elements: [], ...fields }, style: DEFAULT_STYLE, ...options }));

test('the title page', () => {
  assert.equal(titlePage({
    subtitle: 'A Novel', author: 'Ann Lee',
    contributors: [{ name: 'Bo', role: 'aut' }, { name: 'Cy', role: 'edt' }, { name: ' ', role: 'ill' }, { name: 'Di', role: 'trl' }],
    seriesName: 'Coast', seriesNumber: '2', publisher: 'P & Q', publisherLink: 'https://pq.example/?a=1&b=2',
    titleLogo: { src: PNG, place: 'top', size: 'small' },
  }), '<div class="title-page"><div class="tp-logo tp-logo-top tp-logo-small"><img src="data:image/png;base64,AAAA" alt=""/></div>'
    + '<h1>Harbour</h1><p class="subtitle">A Novel</p><p class="series">Coast<br/><span class="series-number">Book 2</span></p>'
    + '<p class="author">Ann Lee &amp; Bo</p><p class="contributor">Edited by Cy</p><p class="contributor">Translated by Di</p>'
    + '<p class="publisher"><a href="https://pq.example/?a=1&amp;b=2">P &amp; Q</a></p></div>');
  // the series line shows what the book asks for
  assert.match(titlePage({ seriesName: 'Coast', seriesNumber: '2', seriesNameOnTitle: false }), /<p class="series"><span class="series-number">Book 2<\/span><\/p>/);
  assert.match(titlePage({ seriesName: 'Coast', seriesNumber: '2', seriesNumberOnTitle: false }), /<p class="series">Coast<\/p>/);
  assert.doesNotMatch(titlePage({ seriesName: '', seriesNumber: '2' }), /series/);
  assert.match(titlePage({ seriesName: 'Küste', seriesNumber: '3', language: 'de', contributors: [{ name: 'Cy', role: 'edt' }] }),
    /<span class="series-number">Band 3<\/span>.*<p class="contributor">Herausgegeben von Cy<\/p>/);
  // the logo's place and size fall back to the bottom and medium
  assert.match(titlePage({ author: 'A', titleLogo: { src: PNG, place: 'odd' } }), /<p class="author">A<\/p><div class="tp-logo tp-logo-bottom tp-logo-medium">/);
  assert.match(titlePage({ titleLogo: { src: PNG, place: 'middle' }, author: 'A' }), /<\/h1><div class="tp-logo tp-logo-middle[^"]*">.*<p class="author">/);
  assert.doesNotMatch(titlePage({ titleLogo: { src: 'https://x.example/logo.png' } }), /tp-logo/);
});

test('the publisher is linked only to web and mail addresses, and only in ebooks', () => {
  const cases = [
    ['javascript:alert(1)', '<p class="publisher">P</p>'],
    ['pq.example', '<p class="publisher">P</p>'],
    ['mailto:a@pq.example', '<p class="publisher"><a href="mailto:a@pq.example">P</a></p>'],
    ['https://pq.example/"onmouseover="x', '<p class="publisher">P</p>'],
  ];
  for (const [link, expected] of cases) assert.match(titlePage({ publisher: 'P', publisherLink: link }), new RegExp(`${expected.replace(/[.?*()]/g, '\\$&')}</div>$`), link);
  assert.match(titlePage({ publisher: 'P', publisherLink: 'https://pq.example' }, { ebook: false }), /<p class="publisher">P<\/p>/);
});

test('half title, parts and volumes', () => {
  assert.equal(render([{ id: 'h', type: 'halftitle' }], 0, { book: { title: 'A & B' } }), '<div class="halftitle"><h1>A &amp; B</h1></div>');
  const els = [
    { id: 'p1', type: 'part', title: 'Arrival', subtitle: 'Spring' },
    { id: 'p2', type: 'part', title: '' },
    { id: 'p3', type: 'part', title: 'Unnumbered', numbered: false },
    { id: 'v1', type: 'volume', title: 'First <Book>', author: 'Ann', html: '<p><br></p>' },
    { id: 'v2', type: 'volume', title: '', numbered: false, html: '' },
    { id: 'v3', type: 'volume', title: 'With page', html: '<p>Text of the volume.</p>' },
  ];
  assert.equal(render(els, 0), '<div class="part"><p class="part-number">Part One</p><h1 class="part-title">Arrival</h1><p class="chapter-subtitle">Spring</p></div>');
  assert.equal(render(els, 1), '<div class="part"><p class="part-number" role="heading" aria-level="1">Part Two</p></div>');
  assert.equal(render(els, 2), '<div class="part"><h1 class="part-title">Unnumbered</h1></div>');
  assert.equal(render(els, 3), '<div class="part volume"><p class="part-number">Book One</p><h1 class="part-title">First &lt;Book&gt;</h1><p class="volume-author">Ann</p></div>');
  assert.equal(render(els, 4), '<div class="part volume"></div>');
  // a volume with a page of its own is its text, without a heading
  assert.equal(render(els, 5), '<div class="text"><p class="first">Text of the volume.</p></div>');
});

test('full page images', () => {
  const els = [
    { id: 'a', type: 'fullimage', title: 'Map of {book}', image: PNG, alt: '' },
    { id: 'b', type: 'fullimage', title: 'Map', image: PNG, alt: 'The "bay"' },
    { id: 'c', type: 'fullimage', title: 'Map' },
  ];
  assert.equal(render(els, 0), '<figure class="full-image"><img src="data:image/png;base64,AAAA" alt="Map of Harbour"/></figure>');
  assert.equal(render(els, 1, { img: () => 'images/img-1.png' }), '<figure class="full-image"><img src="images/img-1.png" alt="The &quot;bay&quot;"/></figure>');
  assert.equal(render(els, 2), '<p class="empty-note">Add an image for this page.</p>');
});

test('text pages: special classes, own text settings, credit line, Also By', () => {
  const els = [
    { id: 'c', type: 'copyright', html: '<p>© Ann</p>' },
    { id: 'c2', type: 'copyright', html: '<p>© Ann</p>', credit: false },
    { id: 'd', type: 'dedication', html: '<p>For you</p>', headOwn: { place: 'top', text: 'plain', tsize: 'small', align: 'x y' } },
    { id: 'a', type: 'alsoby', title: 'Also by {author}', excludeCurrent: true, html: '<p><em>HARBOUR </em></p><p>Other</p><p>Harbour Two</p>' },
    { id: 'a2', type: 'alsoby', title: 'More', html: '<p>Harbour</p>' },
  ];
  assert.equal(render(els, 0), '<div class="text copyright"><p class="first">© Ann</p>\n<p class="credit">Formatted with Tessary</p></div>');
  assert.equal(render(els, 0, { book: { language: 'fr' } }), '<div class="text copyright"><p class="first">© Ann</p>\n<p class="credit">Mis en page avec Tessary</p></div>');
  assert.equal(render(els, 1), '<div class="text copyright"><p class="first">© Ann</p></div>');
  assert.equal(render(els, 2), '<div class="text dedication own-place-top own-text-plain own-tsize-small"><p class="first">For you</p></div>');
  assert.equal(render(els, 3), '<header class="chapter-head own-size-small own-space-less"><h1 class="chapter-title">Also by Ann</h1></header>'
    + '<div class="text alsoby"><p class="first">Other</p>\n<p>Harbour Two</p></div>');
  assert.match(render(els, 4), /<p class="first">Harbour<\/p>/);
});

test('heading pictures on a page before the heading', () => {
  const book = { headImages: { 'hi-1': { src: PNG, alt: 'Map' } } };
  const els = [
    { id: 'c', type: 'chapter', title: 'T', html: '<p>x</p>', headImage: 'hi-1', headImagePos: 'fullpage' },
    { id: 'p', type: 'part', title: 'P', html: '', headImage: 'hi-1', headImagePos: 'spread' },
    { id: 'n', type: 'chapter', title: 'N', html: '<p>x</p>', headImage: 'hi-1', headImagePos: 'fullpage', showHeading: false },
  ];
  const figure = '<figure class="full-image heading-picture"><img src="data:image/png;base64,AAAA" alt="Map"/></figure>';
  assert.ok(render(els, 0, { book }).startsWith(`${figure}<header class="chapter-head">`));
  assert.ok(render(els, 1, { book }).startsWith(`${figure}<div class="part">`));
  assert.equal(render(els, 2, { book }), '<div class="text"><p class="first">x</p></div>');
  assert.ok(render(els, 0, { book, picturePagesApart: true }).startsWith('<header class="chapter-head">'));
});

test('About the Author social links', () => {
  const about = {
    id: 'ab', type: 'about', title: 'About the Author', html: '<p>Bio.</p>',
    socials: [{ service: 'amazon', value: 'ann' }, { service: 'instagram', value: '@ann.lee' }, { service: 'x', value: '' }, { service: 'website', value: 'ann.example' }],
  };
  const line = (platform) => /<p class="socials">.*<\/p>/.exec(render([about], 0, { platform }))?.[0];
  const dot = '<span aria-hidden="true"> · </span>';
  assert.equal(line('kindle'), `<p class="socials"><a href="https://www.amazon.com/author/ann">Amazon Author</a>${dot}`
    + `<a href="https://www.instagram.com/ann.lee">Instagram</a>${dot}<a href="https://ann.example/">Website</a></p>`);
  assert.equal(line('kobo'), `<p class="socials"><a href="https://www.instagram.com/ann.lee">Instagram</a>${dot}<a href="https://ann.example/">Website</a></p>`);
  assert.equal(render([{ ...about, socials: [{ service: 'x', value: ' ' }] }], 0).includes('socials'), false);
});
