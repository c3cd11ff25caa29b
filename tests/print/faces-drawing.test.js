// The print faces join the page's fonts only when pages are drawn: each
// face added has the browser shape all the page's text again, which a
// layout for a PDF or a page count has no use for.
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

test('a layout and its PDF give the page no fonts; drawing a page gives it the faces it draws with', async () => {
  const result = await session.page.evaluate(async () => {
    const { fixtureLayout } = await import('/testing/print-fixture.js');
    const printFaces = () => [...document.fonts].filter((f) => f.family.replace(/"/g, '').startsWith('OP-')).length;
    const { engine, model, layout } = await fixtureLayout();
    await engine.pdf(model, layout, { bleed: 0 });
    const afterPdf = printFaces();
    const canvas = document.createElement('canvas');
    engine.drawPage(canvas, layout.pages[model.elements.find((e) => e.type === 'chapter').startPage], layout, 1);
    const afterDraw = printFaces();
    const loaded = Object.keys(engine.faces).length;
    await engine.facesForDrawing();
    return { afterPdf, afterDraw, loaded, readyAgain: printFaces() };
  });
  assert.equal(result.afterPdf, 0);
  assert.ok(result.loaded > 0);
  assert.equal(result.afterDraw, result.loaded, 'every loaded face is there to draw with');
  assert.equal(result.readyAgain, result.loaded, 'asking again adds none twice');
  assert.deepEqual(session.errors, []);
});
