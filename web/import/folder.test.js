import { test } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from '../vendor/jszip.js';
import { booksOfListing, filesOfBrowserListing, isNote, listFolderFiles, noBooksText, NOTE_BYTES } from './folder.js';

test('notes are told from books by folder, name and size', () => {
  const CASES = [
    // [rel, size, a note?]
    ['Salt Road.docx', 30000, false],
    ['Notes from Underground.docx', 30000, false],
    ['Book 2 outline.md', 30000, true],
    ['Character Notes.docx', 90000, true],
    ['README.txt', 20000, true],
    ['Research/harbours.docx', 90000, true],
    ['Series/notes/book 3.rtf', 90000, true],
    ['todo.txt', 12000, true],
    ['short.txt', NOTE_BYTES - 1, true],
    ['story.md', NOTE_BYTES, false],
    ['tiny.rtf', 300, false],
    ['Notes/Harbour.tessary', 100, false],
    ['notes.epub', 100, false],
    ['Research/Ideas.scriv', 500, false],
  ];
  for (const [rel, size, note] of CASES) assert.equal(isNote({ rel, size }), note, rel);
  const { books, notes } = booksOfListing({ files: CASES.map(([rel, size]) => ({ rel, size })) });
  assert.equal(books.length + notes.length, CASES.length);
  assert.deepEqual(notes.map((n) => n.rel), CASES.filter((c) => c[2]).map((c) => c[0]));
});

test('a folder chosen in a browser is listed as the shell lists one', () => {
  const entries = [
    'Shelf/b.docx', 'Shelf/a.md', 'Shelf/.hidden.docx', 'Shelf/~$b.docx', 'Shelf/cover.jpg',
    'Shelf/Tessary Backups/Tide/old.tessary', 'Shelf/__MACOSX/a.md', 'Shelf/.git/x.txt',
    'Shelf/Tide.scriv/Tide.scrivx', 'Shelf/Tide.scriv/Files/Data/1/content.rtf', 'Shelf/Tide.scriv/Files/.x',
    'Shelf/Émile.txt', 'Shelf/Zed.txt',
    'Shelf/1/2/3/4/5/6/deep.docx', 'Shelf/1/2/3/4/5/6/7/deeper.docx', 'Shelf/1/2/3/4/5/6/7/8/deepest.docx',
    'Shelf/1/2/3/4/5/6/P.vellum/content.vellumcontent',
  ].map((path, i) => ({ path, size: i + 1 }));
  const listing = listFolderFiles(entries);
  assert.equal(listing.name, 'Shelf');
  // Sorted by bytes: capitals before small letters, "É" after both.
  assert.deepEqual(listing.files.map((f) => f.rel), [
    '1/2/3/4/5/6/P.vellum', '1/2/3/4/5/6/deep.docx', 'Tide.scriv', 'Zed.txt', 'a.md', 'b.docx', 'Émile.txt',
  ]);
  const project = listing.files.find((f) => f.rel === 'Tide.scriv');
  assert.equal(project.size, 9 + 10 + 11, 'a project’s size is its files’ together');
  // cover.jpg, and the one folder below the sixth level.
  assert.equal(listing.other, 2);
  // A chosen folder that is a project is that one project.
  const whole = listFolderFiles([{ path: 'Tide.scriv/Tide.scrivx', size: 5 }, { path: 'Tide.scriv/Files/a.rtf', size: 7 }]);
  assert.deepEqual(whole.files.map((f) => [f.rel, f.size]), [['Tide.scriv', 12]]);
});

test('a project folder chosen in a browser is read as one archive of its files', async () => {
  const text = (s) => async () => new TextEncoder().encode(s);
  const listing = listFolderFiles([
    { path: 'Shelf/Sub/Tide.scriv/Tide.scrivx', size: 3, read: text('<x/>') },
    { path: 'Shelf/Sub/Tide.scriv/Files/a.rtf', size: 3, read: text('{a}') },
    { path: 'Shelf/book.md', size: 5, read: text('# One') },
  ]);
  const files = filesOfBrowserListing(listing.files);
  assert.deepEqual(files.map((f) => f.name), ['Tide.scriv', 'book.md']);
  const zip = await JSZip.loadAsync(await files[0].bytes());
  assert.deepEqual(Object.keys(zip.files).filter((n) => !zip.files[n].dir).sort(), ['Files/a.rtf', 'Tide.scrivx']);
  assert.equal(await zip.file('Files/a.rtf').async('string'), '{a}');
  assert.equal(new TextDecoder().decode(await files[1].bytes()), '# One');
});

test('a folder without books says so, naming the notes it left out', () => {
  assert.equal(noBooksText('Drafts'), 'There are no books in “Drafts”. Tessary looks for Tessary books and Word, Vellum, Scrivener, EPUB, OpenDocument, RTF, Markdown, HTML and text files.');
  const notes = ['a.txt', 'b.txt', 'c.txt', 'd.txt', 'e.txt', 'f.txt', 'g.txt'].map((rel) => ({ rel }));
  assert.match(noBooksText('Drafts', notes), /files\. It left out 7 notes: a\.txt, b\.txt, c\.txt, d\.txt, e\.txt and 2 more\.$/);
  assert.match(noBooksText('Drafts', notes.slice(0, 1)), /It left out 1 note: a\.txt\.$/);
});
