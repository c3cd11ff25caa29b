// Book projects from other programs through the Import menu in the page:
// a zipped Scrivener project through Import Scrivener Project… and a
// .vellum package through Import Word, Vellum or Other File…; each opens
// as a book, and what did not come over is listed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from '../../web/vendor/jszip.js';
import { openWritingScreen, saveShot } from './harness.js';
import { archive, obj } from '../import/bplist-write.js';

let session;
let page;

before(async () => {
  session = await openWritingScreen();
  page = session.page;
});

after(async () => {
  await session?.close();
});

async function fromMenu(title, label) {
  await page.click(`.mb-title[data-menu="${title}"]`);
  await page.locator('.mb-menu').last().locator(`.mb-item:has(.mb-label:text-is("${label}"))`).click();
}
const shown = () => page.evaluate(async () => {
  const { state } = await import('/state.js');
  return { title: state.book.title, elements: state.book.elements.map((el) => [el.type, el.title]) };
});
async function zipOf(files) {
  const zip = new JSZip();
  for (const [name, data] of Object.entries(files)) zip.file(name, data);
  return Buffer.from(await zip.generateAsync({ type: 'uint8array' }));
}

test('Import › Import Scrivener Project… › Choose .zip… opens the project as a book', async () => {
  const buffer = await zipOf({
    'Lanterns.scriv/Lanterns.scrivx': '<ScrivenerProject><Binder><BinderItem UUID="D" Type="DraftFolder"><Title>Draft</Title><Children>'
      + '<BinderItem UUID="P" Type="Folder"><Title>The Crossing</Title><Children><BinderItem UUID="C" Type="Folder"><Title>Low Water</Title><Children>'
      + '<BinderItem UUID="S1" Type="Text"><Title>Dawn</Title></BinderItem><BinderItem UUID="S2" Type="Text"><Title>Dusk</Title></BinderItem>'
      + '</Children></BinderItem></Children></BinderItem></Children></BinderItem></Binder></ScrivenerProject>',
    'Lanterns.scriv/Files/Data/S1/content.rtf': '{\\rtf1 The tide went out.\\par}',
    'Lanterns.scriv/Files/Data/S2/content.rtf': '{\\rtf1 The lamps were lit.\\par}',
  });
  await fromMenu('Import', 'Import Scrivener Project…');
  await page.waitForSelector('.dialog');
  assert.match(await page.textContent('.dialog'), /Tessary brings in your Draft \(Manuscript\) folder in binder order/);
  await saveShot(page, 'scrivener-box');
  const chooser = page.waitForEvent('filechooser');
  await page.click('.dialog button:text-is("Choose .zip…")');
  await (await chooser).setFiles({ name: 'Lanterns.zip', mimeType: 'application/zip', buffer });
  await page.waitForFunction(() => document.getElementById('book-title')?.textContent === 'Lanterns');
  const book = await shown();
  assert.deepEqual(book.elements.filter(([type]) => ['part', 'chapter'].includes(type)), [['part', 'The Crossing'], ['chapter', 'Low Water']]);
  assert.deepEqual(session.errors, []);
});

test('Import › Import Word, Vellum or Other File… reads a .vellum package and lists what did not come over', async () => {
  const top = {
    book: obj('OGBook', {
      title: 'Harbour Lights',
      rootElementContainer: obj('OGContainer', {
        children: [
          obj('OGElement', { typeName: 'chapter', title: 'The Quay', text: obj('NSAttributedString', { NSString: 'Gulls over the quay.', NSAttributes: [{}] }) }),
          obj('OGElement', { typeName: 'secretPage', title: 'Odd', text: obj('NSAttributedString', { NSString: 'Odd words.', NSAttributes: [{}] }) }),
        ],
      }),
    }),
    bookStyleConfiguration: obj('OGStyleConfiguration', { styleName: 'metro' }),
  };
  const buffer = await zipOf({ 'Harbour.vellum/content.vellumcontent': archive(top) });
  const chooser = page.waitForEvent('filechooser');
  await fromMenu('Import', 'Import Word, Vellum or Other File…');
  await (await chooser).setFiles({ name: 'Harbour.vellum', mimeType: 'application/octet-stream', buffer });
  await page.waitForSelector('.dialog:has-text("Imported from Vellum")');
  const box = await page.textContent('.dialog');
  assert.match(box, /A few things couldn’t be brought over exactly:/);
  assert.match(box, /element type “secretPage” \(added as Uncategorized\)/);
  assert.equal(await page.textContent('#toast .toast-text'), 'Imported “Harbour Lights” from Vellum: 1 chapter, 1 other element, 0 images. The style is set to Signal (closest to Vellum’s Metro).');
  await saveShot(page, 'vellum-report');
  await page.click('.dialog button:text-is("OK")');
  const book = await shown();
  assert.equal(book.title, 'Harbour Lights');
  assert.deepEqual(book.elements.filter(([type]) => type === 'chapter' || type === 'uncategorized'), [['chapter', 'The Quay'], ['uncategorized', 'Odd']]);
  assert.deepEqual(session.errors, []);
});
