// Markup from converters is untrusted: it is only ever parsed into inert
// documents that run nothing and load nothing, never into the live page.

/** An inert HTML document holding `html` in its body. */
export function parseHTML(html) {
  return new DOMParser().parseFromString(`<!doctype html><html><body>${html}</body></html>`, 'text/html');
}

/** The markup of an inert document's body. */
export function bodyHTML(doc) {
  return doc.body.innerHTML;
}

/** Text of a node with no-break spaces as spaces and whitespace collapsed. */
export function lineText(node) {
  return String(node?.textContent ?? node ?? '').replace(/\u00a0/g, ' ').replace(/\s+/g, ' ').trim();
}

/** Lets the window draw and take input between chunks of long work. */
export function breathe() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
