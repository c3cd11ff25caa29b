// The font analysis in a real browser where many elements share a style:
// features asked for by a few of them, after many alike, are still found.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from '../browser/harness.js';

let session;
before(async () => {
  session = await openPage();
});
after(async () => {
  await session?.close();
});

test('features of the few elements among many alike: position, numbers, settings, variant on a pseudo-element', async () => {
  const uses = await session.page.evaluate(async () => {
    const { ebookFontUses } = await import('/ebook/font-use.js');
    const { xhtml } = await import('/ebook/page.js');
    const css = "body{font-family:'Lora', serif}.up{font-variant-position:super}.down{font-variant-position:sub}"
      + ".old{font-variant-numeric:oldstyle-nums}.ss{font-feature-settings:'ss02' on}.b{font-weight:700}"
      + ".mark::after{content:'*';font-variant-caps:small-caps}";
    const plain = '<p>Plain text.</p>'.repeat(200);
    const pages = [
      xhtml('One', `${plain}<p>Water is H<span class="down">2</span>O.</p>${plain}`, 'en'),
      xhtml('Two', `${plain}<p>The 1<span class="up">st</span> of <span class="old">1984</span>.</p>`, 'en'),
      xhtml('Three', `${plain}<p class="ss">Alternates.</p><p class="b mark">Bold.</p>`, 'en'),
    ];
    const map = await ebookFontUses(css, pages);
    return Object.fromEntries([...map].map(([family, use]) => [family, { variants: [...use.variants].sort(), features: [...use.features].sort() }]));
  });
  assert.deepEqual(uses.lora, { variants: ['bold', 'regular'], features: ['onum', 'smcp', 'ss02', 'subs', 'sups'] });
  assert.deepEqual(uses.serif, uses.lora);
  assert.deepEqual(session.errors, []);
});

test('pages read by their chains of elements give what pages laid out whole give; first lines and letters count', async () => {
  const result = await session.page.evaluate(async () => {
    const { ebookFontUses } = await import('/ebook/font-use.js');
    const { xhtml } = await import('/ebook/page.js');
    const css = "body{font-family:'Lora', serif}h1,h2{font-family:'Oswald', sans-serif;font-weight:700}"
      + "p.first-line::first-line{font-variant:small-caps}.drop::first-letter{font-family:'Drop'}"
      + ":lang(fr){font-style:italic}[data-kind=\"aside\"]{font-weight:700}li .n{font-variant-numeric:oldstyle-nums}"
      + "blockquote p{font-family:'Quote'}.b.c{font-feature-settings:'ss01' on}.scene::before{content:'*';font-family:'Orn'}"
      + "svg text{font-family:'Never'}#special{font-family:'Special'}";
    const many = (k) => Array.from({ length: 40 }, (_, i) => `<p id="p${k}-${i}">Text <em>${i}</em> and <a href="#n${i}">a link</a>.</p>`).join('');
    const pages = [
      xhtml('One', `<section class="element"><h1>One</h1><p class="first-line">Opening line.</p>${many(1)}<p class="lead">Lead.</p><p class="drop">Drop.</p></section>`, 'en'),
      xhtml('Two', `<section class="element"><h2>Two</h2><p class="lead">Lead.</p>${many(2)}<p>Une <span lang="fr">phrase</span>.</p><div data-kind="aside"><p>Aside.</p></div>`
        + '<ol><li>One <span class="n">12</span></li><li>Two</li></ol><blockquote><p>Quoted.</p></blockquote></section>', 'en'),
      xhtml('Three', `<section class="element"><p class="c b">Set.</p><p class="scene"> </p><p id="special">Special.</p>`
        + '<svg xmlns="http://www.w3.org/2000/svg"><text>never</text></svg><table><tr><td>Cell</td></tr></table></section>', 'en'),
    ];
    const show = (map) => Object.fromEntries([...map].map(([family, use]) => [family, { variants: [...use.variants].sort(), features: [...use.features].sort() }]).sort());
    // A rule that looks at siblings and sets a font has every page laid out whole.
    const whole = '\n.never-a + .never-b{font-family:inherit}';
    return {
      chains: show(await ebookFontUses(css, pages)),
      whole: show(await ebookFontUses(css + whole, pages)),
      sibling: show(await ebookFontUses(`${css}\nh2 + p{font-family:'After'}`, pages)),
    };
  });
  assert.deepEqual(result.chains, result.whole);
  const { chains, sibling } = result;
  assert.deepEqual(chains.lora, { variants: ['bold', 'italic', 'regular'], features: ['onum', 'smcp', 'ss01'] });
  assert.deepEqual(chains.oswald, { variants: ['bold'], features: [] });
  assert.deepEqual([chains.drop, chains.quote, chains.orn, chains.special].map((u) => u?.variants), [['regular'], ['regular'], ['regular'], ['regular']]);
  assert.equal(chains.never, undefined);
  // The paragraph after a second-level heading has a face of its own: found with the pages laid out whole.
  assert.deepEqual(sibling.after, { variants: ['regular'], features: [] });
  assert.deepEqual(session.errors, []);
});

test('an analysis of pages and a stylesheet met two stores back is taken again; another stylesheet is analysed afresh', async () => {
  const result = await session.page.evaluate(async () => {
    const { ebookFontUses } = await import('/ebook/font-use.js');
    const { xhtml } = await import('/ebook/page.js');
    const pages = [xhtml('One', '<p>Plain <b>bold</b> text.</p>', 'en')];
    const a = "body{font-family:'Lora', serif}";
    const b = "body{font-family:'Oswald', sans-serif}";
    const first = await ebookFontUses(a, pages);
    const other = await ebookFontUses(b, [...pages]);
    // The same texts again, as new strings (each store renders its pages anew).
    const again = await ebookFontUses([...a].join(''), pages.map((p) => [...p].join('')));
    return { same: again === first, differs: other !== first, oswald: [...other.keys()].includes('oswald') };
  });
  assert.deepEqual(result, { same: true, differs: true, oswald: true });
  assert.deepEqual(session.errors, []);
});

test('the next store\'s analysis reads the pages the last one parsed without parsing them again, and finds what a fresh analysis finds', async () => {
  const result = await session.page.evaluate(async () => {
    const { ebookFontUses } = await import('/ebook/font-use.js?reused');
    const fresh = (await import('/ebook/font-use.js?fresh')).ebookFontUses;
    const { xhtml } = await import('/ebook/page.js');
    const pages = [
      xhtml('One', '<p>Plain <b>bold</b> and <i>slanted</i> text.</p><h2 class="title">Head</h2>', 'en'),
      xhtml('Two', '<p class="quote">Quoted <em>words</em>.</p><ul><li>An item</li></ul>', 'en'),
      xhtml('Three', '<p>Only <span class="sc">small capitals</span> here.</p>', 'en'),
    ];
    const a = "body{font-family:'Lora', serif} h2{font-family:'Oswald', sans-serif}";
    const b = "body{font-family:'Lora', serif} .quote{font-style:italic} .sc{font-variant:small-caps}";
    const shape = (uses) => Object.fromEntries([...uses].map(([family, u]) => [family, { variants: [...u.variants].sort(), features: [...u.features].sort() }]));
    await ebookFontUses(a, pages);
    const parse = DOMParser.prototype.parseFromString;
    let parsed = 0;
    DOMParser.prototype.parseFromString = function (...args) {
      parsed++;
      return parse.apply(this, args);
    };
    let other;
    let fewer;
    try {
      // Each store renders its pages anew: the same texts as new strings.
      other = await ebookFontUses(b, pages.map((p) => [...p].join('')));
      fewer = await ebookFontUses(a, pages.slice(1).map((p) => [...p].join('')));
    } finally {
      DOMParser.prototype.parseFromString = parse;
    }
    return {
      parsed,
      other: shape(other),
      otherFresh: shape(await fresh(b, pages)),
      fewer: shape(fewer),
      fewerFresh: shape(await fresh(a, pages.slice(1))),
    };
  });
  assert.equal(result.parsed, 0);
  assert.deepEqual(result.other, result.otherFresh);
  assert.deepEqual(result.fewer, result.fewerFresh);
  assert.ok(result.other.lora.variants.includes('italic') && result.other.lora.features.includes('smcp'));
  assert.deepEqual(session.errors, []);
});
