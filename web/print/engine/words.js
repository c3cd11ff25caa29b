// The word builder: styled runs become words of measured segments, with
// the spaces between them and the places where a word may break after a
// dash or slash.
import { addSegments, kernWord } from './segments.js';
import { FACES } from './faces.js';
import { wordRecord } from './records.js';

// After a hyphen, en dash, em dash or slash that is followed by more.
const BREAK_AFTER = /(?<=[-\u2013\u2014/])(?=[\s\S])/u;
const BREAKS = /[-\u2013\u2014/]/;
const COMPOUND = /[-\u2010](?=[\s\S])/u;

// Measured segments by piece, for the life of the page, in one table per
// fonts, emoji pictures, role, size and run style: most words of a book
// recur, and measuring one is several table reads per character plus the
// cuts for case, punctuation and emoji. The segments are shared by every
// word made of the piece, so none is ever changed in place: kerning and
// hyphenation set changed copies.
const PIECES = new Map();
const PIECES_MAX = 200000;
let piecesHeld = 0;

// The table of pieces for a run in a role and size, or null for a run
// with a note call (never shared: its marker is renumbered where it lands).
function piecesOf(E, run, role, size) {
  if (run.fn) return null;
  if (E.piecesKey === undefined) {
    // A family that has not loaded is measured with the fallback faces.
    const loaded = Object.values(E.fonts || {}).map((family) => Boolean(FACES[`${family}-regular`]));
    E.piecesKey = JSON.stringify([E.fonts, loaded, Object.keys(E.emoji || {}).sort().join(',')]);
  }
  let style = `${E.piecesKey}|${role}|${size}|`;
  for (const k of Object.keys(run).sort()) if (k !== 'text') style += `${k}=${run[k]};`;
  let table = PIECES.get(style);
  if (!table) {
    table = new Map();
    PIECES.set(style, table);
  }
  return table;
}

function measuredPiece(E, word, piece, run, table, role, size) {
  if (!table) {
    addSegments(E, word, piece, run, role, size);
    return;
  }
  let hit = table.get(piece);
  if (!hit) {
    const missing = E.missing;
    E.missing = new Set();
    const made = { segs: [] };
    try {
      addSegments(E, made, piece, run, role, size);
      hit = { segs: made.segs, missing: E.missing.size ? [...E.missing] : null };
    } finally {
      for (const ch of E.missing) missing.add(ch);
      E.missing = missing;
    }
    if (piecesHeld >= PIECES_MAX) {
      PIECES.clear();
      piecesHeld = 0;
    }
    table.set(piece, hit);
    piecesHeld++;
  } else if (hit.missing) {
    for (const ch of hit.missing) E.missing.add(ch);
  }
  for (const seg of hit.segs) word.segs.push(seg);
}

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
    const table = run.text === '\n' ? null : piecesOf(E, run, role, size);
    if (run.text === '\n') {
      finish(out, cur);
      cur = null;
      space = false;
      const br = wordRecord([], 0);
      br.newline = true;
      out.push(br);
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
      // Most words have no dash or slash to break after.
      const pieces = BREAKS.test(part) ? part.split(BREAK_AFTER) : [part];
      // The parts of a hyphenated compound break at its hyphens only.
      const compound = pieces.length > 1 && COMPOUND.test(part);
      for (let k = 0; k < pieces.length; k++) {
        if (!cur) {
          cur = wordRecord([], 0, space);
          space = false;
        }
        if (compound) cur.compound = true;
        measuredPiece(E, cur, pieces[k], run, table, role, size);
        if (k < pieces.length - 1) {
          cur.noSpaceAfter = true;
          finish(out, cur);
          cur = null;
        }
      }
    }
  }
  finish(out, cur);
  for (let i = 1; i < out.length; i++) if (out[i - 1].noSpaceAfter) out[i].spaceBefore = false;
  return out;
}
