// Reading the whole generated book's text in headless Chromium: word counts
// (first pass and memoised) and a full toBlocks pass.
import { generateBook } from './generate-book.js';
import { openPage } from '../tests/browser/harness.js';

export async function benchMarkup({ runs = 5 } = {}) {
  const book = generateBook({ pictures: 0 });
  const texts = book.elements.map((el) => el.html);
  const { page, close } = await openPage();
  try {
    const result = await page.evaluate(async ({ texts, runs }) => {
      const { wordsOfHTML } = await import('/book/words.js');
      const { toBlocks } = await import('/book/markup.js');
      const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
      let t = performance.now();
      let words = 0;
      for (const html of texts) words += wordsOfHTML(html);
      const firstCount = performance.now() - t;
      const counts = [];
      const blocks = [];
      let blockCount = 0;
      for (let i = 0; i < runs; i++) {
        t = performance.now();
        for (const html of texts) wordsOfHTML(html);
        counts.push(performance.now() - t);
        t = performance.now();
        blockCount = 0;
        for (const html of texts) blockCount += toBlocks(html).length;
        blocks.push(performance.now() - t);
      }
      return { words, firstCount, count: median(counts), blocks: median(blocks), blockCount };
    }, { texts, runs });
    return [
      `book: ${result.words.toLocaleString('en')} words, ${result.blockCount.toLocaleString('en')} blocks`,
      `wordsOfHTML, first pass: ${result.firstCount.toFixed(0)} ms`,
      `wordsOfHTML, memoised: median ${result.count.toFixed(1)} ms (aim: under 50 ms)`,
      `toBlocks, full pass: median ${result.blocks.toFixed(0)} ms (aim: under 300 ms)`,
    ];
  } finally {
    await close();
  }
}
