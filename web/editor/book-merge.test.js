// The three-way merge that puts a book step back: what the step changed is
// undone, what changed since is kept.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import '../testing/dom.js';
import { applyBookState, bookState, deepCopy, mergeElements, mergeFields, stateChanged } from './book-merge.js';

const el = (id, extra = {}) => ({ id, type: 'chapter', title: '', html: `<p>${id}</p>`, ...extra });
const ids = (list) => list.map((e) => e.id).join(' ');

test('undoing a step changes back only what the step changed', () => {
  // Each case: the state before the step, after it, and now; the expected result of undoing.
  const cases = [
    {
      name: 'an element edited after the step keeps its edit',
      before: [el('a', { title: 'Old' }), el('b')],
      after: [el('a', { title: 'New' }), el('b')],
      now: [el('a', { title: 'New' }), el('b', { html: '<p>typed later</p>' })],
      expect: [el('a', { title: 'Old' }), el('b', { html: '<p>typed later</p>' })],
    },
    {
      name: 'an element the step removed comes back in its place',
      before: [el('a'), el('b'), el('c')],
      after: [el('a'), el('c')],
      now: [el('a'), el('c', { html: '<p>c, edited</p>' })],
      expect: [el('a'), el('b'), el('c', { html: '<p>c, edited</p>' })],
    },
    {
      name: 'an element the step added goes',
      before: [el('a')],
      after: [el('a'), el('new')],
      now: [el('a'), el('new', { html: '<p>typed in it</p>' })],
      expect: [el('a')],
    },
    {
      name: 'elements added since stay after the element before them now',
      before: [el('a', { title: 'x' }), el('b')],
      after: [el('a', { title: 'y' }), el('b')],
      now: [el('later1'), el('a', { title: 'y' }), el('later2'), el('later3'), el('b')],
      expect: [el('later1'), el('a', { title: 'x' }), el('later2'), el('later3'), el('b')],
    },
    {
      name: 'an element removed since, untouched by the step, stays removed',
      before: [el('a', { title: 'x' }), el('b')],
      after: [el('a', { title: 'y' }), el('b')],
      now: [el('a', { title: 'y' })],
      expect: [el('a', { title: 'x' })],
    },
  ];
  for (const c of cases) {
    const merged = mergeElements(c.now, c.after, c.before);
    assert.deepEqual(merged, c.expect, c.name);
  }
  // Redo is the same merge the other way round.
  const c = cases[0];
  assert.deepEqual(mergeElements(c.expect, c.before, c.after), [el('a', { title: 'New' }), el('b', { html: '<p>typed later</p>' })]);
});

test('book fields follow the same rule; a field missing from the target goes', () => {
  const book = { title: 'After', subtitle: 'Changed since', seriesName: 'Added by the step', codex: [1, 2] };
  const before = { title: 'Before', subtitle: 'Sub', codex: [1, 2] };
  const after = { title: 'After', subtitle: 'Sub', seriesName: 'Added by the step', codex: [1, 2] };
  mergeFields(book, after, before);
  assert.deepEqual(book, { title: 'Before', subtitle: 'Changed since', codex: [1, 2] });
});

test('a book state copies plain data and shares the rest; applying it keeps the element array', () => {
  const picture = new Uint8Array([1, 2]);
  const book = { title: 'T', notes: { n1: { html: '<p>x</p>' } }, elements: [el('a', { pic: picture, tags: ['x'] }), el('b')] };
  const state = bookState(book, 1, 'element');
  assert.notEqual(state.elements[0], book.elements[0]);
  assert.notEqual(state.elements[0].tags, book.elements[0].tags);
  assert.equal(state.elements[0].pic, picture, 'not plain data: shared');
  assert.notEqual(state.fields.notes.n1, book.notes.n1);
  book.notes.n1.html = '<p>changed</p>';
  assert.equal(state.fields.notes.n1.html, '<p>x</p>');
  assert.ok(stateChanged(state, bookState(book)));
  assert.ok(!stateChanged(bookState(book), bookState(book)));

  const array = book.elements;
  const later = bookState(book);
  book.elements.splice(0, 0, el('added'));
  const at = applyBookState(book, state, later);
  assert.equal(book.elements, array);
  assert.equal(ids(book.elements), 'added a b');
  assert.equal(at, 2, 'the element that was selected, where it stands now');
  assert.deepEqual(deepCopy({ a: [{ b: 1 }] }), { a: [{ b: 1 }] });
});

test('an element the step changed keeps what was written in it since', () => {
  // Each case: the element before the step, after it, and now; the expected element after undoing.
  const cases = [
    {
      name: 'a title reset, then typing in the same chapter',
      before: el('a', { title: 'Storm' }),
      after: el('a', { title: '' }),
      now: el('a', { title: '', html: '<p>a, typed later</p>' }),
      expect: el('a', { title: 'Storm', html: '<p>a, typed later</p>' }),
    },
    {
      name: 'a field added since stays; one the step added goes',
      before: el('a'),
      after: el('a', { subtitle: '' }),
      now: el('a', { subtitle: 'Sub', status: 'draft' }),
      expect: el('a', { status: 'draft' }),
    },
    {
      name: 'text changed by the step and later in other paragraphs: both kept',
      before: el('a', { html: '<p>"One"</p><p>Two</p><p>"Three"</p>' }),
      after: el('a', { html: '<p>“One”</p><p>Two</p><p>“Three”</p>' }),
      now: el('a', { html: '<p>“One”</p><p>Two, typed</p><p>“Three”</p>' }),
      expect: el('a', { html: '<p>"One"</p><p>Two, typed</p><p>"Three"</p>' }),
    },
    {
      name: 'a text cut by the step and typed at its start since: the cut-off part comes back after the typing',
      before: el('a', { html: '<p>First.</p><p>Second.</p><p>Third.</p>' }),
      after: el('a', { html: '<p>First.</p>' }),
      now: el('a', { html: '<p>Typed.</p><p>First.</p>' }),
      expect: el('a', { html: '<p>Typed.</p><p>First.</p><p>Second.</p><p>Third.</p>' }),
    },
  ];
  for (const c of cases) {
    const [merged] = mergeElements([c.now], [c.after], [c.before]);
    assert.deepEqual(merged, c.expect, c.name);
  }
});
