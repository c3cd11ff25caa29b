import { test } from 'node:test';
import assert from 'node:assert/strict';
import postcss from 'postcss';
import { dropCatalogueEntry, putCatalogueEntry } from '../fonts/catalogue.js';
import { LIB, STYLES, styleById } from './styles.js';
import { applyMods } from './mods.js';
import { bodyScale, buildCSS, buildCSSWithNotes, capMetrics, dropCapCSS, fontXHeight, lineHeightOf } from './stylesheet.js';
import { captionCSS, photoFrameCSS, textsCSS } from './stylesheet-blocks.js';
import { dropInkOf } from './stylesheet-fonts.js';

const design = (id, mods = {}) => applyMods(styleById(id), mods);

// The declarations of the rules whose selector list is exactly `selector`, joined.
function declsOf(css, selector) {
  const out = [];
  postcss.parse(css).walkRules((rule) => {
    if (rule.selector === selector && rule.parent.type === 'root') rule.walkDecls((d) => out.push(`${d.prop}:${d.value}`));
  });
  return out;
}
const declOf = (css, selector, prop) => declsOf(css, selector).filter((d) => d.startsWith(`${prop}:`)).map((d) => d.slice(prop.length + 1)).at(-1);

test('body size and line height from the body font’s x-height', () => {
  const cases = [
    // design, body scale, line height: EB Garamond (0.405) grows to the 1.05 limit
    [design('harbor'), 1.05, 1.333],
    // Libre Baskerville (0.53): 0.469 / 0.53
    [design('longitude'), 0.88, 1.591],
    // Cinzel (0.6) is taller than 0.58: the design's own size factor
    [{ ...design('harbor'), body: LIB.cinzel, bodySize: 0.9 }, 0.9, 1.556],
    // Bebas Neue (0.7, capitals only) without a size factor: 1
    [{ ...design('harbor'), body: LIB['bebas-neue'], bodySize: undefined }, 1, 1.4],
    // Tangerine (0.255) would grow far more: the 1.05 limit
    [{ ...design('harbor'), body: LIB.tangerine }, 1.05, 1.333],
    // Oswald (0.578) shrinks to 0.81
    [{ ...design('harbor'), body: LIB.oswald }, 0.81, 1.728],
    // a stack the catalogue doesn't know: the design's size factor
    [{ ...design('harbor'), body: "'Nowhere Sans', Arial, sans-serif", bodySize: 0.95 }, 0.95, 1.474],
    // accessible designs keep their size and line height
    [design('dyslexic'), 0.92, 1.7],
    [design('clearview'), 1, 1.6],
    // a tall line height divided by a small scale never drops below 1.3
    [{ ...design('harbor'), lineHeight: 1.2 }, 1.05, 1.3],
  ];
  for (const [d, scale, lead] of cases) {
    assert.equal(bodyScale(d), scale, d.body);
    assert.equal(lineHeightOf(d), lead, d.body);
  }
  const files = buildCSS(design('harbor'), {});
  assert.equal(declOf(files, 'body', 'line-height'), '1.333');
  assert.equal(declOf(files, 'body', 'font-size'), '105%');
  assert.equal(declOf(buildCSS(design('clearview'), {}), 'body', 'font-size'), undefined, 'a size of 1 is not written');
  assert.equal(declOf(buildCSS(design('harbor'), {}, '#pv'), '#pv', 'font-size'), 'calc(var(--reader-size, 1em) * 1.05)');
  // Kindle keeps the reader's size, but the line height still uses the scale.
  const kindle = buildCSS(design('harbor'), {}, '', 'kindle');
  assert.equal(declOf(kindle, 'body', 'font-size'), undefined);
  assert.equal(declOf(kindle, 'body', 'line-height'), '1.333');
});

test('a user font’s own x-height wins; without one its design’s size is used', () => {
  const entry = (xh) => ({ id: 'user-test0001', name: 'Quill Text', cat: 'serif', variants: ['regular'], stack: "'Quill Text', Georgia, serif", user: true, xh });
  try {
    putCatalogueEntry(entry(0.5));
    assert.equal(fontXHeight("'Quill Text', Georgia, serif"), 0.5);
    assert.equal(bodyScale({ body: "'Quill Text', Georgia, serif", bodySize: 0.9 }), 0.94);
    putCatalogueEntry(entry(0));
    assert.equal(bodyScale({ body: "'Quill Text', Georgia, serif", bodySize: 0.9 }), 0.9);
    assert.deepEqual(capMetrics("'Quill Text', Georgia, serif"), { ascent: 0.92, descent: 0.26, capHeight: 0.66 });
  } finally {
    dropCatalogueEntry('user-test0001');
  }
  assert.deepEqual(capMetrics(LIB['libre-baskerville']), { ascent: 0.97, descent: 0.27, capHeight: 0.77 });
  // A user font's name may hold more than letters; its stack is still written.
  const named = "'Mrs. Eaves Ö', Georgia, serif";
  assert.equal(declOf(buildCSS({ ...design('harbor'), body: named }, {}), 'body', 'font-family'), named);
});

test('alignment and hyphenation from the design and the book’s options', () => {
  const justified = buildCSS(design('harbor'), {});
  assert.equal(declOf(justified, 'p', 'text-align'), 'justify');
  assert.equal(declOf(justified, 'p', 'hyphens'), 'auto');
  assert.equal(declOf(justified, 'p', 'hyphenate-limit-chars'), 'auto 4 4');
  assert.equal(declOf(justified, 'p', 'text-indent'), '1.3em');
  assert.equal(declOf(buildCSS(design('harbor'), { align: 'left' }), 'p', 'text-align'), 'left');
  assert.equal(declOf(buildCSS(design('harbor'), { hyphenate: false }), 'p', 'hyphens'), 'manual');
  // The accessible design: left aligned, never hyphenated, spaced, whatever the options say.
  const dyslexic = buildCSS(design('dyslexic'), { align: 'justify', hyphenate: true });
  assert.deepEqual(['text-align', 'hyphens', 'text-indent', 'margin-bottom'].map((p) => declOf(dyslexic, 'p', p)), ['left', 'manual', '0', '0.7em']);
  assert.equal(declOf(dyslexic, 'body', 'line-height'), '1.7');
  // Headings and short centred lines break only at the author's hyphens.
  assert.ok(postcss.parse(justified).nodes.some((r) => r.selector?.includes('.chapter-head h1') && r.toString().includes('hyphens:manual')));
});

test('drop caps fitted to the cap metrics of the drop cap and body fonts', () => {
  // EB Garamond for both (ascent 1.01, descent 0.3, cap height 0.66), line height 1.333:
  // 3 lines: size (2 × 1.333 + 0.66) / 0.66 = 5.039, own line height floor((0.71 + 0.24 / 5.039) × 20) / 20 = 0.75.
  const css = dropCapCSS(design('harbor'), 1.333);
  assert.match(css, /^\.dropcap\{float:left;font-family:'EB Garamond', Garamond, Georgia, serif;font-weight:400;font-style:normal;padding:0;font-size:5\.039em;line-height:0\.75;margin:0 0\.08em 0 0\}$/m);
  assert.match(css, /^\.dropcap\.lines-2\{font-size:3\.02em;line-height:0\.75;margin:0\.05em 0\.08em 0 0\}$/m);
  assert.match(css, /^\.dropcap\.lines-4\{font-size:7\.059em;line-height:0\.7;margin:0 0\.08em 0 0\}$/m);
  // The raised capital: 2.4 × the drop scale.
  assert.match(dropCapCSS(design('willow'), 1.4), /\.dropcap\.raised\{float:none;font-size:3\.24em;line-height:1;margin:0 0\.02em 0 0;vertical-align:baseline\}/);
  assert.match(dropCapCSS(design('ironside'), 1.4), /font-family:'Josefin Sans'[^;]*;font-weight:700/);
  // The scoped sheet scopes them too.
  assert.match(buildCSS(design('lantern'), {}, '#pv'), /^#pv \.dropcap\.lines-2\{/m);
  // The renderer's ink table: the bold one from weight 600.
  assert.deepEqual(dropInkOf(design('lantern')).Q, [0, 0, 0.183]);
  assert.deepEqual(dropInkOf({ dropFont: LIB['eb-garamond'], dropWeight: 700 }).J, [0.082, 0, 0.2]);
  assert.deepEqual(dropInkOf({ head: "'Nowhere', serif" }), {});
});

test('heading rules follow the design', () => {
  const noir = buildCSS(design('noir'), {});
  assert.deepEqual(['font-size', 'letter-spacing', 'text-transform'].map((p) => declOf(noir, '.chapter-title', p)), ['2.1em', '0.06em', 'uppercase']);
  assert.equal(declOf(noir, '.chapter-number', 'font-family'), LIB['bebas-neue'], 'no number font: the heading font');
  const harbor = buildCSS(design('harbor'), {});
  assert.deepEqual(['text-transform', 'font-variant', 'letter-spacing'].map((p) => declOf(harbor, '.chapter-title', p)), ['lowercase', 'small-caps', '0.08em']);
  assert.equal(declOf(harbor, '.chapter-head', 'padding-top'), '4em');
  const lantern = buildCSS(design('lantern'), {});
  assert.deepEqual(['letter-spacing', 'text-transform'].map((p) => declOf(lantern, '.chapter-number', p)), ['0.18em', 'uppercase']);
  const holly = buildCSS(design('holly'), {});
  assert.deepEqual(['letter-spacing', 'text-transform', 'color'].map((p) => declOf(holly, '.chapter-number', p)), ['0.01em', undefined, '#2f5d44']);
  // Accent rules; the current colour without an accent.
  assert.equal(declOf(buildCSS(design('ember'), {}), '.chapter-head > :first-child', 'border-top'), '2px solid #b3261e');
  assert.equal(declOf(buildCSS(design('signal'), {}), '.chapter-head > :first-child', 'border-top'), '2px solid currentColor');
  assert.equal(declOf(buildCSS(design('harbor', { headingSize: 1.2 }), {}), '.chapter-head.own-size-small .chapter-number', 'font-size'), '0.864em');
  // Subheads: accessible designs make small capitals bold.
  const smallCaps = { subhead: { 1: { case: 'smallcaps' } } };
  const clear = buildCSS(design('clearview', smallCaps), {});
  assert.deepEqual(['font-weight', 'font-variant', 'text-align'].map((p) => declOf(clear, 'h2.subhead.level-1', p)), ['700', 'normal', 'left']);
  const plain = buildCSS(design('harbor', smallCaps), {});
  assert.deepEqual(['font-weight', 'font-variant', 'text-align', 'font-size'].map((p) => declOf(plain, 'h2.subhead.level-1', p)), ['600', 'small-caps', 'center', '1.05em']);
});

test('block looks from the catalogues', () => {
  assert.equal(photoFrameCSS({ photo: 'heavy' }), 'border:3px solid currentColor');
  assert.equal(photoFrameCSS({ photo: 'rules' }), 'border-top:1px solid currentColor;border-bottom:1px solid currentColor;padding:4pt 0');
  assert.equal(photoFrameCSS({ photo: 'mat' }), 'border:1px solid currentColor;padding:5pt');
  assert.equal(photoFrameCSS({ photo: 'none' }), '');
  assert.match(captionCSS({ caption: 'sans-caps' }), /font-size:0\.68em;text-transform:uppercase;letter-spacing:0\.08em.*text-align:center/);
  assert.match(captionCSS({ caption: 'left' }), /font-style:italic.*text-align:left/);
  const phone = textsCSS({ texts: 'phone' });
  assert.match(phone.me, /background:#0b84ff;color:#ffffff;border:none/);
  assert.match(phone.msg, /border-radius:1\.1em;background:#e9e9eb;color:#111/);
  assert.equal(phone.plainNames, true);
  assert.match(textsCSS({ texts: 'color', bubbleMe: '#f6d6dc' }).me, /background:#f6d6dc/);
  assert.match(textsCSS({ texts: 'lines' }).me, /border-right:2px solid currentColor;padding:0\.1em 0\.7em 0\.1em 0;text-align:right/);
  const notes = buildCSS(design('harbor', { note2: 'letter', hand3: 'satisfy', note3: 'handwriting', verse: 'centered', quote: 'quotemark' }), {});
  assert.equal(declOf(notes, 'blockquote.note.note-v3', 'font-family'), "'Satisfy', 'Bradley Hand', cursive");
  assert.equal(declOf(notes, 'blockquote.note.note-v3', 'font-size'), '1.15em');
  assert.equal(declOf(notes, 'blockquote.note.note-v2', 'margin-left'), '2.2em');
  assert.equal(declOf(notes, 'blockquote.verse p', 'text-align'), 'center');
  assert.equal(declOf(notes, 'blockquote.quote::before', 'content'), '"\\201C"');
  assert.equal(declOf(buildCSS(design('dyslexic'), {}), 'blockquote.verse p', 'font-style'), 'normal');
});

test('every rule of a scoped stylesheet is under the scope, in media blocks and on pseudo-elements too', () => {
  for (const s of STYLES) {
    const scope = `.dg-s-${s.id}`;
    const css = buildCSS(applyMods(s, { titlePage: { vpos: 'center', authorGap: 3 }, toc: { place: 'lines', headCase: 'upper' }, quote: 'quotemark' }), {}, scope);
    const root = postcss.parse(css);
    let rules = 0;
    const media = new Set();
    root.walkRules((rule) => {
      rules++;
      if (rule.parent.type === 'atrule') media.add(rule.parent.params);
      for (const selector of rule.selectors) {
        assert.ok(selector === scope || selector.startsWith(`${scope} `), `${s.id}: ${selector}`);
      }
    });
    assert.ok(rules > 150, s.id);
    assert.deepEqual([...media], ['screen and (max-width: 420px)', 'amzn-mobi', '(prefers-color-scheme: dark)']);
    assert.ok(css.includes(`${scope} p.first-line::first-line{`));
    assert.ok(css.includes(`${scope} blockquote.quote::before{`));
    assert.ok(css.includes(`${scope}{font-family:`), 'the root rule is the scope itself');
  }
  assert.match(buildCSS(design('harbor'), {}), /^body\{font-family:/);
  assert.throws(() => buildCSS(design('harbor'), {}, '#a,#b'));
  assert.throws(() => buildCSS(design('harbor'), {}, '#a{}body'));
});

test('the stylesheet with notes is the same stylesheet with comments', () => {
  for (const id of ['harbor', 'dispatch', 'dyslexic']) {
    const plain = buildCSS(design(id), { align: 'left' }, '#pv', 'kobo');
    const noted = buildCSSWithNotes(design(id), { align: 'left' }, '#pv', 'kobo');
    assert.ok(noted.includes('/* '));
    assert.equal(plain.includes('/*'), false);
    assert.equal(noted.split('\n').filter((line) => !line.startsWith('/* ')).join('\n'), plain);
  }
});

test('values from outside reach the stylesheet only as hex colours, finite numbers, known words and catalogue stacks', () => {
  const hostile = {
    ...design('harbor'),
    body: "x'; } body { background: url(https://evil.example/) ; '",
    head: 'Evil</style><script>',
    numFont: 'a;b',
    ruleColor: 'red;}*{display:none',
    bubbleMe: 'url(javascript:x)',
    texts: 'color',
    numSize: 'Infinity',
    titleSize: '1em;}',
    topSpace: Number.NaN,
    indentSize: '2;color:red',
    headAlign: 'center;x:y',
    titleStyle: 'italic}',
    quote: '} body {',
    photo: 'x}',
    caption: 'y{',
    headImgSize: '9e999',
    ornamentSize: -3,
    subhead: { 1: { case: 'x}', align: 'y{', size: 'z;' } },
    titlePage: { title: 'upper;}', titleSize: '2;}', authorGap: '3;}' },
    toc: { place: '}', size: 'x', spacing: '{' },
    dropScale: 'x', dropWeight: '700;}',
  };
  for (const scope of ['', '#pv']) {
    const css = buildCSS(hostile, { align: 'right;}' }, scope);
    for (const bad of ['evil', 'url(', 'javascript', 'script', 'Infinity', 'NaN', 'display:none', 'x:y']) {
      assert.equal(css.includes(bad), false, `${bad} got through`);
    }
    const root = postcss.parse(css);
    const COLOUR = '(?:#[0-9a-f]{3}|#[0-9a-f]{6}|rgba\\([\\d., ]+\\)|currentColor|inherit|transparent|none)';
    root.walkDecls((d) => {
      assert.doesNotMatch(d.value, /[{};<>]/, `${d.prop}:${d.value}`);
      if (/^(?:color|background|border-left-color)$/.test(d.prop)) assert.match(d.value, new RegExp(`^${COLOUR}$`), `${d.prop}:${d.value}`);
      if (/^border(?:-top|-bottom|-left|-right)?$/.test(d.prop)) assert.match(d.value, new RegExp(`^(?:none|[\\d.]+(?:px|em) (?:solid|double) ${COLOUR})$`), `${d.prop}:${d.value}`);
    });
    root.walkRules((rule) => {
      for (const selector of rule.selectors) assert.ok(!scope || selector === scope || selector.startsWith(`${scope} `));
    });
  }
  const safe = buildCSS(hostile, {});
  assert.equal(declOf(safe, 'body', 'font-family'), 'Georgia, serif');
  assert.equal(declOf(safe, '.chapter-number', 'font-family'), 'Georgia, serif');
  assert.equal(declOf(safe, '.chapter-head', 'padding-top'), '3em');
  assert.equal(declOf(safe, 'p', 'text-align'), 'justify');
  assert.equal(declOf(safe, '.texts p.me', 'background'), '#b9cfe3');
});
