// The paperback of the generated 150,000-word book: layout and PDF writing
// in a fresh process (fonts loaded, no word measured yet) timed in CPU
// alternately with one pdflatex pass over the same text and pictures (made
// by pandoc, 5 × 8 in pages), the spacing and page depth of both PDFs as
// poppler reads them, a warm layout of a book the engine has not laid out,
// and a re-layout after a one-word change. The PDF is written into the
// folder named by BENCH_OUT when it is set.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { generateBook } from './generate-book.js';

const has = (tool) => {
  try {
    execFileSync('sh', ['-c', `command -v ${tool}`], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
};

// The book's text as Markdown: chapters, paragraphs, footnotes, scene
// breaks and pictures (written as files into `dir`, which LaTeX reads).
function markdownOf(book, dir) {
  const notes = [];
  const files = new Map();
  const plain = (html) => html.replace(/<sup class="noteref" data-note="([^"]+)"><\/sup>/g, (m, id) => {
    notes.push(id);
    return `[^${id}]`;
  }).replace(/<[^>]+>/g, '');
  const picture = (src) => {
    if (!files.has(src)) {
      const name = `picture${files.size + 1}.png`;
      writeFileSync(join(dir, name), Buffer.from(src.slice(src.indexOf(',') + 1), 'base64'));
      files.set(src, name);
    }
    return `![](${files.get(src)}){width=100%}`;
  };
  const out = [];
  for (const el of book.elements) {
    if (el.type !== 'chapter') continue;
    out.push(`# ${el.title}`, '');
    for (const m of el.html.matchAll(/<p>(.*?)<\/p>|<hr>|<img src="([^"]+)"/g)) {
      if (m[2]) out.push(picture(m[2]), '');
      else out.push(m[1] === undefined ? '* * *' : plain(m[1]), '');
    }
  }
  for (const id of notes) out.push(`[^${id}]: ${book.notes[id].html.replace(/<[^>]+>/g, '')}`, '');
  return out.join('\n');
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The CPU time (user + system) of one command, in ms, from the shell's timer.
function cpuOf(cmd, args, cwd) {
  const quoted = [cmd, ...args].map((a) => `'${String(a).replace(/'/g, "'\\''")}'`).join(' ');
  const out = execFileSync('bash', ['-c', `TIMEFORMAT='%3U %3S'; { time ${quoted} >/dev/null 2>&1 ; } 2>&1`], { cwd, encoding: 'utf8' });
  const [user, sys] = out.trim().split(/\s+/).slice(-2).map(Number);
  return (user + sys) * 1000;
}

const here = new URL('.', import.meta.url).pathname;

export async function benchPdf({ runs = 5 } = {}) {
  await import('../web/testing/dom.js');
  const { printModel } = await import('../web/print/model.js');
  const { layout } = await import('../web/print/engine/layout.js');
  const { pdf } = await import('../web/print/engine/pdf.js');
  const { spacingStats } = await import('./spacing.js');
  const book = generateBook();
  const lines = [];
  const out = process.env.BENCH_OUT || mkdtempSync(join(tmpdir(), 'tessary-paperback-'));
  // A fresh process each time: fonts and patterns loaded, then the layout
  // and PDF of a book none of whose words it has measured (CPU time).
  const fresh = () => JSON.parse(execFileSync('node', [join(here, 'pdf-fresh.js'), '7', join(out, 'bench-paperback.pdf')], { encoding: 'utf8', maxBuffer: 1 << 26 }).trim().split('\n').pop());
  const latex = has('pdflatex') && has('pandoc');
  const dir = mkdtempSync(join(tmpdir(), 'tessary-latex-'));
  const ours = [];
  const theirs = [];
  let first = null;
  try {
    if (latex) {
      writeFileSync(join(dir, 'book.md'), markdownOf(book, dir));
      execFileSync('pandoc', ['book.md', '-s', '-o', 'book.tex', '-V', 'documentclass=book', '-V', 'fontsize=11pt',
        '-V', 'geometry:paperwidth=5in,paperheight=8in,inner=0.875in,outer=0.5in,top=0.7in,bottom=0.7in'], { cwd: dir });
    }
    // Alternately, so both meet the same load on the machine.
    for (let i = 0; i < runs; i++) {
      const r = fresh();
      first ||= r;
      ours.push(r.cpuMs);
      if (latex) theirs.push(cpuOf('pdflatex', ['-interaction=batchmode', '-halt-on-error', 'book.tex'], dir));
    }
    lines.push(`book: ${first.pages} pages, ${(first.bytes / 1048576).toFixed(1)} MB`);
    lines.push(`layout plus PDF in a fresh process, new text (CPU, median of ${runs}): ${median(ours).toFixed(0)} ms (first ${ours[0].toFixed(0)} ms; layout alone in the first ${first.layoutCpuMs.toFixed(0)} ms)`);
    if (latex) {
      lines.push(`pdflatex, one pass over the same text and pictures (CPU, median of ${runs}): ${median(theirs).toFixed(0)} ms`);
      lines.push(`layout plus PDF against one pdflatex pass: ${(median(ours) / median(theirs)).toFixed(2)} × (aim: below 1)`);
      const a = spacingStats(join(out, 'bench-paperback.pdf'));
      const b = spacingStats(join(dir, 'book.pdf'));
      const pc = (v) => `${(100 * v).toFixed(2)} %`;
      lines.push(`justified lines with spaces over 1.5× normal: ours ${pc(a.over15)}, pdflatex ${pc(b.over15)} (aim: under 3 %)`);
      lines.push(`justified lines with spaces over 2× normal: ours ${pc(a.over2)}, pdflatex ${pc(b.over2)} (aim: under 0.5 %)`);
      lines.push(`loosest line: ours ${a.loosest.toFixed(2)}×, pdflatex ${b.loosest.toFixed(2)}×; hyphenated line ends: ours ${a.hyphens} of ${a.lines}, pdflatex ${b.hyphens} of ${b.lines}; runs of three: ours ${a.triples}, pdflatex ${b.triples}`);
      lines.push(`pages short at the foot outside chapter ends: ours ${a.short} of ${a.pages}, pdflatex ${b.short} of ${b.pages} (aim: none)`);
    } else lines.push('pdflatex: not installed, comparison skipped');
  } catch (error) {
    lines.push(`pdflatex: failed (${String(error.message).split('\n')[0]})`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
    if (!process.env.BENCH_OUT) rmSync(out, { recursive: true, force: true });
  }
  // In one process: a first layout warms the code and caches; a second book
  // (another seed, so new sentences and many new words) is then timed warm.
  await layout(printModel(generateBook({ seed: 3 })));
  let t = performance.now();
  let cpu = process.cpuUsage();
  const model = printModel(book);
  const result = await layout(model);
  await pdf(model, result, { bleed: 0 });
  let used = process.cpuUsage(cpu);
  lines.push(`layout plus PDF with a warm engine, a book it has not laid out: ${(performance.now() - t).toFixed(0)} ms (CPU ${((used.user + used.system) / 1000).toFixed(0)} ms)`);
  // One word changed in the middle of the book, laid out again.
  const times = [];
  for (let i = 0; i < 3; i++) {
    const el = book.elements[Math.floor(book.elements.length / 2)];
    el.html = el.html.replace(/<p>(\w+)/, (m, w) => `<p>${w}s`);
    t = performance.now();
    await layout(printModel(book));
    times.push(performance.now() - t);
  }
  lines.push(`re-layout after a one-word change: ${median(times).toFixed(0)} ms (median of 3; aim: under 300 ms)`);
  return lines;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  for (const line of await benchPdf()) console.log(line);
}
