// Rendering the whole generated book to HTML in headless Chromium: the
// preview's sections and the EPUB writer's pages, each a full pass with a
// new render context (numbering and note index included). Texts are read
// into blocks once and kept; one figure reads every text afresh, as after
// changes all through the book.
import { generateBook } from './generate-book.js';
import { openPage } from '../tests/browser/harness.js';

export async function benchRender({ runs = 7 } = {}) {
  const book = generateBook();
  const { page, close, errors } = await openPage();
  try {
    const result = await page.evaluate(async ({ book, runs }) => {
      const { renderContext } = await import('/render/context.js');
      const { bookParts, forgetRendered } = await import('/ebook/preview-parts.js');
      const { elementHTML } = await import('/render/element.js');
      const { resolveLinks } = await import('/render/links.js');
      const { inEdition } = await import('/render/pages.js');
      const { DEFAULT_STYLE } = await import('/render/style-seam.js');
      // The EPUB writer's page bodies: each element the edition shows, its links resolved for the store.
      const renderElements = (ctx, href) => {
        ctx.listRun = 0;
        return (ctx.book.elements || []).flatMap((el, i) => (inEdition(ctx, i) ? [resolveLinks(elementHTML(el, i, ctx.numbers[i], ctx, href), ctx.platform, href, ctx.book)] : []));
      };
      // A whole pass: what the preview kept from the pass before is forgotten first.
      const previewParts = (b) => {
        forgetRendered();
        return bookParts(b, { style: DEFAULT_STYLE, platform: 'kindle', ornament: 'data:image/svg+xml;utf8,x' });
      };
      const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
      const names = new Map();
      const img = (src) => {
        if (!names.has(src)) names.set(src, `images/img-${names.size + 1}.png`);
        return names.get(src);
      };
      const href = (el) => `${el.id}.xhtml`;
      const preview = () => previewParts(book);
      const epub = () => renderElements(renderContext({ book, platform: 'kobo', img, ornament: 'images/ornament.svg', picturePagesApart: true }), href);
      let t = performance.now();
      const parts = preview();
      const first = performance.now() - t;
      const previewTimes = [];
      const epubTimes = [];
      let chars = 0;
      for (let i = 0; i < runs; i++) {
        t = performance.now();
        chars = preview().reduce((n, p) => n + p.html.length, 0);
        previewTimes.push(performance.now() - t);
        t = performance.now();
        epub();
        epubTimes.push(performance.now() - t);
      }
      // Every text changed (a comment added, which reads as nothing), so none is kept.
      // Texts arrive in one piece, as from a file or the editor: the joined
      // strings are made flat before the clock starts.
      const fresh = [];
      for (let i = 0; i < runs; i++) {
        const changed = { ...book, elements: book.elements.map((el) => ({ ...el, html: `${el.html}<!--${i}-->` })) };
        for (const el of changed.elements) el.html.charCodeAt(el.html.length >> 1);
        t = performance.now();
        previewParts(changed);
        fresh.push(performance.now() - t);
      }
      return { parts: parts.length, chars, first, preview: median(previewTimes), epub: median(epubTimes), fresh: median(fresh) };
    }, { book, runs });
    if (errors.length) throw new Error(errors.join('\n'));
    return [
      `book: ${book.elements.length} elements, ${Object.keys(book.notes).length} notes, ${result.parts} preview sections, ${(result.chars / 1048576).toFixed(1)} MB of HTML`,
      `preview sections, first pass: ${result.first.toFixed(0)} ms`,
      `preview sections: median ${result.preview.toFixed(0)} ms per pass (aim: under 250 ms)`,
      `preview sections, every text read afresh: median ${result.fresh.toFixed(0)} ms per pass (aim: under 250 ms)`,
      `EPUB pages (pictures as files): median ${result.epub.toFixed(0)} ms per pass (aim: under 250 ms)`,
    ];
  } finally {
    await close();
  }
}
