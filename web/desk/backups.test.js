// Manage Backups, the daily size warning and Back Up All Books, over the
// fake shell (its listing and Trash answered here).
import '../testing/dom.js';
import { fakeShell } from '../testing/fake-shell.js';
import { test, beforeEach, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { settle, freshPage, endPage, closeDialogs } from '../testing/desk-kit.js';
import { readLibrary, unpackBook } from '../book/package.js';
import { storeBookRecord, localSet } from '../book/store.js';
import { putEntry, entryFromBook } from '../library/index.js';
import {
  backupAllBooks, backupsChosen, backupsHint, copyLabel, formatSize, maybeWarnBackups, openBackups, setBackupLimit,
  WARNED_KEY,
} from './backups.js';
import { backupLimit } from './files.js';

// Commands the fake shell lacks, answered from these tables.
const answers = { listing: [], trashed: [] };
const bridge = globalThis.__TESSARY__;
const plainInvoke = bridge.invoke;
bridge.invoke = async (name, args, options) => {
  if (name === 'fl_backups') {
    fakeShell.calls.push({ name, args });
    return answers.listing;
  }
  if (name === 'fl_trash') {
    answers.trashed.push(...args.paths);
    return args.paths.length;
  }
  return plainInvoke.call(bridge, name, args, options);
};

beforeEach(async () => {
  await freshPage();
  answers.listing = [];
  answers.trashed = [];
});
afterEach(() => {
  endPage();
  closeDialogs();
  document.body.innerHTML = '';
});
after(() => fakeShell.cleanUp());

const copy = (name, time, size, named = false) => ({ path: `/b/Tessary Backups/${name.split(' 2026')[0]}/${name}.tessary`, name, time, size, named });
const LISTING = [
  {
    folder: '/b/Tessary Backups/Salt', book: '/b/Salt.tessary', book_found: true, size: 3_500_000,
    copies: [copy('Salt 2026-12-12 09.00 ★ Sent to editor', 1765530000, 1_500_000, true), copy('Salt 2026-12-11 14.05', 1765458300, 2_000_000)],
  },
  { folder: '/b/Tessary Backups/Gone', book: '/b/Gone.tessary', book_found: false, size: 900, copies: [copy('Gone 2026-01-02 03.04', 1767319440, 900)] },
];

test('sizes, labels and the hint read as the author sees them', () => {
  const cases = [[0, '1 KB'], [400, '1 KB'], [1500, '2 KB'], [999_499, '999 KB'], [1_000_000, '1.0 MB'], [2_450_000, '2.5 MB'], [1_000_000_000, '1.0 GB']];
  for (const [bytes, text] of cases) assert.equal(formatSize(bytes), text, String(bytes));
  assert.equal(copyLabel(LISTING[0].copies[0]), 'Sent to editor');
  // A book whose own name has the star: the label is what follows the time.
  assert.equal(copyLabel({ name: 'Sun ★ Moon 2026-07-01 09.30 ★ Sent', named: true }), 'Sent');
  assert.equal(copyLabel({ name: 'Sun ★ Moon 2026-07-01 09.30', named: false }), '');
  assert.equal(backupsHint(LISTING), '3 backup copies of 2 books, 3.5 MB in all. Tessary makes a copy each time you save or close a book, and one every 15 minutes while you write. Removed copies go to the Trash.');
  assert.equal(backupsHint([{ ...LISTING[1] }]).slice(0, 35), '1 backup copy of 1 book, 1 KB in al');
  assert.equal(backupsHint([{ ...LISTING[1], copies: [], size: 0 }]), 'No backups yet. Tessary makes a copy each time you save or close a book.');
});

test('the dialog lists each book, counts what is chosen, and moves it to the Trash after asking', async () => {
  answers.listing = LISTING;
  const opening = openBackups();
  await settle();
  const body = await opening;
  const sheet = document.getElementById('backups-sheet');
  assert.equal(sheet.querySelector('h2').textContent, 'Manage Backups');
  assert.equal(body.querySelectorAll('.bk-folder').length, 2);
  assert.match(body.querySelectorAll('.bk-folder')[1].textContent, /Book not found/);
  assert.doesNotMatch(body.querySelectorAll('.bk-folder')[0].textContent, /Book not found/);
  assert.match(body.querySelector('.bk-folder').textContent, /2 copies · 3\.5 MB · /);
  assert.match(body.querySelector('.bk-copy').textContent, /★ Sent to editor/);
  const button = sheet.querySelector('.bk-trash');
  assert.equal(button.textContent, 'Move to Trash');
  assert.ok(button.disabled);

  // One copy of Salt, then the whole Gone folder.
  const check = (sel) => {
    const box = body.querySelector(sel);
    box.checked = true;
    box.dispatchEvent(new box.ownerDocument.defaultView.Event('change'));
  };
  check('[data-copy="0:1"]');
  assert.equal(button.textContent, 'Move 1 Copy to Trash');
  check('[data-all="1"]');
  assert.equal(button.textContent, 'Move 2 Copies to Trash');
  assert.deepEqual(backupsChosen(body, LISTING), { paths: ['/b/Tessary Backups/Gone', LISTING[0].copies[1].path], count: 2, named: false });
  // Checking Salt's folder takes in its copies: the folder is sent, not each copy.
  check('[data-all="0"]');
  const chosen = backupsChosen(body, LISTING);
  assert.deepEqual(chosen.paths, ['/b/Tessary Backups/Salt', '/b/Tessary Backups/Gone']);
  assert.equal(chosen.count, 3);
  assert.equal(chosen.named, true);

  button.click();
  await settle();
  assert.equal(document.querySelector('.dialog-text').textContent, 'Move 3 backup copies to the Trash? Your books themselves are not touched.');
  document.querySelector('.dialog button.primary').click();
  await settle();
  assert.equal(document.querySelector('.dialog-text').textContent, 'Some of these are versions you named or starred, which Tessary keeps for good. Remove them too?');
  assert.equal(document.querySelector('.dialog button.primary').textContent, 'Remove Them Too');
  answers.listing = [];
  document.querySelector('.dialog button.primary').click();
  await settle();
  assert.deepEqual(answers.trashed, ['/b/Tessary Backups/Salt', '/b/Tessary Backups/Gone']);
  assert.equal(document.querySelector('#toast .toast-text').textContent, 'Moved 3 copies to the Trash');
  assert.equal(body.querySelector('.bk-hint').textContent, 'No backups yet. Tessary makes a copy each time you save or close a book.');
});

test('the limit is stored, sent with writes, and told back', async () => {
  assert.equal(backupLimit(), 50);
  setBackupLimit(200);
  assert.equal(backupLimit(), 200);
  assert.equal(document.querySelector('#toast .toast-text').textContent, 'Each book keeps up to 200 MB of backups (the 5 newest and named copies always stay)');
  setBackupLimit(0);
  assert.equal(backupLimit(), 0);
  assert.equal(document.querySelector('#toast .toast-text').textContent, 'Backups are kept without a size limit');
  localSet('tessary-backup-limit', 'lots');
  assert.equal(backupLimit(), 0);
});

test('the size warning comes at 1 GB, once a day', async () => {
  const day = new Date(2026, 11, 13, 10, 0);
  answers.listing = [{ ...LISTING[0], size: 999_999_999 }];
  assert.equal(await maybeWarnBackups(day), false);
  answers.listing = [{ ...LISTING[0], size: 600_000_000 }, { ...LISTING[1], size: 500_000_000 }];
  assert.equal(await maybeWarnBackups(day), true);
  assert.equal(document.querySelector('#toast .toast-text').textContent, 'Backups of your books now take 1.1 GB.');
  assert.equal(document.querySelector('#toast .toast-action').textContent, 'Manage Backups');
  assert.equal(await maybeWarnBackups(new Date(2026, 11, 13, 18, 0)), false);
  assert.equal(localStorage.getItem(WARNED_KEY), day.toDateString());
  assert.equal(await maybeWarnBackups(new Date(2026, 11, 14, 9, 0)), true);
});

test('Back Up All Books packs every library book, the open one as it is, into one stored archive', async () => {
  const books = [
    { id: 'b1', title: 'First Light', elements: [{ id: 'e1', type: 'chapter', title: 'One', html: '<p>Dawn.</p>' }] },
    { id: 'b2', title: 'Second Wind', elements: [{ id: 'e2', type: 'chapter', title: 'Two', html: '<p>Gust.</p>' }] },
  ];
  for (const b of books) {
    await storeBookRecord(b);
    putEntry(entryFromBook(b));
  }
  putEntry({ ...entryFromBook({ id: 'b3', title: 'Never Stored' }) });
  fakeShell.pickSave.push(`${fakeShell.dir}/Library.zip`);
  const run = backupAllBooks();
  await settle();
  const result = await run;
  assert.equal(result.packed, 2);
  assert.equal(result.skipped, 1);
  assert.equal(fakeShell.callsOf('fl_write')[0].headers['x-backup'], 'none');
  assert.match(fakeShell.callsOf('fl_pick_save')[0].args.name, /^Tessary-Library-\d{4}-\d\d-\d\d\.zip$/);
  const { books: packed, profiles } = await readLibrary(readFileSync(`${fakeShell.dir}/Library.zip`));
  assert.deepEqual(profiles, []);
  const titles = await Promise.all(packed.map(async (p) => (await unpackBook(p.bytes)).title));
  assert.deepEqual(titles.sort(), ['First Light', 'Second Wind']);
  assert.equal(document.querySelector('.dialog-text').textContent,
    'Saved 2 books in Library.zip (1 couldn’t be read). On another computer, open it with File › Open… and every book comes into the Library.');
});

test('in a plain browser the File menu has no Manage Backups, while Back Up All Books and Settings stay', async () => {
  const { menuModelOf, setMenuActions, resetMenuActions } = await import('./menu-model.js');
  const { openSettings } = await import('./settings-dialog.js');
  setMenuActions({ manageBackups: openBackups, backupAllBooks, settings: openSettings });
  const labels = (desktop) => {
    const model = new Map(menuModelOf({ desktop, book: null }));
    return [...model.get('File'), ...model.get('Tessary')].filter((i) => i && i.label && !i.later).map((i) => i.label);
  };
  assert.ok(labels(true).includes('Manage Backups…'));
  assert.ok(!labels(false).includes('Manage Backups…'));
  for (const desktop of [true, false]) {
    assert.ok(labels(desktop).includes('Back Up All Books…'), String(desktop));
    assert.ok(labels(desktop).includes('Settings…'), String(desktop));
  }
  resetMenuActions();
});
