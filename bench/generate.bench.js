// Generate for the generated 150,000-word book in headless Chromium, in
// the real page: every store's EPUB and cover picture, the print PDF and
// the Word file in one run, as the Generate dialog runs them. Total time
// and peak memory (resident size of the browser's processes), cold (the
// first run in a fresh page; the median of three pages) and warm (run again
// in that page), beside pandoc making an EPUB and a DOCX of the same text,
// timed in turn with ours. The files go into BENCH_OUT when it is set.
import { mkdir, mkdtemp, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { generateBook, noisePNG } from './generate-book.js';
import { hasPandoc, markdownOf, peakRSS, run } from './peers.js';
import { openPage } from '../tests/browser/harness.js';

// Fresh pages, each timed cold and then warm.
const FRESH_PAGES = 3;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const mb = (kb) => `${(kb / 1024).toFixed(0)} MB`;

// A seeded random source for the cover picture.
function seeded(seed) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

// One Generate run of every store, print and Word in the page: its time,
// the time of each job, and the files when asked for.
function generateIn(page, keep) {
  return page.evaluate(async (keep) => {
    const { genJobs, runJobs, genPrefs } = await import('/ebook/generate.js');
    const { PLATFORM_ORDER } = await import('/book/types.js');
    const { state } = await import('/state.js');
    const prefs = genPrefs();
    const t0 = performance.now();
    const jobs = genJobs(PLATFORM_ORDER, true, true, 'The-Long-Benchmark', '', state.book, { prefs });
    const started = new Map();
    const took = {};
    await runJobs(jobs, {
      onChange: (j) => {
        if (j.state === 'work') started.set(j, performance.now());
        else took[j.file] = performance.now() - started.get(j);
      },
    });
    const ms = performance.now() - t0;
    const files = {};
    for (const j of jobs) {
      if (j.state !== 'done') continue;
      files[j.file] = { size: j.blob.size };
      if (keep) {
        const bytes = new Uint8Array(await j.blob.arrayBuffer());
        let s = '';
        for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        files[j.file].b64 = btoa(s);
      }
    }
    return { ms, took, files, failed: jobs.filter((j) => j.state !== 'done').map((j) => `${j.label}: ${j.error}`) };
  }, keep);
}

async function pandocPair(work, outDir) {
  const stop = peakRSS(process.pid, (p) => p.comm.startsWith('pandoc'));
  const t = performance.now();
  await run('pandoc', ['-f', 'markdown', '-t', 'epub3', '-o', join(outDir, 'bench-pandoc.epub'), 'book.md'], { cwd: work });
  const epub = performance.now() - t;
  await run('pandoc', ['-f', 'markdown', '-t', 'docx', '-o', join(outDir, 'bench-pandoc.docx'), 'book.md'], { cwd: work });
  const both = performance.now() - t;
  return { epub, docx: both - epub, both, peak: stop() };
}

/** The Generate benchmark: lines to print. */
export async function benchGenerate() {
  const book = generateBook();
  book.cover = `data:image/png;base64,${noisePNG(seeded(11), 1_500_000).toString('base64')}`;
  book.id = 'bbenchgen';
  book.platforms = [];
  const keep = Boolean(process.env.BENCH_OUT);
  const outDir = process.env.BENCH_OUT || (await mkdtemp(join(tmpdir(), 'tessary-bench-')));
  await mkdir(outDir, { recursive: true });
  const pandoc = await hasPandoc();
  let work = null;
  if (pandoc) {
    work = await mkdtemp(join(tmpdir(), 'tessary-pandoc-'));
    await writeFile(join(work, 'book.md'), await markdownOf(book, work));
  }
  const lines = [`book: ${book.elements.length} elements, ${Object.keys(book.notes).length} notes, a cover; 9 stores (EPUB and cover JPEG each), print PDF and Word`];
  const peers = [];
  const colds = [];
  const warmRuns = [];
  let baseline = 0;
  // Several fresh pages, each with a cold run and a warm one: a single cold
  // run is at the mercy of whatever else the machine (or the page's own
  // timers, such as a version falling due) does in those seconds.
  for (let k = 0; k < FRESH_PAGES; k++) {
    const session = await openPage({ path: '/index.html' });
    try {
      const { page, errors } = session;
      await page.setViewportSize({ width: 1400, height: 900 });
      await page.waitForSelector('[data-act="open"]');
      await page.evaluate(async (record) => {
        const { startDesk } = await import('/desk/boot.js');
        await startDesk();
        const { showBook } = await import('/desk/saving.js');
        await showBook(record, { selected: 3 });
        // What opening a book starts (the preview; a page count when one is
        // asked for) finishes before the run is timed, as it has when an
        // author reaches Generate. Opening a book lays out no print edition,
        // so the cold run's print job lays out text the page has not seen.
        const { pageCountPending } = await import('/print/page-count.js');
        await new Promise((resolve) => setTimeout(resolve, 1000));
        while (pageCountPending()) await new Promise((resolve) => setTimeout(resolve, 200));
        await new Promise((resolve) => setTimeout(resolve, 1000));
      }, book);
      const idle = peakRSS(process.pid);
      await new Promise((resolve) => setTimeout(resolve, 500));
      baseline = Math.max(baseline, idle());
      for (let i = 0; i < 2; i++) {
        const first = k === 0 && i === 0;
        if (pandoc) peers.push(await pandocPair(work, outDir));
        const stop = peakRSS(process.pid, (p) => !p.comm.startsWith('pandoc'));
        const result = await generateIn(page, keep && first);
        result.peak = stop();
        if (result.failed.length) throw new Error(`jobs failed: ${result.failed.join('; ')}`);
        (i === 0 ? colds : warmRuns).push(result);
        if (keep && first) {
          for (const [name, file] of Object.entries(result.files)) await writeFile(join(outDir, name), Buffer.from(file.b64, 'base64'));
        }
      }
      if (errors.length) throw new Error(errors.join('\n'));
    } finally {
      await session.close();
    }
  }
  // The run of median time stands for the cold runs.
  const cold = [...colds].sort((a, b) => a.ms - b.ms)[Math.floor(colds.length / 2)];
  const warm = median(warmRuns.map((r) => r.ms));
  const slow = Object.entries(cold.took).sort((a, b) => b[1] - a[1]).slice(0, 4).map(([f, ms]) => `${f} ${(ms / 1000).toFixed(1)} s`);
  const total = Object.values(cold.files).reduce((s, f) => s + f.size, 0);
  lines.push(`files: ${Object.keys(cold.files).length}, ${(total / 1048576).toFixed(1)} MB${keep ? ` in ${outDir}` : ''}`);
  lines.push(`ours, all stores + PDF + DOCX (cold: the first run in a fresh page once the book is shown, its print edition not yet laid out): cold median ${(cold.ms / 1000).toFixed(1)} s (${colds.map((r) => (r.ms / 1000).toFixed(1)).join(', ')}), warm median ${(warm / 1000).toFixed(1)} s`);
  lines.push(`slowest jobs cold: ${slow.join(', ')}`);
  const jobsWarm = Object.keys(cold.took).map((f) => `${f.replace('The-Long-Benchmark', '')} ${(cold.took[f] / 1000).toFixed(1)}/${(median(warmRuns.map((r) => r.took[f])) / 1000).toFixed(1)}`);
  lines.push(`each job, cold/warm s: ${jobsWarm.join(', ')}`);
  lines.push(`ours, Word file alone: cold ${(cold.took['The-Long-Benchmark.docx'] / 1000).toFixed(2)} s, warm ${(median(warmRuns.map((r) => r.took['The-Long-Benchmark.docx'])) / 1000).toFixed(2)} s`);
  lines.push(`ours, peak memory (browser processes, resident): cold ${mb(Math.max(...colds.map((r) => r.peak)))}, warm ${mb(Math.max(...warmRuns.map((r) => r.peak)))}; the page with the book shown, before the run: ${mb(baseline)}`);
  if (!pandoc) {
    lines.push('pandoc: not installed (make bench installs it), no comparison');
    return lines;
  }
  const both = median(peers.map((p) => p.both));
  lines.push(`pandoc, Markdown to EPUB 3 and to DOCX (same text, notes, pictures): EPUB median ${(median(peers.map((p) => p.epub)) / 1000).toFixed(1)} s, DOCX ${(median(peers.map((p) => p.docx)) / 1000).toFixed(1)} s, both ${(both / 1000).toFixed(1)} s; peak ${mb(Math.max(...peers.map((p) => p.peak)))}`);
  lines.push(`ratio cold: ours takes ${(cold.ms / both).toFixed(2)} times pandoc's two files (aim: below 1)`);
  lines.push(`ratio warm: ${(warm / both).toFixed(2)} times (the aim is judged on the cold ratio)`);
  return lines;
}
