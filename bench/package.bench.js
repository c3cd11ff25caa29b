// Pack and unpack of the generated book: time and peak memory.
import { performance } from 'node:perf_hooks';
import { generateBook } from './generate-book.js';
import { packBook, unpackBook, clearPictureMemos } from '../web/book/package.js';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mb = (n) => (n / 1048576).toFixed(0) + ' MB';

export async function benchPackage({ runs = 5 } = {}) {
  const book = generateBook();
  const json = JSON.stringify(book);
  let peak = process.memoryUsage().rss;
  const sample = () => { peak = Math.max(peak, process.memoryUsage().rss); };
  const timer = setInterval(sample, 5);

  const pack = [];
  const packCold = [];
  const unpack = [];
  let bytes;
  for (let i = 0; i < runs; i++) {
    clearPictureMemos();
    let t = performance.now();
    bytes = await packBook(book);
    packCold.push(performance.now() - t);
    // The memo makes later saves skip hashing pictures, as in the page.
    t = performance.now();
    bytes = await packBook(book);
    pack.push(performance.now() - t);
    t = performance.now();
    const back = await unpackBook(bytes);
    unpack.push(performance.now() - t);
    if (JSON.stringify(back) !== json) throw new Error('the unpacked book differs');
    sample();
  }
  clearInterval(timer);
  return [
    `book: ${book.elements.length} elements, ${mb(json.length)} of JSON, package ${mb(bytes.length)}`,
    `pack (first save, pictures hashed): median ${median(packCold).toFixed(0)} ms`,
    `pack (later saves): median ${median(pack).toFixed(0)} ms (aim: under 300 ms)`,
    `unpack: median ${median(unpack).toFixed(0)} ms (aim: under 300 ms)`,
    `peak memory (RSS): ${mb(peak)}`,
  ];
}
