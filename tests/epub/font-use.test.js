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
