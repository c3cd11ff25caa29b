// QR codes in book text: a typed address made usable, the picture, the
// figure the editor inserts, and the print-only blocks of a paragraph whose
// links ask for their address or a code in print.
import qrcode from '../vendor/qrcode-generator.js';
import { esc } from './text.js';
import { escText, fragmentRoot, inlineHTML } from './inline.js';
import { bilevelPNG, dataURL } from './png.js';

/** Pixels per module, and modules of white border on every side. */
export const QR_MODULE_PX = 12;
export const QR_QUIET = 4;

/** What the editor says while it adds a QR code. */
export const QR_ASK_ADDRESS = 'The web address for the QR code (for example https://example.com/newsletter)';
export const QR_ASK_CAPTION = 'A line under the code, for example “Scan for a free story”. Leave it empty for none.';
export const QR_ADDED = 'QR code added. The paperback prints it with the address under it; the ebook shows a link.';

const WEB = /^https?:\/\//i;

/** True for an "http" or "https" address. */
export function isWebAddress(text) {
  return typeof text === 'string' && /^https?:\/\/\S+$/i.test(text);
}

/**
 * The address the author typed for a QR code: "https://" is put in front of
 * something that looks like a domain; the empty string when the text is no
 * web address.
 */
export function qrURL(text) {
  let t = String(text ?? '').trim();
  if (!WEB.test(t) && /\S\.\S/.test(t)) t = `https://${t}`;
  return /^https?:\/\/(?=\S*\.)\S+$/i.test(t) ? t : '';
}

/** The address as print shows it: no scheme, no "www.", no trailing slash. */
export function qrShort(url) {
  return String(url ?? '').replace(WEB, '').replace(/^www\./i, '').replace(/\/$/, '');
}

const pictures = new Map();

/**
 * The QR code of an address as a PNG data URL: error correction "M", the
 * address as UTF-8 bytes, 12 pixels per module and a quiet zone of four
 * modules. Cached per address for as long as the page runs.
 */
export function qrPNG(url) {
  const address = String(url ?? '');
  const known = pictures.get(address);
  if (known) return known;
  const qr = qrcode(0, 'M');
  // The generator reads its byte conversion from a shared setting; use UTF-8
  // for this code only.
  const before = qrcode.stringToBytes;
  qrcode.stringToBytes = qrcode.stringToBytesFuncs['UTF-8'];
  try {
    qr.addData(address, 'Byte');
  } finally {
    qrcode.stringToBytes = before;
  }
  qr.make();
  const modules = qr.getModuleCount();
  const size = (modules + 2 * QR_QUIET) * QR_MODULE_PX;
  const png = bilevelPNG(size, size, (x, y) => {
    const col = Math.floor(x / QR_MODULE_PX) - QR_QUIET;
    const row = Math.floor(y / QR_MODULE_PX) - QR_QUIET;
    return row >= 0 && col >= 0 && row < modules && col < modules && qr.isDark(row, col);
  });
  const src = dataURL(png, 'image/png');
  pictures.set(address, src);
  return src;
}

/**
 * The figure the editor inserts for a QR code: a small picture of the code,
 * the address in `data-qr`, and an editable caption when one was given.
 * Empty for anything but a web address.
 */
export function qrFigureHTML(url, caption) {
  if (!isWebAddress(url)) return '';
  const alt = `QR code: ${qrShort(url)}`;
  const text = String(caption ?? '').trim();
  return `<figure class="image qr" contenteditable="false" data-qr="${esc(url)}" data-size="1" data-kind="qr">`
    + `<img src="${qrPNG(url)}" alt="${esc(alt)}"/>`
    + (text ? `<figcaption contenteditable="true">${escText(text)}</figcaption>` : '')
    + '</figure>';
}

/** An image block of the QR code a link asks to print after its paragraph. */
function qrBlock(url, linkText) {
  const short = qrShort(url);
  const block = {
    type: 'image', src: qrPNG(url), alt: `QR code: ${short}`, kind: 'qr', size: 1,
    flow: '', page: false, include: 'print', qr: url, linkQr: true,
  };
  if (linkText && linkText !== short) block.caption = escText(linkText);
  return block;
}

/**
 * Adds what print shows for a paragraph's links marked `data-print`: an
 * "address" link gets its short address after it (kept as the paragraph
 * block's `printHtml`; the block is the last of `blocks` when it holds this
 * markup), a "qr" link a print-only QR picture after the paragraph. Returns
 * `blocks`.
 */
export function qrAfterParagraph(html, blocks) {
  if (!String(html ?? '').includes('data-print')) return blocks;
  const root = fragmentRoot(html);
  const links = [...root.querySelectorAll('a[data-print]')].filter((a) => isWebAddress((a.getAttribute('href') || '').trim()));
  if (!links.length) return blocks;
  let changed = false;
  const after = [];
  for (const a of links) {
    const url = a.getAttribute('href').trim();
    const short = qrShort(url);
    if (a.getAttribute('data-print') === 'address') {
      if (!a.textContent.includes(short)) {
        a.after(root.ownerDocument.createTextNode(` (${short})`));
        changed = true;
      }
    } else if (a.getAttribute('data-print') === 'qr') {
      after.push(qrBlock(url, a.textContent.trim()));
    }
  }
  const last = blocks[blocks.length - 1];
  if (changed && last && last.type === 'p' && last.html === html) last.printHtml = inlineHTML(root).trim();
  blocks.push(...after);
  return blocks;
}
