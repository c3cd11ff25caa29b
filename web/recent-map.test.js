import { test } from 'node:test';
import assert from 'node:assert/strict';
import { recentMap } from './recent-map.js';

test('a recent map drops the least recently used past its bounds, and a read counts as a use', () => {
  const cases = [
    // [options, what is done, the keys left]
    [{ maxEntries: 2 }, [['set', 'a'], ['set', 'b'], ['set', 'c']], ['b', 'c']],
    [{ maxEntries: 2 }, [['set', 'a'], ['set', 'b'], ['get', 'a'], ['set', 'c']], ['a', 'c']],
    [{ maxSize: 5 }, [['set', 'aa'], ['set', 'bb'], ['set', 'cc']], ['bb', 'cc']],
    [{ maxSize: 5 }, [['set', 'aa'], ['set', 'bbbbbbb']], ['bbbbbbb']],
    [{ maxSize: 5, keepNewest: false }, [['set', 'aa'], ['set', 'bbbbbbb']], []],
    [{ maxSize: 6, sizeOf: (k, v) => k.length + v.length }, [['set', 'a', 'xx'], ['set', 'b', 'yy'], ['set', 'c', 'zz']], ['b', 'c']],
    [{ maxEntries: 2 }, [['set', 'a'], ['set', 'b'], ['set', 'a', 'again'], ['set', 'c']], ['a', 'c']],
    [{ maxEntries: 2 }, [['set', 'a'], ['set', 'b'], ['delete', 'a'], ['set', 'c']], ['b', 'c']],
    [{ maxSize: 4 }, [['set', 'aa'], ['delete', 'aa'], ['delete', 'aa'], ['set', 'bb'], ['set', 'cc']], ['bb', 'cc']],
  ];
  for (const [options, steps, left] of cases) {
    const m = recentMap(options);
    for (const [op, key, value = key] of steps) {
      if (op === 'set') assert.equal(m.set(key, value), value);
      else if (op === 'delete') m.delete(key);
      else m.get(key);
    }
    const all = ['a', 'b', 'c', 'aa', 'bb', 'cc', 'bbbbbbb'];
    const kept = all.filter((k) => m.get(k) !== undefined);
    assert.deepEqual(kept.sort(), [...left].sort(), JSON.stringify(steps));
    assert.equal(m.entries, left.length);
  }
});

test('a recent map counts its size as entries come, change and go', () => {
  const m = recentMap({ maxSize: 10, sizeOf: (k, v) => v.length });
  m.set('a', 'xxxx');
  m.set('b', 'yyyy');
  assert.equal(m.size, 8);
  m.set('a', 'x');
  assert.equal(m.size, 5);
  m.set('c', 'zzzzzzz');
  assert.equal(m.size, 8, 'the oldest entry, b, went');
  assert.equal(m.get('b'), undefined);
  assert.equal(m.get('a'), 'x');
  assert.equal(m.get('missing'), undefined);
});
