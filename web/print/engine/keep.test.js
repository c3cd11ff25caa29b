import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createEngine, prepare } from './engine.js';
import { newPage } from './pages.js';
import { restore, snapshot } from './keep.js';
import { fixtureModel } from './fixture-model.js';

const model = () => fixtureModel({ fontSize: 10, leading: 12 });

before(async () => {
  await prepare(model());
});

test('going back to a snapshot gives the page its notes as they were, and the page keeps its fields', () => {
  for (const withNotes of [false, true]) {
    const E = createEngine(model());
    const page = newPage(E, { index: 0 });
    if (withNotes) {
      page.fnIds = new Map([['n1', '1']]);
      page.fn.push({ id: 'n1', lines: [[]], cont: false });
      page.fnCount = 1;
    }
    const fields = Object.keys(page);
    const snap = snapshot(E);
    // Set since: a note whose space above gave, another note, a line long.
    page.fnTight = true;
    page.fnIds = new Map([...(page.fnIds || []), ['n2', '2']]);
    page.fn.push({ id: 'n2', lines: [[]], cont: false });
    page.fnCount += 1;
    page.long = true;
    restore(E, snap);
    assert.equal(page.fnTight, false, 'the space above the notes is whole again');
    assert.equal(page.long, false);
    assert.deepEqual(page.fn.map((n) => n.id), withNotes ? ['n1'] : []);
    assert.deepEqual(page.fnIds ? [...page.fnIds.keys()] : null, withNotes ? ['n1'] : null);
    assert.deepEqual(Object.keys(page), fields, 'no field taken away or added');
  }
});
