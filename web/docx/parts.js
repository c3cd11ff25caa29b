// The fixed parts of the Word package: content types, relationships, core
// properties, styles, settings, numbering and the notes' separators.
import { XML_HEAD, nsDecl, w3cdtf, xmlEsc } from './xml.js';

const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const WML = 'application/vnd.openxmlformats-officedocument.wordprocessingml';

/** `[Content_Types].xml`; the comment parts only when there are comments. */
export function contentTypes(comments) {
  const over = (part, type) => `<Override PartName="${part}" ContentType="${type}"/>`;
  return `${XML_HEAD}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">`
    + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    + '<Default Extension="xml" ContentType="application/xml"/>'
    + '<Default Extension="png" ContentType="image/png"/>'
    + '<Default Extension="jpg" ContentType="image/jpeg"/>'
    + '<Default Extension="gif" ContentType="image/gif"/>'
    + over('/word/document.xml', `${WML}.document.main+xml`)
    + over('/word/styles.xml', `${WML}.styles+xml`)
    + over('/word/settings.xml', `${WML}.settings+xml`)
    + over('/word/numbering.xml', `${WML}.numbering+xml`)
    + over('/word/footnotes.xml', `${WML}.footnotes+xml`)
    + over('/word/endnotes.xml', `${WML}.endnotes+xml`)
    + over('/docProps/core.xml', 'application/vnd.openxmlformats-package.core-properties+xml')
    + (comments
      ? over('/word/comments.xml', `${WML}.comments+xml`) + over('/word/commentsExtended.xml', `${WML}.commentsExtended+xml`)
      : '')
    + '</Types>';
}

/** `_rels/.rels`. */
export function packageRels() {
  return `${XML_HEAD}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">`
    + `<Relationship Id="rId1" Type="${REL}/officeDocument" Target="word/document.xml"/>`
    + '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>'
    + '</Relationships>';
}

/** `word/_rels/document.xml.rels`: the fixed parts, comments when present, then `extra` ({id, type, target, external}). */
export function documentRels(comments, extra) {
  const rel = (id, type, target, external = false) => `<Relationship Id="${id}" Type="${type}" Target="${xmlEsc(target)}"${external ? ' TargetMode="External"' : ''}/>`;
  let out = `${XML_HEAD}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">`
    + rel('rId1', `${REL}/styles`, 'styles.xml')
    + rel('rId2', `${REL}/settings`, 'settings.xml')
    + rel('rId3', `${REL}/numbering`, 'numbering.xml')
    + rel('rId4', `${REL}/footnotes`, 'footnotes.xml')
    + rel('rId5', `${REL}/endnotes`, 'endnotes.xml');
  if (comments) {
    out += rel('rIdCm1', `${REL}/comments`, 'comments.xml')
      + rel('rIdCm2', 'http://schemas.microsoft.com/office/2011/relationships/commentsExtended', 'commentsExtended.xml');
  }
  for (const r of extra) out += rel(r.id, `${REL}/${r.type}`, r.target, r.external);
  return `${out}</Relationships>`;
}

/** `docProps/core.xml`. */
export function coreProps(book, now) {
  return `${XML_HEAD}<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties"`
    + ' xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/"'
    + ' xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
    + `<dc:title>${xmlEsc(book.title || '')}</dc:title>`
    + `<dc:creator>${xmlEsc(book.author || '')}</dc:creator>`
    + `<dc:language>${xmlEsc(book.language || 'en')}</dc:language>`
    + `<dcterms:modified xsi:type="dcterms:W3CDTF">${w3cdtf(now)}</dcterms:modified>`
    + '</cp:coreProperties>';
}

// A style: [id, name, type, custom, pPr, rPr, extra elements after the name].
function style(id, name, { type = 'paragraph', custom = false, based = 'Normal', next = '', pPr = '', rPr = '', def = false } = {}) {
  const head = `<w:style w:type="${type}"${def ? ' w:default="1"' : ''}${custom ? ' w:customStyle="1"' : ''} w:styleId="${id}">`;
  let body = `<w:name w:val="${name}"/>`;
  if (based) body += `<w:basedOn w:val="${based}"/>`;
  if (next) body += `<w:next w:val="${next}"/>`;
  if (custom || id.startsWith('Heading') || id === 'Title' || id === 'Subtitle') body += '<w:qFormat/>';
  if (pPr) body += `<w:pPr>${pPr}</w:pPr>`;
  if (rPr) body += `<w:rPr>${rPr}</w:rPr>`;
  return `${head}${body}</w:style>`;
}

const HEADING_SIZES = [40, 32, 28, 26, 24, 22];
const sz = (n) => `<w:sz w:val="${n}"/><w:szCs w:val="${n}"/>`;
const font = (name) => `<w:rFonts w:ascii="${name}" w:hAnsi="${name}" w:cs="${name}"/>`;
const CENTER = '<w:jc w:val="center"/>';
const CALLOUT_P = '<w:pBdr><w:left w:val="single" w:sz="24" w:space="8" w:color="5A6B7D"/></w:pBdr>'
  + '<w:shd w:val="clear" w:color="auto" w:fill="F2F2F2"/><w:ind w:left="360" w:right="360"/>';

/** `word/styles.xml`, with the book's language as the default run language. */
export function stylesXML(language) {
  const lang = xmlEsc(language || 'en');
  const styles = [
    `<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>`,
    ...HEADING_SIZES.map((size, l) => style(`Heading${l + 1}`, `heading ${l + 1}`, {
      next: 'Normal',
      pPr: `<w:keepNext/><w:spacing w:before="${l === 0 ? 480 : 240}" w:after="120"/><w:outlineLvl w:val="${l}"/>`,
      rPr: `<w:b/><w:bCs/>${sz(size)}`,
    })),
    style('Title', 'Title', { pPr: CENTER, rPr: sz(56) }),
    style('Subtitle', 'Subtitle', { pPr: CENTER, rPr: `<w:i/><w:iCs/>${sz(32)}` }),
    style('Author', 'Author', { custom: true, pPr: CENTER }),
    style('TessaryBlockQuote', 'Tessary Block Quote', { custom: true, pPr: '<w:ind w:left="720" w:right="720"/>' }),
    style('TessaryVerse', 'Tessary Verse', { custom: true, pPr: '<w:ind w:left="720"/>', rPr: '<w:i/><w:iCs/>' }),
    style('TessaryAttribution', 'Tessary Attribution', { custom: true, pPr: '<w:jc w:val="right"/>' }),
    style('TessaryCenteredText', 'Tessary Centered Text', { custom: true, pPr: CENTER }),
    style('TessaryFlushLeft', 'Tessary Flush Left', { custom: true, pPr: '<w:ind w:firstLine="0"/>' }),
    style('TessaryTextConversation', 'Tessary Text Conversation', { custom: true, pPr: '<w:ind w:left="360"/>' }),
    style('TessaryWrittenNote', 'Tessary Written Note', { custom: true, pPr: '<w:ind w:left="720"/>', rPr: '<w:i/><w:iCs/>' }),
    style('TessaryElementSubtitle', 'Tessary Element Subtitle', { custom: true, pPr: CENTER, rPr: '<w:i/><w:iCs/>' }),
    style('Caption', 'Caption', { custom: true, pPr: CENTER, rPr: `<w:i/><w:iCs/>${sz(20)}` }),
    style('TessaryCode', 'Tessary Code', {
      custom: true,
      pPr: '<w:shd w:val="clear" w:color="auto" w:fill="F0F0F0"/><w:spacing w:after="0" w:line="240" w:lineRule="auto"/><w:ind w:left="360"/>',
      rPr: `${font('Courier New')}${sz(19)}`,
    }),
    style('TessaryCallout', 'Tessary Callout', { custom: true, pPr: CALLOUT_P }),
    style('TessaryCalloutTitle', 'Tessary Callout Title', {
      custom: true,
      pPr: `<w:keepNext/>${CALLOUT_P}`,
      rPr: '<w:b/><w:bCs/>',
    }),
    style('TableText', 'Table Text', { custom: true, pPr: '<w:spacing w:after="0" w:line="276" w:lineRule="auto"/>', rPr: sz(21) }),
    style('ListBullet', 'List Bullet', { custom: true }),
    style('ListNumber', 'List Number', { custom: true }),
    style('FootnoteText', 'footnote text', { custom: true, rPr: sz(20) }),
    style('EndnoteText', 'endnote text', { custom: true, rPr: sz(20) }),
    style('CommentReference', 'annotation reference', { type: 'character', based: '', rPr: sz(16) }),
    style('FootnoteReference', 'footnote reference', { type: 'character', based: '', rPr: '<w:vertAlign w:val="superscript"/>' }),
    style('EndnoteReference', 'endnote reference', { type: 'character', based: '', rPr: '<w:vertAlign w:val="superscript"/>' }),
    style('Hyperlink', 'Hyperlink', { type: 'character', based: '', rPr: '<w:color w:val="0563C1"/><w:u w:val="single"/>' }),
    style('TessarySmallCaps', 'Tessary Small Caps', { type: 'character', based: '', rPr: '<w:smallCaps/>' }),
    style('TessaryMonospace', 'Tessary Monospace', { type: 'character', based: '', rPr: font('Courier New') }),
    style('TessarySansSerif', 'Tessary Sans Serif', { type: 'character', based: '', rPr: font('Arial') }),
  ];
  return `${XML_HEAD}<w:styles${nsDecl(['w'])}>`
    + '<w:docDefaults><w:rPrDefault><w:rPr>'
    + `${font('Georgia')}${sz(24)}<w:lang w:val="${lang}"/>`
    + '</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="120" w:line="360" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>'
    + `${styles.join('')}</w:styles>`;
}

/** `word/settings.xml`: the notes' separators. */
export function settingsXML() {
  return `${XML_HEAD}<w:settings${nsDecl(['w'])}>`
    + '<w:footnotePr><w:footnote w:id="-1"/><w:footnote w:id="0"/></w:footnotePr>'
    + '<w:endnotePr><w:endnote w:id="-1"/><w:endnote w:id="0"/></w:endnotePr>'
    + '</w:settings>';
}

const BULLETS = ['•', '◦', '▪'];
const CYCLE = ['decimal', 'lowerLetter', 'lowerRoman'];

/** The number format of a list's level: bullets and lettered lists keep theirs at every level. */
export function levelFormat(ltype, level) {
  if (ltype === 'bullet') return { fmt: 'bullet', text: BULLETS[level % 3] };
  const fmt = ltype === 'a' ? 'lowerLetter' : ltype === 'A' ? 'upperLetter' : CYCLE[level % 3];
  return { fmt, text: `%${level + 1}.` };
}

/** `word/numbering.xml`: one abstract numbering and one instance per list (`lists`: the ltype of each, id = index + 1). */
export function numberingXML(lists) {
  let abstract = '';
  let nums = '';
  lists.forEach((ltype, i) => {
    const n = i + 1;
    abstract += `<w:abstractNum w:abstractNumId="${n}"><w:multiLevelType w:val="hybridMultilevel"/>`;
    for (let l = 0; l <= 8; l++) {
      const { fmt, text } = levelFormat(ltype, l);
      abstract += `<w:lvl w:ilvl="${l}"><w:start w:val="1"/><w:numFmt w:val="${fmt}"/><w:lvlText w:val="${xmlEsc(text)}"/>`
        + `<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="${720 * (l + 1)}" w:hanging="360"/></w:pPr></w:lvl>`;
    }
    abstract += '</w:abstractNum>';
    nums += `<w:num w:numId="${n}"><w:abstractNumId w:val="${n}"/></w:num>`;
  });
  return `${XML_HEAD}<w:numbering${nsDecl(['w'])}>${abstract}${nums}</w:numbering>`;
}

/** `word/footnotes.xml` or `word/endnotes.xml`: the two separators, then the notes' XML. */
export function notesXML(kind, notes) {
  const tag = kind === 'foot' ? 'footnote' : 'endnote';
  const sep = (type, id, mark) => `<w:${tag} w:type="${type}" w:id="${id}"><w:p><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr><w:r><w:${mark}/></w:r></w:p></w:${tag}>`;
  return `${XML_HEAD}<w:${tag}s${nsDecl(['w', 'r', 'wp', 'a', 'pic', 'w14'])}>`
    + sep('separator', -1, 'separator') + sep('continuationSeparator', 0, 'continuationSeparator')
    + notes.join('') + `</w:${tag}s>`;
}
