// Chapter openings: the drop cap or lead-in of a paragraph, fitted to the
// ink of the drop cap's letter.
import { PARA_OPENINGS, dropInk } from './style-seam.js';

// Formatting tags the paragraph may open with; they stay in front.
const LEADING_TAGS = /^(?:<(?:span|em|strong|b|i|u|s)\b[^>]*>)*/i;
const QUOTE = `(?:["'“‘(]|&quot;|&#39;)`;
const WORD_CHAR = '(?:(?!&nbsp;|&#160;)[^\\s<])';
const GAP = '(?:\\s|&nbsp;|&#160;)+';
const patterns = new Map();

// An optional opening quote or parenthesis, a letter, the rest of its word,
// and up to `words` − 1 more words.
function leadIn(words) {
  let re = patterns.get(words);
  if (!re) {
    re = new RegExp(`^(${QUOTE}?)(\\p{L})(${WORD_CHAR}*)((?:${GAP}${WORD_CHAR}+){0,${words - 1}})`, 'u');
    patterns.set(words, re);
  }
  return re;
}

const LEAD_CLASS = { smallcaps: 'lead', caps: 'lead lead-caps', italic: 'lead lead-italic' };
const QUOTE_ENTITY = { '&quot;': '"', '&#39;': "'" };

const em = (n) => `${n.toFixed(3)}em`;

// The entry of a character in an ink table, looked up by its base letter.
function inkOf(table, ch) {
  const entry = table[ch.normalize('NFD')[0]] ?? table[ch];
  return Array.isArray(entry) ? entry : [];
}
const num = (v, fallback = 0) => (Number.isFinite(Number(v)) ? Number(v) : fallback);

// Margins that set the capital against the text by its ink rather than its
// advance: overhangs at the sides, and room below for a letter that
// descends under the baseline.
function inkStyle(style, raised, quote, letter, lines) {
  const table = dropInk(style);
  const left = num(inkOf(table, QUOTE_ENTITY[quote] || quote || letter)[0]);
  const [, right = 0, depth = 0] = inkOf(table, letter).map((v) => num(v));
  const cap = Array.isArray(table._) ? table._ : [];
  const ascent = num(cap[0], 0.9);
  const descent = num(cap[1], 0.25);
  let css = '';
  if (left || right) css += `margin-left:${em(left)};margin-right:${em((raised ? 0.02 : 0.08) + right)};`;
  if (!raised) {
    const k = lines === 2 ? 0.84 : lines === 4 ? 0.8 : 0.82;
    const bottom = depth - (descent - ascent + k) / 2 - 0.08;
    if (bottom > 0) css += `margin-bottom:${em(bottom)};`;
  }
  return css ? ` style="${css}"` : '';
}

/**
 * A paragraph's inline markup with its opening marked for the stylesheet:
 * a lead-in of one to three words wrapped in `span.lead` (plus "lead-caps"
 * or "lead-italic"), and for modes with a capital the opening quote and
 * first letter wrapped in `span.dropcap` (drop caps of other than 3 lines
 * add "lines-" + L; a raised capital is "dropcap raised"). `lines` is the
 * design's drop cap height when it has one. Modes without a capital whose
 * lead is the first line (styled by the paragraph's class) change nothing,
 * as does a paragraph that does not start with a letter.
 */
export function openerHTML(html, mode, lines, style) {
  const src = String(html ?? '');
  const m = PARA_OPENINGS[mode];
  if (!m || (!m.cap && (!m.lead || m.lead === 'line'))) return src;
  const prefix = LEADING_TAGS.exec(src)[0];
  const rest = src.slice(prefix.length);
  const match = leadIn(m.words || 3).exec(rest);
  if (!match) return src;
  const [all, quote, letter, wordRest, more] = match;
  const after = rest.slice(all.length);
  const leadClass = LEAD_CLASS[m.lead] || '';
  if (!m.cap) return `${prefix}<span class="${leadClass}">${all}</span>${after}`;
  const given = Number(lines);
  const count = given === 2 || given === 3 || given === 4 ? given : m.lines || 3;
  const raised = m.cap === 'raised';
  const capClass = raised ? 'dropcap raised' : count === 3 ? 'dropcap' : `dropcap lines-${count}`;
  const tail = wordRest + more;
  const lead = leadClass && tail ? `<span class="${leadClass}">${tail}</span>` : tail;
  return `${prefix}<span class="${capClass}"${inkStyle(style, raised, quote, letter, count)}>${quote}${letter}</span>${lead}${after}`;
}
