// Importing a 150,000-word Word manuscript (60 chapters, 200 footnotes,
// scene breaks) in headless Chromium, in the real page: the time from the
// file's bytes to the new book shown, the longest stretch the page was busy
// without a break (what the author feels as a frozen window), and the peak
// memory of the browser. Cold is the first import in a fresh page, warm the
// median of later imports in the same page. The Word file is written by
// pandoc from the benchmark book's text.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { generateBook } from './generate-book.js';
import { peakRSS } from './peers.js';
import { openWritingScreen } from '../tests/browser/harness.js';

const WARM_RUNS = 3;
const NOTES = 200;
const AIM_MS = 5000;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const unescape = (s) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&amp;/g, '&');

// The benchmark book as Markdown: chapter headings, paragraphs, the first 200 notes, scene breaks.
function manuscript() {
  const book = generateBook({ pictures: 0 });
  const out = [`---\ntitle: ${book.title}\nauthor: ${book.author}\n---\n`];
  const notes = [];
  for (const el of book.elements) {
    if (el.type !== 'chapter') continue;
    out.push(`# ${el.title}\n`);
    for (const m of el.html.matchAll(/<p>([\s\S]*?)<\/p>|<hr>/g)) {
      if (m[0] === '<hr>') {
        out.push('\\* \\* \\*\n');
        continue;
      }
      out.push(unescape(m[1].replace(/<sup class="noteref" data-note="([^"]+)"><\/sup>/g, (all, id) => {
        if (notes.length >= NOTES) return '';
        notes.push(`[^${id}]: ${unescape(book.notes[id].html.replace(/<[^>]*>/g, ''))}`);
        return `[^${id}]`;
      })) + '\n');
    }
  }
  return `${out.join('\n')}\n${notes.join('\n\n')}\n`;
}

export function wordFile() {
  const dir = mkdtempSync(join(tmpdir(), 'tessary-import-bench-'));
  try {
    writeFileSync(join(dir, 'book.md'), manuscript());
    execFileSync('pandoc', [join(dir, 'book.md'), '-o', join(dir, 'book.docx')]);
    return readFileSync(join(dir, 'book.docx'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The browser's processes only.
const browserRSS = () => peakRSS(process.pid, (p) => p.comm.startsWith('chrom'));

// One import in the page: time to the book shown, the longest busy stretch, what came in.
function importIn(page) {
  return page.evaluate(async () => {
    const bytes = new Uint8Array(await (await fetch('/bench-manuscript.docx')).arrayBuffer());
    const { importIntoLibrary } = await import('/import/manuscript.js');
    const { state } = await import('/state.js');
    let longest = 0;
    const observer = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) longest = Math.max(longest, e.duration);
    });
    observer.observe({ type: 'longtask', buffered: false });
    const t0 = performance.now();
    await importIntoLibrary([{ name: 'The Long Benchmark.docx', bytes }], true);
    await new Promise((r) => requestAnimationFrame(() => r()));
    const ms = performance.now() - t0;
    await new Promise((r) => setTimeout(r, 50));
    observer.disconnect();
    document.querySelector('.import-review-shade')?.remove();
    const book = state.book;
    return {
      ms, longest,
      chapters: book.elements.filter((el) => el.type === 'chapter').length,
      notes: Object.keys(book.notes || {}).length,
    };
  });
}

export async function benchImport() {
  const bytes = wordFile();
  const lines = [`manuscript: ${(bytes.length / 1024).toFixed(0)} KB Word file from pandoc, 150,000 words, 60 chapters, ${NOTES} footnotes`];
  const session = await openWritingScreen();
  try {
    const { page } = session;
    await page.route('**/bench-manuscript.docx', (route) => route.fulfill({ body: bytes, contentType: 'application/octet-stream' }));
    const idle = browserRSS()();
    const stop = browserRSS();
    const cold = await importIn(page);
    const warm = [];
    for (let i = 0; i < WARM_RUNS; i++) warm.push(await importIn(page));
    const peak = stop();
    const warmMs = median(warm.map((w) => w.ms));
    const worst = Math.max(cold.ms, warmMs);
    lines.push(`book shown: cold ${(cold.ms / 1000).toFixed(2)} s, warm ${(warmMs / 1000).toFixed(2)} s (median of ${WARM_RUNS}); aim < ${AIM_MS / 1000} s: ${worst < AIM_MS ? 'met' : 'missed'}`);
    lines.push(`longest busy stretch: cold ${cold.longest.toFixed(0)} ms, warm ${median(warm.map((w) => w.longest)).toFixed(0)} ms`);
    lines.push(`came in: ${cold.chapters} chapters, ${cold.notes} notes`);
    lines.push(`peak memory (browser processes): ${(peak / 1024).toFixed(0)} MB over ${WARM_RUNS + 1} imports, ${(idle / 1024).toFixed(0)} MB before the first`);
    if (session.errors.length) lines.push(`page errors: ${session.errors.join(' | ')}`);
  } finally {
    await session.close();
  }
  return lines;
}
