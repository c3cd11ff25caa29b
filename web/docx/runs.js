// Inline book markup to Word runs: formatting, links, pictures, note
// references, tracked changes and comment ranges. `w` is the writer's
// state for one document (see writer.js).
import { fragmentRoot } from '../book/inline.js';
import { storeURL } from '../render/stores.js';
import { xmlEsc } from './xml.js';

/** An empty format: the run properties in force while walking. */
export const PLAIN = Object.freeze({ style: '', bold: false, italic: false, strike: false, underline: false, vert: '' });

/** Run properties in the order Word expects: style, bold, italic, strike, underline, vertical alignment. */
export function rPr(f) {
  let out = '';
  if (f.style) out += `<w:rStyle w:val="${f.style}"/>`;
  if (f.bold) out += '<w:b/><w:bCs/>';
  if (f.italic) out += '<w:i/><w:iCs/>';
  if (f.strike) out += '<w:strike/>';
  if (f.underline) out += '<w:u w:val="single"/>';
  if (f.vert) out += `<w:vertAlign w:val="${f.vert}"/>`;
  return out ? `<w:rPr>${out}</w:rPr>` : '';
}

const CLASS_STYLES = { smallcaps: 'TessarySmallCaps', mono: 'TessaryMonospace', sans: 'TessarySansSerif' };

function formatOf(el, f) {
  const tag = el.localName;
  const cls = el.classList;
  const next = { ...f };
  if (tag === 'em' || tag === 'i') next.italic = !f.italic;
  if (tag === 'strong' || tag === 'b') next.bold = true;
  if (tag === 'u' || cls.contains('underline')) next.underline = true;
  if (tag === 's' || tag === 'strike' || (tag === 'del' && !cls.contains('tc')) || cls.contains('strike')) next.strike = true;
  if (tag === 'sup') next.vert = 'superscript';
  if (tag === 'sub') next.vert = 'subscript';
  for (const [name, style] of Object.entries(CLASS_STYLES)) if (cls.contains(name) && !f.link) next.style = style;
  return next;
}

// The web address a link stands for, or '' when it has none Word can open.
function linkAddress(el, book) {
  let href = '';
  if (el.classList.contains('store-link')) {
    let ids = {};
    try {
      ids = JSON.parse(el.getAttribute('data-ids') || '{}') || {};
    } catch {
      ids = {};
    }
    href = storeURL('kindle', ids.kindle, book) || '';
  } else {
    href = (el.getAttribute('href') || '').trim();
  }
  return /^https?:\/\//i.test(href) ? href : '';
}

function textRun(text, f, w) {
  if (!text) return '';
  const tag = f.deleted ? 'w:delText' : 'w:t';
  return `<w:r>${rPr(f)}<${tag} xml:space="preserve">${xmlEsc(text)}</${tag}></w:r>`;
}

/**
 * The runs of a fragment of inline markup. `f` is the format in force
 * (`PLAIN` plus `link`, `deleted`, `inNote`, `maxWidth`).
 */
export function runsOfHTML(html, w, f = PLAIN) {
  return childRuns(fragmentRoot(html), w, f);
}

function childRuns(node, w, f) {
  let out = '';
  for (const child of node.childNodes) out += nodeRuns(child, w, f);
  return out;
}

function nodeRuns(node, w, f) {
  if (node.nodeType === 3) return textRun(node.data.replace(/[ \t\n\r\f]+/g, ' '), f, w);
  if (node.nodeType !== 1) return '';
  const el = node;
  const tag = el.localName;
  const cls = el.classList;
  if (tag === 'br') return `<w:r>${rPr(f)}<w:br/></w:r>`;
  if (tag === 'img') return w.picture(el.getAttribute('src'), el.getAttribute('alt') || '', f.maxWidth || 1.2, f);
  if (tag === 'sup' && cls.contains('noteref')) return f.inNote ? '' : w.noteReference(el.getAttribute('data-note'));
  if ((tag === 'ins' || tag === 'del') && cls.contains('tc')) {
    if (!w.review) return tag === 'ins' ? childRuns(el, w, f) : '';
    if (f.change) return childRuns(el, w, f);
    const inner = childRuns(el, w, { ...f, change: true, deleted: tag === 'del' });
    return inner ? w.change(tag, el.getAttribute('data-at'), inner) : '';
  }
  if (tag === 'span' && cls.contains('cmt')) {
    const id = el.getAttribute('data-cmt');
    if (!w.review || f.inNote) return childRuns(el, w, f);
    return w.commentSpan(id, () => childRuns(el, w, f));
  }
  if (tag === 'a') {
    const inner = { ...formatOf(el, f) };
    const href = f.link ? '' : linkAddress(el, w.book);
    if (!href) return childRuns(el, w, inner);
    inner.link = true;
    inner.style = 'Hyperlink';
    const runs = childRuns(el, w, inner);
    // Inside a tracked change Word takes runs only: the link keeps its look.
    if (f.change || !runs) return runs;
    return `<w:hyperlink r:id="${w.hyperlink(href)}" w:history="1">${runs}</w:hyperlink>`;
  }
  return childRuns(el, w, formatOf(el, f));
}
