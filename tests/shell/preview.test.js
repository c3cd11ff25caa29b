// The ebook preview in the real program, whose column layout is the one
// authors see: switching from a phone to an e-reader in the middle of
// chapter 10 stays in the middle of chapter 10, and every page of the
// chapter shows its text. A screenshot of the window is kept in the
// temporary folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startMachine } from './harness.js';
import '../../web/testing/dom.js';
import { packBook } from '../../web/book/package.js';

const SHOTS = join(tmpdir(), 'tessary-preview');
const WORDS = ('the lighthouse keeper counted every wave that broke against the harbour wall while bread rose '
  + 'slowly in the warm kitchen and beyond the headland a ferry sounded its horn twice').split(' ');

function chapterText(seed) {
  let n = seed;
  const out = [];
  for (let p = 0; p < 22; p++) {
    const w = [];
    for (let i = 0; i < 60; i++) {
      n = (n * 1103515245 + 12345) % 2147483648;
      w.push(WORDS[Math.floor(n / 65536) % WORDS.length]);
    }
    out.push(`<p>${w.join(' ')}.</p>`);
  }
  return out.join('');
}

function book() {
  const elements = [{ id: 'shtitle', type: 'title', html: '' }];
  for (let c = 1; c <= 12; c++) elements.push({ id: `shc${c}`, type: 'chapter', title: `Chapter ${c}`, html: chapterText(c * 31) });
  return { id: 'bshpreview', title: 'Columns', author: 'Ann Lee', language: 'en', styleId: 'harbor', opts: {}, notes: {}, elements };
}

let machine;
let bookPath;

before(async () => {
  machine = await startMachine();
  const folder = join(machine.home, 'Writing');
  mkdirSync(folder, { recursive: true });
  bookPath = join(folder, 'Columns.tessary');
  writeFileSync(bookPath, await packBook(book()));
});

after(async () => {
  await machine?.stop();
});

const STATE = "const pv = await import('./ebook/preview.js'); return pv.previewState();";

// The section under the screen's text area, at 30 % of its width, from the top down.
const SHOWN = `const pv = await import('./ebook/preview.js');
  const shadow = pv.previewRoot();
  const r = shadow.querySelector('.pv-page').getBoundingClientRect();
  for (let y = r.top + 8; y < r.bottom; y += 12) {
    const hit = shadow.elementFromPoint(r.left + r.width * 0.3, y);
    const section = hit && hit.closest('#pvBook > section');
    if (section) return section.id;
  }
  return null;`;

test('in the real program the reader keeps their place from a phone to an e-reader, and every page shows text', async () => {
  const s = await machine.session([bookPath]);
  await s.bookWindow();
  try {
    await s.waitFor("!!document.getElementById('previewBody')");
    // The device preview in the pane (boot installs it; importing again changes nothing).
    await s.runAsync(`await import('./ebook/preview-install.js');
      const seams = await import('./book/seams.js');
      seams.renderAll(true);
      return null;`);
    await s.waitFor("!!document.getElementById('previewBody').shadowRoot?.querySelector('#pvBook section')");
    const ch10 = 10;
    await s.runAsync(`const pv = await import('./ebook/preview.js');
      const seams = await import('./book/seams.js');
      pv.showDevice('iphone');
      seams.selectElement(${ch10});
      return null;`);
    const land = async (index) => {
      const end = Date.now() + 10000;
      for (;;) {
        const st = await s.runAsync(STATE);
        if (st.place?.index === index && st.window?.pitch > 1) return st;
        if (Date.now() > end) throw new Error(`the preview did not reach element ${index}: ${JSON.stringify(st.place)}`);
        await new Promise((r) => setTimeout(r, 100));
      }
    };
    let st = await land(ch10);
    let k = st.parts.findIndex((p) => p.index === ch10);
    const phonePages = st.parts[k].pages;
    assert.ok(phonePages >= 4, `chapter 10 takes ${phonePages} pages on the phone`);
    await s.runAsync(`const pv = await import('./ebook/preview.js'); pv.turnTo(${st.starts[k] + Math.floor(phonePages / 2)}); return null;`);
    const before = (await s.runAsync(STATE)).place;
    assert.equal(await s.runAsync(SHOWN), 'pv-shc10');

    await s.runAsync("const pv = await import('./ebook/preview.js'); pv.showDevice('kindle-ereader'); await document.fonts.ready; return null;");
    await new Promise((r) => setTimeout(r, 400));
    st = await land(ch10);
    k = st.parts.findIndex((p) => p.index === ch10);
    const pages = st.parts[k].pages;
    assert.equal(st.device, 'kindle-ereader');
    assert.ok(Math.abs(st.place.fraction - before.fraction) <= 1 / pages, `${before.fraction} → ${st.place.fraction} of ${pages} pages`);
    assert.equal(await s.runAsync(SHOWN), 'pv-shc10', 'the e-reader shows chapter 10');

    mkdirSync(SHOTS, { recursive: true });
    writeFileSync(join(SHOTS, 'program-kindle-ereader.png'), await s.screenshot());

    // Every page of the chapter, turned with the next button, shows its text.
    await s.runAsync(`const pv = await import('./ebook/preview.js'); pv.turnTo(${st.starts[k]}); return null;`);
    for (let i = 0; i < pages; i++) {
      assert.equal(await s.runAsync(SHOWN), 'pv-shc10', `page ${i + 1} of chapter 10`);
      await s.runAsync("const pv = await import('./ebook/preview.js'); pv.previewRoot().querySelector('.pv-next').click(); return null;");
    }
    assert.equal(await s.runAsync(SHOWN), 'pv-shc11', 'the next page starts chapter 11');
  } finally {
    await s.end();
  }
});
