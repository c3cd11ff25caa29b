import { test } from 'node:test';
import assert from 'node:assert/strict';
import { familiesOf, pseudoHostSelector, variantOf } from './font-use.js';

test('the elements that may have a ::before or ::after box', () => {
  const cases = [
    [[], 'q'],
    [['p.first', 'h1, h2'], 'q'],
    [['.q::before'], 'q,.q'],
    [['blockquote.note p:first-child::after, .msg.me::before', '.x:not(.y, .z)::before'], 'q,blockquote.note p:first-child,.msg.me,.x:not(.y, .z)'],
    [[':before', '.a:after', '.b::BEFORE'], 'q,*,.a,.b'],
    [['.before-text', '.list li::marker'], 'q'],
  ];
  for (const [selectors, hosts] of cases) assert.equal(pseudoHostSelector(selectors), hosts, selectors.join(' | '));
});

test('variants and families of computed styles', () => {
  assert.deepEqual([variantOf('400', 'normal'), variantOf('700', 'italic'), variantOf('600', 'oblique 10deg'), variantOf('', '')], ['regular', 'bolditalic', 'bolditalic', 'regular']);
  assert.deepEqual(familiesOf(`"EB Garamond", 'Lora', Georgia, serif`), ['eb garamond', 'lora', 'georgia', 'serif']);
});
