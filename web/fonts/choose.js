// Choosing a font for a role of the open book (headings, body text, drop
// cap, chapter numbers, the paperback's text): one undoable step.
import { FONT_ROLE_NAMES, fontById } from './catalogue.js';
import { currentBook, keepBookForUndo, persist, recordBookChange, renderAll } from '../book/seams.js';
import { toast } from '../look/toast.js';

let role = 'body';

/** The role fonts are being chosen for. */
export function fontRole() {
  return role;
}

/** Sets the role fonts are chosen for; unknown roles are ignored. */
export function setFontRole(next) {
  if (FONT_ROLE_NAMES[next]) role = next;
}

/** Whether the role sets running text (so notes about reading apply). */
export function isBodyRole(r = role) {
  return r === 'body' || r === 'printBody';
}

/** "Headings now use Lora", "Body text now uses Lora". */
export function chosenMessage(roleKey, name) {
  const roleName = FONT_ROLE_NAMES[roleKey] || roleKey;
  return `${roleName} ${/s$/.test(roleName) ? 'now use' : 'now uses'} ${name}`;
}

/** Loads a font's screen faces (bounded in time), so that the preview is laid out with them. */
export async function loadFontFaces(entry, { wait = 3000 } = {}) {
  const fonts = globalThis.document && globalThis.document.fonts;
  if (!entry || !fonts || typeof fonts.load !== 'function') return;
  const loads = entry.variants.map((v) =>
    fonts.load(`${v.endsWith('italic') ? 'italic ' : ''}${v.startsWith('bold') ? 700 : 400} 16px "${entry.name}"`).catch(() => {}));
  await Promise.race([Promise.all(loads), new Promise((resolve) => setTimeout(resolve, wait))]);
}

/**
 * Sets the open book's font for the current role to the catalogue font
 * `id`, or back to the design's own font when `id` is empty.
 */
export async function chooseFont(id) {
  const book = currentBook();
  if (!book) return;
  const entry = id ? fontById(id) : null;
  if (id && !entry) return;
  const current = book.fonts && book.fonts[role];
  if ((entry ? entry.id : undefined) === current) return;
  keepBookForUndo();
  if (!book.fonts || typeof book.fonts !== 'object') book.fonts = {};
  if (entry) book.fonts[role] = entry.id;
  else delete book.fonts[role];
  recordBookChange();
  persist();
  toast(entry ? chosenMessage(role, entry.name) : 'Back to the style’s font');
  if (entry) await loadFontFaces(entry);
  renderAll();
}
