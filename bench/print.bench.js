// Measuring and breaking into lines every paragraph of the generated book
// in node, with the real print fonts and hyphenation patterns: the first
// pass (cold width caches) and warm passes, with the memory used. The
// print model is made before the clock starts.
import { generateBook } from './generate-book.js';
import { prepare } from '../web/print/engine/engine.js';
import { runsFromHTML } from '../web/print/engine/runs.js';
import { words } from '../web/print/engine/words.js';
import { breakLines } from '../web/print/engine/lines.js';

export async function benchPrint({ runs = 7 } = {}) {
  // The print model reads the book's markup with a document; only this bench needs one in node.
  await import('../web/testing/dom.js');
  const { printModel } = await import('../web/print/model.js');
  const book = generateBook();
  const model = printModel(book);
  const t0 = performance.now();
  const E = await prepare(model);
  const loading = performance.now() - t0;
  const paragraphs = model.elements.flatMap((el) => (el.blocks || []).filter((b) => b.type === 'p' || b.type === 'notepara'));
  const indent = model.style.indentSize * E.size;
  let peak = process.memoryUsage().rss;
  const pass = () => {
    let lines = 0;
    let hyphens = 0;
    for (const b of paragraphs) {
      E.hyphOn = true;
      const set = breakLines(E, words(E, runsFromHTML(b.html), 'body', E.size), { firstIndent: b.role ? 0 : indent, align: model.style.align });
      lines += set.length;
      for (const l of set) if (l.hyphen) hyphens++;
    }
    peak = Math.max(peak, process.memoryUsage().rss);
    return { lines, hyphens };
  };
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  let t = performance.now();
  const { lines, hyphens } = pass();
  const first = performance.now() - t;
  const warm = [];
  for (let i = 0; i < runs; i++) {
    t = performance.now();
    pass();
    warm.push(performance.now() - t);
  }
  const wordCount = paragraphs.reduce((n, b) => n + b.html.split(/\s+/).length, 0);
  return [
    `book: ${paragraphs.length} paragraphs, about ${wordCount} words, ${model.fonts.body} ${model.fontSize} pt on ${model.trim.label}`,
    `fonts and patterns loaded: ${loading.toFixed(0)} ms`,
    `measure and break, first pass: ${first.toFixed(0)} ms (${lines} lines, ${hyphens} hyphenated)`,
    `measure and break, warm: median ${median(warm).toFixed(0)} ms per pass (aim: under 700 ms)`,
    `peak memory: ${(peak / 1048576).toFixed(0)} MB resident`,
  ];
}

if (import.meta.url === `file://${process.argv[1]}`) {
  for (const line of await benchPrint()) console.log(line);
}
