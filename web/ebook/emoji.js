// Emoji in ebooks: finding them in page text and putting the colour
// pictures in their place for the stores whose readers lack a colour emoji
// font. The pattern and the keys are the print engine's, so both outputs
// name the same pictures.
import { emojiKey, emojiPattern, isEmojiCluster } from '../print/engine/emoji.js';
import { loadJSON } from '../print/engine/assets.js';

export { emojiKey, isEmojiCluster };

/** The emoji pattern (global): flags, keycaps, pictographs with joiners, modifiers and tags. */
export const EMOJI_RE = emojiPattern();

/** The stores whose ebooks get emoji as pictures. */
export const EMOJI_PICTURE_STORES = new Set(['kindle', 'kobo', 'nook']);

/** The emoji rule appended to the stylesheet. */
export const EMOJI_CSS = 'img.emoji{height:1.1em;width:auto;vertical-align:-0.2em;margin:0 0.04em}';

/** The emoji clusters of a text, in order (symbols without emoji presentation left out). */
export function findEmoji(text) {
  const out = [];
  for (const m of String(text ?? '').matchAll(EMOJI_RE)) if (isEmojiCluster(m[0])) out.push(m[0]);
  return out;
}

const SKIN_TONE = /-1f3f[b-f]/g;

let loading = null;

/**
 * The colour emoji pictures: `has(key)` and `get(key)` (a PNG's base64, a
 * key with a skin tone tried again without it). Loaded once from the two
 * pack files; a failed load fails with "emoji pictures unavailable" and is
 * tried again next time.
 */
export function emojiPack() {
  if (!loading) {
    loading = Promise.all([
      loadJSON('emoji/noto-color-emoji-72-1.json'),
      loadJSON('emoji/noto-color-emoji-72-2.json'),
    ]).then(([a, b]) => packOf({ ...a, ...b }), () => {
      loading = null;
      throw new Error('emoji pictures unavailable');
    });
  }
  return loading;
}

/** A pack over a map of key → base64 PNG. */
export function packOf(pictures) {
  const own = (key) => (typeof pictures[key] === 'string' && pictures[key] ? key : null);
  const found = (key) => own(key) || own(String(key).replace(SKIN_TONE, ''));
  return Object.freeze({
    /** The key a picture is kept under for an emoji key, or null. */
    keyOf: found,
    has: (key) => found(key) !== null,
    get: (key) => {
      const k = found(key);
      return k ? pictures[k] : undefined;
    },
  });
}

const TAG_OR_TEXT = /(<[^>]*>)|([^<]+)/g;

/**
 * Page markup with each emoji in text (never inside a tag) whose picture the
 * pack has replaced by `img.emoji` pointing at "images/emoji/KEY.png", the
 * emoji itself as its alternative text. `used` collects the keys written.
 * `prefix` is the path from the page to the images folder.
 */
export function emojiPictures(html, pack, used, prefix = '') {
  const source = String(html ?? '');
  if (!pack) return source;
  return source.replace(TAG_OR_TEXT, (all, tag, text) => {
    if (tag) return tag;
    return text.replace(EMOJI_RE, (cluster) => {
      if (!isEmojiCluster(cluster)) return cluster;
      const key = pack.keyOf(emojiKey(cluster));
      if (!key || !/^[0-9a-f]+(?:-[0-9a-f]+)*$/.test(key)) return cluster;
      used.add(key);
      return `<img class="emoji" src="${prefix}images/emoji/${key}.png" alt="${cluster}"/>`;
    });
  });
}
