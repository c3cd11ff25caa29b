// "In the stores": the book's identifier in each store, typed or pasted,
// and the Amazon marketplace its Kindle links go to.
import { currentBook, keepBookForUndo, persist, recordBookChange } from '../book/seams.js';
import { PLATFORMS } from '../book/types.js';
import { esc } from '../book/text.js';
import { AMAZON_STORES, amazonStoreOf, parseStoreInput, storeInputMessage } from './store-input.js';

export const STORE_FIELDS = Object.freeze(['kindle', 'apple', 'nook', 'kobo', 'google', 'ream', 'direct']);

/** The badge for text being typed: "⚠" with the message, "custom link", "✓", or nothing. */
export function storeBadge(platform, text) {
  const parsed = parseStoreInput(platform, text);
  if (!parsed) return { mark: '', title: '' };
  if (parsed.invalid) return { mark: '⚠', title: storeInputMessage(platform, parsed) };
  return parsed.custom ? { mark: 'custom link', title: '' } : { mark: '✓', title: '' };
}

/**
 * Stores what was typed for a store: the message when it can't be taken,
 * else what the field says afterwards ("Kindle: ASIN …", "Apple Books: ID …").
 */
export function setStoreEntry(platform, text, book = currentBook()) {
  const parsed = parseStoreInput(platform, text);
  if (parsed?.invalid) return { error: storeInputMessage(platform, parsed) };
  keepBookForUndo();
  if (!book.storeIds || typeof book.storeIds !== 'object') book.storeIds = {};
  if (parsed) book.storeIds[platform] = parsed;
  else delete book.storeIds[platform];
  recordBookChange();
  persist();
  if (!parsed) return { said: '' };
  const label = PLATFORMS[platform]?.label || platform;
  if (parsed.custom) return { said: `${label}: ${parsed.custom}` };
  return { said: `${label}: ${platform === 'kindle' ? 'ASIN' : 'ID'} ${parsed.id}${parsed.aa ? ' (Amazon Attribution kept)' : ''}` };
}

/** Draws the store fields and the marketplace choice into `view`; `onStore` hears a new marketplace. */
export function renderStoreFields(view, { onStore = () => {} } = {}) {
  const book = currentBook();
  const ids = book?.storeIds || {};
  const store = amazonStoreOf(book);
  view.innerHTML = `<section class="af-pane sf-pane"><h3>In the stores</h3>
    <label class="sf-row">Amazon store for Kindle links <select class="sf-market">${AMAZON_STORES.map(([v, label]) =>
      `<option value="${esc(v)}" ${v === store ? 'selected' : ''}>${esc(label)}</option>`).join('')}</select></label>
    ${STORE_FIELDS.map((p) => `<label class="sf-row" data-platform="${p}"><span class="sf-label">${esc(PLATFORMS[p].label)}</span>
      <input type="text" class="sf-id" placeholder="${esc(PLATFORMS[p].ask)}" value="${esc(ids[p]?.id || ids[p]?.custom || '')}">
      <span class="sf-badge"></span></label><p class="sf-note" data-note="${p}"></p>`).join('')}</section>`;
  view.querySelector('.sf-market').addEventListener('change', (e) => {
    keepBookForUndo();
    book.store = { ...(book.store || {}), amazonStore: e.target.value, amazonPicked: true };
    recordBookChange();
    persist();
    onStore(e.target.value);
  });
  for (const row of view.querySelectorAll('.sf-row[data-platform]')) {
    const p = row.dataset.platform;
    const input = row.querySelector('input');
    const badge = row.querySelector('.sf-badge');
    const note = view.querySelector(`[data-note="${p}"]`);
    input.addEventListener('input', () => {
      const b = storeBadge(p, input.value);
      badge.textContent = b.mark;
      badge.title = b.title;
      note.textContent = b.title;
    });
    input.addEventListener('change', () => {
      const r = setStoreEntry(p, input.value, book);
      if (r.error) {
        note.textContent = r.error;
        return;
      }
      const entry = book.storeIds?.[p];
      input.value = entry?.id || entry?.custom || '';
      badge.textContent = '';
      note.textContent = r.said;
    });
  }
}
