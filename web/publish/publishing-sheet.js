// Publishing Details (KDP): the sheet with the book's publishing facts. The
// Amazon fetch is its section that reads the live listing.
import { currentBook } from '../book/seams.js';
import { openSheet } from '../design/screen-look.js';
import { renderAmazonFetch } from './amazon-fetch.js';

/** Opens the publishing sheet over the page. */
export function openPublishingDetails() {
  if (!currentBook()) return null;
  const { sheet, body } = openSheet('publishing-sheet', 'Publishing Details (KDP)');
  const fetchView = body.ownerDocument.createElement('div');
  fetchView.className = 'af-view';
  body.append(fetchView);
  renderAmazonFetch(fetchView);
  fetchView.querySelector('.af-asin')?.focus();
  return sheet;
}
