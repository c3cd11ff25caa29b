// Measured segments: a piece of styled text cut into runs of one face,
// size and style, each measured with the print fonts. Small capitals,
// capitals lead-ins, superscripts, soft hyphens, punctuation, emoji and
// characters the chosen font lacks are all settled here.
import { FACES, FALLBACK, face, hasGlyph, kernPair, measure } from './faces.js';
import { emojiKey, emojiPattern, isEmojiChar } from './emoji.js';

/** Punctuation kerned against the character before it (and cut off into its own segment). */
export const KERN_PUNCT = new Set([',', '.', ';', ':', '!', '?', '’', '”', "'", '"', ')', ']']);

const SHY = '\u00ad';
const ASCII = /^[\x00-\x7f]*$/;
const MISSING_MARK = '□';

/**
 * The family for a text role with the model's fonts: mono and sans run
 * styles take those families; otherwise the role's family, and the body
 * family for any other role.
 */
export function fam(E, role, st = {}) {
  const F = E.fonts;
  if (st.mono) return F.mono || F.sans || F.body;
  if (st.sans) return F.sans || F.body;
  switch (role) {
    case 'head': return F.head || F.body;
    case 'num': return F.num || F.head || F.body;
    case 'drop': return F.drop || F.head || F.body;
    case 'sans': return F.sans || F.body;
    case 'note':
    case 'note2':
    case 'note3': return F[role] || F.note || F.body;
    default: return F.body;
  }
}

/** The width of a word space in a role's regular face, with letter spacing (in ems) added twice. */
export function spaceW(E, role, size, track = 0) {
  return measure(face(fam(E, role), false, false), ' ', size) + track * size * 2;
}

/** True when a face is monospaced ("i" and "m" equally wide). */
export function isMonospaced(f) {
  return Math.abs(measure(f, 'i', 10) - measure(f, 'm', 10)) <= 0.01;
}

/**
 * The space of a monospaced paragraph: when the first segment of the words
 * is text in a monospaced face, the width of a space in that face and
 * size; else 0.
 */
export function monoSpace(words) {
  const first = words.find((w) => w.segs?.length)?.segs[0];
  if (!first || first.emoji || !isMonospaced(first.f)) return 0;
  return measure(first.f, ' ', first.size);
}

/** The characters of a text, a surrogate pair counting once. */
export function codePoints(t) {
  let n = 0;
  for (const _ of t) n++;
  return n;
}

/** The width of a text in a face and size with letter spacing `track` after every character. */
export function textWidth(f, t, size, track) {
  return measure(f, t, size) + track * codePoints(t);
}

/** A segment's width: measured width plus its letter spacing after every character. */
export function segWidth(seg) {
  return textWidth(seg.f, seg.t, seg.size, seg.track);
}

// Pieces of a text by case: small capitals set lower-case letters as
// capitals at 0.78 of the size; the capitals lead-in sets everything in
// capitals at 0.82.
function casePieces(text, st, sz) {
  if (st.smallcaps) {
    const out = [];
    for (const m of text.matchAll(/\p{Ll}+|\P{Ll}+/gu)) {
      const lower = /\p{Ll}/u.test(m[0][0]);
      out.push({ t: lower ? m[0].toUpperCase() : m[0], size: lower ? sz * 0.78 : sz });
    }
    return out;
  }
  if (st.caps) return [{ t: text.toUpperCase(), size: sz * 0.82 }];
  return [{ t: text, size: sz }];
}

// Removes soft hyphens, recording where they stood (offsets in the text
// without them, once each, strictly inside it).
function takeSoftHyphens(piece) {
  if (!piece.t.includes(SHY)) return piece;
  const shy = [];
  let t = '';
  for (const ch of piece.t) {
    if (ch === SHY) {
      if (t.length > 0 && shy[shy.length - 1] !== t.length) shy.push(t.length);
    } else t += ch;
  }
  const inside = shy.filter((p) => p > 0 && p < t.length);
  return { ...piece, t, shy: inside.length ? inside : undefined };
}

// Cuts a piece at [from, to) and keeps the soft hyphens that fall inside it.
function slice(piece, from, to) {
  const t = piece.t.slice(from, to);
  const shy = piece.shy?.filter((p) => p > from && p < to).map((p) => p - from);
  return { ...piece, t, shy: shy?.length ? shy : undefined };
}

// Cuts between a letter or digit and the punctuation after it, so the
// punctuation is a segment of its own and can be kerned.
function punctuationCuts(piece) {
  const cuts = [];
  const t = piece.t;
  for (let i = 1; i < t.length; i++) {
    if (KERN_PUNCT.has(t[i]) && /[\p{L}\p{N}]/u.test(charBefore(t, i))) cuts.push(i);
  }
  if (!cuts.length) return [piece];
  const out = [];
  let from = 0;
  for (const at of cuts) {
    out.push(slice(piece, from, at));
    from = at;
  }
  out.push(slice(piece, from, t.length));
  return out;
}

// The whole character (code point) that ends before index i.
function charBefore(t, i) {
  const code = t.charCodeAt(i - 1);
  if (code >= 0xdc00 && code <= 0xdfff && i >= 2) return t.slice(i - 2, i);
  return t[i - 1];
}

// Cuts a piece at every emoji that has a picture.
function emojiCuts(E, piece) {
  const out = [];
  let from = 0;
  for (const m of piece.t.matchAll(emojiPattern())) {
    const key = emojiKey(m[0]);
    if (!Object.hasOwn(E.emoji, key)) continue;
    if (m.index > from) out.push(slice(piece, from, m.index));
    out.push({ ...piece, t: m[0], shy: undefined, emoji: key });
    from = m.index + m[0].length;
  }
  if (!from) return [piece];
  if (from < piece.t.length) out.push(slice(piece, from, piece.t.length));
  return out;
}

// Characters that print nothing of their own: a missing glyph for them is no loss.
const SILENT = /[\s\p{M}\u200B-\u200F\u2060\uFEFF\uFE0F]/u;

// Widths in ems of the spaces a face may lack; joiners and other
// characters of no width are 0. Figure and punctuation spaces take the
// width of a digit and of a full stop, a no-break space that of a space.
const GAP_EMS = new Map([
  [0x2000, 0.5], [0x2001, 1], [0x2002, 0.5], [0x2003, 1], [0x2004, 1 / 3], [0x2005, 0.25], [0x2006, 1 / 6],
  [0x2009, 0.2], [0x200a, 0.1], [0x202f, 0.2], [0x205f, 4 / 18], [0x3000, 1],
]);
const GAP_LIKE = new Map([[0x00a0, ' '], [0x2007, '0'], [0x2008, '.']]);
const ZERO_WIDTH = /[\u200B-\u200F\u2060-\u2064\uFEFF\uFE00-\uFE0F]/u;

// The room in ems a space or joiner takes when the face has no glyph for
// it, or null for any other character.
function gapEms(f, ch, cp) {
  if (GAP_EMS.has(cp)) return GAP_EMS.get(cp);
  if (GAP_LIKE.has(cp)) return measure(f, GAP_LIKE.get(cp), 1);
  return ZERO_WIDTH.test(ch) ? 0 : null;
}

// Splits a piece by face, character by character: the primary face when it
// has the glyph, else the fallback; a character neither has is reported
// and printed as "□", unless it prints nothing or belongs to an emoji.
// Spaces and joiners the primary face lacks become room (`gap`, in ems)
// rather than glyphs of the fallback: one hair space would otherwise put
// a whole second face into the PDF.
function faceRuns(E, piece, primary, fallback) {
  const runs = [];
  let cur = null;
  for (const ch of piece.t) {
    const cp = ch.codePointAt(0);
    let f = primary;
    let t = ch;
    if (!hasGlyph(primary, cp)) {
      const gap = gapEms(primary, ch, cp);
      if (gap !== null) {
        if (gap === 0) continue;
        if (cur && cur.gap !== undefined) cur.gap += gap;
        else {
          cur = { f: primary, t: '', gap };
          runs.push(cur);
        }
        continue;
      }
      if (fallback && hasGlyph(fallback, cp)) f = fallback;
      else if (!SILENT.test(ch) && !isEmojiChar(ch)) {
        E.missing.add(ch);
        t = MISSING_MARK;
        const mark = MISSING_MARK.codePointAt(0);
        f = hasGlyph(primary, mark) ? primary : fallback && hasGlyph(fallback, mark) ? fallback : primary;
      }
    }
    if (cur && cur.f === f && cur.gap === undefined) cur.t += t;
    else {
      cur = { f, t };
      runs.push(cur);
    }
  }
  return runs;
}

/**
 * A segment: its text `t`, face `f`, `size`, letter spacing `track`, width
 * `w`, `rise`, underline `u`, strike `s`, note call `fn`, no-hyphenation
 * `nh`, soft hyphens `shy`, emoji key `emoji` and room `gap`. Every
 * segment has these fields in this order, whatever it holds: the engine
 * reads a book's worth of them, and one shape keeps that fast.
 */
export function segment(o) {
  return {
    t: o.t, f: o.f, size: o.size, track: o.track, w: o.w, rise: o.rise, u: o.u, s: o.s, fn: o.fn, nh: o.nh,
    shy: o.shy, emoji: o.emoji, gap: o.gap,
  };
}

/**
 * Appends the measured segments of a piece of text to a word: `st` is the
 * run style, `role` and `size` those of the paragraph.
 */
export function addSegments(E, word, text, st, role, size) {
  const primary = face(fam(E, role, st), st.bold, st.italic);
  const fallback = FACES[`${FALLBACK}-${primary.variant}`] || null;
  const small = st.sup || st.sub;
  const sz = small ? size * 0.65 : size;
  const rise = st.sup ? 0.33 * size : st.sub ? -0.12 * size : 0;
  const common = { rise, u: Boolean(st.underline), s: Boolean(st.strike), fn: st.fn || null, nh: Boolean(st.nohyph) };
  const hasEmoji = E.emojiKeys > 0;
  for (const c of casePieces(text, st, sz)) {
    // Plain ASCII is its own normal form.
    const piece = takeSoftHyphens({ t: ASCII.test(c.t) ? c.t : c.t.normalize('NFC'), size: c.size });
    if (!piece.t) continue;
    const parts = [];
    for (const p of punctuationCuts(piece)) {
      if (hasEmoji) parts.push(...emojiCuts(E, p));
      else parts.push(p);
    }
    for (const p of parts) {
      if (!p.t) continue;
      if (p.emoji) {
        word.segs.push(segment({ t: p.t, f: primary, size: p.size, track: 0, w: 1.12 * p.size, emoji: p.emoji, ...common, nh: true }));
        continue;
      }
      const track = (st.track || 0) * p.size;
      const runs = faceRuns(E, p, primary, fallback);
      for (const r of runs) {
        if (r.gap !== undefined) {
          word.segs.push(segment({ t: '', f: r.f, size: p.size, track: 0, w: r.gap * p.size, gap: true, ...common }));
          continue;
        }
        const w = textWidth(r.f, r.t, p.size, track);
        word.segs.push(segment({ t: r.t, f: r.f, size: p.size, track, w, ...common, shy: runs.length === 1 ? p.shy : undefined }));
      }
    }
  }
}

/**
 * Kerns punctuation against the segment before it (same face, no emoji):
 * a negative kerning of the pair narrows the earlier segment, and a
 * letter-spaced segment loses the spacing after its last letter.
 */
export function kernWord(word) {
  const segs = word.segs;
  for (let i = 1; i < segs.length; i++) {
    const a = segs[i - 1];
    const b = segs[i];
    if (a.emoji || b.emoji || a.gap || !KERN_PUNCT.has(b.t[0])) continue;
    // Letter spacing after the last letter would stand between the word and
    // its punctuation, like a space before a full stop.
    let w = a.w;
    if (a.track > 0) w -= a.track;
    if (a.f === b.f) {
      const k = kernPair(a.f, [...a.t].pop() + b.t[0]);
      if (k < 0) w += k * a.size;
    }
    // Segments are shared between the words made of the same piece (see
    // words.js): a narrowed one is a copy.
    if (w !== a.w) segs[i - 1] = segment({ ...a, w });
  }
}
