// The engine's words and set lines, each made here with every field it
// will ever carry, in the same order: the line breakers, the page builder
// and the drawing read hundreds of thousands of them, and objects of one
// shape keep that code compiled once for all of them.

/**
 * A word: its measured segments and their width, whether a space comes
 * before it, whether it joins the next without one (after a dash or
 * slash), whether it is a part of a hyphenated compound, a forced line
 * break, a word its line must end after, and whether it ends in a hyphen
 * added where it was broken.
 */
export function wordRecord(segs, width, spaceBefore = false, noSpaceAfter = false) {
  return { segs, width, spaceBefore, noSpaceAfter, compound: false, newline: false, breakAfter: false, hyphen: false };
}

/** A copy of a word, to be changed without touching the words that share it. */
export function copyWord(w) {
  return { segs: w.segs, width: w.width, spaceBefore: w.spaceBefore, noSpaceAfter: w.noSpaceAfter, compound: w.compound, newline: w.newline, breakAfter: w.breakAfter, hyphen: w.hyphen };
}

/**
 * A set line: its words, natural width, whether it ends its paragraph,
 * whether it ends in a hyphen, and the room it was set in. The total-fit
 * breaker adds how far it stretches and its demerits; setting adds the
 * space, alignment and indents; the page builder its drop cap, note calls
 * and drawn operations.
 */
export function lineRecord(words, natural, last, hyphen, avail) {
  return {
    words, natural, last, hyphen, avail,
    ratio: undefined, demerits: undefined, pass: undefined, letters: undefined, expand: undefined,
    sw: 0, align: '', firstIndent: 0, indent: 0, cut: 0,
    drop: null, callIds: null, drawn: null,
  };
}

/** A copy of a set line with other words. */
export function lineWithWords(l, words) {
  return {
    words, natural: l.natural, last: l.last, hyphen: l.hyphen, avail: l.avail,
    ratio: l.ratio, demerits: l.demerits, pass: l.pass, letters: l.letters, expand: l.expand,
    sw: l.sw, align: l.align, firstIndent: l.firstIndent, indent: l.indent, cut: l.cut,
    drop: l.drop, callIds: l.callIds, drawn: l.drawn,
  };
}
