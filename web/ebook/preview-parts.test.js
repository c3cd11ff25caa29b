import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DEFAULT_STYLE } from '../render/style-seam.js';
import { PNG } from '../render/fixture-book.js';
import { isEmojiCluster, packOf } from './emoji.js';
import {
  bookParts, describeParts, hashPart, hasEmoji, mayHoldEmoji, layoutKey, partOutline, previewCSS, previewEmoji, renderOutline,
} from './preview-parts.js';
import { hashText } from './preview-pages.js';

const book = (extra = {}) => ({
  id: 'b1', title: 'Tide', language: 'en', opts: {}, notes: {},
  elements: [
    { id: 't1', type: 'title', html: '' },
    { id: 'c1', type: 'chapter', title: 'One', html: '<p>To <a class="internal-link" data-target="c2">two</a> and <a class="internal-link" data-target="p1">print</a>.</p><p data-include="kindle">Kindle only.</p>' },
    { id: 'c2', type: 'chapter', title: 'Two', html: '<p>Second.</p>' },
    { id: 'p1', type: 'chapter', title: 'Paper', html: '<p>Print only.</p>', includeIn: 'print' },
    { id: 'f1', type: 'fullimage', title: 'No picture', html: '' },
    { id: 'n1', type: 'endnotes', title: 'Notes', html: '' },
    { id: 'e1', type: 'chapter', title: 'Bonus', html: '<p>Ebook only.</p>', includeIn: 'ebook' },
  ],
  ...extra,
});

const partsFor = (b, platform) => bookParts(b, { style: DEFAULT_STYLE, platform });

test('the parts are the elements the device’s EPUB contains, linked within the preview', () => {
  for (const platform of ['kindle', 'apple', 'kobo', 'nook', 'google', 'generic']) {
    const parts = partsFor(book(), platform);
    // No print-only chapter, no picture page without its picture, no Endnotes page without endnotes.
    assert.deepEqual(parts.map((p) => p.id), ['t1', 'c1', 'c2', 'e1'], platform);
    const one = parts[1];
    assert.ok(one.html.startsWith('<section data-i="1" id="pv-c1">'), platform);
    assert.match(one.html, /To <a href="#pv-c2">two<\/a> and print\./, platform);
    assert.equal(/Kindle only/.test(one.html), platform === 'kindle', platform);
    assert.deepEqual(parts.map((p) => p.title), ['Title Page', 'One', 'Two', 'Bonus']);
  }
});

test('a numbered list that goes on in a later chapter counts on there, also when the earlier chapter is kept from last time', () => {
  const lists = book({
    elements: [
      { id: 'c1', type: 'chapter', title: 'One', html: '<ol><li>a</li><li>b</li></ol>' },
      { id: 'c2', type: 'chapter', title: 'Two', html: '<ol data-cont="1"><li>c</li></ol>' },
    ],
  });
  const first = partsFor(lists, 'kobo');
  assert.match(first[1].html, /<ol class="list l-num" start="3"><li>c<\/li><\/ol>/);
  lists.elements[1] = { ...lists.elements[1], html: '<ol data-cont="1"><li>c</li><li>d</li></ol>' };
  const again = partsFor(lists, 'kobo');
  assert.match(again[1].html, /start="3"><li>c<\/li><li>d<\/li>/);
});

test('the cover comes first exactly when the store’s EPUB carries it', () => {
  const cases = [
    ['kindle', {}, false],
    ['kindle', { kindleCover: true }, true],
    ['apple', {}, true],
    ['kobo', { epubCover: false }, false],
    ['generic', {}, true],
  ];
  for (const [platform, opts, shown] of cases) {
    const parts = partsFor(book({ cover: PNG, coverAlt: 'A boat <at dawn>', opts }), platform);
    assert.equal(parts[0].index === -1, shown, `${platform} ${JSON.stringify(opts)}`);
    if (!shown) continue;
    assert.equal(parts[0].title, 'Cover');
    assert.match(parts[0].html, /^<section data-i="-1" id="pv-cover" class="pv-cover"><figure class="full-image cover"><img src="data:image\/png;base64,/);
    assert.match(parts[0].html, /alt="A boat &lt;at dawn&gt;"/);
  }
  assert.equal(partsFor(book(), 'apple')[0].id, 't1', 'no cover without a picture');
});

test('hashes and counts are worked out once per unchanged HTML, or later when asked to be lazy', () => {
  const memo = new Map();
  const first = [{ id: 'a', html: '<p>Alpha</p>' }, { id: 'b', html: '<p>Beta</p>' }];
  assert.equal(describeParts(first, memo), 2);
  assert.deepEqual(first.map((p) => [p.hash, p.chars]), [[hashText('<p>Alpha</p>'), 5], [hashText('<p>Beta</p>'), 4]]);
  memo.get('a').hash = 'kept';
  const again = [{ id: 'a', html: '<p>Alpha</p>' }, { id: 'c', html: '<p>Gamma!</p>' }];
  assert.equal(describeParts(again, memo), 1);
  assert.equal(again[0].hash, 'kept', 'the same HTML is not hashed again');
  assert.equal(again[1].chars, 6);
  assert.deepEqual([...memo.keys()].sort(), ['a', 'c'], 'parts that left the book are forgotten');
  const edited = [{ id: 'a', html: '<p>Alpha.</p>' }];
  assert.equal(describeParts(edited, memo, { lazy: true }), 1);
  assert.equal(edited[0].hash, null);
  assert.equal(edited[0].chars, 6);
  assert.equal(hashPart(edited[0], memo), hashText('<p>Alpha.</p>'));
  const later = [{ id: 'a', html: '<p>Alpha.</p>' }];
  assert.equal(describeParts(later, memo, { lazy: true }), 0);
  assert.equal(later[0].hash, hashText('<p>Alpha.</p>'), 'a hash worked out later is kept');
});

test('the layout key changes with each of its parts', () => {
  const base = { css: 'p{}', size: 1, font: 'original', colour: 'paper', device: 'kobo', emoji: false };
  const keys = new Set([layoutKey(base)]);
  for (const [field, value] of Object.entries({ css: 'p{x}', size: 1.12, font: 'georgia', colour: 'night', device: 'nook', emoji: true })) {
    keys.add(layoutKey({ ...base, [field]: value }));
  }
  assert.equal(keys.size, 7);
});

test('the stylesheet asks the screen, not the window, and every part starts a page', () => {
  const css = previewCSS('#pvBook p{margin:0}\n@media screen and (max-width: 420px){\n#pvBook blockquote{margin-left:0.8em}\n}');
  assert.match(css, /@container pvscreen \(max-width: 420px\)\{\n#pvBook blockquote/);
  assert.doesNotMatch(css, /@media screen/);
  assert.match(css, /#pvBook section\{break-before:column/);
  assert.match(css, /#pvBook figure\.full-image\{min-height:85cqh\}|#pvBook figure\.own-page,#pvBook figure\.full-image\{min-height:85cqh\}/);
  assert.match(css, /#pvBook img\.emoji\{height:1\.1em/);
});

test('emoji become the pack’s pictures in text only; symbols and markup stay', () => {
  const pack = packOf({ '1f600': 'AAAA', '1f44d': 'BBBB' });
  const html = '<p title="😀">Hi 😀 and 👍🏽 © ™</p><img alt="😀" src="x.png"/>';
  const out = previewEmoji(html, pack);
  assert.equal(out,
    '<p title="😀">Hi <img class="emoji" src="data:image/png;base64,AAAA" alt="😀"/> and '
    + '<img class="emoji" src="data:image/png;base64,BBBB" alt="👍🏽"/> © ™</p><img alt="😀" src="x.png"/>');
  assert.equal(previewEmoji(html, null), html);
  // A picture that is not plain base64 is never written into the markup.
  assert.equal(previewEmoji('<p>😀</p>', packOf({ '1f600': '" onerror="x' })), '<p>😀</p>');
  const found = [
    [html, true],
    ['<p alt="😀">© 2024</p>', false],
    ['<p>©\ufe0f 2024</p>', true],
    ['<p>Press 1\ufe0f\u20e3.</p>', true],
    ['<p>👨\u200d👩\u200d👧</p>', true],
    ['<p>Flags: 🇫🇷</p>', true],
    ['<p>“Curly” quotes — dashes, soft\u00adhyphens, ™ and ★</p>', false],
  ];
  for (const [markup, emoji] of found) assert.equal(hasEmoji(markup), emoji, markup);
});

test('the quick look for emoji misses no character that makes one', () => {
  for (let cp = 0; cp <= 0x10ffff; cp++) {
    if (cp >= 0xd800 && cp <= 0xdfff) continue;
    const ch = String.fromCodePoint(cp);
    if (isEmojiCluster(ch) && !mayHoldEmoji(`text ${ch} text`)) assert.fail(`U+${cp.toString(16)}`);
  }
  assert.equal(mayHoldEmoji('“Quotes” — dashes… and ‘more’, café, naïve'), false);
});

test('a first page at once: parts rendered from the outline are those of the whole book', () => {
  const b = book({ cover: PNG });
  b.elements[2].html = '<ol><li>a</li><li>b</li></ol><p>Two.</p>';
  b.elements.push({ id: 'c3', type: 'chapter', title: 'Three', html: '<ol data-cont="1"><li>c</li></ol><p>See <a class="internal-link" data-target="c1">one</a>.</p>' });
  for (const platform of ['kindle', 'kobo']) {
    const whole = partsFor(b, platform);
    const outline = partOutline(b, { style: DEFAULT_STYLE, platform });
    assert.deepEqual(outline.map((p) => [p.index, p.id, p.title]), whole.map((p) => [p.index, p.id, p.title]), platform);
    const last = outline.length - 1;
    assert.ok(outline.slice(0, last - 1).every((p) => p.index < 0 || p.html === null));
    renderOutline(b, outline, last - 1, last, { style: DEFAULT_STYLE, platform });
    assert.equal(outline[last].html, whole[last].html, `${platform}: the list counts on from the chapters before`);
    assert.match(outline[last].html, /start="3"/);
    assert.equal(outline[last - 1].html, whole[last - 1].html);
    assert.equal(outline[last].chars, whole[last].html.replace(/<[^>]*>/g, '').length);
  }
});

test('after an edit only the elements whose text changed are rendered again, and what the others read stays right', async () => {
  const { forgetRendered, partsRenderedLast } = await import('./preview-parts.js');
  forgetRendered();
  const b = book({ notes: { n1: { kind: 'end', html: '<p>A note.</p>' } } });
  b.elements[2].html = '<ol><li>a</li><li>b</li></ol>';
  b.elements.splice(3, 0, { id: 'c3', type: 'chapter', title: 'Three', html: '<ol data-cont="1"><li>c</li></ol><p>Ref<sup class="noteref" data-note="n1"></sup></p>' });
  const first = partsFor(b, 'kindle');
  const rendered = partsRenderedLast();
  assert.equal(rendered, first.length);
  const html = (parts, id) => parts.find((p) => p.id === id).html;

  b.elements[1].html = '<p>Typed in one.</p>';
  let parts = partsFor(b, 'kindle');
  assert.equal(partsRenderedLast(), rendered - 3, 'the chapters whose text is unchanged come from before');
  assert.match(html(parts, 'c1'), /Typed in one\./);
  assert.deepEqual(parts.filter((p) => p.id !== 'c1').map((p) => p.html), first.filter((p) => p.id !== 'c1').map((p) => p.html));

  // A longer list before: the list after it counts on from the new end.
  b.elements[2].html = '<ol><li>a</li><li>b</li><li>b2</li></ol>';
  parts = partsFor(b, 'kindle');
  assert.match(html(parts, 'c3'), /<ol[^>]* start="4"/);
  // A title another chapter links to, and a note's text, reach the chapters that show them.
  b.elements[2].title = 'Second';
  parts = partsFor(b, 'kindle');
  assert.equal(partsRenderedLast(), rendered);
  b.notes.n1.html = '<p>A longer note.</p>';
  parts = partsFor(b, 'kindle');
  assert.equal(partsRenderedLast(), rendered);
  forgetRendered();
  assert.deepEqual(partsFor(b, 'kindle').map((p) => p.html), parts.map((p) => p.html), 'the same as rendering everything');
});
