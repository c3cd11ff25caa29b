// Building every edition's EPUB of the generated 150,000-word book in
// headless Chromium, the way the page does it (pictures on the canvas, the
// pages laid out for the font analysis, fonts cut down by HarfBuzz), cold
// (the first build in a fresh page) and warm (built again in that page),
// against pandoc turning the same text as Markdown into an EPUB, run in
// turn with ours. The files go into BENCH_OUT (a new temporary folder by
// default) so that readers can check them.
import { mkdir, mkdtemp, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { generateBook } from './generate-book.js';
import { hasPandoc, markdownOf, run } from './peers.js';
import { openPage } from '../tests/browser/harness.js';
import { EBOOK_EDITIONS } from '../web/ebook/fixture-epub.js';

const WARM_RUNS = 2;
const AIM = 5;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

// One build of a store's EPUB in the page: its time, and its bytes when asked for.
function buildIn(page, store, prefs, keep) {
  return page.evaluate(async ({ store, prefs, keep }) => {
    const t = performance.now();
    const blob = await globalThis.benchBuild(globalThis.benchBook, store, { prefs, save: () => {} });
    const ms = performance.now() - t;
    if (!keep) return { ms, size: blob.size };
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { ms, size: blob.size, b64: btoa(s) };
  }, { store, prefs, keep });
}

/**
 * Every edition's EPUB of the generated book, each first built in a fresh
 * page (nothing memoised from another store: that is what an author waits
 * for) and then again in the same page, with pandoc run after each store,
 * so both meet the machine in the same state.
 */
export async function benchEpub() {
  const book = generateBook();
  const outDir = process.env.BENCH_OUT || (await mkdtemp(join(tmpdir(), 'tessary-bench-')));
  await mkdir(outDir, { recursive: true });
  const pandoc = await hasPandoc();
  let work = null;
  if (pandoc) {
    work = await mkdtemp(join(tmpdir(), 'tessary-pandoc-'));
    await writeFile(join(work, 'book.md'), await markdownOf(book, work));
  }
  const lines = [`book: ${book.elements.length} elements, ${Object.keys(book.notes).length} notes; files in ${outDir}`];
  const cold = [];
  const warm = [];
  const peer = [];
  for (const [name, store, prefs] of EBOOK_EDITIONS) {
    const { page, close, errors } = await openPage();
    let first;
    const again = [];
    try {
      // The page has the writer loaded before an export, as the program does.
      await page.evaluate(async (record) => {
        globalThis.benchBook = record;
        globalThis.benchBuild = (await import('/ebook/epub.js')).buildEpub;
      }, book);
      first = await buildIn(page, store, prefs, true);
      for (let i = 0; i < WARM_RUNS; i++) again.push((await buildIn(page, store, prefs, false)).ms);
      if (errors.length) throw new Error(errors.join('\n'));
    } finally {
      await close();
    }
    await writeFile(join(outDir, `bench-${name}.epub`), Buffer.from(first.b64, 'base64'));
    cold.push(first.ms);
    warm.push(...again);
    let line = `${name}: cold ${first.ms.toFixed(0)} ms, warm ${median(again).toFixed(0)} ms, ${(first.size / 1048576).toFixed(1)} MB`;
    if (pandoc) {
      const t = performance.now();
      await run('pandoc', ['-f', 'markdown', '-t', 'epub3', '-o', join(outDir, 'bench-pandoc.epub'), 'book.md'], { cwd: work });
      peer.push(performance.now() - t);
      line += `; pandoc ${peer[peer.length - 1].toFixed(0)} ms`;
    }
    lines.push(line);
  }
  const coldMedian = median(cold);
  const warmMedian = median(warm);
  lines.push(`EPUB per store, fonts subset: cold median ${coldMedian.toFixed(0)} ms (slowest ${Math.max(...cold).toFixed(0)} ms), warm median ${warmMedian.toFixed(0)} ms`);
  if (!pandoc) {
    lines.push('pandoc: not installed (make bench installs it), no comparison');
    return lines;
  }
  const pandocMedian = median(peer);
  lines.push(`pandoc (Markdown to EPUB 3, same text, notes and pictures): median ${pandocMedian.toFixed(0)} ms`);
  lines.push(`ratio cold: pandoc takes ${(pandocMedian / coldMedian).toFixed(1)} times as long as one store's first EPUB in a fresh page (aim: at least ${AIM})`);
  lines.push(`ratio warm: ${(pandocMedian / warmMedian).toFixed(1)} times (the aim is judged on the cold ratio)`);
  return lines;
}
