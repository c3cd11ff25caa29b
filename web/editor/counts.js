// Word counts shown while writing: the head row's count and the side list's
// length bars.
import { updateHeadCount } from './head.js';
import { updateSideBars } from './side.js';

/** Brings the counts and chapter bars up to date with the record. */
export function updateCounts() {
  updateHeadCount();
  updateSideBars();
}
