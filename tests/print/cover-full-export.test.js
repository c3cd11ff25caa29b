// The Full Cover dialog in the real page: a short book's plain spine and
// its note, the text box dragged into the barcode area, a series layout
// kept in the page store (not local settings) and taken by another book,
// and both exports read back at the cover's size. Screenshots and the
// exported cover stay in the temporary folder to be looked at.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWritingScreen } from '../browser/harness.js';
import { bilevelPNG } from '../../web/book/png.js';

const OUT = process.env.TEST_OUT || mkdtempSync(join(tmpdir(), 'tessary-full-cover-'));

let session;
let page;
before(async () => {
  session = await openWritingScreen();
  page = session.page;
});
after(async () => {
  await session?.close();
});

async function showCoverBook(id, pages, extra = {}) {
  await page.evaluate(async ({ id, pages, extra }) => {
    const { showBook } = await import('/desk/saving.js');
    const c = document.createElement('canvas');
    c.width = 600;
    c.height = 900;
    const g = c.getContext('2d');
    const grad = g.createLinearGradient(0, 0, 600, 900);
    grad.addColorStop(0, '#0b3d5c');
    grad.addColorStop(1, '#e0a040');
    g.fillStyle = grad;
    g.fillRect(0, 0, 600, 900);
    const blurb = 'The harbour town wakes to find the lighthouse dark. **Nobody** remembers the keeper leaving, and the ferry will not sail. '.repeat(3);
    await showBook({
      id, title: 'Harbour Lights', author: 'Ann Lee', language: 'en', seriesName: 'Tides', seriesNumber: '2', cover: c.toDataURL('image/jpeg', 0.9),
      listing: { description: `<p>${blurb}</p><p>A story of salt and second chances.</p>` },
      elements: [{ id: `${id}t`, type: 'title', title: '', html: '' }, { id: `${id}c`, type: 'chapter', title: 'One', html: '<p>Text.</p>' }],
      print: { trim: '6x9' }, printPageCount: pages, ...extra,
    }, { selected: 1 });
  }, { id, pages, extra });
}

const notes = () => page.$$eval('.fc-notes li', (li) => li.map((l) => l.textContent));
async function openFull() {
  await page.evaluate(async () => (await import('/print/cover-full-dialog.js')).openFullCover());
  await page.waitForFunction(() => Number(document.querySelector('#full-cover-sheet')?.dataset.drawn) > 0, null, { timeout: 30000 });
}

test('no cover text is set before its font has loaded', async () => {
  await showCoverBook('fc-fonts', 300, { seriesNumber: '1' });
  const calls = await page.evaluate(async () => {
    const seen = [];
    const real = CanvasRenderingContext2D.prototype.fillText;
    CanvasRenderingContext2D.prototype.fillText = function fillText(text, ...rest) {
      const family = /(cc-[a-z0-9-]+)/.exec(this.font)?.[1];
      // A face of that family, loaded and in the page's fonts: otherwise the canvas sets a stand-in.
      if (family) seen.push([family, [...document.fonts].some((f) => f.family.replace(/["']/g, '') === family && f.status === 'loaded')]);
      return real.call(this, text, ...rest);
    };
    try {
      const { prepareFullCover } = await import('/print/cover-full-dialog.js');
      const { drawFullCover } = await import('/print/cover-full-draw.js');
      const prep = await prepareFullCover();
      prep.cc = { ...prep.cc, font: 'alegreya', spineFont: 'abril-fatface', badgeOn: true };
      await drawFullCover(document.createElement('canvas'), 40, false, prep);
    } finally {
      CanvasRenderingContext2D.prototype.fillText = real;
    }
    return seen;
  });
  const families = new Set(calls.map((c) => c[0]));
  assert.ok(families.has('cc-alegreya') && families.has('cc-abril-fatface'), [...families].join(', '));
  assert.deepEqual(calls.filter((c) => !c[1]), [], 'every text was set in a loaded face');
});

test('a 60-page book gets a plain spine with the note; the blurb comes from the listing', async () => {
  await showCoverBook('fc-short', 60);
  await openFull();
  const said = await notes();
  assert.ok(said.includes('KDP prints spine text only on books with 79 pages or more, so the spine is left plain.'), said.join('\n'));
  assert.match(await page.inputValue('[data-k=blurb]'), /^The harbour town wakes/);
  await page.keyboard.press('Escape');
});

test('dragging the text box into the barcode area notes it, and the drag is kept', async () => {
  await showCoverBook('fc-long', 320, { seriesNumber: '3' });
  await openFull();
  assert.equal((await notes()).some((n) => n.startsWith('The text box reaches')), false);
  await page.check('[data-k=badgeOn]');
  const box = await page.locator('.fc-box').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 + 120, { steps: 5 });
  await page.mouse.up();
  await page.waitForFunction(() => [...document.querySelectorAll('.fc-notes li')].some((l) => l.textContent.startsWith('The text box reaches into the barcode area')), null, { timeout: 10000 });
  const stored = await page.evaluate(async () => (await import('/book/seams.js')).currentBook().coverCreator.box);
  assert.ok(stored && stored.y > 1, JSON.stringify(stored));
  await page.screenshot({ path: join(OUT, 'full-cover.png') });
});

test('a colour picked from the cover becomes the back colour; the magnifier shows the cover at 300 dpi', async () => {
  await page.click('[data-pick=bg]');
  await page.waitForFunction(() => document.querySelector('.fc-stage')?.classList.contains('fc-picking'));
  const stage = await page.locator('.fc-stage canvas').first().boundingBox();
  // Near the front's far corner the picture is orange.
  await page.mouse.move(stage.x + stage.width * 0.97, stage.y + stage.height * 0.95);
  assert.equal(await page.isVisible('.fc-loupe'), true, 'the loupe follows the pointer');
  await page.mouse.click(stage.x + stage.width * 0.97, stage.y + stage.height * 0.95);
  await page.waitForFunction(() => !document.querySelector('.fc-stage')?.classList.contains('fc-picking'));
  const bg = await page.evaluate(async () => (await import('/book/seams.js')).currentBook().coverCreator.bg);
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(bg.slice(i, i + 2), 16));
  assert.ok(r > 150 && r > b, `an orange from the picture, not ${bg}`);
  await page.check('[data-act=magnify]');
  await page.mouse.move(stage.x + stage.width * 0.3, stage.y + stage.height * 0.3);
  await page.mouse.move(stage.x + stage.width * 0.31, stage.y + stage.height * 0.31);
  await page.waitForFunction(() => { const l = document.querySelector('.fc-loupe'); return l && !l.hidden && l.width === 240; }, null, { timeout: 30000 });
  await page.screenshot({ path: join(OUT, 'full-cover-magnifier.png') });
  await page.uncheck('[data-act=magnify]');
});

test('the front picture sized by percentage and moved by its handle; Fill the Front covers again', async () => {
  const uncovered = 'The front picture doesn’t cover the whole front and its bleed: make it bigger or press Fill the Front, or those edges print white.';
  assert.equal((await notes()).includes(uncovered), false);
  assert.equal(await page.inputValue('[data-size=front]'), '100');
  await page.fill('[data-size=front]', '50');
  await page.press('[data-size=front]', 'Tab');
  await page.waitForFunction((n) => [...document.querySelectorAll('.fc-notes li')].some((l) => l.textContent === n), uncovered);
  const half = await page.evaluate(async () => (await import('/book/seams.js')).currentBook().coverCreator.frontPic);
  const handle = await page.locator('[data-frame=front] .fc-move').boundingBox();
  await page.mouse.move(handle.x + 6, handle.y + 6);
  await page.mouse.down();
  await page.mouse.move(handle.x + 46, handle.y + 26, { steps: 4 });
  await page.mouse.up();
  const moved = await page.evaluate(async () => (await import('/book/seams.js')).currentBook().coverCreator.frontPic);
  assert.ok(moved.x > half.x && moved.y > half.y && Math.abs(moved.w - half.w) < 1e-9, `${JSON.stringify(half)} → ${JSON.stringify(moved)}`);
  await page.click('[data-act=fillFront]');
  await page.waitForFunction((n) => !document.querySelector('.fc-notes').textContent.includes(n), uncovered);
  assert.equal(await page.evaluate(async () => (await import('/book/seams.js')).currentBook().coverCreator.frontPic ?? null), null);
});

test('a small spine picture chosen from a file is stored and noted as too small', async () => {
  const file = join(OUT, 'spine.png');
  writeFileSync(file, bilevelPNG(20, 300, (x, y) => (x + y) % 9 < 4));
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('[data-pic=spineImg]')]);
  await chooser.setFiles(file);
  await page.waitForFunction(() => [...document.querySelectorAll('.fc-notes li')].some((l) => l.textContent.startsWith('The spine picture is 20 × 300 pixels. At this size it should be at least')), null, { timeout: 15000 });
  assert.match(await page.evaluate(async () => (await import('/book/seams.js')).currentBook().coverCreator.spineImg.slice(0, 23)), /^data:image\/jpeg;base64,/);
  await page.click('[data-act=noSpineImg]');
  await page.waitForFunction(() => !document.querySelector('.fc-notes').textContent.includes('The spine picture is'));
});

test('the series layout is kept in the page store, and another book of the series takes it', async () => {
  await page.fill('[data-k=headline]', 'A Tides Novel');
  await page.click('[data-act=keepSeries]');
  await page.waitForFunction(() => document.body.textContent.includes('Kept this cover layout for the “Tides” series.'));
  const kept = await page.evaluate(async () => {
    const { metaGet } = await import('/book/store.js');
    const stored = await metaGet('cover-series:tides', null);
    const local = Object.keys(localStorage).filter((k) => /cover|series/i.test(k));
    return { headline: stored?.cc?.headline, blurb: 'blurb' in (stored?.cc || {}), d: stored?.seriesBadgeD, local };
  });
  assert.deepEqual({ ...kept, d: typeof kept.d }, { headline: 'A Tides Novel', blurb: false, d: 'number', local: [] });
  await page.keyboard.press('Escape');
  await showCoverBook('fc-next', 500, { seriesNumber: '4' });
  await openFull();
  assert.equal(await page.inputValue('[data-k=headline]'), 'A Tides Novel');
  const cc = await page.evaluate(async () => (await import('/book/seams.js')).currentBook().coverCreator);
  assert.equal(cc.seriesBadgeD, kept.d, 'the thicker book takes the thinner one’s badge size');
  assert.match(cc.blurb, /^The harbour town wakes/, 'its own blurb stays');
});

test('the cover exports as a 300 dpi PNG and a PDF page of the cover’s size', async () => {
  const g = await page.evaluate(async () => {
    const { fullCoverGeometry } = await import('/print/cover-full-dialog.js');
    const x = fullCoverGeometry();
    return { w: x.w, h: x.h };
  });
  const started = Date.now();
  const [png] = await Promise.all([page.waitForEvent('download', { timeout: 60000 }), page.click('[data-act=png]')]);
  const ms = Date.now() - started;
  const pngPath = join(OUT, 'full-cover-export.png');
  await png.saveAs(pngPath);
  const bytes = readFileSync(pngPath);
  assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [Math.round(g.w * 300), Math.round(g.h * 300)]);
  assert.match(png.suggestedFilename(), /^Harbour-Lights paperback cover 6×9 500p cream\.png$/);
  const [pdf] = await Promise.all([page.waitForEvent('download', { timeout: 60000 }), page.click('[data-act=pdf]')]);
  const pdfPath = join(OUT, 'full-cover-export.pdf');
  await pdf.saveAs(pdfPath);
  const info = execFileSync('pdfinfo', [pdfPath], { encoding: 'utf8' });
  const [, w, h] = info.match(/Page size:\s+([\d.]+) x ([\d.]+) pts/);
  assert.ok(Math.abs(Number(w) - g.w * 72) < 0.01 && Math.abs(Number(h) - g.h * 72) < 0.01, `${w} × ${h}`);
  console.log(`full cover ${Math.round(g.w * 300)} × ${Math.round(g.h * 300)} px drawn and saved as PNG in ${ms} ms`);
});
