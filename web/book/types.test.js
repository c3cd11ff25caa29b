import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import {
  TYPES, ADD_GROUPS, ADD_ELEMENT_MENU, FRONT_ORDER, HEAD_IMAGE_TYPES, RUNNING_HEAD_TYPES,
  PLATFORMS, PLATFORM_ORDER, DEFAULT_PLATFORMS, addGroups, addMenuGroups, hiddenTypes,
} from './types.js';

describe('type lists', () => {
  test('every list names only known types, and the add groups name each type once', () => {
    const lists = [
      ...ADD_GROUPS.map((g) => g.types), ...ADD_ELEMENT_MENU, FRONT_ORDER, HEAD_IMAGE_TYPES, RUNNING_HEAD_TYPES,
    ];
    for (const list of lists) for (const type of list) assert.ok(TYPES[type], `unknown type ${type}`);
    const grouped = ADD_GROUPS.flatMap((g) => g.types);
    assert.deepEqual([...grouped].sort(), Object.keys(TYPES).sort());
  });

  test('each add group holds only types of its zone', () => {
    const zones = ['front', 'body', 'back'];
    ADD_GROUPS.forEach((group, i) => {
      for (const type of group.types) assert.equal(TYPES[type].zone, zones[i], type);
    });
  });

  test('store lists name only known stores', () => {
    assert.deepEqual([...PLATFORM_ORDER].sort(), Object.keys(PLATFORMS).sort());
    for (const key of DEFAULT_PLATFORMS) assert.ok(PLATFORMS[key]);
  });
});

describe('types hidden by the workspace', () => {
  const cases = [
    ['all', undefined, []],
    ['fiction', undefined, ['bibliography', 'foreword', 'introduction']],
    ['nonfiction', undefined, ['epilogue', 'prologue']],
    ['custom', ['images', 'codex'], ['fullimage']],
    ['custom', ['fpages', 'nfpages'], ['bibliography', 'epilogue', 'foreword', 'introduction', 'prologue']],
    ['custom', 'not a list', []],
    [undefined, undefined, []],
  ];
  for (const [workspace, wsOff, hidden] of cases) {
    test(`${workspace} ${JSON.stringify(wsOff ?? null)}`, () => {
      assert.deepEqual([...hiddenTypes(workspace, wsOff)].sort(), hidden);
      const book = { workspace, wsOff };
      const offered = [...addGroups(book).flatMap((g) => g.types), ...addMenuGroups(book).flat()];
      for (const type of hidden) assert.ok(!offered.includes(type), `${type} offered`);
    });
  }

  test('hidden types leave their group; the groups stay in order', () => {
    const menu = addMenuGroups({ workspace: 'custom', wsOff: ['images'] });
    assert.deepEqual(menu.at(-1), ['uncategorized']);
    assert.equal(addMenuGroups({}).length, 5);
    assert.deepEqual(addGroups({ workspace: 'fiction' }).map((g) => g.name), ['Front matter', 'Body', 'Back matter']);
  });
});
