// Bringing a parsed record of any age to the current form.
import { uid, esc } from './text.js';
import { sanitizeBook } from './clean.js';
import { newElement, EMPTY_HTML } from './record.js';

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const str = (v) => (typeof v === 'string' ? v : '');

/**
 * A parsed JSON value → a cleaned book record, or null when it is not a
 * book. Records with an element list are cleaned as they are; the older
 * form (title, author, copyright text and a list of chapters) becomes a
 * title page, a copyright page and one chapter per entry.
 */
export function migrate(value) {
  if (!isRecord(value)) return null;
  if (Array.isArray(value.elements)) return sanitizeBook(value);
  if (!Array.isArray(value.chapters)) return null;

  const book = {
    title: str(value.title),
    subtitle: '',
    author: str(value.author),
    opts: isRecord(value.opts) ? value.opts : {},
  };
  if (typeof value.styleId === 'string') book.styleId = value.styleId;
  if (typeof value.uuid === 'string') book.uuid = value.uuid;

  const titlePage = newElement('title', book);
  titlePage.title = '';
  const lines = str(value.copyright).split(/\r\n|\r|\n/).map((line) => line.trim()).filter(Boolean);
  const copyright = newElement('copyright', book);
  copyright.title = 'Copyright';
  copyright.html = lines.length ? lines.map((line) => `<p>${esc(line)}</p>`).join('') : EMPTY_HTML;

  const chapters = value.chapters.filter(isRecord).map((old) => ({
    id: (typeof old.id === 'string' && old.id) || (typeof old.id === 'number' ? String(old.id) : uid()),
    type: 'chapter',
    title: str(old.title),
    html: str(old.html) || EMPTY_HTML,
  }));
  book.elements = [titlePage, copyright, ...chapters];
  return sanitizeBook(book);
}
