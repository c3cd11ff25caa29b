// The printed cover's geometry, its notes and warnings, and its exports
// read back by poppler: the worked covers, page counts printed otherwise,
// spine text by page count, right-to-left covers with the barcode, and a
// PDF whose page is exactly the cover's size.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { crc32 as zlibCrc } from 'node:zlib';
import { bilevelPNG } from '../../web/book/png.js';
import {
  barcodeRect, coverFacts, coverFileName, coverGeometry, coverPagesNote, coverPDF, coverPanels, coverSafe, coverSVG, coverWarnings, pngWithDpi,
} from '../../web/print/cover.js';

const near = (a, b, msg) => assert.ok(Math.abs(a - b) < 1e-6, `${msg}: ${a} ≠ ${b}`);

test('the worked covers: spine and full size', () => {
  const cases = [
    // [input, pages printed, spine, w, h]
    [{ trim: { w: 6, h: 9 }, pages: 200, paper: 'white' }, 200, 0.4504, 12.7004, 9.25],
    [{ trim: { w: 5, h: 8 }, pages: 301, paper: 'cream' }, 302, 0.755, 11.005, 8.25],
    [{ trim: { w: 6, h: 9 }, pages: 200, paper: 'cream', binding: 'hardcover' }, 200, 0.689, 14.265, 10.418],
  ];
  for (const [input, pages, spine, w, h] of cases) {
    const g = coverGeometry(input);
    const tag = JSON.stringify(input);
    assert.equal(g.pages, pages, tag);
    near(g.spine, spine, `${tag} spine`);
    near(g.w, w, `${tag} width`);
    near(g.h, h, `${tag} height`);
  }
});

test('page counts printed otherwise get their note', () => {
  const cases = [
    [{ pages: 301 }, 302, 'Pages are printed on both sides of each sheet, so 301 pages is printed as 302.'],
    [{ pages: 20 }, 24, 'Paperbacks have at least 24 pages, so 20 pages is printed as 24.'],
    [{ pages: 600, binding: 'hardcover' }, 550, 'Hardcovers at KDP have at most 550 pages. Your book has 600.'],
    [{ pages: 60, binding: 'hardcover' }, 76, 'Hardcovers have at least 76 pages, so 60 pages is printed as 76.'],
    [{ pages: 900 }, 828, 'Paperbacks at KDP have at most 828 pages. Your book has 900.'],
    [{ pages: 200 }, 200, ''],
    [{ pages: 199.6 }, 200, ''],
    [{}, 24, ''],
  ];
  for (const [input, pages, note] of cases) {
    const g = coverGeometry({ trim: { w: 6, h: 9 }, ...input });
    assert.equal(g.pages, pages, JSON.stringify(input));
    assert.equal(coverPagesNote(g), note, JSON.stringify(input));
  }
});

test('spine text from 79 pages, and the facts say so', () => {
  const cases = [[60, false], [78, false], [79, true], [80, true]];
  for (const [pages, allowed] of cases) {
    const g = coverGeometry({ trim: { w: 6, h: 9 }, pages });
    assert.equal(g.spineText, allowed, `${pages}`);
    assert.equal(coverSafe(g).spine === null, !allowed);
    const row = coverFacts(g).find((f) => f[0] === 'Spine text');
    assert.deepEqual(row, allowed ? ['Spine text', 'Allowed', 'keep it 0.0625 in from each spine fold'] : ['Spine text', 'Not allowed', 'KDP needs 79 pages or more for spine text']);
    assert.equal(coverSVG(g).includes('stroke-dasharray="0.05 0.04"'), allowed, 'the dashed spine safe area');
  }
});

test('left-to-right and right-to-left panels, safe areas and the barcode', () => {
  const ltr = coverGeometry({ trim: { w: 6, h: 9 }, pages: 200, paper: 'white' });
  const rtl = coverGeometry({ trim: { w: 6, h: 9 }, pages: 200, paper: 'white', rtl: true });
  const P = coverPanels(ltr);
  const R = coverPanels(rtl);
  near(P.back.x, 0.125, 'ltr back');
  near(P.front.x, 0.125 + 6 + 0.4504, 'ltr front');
  near(R.front.x, 0.125, 'rtl front');
  near(R.back.x, 0.125 + 6 + 0.4504, 'rtl back');
  // KDP: by the spine whatever the setting; bottom 0.25 above the trim.
  for (const at of [0, 0.5, 1]) {
    const b = barcodeRect(ltr, at);
    near(b.x, 6.125 - 0.25 - 2, `ltr kdp ${at}`);
    near(b.y + b.h, 9.125 - 0.25, 'bottom');
    near(barcodeRect(rtl, at).x, 6.5754 + 0.25, `rtl kdp ${at}`);
  }
  // Other printers move it between the outer edge and the spine, mirrored for right-to-left.
  const ing = coverGeometry({ printer: 'ingram', trim: { w: 6, h: 9 }, pages: 200, rtl: true });
  const ingL = coverGeometry({ printer: 'ingram', trim: { w: 6, h: 9 }, pages: 200 });
  const back = coverPanels(ing).back;
  near(barcodeRect(ing, 0).x + 2, back.x + back.w - 0.25, 'rtl outer');
  near(barcodeRect(ing, 1).x, back.x + 0.25, 'rtl by the spine');
  near(barcodeRect(ingL, 0).x, 0.375, 'ltr outer');
  near(barcodeRect(ingL, 0.5).x, (0.375 + coverPanels(ingL).back.x + 6 - 2.25) / 2, 'ltr halfway');
  // Hardcover: clear of the hinge, bottom 0.76 above the cover's edge.
  const hc = coverGeometry({ trim: { w: 6, h: 9 }, pages: 200, binding: 'hardcover', rtl: true });
  const hb = barcodeRect(hc);
  near(hb.x, coverPanels(hc).spine.x + hc.spine + 0.25 + 0.4, 'hardcover rtl by the spine');
  near(hb.y + hb.h, hc.h - 0.76, 'hardcover bottom');
  const hs = coverSafe(hc);
  near(hs.front.x, 0.591 + 0.125, 'front safe from the outer edge');
  near(hs.front.x + hs.front.w, coverPanels(hc).spine.x - 0.4 - 0.125, 'front safe clear of the hinge');
  near(hs.back.x, coverPanels(hc).back.x + 0.4 + 0.125, 'back safe clear of the hinge');
});

test('IngramSpark: paperback only, its papers with fallback, and the thickness warning', () => {
  const g = coverGeometry({ printer: 'ingram', binding: 'hardcover', trim: { w: 6, h: 9 }, pages: 200, paper: 'premium' });
  assert.equal(g.bind, 'paperback');
  assert.equal(g.paper.id, 'white');
  near(g.spine, 200 * 0.0022523, 'ingram white');
  const warnings = coverWarnings(g, { w: 6, h: 9 });
  assert.deepEqual(warnings, ['IngramSpark’s paper thickness varies a little by binding and printer. Before you upload, check the size with IngramSpark’s own cover template generator.']);
  // KDP hardcovers do not offer standard colour: the first paper stands in.
  assert.equal(coverGeometry({ binding: 'hardcover', paper: 'color', trim: { w: 6, h: 9 }, pages: 200 }).paper.id, 'white');
  assert.equal(coverGeometry({ paper: 'creme', trim: { w: 6, h: 9 }, pages: 200 }).paper.id, 'white');
  assert.equal(coverGeometry({ printer: 'ingram', paper: 'groundwood', trim: { w: 6, h: 9 }, pages: 200 }).paper.thick, 0.0027);
});

test('a trim unlike the book’s is warned about; trims within 0.005 in are the same', () => {
  const g = coverGeometry({ trim: { w: 6, h: 9 }, pages: 301 });
  assert.deepEqual(coverWarnings(g, { w: 6.004, h: 8.996 }), ['Pages are printed on both sides of each sheet, so 301 pages is printed as 302.']);
  assert.equal(coverWarnings(g, { w: 5, h: 8 }, '5 × 8 in')[0], 'Your book’s print settings use 5 × 8 in. The cover must have the same trim size as the pages inside: change one of them so they match (Publish ▸ Print Settings…).');
});

test('facts, the caption and the file name', () => {
  const g = coverGeometry({ trim: { w: 6, h: 9 }, pages: 200, paper: 'white' });
  assert.deepEqual(coverFacts(g).slice(0, 5), [
    ['Full cover size', '12.7004 × 9.25 in', '322.6 × 235.0 mm'],
    ['Spine width', '0.4504 in', '200 pages'],
    ['At 300 dpi', '3810 × 2775 px', 'the resolution printers ask for'],
    ['Front and back', '6 × 9 in each', 'plus 0.125 in bleed on the outside edges'],
    ['Keep text inside', '0.125 in inside the trim', 'the blue lines'],
  ]);
  const hc = coverGeometry({ trim: { w: 6, h: 9 }, pages: 200, paper: 'cream', binding: 'hardcover' });
  assert.deepEqual(coverFacts(hc)[1], ['Spine width', '0.689 in', '200 pages, with the case']);
  assert.match(coverSVG(hc), /Hardcover · full cover 14.265 × 10.418 in · wrap 0.591 in \(red\) · trim \(dashed\) · safe area \(blue\) · spine \(purple\) · hinges \(light purple\)/);
  assert.match(coverSVG(g), /Paperback · full cover 12.7004 × 9.25 in · bleed 0.125 in \(red\)/);
  const names = [
    [['Salt & Sea', g], 'Salt-Sea paperback cover template 6×9 200p white.png'],
    [['', hc], 'Untitled hardcover cover template 6×9 200p cream.png'],
    [['Salt', coverGeometry({ trim: { w: 5, h: 8 }, pages: 100, paper: 'premium' })], 'Salt paperback cover template 5×8 100p premium-color.png'],
    [['Salt', coverGeometry({ printer: 'ingram', trim: { w: 5, h: 8 }, pages: 100, paper: 'color70' })], 'Salt paperback cover template 5×8 100p.png'],
    [['Salt', coverGeometry({ printer: 'ingram', trim: { w: 5, h: 8 }, pages: 100, paper: 'creme' })], 'Salt paperback cover template 5×8 100p cream.png'],
  ];
  for (const [[title, geo], name] of names) assert.equal(coverFileName(title, geo), name);
});

test('the PDF export is one page of the cover’s size in points, read back by pdfinfo', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'tessary-cover-'));
  const cases = [
    coverGeometry({ trim: { w: 6, h: 9 }, pages: 200, paper: 'white' }),
    coverGeometry({ trim: { w: 6, h: 9 }, pages: 200, paper: 'cream', binding: 'hardcover' }),
  ];
  for (const [i, g] of cases.entries()) {
    const png = pngWithDpi(bilevelPNG(Math.round(g.w * 30), Math.round(g.h * 30), (x, y) => (x + y) % 7 === 0));
    const file = join(dir, `cover-${i}.pdf`);
    writeFileSync(file, await coverPDF(png, g));
    const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
    assert.match(info, /Pages:\s+1\n/);
    const [, w, h] = info.match(/Page size:\s+([\d.]+) x ([\d.]+) pts/);
    assert.ok(Math.abs(Number(w) - g.w * 72) < 0.01, `${w} against ${g.w * 72}`);
    assert.ok(Math.abs(Number(h) - g.h * 72) < 0.01, `${h} against ${g.h * 72}`);
    const images = execFileSync('pdfimages', ['-list', file], { encoding: 'utf8' });
    assert.match(images, new RegExp(`\\s${Math.round(g.w * 30)}\\s+${Math.round(g.h * 30)}\\s`));
  }
});

test('the PNG says 300 dpi in its pHYs chunk, once', () => {
  const png = pngWithDpi(pngWithDpi(bilevelPNG(8, 8, () => true), 72), 300);
  const text = Buffer.from(png).toString('latin1');
  assert.equal(text.split('pHYs').length - 1, 1);
  const at = text.indexOf('pHYs') + 4;
  const dv = new DataView(png.buffer, png.byteOffset);
  assert.equal(dv.getUint32(at), 11811);
  assert.equal(dv.getUint32(at + 4), 11811);
  assert.equal(png[at + 8], 1);
  // The chunk's checksum as zlib computes it: readers drop a chunk with a wrong one.
  assert.equal(dv.getUint32(at + 9), zlibCrc(png.subarray(at - 4, at + 9)));
  assert.ok(text.indexOf('pHYs') < text.indexOf('IDAT'));
});
