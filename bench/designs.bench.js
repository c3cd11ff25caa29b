// The stylesheet generator and the design gallery in headless Chromium:
// building one design's stylesheet (each of the 36, scoped as a card and
// unscoped as in an EPUB), and drawing the whole gallery of 36 cards up to
// a finished layout.
import { openPage } from '../tests/browser/harness.js';

export async function benchDesigns({ runs = 7 } = {}) {
  const { page, close, errors } = await openPage();
  try {
    await page.setViewportSize({ width: 1400, height: 1000 });
    const result = await page.evaluate(async ({ runs }) => {
      const css = document.createElement('link');
      css.rel = 'stylesheet';
      css.href = '/index.css';
      await new Promise((resolve) => {
        css.onload = resolve;
        document.head.append(css);
      });
      const { setSeams } = await import('/book/seams.js');
      await import('/design/install.js');
      const { declareFontFaces } = await import('/fonts/catalogue.js');
      const { STYLES } = await import('/design/styles.js');
      const { applyMods } = await import('/design/mods.js');
      const { buildCSS } = await import('/design/stylesheet.js');
      const { renderGallery } = await import('/design/gallery.js');
      declareFontFaces();
      const book = { title: 'Tide', styleId: 'harbor', opts: {}, fonts: {}, styleMods: { harbor: { heading: 'noir', ornament: 'moon' } }, elements: [] };
      setSeams({ currentBook: () => book });
      const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
      const designs = STYLES.map((s) => applyMods(s, book.styleMods[s.id]));

      // One stylesheet: the first ever (nothing compiled yet), then every
      // design many times, scoped and not.
      let t0 = performance.now();
      let chars = buildCSS(designs[0], {}, '.dg-s-first').length;
      const firstSheet = performance.now() - t0;
      const perSheet = [];
      for (let r = 0; r < runs; r++) {
        for (const d of designs) {
          let t = performance.now();
          for (let i = 0; i < 20; i++) chars = buildCSS(d, { align: 'left' }, `.dg-s-${d.id}`).length;
          perSheet.push((performance.now() - t) / 20);
          t = performance.now();
          for (let i = 0; i < 20; i++) buildCSS(d, {}, '', 'kobo');
          perSheet.push((performance.now() - t) / 20);
        }
      }

      // The gallery: cards, stylesheets installed, styles and layout worked
      // out. The book's alignment changes between draws, so that every
      // card's stylesheet is new each time, as after a change to the book.
      const root = document.createElement('div');
      document.body.append(root);
      let n = 0;
      const draw = () => {
        book.opts.align = n++ % 2 ? 'left' : 'justify';
        const t = performance.now();
        renderGallery(root, { category: 'all' });
        root.querySelector('.dg-card:last-child').getBoundingClientRect();
        void document.body.offsetHeight;
        return performance.now() - t;
      };
      const first = draw();
      const times = [];
      for (let r = 0; r < runs; r++) times.push(draw());
      await document.fonts.ready;
      return {
        firstSheet,
        sheet: median(perSheet),
        slowSheet: [...perSheet].sort((a, b) => a - b)[Math.floor(perSheet.length * 0.99)],
        chars,
        first,
        gallery: median(times),
        cards: root.querySelectorAll('.dg-card').length,
        galleryCSS: document.getElementById('design-gallery-css').textContent.length,
      };
    }, { runs });
    if (errors.length) throw new Error(errors.join('\n'));
    return [
      `one stylesheet, the first built: ${result.firstSheet.toFixed(2)} ms`,
      `one stylesheet: median ${result.sheet.toFixed(2)} ms, 99th percentile ${result.slowSheet.toFixed(2)} ms, ${(result.chars / 1024).toFixed(1)} KB (aim: under 5 ms)`,
      `gallery of ${result.cards} cards, first draw: ${result.first.toFixed(0)} ms`,
      `gallery of ${result.cards} cards: median ${result.gallery.toFixed(0)} ms per draw, ${(result.galleryCSS / 1024).toFixed(0)} KB of card stylesheets (aim: under 500 ms)`,
    ];
  } finally {
    await close();
  }
}
