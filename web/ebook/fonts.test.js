import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fontkit from '../vendor/fontkit.js';
import { styleById } from '../design/designs.js';
import { DEFAULT_STYLE } from '../render/style-seam.js';
import { ALL_FEATURES, ebookCodepoints, embedFonts, faceReader, fontCandidates, pickVariant, readFace } from './fonts.js';
import { subsetFont, subsetFontCached } from './subset.js';

test('the nearest face: same italic-ness first, then same boldness', () => {
  const all = ['regular', 'italic', 'bold', 'bolditalic'];
  const cases = [
    [all, 'bolditalic', 'bolditalic'],
    [['regular', 'bold'], 'italic', 'regular'],
    [['regular', 'bold'], 'bolditalic', 'bold'],
    [['regular', 'italic'], 'bold', 'regular'],
    [['regular', 'italic'], 'bolditalic', 'italic'],
    [['regular'], 'bolditalic', 'regular'],
    [['italic'], 'regular', 'italic'],
  ];
  for (const [variants, wanted, face] of cases) assert.equal(pickVariant(variants, wanted), face, `${variants} ${wanted}`);
});

test('the characters to keep: the text with its case and composition forms, references decoded, and the fixed ranges', () => {
  const cps = new Set(ebookCodepoints(['<p>é ß</p>', 'content:"\\2014"; &#x1F600; &#169; &#xD800; &#x110000;', 'ǅ']));
  for (const ch of ['é', 'É', 'e', '\u0301', 'ß', 'S', '—', '😀', '©', 'ǅ', 'ǆ', 'Ǆ', '<', '€', 'ﬁ', '™', '−']) {
    assert.ok(cps.has(ch.codePointAt(0)), `${ch} U+${ch.codePointAt(0).toString(16)}`);
  }
  assert.ok(![...cps].some((cp) => (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff));
  const sorted = ebookCodepoints(['zyx']);
  assert.deepEqual(sorted, [...sorted].sort((a, b) => a - b));
});

test('the characters to keep are those of a plain walk over every character, for any mix of text', () => {
  // Every character in turn, a surrogate pair as one: the plain way, slow on a whole book.
  const plain = (list) => {
    const seen = new Set();
    for (const s of list) {
      for (let i = 0; i < s.length; i++) {
        let cp = s.charCodeAt(i);
        const low = s.charCodeAt(i + 1);
        if (cp >= 0xd800 && cp <= 0xdbff && low >= 0xdc00 && low <= 0xdfff) cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00), i++;
        seen.add(cp);
      }
    }
    const out = new Set(ebookCodepoints([]));
    for (const cp of seen) {
      if (cp >= 0xd800 && cp <= 0xdfff) continue;
      const ch = String.fromCodePoint(cp);
      for (const form of [ch, ch.toUpperCase(), ch.toLowerCase(), ch.normalize('NFD'), ch.normalize('NFC')]) for (const c of form) out.add(c.codePointAt(0));
    }
    return [...out].sort((a, b) => a - b);
  };
  const pieces = ['a', 'Z', ' ', '\n', '\t', '\x7f', '\x01', 'é', 'ǅ', 'ß', '—', '\ud83d', '\ude00', '😀', 'İ', 'ﬁ', '東', '\u0301'];
  let seed = 3;
  const next = () => (seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32;
  for (let round = 0; round < 40; round++) {
    const list = Array.from({ length: 3 }, () => Array.from({ length: 12 }, () => pieces[Math.floor(next() * pieces.length)]).join(''));
    assert.deepEqual(ebookCodepoints(list), plain(list), JSON.stringify(list));
  }
  // A high surrogate, ASCII, then a low one: two lone halves, not a character.
  assert.ok(!ebookCodepoints(['\ud83dx\ude00']).includes(0x1f600));
  assert.ok(ebookCodepoints(['\n']).includes(10));
});

test('the fonts an ebook may need: the design, code, conversations, chosen fonts and written notes', () => {
  const plain = { elements: [{ html: '<p>Text.</p>' }] };
  assert.deepEqual(fontCandidates(plain, DEFAULT_STYLE), ['libre-baskerville']);
  assert.equal(fontCandidates(plain, styleById('dyslexic'))[0], 'opendyslexic');
  const busy = {
    fonts: { body: 'lora', head: 'no-such-font', printBody: 'cardo' },
    elements: [
      { html: '<pre class="code">x</pre>' },
      { html: '<div class="texts"><p class="me">Hi</p></div>' },
      { html: '<div data-variant="2" class="note"><p>Dear</p></div><div class="note"><p>Plain</p></div>' },
    ],
  };
  assert.deepEqual(fontCandidates(busy, DEFAULT_STYLE), ['libre-baskerville', 'ibm-plex-mono', 'manrope', 'lora', 'cardo', 'homemade-apple']);
  const typed = { elements: [{ html: '<div class="texts"><p class="me">Hi</p></div>' }] };
  assert.deepEqual(fontCandidates(typed, { ...DEFAULT_STYLE, texts: 'typed' }), ['libre-baskerville', 'ibm-plex-mono', 'manrope']);
});

const TEXT = 'The quick brown fox — “Œuvre” façade, naïve café; 1½ £5 №3 ﬁne.';

test('embedded fonts are the used faces, cut down to the text, and their character map covers it', async () => {
  const codepoints = ebookCodepoints([TEXT]);
  const uses = new Map([
    ['lora', { variants: new Set(['regular', 'bolditalic']), features: new Set(['smcp']) }],
    ['manrope', { variants: new Set(['italic']), features: new Set() }],
  ]);
  const { files, css } = await embedFonts({ ids: ['lora', 'manrope', 'cardo'], uses, codepoints });
  assert.deepEqual(files.map((f) => f.path), [
    'fonts/lora-regular.ttf', 'fonts/lora-bolditalic.ttf', 'fonts/manrope-regular.ttf', 'fonts/cardo-regular.ttf',
  ]);
  assert.match(css, /@font-face\{font-family:'Lora';src:url\("\.\.\/fonts\/lora-bolditalic\.ttf"\);font-weight:700;font-style:italic\}/);
  for (const file of files) {
    const source = (await readFace(file.id, file.variant)).bytes;
    assert.ok(file.bytes.length < source.length / 2, `${file.path} is cut down`);
    const whole = fontkit.create(source);
    const cut = fontkit.create(file.bytes);
    assert.equal(cut.familyName, whole.familyName);
    for (const ch of new Set(TEXT)) {
      const cp = ch.codePointAt(0);
      if (whole.hasGlyphForCodePoint(cp)) assert.ok(cut.hasGlyphForCodePoint(cp), `${file.path} lost ${ch}`);
    }
    assert.equal(cut.hasGlyphForCodePoint('Ж'.codePointAt(0)), false, `${file.path} keeps only what is used`);
  }
});

test('without a font use analysis every face is embedded with every feature; unreadable faces are skipped', async () => {
  const codepoints = ebookCodepoints(['abc']);
  const read = async (id, variant) => {
    if (variant === 'italic') throw new Error('missing');
    return readFace(id, variant);
  };
  const { files } = await embedFonts({ ids: ['crimson-pro'], uses: null, codepoints, read });
  assert.deepEqual(files.map((f) => f.variant), ['regular', 'bold', 'bolditalic']);
  const source = (await readFace('crimson-pro', 'regular')).bytes;
  const withFeatures = await subsetFont(source, codepoints, ALL_FEATURES);
  const plain = await subsetFont(source, codepoints, []);
  assert.ok(withFeatures.length > plain.length, 'small capitals and figures kept');
});

test('subsetting gives nothing for what is not a font, and remembers its results', async () => {
  assert.equal(await subsetFont(new Uint8Array(2000).fill(7), [65], []), null);
  const source = (await readFace('lora', 'regular')).bytes;
  const a = subsetFontCached('lora-r', source, [65, 66], '65,66', []);
  const b = subsetFontCached('lora-r', source, [65, 66], '65,66', []);
  assert.equal(a, b);
  assert.ok((await a).length < source.length);
});

test('a face reader starts reading every face of the fonts at once and reads each face once', async () => {
  const asked = [];
  const read = async (id, variant) => {
    asked.push(`${id}-${variant}`);
    if (variant === 'italic') throw new Error('missing');
    return { bytes: new Uint8Array([1]), ext: 'ttf' };
  };
  const get = faceReader(['crimson-pro', 'no-such-font', '../x', 'manrope'], read);
  await get.first;
  assert.deepEqual(asked.sort(), ['crimson-pro-bold', 'crimson-pro-bolditalic', 'crimson-pro-italic', 'crimson-pro-regular', 'manrope-bold', 'manrope-regular']);
  assert.equal(await get.first, await get('crimson-pro', 'regular'));
  await get('crimson-pro', 'bold');
  await assert.rejects(get('crimson-pro', 'italic'), /missing/);
  assert.equal(asked.length, 6, 'nothing read twice');
  assert.equal(faceReader([], read).first, null);
});
