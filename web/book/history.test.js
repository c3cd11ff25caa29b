import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { describeVersion, keepPlanning, restoredRecord, versionFileName, whenText, wordsAgainstNow } from './history.js';

test('when a version was taken', () => {
  const now = new Date(2026, 2, 12, 15, 30).getTime(); // Thursday 12 March, 15:30 local
  const at = (d, h, m) => new Date(2026, 2, d, h, m).getTime();
  const cases = [
    [now - 20_000, 'Just now'],
    [now - 12 * 60_000, '12 min ago (15:18)'],
    [at(12, 9, 5), 'Today 09:05'],
    [at(11, 23, 59), 'Yesterday 23:59'],
  ];
  for (const [t, want] of cases) assert.equal(whenText(t, now, 'en-GB'), want);
  assert.equal(whenText(at(9, 8, 0), now, 'en-GB'), 'Mon 9 Mar 08:00');
});

test('words against the book now', () => {
  assert.equal(wordsAgainstNow(120, 120), '120 words (same as now)');
  assert.equal(wordsAgainstNow(121, 120), '121 words (1 word more than now)');
  assert.equal(wordsAgainstNow(1, 40), '1 word (39 words fewer than now)');
});

const el = (id, type, title, html) => ({ id, type, title, html });
const now = {
  title: 'Salt',
  elements: [el('t', 'title', '', ''), el('c1', 'chapter', 'Arrival', '<p>a</p>'), el('c2', 'chapter', 'Storm', '<p>b</p>'), el('c3', 'chapter', '', '<p>new</p>')],
};

test('how a version differs from the book now', () => {
  assert.equal(describeVersion({ elements: now.elements.slice(0, 3).concat([now.elements[3]]) }, now), 'The same as the book now.');
  const older = {
    elements: [el('t', 'title', '', ''), el('c1', 'chapter', 'Arriving', '<p>a</p>'), el('c2', 'chapter', 'Storm', '<p>old</p>'), el('gone', 'epilogue', '', '<p>x</p>')],
  };
  assert.equal(describeVersion(older, now),
    'Differs from now: title “Arriving” (now “Arrival”); the text of Storm; it has 1 page you have removed since (like a chapter); it doesn’t have the 1 page you have added since');
});

test('the download name carries the save time in UTC', () => {
  assert.equal(versionFileName({ title: 'Ça va? A Tale', savedAt: Date.UTC(2026, 0, 5, 9, 7, 30) }), 'Ca-va-A-Tale 2026-01-05 09.07.json');
});

test('restoring keeps the planning of today: notes of chapters that still exist, the codex and goals', () => {
  const current = {
    id: 'bnow', codex: { people: [1] }, stats: { goal: 5 },
    elements: [
      { id: 'c1', type: 'chapter', html: '<p>now</p>', synopsis: 'The crossing', status: 'draft', snapshots: [{ at: 1 }] },
      { id: 'c2', type: 'chapter', html: '<p>now</p>', synopsis: '' },
    ],
  };
  const older = {
    id: 'bold', codex: { people: [] },
    elements: [
      { id: 'c1', type: 'chapter', html: '<p>then</p>', synopsis: 'Old plan', label: 'red' },
      { id: 'c2', type: 'chapter', html: '<p>then</p>', synopsis: 'Dropped since' },
      { id: 'c9', type: 'chapter', html: '<p>only then</p>', synopsis: 'Kept: no chapter now' },
    ],
  };
  const kept = keepPlanning(structuredClone(older), current);
  assert.deepEqual(kept.codex, { people: [1] });
  assert.deepEqual(kept.stats, { goal: 5 });
  assert.deepEqual([kept.elements[0].synopsis, kept.elements[0].status, kept.elements[0].label, kept.elements[0].html], ['The crossing', 'draft', undefined, '<p>then</p>']);
  assert.deepEqual(kept.elements[0].snapshots, [{ at: 1 }]);
  assert.equal('synopsis' in kept.elements[1], false);
  assert.equal(kept.elements[2].synopsis, 'Kept: no chapter now');
  const record = restoredRecord(structuredClone(older), current);
  assert.equal(record.id, 'bnow');
  assert.equal(record.elements[0].html, '<p>then</p>');
});
