// The word builder: styled runs become words of measured segments, with
// the spaces between them and the places where a word may break after a
// dash or slash.
import { addSegments, kernWord } from './segments.js';

// After a hyphen, en dash, em dash or slash that is followed by more.
const BREAK_AFTER = /(?<=[-\u2013\u2014/])(?=[\s\S])/u;
const COMPOUND = /[-\u2010](?=[\s\S])/u;

function finish(out, word) {
  if (!word || !word.segs.length) return;
  kernWord(word);
  let width = 0;
  for (const seg of word.segs) width += seg.w;
  word.width = width;
  out.push(word);
}

/**
 * The words of a list of runs in a role at a size. A run "\n" is a forced
 * line break (a word of its own with `newline`). ASCII spaces separate
 * words (a no-break space does not); a word may also end after a dash or
 * slash inside it, with no space after it (`noSpaceAfter`). Consecutive
 * runs without a space between them add to one word. The parts of a
 * hyphenated compound are marked `compound`.
 */
export function words(E, runs, role = 'body', size = E.size) {
  const out = [];
  let cur = null;
  let space = false;
  for (const run of runs) {
    if (run.text === '\n') {
      finish(out, cur);
      cur = null;
      space = false;
      out.push({ segs: [], width: 0, spaceBefore: false, noSpaceAfter: false, newline: true });
      continue;
    }
    for (const part of run.text.split(/( +)/)) {
      if (!part) continue;
      if (part[0] === ' ') {
        finish(out, cur);
        cur = null;
        space = true;
        continue;
      }
      const pieces = part.split(BREAK_AFTER);
      // The parts of a hyphenated compound break at its hyphens only.
      const compound = pieces.length > 1 && COMPOUND.test(part);
      pieces.forEach((piece, k) => {
        if (!cur) {
          cur = { segs: [], width: 0, spaceBefore: space, noSpaceAfter: false };
          space = false;
        }
        if (compound) cur.compound = true;
        addSegments(E, cur, piece, run, role, size);
        if (k < pieces.length - 1) {
          cur.noSpaceAfter = true;
          finish(out, cur);
          cur = null;
        }
      });
    }
  }
  finish(out, cur);
  for (let i = 1; i < out.length; i++) if (out[i - 1].noSpaceAfter) out[i].spaceBefore = false;
  return out;
}
