// Fonts as a browser shows them: the catalogue's screen faces (woff2 for the
// named families, face files for the rest), and a user font registered from
// its bytes, all loading under the family names the stacks use.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness.js';

let session;
before(async () => {
  session = await openPage();
});
after(async () => {
  await session?.close();
});

test('catalogue and user fonts load on screen under their family names', async () => {
  const result = await session.page.evaluate(async () => {
    const { declareFontFaces } = await import('/fonts/catalogue.js');
    const { registerUserFont } = await import('/fonts/user-fonts.js');
    declareFontFaces();
    await new Promise((resolve) => {
      const link = document.getElementById('screen-fonts');
      if (link.sheet) resolve();
      else link.addEventListener('load', resolve);
    });
    const bytes = new Uint8Array(await (await fetch('/print/fonts/cardo-italic.ttf')).arrayBuffer());
    registerUserFont({ id: 'user-screen1', name: 'My Cardo', cat: 'serif' }, { regular: bytes });
    const specs = {
      garamondBoldItalic: "italic 700 20px 'EB Garamond'",
      manrope: "400 20px 'Manrope'",
      loraItalic: "italic 400 20px 'Lora'",
      dyslexicBold: "700 20px 'OpenDyslexic'",
      mine: "400 20px 'My Cardo'",
    };
    const out = {};
    for (const [key, fontSpec] of Object.entries(specs)) {
      const faces = await document.fonts.load(fontSpec, 'Hamburgefonstiv');
      out[key] = faces.length > 0 && document.fonts.check(fontSpec, 'Hamburgefonstiv');
    }
    // The same text is wider in the catalogue font than in a fallback that never loads.
    const ctx = document.createElement('canvas').getContext('2d');
    ctx.font = "40px 'Bebas Neue', monospace";
    await document.fonts.load(ctx.font, 'WIDE words');
    const bebas = ctx.measureText('WIDE words').width;
    ctx.font = '40px monospace';
    out.bebasDiffers = Math.abs(bebas - ctx.measureText('WIDE words').width) > 5;
    return out;
  });
  assert.deepEqual(result, { garamondBoldItalic: true, manrope: true, loraItalic: true, dyslexicBold: true, mine: true, bebasDiffers: true });
  assert.deepEqual(session.errors, []);
});
