// Manuscripts other than Word files: each kind read by its converter into
// the conversion record the splitter takes (`html`, `title`, `author`,
// `language`, `cover`). Everything ends in the book's safety check.
import { safeHTML } from '../book/sanitize.js';
import { promoteChapterLines } from './headings.js';
import { bytesToText } from './outside.js';
import { textToHTML } from './plain-text.js';
import { markdownToHTML } from './markdown.js';
import { htmlFileToHTML } from './html-in.js';
import { odtToHTML } from './odt.js';
import { rtfToHTML } from './rtf.js';
import { epubToHTML } from './epub-in.js';
import { scrivConv, scrivFromBytes, partOfProject, ProjectError } from './scrivener.js';
import { inShell } from '../desk/shell.js';

/** File name endings chapters can be added from. */
export const CHAPTER_FILE_EXT = Object.freeze(['.docx', '.odt', '.rtf', '.md', '.markdown', '.txt', '.text', '.htm', '.html', '.xhtml']);

const record = (html, fields = {}, promote = true) => ({
  title: '', author: '', ...fields,
  html: safeHTML(promote ? promoteChapterLines(html) : html),
});

/**
 * The conversion record of a manuscript other than a Word file, by its
 * extension; null when no converter reads that kind. Throws (a plain
 * message) when the file cannot be read.
 */
export async function convertOther(bytes, ext, name = '') {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes || []);
  switch (String(ext).toLowerCase()) {
    case 'txt':
    case 'text':
      return record(textToHTML(bytesToText(b)));
    case 'md':
    case 'markdown': {
      const html = markdownToHTML(bytesToText(b));
      const meta = markdownToHTML.meta;
      return record(html, { title: meta.title || '', author: meta.author || '', language: meta.language || '', contributors: meta.contributors });
    }
    case 'html':
    case 'htm':
    case 'xhtml': {
      const { html, ...fields } = htmlFileToHTML(bytesToText(b));
      return record(html, fields);
    }
    case 'odt': {
      const { html, ...fields } = await odtToHTML(b);
      return record(html, fields);
    }
    case 'rtf': {
      const { html, ...fields } = rtfToHTML(bytesToText(b));
      return record(html, fields);
    }
    case 'epub': {
      const { html, ...fields } = await epubToHTML(b);
      return record(html, fields, false);
    }
    case 'scriv': {
      // A .scriv that is no archive is a file from inside a project.
      const source = await scrivFromBytes(b).catch(() => {
        throw new ProjectError(partOfProject(name, inShell()));
      });
      return scrivConv(source, name);
    }
    case 'zip': {
      // A ZIP is read only when it holds a project; any other archive has no converter.
      let source;
      try {
        source = await scrivFromBytes(b);
      } catch {
        return null;
      }
      if (!source.names.some((n) => /\.scrivx$/i.test(n) && !/(^|\/)__MACOSX\//.test(n))) return null;
      return scrivConv(source, name);
    }
    default:
      return null;
  }
}
