// The XHTML pages of an ebook: the page template, the cover page and the
// pages that show one picture filling the screen.
import { text } from '../render/safe.js';
import { XML_DECLARATION } from './xml.js';

/**
 * An XHTML page: the XML declaration, the HTML document type, the root in
 * the XHTML namespace with the epub prefix bound and the language set, a
 * head with the charset, the escaped title, the stylesheet link (and
 * `head`, markup the caller made, when given), and the body.
 */
export function xhtml(title, body, language, head = '') {
  const lang = text(language || 'en');
  return `${XML_DECLARATION}\n<!DOCTYPE html>\n`
    + `<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" xml:lang="${lang}" lang="${lang}">\n`
    + `<head>\n<meta charset="utf-8"/>\n<title>${text(title)}</title>\n<link rel="stylesheet" type="text/css" href="css/book.css"/>\n${head}</head>\n`
    + `<body>\n${body}\n</body>\n</html>\n`;
}

/** The cover page's body: `section.cover` (epub:type "cover") around the cover picture. */
export function coverBody(src, alt) {
  return `<section epub:type="cover" class="cover"><img src="${text(src)}" alt="${text(alt)}" style="max-width:100%;height:auto"/></section>`;
}

/** The head style of a page whose one picture fills the screen. */
export function fullPageStyle(sectionClass) {
  return `<style type="text/css">html, body { height: 100%; margin: 0; padding: 0; } @page { margin: 0; } `
    + `section.${sectionClass} { height: 100%; margin: 0; padding: 0; }</style>\n`;
}

/**
 * A picture that fills the page, drawn as SVG so that every reader keeps
 * its proportions: `div` (full height) > `svg` with the picture's pixel
 * size as its view box > `image`.
 */
export function svgPicture(src, w, h, label) {
  return '<div style="height:100%; page-break-inside:avoid">'
    + `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" version="1.1" width="100%" height="100%" viewBox="0 0 ${w} ${h}" preserveAspectRatio="xMidYMid meet" role="img" aria-label="${text(label)}">`
    + `<image width="${w}" height="${h}" xlink:href="${text(src)}"/></svg></div>`;
}
