// Publishing Details (KDP): the sheet with the book's publishing facts: the
// Amazon fetch that reads the live listing, and the book's identifiers in
// each store.
import { currentBook } from '../book/seams.js';
import { openSheet } from '../design/screen-look.js';
import { renderAmazonFetch } from './amazon-fetch.js';
import { renderStoreFields } from './store-fields.js';

/** Opens the publishing sheet over the page. */
export function openPublishingDetails() {
  if (!currentBook()) return null;
  const { sheet, body } = openSheet('publishing-sheet', 'Publishing Details (KDP)');
  const fetchView = body.ownerDocument.createElement('div');
  fetchView.className = 'af-view';
  const storesView = body.ownerDocument.createElement('div');
  storesView.className = 'sf-view';
  body.append(fetchView, storesView);
  renderAmazonFetch(fetchView);
  // A new marketplace changes where the fetch reads from.
  renderStoreFields(storesView, { onStore: () => renderAmazonFetch(fetchView) });
  fetchView.querySelector('.af-asin')?.focus();
  return sheet;
}
