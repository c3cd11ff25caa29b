import test from 'node:test';
import assert from 'node:assert/strict';
import { MOST_TRIALS, trialOrder } from './loosening.js';

test('a short page tries the settings that cost nothing first, then those of one hyphen more or slightly loose spaces, never worse', () => {
  const c = (i, demerits, hyphens, loosest) => ({ i, k: 1, demerits, hyphens, loosest });
  const cases = [
    ['cheapest first', [c(1, 900, 0, 0.5), c(2, 100, -1, 0.9), c(3, 400, 0, 1)], [2, 3, 1]],
    ['one hyphen more, or spaces past their limit, only after every setting that costs neither',
      [c(1, 50, 1, 0.4), c(2, 5000, 0, 0.7), c(3, 10, 0, 1.1)], [2, 3, 1]],
    ['when nothing costs nothing, the eased settings alone', [c(1, 700, 1, 0.6), c(2, 300, 0, 1.2)], [2, 1]],
    ['never two hyphens more, nor spaces far past their limit', [c(1, 10, 2, 0.5), c(2, 20, 0, 1.4), c(3, 30, 1, 1.3)], []],
    ['nothing to try', [], []],
  ];
  for (const [name, candidates, want] of cases) assert.deepEqual(trialOrder(candidates).map((t) => t.i), want, name);
  const many = Array.from({ length: MOST_TRIALS + 3 }, (_, i) => c(i, 100 - i, 0, 0.5));
  assert.equal(trialOrder(many).length, MOST_TRIALS, 'at most the trials a page may take');
});
