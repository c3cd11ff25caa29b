// Small Word packages for tests, written with JSZip from a few lines of
// WordprocessingML: only the parts a case needs.
import JSZip from '../vendor/jszip.js';

const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
const NS = `xmlns:w="${W}" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" `
  + 'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
  + 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
  + 'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" '
  + 'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
  + 'xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" '
  + 'xmlns:w15="http://schemas.microsoft.com/office/word/2012/wordml"';

const xmlText = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

/** A run of text: `r('Hi', { b: true, i: true, style: 'Emph' })`. */
export function r(text, { b = false, i = false, u = false, style = '' } = {}) {
  const props = (style ? `<w:rStyle w:val="${style}"/>` : '') + (b ? '<w:b/>' : '') + (i ? '<w:i/>' : '') + (u ? '<w:u w:val="single"/>' : '');
  return `<w:r>${props ? `<w:rPr>${props}</w:rPr>` : ''}<w:t xml:space="preserve">${xmlText(text)}</w:t></w:r>`;
}

/** A paragraph of runs (a string is one plain run): `p(runs, { style, jc, ind })`. */
export function p(runs, { style = '', jc = '', ind = '', paraId = '' } = {}) {
  const content = typeof runs === 'string' ? r(runs) : runs.join('');
  const props = (style ? `<w:pStyle w:val="${style}"/>` : '') + (ind ? `<w:ind ${ind}/>` : '') + (jc ? `<w:jc w:val="${jc}"/>` : '');
  return `<w:p${paraId ? ` w14:paraId="${paraId}"` : ''}>${props ? `<w:pPr>${props}</w:pPr>` : ''}${content}</w:p>`;
}

/** A paragraph style, or a character style with `type: 'character'`. */
export function style(id, name, { type = 'paragraph', b = false, i = false } = {}) {
  const rPr = b || i ? `<w:rPr>${b ? '<w:b/>' : ''}${i ? '<w:i/>' : ''}</w:rPr>` : '';
  return `<w:style w:type="${type}" w:styleId="${xmlText(id)}"><w:name w:val="${xmlText(name)}"/>${rPr}</w:style>`;
}

const HEADING_STYLES = [1, 2, 3].map((n) => style(`Heading${n}`, `heading ${n}`)).join('');

/**
 * The bytes of a Word package. `body` is the inside of `w:body`; `styles`
 * extra styles (or `stylesXML` a whole styles part, damaged if need be);
 * `comments` the `w:comment` elements; `commentsExtended` the `w15:commentEx`
 * elements; `creator` and `title` the core properties; `footnotes` the
 * `w:footnote` elements; `rels` extra relationships and `media` files.
 */
export async function makeDocx({
  body, styles = '', stylesXML = null, comments = null, commentsExtended = null,
  creator = '', title = '', footnotes = null, rels = '', media = {},
}) {
  const zip = new JSZip();
  const overrides = [
    '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>',
    '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>',
  ];
  let docRels = rels + '<Relationship Id="rIdStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>';
  if (comments !== null) {
    zip.file('word/comments.xml', `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:comments ${NS}>${comments}</w:comments>`);
    docRels += '<Relationship Id="rIdComments" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" Target="comments.xml"/>';
  }
  if (commentsExtended !== null) {
    zip.file('word/commentsExtended.xml', `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w15:commentsEx ${NS}>${commentsExtended}</w15:commentsEx>`);
  }
  if (footnotes !== null) {
    zip.file('word/footnotes.xml', `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:footnotes ${NS}>`
      + '<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>'
      + `<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>${footnotes}</w:footnotes>`);
    docRels += '<Relationship Id="rIdFootnotes" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes" Target="footnotes.xml"/>';
  }
  for (const [name, bytes] of Object.entries(media)) zip.file(`word/media/${name}`, bytes);
  zip.file('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    + '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>'
    + `${overrides.join('')}</Types>`);
  zip.file('_rels/.rels', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    + '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
    + '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>'
    + '</Relationships>');
  zip.file('word/_rels/document.xml.rels', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    + `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${docRels}</Relationships>`);
  zip.file('word/document.xml', `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ${NS}><w:body>${body}</w:body></w:document>`);
  zip.file('word/styles.xml', stylesXML ?? `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles ${NS}>${HEADING_STYLES}${styles}</w:styles>`);
  zip.file('docProps/core.xml', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    + '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/">'
    + `<dc:title>${xmlText(title)}</dc:title><dc:creator>${xmlText(creator)}</dc:creator></cp:coreProperties>`);
  return zip.generateAsync({ type: 'uint8array' });
}
