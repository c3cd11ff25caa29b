import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PLATFORM_ORDER } from '../book/types.js';
import { fixtureBook, PNG } from './fixture-book.js';
import { renderContext } from './context.js';
import { elementHTML } from './element.js';
import { resolveLinks } from './links.js';
import { inEdition } from './pages.js';
import { bookParts } from '../ebook/preview-parts.js';
import { DEFAULT_STYLE, resetStyleSeams, setStyleSeams } from './style-seam.js';

const XHTML = 'http://www.w3.org/1999/xhtml';
const OPS = 'http://www.idpf.org/2007/ops';

// Parses a fragment the way an ebook page holds it: the body of an XHTML
// document with the epub prefix bound.
function parseXML(fragment) {
  const doc = new DOMParser().parseFromString(`<body xmlns="${XHTML}" xmlns:epub="${OPS}">${fragment}</body>`, 'application/xhtml+xml');
  const error = doc.getElementsByTagName('parsererror')[0];
  return { doc, error: error ? error.textContent : null };
}

const epubHref = (el) => `${el.id}.xhtml`;

// The elements an edition shows, each rendered as the EPUB writer renders a
// page's body: the element's HTML with its links resolved for the store.
function renderElements(ctx, href, include = (i) => inEdition(ctx, i)) {
  ctx.listRun = 0;
  const out = [];
  (ctx.book.elements || []).forEach((element, index) => {
    if (!include(index)) return;
    out.push({ element, html: resolveLinks(elementHTML(element, index, ctx.numbers[index], ctx, href), ctx.platform, href, ctx.book) });
  });
  return out;
}
const picture = (src) => (src === PNG ? 'images/img-1.png' : 'images/img-2.svg');

// Every way the fixture is rendered: each store's EPUB page, the generic
// edition, the preview, without page addresses, with pictures as pages.
function renders() {
  const out = [];
  for (const platform of [null, ...PLATFORM_ORDER]) {
    const ctx = renderContext({ book: fixtureBook(), platform, img: picture, ornament: 'images/ornament.svg', picturePagesApart: true });
    out.push([`epub ${platform}`, renderElements(ctx, epubHref)]);
  }
  const preview = bookParts(fixtureBook(), { style: DEFAULT_STYLE, platform: 'kindle', ornament: 'data:image/svg+xml;utf8,%3Csvg%3E' });
  out.push(['preview', preview.map((p) => ({ element: { id: p.id }, html: p.html }))]);
  const bare = renderContext({ book: fixtureBook() });
  out.push(['without href', renderElements(bare, undefined)]);
  // Heading layouts and openings that write more markup, with drop caps fitted to ink.
  setStyleSeams({ dropInk: () => ({ O: [0.02, 0.03, 0.2], '“': [0.1, 0, 0] }) });
  const looks = [
    { number: 'chapter-word', numFrame: 'circle', numFlank: true, headOrnament: 'above', opener: 'dropcap', afterBreak: 'raised-plain', headAlign: 'left' },
    { number: 'roman', headSplit: true, headOrnament: 'below', opener: 'raised', afterBreak: 'caps', matterHead: 'full' },
    { number: 'padded', opener: 'italic', afterBreak: 'firstline', accessible: true, headImgPos: 'below' },
  ];
  try {
    for (const look of looks) {
      const ctx = renderContext({ book: fixtureBook(), platform: 'apple', style: { ...DEFAULT_STYLE, ...look }, img: picture, ornament: 'images/ornament.svg' });
      out.push([`look ${JSON.stringify(look)}`, renderElements(ctx, epubHref)]);
    }
  } finally {
    resetStyleSeams();
  }
  return out;
}

test('every fragment of the fixture book is well-formed XML in every edition', () => {
  let count = 0;
  for (const [name, parts] of renders()) {
    for (const { element, html } of parts) {
      const { error } = parseXML(html);
      assert.equal(error, null, `${name}, ${element.id}: ${html.slice(0, 300)}`);
      assert.doesNotMatch(html, /&nbsp;|<br>|<img\b[^>]*[^/]>/, `${name}, ${element.id}`);
      count++;
    }
  }
  assert.ok(count > 200);
});

test('free text never becomes markup and links are only web, mail or page addresses', () => {
  for (const [name, parts] of renders()) {
    for (const { element, html } of parts) {
      const { doc } = parseXML(html);
      const where = `${name}, ${element.id}`;
      assert.equal(doc.getElementsByTagNameNS(XHTML, 'script').length, 0, where);
      assert.equal(doc.getElementsByTagNameNS(XHTML, 'b').length, 0, where);
      assert.equal(doc.getElementsByTagNameNS('http://www.w3.org/2000/svg', 'svg').length, 0, where);
      for (const a of doc.getElementsByTagNameNS(XHTML, 'a')) {
        const href = a.getAttribute('href');
        if (href === null) continue;
        assert.match(href, /^(?:https?:\/\/|mailto:|#|[a-z0-9]+\.xhtml(?:#|$))/, `${where}: ${href}`);
      }
      for (const img of doc.getElementsByTagNameNS(XHTML, 'img')) {
        assert.match(img.getAttribute('src'), /^(?:images\/|data:image\/)/, where);
      }
    }
  }
});

test('the hostile title reads back as the same text', () => {
  const ctx = renderContext({ book: fixtureBook() });
  const [title] = renderElements(ctx, epubHref, (i) => ctx.book.elements[i].type === 'title');
  const { doc } = parseXML(title.html);
  const h1 = doc.getElementsByTagNameNS(XHTML, 'h1')[0];
  assert.equal(h1.textContent, 'The <b>"Tom\'s</b> & <script>x</script> Book');
  const author = [...doc.getElementsByTagNameNS(XHTML, 'p')].find((p) => p.getAttribute('class') === 'author');
  assert.equal(author.textContent, 'Ann <Lee> & "Co" & Bo Ek');
});
