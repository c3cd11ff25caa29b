import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bonusBadge, bonusLinks, layoutOf, seriesShelves } from './home-model.js';

// A small library: a series of three by one author, a novella out of any
// series, and a second author's series.
const book = (id, fields = {}) => ({ id, title: id, author: 'Ann Lee', seriesName: '', seriesNumber: '', ...fields });
const TIDE = [
  book('t1', { seriesName: 'Tide', seriesNumber: '1' }),
  book('t2', { seriesName: 'Tide', seriesNumber: '2' }),
  book('t3', { seriesName: 'Tide', seriesNumber: '3' }),
];
const NOVELLA = book('nov');
const FERRY = [book('f1', { author: 'Bo Marsh', seriesName: 'Ferry', seriesNumber: '1' })];

// Each shelf as a line: its title, then its books, or its slots ("-" for "No bonus yet").
function shelvesText(groups) {
  return groups.map((g) => (g.slots
    ? `${g.title} (${g.line}): ${g.slots.map((s) => (s.bonuses.length ? s.bonuses.map((e) => e.id).join('+') : '-')).join(' ')}`
    : `${g.title}: ${g.books.map((e) => e.id).join(' ')}`));
}

const CASES = [
  {
    name: 'bonus shelves off: every book on its usual shelf',
    books: [...TIDE, book('x2', { bonusFor: 't2' }), NOVELLA],
    on: false,
    shelves: ['Tide: t1 t2 t3', 'Not in a series: x2 nov'],
  },
  {
    name: 'a bonus of book 2 stands on the bonus shelf beside empty places for 1 and 3, and nowhere else',
    books: [...TIDE, book('x2', { bonusFor: 't2' }), NOVELLA],
    shelves: ['Tide: t1 t2 t3', 'Tide Bonus (1 of 3 books have a bonus): - x2 -', 'Not in a series: nov'],
  },
  {
    name: 'a bonus that carries the series name itself leaves the series shelf',
    books: [...TIDE, book('x1', { seriesName: 'tide ', seriesNumber: '1.5', bonusFor: 't1' })],
    shelves: ['Tide: t1 t2 t3', 'Tide Bonus (1 of 3 books have a bonus): x1 - -'],
  },
  {
    name: 'two bonuses of one book share its place; a series without bonuses gets no bonus shelf',
    books: [...TIDE, book('a', { bonusFor: 't3' }), book('b', { bonusFor: 't3' }), ...FERRY],
    shelves: ['Ferry: f1', 'Tide: t1 t2 t3', 'Tide Bonus (1 of 3 books have a bonus): - - a+b'],
  },
  {
    name: 'a bonus of a book in no series, of itself or of a missing book stays an ordinary book',
    books: [...TIDE, NOVELLA, book('n', { bonusFor: 'nov' }), book('self', { bonusFor: 'self' }), book('lost', { bonusFor: 'gone' })],
    shelves: ['Tide: t1 t2 t3', 'Not in a series: nov n self lost'],
  },
  {
    name: 'a box set has no place on the bonus shelf',
    books: [...TIDE, book('box', { seriesName: 'Tide', seriesNumber: '4', boxSet: true }), book('x3', { bonusFor: 't3' })],
    shelves: ['Tide: t1 t2 t3 box', 'Tide Bonus (1 of 3 books have a bonus): - - x3'],
  },
  {
    name: 'a bonus of a bonus stays on its main shelf',
    books: [...TIDE, book('x1', { bonusFor: 't1' }), book('xx', { bonusFor: 'x1' })],
    shelves: ['Tide: t1 t2 t3', 'Tide Bonus (1 of 3 books have a bonus): x1 - -', 'Not in a series: xx'],
  },
];

test('bonus shelves: which books stand where', () => {
  for (const c of CASES) {
    const links = c.on === false ? null : bonusLinks(c.books);
    assert.deepEqual(shelvesText(seriesShelves(c.books, { links })), c.shelves, c.name);
  }
});

test('a bonus book’s badge names its main book’s series number', () => {
  const list = [...TIDE, book('x2', { bonusFor: 't2' }), NOVELLA, book('n', { bonusFor: 'nov' })];
  const links = bonusLinks(list);
  assert.deepEqual(list.map((e) => bonusBadge(e, links)), ['', '', '', 'Bonus · 2', '', 'Bonus']);
  assert.equal(bonusBadge(list[3], null), '', 'no badge with bonus shelves off');
});

test('every layout with series shelves gets the bonus shelf; a chosen series shows it after its books', () => {
  const list = [...TIDE, book('x2', { bonusFor: 't2' }), NOVELLA, ...FERRY];
  const links = bonusLinks(list);
  const shelves = layoutOf(list, { sort: 'shelves', links });
  assert.equal(shelves.kind, 'shelves');
  assert.deepEqual(shelvesText(shelves.groups), ['Ferry: f1', 'Tide: t1 t2 t3', 'Tide Bonus (1 of 3 books have a bonus): - x2 -', 'Not in a series: nov']);
  assert.equal(shelves.groups.at(-1).newTile, true);

  // A bonus by another author stands under the main book's series only.
  const withGuest = [...list, book('guest', { author: 'Bo Marsh', bonusFor: 't3' })];
  const authors = layoutOf(withGuest, { sort: 'authors', links: bonusLinks(withGuest) });
  assert.deepEqual(authors.groups.map((g) => [g.title, shelvesText(g.shelves)]), [
    ['Ann Lee', ['Tide: t1 t2 t3', 'Tide Bonus (2 of 3 books have a bonus): - x2 guest', 'Not in a series: nov']],
    ['Bo Marsh', ['Ferry: f1']],
  ]);

  const tide = TIDE.concat(list.filter((e) => e.id === 'x2'));
  const chosen = layoutOf(TIDE, { sort: 'authors', sel: { pid: 'all', series: 'Tide', lang: null, kind: null }, links: bonusLinks(tide) });
  assert.equal(chosen.kind, 'grid');
  assert.deepEqual(shelvesText(chosen.groups), [': t1 t2 t3', 'Tide Bonus (1 of 3 books have a bonus): - x2 -']);
  const off = layoutOf(TIDE, { sort: 'authors', sel: { pid: 'all', series: 'Tide', lang: null, kind: null } });
  assert.deepEqual(shelvesText(off.groups), [': t1 t2 t3']);
});
