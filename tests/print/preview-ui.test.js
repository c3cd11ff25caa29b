// The print preview in a browser: spreads drawn on canvases from a real
// layout, navigation by buttons and keys, the proof view, the place kept
// when the text changes, and an older layout discarded for a newer one.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from '../browser/harness.js';

let session;
before(async () => {
  session = await openPage();
  await session.page.setViewportSize({ width: 1200, height: 900 });
});
after(async () => {
  await session?.close();
});

test('the preview draws spreads, moves through them and keeps the reader’s place', { timeout: 120000 }, async () => {
  const out = await session.page.evaluate(async () => {
    const { setSeams } = await import('/book/seams.js');
    const P = await import('/print/preview.js');
    const words = 'the harbour lamp kept its watch over water and stone while gulls argued above the nets'.split(' ');
    const para = (n, k) => `<p>${Array.from({ length: n }, (_, i) => words[(i + k) % words.length]).join(' ')}.</p>`;
    const chapter = (id, title, paras) => ({ id, type: 'chapter', title, html: Array.from({ length: paras }, (_, k) => para(60, k)).join('') });
    const book = { id: 'b1', title: 'Harbour', author: 'Ann Lee', language: 'en', elements: [chapter('c1', 'One', 30), chapter('c2', 'Two', 30)] };
    let selected = 0;
    setSeams({ currentBook: () => book, selectedIndex: () => selected });
    const host = document.createElement('div');
    host.style.cssText = 'width:1000px;height:800px';
    document.body.append(host);
    P.mountPrintPreview(host);
    P.setPrintShowing(true);
    const first = await P.renderPrint();
    const info = () => host.querySelector('.pp-info').textContent;
    const r = { pages: first.pages.length, info0: info() };
    const right = host.querySelector('.pp-right');
    r.canvas = [right.width, right.height, right.style.width];
    // Ink on the right page (the first page is a recto).
    const ink = (canvas) => {
      const d = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] < 128) n++;
      return n;
    };
    r.inkRight = ink(right);
    host.querySelector('.pp-next').click();
    r.info1 = info();
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
    r.spreadAfterKey = P.printState.printSpread;
    host.querySelector('.pp-prev').click();
    r.spreadAfterPrev = P.printState.printSpread;
    // Go to the fifth page of chapter two, then make chapter one longer.
    const two = P.printState.printModelCache.elements[1].startPage;
    P.printState.printSpread = Math.floor((two + 4 + 1) / 2);
    P.drawSpread();
    r.before = P.printPlace();
    book.elements[0].html += para(400, 3);
    const again = await P.renderPrint();
    r.after = P.printPlace();
    r.grew = again.pages.length > first.pages.length;
    r.infoAfter = info();
    // The proof view opens on a click and closes with Escape.
    host.querySelector('.pp-stage').click();
    r.proof = Boolean(document.querySelector('.pp-proof'));
    r.proofButton = document.querySelector('.pp-proof .pp-back')?.textContent;
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    r.proofClosed = !document.querySelector('.pp-proof');
    // Two layouts at once: only the newer one is shown.
    book.elements[1].title = 'Old';
    const older = P.renderPrint();
    book.elements[1].title = 'New';
    const newer = P.renderPrint();
    r.older = await older;
    await newer;
    r.jumpList = [...host.querySelectorAll('.pp-jump option')].map((o) => o.textContent);
    r.count = book.printPageCount;
    // A jump to the selected element.
    selected = 1;
    await P.renderPrint(true);
    r.jumped = P.printState.printSpread === Math.floor((P.printState.printModelCache.elements[1].startPage + 1) / 2);
    return r;
  });
  assert.ok(out.pages >= 8 && out.pages % 2 === 0, `${out.pages} pages`);
  assert.match(out.info0, /^One · Page 1 · \d+ pages in all · 5 × 8 in$/);
  assert.ok(out.inkRight > 1000, 'the first page has text on it');
  assert.match(out.info1, /^One · Pages 2 and 3 · /);
  assert.equal(out.spreadAfterKey, 2);
  assert.equal(out.spreadAfterPrev, 1);
  assert.equal(out.before.index, 1);
  assert.equal(out.after.index, 1, 'still in chapter two');
  assert.ok(Math.abs(out.after.fraction - out.before.fraction) < 0.25, 'at about the same place in it');
  assert.ok(out.grew);
  assert.match(out.infoAfter, /^Two · /);
  assert.deepEqual([out.proof, out.proofButton, out.proofClosed], [true, 'Back to the Book (Esc)', true]);
  assert.equal(out.older, null, 'the older layout was discarded');
  assert.deepEqual(out.jumpList, ['One', 'New']);
  assert.ok(out.count > 0);
  assert.equal(out.jumped, true);
  assert.deepEqual(session.errors, []);
});
