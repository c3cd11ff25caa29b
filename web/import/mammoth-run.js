// The mammoth stage of the Word conversion, on its own so that it can run in
// a worker: converting a long manuscript takes the page's thread for a
// second or more, and the window must stay responsive meanwhile.
import mammoth from '../vendor/mammoth.js';
import { isBreakText } from '../book/markup.js';

const BODY_STYLES = new Set(['normal', 'body text', 'bodytext', 'first paragraph', 'firstparagraph']);

/**
 * mammoth's paragraph transform: a centred body paragraph with text, not a
 * scene break, takes the style that the map turns into an alignment block.
 */
export function wordCentered(paragraph) {
  if (paragraph.alignment !== 'center') return paragraph;
  const style = paragraph.styleName || paragraph.styleId;
  if (style && !BODY_STYLES.has(String(style).toLowerCase())) return paragraph;
  const text = mammoth.transforms.getDescendantsOfType(paragraph, 'text').map((t) => t.value).join('');
  if (!text.trim() || isBreakText(text)) return paragraph;
  return { ...paragraph, styleId: 'TessaryDirectCentered', styleName: 'Tessary Direct Centered' };
}

/** The package converted with a style map: empty paragraphs kept, pictures inline. Resolves with the HTML. */
export async function mammothHTML(bytes, styleMap) {
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  const result = await mammoth.convertToHtml({ arrayBuffer: buffer }, {
    styleMap,
    ignoreEmptyParagraphs: false,
    transformDocument: mammoth.transforms.paragraph(wordCentered),
  });
  return result.value;
}
