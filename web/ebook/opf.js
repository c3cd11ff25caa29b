// The package document: the book's metadata in the order readers and
// stores expect, the manifest of every file, the reading order and the
// guide. Every value from the book is escaped where it is written.
import { PLATFORMS } from '../book/types.js';
import { text } from '../render/safe.js';
import { XML_DECLARATION } from './xml.js';

const nonBlank = (v) => typeof v === 'string' && v.trim() !== '';

const ROLE = /^[a-z]{3}$/;

/**
 * The lead contributor and the others: the author (role "aut") when not
 * blank, else the first editor, else an empty name as author; the others
 * are the remaining contributors with a name.
 */
export function creatorsOf(book) {
  const contributors = (Array.isArray(book.contributors) ? book.contributors : [])
    .filter((c) => c && nonBlank(c.name))
    .map((c) => ({ name: c.name.trim(), role: ROLE.test(c.role) ? c.role : 'aut' }));
  if (nonBlank(book.author)) return { lead: { name: book.author.trim(), role: 'aut' }, others: contributors };
  const editor = contributors.findIndex((c) => c.role === 'edt');
  if (editor >= 0) return { lead: contributors[editor], others: contributors.filter((c, i) => i !== editor) };
  return { lead: { name: '', role: 'aut' }, others: contributors };
}

/** The title as the package names it: the title, and ": " and the subtitle when there is one. */
export function fullTitle(book) {
  const title = String(book.title ?? '').trim();
  const subtitle = String(book.subtitle ?? '').trim();
  return subtitle ? `${title}: ${subtitle}` : title;
}

const ENTITY = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0', '#39': "'" };

/** A store description as plain text: tags as spaces, entities read, white space collapsed, at most 4000 characters. */
export function descriptionText(html) {
  return String(html ?? '')
    .replace(/<[^>]*>/g, ' ')
    .replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z0-9]+);/gi, (all, name) => {
      if (name[0] === '#') {
        const cp = name[1] === 'x' || name[1] === 'X' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
        return cp > 0 && cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff) ? String.fromCodePoint(cp) : ' ';
      }
      return ENTITY[name.toLowerCase()] ?? all;
    })
    .replace(/\s+/g, ' ')
    .trim()
    .slice(0, 4000);
}

/** The series the ebook names, or null: none for a bonus book unless it keeps its series. */
export function seriesOf(book) {
  if (!nonBlank(book.seriesName)) return null;
  if (book.bonusFor && !book.bonusSeriesInEbook) return null;
  return { name: book.seriesName.trim(), number: String(book.seriesNumber ?? '').trim() };
}

/** The distinct non-blank categories, then keywords, of the store listing. */
export function subjectsOf(book) {
  const listing = book.listing && typeof book.listing === 'object' ? book.listing : {};
  const out = [];
  for (const list of [listing.categories, listing.keywords]) {
    for (const v of Array.isArray(list) ? list : []) {
      const s = typeof v === 'string' ? v.trim() : '';
      if (s && !out.includes(s)) out.push(s);
    }
  }
  return out;
}

/**
 * The accessibility metadata, from the count of pictures shown and
 * whether every one has a description.
 */
export function accessibilityMeta({ pictures, described }) {
  const has = pictures > 0;
  const all = has && described;
  const meta = (name, value) => `<meta property="schema:${name}">${value}</meta>`;
  const out = [meta('accessMode', 'textual')];
  if (has) out.push(meta('accessMode', 'visual'));
  out.push(meta('accessModeSufficient', has && !all ? 'textual,visual' : 'textual'));
  for (const f of ['structuralNavigation', 'tableOfContents', 'readingOrder', 'displayTransformability']) out.push(meta('accessibilityFeature', f));
  if (all) out.push(meta('accessibilityFeature', 'alternativeText'));
  out.push(meta('accessibilityHazard', 'none'));
  let summary = 'Reflowable text that readers can resize and restyle, with a table of contents and a heading for each chapter, in reading order.';
  if (has) summary += all ? ' Every picture has a text description.' : ' Some pictures have no text description.';
  out.push(meta('accessibilitySummary', text(summary)));
  return out;
}

const utcSeconds = (date) => date.toISOString().replace(/\.\d{3}Z$/, 'Z');

function metadata3(book, o) {
  const out = [`<dc:identifier id="bookid">${text(o.identifier)}</dc:identifier>`];
  const isbn = String(book.isbn ?? '').replace(/[^0-9X]/gi, '').toUpperCase();
  if (isbn) out.push(`<dc:identifier id="isbn">urn:isbn:${isbn}</dc:identifier>`);
  out.push(`<dc:title id="title">${text(o.title)}</dc:title>`);
  const { lead, others } = creatorsOf(book);
  // A creator without a name is no creator: readers and checkers refuse an empty one.
  if (lead.name) {
    out.push(`<dc:creator id="creator">${text(lead.name)}</dc:creator>`);
    out.push(`<meta refines="#creator" property="role" scheme="marc:relators">${lead.role}</meta>`);
  }
  others.forEach((c, k) => {
    const tag = c.role === 'aut' ? 'dc:creator' : 'dc:contributor';
    out.push(`<${tag} id="contrib${k}">${text(c.name)}</${tag}>`);
    out.push(`<meta refines="#contrib${k}" property="role" scheme="marc:relators">${c.role}</meta>`);
  });
  if (nonBlank(book.publisher)) out.push(`<dc:publisher>${text(book.publisher.trim())}</dc:publisher>`);
  const description = descriptionText(book.listing?.description);
  if (description) out.push(`<dc:description>${text(description)}</dc:description>`);
  out.push(`<dc:language>${text(o.language)}</dc:language>`);
  out.push(`<meta property="dcterms:modified">${utcSeconds(o.modified)}</meta>`);
  const series = seriesOf(book);
  if (series) {
    out.push(`<meta property="belongs-to-collection" id="series">${text(series.name)}</meta>`);
    out.push('<meta refines="#series" property="collection-type">series</meta>');
    if (series.number) out.push(`<meta refines="#series" property="group-position">${text(series.number)}</meta>`);
    out.push(...calibreSeries(series));
  }
  if (o.cover) out.push('<meta name="cover" content="cover-image"/>');
  out.push(...generatorMeta(o.store));
  for (const subject of subjectsOf(book)) out.push(`<dc:subject>${text(subject)}</dc:subject>`);
  out.push(...accessibilityMeta(o.accessibility));
  return out;
}

function metadata2(book, o) {
  const out = [`<dc:identifier id="bookid" opf:scheme="UUID">${text(o.identifier)}</dc:identifier>`];
  const isbn = String(book.isbn ?? '').replace(/[^0-9X]/gi, '').toUpperCase();
  if (isbn) out.push(`<dc:identifier opf:scheme="ISBN">${isbn}</dc:identifier>`);
  out.push(`<dc:title>${text(o.title)}</dc:title>`);
  const { lead, others } = creatorsOf(book);
  if (lead.name) out.push(`<dc:creator opf:role="${lead.role}">${text(lead.name)}</dc:creator>`);
  for (const c of others) {
    const tag = c.role === 'aut' ? 'dc:creator' : 'dc:contributor';
    out.push(`<${tag} opf:role="${c.role}">${text(c.name)}</${tag}>`);
  }
  if (nonBlank(book.publisher)) out.push(`<dc:publisher>${text(book.publisher.trim())}</dc:publisher>`);
  const description = descriptionText(book.listing?.description);
  if (description) out.push(`<dc:description>${text(description)}</dc:description>`);
  out.push(`<dc:language>${text(o.language)}</dc:language>`);
  out.push(`<dc:date opf:event="modification">${o.modified.toISOString().slice(0, 10)}</dc:date>`);
  const series = seriesOf(book);
  if (series) out.push(...calibreSeries(series));
  if (o.cover) out.push('<meta name="cover" content="cover-image"/>');
  out.push(...generatorMeta(o.store));
  return out;
}

function calibreSeries(series) {
  const out = [`<meta name="calibre:series" content="${text(series.name)}"/>`];
  if (series.number) out.push(`<meta name="calibre:series_index" content="${text(series.number)}"/>`);
  return out;
}

function generatorMeta(store) {
  const label = PLATFORMS[store]?.label || 'Generic';
  return ['<meta name="generator" content="Tessary"/>', `<meta name="tessary-target-platform" content="${text(label)}"/>`];
}

const FONT_TYPES = { 3: { ttf: 'font/ttf', otf: 'font/otf' }, 2: { ttf: 'application/x-font-ttf', otf: 'application/vnd.ms-opentype' } };

/**
 * The package document. `o`: `version` (3 or 2), `store`, `identifier`,
 * `title`, `language`, `modified` (a date), `cover` ({path, mime} or null),
 * `ornament` ({path, mime}), `pictures` ([{path, mime}] in name order),
 * `emoji` (keys), `fonts` ([{id, variant, path, ext}]), `pages` ([{id,
 * href, svg}] in reading order), `guide` ({toc, start}: page addresses),
 * `accessibility` ({pictures, described}).
 */
export function packageDocument(book, o) {
  const three = o.version !== 2;
  const meta = three ? metadata3(book, o) : metadata2(book, o);
  const items = [];
  const item = (id, href, type, props) => items.push(`<item id="${id}" href="${text(href)}" media-type="${type}"${props ? ` properties="${props}"` : ''}/>`);
  if (three) item('nav', 'nav.xhtml', 'application/xhtml+xml', 'nav');
  item('ncx', 'toc.ncx', 'application/x-dtbncx+xml');
  item('css', 'css/book.css', 'text/css');
  item('ornament', o.ornament.path, o.ornament.mime);
  if (o.cover) {
    item('cover-image', o.cover.path, o.cover.mime, three ? 'cover-image' : '');
    item('cover', 'cover.xhtml', 'application/xhtml+xml');
  }
  o.pictures.forEach((p, i) => item(`img${i + 1}`, p.path, p.mime));
  for (const key of o.emoji) item(`emoji-${key}`, `images/emoji/${key}.png`, 'image/png');
  for (const f of o.fonts) item(`font-${f.id}-${f.variant}`, f.path, FONT_TYPES[three ? 3 : 2][f.ext]);
  for (const p of o.pages) item(p.id, p.href, 'application/xhtml+xml', three && p.svg ? 'svg' : '');
  const spine = [...(o.cover ? ['cover'] : []), ...o.pages.map((p) => p.id)].map((id) => `<itemref idref="${id}"/>`);
  const guide = [];
  if (o.cover) guide.push('<reference type="cover" title="Cover" href="cover.xhtml"/>');
  if (o.guide.toc || three) guide.push(`<reference type="toc" title="${text(o.contentsWord)}" href="${text(o.guide.toc || 'nav.xhtml')}"/>`);
  if (o.guide.start) guide.push(`<reference type="text" title="Start" href="${text(o.guide.start)}"/>`);
  const head = three
    ? `<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="bookid" xml:lang="${text(o.language)}">\n<metadata xmlns:dc="http://purl.org/dc/elements/1.1/">`
    : '<package xmlns="http://www.idpf.org/2007/opf" version="2.0" unique-identifier="bookid">\n<metadata xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:opf="http://www.idpf.org/2007/opf">';
  return `${XML_DECLARATION}\n${head}\n${meta.join('\n')}\n</metadata>\n<manifest>\n${items.join('\n')}\n</manifest>\n`
    + `<spine toc="ncx">\n${spine.join('\n')}\n</spine>\n<guide>\n${guide.join('\n')}\n</guide>\n</package>\n`;
}
