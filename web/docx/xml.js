// Text for WordprocessingML parts: escaped, and without the characters XML
// 1.0 cannot hold at all (a single one makes Word refuse the whole file).

// C0 controls other than tab, line feed and carriage return; U+FFFE and
// U+FFFF; surrogates that are not part of a pair.
const FORBIDDEN = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

/** A value without the characters XML 1.0 forbids. */
export function xmlChars(value) {
  return String(value ?? '').replace(FORBIDDEN, '');
}

/** Escapes &, <, > and " for XML text and attributes, dropping forbidden characters. */
export function xmlEsc(value) {
  return xmlChars(value).replace(/[&<>"]/g, (c) => ESCAPES[c]);
}

/** The XML declaration every part starts with. */
export const XML_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';

/** Namespaces of the main document, the notes and the comments. */
export const NS = Object.freeze({
  w: 'http://schemas.openxmlformats.org/wordprocessingml/2006/main',
  r: 'http://schemas.openxmlformats.org/officeDocument/2006/relationships',
  wp: 'http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing',
  a: 'http://schemas.openxmlformats.org/drawingml/2006/main',
  pic: 'http://schemas.openxmlformats.org/drawingml/2006/picture',
  mc: 'http://schemas.openxmlformats.org/markup-compatibility/2006',
  w14: 'http://schemas.microsoft.com/office/word/2010/wordml',
  w15: 'http://schemas.microsoft.com/office/word/2012/wordml',
});

/**
 * The namespace declarations of a part's root: `names` are prefixes of
 * `NS`; w14 and w15 are declared ignorable, so readers that do not know
 * them still open the part.
 */
export function nsDecl(names) {
  const list = [...names];
  const ignorable = list.filter((n) => n === 'w14' || n === 'w15');
  if (ignorable.length && !list.includes('mc')) list.push('mc');
  let out = list.map((n) => ` xmlns:${n}="${NS[n]}"`).join('');
  if (ignorable.length) out += ` mc:Ignorable="${ignorable.join(' ')}"`;
  return out;
}

/** A time as W3CDTF with seconds and Z: "2026-01-02T03:04:05Z". */
export function w3cdtf(time) {
  const d = time instanceof Date ? time : new Date(Number(time));
  const ok = Number.isFinite(d.getTime()) ? d : new Date(0);
  return ok.toISOString().replace(/\.\d{3}Z$/, 'Z');
}
