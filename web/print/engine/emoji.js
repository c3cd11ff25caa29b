// Emoji in print: finding emoji clusters in text, their keys, and the map of
// emoji pictures the page hands the engine before a layout.
import { loadJSON } from './assets.js';

// A flag; a keycap; or a pictograph with an optional presentation selector
// or skin tone, any number of joined pictographs of the same form, and an
// optional tag sequence (subdivision flags).
const PICT = '\\p{Extended_Pictographic}(?:\\uFE0F|\\p{Emoji_Modifier})?';
const EMOJI_SOURCE = `\\p{Regional_Indicator}{2}|[#*0-9]\\uFE0F?\\u20E3|${PICT}(?:\\u200D${PICT})*(?:[\\u{E0020}-\\u{E007E}]+\\u{E007F})?`;

/** A new global pattern matching emoji clusters. */
export function emojiPattern() {
  return new RegExp(EMOJI_SOURCE, 'gu');
}

// What makes a match an emoji rather than a text symbol that happens to be a
// pictograph (such as © or ™ without a presentation selector).
const CLUSTER = /\p{Emoji_Presentation}|\uFE0F|\u200D|\p{Emoji_Modifier}|\u20E3|\p{Regional_Indicator}|\u{E007F}/u;

/** True for a match that shows as an emoji picture. */
export function isEmojiCluster(text) {
  return CLUSTER.test(text);
}

/**
 * An emoji's key: its code points without U+FE0F, in lower-case
 * hexadecimal of at least four digits (as the picture pack names them, so
 * that a keycap "1" is "0031-20e3"), joined by "-".
 */
export function emojiKey(text) {
  const out = [];
  for (const ch of text) {
    const cp = ch.codePointAt(0);
    if (cp !== 0xfe0f) out.push(cp.toString(16).padStart(4, '0'));
  }
  return out.join('-');
}

const EMOJI_CHAR = /[\p{Extended_Pictographic}\p{Regional_Indicator}]/u;

/** True for a character that belongs to an emoji (a pictograph or a regional indicator). */
export function isEmojiChar(ch) {
  return EMOJI_CHAR.test(ch);
}

const SKIN_TONE = /-1f3f[b-f]/g;

let pack = null;

// The colour pictures: two files merged into one map, loaded once.
function colourPack() {
  if (!pack) {
    pack = Promise.all([
      loadJSON('emoji/noto-color-emoji-72-1.json'),
      loadJSON('emoji/noto-color-emoji-72-2.json'),
    ]).then(([a, b]) => ({ ...a, ...b }), (error) => {
      pack = null;
      throw error;
    });
  }
  return pack;
}

// Draws one cluster in the black-and-white emoji font on a 96 px canvas.
let monoFont = null;
async function monoPicture(cluster) {
  const doc = globalThis.document;
  if (!doc?.fonts || typeof globalThis.FontFace !== 'function') throw new Error('no canvas');
  if (!monoFont) {
    monoFont = (async () => {
      const { loadBytes } = await import('./assets.js');
      const ff = new globalThis.FontFace('Ombry Noto Emoji', await loadBytes('fonts/noto-emoji-regular.ttf'));
      await ff.load();
      doc.fonts.add(ff);
    })();
  }
  await monoFont;
  const canvas = doc.createElement('canvas');
  canvas.width = 96;
  canvas.height = 96;
  const g = canvas.getContext('2d');
  g.font = "80px 'Ombry Noto Emoji'";
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillStyle = '#000000';
  g.fillText(cluster.replace(/\uFE0F/g, ''), 48, 52);
  return canvas.toDataURL('image/png');
}

// Picture data addresses in the model, skipped when looking for emoji.
const DATA_ADDRESS = /^data:[a-z]+\/[\w.+-]+[;,]/i;

/**
 * Sets the model's `emoji` to a map of emoji key → PNG data URL for every
 * emoji cluster in its elements, and returns the map. Mode "mono" draws
 * them in the black-and-white emoji font (a cluster that cannot be drawn is
 * left out); any other mode takes the colour pictures, trying a key with a
 * skin tone again without it. When the colour pictures cannot be loaded it
 * fails with "emoji pictures unavailable", leaving the map empty.
 */
export async function printEmoji(model, mode) {
  const map = {};
  model.emoji = map;
  const clusters = new Map();
  // Pictures are data addresses many megabytes long with no emoji in them.
  const text = JSON.stringify(model.elements || [], (key, value) => (typeof value === 'string' && DATA_ADDRESS.test(value) ? '' : value));
  for (const m of text.matchAll(emojiPattern())) {
    if (isEmojiCluster(m[0])) clusters.set(emojiKey(m[0]), m[0]);
  }
  if (!clusters.size) return map;
  if (mode === 'mono') {
    for (const [key, cluster] of clusters) {
      try {
        map[key] = await monoPicture(cluster);
      } catch {
        // Left out: the emoji prints as text.
      }
    }
    return map;
  }
  let pictures;
  try {
    pictures = await colourPack();
  } catch {
    throw new Error('emoji pictures unavailable');
  }
  for (const key of clusters.keys()) {
    const b64 = pictures[key] ?? pictures[key.replace(SKIN_TONE, '')];
    if (typeof b64 === 'string' && b64) map[key] = `data:image/png;base64,${b64}`;
  }
  return map;
}
