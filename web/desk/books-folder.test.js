// The books folder section and moving books, over the fake shell (the
// folder commands answered here).
import '../testing/dom.js';
import { fakeShell } from '../testing/fake-shell.js';
import { test, beforeEach, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { settle, freshPage, endPage, closeDialogs } from '../testing/desk-kit.js';
import { state } from '../state.js';
import { deskPaths, knownStamp, setDeskPath, setKnownStamp } from './files.js';
import {
  booksIn, fillBooksFolder, moveBooks, offerMoveBooks, resetBooksFolderForTests, shortPath, warnBooksFolderFallback,
} from './books-folder.js';

const folders = { path: '/home/ana/Tessary Books', default: '/home/ana/Tessary Books', chosen: null, reachable: false };
const answers = { moved: [], chooseAnswer: null, moveFails: {} };
const bridge = globalThis.__TESSARY__;
const plainInvoke = bridge.invoke;
bridge.invoke = async (name, args, options) => {
  if (name === 'fl_books_folder') return { ...folders };
  if (name === 'fl_choose_books_folder') {
    if (answers.chooseAnswer instanceof Error) throw answers.chooseAnswer.message;
    if (answers.chooseAnswer) Object.assign(folders, { path: answers.chooseAnswer, chosen: answers.chooseAnswer, reachable: true });
    return answers.chooseAnswer;
  }
  if (name === 'fl_move_book') {
    if (answers.moveFails[args.path]) throw answers.moveFails[args.path];
    answers.moved.push(args.path);
    return `${folders.path}/${args.path.split('/').pop()}`;
  }
  if (name === 'fl_stamp' && args.path.startsWith('/cloud')) return '99:123';
  return plainInvoke.call(bridge, name, args, options);
};

beforeEach(async () => {
  await freshPage();
  Object.assign(folders, { path: '/home/ana/Tessary Books', default: '/home/ana/Tessary Books', chosen: null, reachable: false });
  Object.assign(answers, { moved: [], chooseAnswer: null, moveFails: {} });
  resetBooksFolderForTests();
});
afterEach(() => {
  endPage();
  closeDialogs();
  document.body.innerHTML = '';
});
after(() => fakeShell.cleanUp());

test('paths under the user folder are shortened; books directly in a folder are found', async () => {
  const cases = [
    ['/home/ana/Tessary Books', '~/Tessary Books'],
    ['C:\\Users\\Ana\\Documents\\Tessary Books', '~\\Documents\\Tessary Books'],
    ['/home/ana', '~'],
    ['/homeward/x', '/homeward/x'],
    ['/mnt/cloud/Books', '/mnt/cloud/Books'],
  ];
  for (const [path, short] of cases) assert.equal(shortPath(path), short, path);

  await setDeskPath('b1', '/home/ana/Tessary Books/One.tessary');
  await setDeskPath('b2', '/home/ana/Tessary Books/Sub/Two.tessary');
  await setDeskPath('b3', '/cloud/Three.tessary');
  await setDeskPath('b4', '/home/ana/Writing/Four.tessary');
  assert.deepEqual(booksIn(['/home/ana/Tessary Books'], '/cloud'), [{ id: 'b1', path: '/home/ana/Tessary Books/One.tessary' }]);
  assert.deepEqual(booksIn(['/cloud'], '/cloud'), []);
});

test('the section shows the folder in use, and the warning while the chosen one is away', async () => {
  const section = document.createElement('section');
  document.body.append(section);
  await fillBooksFolder(section);
  assert.equal(section.querySelector('.bf-path').textContent, '~/Tessary Books');
  assert.equal(section.querySelector('[data-bf="reset"]'), null);

  Object.assign(folders, { chosen: '/media/ana/Dropbox/Books', reachable: false });
  await fillBooksFolder(section);
  assert.equal(section.querySelector('.bf-warn').textContent,
    'The folder you chose, /media/ana/Dropbox/Books, can’t be reached right now (is Dropbox or the drive there?), so new books go to ~/Tessary Books until it’s back.');
  assert.equal(section.querySelector('[data-bf="reset"]').textContent, 'Use ~/Tessary Books');

  // A choice the shell refuses is told in a toast.
  answers.chooseAnswer = new Error('That’s a backups folder: choose the folder the books should go in.');
  section.querySelector('[data-bf="change"]').click();
  await settle();
  assert.equal(document.querySelector('#toast .toast-text').textContent, 'That’s a backups folder: choose the folder the books should go in.');
});

test('changing the folder offers to move the books from the old one; open books stay', async () => {
  await setDeskPath('b1', '/home/ana/Tessary Books/One.tessary');
  await setDeskPath('b2', '/home/ana/Tessary Books/Two.tessary');
  await setDeskPath('b3', '/home/ana/Tessary Books/Three.tessary');
  await setKnownStamp('b1', '10:1', 1234);
  state.book = { id: 'b2', title: 'Two Open', elements: [] };
  answers.moveFails['/home/ana/Tessary Books/Three.tessary'] = 'Couldn’t read it';
  const section = document.createElement('section');
  document.body.append(section);
  await fillBooksFolder(section);
  answers.chooseAnswer = '/cloud';
  section.querySelector('[data-bf="change"]').click();
  await settle();
  assert.equal(document.querySelector('.dialog-text').textContent,
    'Move 3 books to /cloud too? Each book and its backup copies are copied there and checked first; only then do the old ones go to the Trash. New books go there either way.');
  assert.equal(section.querySelector('.bf-path').textContent, '/cloud');
  document.querySelector('.dialog button.primary').click();
  await settle();
  assert.deepEqual(answers.moved, ['/home/ana/Tessary Books/One.tessary']);
  assert.equal(deskPaths.b1, '/cloud/One.tessary');
  assert.deepEqual(await knownStamp('b1'), { stamp: '99:123', savedAt: 1234 });
  assert.equal(deskPaths.b2, '/home/ana/Tessary Books/Two.tessary');
  assert.equal(deskPaths.b3, '/home/ana/Tessary Books/Three.tessary');
  // A failure is reported in a box, with what stayed open.
  assert.equal([...document.querySelectorAll('.dialog-text p')].map((p) => p.textContent).join(' '),
    'Moved 1 book. Two Open is open in a window, so it stays where it is: close it, then choose Move My Books Here… in Settings. Not moved, still in the old folder: Untitled (Couldn’t read it).');
  state.book = null;
});

test('without a folder to come from: nothing to move is said; an unreachable folder moves nothing', async () => {
  Object.assign(folders, { path: '/cloud', chosen: '/cloud', reachable: true });
  const none = offerMoveBooks();
  await settle();
  assert.equal(document.querySelector('.dialog-text').textContent, 'Every book Tessary saved for you is already in /cloud.');
  document.querySelector('.dialog button.primary').click();
  await none;
  Object.assign(folders, { path: '/home/ana/Tessary Books', reachable: false });
  await setDeskPath('b1', '/home/ana/Tessary Books/One.tessary');
  const offer = offerMoveBooks();
  await settle();
  assert.equal(document.querySelector('.dialog-text').textContent, 'The folder you chose can’t be reached right now, so nothing was moved.');
  document.querySelector('.dialog button.primary').click();
  await offer;
  assert.deepEqual(answers.moved, []);
  const report = await moveBooks([]);
  assert.deepEqual(report.moved, []);
});

test('the fallback warning is shown once a run, and only while the chosen folder is away', async () => {
  Object.assign(folders, { chosen: '/media/ana/Dropbox/Books', reachable: false });
  assert.equal(await warnBooksFolderFallback(), true);
  assert.equal(document.querySelector('#toast .toast-text').textContent,
    'Your books folder, /media/ana/Dropbox/Books, can’t be reached right now, so the new book was saved in ~/Tessary Books. Move it later with Settings › Move My Books Here….');
  assert.equal(await warnBooksFolderFallback(), false);
  resetBooksFolderForTests();
  Object.assign(folders, { reachable: true, path: '/media/ana/Dropbox/Books' });
  assert.equal(await warnBooksFolderFallback(), false);
});
