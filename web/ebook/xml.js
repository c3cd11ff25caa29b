// Reading and writing the archive's XML documents as documents: pages are
// changed through the DOM, never by patterns over their text, so text that
// looks like markup stays text.

export const XHTML_NS = 'http://www.w3.org/1999/xhtml';
export const OPS_NS = 'http://www.idpf.org/2007/ops';
export const SVG_NS = 'http://www.w3.org/2000/svg';
export const XLINK_NS = 'http://www.w3.org/1999/xlink';

export const XML_DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>';

/** Parses an XML or XHTML text; fails when it is not well-formed. */
export function parseXML(text, type = 'application/xhtml+xml') {
  const doc = new DOMParser().parseFromString(text, type);
  const error = doc.getElementsByTagName('parsererror')[0];
  if (error || !doc.documentElement) throw new Error(`not well-formed: ${error ? error.textContent.slice(0, 200) : 'empty'}`);
  return doc;
}

/** The root element of a document as text, without a prolog. */
export function serialize(node) {
  return new XMLSerializer().serializeToString(node);
}

const PROLOG = /^\s*(?:<\?xml[^>]*\?>\s*)?(?:<!DOCTYPE[^>[]*(?:\[[^\]]*\])?\s*>\s*)?/;

/** The XML declaration and document type a text starts with (as written). */
export function prologOf(text) {
  return PROLOG.exec(text)[0].trim();
}

/** Every element under (and including) a node, in document order. */
export function elementsOf(root) {
  return [root, ...root.getElementsByTagName('*')];
}

/** Renames an element in place, keeping its attributes and children; returns the new element. */
export function renameElement(el, name) {
  const doc = el.ownerDocument;
  const out = doc.createElementNS(el.namespaceURI, name);
  for (const a of [...el.attributes]) {
    if (a.namespaceURI) out.setAttributeNS(a.namespaceURI, a.name, a.value);
    else out.setAttribute(a.name, a.value);
  }
  while (el.firstChild) out.appendChild(el.firstChild);
  el.parentNode.replaceChild(out, el);
  return out;
}
