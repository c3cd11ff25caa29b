// The Word document of a book: the body paragraph by paragraph, with the
// notes, comments, numbering, pictures and links it uses, and the package
// that holds them.
import { zipBytes } from '../ebook/zip.js';
import { TYPES } from '../book/types.js';
import { toBlocks } from '../book/markup.js';
import { blocksOf } from '../render/blocks.js';
import { emptyPage, fillTitle } from '../book/record.js';
import { term } from '../book/languages.js';
import { numbering, roman } from '../render/numbers.js';
import { dataURLBytes, dataURLParts, headerSize } from '../ebook/data-url.js';
import { PLAIN, rPr, runsOfHTML } from './runs.js';
import { XML_HEAD, nsDecl, w3cdtf, xmlEsc } from './xml.js';
import {
  contentTypes, coreProps, documentRels, notesXML, numberingXML, packageRels, settingsXML, stylesXML,
} from './parts.js';

/** The media type of a Word document. */
export const DOCX_MIME = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';

// Elements the Word file never holds: the program builds them.
const LEFT_OUT = new Set(['title', 'halftitle', 'toc']);
const PICTURE_EXT = { 'image/png': 'png', 'image/jpeg': 'jpg', 'image/gif': 'gif' };
const EMU = 914400;
const UNMEASURED = { w: 600, h: 400 };
const BREAK_RUN = '<w:r><w:br/></w:r>';

/** Whether an element is left out of the Word file whatever is chosen (also the chapter picker's rule). */
export function leftOutOfWord(book, el) {
  return !el || !Object.hasOwn(TYPES, el.type) || LEFT_OUT.has(el.type) || emptyPage(book, el);
}

/**
 * The heading an element gets in Word: "Chapter :: {title}" for an
 * unnumbered chapter (so the importer knows it again), a chapter's title or
 * "Chapter {n}", "Part {n}: {title}", else the title, the type's default
 * title or its label.
 */
export function wordHeading(book, el, n) {
  const title = fillTitle(el.title, book).trim();
  if (el.type === 'chapter') {
    const chapter = term('chapter', book);
    if (el.numbered === false) return title ? `${chapter} :: ${title}` : chapter;
    if (title) return title;
    return n === null || n === undefined ? chapter : `${chapter} ${n}`;
  }
  if (el.type === 'part') {
    const part = term('part', book);
    const head = n === null || n === undefined ? part : `${part} ${n}`;
    return title ? `${head}: ${title}` : head;
  }
  return title || fillTitle(TYPES[el.type].defaultTitle, book).trim() || TYPES[el.type].label;
}

function pPr(style, o = {}) {
  let out = style ? `<w:pStyle w:val="${style}"/>` : '';
  if (o.keepNext) out += '<w:keepNext/>';
  if (o.pageBreakBefore) out += '<w:pageBreakBefore/>';
  if (o.num) out += `<w:numPr><w:ilvl w:val="${o.num.level}"/><w:numId w:val="${o.num.id}"/></w:numPr>`;
  if (o.ind) out += `<w:ind ${o.ind}/>`;
  if (o.jc) out += `<w:jc w:val="${o.jc}"/>`;
  return out ? `<w:pPr>${out}</w:pPr>` : '';
}

const para = (style, runs, o) => `<w:p>${pPr(style, o)}${runs}</w:p>`;

// The inline fragments of a block, for notes, where everything is one paragraph.
function blockLines(block) {
  switch (block.type) {
    case 'p': case 'subhead': return [block.html];
    case 'quote': case 'verse': return [...block.items, ...(block.attribution ? [block.attribution] : [])];
    case 'callout': return [...(block.title ? [block.title] : []), ...block.items];
    case 'texts': return block.items.map((m) => m.html);
    case 'note': case 'center': return block.items;
    case 'list': return block.items.flatMap((item, i) => [item, ...(block.subs[i] ? blockLines(block.subs[i]) : [])]);
    case 'table': return block.rows.map((row) => row.join(' '));
    case 'code': return String(block.text ?? '').split('\n').map((t) => t.replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]));
    case 'break': return ['***'];
    default: return [];
  }
}

/** The writer's state for one document: relationships, media, notes, comments, changes, lists. */
function writerState(book, review, now) {
  const w = {
    book,
    review,
    now,
    rels: [],
    media: new Map(),
    sizes: new Map(),
    drawings: 0,
    noteNums: new Map(),
    noteCount: { foot: 0, end: 0 },
    notes: { foot: [], end: [] },
    comments: [],
    commentNums: new Map(),
    changes: 0,
    lists: [],
    lastNumbered: 0,
  };
  const author = String(book.author ?? '').trim();
  const nextRel = (type, target, external = false) => {
    const id = `rId${11 + w.rels.length}`;
    w.rels.push({ id, type, target, external });
    return id;
  };

  w.hyperlink = (href) => nextRel('hyperlink', href, true);

  // The blocks of a text: with its review marks, or else as the ebooks read
  // it (blocks already read for an ebook of the same text are taken as they are).
  w.blocks = (html) => (w.review ? toBlocks(html, { marks: 'keep' }) : blocksOf(html));

  w.picture = (src, alt, maxInches, f = PLAIN) => {
    const parts = dataURLParts(src);
    const ext = parts && parts.base64 ? PICTURE_EXT[parts.mime] : null;
    if (!ext) return '';
    let media = w.media.get(src);
    if (!media) {
      const bytes = dataURLBytes(src);
      if (!bytes || !bytes.length) return '';
      const n = w.media.size + 1;
      media = { path: `word/media/image${n}.${ext}`, bytes, size: headerSize(bytes) || UNMEASURED };
      media.rid = nextRel('image', `media/image${n}.${ext}`);
      w.media.set(src, media);
    }
    const { size } = media;
    const cx = Math.max(1, Math.round(Math.min(maxInches, size.w / 150) * EMU));
    const cy = Math.max(1, Math.round((cx * size.h) / size.w));
    const id = ++w.drawings;
    const name = `Picture ${id}`;
    const descr = xmlEsc(alt);
    return `<w:r>${rPr(f)}<w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="${cx}" cy="${cy}"/>`
      + `<wp:docPr id="${id}" name="${name}" descr="${descr}"/>`
      + '<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect="1"/></wp:cNvGraphicFramePr>'
      + '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic>'
      + `<pic:nvPicPr><pic:cNvPr id="${id}" name="${name}" descr="${descr}"/><pic:cNvPicPr/></pic:nvPicPr>`
      + `<pic:blipFill><a:blip r:embed="${media.rid}"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>`
      + `<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="${cx}" cy="${cy}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr>`
      + '</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>';
  };

  w.noteReference = (id) => {
    const note = id && book.notes && Object.hasOwn(book.notes, id) ? book.notes[id] : null;
    if (!note || typeof note !== 'object') return '';
    let num = w.noteNums.get(id);
    const kind = note.kind === 'end' ? 'end' : 'foot';
    const tag = kind === 'foot' ? 'footnote' : 'endnote';
    const refStyle = kind === 'foot' ? 'FootnoteReference' : 'EndnoteReference';
    if (num) {
      // Word gives each note one reference: a later one repeats its number
      // as text, in Word's own formats (1, 2… for footnotes, i, ii… for endnotes).
      const mark = kind === 'foot' ? String(num) : roman(num).toLowerCase();
      return `<w:r><w:rPr><w:rStyle w:val="${refStyle}"/></w:rPr><w:t>${mark}</w:t></w:r>`;
    }
    num = ++w.noteCount[kind];
    w.noteNums.set(id, num);
    const lines = w.blocks(note.html).flatMap(blockLines);
    const runs = lines.map((html) => runsOfHTML(html, w, { ...PLAIN, inNote: true })).join(BREAK_RUN);
    w.notes[kind].push(`<w:${tag} w:id="${num}"><w:p>${pPr(kind === 'foot' ? 'FootnoteText' : 'EndnoteText')}`
      + `<w:r><w:rPr><w:rStyle w:val="${refStyle}"/></w:rPr><w:${tag}Ref/></w:r><w:r><w:t xml:space="preserve"> </w:t></w:r>${runs}</w:p></w:${tag}>`);
    return `<w:r><w:rPr><w:rStyle w:val="${refStyle}"/></w:rPr><w:${tag}Reference w:id="${num}"/></w:r>`;
  };

  w.change = (tag, at, inner) => {
    const id = 9000 + ++w.changes;
    const time = Number(at);
    const date = w3cdtf(Number.isFinite(time) && time > 0 ? time : now);
    return `<w:${tag} w:id="${id}" w:author="${xmlEsc(author || 'Author')}" w:date="${date}">${inner}</w:${tag}>`;
  };

  const initials = author.split(/\s+/).filter(Boolean).slice(0, 3).map((s) => [...s][0]).join('').toUpperCase() || 'A';
  const addComment = (text, at, who, parent) => {
    const n = w.comments.length;
    const paraId = (0x10000000 + n).toString(16).toUpperCase();
    const lines = String(text ?? '').split(/\r\n|\r|\n/);
    const runs = lines.map((line) => `<w:r><w:t xml:space="preserve">${xmlEsc(line)}</w:t></w:r>`).join(BREAK_RUN);
    const name = String(who ?? '').trim() || author || 'Author';
    w.comments.push({
      n,
      paraId,
      parent,
      xml: `<w:comment w:id="${n}" w:author="${xmlEsc(name)}" w:date="${w3cdtf(Number(at) > 0 ? Number(at) : now)}" w:initials="${xmlEsc(initials)}">`
        + `<w:p w14:paraId="${paraId}"><w:r><w:rPr><w:rStyle w:val="CommentReference"/></w:rPr><w:annotationRef/></w:r>${runs}</w:p></w:comment>`,
    });
    return { n, paraId };
  };

  w.commentSpan = (id, inner) => {
    const c = id && book.comments && Object.hasOwn(book.comments, id) ? book.comments[id] : null;
    if (!c || typeof c !== 'object' || c.resolved) return inner();
    let nums = w.commentNums.get(id);
    let start = '';
    if (!nums) {
      const first = addComment(c.text, c.at, c.author, null);
      nums = [first.n];
      for (const reply of Array.isArray(c.replies) ? c.replies : []) {
        if (!reply || !String(reply.text ?? '').trim()) continue;
        nums.push(addComment(reply.text, reply.at, reply.author, first.paraId).n);
      }
      w.commentNums.set(id, nums);
      start = nums.map((n) => `<w:commentRangeStart w:id="${n}"/>`).join('');
    }
    // Where the comment ends is known only once the whole body is written.
    return `${start}${inner()}<!--ce:${nums[0]}-->`;
  };

  // The list's numbering id: a numbered list that continues takes the last one's.
  w.listId = (block) => {
    const numbered = block.ordered && block.ltype !== 'bullet';
    if (numbered && block.cont && w.lastNumbered) return w.lastNumbered;
    w.lists.push(numbered ? block.ltype : 'bullet');
    const id = w.lists.length;
    if (numbered) w.lastNumbered = id;
    return id;
  };
  return w;
}

function listParas(block, w, id, level, out) {
  const style = block.ordered && block.ltype !== 'bullet' ? 'ListNumber' : 'ListBullet';
  block.items.forEach((html, i) => {
    out.push(para(style, runsOfHTML(html, w), { num: { id, level } }));
    const sub = block.subs && block.subs[i];
    if (sub) listParas(sub, w, id, Math.min(level + 1, 8), out);
  });
}

function tableXML(block, w) {
  const columns = Math.max(1, ...block.rows.map((r) => r.length));
  const width = Math.floor(9360 / columns);
  const border = (side) => `<w:${side} w:val="single" w:sz="4" w:space="0" w:color="8A8A8A"/>`;
  let out = '<w:tbl><w:tblPr><w:tblW w:w="5000" w:type="pct"/><w:tblBorders>'
    + ['top', 'left', 'bottom', 'right', 'insideH', 'insideV'].map(border).join('')
    + '</w:tblBorders><w:tblCellMar><w:left w:w="80" w:type="dxa"/><w:right w:w="80" w:type="dxa"/></w:tblCellMar></w:tblPr><w:tblGrid>'
    + `<w:gridCol w:w="${width}"/>`.repeat(columns) + '</w:tblGrid>';
  block.rows.forEach((row, r) => {
    const header = block.header && r === 0;
    out += `<w:tr>${header ? '<w:trPr><w:tblHeader/></w:trPr>' : ''}`;
    for (let c = 0; c < columns; c++) {
      const runs = runsOfHTML(row[c] || '', w, header ? { ...PLAIN, bold: true } : PLAIN);
      out += `<w:tc><w:tcPr><w:tcW w:w="${width}" w:type="dxa"/></w:tcPr>${para('TableText', runs)}</w:tc>`;
    }
    out += '</w:tr>';
  });
  return `${out}</w:tbl>`;
}

const TEXT_LINE = {
  contact: { f: { bold: true } },
  status: { f: { italic: true } },
  time: { f: { italic: true }, o: { jc: 'center' } },
  me: { o: { ind: 'w:left="3600"' } },
  them: {},
};
const NOTE_LINE = {
  deep: { ind: 'w:left="3600"' },
  '': { ind: 'w:firstLine="360"' },
  left: { ind: 'w:firstLine="0"' },
  center: { jc: 'center' },
  right: { jc: 'right' },
};

/** Writes one block of an element's text; returns its XML. */
function blockXML(block, w) {
  const out = [];
  const runs = (html, f) => runsOfHTML(html, w, f ? { ...PLAIN, ...f } : PLAIN);
  const lines = (style, items, o) => items.forEach((html) => out.push(para(style, runs(html), o)));
  switch (block.type) {
    case 'p': out.push(para('', runs(block.html))); break;
    case 'space': out.push(para('', '')); break;
    case 'break': out.push(para('', '<w:r><w:t>***</w:t></w:r>', { jc: 'center' })); break;
    case 'pagebreak': out.push(para('', '<w:r><w:br w:type="page"/></w:r>')); break;
    case 'subhead': out.push(para(`Heading${Math.min(6, (Number(block.level) || 1) + 1)}`, runs(block.html))); break;
    case 'quote': case 'verse':
      lines(block.type === 'verse' ? 'TessaryVerse' : 'TessaryBlockQuote', block.items);
      if (block.attribution) out.push(para('TessaryAttribution', runs(block.attribution)));
      break;
    case 'center':
      lines(block.align === 'left' ? 'TessaryFlushLeft' : 'TessaryCenteredText', block.items, block.align === 'right' ? { jc: 'right' } : {});
      break;
    case 'texts':
      for (const m of block.items) {
        const kind = TEXT_LINE[m.kind] || TEXT_LINE.them;
        out.push(para('TessaryTextConversation', runs(m.html, kind.f), kind.o));
      }
      break;
    case 'note':
      block.items.forEach((html, i) => out.push(para('TessaryWrittenNote', runs(html), NOTE_LINE[(block.aligns || [])[i] || ''] || NOTE_LINE[''])));
      break;
    case 'list': listParas(block, w, w.listId(block), 0, out); break;
    case 'image': {
      const picture = w.picture(block.src, block.alt, 5.5);
      if (picture) out.push(para('', picture, { jc: 'center' }));
      if (picture && block.caption) out.push(para('Caption', runs(block.caption)));
      break;
    }
    case 'code':
      for (const line of String(block.text ?? '').split('\n')) {
        out.push(para('TessaryCode', line ? `<w:r><w:t xml:space="preserve">${xmlEsc(line)}</w:t></w:r>` : ''));
      }
      break;
    case 'callout':
      if (block.title) out.push(para('TessaryCalloutTitle', runs(block.title)));
      lines('TessaryCallout', block.items);
      break;
    case 'table': out.push(tableXML(block, w)); break;
    default:
      if (typeof block.html === 'string') out.push(para('', runs(block.html)));
  }
  return out;
}

/** The body of the document: title lines, then every element the export takes. */
function bodyXML(book, w, only) {
  const out = [];
  const numbers = numbering(book);
  const line = (style, text) => {
    const t = String(text ?? '').trim();
    if (t) out.push(para(style, `<w:r><w:t xml:space="preserve">${xmlEsc(t)}</w:t></w:r>`));
  };
  line('Title', book.title);
  line('Subtitle', book.subtitle);
  line('Author', book.author);
  book.elements.forEach((el, i) => {
    if (leftOutOfWord(book, el) || (only && !only.has(el.id))) return;
    if (!el.noWordHeading) {
      const text = `<w:r><w:t xml:space="preserve">${xmlEsc(wordHeading(book, el, numbers[i]))}</w:t></w:r>`;
      out.push(para('Heading1', text, { pageBreakBefore: out.length > 0 }));
    }
    if (String(el.subtitle ?? '').trim()) line('TessaryElementSubtitle', el.subtitle);
    if (el.type === 'fullimage') {
      const picture = w.picture(el.image, el.alt || '', 5.5);
      if (picture) out.push(para('', picture, { jc: 'center' }));
    }
    const kind = TYPES[el.type].kind;
    if ((kind !== 'text' && kind !== 'part') || !el.html) return;
    for (const block of w.blocks(el.html)) {
      // Print adds QR pictures after paragraphs with links; the Word file keeps the link.
      if (block.linkQr) continue;
      out.push(...blockXML(block, w));
    }
  });
  if (out.length && out[out.length - 1].startsWith('<w:tbl>')) out.push('<w:p/>');
  let body = out.join('');
  // Each comment's range ends where its last span ends.
  for (const nums of w.commentNums.values()) {
    const marker = `<!--ce:${nums[0]}-->`;
    const at = body.lastIndexOf(marker);
    if (at < 0) continue;
    const end = nums.map((n) => `<w:commentRangeEnd w:id="${n}"/><w:r><w:rPr><w:rStyle w:val="CommentReference"/></w:rPr><w:commentReference w:id="${n}"/></w:r>`).join('');
    body = body.slice(0, at) + end + body.slice(at + marker.length);
  }
  return body.replace(/<!--ce:\d+-->/g, '');
}

const SECTION = '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/>'
  + '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>';

/**
 * The parts of the Word package of `book` as a map of path → text or
 * bytes. `review` writes comments and tracked changes as Word review
 * marks (else a clean copy); `only`, a set of element ids, limits the
 * elements; `now` dates the file.
 */
export function docxParts(book, { review = false, only = null, now = new Date() } = {}) {
  if (!book || !Array.isArray(book.elements)) throw new TypeError('The Word writer needs a book');
  const w = writerState(book, review, now);
  const body = bodyXML(book, w, only);
  const comments = w.comments.length > 0;
  const parts = {
    '[Content_Types].xml': contentTypes(comments),
    '_rels/.rels': packageRels(),
    'docProps/core.xml': coreProps(book, now),
    'word/document.xml': `${XML_HEAD}<w:document${nsDecl(['w', 'r', 'wp', 'a', 'pic', 'w14', 'w15'])}><w:body>${body}${SECTION}</w:body></w:document>`,
    'word/styles.xml': stylesXML(book.language),
    'word/settings.xml': settingsXML(),
    'word/numbering.xml': numberingXML(w.lists),
    'word/footnotes.xml': notesXML('foot', w.notes.foot),
    'word/endnotes.xml': notesXML('end', w.notes.end),
  };
  if (comments) {
    parts['word/comments.xml'] = `${XML_HEAD}<w:comments${nsDecl(['w', 'w14'])}>${w.comments.map((c) => c.xml).join('')}</w:comments>`;
    parts['word/commentsExtended.xml'] = `${XML_HEAD}<w15:commentsEx${nsDecl(['w15'])}>`
      + w.comments.map((c) => `<w15:commentEx w15:paraId="${c.paraId}"${c.parent ? ` w15:paraIdParent="${c.parent}"` : ''} w15:done="0"/>`).join('')
      + '</w15:commentsEx>';
  }
  parts['word/_rels/document.xml.rels'] = documentRels(comments, w.rels);
  for (const media of w.media.values()) parts[media.path] = media.bytes;
  return parts;
}

/**
 * The Word package of `book` as the entries of a ZIP file, in order
 * ({path, data, store}): its text deflated, its pictures stored as they
 * are (options as for `docxParts`).
 */
export function docxEntries(book, options = {}) {
  return Object.entries(docxParts(book, options)).map(([path, data]) => ({ path, data, store: typeof data !== 'string' }));
}

/** The Word package of `book` as bytes (options as for `docxParts`). */
export function makeDocx(book, options = {}) {
  return zipBytes(docxEntries(book, options), { date: options.now });
}
