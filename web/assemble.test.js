// The assembly fills every seam, and a seam it leaves at its default is one
// it names as waiting for a capability.
import './testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { seamSets, seamSet } from './seam-set.js';
import { assemble, WAITING } from './assemble.js';

test('every seam is installed or named as waiting, and nothing waiting is installed', () => {
  assemble();
  const sets = seamSets();
  const kinds = sets.map((s) => s.kind);
  for (const kind of ['seam', 'desk hook', 'editor hook', 'open seam', 'style seam', 'preview seam']) {
    assert.ok(kinds.includes(kind), `the ${kind} set is loaded by the assembly`);
  }
  for (const set of sets) {
    const waiting = WAITING[set.kind] || {};
    for (const name of Object.keys(set.defaults)) {
      const named = Object.hasOwn(waiting, name);
      assert.equal(set.isDefault(name), named,
        named ? `${set.kind} ${name} is installed but still listed as waiting` : `${set.kind} ${name} is left at its default`);
    }
    for (const name of Object.keys(waiting)) assert.ok(Object.hasOwn(set.defaults, name), `${set.kind} has no ${name}`);
  }
});

test('a seam set refuses unknown names and values that are not functions, and resets', () => {
  const set = seamSet('test seam', { a: () => 1 });
  assert.throws(() => set.set({ b: () => 2 }), /No test seam named b/);
  assert.throws(() => set.set({ a: 3 }), /needs a function/);
  set.set({ a: () => 4 });
  assert.equal(set.fns.a(), 4);
  assert.equal(set.isDefault('a'), false);
  set.reset();
  assert.equal(set.fns.a(), 1);
});
