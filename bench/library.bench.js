// The library screen in headless Chromium with 1,000 books (titles and
// authors from the benchmark vocabulary, a cover thumbnail each): the first
// draw of the screen in a fresh page, later draws, and a search keystroke.
import { openPage } from '../tests/browser/harness.js';
import { benchVocabulary } from './generate-book.js';

function entries(n = 1000) {
  const words = benchVocabulary().filter((w) => w.length > 3);
  let seed = 11;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const pick = () => words[Math.floor(next() ** 2 * words.length)];
  const cap = (w) => w[0].toUpperCase() + w.slice(1);
  const authors = Array.from({ length: 40 }, () => `${cap(pick())} ${cap(pick())}`);
  const series = Array.from({ length: 120 }, () => `The ${cap(pick())} ${cap(pick())}`);
  return Array.from({ length: n }, (_, i) => ({
    id: `bench${i}`, title: `${cap(pick())} ${pick()} ${pick()}`, author: authors[i % 40],
    language: i % 9 === 0 ? 'de' : 'en', seriesName: i % 3 ? series[i % 120] : '', seriesNumber: i % 3 ? String(1 + (i % 8)) : '',
    editionLabel: i % 13 === 0 ? 'Paperback' : '', savedAt: 1_700_000_000_000 + i * 3_600_000, words: 20_000 + i * 37,
    storeIds: {}, scanned: 1, detailsRead: 1,
  }));
}

export async function benchLibrary({ runs = 7 } = {}) {
  const { page, close, errors } = await openPage({ path: '/index.html' });
  try {
    await page.setViewportSize({ width: 1400, height: 900 });
    await page.waitForSelector('#app > *');
    const result = await page.evaluate(async ({ list, runs }) => {
      const { idbPut } = await import('/book/store.js');
      const { loadIndex } = await import('/library/index.js');
      // Thumbnails as the library makes them: a JPEG 240 pixels wide.
      const canvas = document.createElement('canvas');
      canvas.width = 240;
      canvas.height = 360;
      const g = canvas.getContext('2d');
      for (let i = 0; i < list.length; i++) {
        g.fillStyle = `hsl(${(i * 47) % 360} 45% 40%)`;
        g.fillRect(0, 0, 240, 360);
        g.fillStyle = '#fff';
        g.font = '28px serif';
        g.fillText(list[i].title.slice(0, 14), 16, 200);
        list[i].thumb = canvas.toDataURL('image/jpeg', 0.8);
      }
      await idbPut('meta', list, 'index');
      await loadIndex();
      const { openHome, closeHome, renderHome } = await import('/library/home.js');
      const settle = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
      closeHome();
      let t = performance.now();
      openHome();
      void document.body.offsetHeight;
      const first = performance.now() - t;
      await settle();
      const draws = [];
      for (let r = 0; r < runs; r++) {
        t = performance.now();
        renderHome();
        void document.body.offsetHeight;
        draws.push(performance.now() - t);
        await settle();
      }
      const keys = [];
      const field = () => document.querySelector('#library .lib-search');
      for (const text of ['t', 'th', 'the', 'th', 't', '']) {
        t = performance.now();
        field().value = text;
        field().dispatchEvent(new Event('input'));
        void document.body.offsetHeight;
        keys.push(performance.now() - t);
        await settle();
      }
      return { first, draw: median(draws), firstKey: keys[0], key: median(keys), tiles: document.querySelectorAll('#library .lib-tile').length };
    }, { list: entries(), runs });
    if (errors.length) throw new Error(errors.join('\n'));
    return [
      `library of 1,000 books (${result.tiles} tiles drawn at once, the rest just after): first draw in a fresh page ${result.first.toFixed(0)} ms, later draws median ${result.draw.toFixed(0)} ms (aim: first draw under 500 ms)`,
      `a search keystroke: first ${result.firstKey.toFixed(0)} ms, median ${result.key.toFixed(0)} ms (aim: under 50 ms)`,
    ];
  } finally {
    await close();
  }
}
