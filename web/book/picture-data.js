// A chapter's markup without its pictures' data: the megabytes of base64
// in which no tag, class, note marker or edition limit is to be found.
// Readers that only look at the markup read this instead.
import { elementMemo } from '../recent-map.js';

const DATA_SRC_VALUE = /\bsrc="data:[^"]*"/g;

/**
 * Markup with each `src="data:…"` written `src=""`. A value with markup
 * in it is not a picture's data (typed text whose quote closes further
 * on) and stays as it is.
 */
export function withoutDataSources(html) {
  return html.includes('src="data:') ? html.replace(DATA_SRC_VALUE, (m) => (m.includes('<') ? m : 'src=""')) : html;
}

/**
 * An element's markup without its pictures' data (see
 * `withoutDataSources`), kept by element while its markup stays the same:
 * every store of a run, and every note index, reads the book's markup.
 */
export const markupWithoutData = elementMemo(withoutDataSources);
