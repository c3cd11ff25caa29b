// Which editions a block shows in: its `data-include` list.

/** Every edition a block can be limited to, in the order the list keeps. */
export const EDITIONS = ['ebook', 'print', 'kindle', 'apple', 'kobo', 'nook', 'google'];
const STORES = new Set(['kindle', 'apple', 'kobo', 'nook', 'google']);

function names(list) {
  return cleanInclude(list).split(',').filter(Boolean);
}

/**
 * Normalises a `data-include` value: known editions only, trimmed, without
 * duplicates, joined with commas; the empty string means every edition.
 */
export function cleanInclude(value) {
  const out = [];
  for (const part of String(value ?? '').split(',')) {
    const name = part.trim();
    if (EDITIONS.includes(name) && !out.includes(name)) out.push(name);
  }
  return out.join(',');
}

/**
 * Whether a block limited to `list` shows in `target`: "print", "ebook", a
 * store key for that store's ebook, or nothing for ebooks in general.
 */
export function showsIn(list, target) {
  const named = names(list);
  if (!named.length) return true;
  if (target === 'print') return named.includes('print');
  if (named.includes('ebook')) return true;
  if (!target || target === 'ebook') return named.some((n) => n !== 'print');
  return named.includes(target);
}

/**
 * The list after the author picks an "Include In" choice: "all" clears it;
 * "ebook" or "print" sets just that, or clears it when it already was just
 * that; a store is toggled among the stores already listed.
 */
export function nextOnly(current, choice) {
  const named = names(current);
  if (choice === 'all') return '';
  if (choice === 'ebook' || choice === 'print') {
    return named.length === 1 && named[0] === choice ? '' : choice;
  }
  if (!STORES.has(choice)) return named.join(',');
  const stores = named.filter((n) => STORES.has(n));
  const next = stores.includes(choice) ? stores.filter((n) => n !== choice) : [...stores, choice];
  return next.join(',');
}
