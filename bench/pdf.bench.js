// The paperback of the generated 150,000-word book in node: layout and PDF
// writing with the real print fonts, a re-layout after a one-word change,
// and, when pdflatex is installed, one pdflatex pass over the same text
// and pictures (made by pandoc, 5 × 8 in pages) in the same run. The PDF is written
// into the folder named by BENCH_OUT when it is set.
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

export async function benchPdf() {
  await import('../web/testing/dom.js');
  const { printModel } = await import('../web/print/model.js');
  const { layout } = await import('../web/print/engine/layout.js');
  const { pdf } = await import('../web/print/engine/pdf.js');
  const book = generateBook();
  const lines = [];
  // The first layout of a page's life also loads fonts and patterns and
  // warms the code; later ones (every preview, the print job) are warm.
  let t = performance.now();
  await layout(printModel(book));
  const coldMs = performance.now() - t;
  t = performance.now();
  const model = printModel(book);
  const result = await layout(model);
  const layoutMs = performance.now() - t;
  t = performance.now();
  const bytes = await pdf(model, result, { bleed: 0 });
  const pdfMs = performance.now() - t;
  lines.push(`book: ${result.pages.length} pages, ${model.fonts.body} ${model.fontSize} pt on ${model.trim.label}, ${(bytes.length / 1048576).toFixed(1)} MB`);
  lines.push(`print model and layout, first of the page's life: ${coldMs.toFixed(0)} ms`);
  lines.push(`print model and layout: ${layoutMs.toFixed(0)} ms`);
  lines.push(`PDF writing: ${pdfMs.toFixed(0)} ms`);
  lines.push(`layout plus PDF: ${(layoutMs + pdfMs).toFixed(0)} ms`);
  if (process.env.BENCH_OUT) {
    const file = join(process.env.BENCH_OUT, 'bench-paperback.pdf');
    writeFileSync(file, bytes);
    lines.push(`PDF written to ${file}`);
  }
  // One word changed in the middle of the book, laid out again.
  const el = book.elements[Math.floor(book.elements.length / 2)];
  el.html = el.html.replace('harbour', 'harbours');
  t = performance.now();
  const again = await layout(printModel(book));
  lines.push(`re-layout after a one-word change: ${(performance.now() - t).toFixed(0)} ms (aim: under 1000 ms; ${again.pages.length} pages)`);
  if (!has('pdflatex') || !has('pandoc')) {
    lines.push('pdflatex: not installed, comparison skipped');
    return lines;
  }
  const dir = mkdtempSync(join(tmpdir(), 'tessary-latex-'));
  try {
    writeFileSync(join(dir, 'book.md'), markdownOf(book, dir));
    execFileSync('pandoc', ['book.md', '-s', '-o', 'book.tex', '-V', 'documentclass=book', '-V', 'fontsize=11pt',
      '-V', 'geometry:paperwidth=5in,paperheight=8in,inner=0.875in,outer=0.5in,top=0.7in,bottom=0.7in'], { cwd: dir });
    t = performance.now();
    execFileSync('pdflatex', ['-interaction=batchmode', '-halt-on-error', 'book.tex'], { cwd: dir, stdio: 'ignore', maxBuffer: 1 << 26 });
    const latexMs = performance.now() - t;
    const pages = /Pages:\s+(\d+)/.exec(has('pdfinfo') ? execFileSync('pdfinfo', [join(dir, 'book.pdf')], { encoding: 'utf8' }) : '')?.[1] || '?';
    lines.push(`pdflatex, one pass over the same text (${pages} pages): ${latexMs.toFixed(0)} ms`);
    lines.push(`layout plus PDF against one pdflatex pass: ${((layoutMs + pdfMs) / latexMs).toFixed(2)} × (aim: below 1)`);
  } catch (error) {
    lines.push(`pdflatex: failed (${String(error.message).split('\n')[0]})`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  return lines;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  for (const line of await benchPdf()) console.log(line);
}
