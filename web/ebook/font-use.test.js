import { test } from 'node:test';
import assert from 'node:assert/strict';
import { familiesOf, firstTextHostSelector, pseudoHostSelector, variantOf, withShortText } from './font-use.js';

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

test('first lines and letters styled by the stylesheet', () => {
  assert.equal(firstTextHostSelector(['p.first-line::first-line', 'h1 + p::first-letter, .x::before', '.a:first-letter']), 'p.first-line,h1 + p,.a');
  assert.equal(firstTextHostSelector(['p:first-child', '.first-line']), '');
});

test('the text of a page cut short for the analysis keeps what it asks about', () => {
  const cases = [
    ['<p class="a">Some words here.</p>', '<p class="a">x</p>'],
    ['<p>&#160;&#160;</p><p>&#8212;&#8212; and</p>', '<p>&#160;&#160;</p><p>x</p>'],
    ['<img alt="a > b words" src="p.png"/>Caption text', '<img alt="a > b words" src="p.png"/>x'],
    ['<!-- a comment > with words --><p>  \n  </p>', '<!-- a comment > with words --><p>  \n  </p>'],
    ['<?xml version="1.0"?><p>ab</p><p>&amp;&amp;</p>', '<?xml version="1.0"?><p>ab</p><p>&amp;&amp;</p>'],
  ];
  for (const [page, short] of cases) assert.equal(withShortText(page), short, page);
});
