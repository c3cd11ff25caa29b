import { test } from 'node:test';
import assert from 'node:assert/strict';
import { emojiKey, emojiPack, emojiPictures, findEmoji, packOf } from './emoji.js';
import { EMOJI_TEXT } from './fixture-epub.js';

test('emoji are found as whole clusters; text symbols stay text', () => {
  assert.deepEqual(findEmoji(EMOJI_TEXT), ['🎉', '👍🏽', '🇩🇪', '👨‍👩‍👧', '1️⃣']);
  assert.deepEqual(findEmoji('© ™ ↔ plain 1 #'), []);
  assert.deepEqual(findEmoji('Scotland 🏴󠁧󠁢󠁳󠁣󠁴󠁿 and ❤️'), ['🏴󠁧󠁢󠁳󠁣󠁴󠁿', '❤️']);
  const keys = ['👍🏽', '1️⃣', '❤️', '🇩🇪'].map(emojiKey);
  assert.deepEqual(keys, ['1f44d-1f3fd', '0031-20e3', '2764', '1f1e9-1f1ea']);
});

test('emoji in text become pictures; tags, attributes and unknown emoji are left alone', () => {
  const pack = packOf({ '1f389': 'AAAA', '1f44d': 'BBBB' });
  const used = new Set();
  const html = '<p title="🎉 in an attribute">A 🎉 and 👍🏾 and 🦄 <img src="x.png" alt="🎉"/></p>';
  const out = emojiPictures(html, pack, used);
  assert.equal(out, '<p title="🎉 in an attribute">A <img class="emoji" src="images/emoji/1f389.png" alt="🎉"/> and '
    + '<img class="emoji" src="images/emoji/1f44d.png" alt="👍🏾"/> and 🦄 <img src="x.png" alt="🎉"/></p>');
  assert.deepEqual([...used], ['1f389', '1f44d']);
  assert.equal(emojiPictures(html, null, new Set()), html);
});

test('the colour pack holds flags, keycaps, joined sequences and skin tones', async () => {
  const pack = await emojiPack();
  for (const cluster of findEmoji(EMOJI_TEXT)) {
    const key = emojiKey(cluster);
    assert.ok(pack.has(key), cluster);
    assert.match(pack.get(key), /^iVBORw0KGgo/, cluster);
  }
  assert.equal(pack.has('zzzz'), false);
});
