// The design gallery in a real browser: the 36 cards, each drawn with its
// own scoped stylesheet and fonts on the sample chapter, nothing leaking
// onto the page around them. A screenshot of the gallery is kept in the
// temporary folder for a person to look at.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openPage } from './harness.js';

export const GALLERY_SHOT = join(tmpdir(), 'tessary-designs-gallery.png');

let session;
before(async () => {
  session = await openPage();
  // Six columns of six cards.
  await session.page.setViewportSize({ width: 1640, height: 3000 });
});
after(async () => {
  await session?.close();
});

test('the gallery shows the 36 designs on the sample chapter, each in its own look', async (t) => {
  const { page } = session;
  const result = await page.evaluate(async () => {
    const css = document.createElement('link');
    css.rel = 'stylesheet';
    css.href = '/index.css';
    await new Promise((resolve) => {
      css.onload = resolve;
      document.head.append(css);
    });
    const { setSeams } = await import('/book/seams.js');
    await import('/design/install.js');
    const { declareFontFaces } = await import('/fonts/catalogue.js');
    const { STYLES } = await import('/design/styles.js');
    const { openGallery } = await import('/design/gallery.js');
    await import('/design/panel.js');
    declareFontFaces();
    const book = { title: 'Tide', styleId: 'harbor', opts: {}, fonts: {}, styleMods: {}, elements: [] };
    setSeams({ currentBook: () => book });
    // A paragraph of the page itself, outside every card.
    const outside = document.createElement('p');
    outside.textContent = 'Outside';
    document.body.append(outside);
    openGallery({ category: 'all' });
    await document.fonts.ready;
    const images = [...document.querySelectorAll('.dg-card img')];
    await Promise.all(images.map((img) => img.decode().catch(() => {})));
    const cards = [...document.querySelectorAll('.dg-card')];
    const first = (stack) => stack.split(',')[0].replace(/['"]/g, '').trim();
    const bodyFont = cards.map((card) => first(getComputedStyle(card.querySelector('.ds-page .text p')).fontFamily));
    const expected = STYLES.map((s) => first(s.body));
    const drop = document.querySelector('.dg-s-lantern .dropcap');
    const dropStyle = getComputedStyle(drop);
    const lanternP = getComputedStyle(drop.closest('p'));
    const loaded = new Set([...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family.replace(/['"]/g, '')));
    const missing = STYLES.flatMap((s) => [s.body, s.head].map(first)).filter((f) => !loaded.has(f));
    return {
      cards: cards.length,
      visible: cards.filter((c) => c.getBoundingClientRect().height > 200).length,
      bodyFont,
      expected,
      dropFloat: dropStyle.float,
      dropRatio: parseFloat(dropStyle.fontSize) / parseFloat(lanternP.fontSize),
      brokenImages: images.filter((img) => !(img.complete && img.naturalWidth > 0)).length,
      ornaments: document.querySelectorAll('.dg-card .scene-break img.ornament').length,
      outsideIndent: getComputedStyle(outside).textIndent,
      outsideFont: getComputedStyle(outside).fontFamily,
      missing,
    };
  });
  assert.equal(result.cards, 36);
  assert.equal(result.visible, 36);
  assert.deepEqual(result.bodyFont, result.expected);
  assert.equal(result.dropFloat, 'left');
  assert.ok(result.dropRatio > 4.5 && result.dropRatio < 6, `drop cap ${result.dropRatio} × the text`);
  assert.equal(result.brokenImages, 0);
  assert.equal(result.ornaments, 36);
  assert.equal(result.outsideIndent, '0px', 'no card’s rules reach the page');
  assert.doesNotMatch(result.outsideFont, /Garamond|Baskerville/);
  assert.deepEqual(result.missing, []);
  await page.screenshot({ path: GALLERY_SHOT });
  t.diagnostic(`gallery screenshot: ${GALLERY_SHOT}`);
  assert.deepEqual(session.errors, []);
});
