import '../testing/dom.js';
import { afterEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { PDFDocument } from '../vendor/pdf-lib.js';
import { resetSeams, setSeams } from '../book/seams.js';
import { dateStamp, printJob, unplacedText } from './print-job.js';

afterEach(() => {
  resetSeams();
  localStorage.removeItem('ombry-gen');
});

const SVG = `data:image/svg+xml;base64,${Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>').toString('base64')}`;

function book(fields = {}) {
  const text = Array.from({ length: 40 }, (_, i) => `<p>Paragraph ${i} of the harbour story, with the lamp and the gulls and the nets.</p>`).join('');
  return {
    id: 'b1', title: 'Ça va?', author: 'Ann Lee', language: 'en',
    elements: [{ id: 'c1', type: 'chapter', title: 'One', html: text }, { id: 'c2', type: 'chapter', title: 'Two', html: text }],
    ...fields,
  };
}

test('the print job: its label, file name and folder, its steps told, and the PDF it makes', async () => {
  const b = book();
  setSeams({ currentBook: () => b });
  const job = printJob(b);
  assert.deepEqual([job.label, job.file, job.folder], ['Print edition (5 × 8 in)', 'Ca-va-Print.pdf', 'Print']);
  const hints = [];
  const blob = await job.make((text) => hints.push(text));
  assert.equal(blob.type, 'application/pdf');
  const doc = await PDFDocument.load(new Uint8Array(await blob.arrayBuffer()), { updateMetadata: false });
  const n = doc.getPageCount();
  assert.equal(hints[0], 'Laying out the paperback’s pages…');
  assert.equal(hints[1], `Writing the ${n} pages of the paperback…`);
  assert.equal(hints[2], `Writing page 0 of ${n} of the paperback…`);
  assert.equal(hints[hints.length - 1], `Writing page ${n} of ${n} of the paperback…`);
  assert.deepEqual([doc.getPage(0).getWidth(), doc.getPage(0).getHeight()], [360, 576], 'no bleed unless needed');
  assert.equal(doc.getTitle(), 'Ça va?');
  assert.equal(job.warning, '');
});

test('bleed when the settings ask for it always; the date in the file name when the preference asks for it', async () => {
  const b = book({ print: { bleed: 'always', bleedSize: 3 / 25.4, trim: '6x9' } });
  setSeams({ currentBook: () => b });
  localStorage.setItem('ombry-gen', JSON.stringify({ appendDate: true }));
  const stamp = dateStamp(new Date(2026, 0, 5));
  assert.equal(stamp, '-2026-01-05');
  const job = printJob(b, 'Ca-va', stamp);
  assert.deepEqual([job.label, job.file], ['Print edition (6 × 9 in)', 'Ca-va-Print-2026-01-05.pdf']);
  const doc = await PDFDocument.load(new Uint8Array(await (await job.make()).arrayBuffer()), { updateMetadata: false });
  const bleed = (3 / 25.4) * 72;
  const page = doc.getPage(1);
  assert.ok(Math.abs(page.getWidth() - (432 + bleed)) < 1e-6 && Math.abs(page.getHeight() - (648 + 2 * bleed)) < 1e-6);
  assert.ok(Math.abs(page.getTrimBox().x - bleed) < 1e-6, 'a verso’s trim box starts after the bleed');
});

test('a picture that cannot be placed in the PDF (here an SVG, with no canvas to draw it) is reported with the job', async () => {
  const b = book();
  b.elements[0].html += `<figure class="image"><img src="${SVG}" alt=""></figure>`;
  setSeams({ currentBook: () => b });
  const job = printJob(b);
  await job.make();
  assert.equal(job.warning, '1 picture couldn’t be placed in the PDF and is missing from it. Check the pictures in this book, then generate the PDF again.');
});

test('the print job lays out the book it is given in that book’s own design, not the open book’s', async () => {
  const open = book({ id: 'open', styleId: 'longitude' });
  const other = book({ id: 'other', styleId: 'signal' });
  setSeams({ currentBook: () => open });
  const { buildPrintLayout } = await import('./print-ready.js');
  const { model } = await buildPrintLayout(other);
  assert.equal(model.style.headAlign, 'left', 'the given book’s design (left-aligned headings)');
  assert.equal(model.style.align, 'left');
  const mine = await buildPrintLayout(open);
  assert.equal(mine.model.style.headAlign, 'center');
});

test('lines no page could hold are told with their pages', () => {
  const cases = [
    [[{ page: 3 }], '1 line of text couldn’t be placed on page 4 and is missing from the PDF. A picture, heading or footnote there may be too large for the page.'],
    [[{ page: 3 }, { page: 3 }, { page: 9 }], '3 lines of text couldn’t be placed on pages 4, 10 and are missing from the PDF. A picture, heading or footnote there may be too large for the page.'],
  ];
  for (const [list, words] of cases) assert.equal(unplacedText(list), words);
});
