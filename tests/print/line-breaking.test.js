// The line breaking choice in Print Settings › Text Adjustments, in the
// real page: optimum fit is the default, choosing Simple is stored with
// the book's print settings and lays the book out again first-fit, and
// the looser lines of first fit show in the new layout.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openWritingScreen } from '../browser/harness.js';

let session;
let page;
before(async () => {
  session = await openWritingScreen();
  page = session.page;
  await page.evaluate(async () => {
    const { showBook } = await import('/desk/saving.js');
    const words = 'the keeper counted every wave that broke against the harbour wall while extraordinary bread rose slowly in the warm kitchen'.split(' ');
    const para = (k) => `<p>${Array.from({ length: 90 }, (_, i) => words[(i * 7 + k) % words.length]).join(' ')}.</p>`;
    const elements = [{ id: 'lbt', type: 'title', title: '', html: '' }];
    for (let c = 1; c <= 3; c++) elements.push({ id: `lbc${c}`, type: 'chapter', title: `Chapter ${c}`, html: Array.from({ length: 8 }, (_, k) => para(c + k)).join('') });
    await showBook({ id: 'lb-book', title: 'Harbour Lights', author: 'Ann Lee', language: 'en', elements, print: { trim: '5x8' } }, { selected: 1 });
  });
});
after(async () => {
  await session?.close();
});

// The places of the words of each body line in the current layout.
const SPACES = async () => {
  const { printState } = await import('/print/preview.js');
  const L = printState.printLayout;
  if (!L) return null;
  const out = [];
  // The body size: the size of most text.
  const count = new Map();
  for (const p of L.pages) for (const op of p.ops) if (op.op === 'text') count.set(op.size, (count.get(op.size) || 0) + 1);
  const body = [...count].sort((a, b) => b[1] - a[1])[0][0];
  for (const p of L.pages) {
    const rows = new Map();
    for (const op of p.ops) if (op.op === 'text' && !op.deco && op.size === body) {
      const key = op.y.toFixed(2);
      if (!rows.has(key)) rows.set(key, []);
      rows.get(key).push(op);
    }
    for (const row of rows.values()) {
      row.sort((a, b) => a.x - b.x);
      out.push(row.map((o) => o.x).join(','));
    }
  }
  return { id: L.pages.length + ':' + out.length, rows: out };
};

test('Print Settings offers Optimum Fit (chosen) and Simple; choosing Simple is stored and lays the book out again', async () => {
  await page.evaluate(async () => {
    const { openPrintSettings } = await import('/print/settings-pane.js');
    openPrintSettings();
  });
  await page.waitForSelector('#print-settings-sheet');
  if (await page.getAttribute('[data-toggle="text"]', 'aria-expanded') !== 'true') await page.click('[data-toggle="text"]');
  await page.waitForSelector('input[name="lineBreaking"]');
  const choices = await page.$$eval('input[name="lineBreaking"]', (rs) => rs.map((r) => [r.value, r.checked, r.parentElement.textContent.trim()]));
  assert.deepEqual(choices, [['optimum', true, 'Optimum Fit'], ['simple', false, 'Simple']]);
  // Waits for a layout other than the marked one (the preview lays out after a short delay).
  const nextLayout = async () => {
    for (let i = 0; i < 600; i++) {
      const ready = await page.evaluate(async () => {
        const L = (await import('/print/preview.js')).printState.printLayout;
        return Boolean(L && !L.seen);
      });
      if (ready) {
        await page.evaluate(async () => { (await import('/print/preview.js')).printState.printLayout.seen = true; });
        return;
      }
      await page.waitForTimeout(100);
    }
    throw new Error('no new layout');
  };
  await nextLayout();
  const optimum = await page.evaluate(SPACES);
  assert.ok(optimum.rows.length > 50, `${optimum.rows.length} body lines`);
  await page.check('input[name="lineBreaking"][value="simple"]');
  const stored = await page.evaluate(async () => (await import('/book/seams.js')).currentBook().print.lineBreaking);
  assert.equal(stored, 'simple');
  await nextLayout();
  const simple = await page.evaluate(SPACES);
  // The same text broken another way: some body lines differ.
  const same = simple.rows.filter((r) => optimum.rows.includes(r)).length;
  assert.ok(same < simple.rows.length, 'the layout changed with the setting');
  await page.check('input[name="lineBreaking"][value="optimum"]');
  assert.equal(await page.evaluate(async () => (await import('/book/seams.js')).currentBook().print.lineBreaking), 'optimum');
});
