// Writing values into the book's HTML: every fragment is also an XHTML page's
// body in ebooks, so it must stay well-formed XML, and nothing from the
// record may change what the markup does.
import { esc } from '../book/text.js';

// Characters XML does not allow anywhere: C0 controls other than tab, line
// feed and carriage return, the two non-characters, and lone surrogates.
const NOT_XML = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\ufffe\uffff]|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;
const NOT_XML_TEST = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\ufffe\uffff\ud800-\udfff]/;

const ESCAPED = /[&<>"']/;

/** Free text for element content or a quoted attribute: escaped, without characters XML refuses. */
export function text(value) {
  let s = String(value ?? '');
  if (NOT_XML_TEST.test(s)) s = s.replace(NOT_XML, '');
  return needsEscape(s) ? esc(s) : s;
}

// Pictures are written as data URLs of a megabyte or more: they are tested
// before anything is copied, and searched with indexOf, which skips through
// long values far faster than a pattern.
function needsEscape(s) {
  if (s.length < 256) return ESCAPED.test(s);
  return s.includes('&') || s.includes('<') || s.includes('>') || s.includes('"') || s.includes("'");
}

/** A value for a quoted attribute inside markup that `xmlSafe` goes over afterwards. */
export function attr(value) {
  const s = String(value ?? '');
  return needsEscape(s) ? esc(s) : s;
}

/**
 * Book markup made fit for XML: the one named entity inline markup writes
 * (`&nbsp;`) as a character reference, and characters XML refuses dropped.
 */
export function xmlSafe(html) {
  let s = String(html ?? '');
  if (s.includes('&nbsp;')) s = s.replace(/&nbsp;/g, '&#160;');
  if (NOT_XML_TEST.test(s)) s = s.replace(NOT_XML, '');
  return s;
}

const LINK = /^(?:https?:\/\/[^\s"'<>`\\]+|mailto:[^\s"'<>`\\]+)$/i;

/** The address when it may be written as a link (http, https or mailto, nothing that could break out); else ''. */
export function webLink(url) {
  const s = String(url ?? '').trim();
  return LINK.test(s) ? s : '';
}

/** A value usable as part of a class name, or '' when it is not a plain token. */
export function token(value) {
  const s = String(value ?? '');
  return /^[a-z0-9][a-z0-9-]*$/i.test(s) ? s : '';
}

/** Classes joined with single spaces, empty ones left out. */
export function classes(...names) {
  return names.filter(Boolean).join(' ');
}
