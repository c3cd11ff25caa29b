// Every screen the writing screen's menu bar reaches opens in the page as
// the author would open it: the library, the History, the design gallery
// and its panel, the font list, adding fonts, Header & Footer, and the
// export menu with every store.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openWritingScreen, saveShot, waitInPage } from './harness.js';

let session;
let page;

before(async () => {
  session = await openWritingScreen();
  page = session.page;
  await page.waitForFunction(() => document.getElementById('book-title')?.textContent === 'The Lighthouse Recipe');
});

after(async () => {
  await session?.close();
});

const shot = (name) => saveShot(page, name);

// A title of the menu bar, then an entry in each menu that opens in turn.
async function fromMenu(title, ...labels) {
  await page.click(`.mb-title[data-menu="${title}"]`);
  for (const label of labels) {
    await page.locator('.mb-menu').last().locator(`.mb-item:has(.mb-label:text-is("${label}"))`).click();
  }
}

// Each row: how the author gets there, what then shows, and its name for a screenshot.
const SCREENS = [
  ['library', () => fromMenu('File', 'Library…'), '#library .lib-tile'],
  ['history', () => fromMenu('File', 'Revert to Saved / Version History…'), '#history-sheet .hv-tabs'],
  ['gallery', () => fromMenu('View', 'Styles'), '.design-gallery [data-use="longitude"]'],
  ['fonts', () => fromMenu('View', 'Fonts', 'Headings…'), '.font-box .font-list'],
  ['add-font', () => fromMenu('View', 'Fonts', 'Add Your Own Font…'), '.font-box .font-choose-files'],
  ['google-fonts', () => fromMenu('View', 'Fonts', 'More Fonts from Google…'), '.font-box .gf-search'],
  ['header-footer', () => fromMenu('Publish', 'Header & Footer…'), '#header-footer-sheet .hf-card'],
  ['print-settings', () => fromMenu('Publish', 'Print Settings…'), '#print-settings-sheet'],
  ['cover-template', () => fromMenu('Publish', 'Print Cover Template…'), '#cover-template-sheet'],
  ['large-print', () => fromMenu('Publish', 'Large Print Check…'), '#large-print-sheet'],
  ['printed-edges', () => fromMenu('Publish', 'Printed Edges…'), '#special-edition-sheet'],
  ['check-import', () => fromMenu('Import', 'Check Import…'), '.import-review'],
];

for (const [name, open, shows] of SCREENS) {
  test(`the bar opens the ${name} screen, and Escape closes it`, async () => {
    await open();
    await page.waitForSelector(shows);
    await shot(name);
    await page.keyboard.press('Escape');
    await page.waitForSelector(shows, { state: 'detached' });
  });
}

test('the gallery’s Configure opens the configuration panel', async () => {
  await fromMenu('View', 'Styles');
  await page.click('.design-gallery [data-act="configure"]');
  await page.waitForSelector('.design-sheet .dp-features, .design-sheet [data-feature]');
  await shot('panel');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
});

test('the export menu offers every store’s EPUB and the print PDF', async () => {
  await fromMenu('Publish', 'Export');
  const items = await page.locator('.mb-menu').last().locator('.mb-item .mb-label').allTextContents();
  assert.deepEqual(items, [
    'Kindle ebook (EPUB)…', 'Apple Books ebook (EPUB)…', 'Nook ebook (EPUB)…', 'Kobo ebook (EPUB)…', 'Google Play ebook (EPUB)…',
    'tolino ebook (EPUB)…', 'Ream ebook (EPUB)…', 'Direct ebook (EPUB)…', 'Generic ebook (EPUB)…', 'Print PDF…',
  ]);
  // Escape closes one level at a time: the submenu, then Publish.
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  assert.equal(await page.$('.mb-menu'), null);
  // The Google list asks the font servers for its previews; this machine has no network.
  assert.deepEqual(session.errors.filter((e) => !e.includes('net::ERR_NAME_NOT_RESOLVED')), []);
});

test('Chapter › Convert To and Begin On change the selected element, ticked in the menu', async () => {
  const selected = () => page.evaluate(async () => {
    const { state } = await import('/state.js');
    const el = state.book.elements[state.selected];
    return { type: el.type, beginOn: el.beginOn || '' };
  });
  const before = await selected();
  assert.equal(before.type, 'chapter');
  await fromMenu('Chapter', 'Convert To');
  const ticked = await page.locator('.mb-menu').last().locator('.mb-item[aria-checked="true"] .mb-label').allTextContents();
  assert.deepEqual(ticked, ['Chapter']);
  await shot('convert-to');
  await page.locator('.mb-menu').last().locator('.mb-item:has(.mb-label:text-is("Epilogue"))').click();
  assert.equal((await selected()).type, 'epilogue');
  await fromMenu('Chapter', 'Begin On', 'Left Side of Spread');
  assert.deepEqual(await selected(), { type: 'epilogue', beginOn: 'left' });
  // Undo takes the last change back, as with the settings panel.
  await fromMenu('Edit', 'Undo');
  await fromMenu('Edit', 'Undo');
  assert.deepEqual(await selected(), before);
});

test('Preview › Next Page and Previous Page turn the preview’s pages', async () => {
  const where = () => page.evaluate(async () => (await import('/ebook/preview.js')).previewState().current);
  const start = await where();
  await fromMenu('Preview', 'Next Page');
  await waitInPage(page, async (s) => (await import('/ebook/preview.js')).previewState().current === s + 1, start);
  await fromMenu('Preview', 'Previous Page');
  await waitInPage(page, async (s) => (await import('/ebook/preview.js')).previewState().current === s, start);
});

test('File › Open Recent lists the books last saved, ticks the open one, and Clear Menu keeps only that one', async () => {
  await page.evaluate(async () => {
    const { storeBookRecord } = await import('/book/store.js');
    const { noteStoredBook } = await import('/library/index.js');
    const book = { id: 'brecent1', title: 'Salt Road', author: 'Ann Lee', savedAt: Date.now() - 60000, elements: [{ id: 'r1', type: 'chapter', html: '<p>x</p>' }] };
    await storeBookRecord(book);
    await noteStoredBook(book);
  });
  const recent = async () => {
    await fromMenu('File', 'Open Recent');
    const rows = await page.locator('.mb-menu').last().locator('.mb-item').evaluateAll((els) => els.map((b) => `${b.getAttribute('aria-checked') === 'true' ? '✓' : ''}${b.querySelector('.mb-label').textContent}`));
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    return rows;
  };
  const before = await recent();
  assert.ok(before.includes('✓The Lighthouse Recipe · Sample Author'), before.join(' | '));
  assert.ok(before.includes('Salt Road · Ann Lee'), before.join(' | '));
  await fromMenu('File', 'Open Recent', 'Clear Menu');
  await waitInPage(page, async () => (await import('/library/index.js')).entryOf('brecent1')?.hidden === 1);
  const after = await recent();
  assert.deepEqual(after.filter((r) => r !== 'Clear Menu'), ['✓The Lighthouse Recipe · Sample Author']);
});
