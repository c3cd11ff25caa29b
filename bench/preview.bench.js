// The ebook preview on the generated 150,000-word book in headless Chromium:
// from asking for the preview to the first page drawn (on a fresh page, so
// nothing is cached), switching devices, and turning pages: at a reader's
// pace (the parts are laid out around the page read between turns, so a
// turn only shifts the pages), and as fast as turns can be made, where one
// turn in a few lays out the next three chapters itself.
import { generateBook } from './generate-book.js';
import { openPage } from '../tests/browser/harness.js';

export async function benchPreview({ turns = 400, paced = 80 } = {}) {
  const book = generateBook();
  const { page, close, errors } = await openPage();
  try {
    await page.setViewportSize({ width: 1200, height: 900 });
    const result = await page.evaluate(async ({ book, turns, paced }) => {
      const { setSeams } = await import('/book/seams.js');
      await import('/design/install.js');
      const pv = await import('/ebook/preview.js');
      const { loadHyphenator } = await import('/print/engine/hyphenate.js');
      const { declareFontFaces } = await import('/fonts/catalogue.js');
      // As at start-up: the font faces are declared and the patterns can load.
      declareFontFaces();
      await loadHyphenator('en');
      const chapter = book.elements.findIndex((el) => el.type === 'chapter');
      setSeams({ currentBook: () => book, selectedIndex: () => chapter, persist: () => {} });
      const host = document.createElement('div');
      host.id = 'previewBody';
      host.style.cssText = 'position:absolute;left:0;top:0;width:440px;height:860px';
      document.body.append(host);
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
      const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
      const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];

      let t = performance.now();
      pv.attachPreview(host);
      pv.renderPreview(true);
      const first = (await frame()) - t;
      await document.fonts.ready;
      await new Promise((r) => setTimeout(r, 300));

      const switches = [];
      for (const id of ['iphone', 'kindle-ereader', 'ipad', 'kobo', 'kindle-fire']) {
        t = performance.now();
        pv.showDevice(id);
        switches.push((await frame()) - t);
      }

      // Turning: each turn is timed to a finished layout of the pane.
      const shadow = pv.previewRoot();
      const root = shadow.querySelector('#pvBook');
      const turn = () => {
        const t0 = performance.now();
        pv.turnPage(1);
        root.getBoundingClientRect();
        shadow.querySelector('.pv-line').getBoundingClientRect();
        return performance.now() - t0;
      };
      const read = [];
      for (let i = 0; i < paced; i++) {
        read.push(turn());
        await new Promise((r) => setTimeout(r, 250));
      }
      const times = [];
      for (let i = 0; i < turns; i++) times.push(turn());
      const s = pv.previewState();
      const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
      return {
        first, switches, count: s.count, reached: s.current,
        read: { median: median(read), mean: mean(read), max: Math.max(...read), p95: pct(read, 0.95) },
        median: median(times), p95: pct(times, 0.95), max: Math.max(...times), mean: mean(times),
        mounts: times.filter((x) => x > 16).length,
      };
    }, { book, turns, paced });
    if (errors.length) throw new Error(errors.join('\n'));
    return [
      `first page drawn, fresh page: ${result.first.toFixed(0)} ms (aim: under 300 ms)`,
      `device switch to the page drawn: median ${median(result.switches).toFixed(0)} ms`,
      `page turn at a reader's pace (${paced} turns, 250 ms apart): median ${result.read.median.toFixed(2)} ms, mean ${result.read.mean.toFixed(1)} ms, slowest ${result.read.max.toFixed(1)} ms (aim: under 16 ms)`,
      `page turn, ${turns} back to back: median ${result.median.toFixed(2)} ms, mean ${result.mean.toFixed(1)} ms, 95th percentile ${result.p95.toFixed(1)} ms`,
      `turns back to back that lay out the next chapters themselves: ${result.mounts} of ${turns}, slowest ${result.max.toFixed(0)} ms`,
      `book: ${result.count} pages on the Kindle Fire (estimated beyond the pages visited), ${result.reached + 1} reached`,
    ];
  } finally {
    await close();
  }
}

function median(xs) {
  return [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
}
