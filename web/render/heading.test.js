import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  headHTML, headImageHTML, headImagePos, headPictureHTML, headPicturePage, measureHeadImages, ownHeadSettings,
} from './heading.js';
import { renderContext } from './context.js';
import { DEFAULT_STYLE } from './style-seam.js';

const PNG = 'data:image/png;base64,AAAA';
const plain = { ...DEFAULT_STYLE, number: 'numeral', headOrnament: false, headSplit: false, numFrame: false, numFlank: false };

function head(el, style = {}, { book: fields, ...options } = {}) {
  const book = { title: 'B', language: 'en', elements: [el], headImages: { 'hi-1': { src: PNG, alt: 'Sea "view"', w: 200, h: 400 } }, ...fields };
  const ctx = renderContext({ book, style: { ...plain, ...style }, ornament: 'orn.svg', ...options });
  return headHTML(ctx.style, el, ctx.numbers[0], ctx);
}

test('chapter headings', () => {
  const cases = [
    [{ title: 'Storm' }, {}, '<header class="chapter-head"><p class="chapter-number">1</p><h1 class="chapter-title">Storm</h1></header>'],
    // a label without a title is the heading, named by the chapter name
    [{ title: '' }, {}, '<header class="chapter-head"><p class="chapter-number" role="heading" aria-level="1" aria-label="Chapter 1">1</p></header>'],
    [{ title: '' }, { number: 'chapter-word' }, '<header class="chapter-head"><p class="chapter-number" role="heading" aria-level="1" aria-label="Chapter 1">Chapter One</p></header>'],
    // neither label nor title: the display title
    [{ title: '' }, { number: 'none' }, '<header class="chapter-head"><h1 class="chapter-title">Chapter 1</h1></header>'],
    [{ title: '', numbered: false }, {}, '<header class="chapter-head"><h1 class="chapter-title">Chapter</h1></header>'],
    [{ title: 'Storm' }, { headSplit: true, number: 'chapter-numeral' },
      '<header class="chapter-head"><h1 class="chapter-split"><span class="split-num">Chapter 1</span> <span class="split-sub">Storm</span></h1></header>'],
    [{ title: 'Storm' }, { numFrame: 'diamond' },
      '<header class="chapter-head"><p class="chapter-number framed"><span class="frame diamond"><span>1</span></span></p><h1 class="chapter-title">Storm</h1></header>'],
    [{ title: 'Storm' }, { numFlank: true },
      '<header class="chapter-head"><p class="chapter-number flanked"><span class="flank"></span>1<span class="flank"></span></p><h1 class="chapter-title">Storm</h1></header>'],
    [{ title: 'Storm', subtitle: 'A <sub>', author: 'Guest & Co' }, { headOrnament: 'above' },
      '<header class="chapter-head"><div class="head-ornament"><img class="ornament" src="orn.svg" alt=""/></div><p class="chapter-number">1</p>'
      + '<h1 class="chapter-title">Storm</h1><p class="chapter-subtitle">A &lt;sub&gt;</p><p class="chapter-author">Guest &amp; Co</p></header>'],
    [{ title: 'Storm' }, { headOrnament: 'below' },
      '<header class="chapter-head"><p class="chapter-number">1</p><h1 class="chapter-title">Storm</h1><div class="head-ornament"><img class="ornament" src="orn.svg" alt=""/></div></header>'],
  ];
  for (const [fields, style, expected] of cases) {
    assert.equal(head({ id: 'c', type: 'chapter', html: '', ...fields }, style), expected, JSON.stringify([fields, style]));
  }
});

test('headings of other types carry no label; only types with authors show one', () => {
  assert.equal(head({ id: 'p', type: 'prologue', title: 'Prologue', author: 'X' }), '<header class="chapter-head"><h1 class="chapter-title">Prologue</h1></header>');
  assert.equal(head({ id: 'f', type: 'foreword', title: '', author: 'X' }),
    '<header class="chapter-head own-size-small own-space-less"><h1 class="chapter-title">Foreword</h1><p class="chapter-author">X</p></header>');
  assert.equal(head({ id: 'c', type: 'chapter', title: 'Title {book}' }, {}, { book: { title: 'My <B>' } }),
    '<header class="chapter-head"><p class="chapter-number">1</p><h1 class="chapter-title">Title My &lt;B&gt;</h1></header>');
});

test('own heading settings and the design’s matter headings', () => {
  const cases = [
    ['chapter', undefined, {}, {}],
    ['epilogue', undefined, {}, {}],
    ['prologue', undefined, {}, {}],
    ['acknowledgments', undefined, {}, { space: 'less', size: 'small' }],
    ['foreword', undefined, { matterSpace: 'none', matterSize: 'large', matterAlign: 'left' }, { space: 'none', size: 'large', align: 'left' }],
    ['about', undefined, { matterSpace: 'full', matterSize: 'same' }, {}],
    ['about', undefined, { matterHead: 'full', matterAlign: 'left' }, {}],
    ['about', {}, {}, { space: 'less', size: 'small' }],
    ['about', { align: 'right', size: 'large x' }, {}, { align: 'right' }],
    ['chapter', { space: 'none', place: 'top' }, {}, { space: 'none', place: 'top' }],
  ];
  for (const [type, own, style, expected] of cases) {
    assert.deepEqual(ownHeadSettings({ type, headOwn: own }, { ...plain, ...style }), expected, `${type} ${JSON.stringify(own)} ${JSON.stringify(style)}`);
  }
  assert.match(head({ id: 'u', type: 'uncategorized', title: 'U', headOwn: { align: 'left', size: 'large', space: 'none' } }),
    /^<header class="chapter-head own-align-left own-size-large own-space-none">/);
});

test('heading picture positions', () => {
  const cases = [
    [{}, {}, 'above'], [{ headImagePos: 'below' }, {}, 'below'], [{}, { headImgPos: 'fullpage' }, 'fullpage'],
    [{ headImagePos: 'spread' }, { headImgPos: 'below' }, 'spread'], [{ headImagePos: 'below' }, { headAlign: 'left' }, 'above'],
    [{ headImagePos: 'odd' }, { headImgPos: 'below' }, 'below'],
  ];
  for (const [el, style, pos] of cases) assert.equal(headImagePos({ ...plain, ...style }, el), pos, JSON.stringify([el, style]));
});

test('heading pictures above, below and on a page of their own', () => {
  const el = (fields) => ({ id: 'c', type: 'chapter', title: 'T', html: '', headImage: 'hi-1', ...fields });
  assert.equal(head(el({})),
    '<header class="chapter-head"><div class="heading-image"><img src="data:image/png;base64,AAAA" alt="Sea &quot;view&quot;" style="max-width:22.5vh"/></div>'
    + '<p class="chapter-number">1</p><h1 class="chapter-title">T</h1></header>');
  assert.match(head(el({ headImagePos: 'below' }), {}, { preview: true }),
    /<h1 class="chapter-title">T<\/h1><div class="heading-image below"><img [^>]*style="max-width:22.5cqh"\/><\/div><\/header>$/);
  // without a size on record, no limit; a design that keeps pictures for print shows none
  assert.doesNotMatch(head(el({}), {}, { book: { headImages: { 'hi-1': { src: PNG, alt: '' } } } }), /style=/);
  assert.doesNotMatch(head(el({}), { headImgInclude: 'print' }), /heading-image/);
  assert.match(head(el({}), { headImgInclude: 'ebook' }), /heading-image/);
  // types that carry no heading picture, and keys with no picture
  assert.doesNotMatch(head({ ...el({}), type: 'copyright' }), /heading-image/);
  assert.doesNotMatch(head(el({ headImage: 'hi-none' })), /heading-image/);

  const book = { elements: [], headImages: { 'hi-1': { src: PNG, alt: 'x' } } };
  const full = el({ headImagePos: 'fullpage' });
  const ctx = renderContext({ book, style: plain });
  assert.equal(headPictureHTML(plain, full, ctx), `<figure class="full-image heading-picture"><img src="${PNG}" alt="x"/></figure>`);
  assert.equal(headImageHTML(plain, full, ctx, 'above'), '');
  assert.equal(headPictureHTML(plain, full, renderContext({ book, style: plain, picturePagesApart: true })), '');
  assert.equal(headPicturePage(plain, full, ctx)?.src, PNG);
  // only for elements that show their heading, and parts
  assert.equal(headPicturePage(plain, { ...full, showHeading: false }, ctx), null);
  assert.equal(headPicturePage(plain, { ...full, type: 'part', showHeading: false }, ctx)?.src, PNG);
});

test('heading picture sizes are measured once', async () => {
  const book = {
    headImages: {
      a: { src: 'data:image/png;base64,AAAA' },
      b: { src: 'data:image/png;base64,BBBB', w: 10, h: 20 },
      c: { src: 'data:image/png;base64,CCCC' },
      d: { src: 'https://example.com/x.png' },
    },
  };
  const asked = [];
  const decode = async (src) => {
    asked.push(src);
    if (src.endsWith('CCCC')) throw new Error('bad picture');
    return { w: 300, h: 150 };
  };
  assert.equal(await measureHeadImages(book, decode), true);
  assert.deepEqual([book.headImages.a.w, book.headImages.a.h, book.headImages.b.w], [300, 150, 10]);
  assert.equal(await measureHeadImages(book, decode), false);
  assert.deepEqual(asked, ['data:image/png;base64,AAAA', 'data:image/png;base64,CCCC']);
});
