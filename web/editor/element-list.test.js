// The element list's operations on the book: choosing, moving blocks and
// several elements, volumes and parts, removing, and pasting pages with
// their notes and pictures.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { mountBook } from './test-kit.js';
import { state } from '../state.js';
import { bookPast, restoreBook } from './book-undo.js';
import {
  chooseInSide, chosenIndexes, sideChosen, moveElementBlock, moveChosenTo, createVolume, createPart, canCreatePart,
  removeAt, addElements, clipOf, pasteClip, move, resetElementList,
} from './element-list.js';

beforeEach(() => resetElementList());

const ch = (id, extra = {}) => ({ id, type: 'chapter', title: id, html: `<p>${id}</p>`, ...extra });
const vol = (id) => ({ id, type: 'volume', title: id, html: '<p><br></p>' });
const order = (book) => book.elements.map((el) => (el.vol ? `${el.id}@${el.vol}` : el.id)).join(' ');

// mountBook numbers ids itself; these records carry their own.
function open(elements, selected = 0) {
  const book = mountBook([], { selected });
  book.elements.push(...elements);
  state.selected = selected;
  return book;
}

test('moveElementBlock: volumes move with their members, a moved element joins the volume before it', () => {
  const cases = [
    // elements, from, to, result (id@volume), returned index
    [[ch('a'), ch('b'), ch('c')], 0, 3, 'b c a', 2],
    [[ch('a'), ch('b'), ch('c')], 2, 0, 'c a b', 0],
    [[ch('t'), vol('V'), ch('m1', { vol: 'V' }), ch('m2', { vol: 'V' }), ch('c')], 1, 5, 't c V m1@V m2@V', 2],
    [[ch('c'), vol('V'), ch('m1', { vol: 'V' })], 0, 3, 'V m1@V c@V', 2],
    [[vol('V'), ch('m1', { vol: 'V' }), ch('c'), ch('d')], 3, 1, 'V d@V m1@V c', 1],
    [[ch('t'), vol('V'), ch('m1', { vol: 'V' }), ch('m2', { vol: 'V' })], 3, 1, 't m2 V m1@V', 1],
  ];
  for (const [elements, from, to, want, at] of cases) {
    const book = open(elements.map((el) => ({ ...el })));
    assert.equal(moveElementBlock(from, to), at, want);
    assert.equal(order(book), want);
    assert.equal(bookPast.length, 1);
  }
});

test('dropping onto itself changes nothing and leaves no step; a drop inside a volume’s own block is refused', () => {
  const cases = [
    [[ch('a'), ch('b'), ch('c')], 1, 1],
    [[ch('a'), ch('b'), ch('c')], 1, 2],
    [[vol('V'), ch('m1', { vol: 'V' }), ch('m2', { vol: 'V' }), ch('c')], 0, 2],
    [[vol('V'), ch('m1', { vol: 'V' }), ch('m2', { vol: 'V' }), ch('c')], 0, 3],
  ];
  for (const [elements, from, to] of cases) {
    const book = open(elements);
    const before = order(book);
    assert.equal(moveElementBlock(from, to), -1);
    assert.equal(order(book), before);
    assert.equal(bookPast.length, 0);
  }
});

test('a move is one step that undo takes back, keeping the selected element selected', () => {
  const book = open([ch('a'), ch('b'), ch('c')], 2);
  moveElementBlock(2, 0);
  assert.equal(order(book), 'c a b');
  assert.equal(state.selected, 0);
  restoreBook(false);
  assert.equal(order(book), 'a b c');
  assert.equal(state.selected, 2);
  move(-1);
  assert.equal(order(book), 'a c b');
  state.selected = 0;
  assert.equal(move(-1), false, 'the first cannot move up');
});

test('Move Up and Move Down swap with the neighbour; an element that leaves or enters a volume follows it', () => {
  const cases = [
    // elements, selected, direction, result
    [[vol('V'), ch('m1', { vol: 'V' }), ch('c')], 1, -1, 'm1 V c'],
    [[ch('c'), vol('V'), ch('m1', { vol: 'V' })], 0, 1, 'V c@V m1@V'],
    [[vol('V'), ch('m1', { vol: 'V' }), ch('m2', { vol: 'V' })], 2, -1, 'V m2@V m1@V'],
    [[ch('a'), ch('b')], 1, 1, 'a b'],
  ];
  for (const [elements, selected, dir, want] of cases) {
    const book = open(elements, selected);
    move(dir);
    assert.equal(order(book), want);
  }
});

test('moveChosenTo: the chosen (with their volumes’ members) go where the target falls; a target inside them is refused', () => {
  const refusals = [
    [[ch('a'), ch('b'), ch('c'), ch('d')], [1, 2], 2],
    [[vol('V'), ch('m1', { vol: 'V' }), ch('m2', { vol: 'V' }), ch('d')], [0, 3], 2],
    [[vol('V'), ch('m1', { vol: 'V' }), ch('d')], [0], 1],
  ];
  for (const [elements, indexes, target] of refusals) {
    const book = open(elements);
    const before = order(book);
    assert.equal(moveChosenTo(indexes, target, indexes[0]), -1);
    assert.equal(order(book), before);
    assert.equal(bookPast.length, 0);
  }
  let book = open([ch('a'), ch('b'), ch('c'), ch('d')]);
  assert.equal(moveChosenTo([0, 2], 4, 2), 3);
  assert.equal(order(book), 'b d a c');
  book = open([ch('a'), vol('V'), ch('m1', { vol: 'V' }), ch('b'), ch('c')]);
  assert.equal(moveChosenTo([1, 4], 0, 4), 2);
  assert.equal(order(book), 'V m1@V c@V a b');
});

test('choosing with Ctrl adds and takes out, Shift takes the run from the anchor, a plain click starts again', () => {
  const book = open([ch('a'), ch('b'), ch('c'), ch('d'), ch('e')]);
  chooseInSide(2, { ctrlKey: true });
  assert.deepEqual(chosenIndexes(book), [0, 2], 'the selected element is chosen first');
  chooseInSide(4, { ctrlKey: true });
  assert.deepEqual(chosenIndexes(book), [0, 2, 4]);
  chooseInSide(4, { ctrlKey: true });
  assert.deepEqual(chosenIndexes(book), [0, 2]);
  assert.equal(state.selected, 2, 'the last remaining chosen one is selected');
  chooseInSide(1, {});
  assert.equal(chosenIndexes(book), null);
  chooseInSide(3, { shiftKey: true });
  assert.deepEqual(chosenIndexes(book), [1, 2, 3]);
  assert.equal(state.selected, 3);
  assert.equal(sideChosen.size, 3);
});

test('Create Volume holds the body elements after it up to the next volume or the back matter', () => {
  let book = open([{ id: 't', type: 'title', html: '' }, ch('c1'), ch('c2'), { id: 'ep', type: 'epilogue', title: '', html: '' }], 1);
  assert.equal(createVolume(), true);
  assert.equal(order(book).replace(/\S+(?= c1)/, 'NEW'), `t NEW c1@${book.elements[1].id} c2@${book.elements[1].id} ep`);
  assert.equal(book.elements[1].type, 'volume');
  assert.equal(book.elements[1].title, '');
  assert.equal(state.selected, 1);
  assert.equal(bookPast.length, 1);

  book = open([ch('c1'), ch('c2'), vol('W'), ch('w1', { vol: 'W' })], 1);
  createVolume();
  const v = book.elements[1].id;
  assert.equal(order(book), `c1 ${v} c2@${v} W w1@W`);
});

test('Create Part: before the selected body element, not for one already in a part', () => {
  const book = open([ch('c1'), ch('c2'), { id: 'ep', type: 'epilogue', title: '', html: '' }], 1);
  assert.equal(canCreatePart(book, 2), false, 'back matter');
  assert.equal(createPart(), true);
  assert.equal(book.elements[1].type, 'part');
  assert.equal(state.selected, 1);
  assert.equal(canCreatePart(book, 2), false, 'c2 now belongs to the part');
  state.selected = 2;
  assert.equal(createPart(), false);
});

test('removing: never the last element; several go as one step', () => {
  let book = open([ch('a')]);
  assert.equal(removeAt([0]), false);
  assert.equal(book.elements.length, 1);
  assert.equal(document.querySelector('#toast .toast-text').textContent, 'A book needs at least one element: keep one of them.');
  book = open([ch('a'), ch('b'), ch('c')]);
  assert.equal(removeAt([0, 1, 2]), false);
  assert.equal(removeAt([2, 0], 'Removed 2 elements'), true);
  assert.equal(order(book), 'b');
  assert.equal(bookPast.length, 1);
  restoreBook(false);
  assert.equal(order(book), 'a b c');
});

test('Add Multiple Elements puts each at its usual place as one step', () => {
  const book = open([{ id: 't', type: 'title', html: '' }, ch('c1')], 1);
  assert.equal(addElements(['dedication', 'about', 'nonsense']), 2);
  assert.deepEqual(book.elements.map((el) => el.type), ['title', 'dedication', 'chapter', 'about']);
  assert.equal(bookPast.length, 1);
  assert.equal(document.querySelector('#toast .toast-text').textContent, 'Added 2 elements');
});

test('pasting pages: missing notes and pictures come along; colliding note ids get new ones; marks stripped', () => {
  const source = {
    id: 'bsrc', title: 'Source',
    notes: { n1: { kind: 'foot', html: '<p>Theirs</p>' }, n2: { kind: 'end', html: '<p>Two</p>' } },
    headImages: { 'hi-pic': { src: 'data:image/png;base64,AAAA', alt: 'Pic' } },
    elements: [
      ch('s1', { html: '<p>A<sup class="noteref" data-note="n1"></sup> B<sup class="noteref" data-note="n2"></sup></p>', headImage: 'hi-pic',
        reuse: { id: 'bx' }, linked: { pid: 'p1' }, fromImport: true }),
      ch('s2', { html: '<p>C<sup class="noteref" data-note="n2"></sup></p>' }),
    ],
  };
  const clip = clipOf(source, [0, 1]);
  assert.deepEqual(Object.keys(clip.notes).sort(), ['n1', 'n2']);
  assert.deepEqual(Object.keys(clip.heads), ['hi-pic']);
  assert.equal(clip.fromTitle, 'Source');

  const book = open([ch('a', { html: '<p>Mine<sup class="noteref" data-note="n1"></sup></p>' }), vol('V'), ch('m', { vol: 'V' })], 2);
  book.notes = { n1: { kind: 'foot', html: '<p>Mine</p>' } };
  const first = pasteClip(book, clip);
  assert.deepEqual(first, [3, 4]);
  const [p1, p2] = [book.elements[3], book.elements[4]];
  assert.notEqual(p1.id, 's1');
  assert.equal(p1.reuse, undefined);
  assert.equal(p1.linked, undefined);
  assert.equal(p1.fromImport, undefined);
  assert.equal(p1.vol, 'V', 'a pasted chapter joins the volume before it');
  assert.equal(book.notes.n1.html, '<p>Mine</p>', 'this book’s note stays');
  const mine = p1.html.match(/data-note="([^"]+)"/)[1];
  assert.notEqual(mine, 'n1');
  assert.equal(book.notes[mine].html, '<p>Theirs</p>');
  assert.match(p1.html, /data-note="n2"/);
  assert.match(p2.html, /data-note="n2"/, 'one paste keeps a shared note shared');
  assert.equal(book.headImages['hi-pic'].alt, 'Pic');

  // Pasting again: the notes it brings collide with the first paste's.
  const again = pasteClip(book, clip);
  const p3 = book.elements[again[0]];
  const ids = p3.html.match(/data-note="([^"]+)"/g);
  assert.ok(!ids.includes('data-note="n2"'), 'the second copy gets its own n2');
  const noteUsers = new Map();
  for (const el of book.elements) {
    for (const m of (el.html || '').matchAll(/data-note="([^"]+)"/g)) {
      const users = noteUsers.get(m[1]) || new Set();
      users.add(el.id);
      noteUsers.set(m[1], users);
    }
  }
  // Only the note shared within one pasted set is shared (by s1's and s2's copies).
  const shared = [...noteUsers.values()].filter((u) => u.size > 1);
  assert.equal(shared.length, 2);
  for (const users of noteUsers.values()) assert.ok(users.size <= 2);
  for (const id of noteUsers.keys()) assert.ok(book.notes[id], `note ${id} exists`);
});

test('a volume pasted with its members keeps them', () => {
  const source = { id: 'b1', title: 'S', elements: [vol('V'), ch('m1', { vol: 'V' })] };
  const book = open([ch('a')], 0);
  pasteClip(book, clipOf(source, [0, 1]));
  const [, v, m] = book.elements;
  assert.equal(v.type, 'volume');
  assert.equal(v.vol, undefined);
  assert.equal(m.vol, v.id);
});
