// Values the stylesheet writes, each checked first: numbers, lengths,
// words from a list and font stacks.

export const MONO_STACK = "'IBM Plex Mono', Courier, monospace";
export const SANS_STACK = "Manrope, 'Helvetica Neue', Arial, sans-serif";

const isNum = (v) => typeof v === 'number' ? Number.isFinite(v) : (typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v)));

/** A number of the design, or `fallback` when it is not a finite number. */
export function numberOr(v, fallback) {
  return isNum(v) ? Number(v) : fallback;
}

/** A number written with at most `places` decimals, trailing zeros dropped. */
export function fmt(v, places = 3) {
  const n = Number(Number(v).toFixed(places));
  return Object.is(n, -0) ? '0' : String(n);
}

/** A length in em ("0" for nothing). */
export function em(v, places = 3) {
  const text = fmt(v, places);
  return text === '0' ? '0' : `${text}em`;
}

// A font stack: family names in single quotes (any character a font name
// may keep: no quotes, backslashes, semicolons, braces, angle brackets,
// parentheses, backticks or controls) or bare words, separated by commas.
const QUOTED = "'[^'\"\\\\;{}<>()`\\u0000-\\u001f\\u007f]+'";
const BARE = '[A-Za-z0-9-]+(?: [A-Za-z0-9-]+)*';
const STACK = new RegExp(`^\\s*(?:${QUOTED}|${BARE})(?:\\s*,\\s*(?:${QUOTED}|${BARE}))*\\s*$`);

/** A font stack that is safe to write, or `fallback`. */
export function safeStack(stack, fallback = 'Georgia, serif') {
  return typeof stack === 'string' && STACK.test(stack) ? stack.trim() : fallback;
}

/** One of the allowed words, or `fallback`. */
export const oneOf = (v, words, fallback) => (words.includes(v) ? v : fallback);

/** Declarations from an object, leaving out empty values, then any written ones. */
export function decls(obj, ...written) {
  let out = '';
  for (const key in obj) {
    const v = obj[key];
    if (v === undefined || v === null || v === false || v === '') continue;
    out += (out ? ';' : '') + key + ':' + v;
  }
  for (const text of written) if (text) out += (out ? ';' : '') + text;
  return out;
}
