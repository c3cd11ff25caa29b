// Book windows: window keys and titles, and the window bus as another
// window's messages arrive.
import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  BUS_KEY, busSend, keyFor, onWindowsChange, receive, resetWindowsForTests, shownElsewhere, windowTitleFor, winRegistry,
} from './windows.js';

test('a window key keeps letters, digits, "_" and "-" of the id, at most 60', () => {
  for (const [id, key] of [
    ['b1a2-c_3', 'b1a2-c_3'],
    ['b:12/../ä x', 'b12x'],
    ['a'.repeat(70), 'a'.repeat(60)],
  ]) assert.equal(keyFor(id), key, id);
  assert.equal(keyFor('éé', () => 'fresh'), 'xfresh', 'an id that becomes empty gets "x" and a fresh id');
});

test('a window title is the title (or "Untitled") and the edition', () => {
  assert.equal(windowTitleFor({ title: 'Salt' }), 'Salt — Ebook edition');
  assert.equal(windowTitleFor({ title: '  ', editionLabel: 'Paperback' }), 'Untitled — Paperback edition');
  assert.equal(windowTitleFor({ title: 'Salz', language: 'de' }), 'Salz — German ebook edition');
});

test('the bus: "here" records a window, "gone" forgets it, own and broken messages are ignored', () => {
  resetWindowsForTests();
  let changes = 0;
  const stop = onWindowsChange(() => changes++);
  receive(JSON.stringify({ t: 'here', from: 'book-a', id: 'ba', title: 'A — Ebook edition', n: 1 }));
  receive(JSON.stringify({ t: 'here', from: 'book-b', id: 'bb', title: 'B — Ebook edition', n: 2 }));
  assert.deepEqual([...winRegistry], [['book-a', { id: 'ba', title: 'A — Ebook edition' }], ['book-b', { id: 'bb', title: 'B — Ebook edition' }]]);
  receive(JSON.stringify({ t: 'gone', from: 'book-a', n: 3 }));
  receive(JSON.stringify({ t: 'here', from: 'main', id: 'bx', title: 'mine', n: 4 }));
  receive('{not json');
  receive(JSON.stringify({ t: 'here', id: 'nofrom' }));
  assert.deepEqual([...winRegistry.keys()], ['book-b']);
  assert.equal(changes, 3);
  stop();
});

test('a message sent carries the sender and a random number, so equal messages still change the store', () => {
  const seen = [];
  const storage = { setItem: (k, v) => seen.push([k, JSON.parse(v)]) };
  busSend('paths', {}, storage);
  busSend('paths', {}, storage);
  assert.equal(seen[0][0], BUS_KEY);
  assert.equal(seen[0][1].t, 'paths');
  assert.equal(seen[0][1].from, 'main');
  assert.notEqual(seen[0][1].n, seen[1][1].n);
});

test('a file replacing a book another window shows tells that window to go; an ordinary open brings it forward instead', async () => {
  resetWindowsForTests();
  receive(JSON.stringify({ t: 'here', from: 'book-bx', id: 'bx', title: 'X — Ebook edition', n: 1 }));
  localStorage.removeItem(BUS_KEY);
  assert.equal(await shownElsewhere({ id: 'other' }, true), false, 'no other window: shown here');
  assert.equal(localStorage.getItem(BUS_KEY), null);
  assert.equal(await shownElsewhere({ id: 'bx' }, false), true, 'shown there: nothing here (a failed focus counts as there)');
  assert.equal(localStorage.getItem(BUS_KEY), null);
  assert.equal(await shownElsewhere({ id: 'bx' }, true), false, 'replacing: shown here');
  const sent = JSON.parse(localStorage.getItem(BUS_KEY));
  assert.deepEqual([sent.t, sent.id], ['replacing', 'bx']);
  assert.equal(winRegistry.has('book-bx'), false);
});
