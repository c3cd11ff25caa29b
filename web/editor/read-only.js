// Elements the editor shows but does not change: a copy reused from
// another book, or a page kept up to date from an author profile.

/** True when the element is read-only in the editor (reused or linked). */
export function isReadOnly(el) {
  return Boolean(el && (el.reuse || el.linked));
}

/** What the editor says of a read-only element, above its text and when a change is refused. */
export function readOnlyWords(el) {
  if (el && el.reuse) return `Reused from “${el.reuse.bookTitle || 'Untitled'}”. It’s read-only here and updates from that book.`;
  return 'Kept up to date from the author’s profile in the Library. It’s read-only here.';
}
