// Building every store's EPUB of the generated 150,000-word book in
// headless Chromium, the way the page does it (pictures on the canvas, the
// pages laid out for the font analysis, fonts cut down by HarfBuzz), and,
// when pandoc is installed, pandoc turning the same text as Markdown into
// an EPUB. The files go into BENCH_OUT (a new temporary folder by default)
// so that readers can check them.
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { generateBook } from './generate-book.js';
import { openPage } from '../tests/browser/harness.js';
import { PLATFORM_ORDER } from '../web/book/types.js';

const EDITIONS = [...PLATFORM_ORDER.map((store) => [store, store, {}]), ['generic-epub2', 'generic', { genericFormat: 'epub2' }]];

function run(cmd, args, options = {}) {
  return new Promise((resolve, reject) => {
    execFile(cmd, args, { maxBuffer: 16 * 1024 * 1024, ...options }, (error, stdout) => (error ? reject(error) : resolve(stdout)));
  });
}

async function hasPandoc() {
  try {
    await run('pandoc', ['--version']);
    return true;
  } catch {
    return false;
  }
}

const unescape = (s) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&amp;/g, '&');

// The book as Markdown with the same text, notes, scene breaks and pictures.
async function markdownOf(book, dir) {
  const out = [`---\ntitle: ${book.title}\nauthor: ${book.author}\nlang: en\n---\n`];
  const notes = [];
  let pictures = 0;
  for (const el of book.elements) {
    if (el.type !== 'chapter') continue;
    out.push(`# ${el.title}\n`);
    for (const m of el.html.matchAll(/<p>([\s\S]*?)<\/p>|<hr>|<img src="data:image\/png;base64,([^"]+)" alt="([^"]*)">/g)) {
      if (m[0] === '<hr>') out.push('* * *\n');
      else if (m[2]) {
        const file = `img-${++pictures}.png`;
        await writeFile(join(dir, file), Buffer.from(m[2], 'base64'));
        out.push(`![${m[3]}](${file})\n`);
      } else {
        out.push(unescape(m[1].replace(/<sup class="noteref" data-note="([^"]+)"><\/sup>/g, (all, id) => {
          notes.push(`[^${id}]: ${unescape(book.notes[id].html.replace(/<[^>]*>/g, ''))}`);
          return `[^${id}]`;
        })) + '\n');
      }
    }
  }
  return `${out.join('\n')}\n${notes.join('\n\n')}\n`;
}

export async function benchEpub() {
  const book = generateBook();
  const outDir = process.env.BENCH_OUT || (await mkdtemp(join(tmpdir(), 'tessary-bench-')));
  await mkdir(outDir, { recursive: true });
  const { page, close, errors } = await openPage();
  const lines = [];
  const times = [];
  try {
    await page.evaluate(async (record) => {
      globalThis.benchBook = record;
      globalThis.benchBuild = (await import('/ebook/epub.js')).buildEpub;
    }, book);
    for (const [name, store, prefs] of EDITIONS) {
      const result = await page.evaluate(async ({ store, prefs }) => {
        const t = performance.now();
        const blob = await globalThis.benchBuild(globalThis.benchBook, store, { prefs, save: () => {} });
        const ms = performance.now() - t;
        const bytes = new Uint8Array(await blob.arrayBuffer());
        let s = '';
        for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return { ms, b64: btoa(s) };
      }, { store, prefs });
      const file = join(outDir, `bench-${name}.epub`);
      const bytes = Buffer.from(result.b64, 'base64');
      await writeFile(file, bytes);
      times.push(result.ms);
      lines.push(`${name}: ${result.ms.toFixed(0)} ms, ${(bytes.length / 1048576).toFixed(1)} MB`);
    }
    if (errors.length) throw new Error(errors.join('\n'));
  } finally {
    await close();
  }
  const warm = times.slice(1);
  const median = [...warm].sort((a, b) => a - b)[Math.floor(warm.length / 2)];
  lines.unshift(`book: ${book.elements.length} elements, ${Object.keys(book.notes).length} notes; files in ${outDir}`);
  lines.push(`EPUB per store, fonts subset: first ${times[0].toFixed(0)} ms (loads the fonts and the subsetter), then median ${median.toFixed(0)} ms`);
  if (!(await hasPandoc())) {
    lines.push('pandoc: not installed, no comparison');
    return lines;
  }
  const work = await mkdtemp(join(tmpdir(), 'tessary-pandoc-'));
  await writeFile(join(work, 'book.md'), await markdownOf(book, work));
  const pandocTimes = [];
  for (let i = 0; i < 3; i++) {
    const t = performance.now();
    await run('pandoc', ['-f', 'markdown', '-t', 'epub3', '-o', join(outDir, 'bench-pandoc.epub'), 'book.md'], { cwd: work });
    pandocTimes.push(performance.now() - t);
  }
  const pandoc = [...pandocTimes].sort((a, b) => a - b)[1];
  lines.push(`pandoc (Markdown to EPUB 3, same text and pictures): median ${pandoc.toFixed(0)} ms`);
  lines.push(`ratio: pandoc takes ${(pandoc / median).toFixed(1)} times as long as one store's EPUB (aim: at least 3)`);
  return lines;
}
