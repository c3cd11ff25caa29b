// One paperback in a fresh process, for the benchmark: the generated book
// with the given seed is made and its fonts and patterns loaded, then the
// layout and the PDF are timed (CPU and wall clock) on text this process
// has never measured. Prints one line of JSON. Used by pdf.bench.js.
// Usage: node bench/pdf-fresh.js SEED [OUT.pdf]
import { writeFileSync } from 'node:fs';
import { generateBook } from './generate-book.js';

await import('../web/testing/dom.js');
const { printModel } = await import('../web/print/model.js');
const { prepare } = await import('../web/print/engine/engine.js');
const { layout } = await import('../web/print/engine/layout.js');
const { pdf } = await import('../web/print/engine/pdf.js');

const seed = Number(process.argv[2]) || 7;
const book = generateBook({ seed });
const model = printModel(book);
// Fonts and hyphenation patterns are loaded before the clock starts, as in
// a page whose fonts are ready; no word of the book has been measured.
await prepare(model);
const cpu = process.cpuUsage();
const t = performance.now();
const result = await layout(model);
const layoutCpu = process.cpuUsage(cpu);
const bytes = await pdf(model, result, { bleed: 0 });
const wall = performance.now() - t;
const used = process.cpuUsage(cpu);
if (process.argv[3]) writeFileSync(process.argv[3], bytes);
console.log(JSON.stringify({ cpuMs: (used.user + used.system) / 1000, layoutCpuMs: (layoutCpu.user + layoutCpu.system) / 1000, wallMs: wall, pages: result.pages.length, bytes: bytes.length }));
