// Reimport and adding chapters, as the menus run them on the open book: the
// question shows what the revised file changes, the answer is honoured, a
// version is kept first, and the author's pages and planning survive.
import '../testing/dom.js';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { IDBFactory } from 'fake-indexeddb';
import { resetStoreForTests, startStore } from '../book/store.js';
import { versionsOf } from '../book/versions.js';
import { setSeams, resetSeams } from '../book/seams.js';
import { BOOK_STATE_SEAMS, setBook, state } from '../state.js';
import { docxToConv } from './word.js';
import { bookFromConv, setImportSeams } from './manuscript.js';
import { convertOther } from './other-formats.js';
import { reimportFile, loadReimportHandle, reimportClaim, REIMPORT_NEXT } from './reimport-flow.js';
import { addChaptersFromFile, chapterPlace } from './add-chapters.js';

const FIRST = `# The Ferry

The ferry left at dawn.[^1]

# The Market

Stalls of saffron and rope.

# Epilogue

They came home.

[^1]: It ran until 1931.
`;
const REVISED = FIRST.replace('saffron and rope', 'saffron, rope and salt').replace('# Epilogue\n\nThey came home.', '# The Lighthouse\n\nThe lamp turned all night.');

function docx(markdown) {
  const dir = mkdtempSync(join(tmpdir(), 'tessary-reimport-flow-'));
  try {
    writeFileSync(join(dir, 'm.md'), markdown);
    execFileSync('pandoc', [join(dir, 'm.md'), '-o', join(dir, 'm.docx')], { timeout: 60000 });
    return new Uint8Array(readFileSync(join(dir, 'm.docx')));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
const FIRST_DOCX = docx(FIRST);
const REVISED_DOCX = docx(REVISED);

let steps;
beforeEach(async () => {
  document.body.innerHTML = '';
  await resetStoreForTests(new IDBFactory());
  await startStore();
  resetSeams();
  setSeams(BOOK_STATE_SEAMS);
  steps = [];
  setSeams({ keepBookForUndo: () => steps.push('keep'), recordBookChange: () => steps.push('record'), persist: () => steps.push('persist') });
  setImportSeams({ convertOther });
  setBook(null);
});

async function importedBook() {
  const book = await bookFromConv(await docxToConv(FIRST_DOCX), { name: 'salt.docx' }, 'docx');
  setBook(book, book.elements.findIndex((el) => el.title === 'The Market'));
  return book;
}

// The dialog on top once it shows, and a way to answer it.
async function dialog() {
  for (let i = 0; i < 400 && !document.querySelector('.dialog'); i++) await new Promise((r) => setTimeout(r, 5));
  const box = [...document.querySelectorAll('.dialog')].pop();
  assert.ok(box, 'a dialog shows');
  return {
    text: box.querySelector('.dialog-text').textContent,
    buttons: [...box.querySelectorAll('button')].map((b) => b.textContent),
    click: (label) => [...box.querySelectorAll('button')].find((b) => b.textContent === label).click(),
  };
}
const toastText = () => document.getElementById('toast')?.textContent || '';
const byTitle = (book, t) => book.elements.find((el) => el.title === t);

test('a revised manuscript: the question lists one changed, one new and one gone; accepting keeps the author’s page and planning', async () => {
  const book = await importedBook();
  const ferry = byTitle(book, 'The Ferry');
  const market = byTitle(book, 'The Market');
  ferry.html = ferry.html.replace('dawn', 'first light');
  Object.assign(market, { synopsis: 'Mira buys saffron.', status: 'draft' });
  book.elements.splice(book.elements.indexOf(market) + 1, 0, { id: 'mine0001', type: 'uncategorized', title: 'Map', html: '<p>A map.</p>' });

  const done = reimportFile({ name: 'salt v2.docx', bytes: REVISED_DOCX, path: '/home/ann/salt v2.docx' });
  const q = await dialog();
  assert.match(q.text, /^Replace this book’s manuscript with “salt v2\.docx”\? Chapters that came from your last import are replaced; everything you added in Tessary is kept\. /);
  assert.match(q.text, /You changed the words or title of this chapter in Tessary since the last import, and that change is lost: “The Ferry”\./);
  assert.match(q.text, /Changed in the file: “The Market”\s*New in the file: “The Lighthouse”\s*No longer in the file, so taken out: “Epilogue”/);
  assert.deepEqual(q.buttons, ['Cancel', 'Reimport Anyway']);
  q.click('Reimport Anyway');
  assert.equal(await done, true);

  assert.deepEqual(book.elements.map((el) => el.title), ['', 'Copyright', '{contents}', 'The Ferry', 'The Market', 'Map', 'The Lighthouse']);
  const after = byTitle(book, 'The Market');
  assert.deepEqual([after.id, after.synopsis, after.status], [market.id, 'Mira buys saffron.', 'draft']);
  assert.match(after.html, /rope and salt/);
  assert.equal(state.book.elements[state.selected], after, 'the selection stays on the chapter it was on');
  // The program's edit gave way to the file's text, as the question said; History has it.
  assert.match(byTitle(book, 'The Ferry').html, /dawn/);
  const versions = await versionsOf(book.id);
  assert.deepEqual(versions.map((v) => v.reason), ['Before reimport']);
  assert.equal(Object.keys(book.notes).length, 1, 'the file’s note replaces the old one');
  assert.equal(book.importSource.name, 'salt v2.docx');
  assert.deepEqual(steps, ['keep', 'record', 'persist']);
  assert.match(toastText(), /^Reimported 3 chapters from salt v2\.docx\. Your Tessary changes to 1 chapter were replaced by the file’s text\..* The pages you added in Tessary were kept, and the chapters kept their settings and snapshots\./);
  assert.deepEqual(await loadReimportHandle(book), { path: '/home/ann/salt v2.docx' });
});

test('Cancel leaves the book as it was; the remembered file with nothing edited asks nothing', async () => {
  const book = await importedBook();
  const before = JSON.stringify(book);
  const cancelled = reimportFile({ name: 'salt.docx', bytes: REVISED_DOCX });
  const q = await dialog();
  assert.match(q.text, /You haven’t changed the words of those chapters in Tessary since the last import\./);
  assert.deepEqual(q.buttons, ['Cancel', 'Reimport']);
  q.click('Cancel');
  assert.equal(await cancelled, false);
  assert.equal(JSON.stringify(book), before);
  assert.deepEqual(await versionsOf(book.id), []);

  const ids = book.elements.map((el) => el.id);
  assert.equal(await reimportFile({ name: 'salt.docx', bytes: FIRST_DOCX }, true), true);
  assert.equal(document.querySelector('.dialog'), null, 'no question');
  assert.deepEqual(book.elements.map((el) => el.id), ids, 'every element keeps its id');
  assert.match(toastText(), /History has the version from before\.$/);
});

test('reimport refusals leave the book alone', async () => {
  assert.equal(await reimportFile({ name: 'a.docx', bytes: FIRST_DOCX }), false);
  assert.equal(toastText(), 'Open the book first (click it in the Library), then reimport its Word file into it.');
  const book = await importedBook();
  const before = JSON.stringify(book);
  for (const [file, message] of [
    [{ name: 'Salt.tessary', bytes: new Uint8Array([1]) }, 'Reimport takes a manuscript: Word, a zipped Scrivener project, EPUB, OpenDocument, RTF, Markdown, HTML or text.'],
    [{ name: 'broken.docx', bytes: new TextEncoder().encode('not a zip') }, '“broken.docx” couldn’t be read.'],
    [{ name: 'notes.pages', bytes: new Uint8Array([1, 2]) }, '“notes.pages” couldn’t be read.'],
    [{ name: 'blank.txt', bytes: new TextEncoder().encode('\n\n   \n') }, 'No text found in that file.'],
  ]) {
    assert.equal(await reimportFile(file), false, file.name);
    assert.equal(toastText(), message);
  }
  assert.equal(JSON.stringify(book), before);
});

test('an open comment on a replaced chapter is asked about when the file brings none', async () => {
  const book = await importedBook();
  const market = byTitle(book, 'The Market');
  book.comments = { c1: { text: 'Check this', at: 1, el: market.id }, c2: { text: 'Done', at: 1, el: market.id, resolved: 2 } };
  const done = reimportFile({ name: 'salt.docx', bytes: REVISED_DOCX });
  (await dialog()).click('Reimport');
  await new Promise((r) => setTimeout(r, 20));
  const second = await dialog();
  assert.match(second.text, /^There’s an open comment on the chapters being replaced, and “salt\.docx” has no comments, so it goes with the old text\./);
  second.click('Cancel');
  assert.equal(await done, false);
  assert.match(byTitle(book, 'The Market').html, /saffron and rope/);
});

const md = (text) => ({ name: 'extra.md', bytes: new TextEncoder().encode(text) });

test('chapters from a file go after the selected chapter, into its volume, as one step', async () => {
  const els = [
    { id: 't', type: 'title', title: '' }, { id: 'v', type: 'volume', title: 'Book One' }, { id: 'a', type: 'chapter', title: 'A', vol: 'v' },
    { id: 'b', type: 'chapter', title: 'B', vol: 'v' }, { id: 'c', type: 'chapter', title: 'C' }, { id: 'z', type: 'about', title: 'About' },
  ];
  for (const [selected, at, vol] of [[2, 3, 'v'], [1, 4, 'v'], [4, 5, null], [0, 5, null], [5, 5, null], [-1, 5, null]]) {
    const place = chapterPlace(els, selected);
    assert.deepEqual([place.at, place.vol], [at, vol], `selected ${selected}`);
  }

  const book = { id: 'bk', title: 'Salt', notes: {}, elements: els.map((el) => ({ ...el, html: '<p>x</p>' })) };
  setBook(book, 2);
  const n = await addChaptersFromFile(md('# Nine\n\nText.[^1]\n\n# Ten\n\nMore.\n\n[^1]: A note.\n'));
  assert.equal(n, 2);
  assert.deepEqual(book.elements.map((el) => el.title), ['', 'Book One', 'A', 'Nine', 'Ten', 'B', 'C', 'About']);
  assert.deepEqual(book.elements.slice(3, 5).map((el) => [el.vol, el.fromImport]), [['v', undefined], ['v', undefined]]);
  assert.equal(state.selected, 3);
  assert.equal(Object.keys(book.notes).length, 1);
  assert.match(book.elements[3].html, /data-note="[^"]+"/);
  assert.deepEqual(steps, ['keep', 'record', 'persist']);
  assert.equal(toastText(), 'Added 2 chapters from “extra.md” after “A”.');
});

test('adding chapters: refusals and their messages', async () => {
  assert.equal(await addChaptersFromFile(md('# One\n\nText.')), 0);
  assert.equal(toastText(), 'Open a book first, then add chapters to it.');
  const book = { id: 'bk', title: 'Salt', notes: {}, elements: [{ id: 'c', type: 'chapter', title: 'C', html: '<p>x</p>' }] };
  setBook(book, 0);
  for (const [file, message] of [
    [{ name: 'Salt.epub', bytes: new Uint8Array([1]) }, 'Chapters can be added from Word (.docx), OpenDocument, RTF, Markdown, HTML or text files.'],
    [{ name: 'broken.odt', bytes: new TextEncoder().encode('not a zip') }, '“broken.odt” couldn’t be read. Open it in the program that made it, save it again, and try once more.'],
    [{ name: 'blank.txt', bytes: new TextEncoder().encode(' \n\n') }, 'No text found in that file.'],
  ]) {
    assert.equal(await addChaptersFromFile(file), 0, file.name);
    assert.equal(toastText(), message);
  }
  assert.equal(book.elements.length, 1);
});

test('the library’s reimport request is taken once, by the book it names (or any), within two minutes', () => {
  const at = Date.UTC(2026, 0, 1);
  for (const [label, request, book, now, taken] of [
    ['fresh, any book', { id: '', t: at }, 'b1', at + 1000, true],
    ['fresh, this book', { id: 'b1', t: at }, 'b1', at + 119000, true],
    ['fresh, another book', { id: 'b2', t: at }, 'b1', at + 1000, false],
    ['too old', { id: '', t: at }, 'b1', at + 121000, false],
    ['from the future', { id: '', t: at + 5000 }, 'b1', at, false],
    ['damaged', 'not json', 'b1', at, false],
  ]) {
    localStorage.setItem(REIMPORT_NEXT, typeof request === 'string' ? request : JSON.stringify(request));
    assert.equal(reimportClaim(book, now), taken, label);
    if (taken) assert.equal(reimportClaim(book, now), false, `${label}: only once`);
  }
  localStorage.removeItem(REIMPORT_NEXT);
});
