// Word spacing and page depth of a PDF as poppler reads it: the share of
// justified lines whose spaces are wider than 1.5 and 2 times the normal
// space, hyphenated line ends, runs of three hyphenated lines, and pages
// (not the last of a chapter) that end more than half a line short.
// Usage: node bench/spacing.js file.pdf [file.pdf …]
import { execFileSync } from 'node:child_process';

/** The spacing figures of one PDF, from `pdftotext -bbox-layout`. */
export function spacingStats(file) {
  const xml = execFileSync('pdftotext', ['-bbox-layout', file, '-'], { encoding: 'utf8', maxBuffer: 512 * 1024 * 1024 });
  const pages = xml.split('<page ').slice(1).map((page) => {
    const lines = [];
    for (const block of page.split('<block ').slice(1)) {
      const blockLines = [];
      for (const line of block.split('<line ').slice(1)) {
        const words = [...line.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)]
          .map((m) => ({ x0: +m[1], y0: +m[2], x1: +m[3], y1: +m[4], t: m[5] }));
        if (words.length) blockLines.push(words);
      }
      lines.push(blockLines);
    }
    return lines;
  });
  // The body: the most common word height; the measure: the most common right edge.
  const heights = new Map();
  const rights = new Map();
  for (const page of pages) for (const block of page) for (const line of block) {
    const h = (line[0].y1 - line[0].y0).toFixed(1);
    heights.set(h, (heights.get(h) || 0) + 1);
    const r = Math.round(line[line.length - 1].x1);
    rights.set(r, (rights.get(r) || 0) + 1);
  }
  const body = Number([...heights].sort((a, b) => b[1] - a[1])[0][0]);
  let justified = 0;
  let over15 = 0;
  let over2 = 0;
  let hyphens = 0;
  let triples = 0;
  let loosest = 0;
  const gaps = [];
  const bodyLines = [];
  for (const page of pages) {
    for (const block of page) {
      block.forEach((line, k) => {
        if (Math.abs(line[0].y1 - line[0].y0 - body) > 0.2) return;
        bodyLines.push({ line, last: k === block.length - 1 });
      });
    }
  }
  // The normal space: the median gap in lines that end a paragraph (set at their natural width).
  for (const { line, last } of bodyLines) if (last) for (let k = 1; k < line.length; k++) gaps.push(line[k].x0 - line[k - 1].x1);
  gaps.sort((a, b) => a - b);
  const normal = gaps[Math.floor(gaps.length / 2)] || 1;
  let run = 0;
  const examples = [];
  for (const { line, last } of bodyLines) {
    const hyphen = /[a-z]-$/.test(line[line.length - 1].t);
    if (hyphen) {
      hyphens++;
      run++;
      if (run === 3) triples++;
    } else run = 0;
    if (last || line.length < 2) continue;
    justified++;
    let widest = 0;
    for (let k = 1; k < line.length; k++) widest = Math.max(widest, (line[k].x0 - line[k - 1].x1) / normal);
    if (widest > 1.5) {
      over15++;
      if (process.env.SPACING_SHOW && examples.length < Number(process.env.SPACING_SHOW)) examples.push(`${widest.toFixed(2)}× ${line.map((w) => w.t).join(' ')}`);
    }
    if (widest > 2) over2++;
    loosest = Math.max(loosest, widest);
  }
  if (examples.length) console.log(examples.join('\n'));
  // Page depth: the body lines' lowest and highest baselines per page; the
  // usual foot and head are the most common ones. A page is short when its
  // last line sits more than half a line above the usual foot, unless it
  // ends a chapter (the next page is blank or opens lower than the usual
  // head) or ends the book.
  const extent = pages.map((page) => {
    let top = Infinity;
    let bottom = -Infinity;
    for (const block of page) for (const line of block) {
      if (Math.abs(line[0].y1 - line[0].y0 - body) > 0.2) continue;
      top = Math.min(top, line[0].y1);
      bottom = Math.max(bottom, line[0].y1);
    }
    return { top, bottom, lines: page.flat() };
  });
  // Footnotes end a page too: its depth is its lowest line of any size
  // other than the folio (a lone page number below the body's usual foot;
  // the notes of a page that runs a line long end below that foot too).
  const bodyFoot = commonOfExtent(extent, 'bottom');
  const leadH = leadOf(pages, body);
  const folio = (line, y) => line.length === 1 && /^([0-9]+|[ivxlcdm]+)$/i.test(line[0].t) && y > bodyFoot + leadH / 2;
  for (const e of extent) {
    for (const line of e.lines) {
      const y = Math.max(...line.map((w) => w.y1));
      if (!folio(line, y)) e.bottom = Math.max(e.bottom, y);
    }
  }
  const foot = bodyFoot;
  const head = commonOfExtent(extent, 'top');
  const lead = leadH;
  let short = 0;
  const shortPages = [];
  extent.forEach((e, i) => {
    if (!Number.isFinite(e.bottom) || i === extent.length - 1) return;
    const next = extent[i + 1];
    if (!Number.isFinite(next.top) || next.top > head + lead / 2) return;
    if (e.top > head + lead / 2) return;
    if (foot - e.bottom > lead / 2) {
      short++;
      if (shortPages.length < 10) shortPages.push(i + 1);
    }
  });
  return { short, shortPages, pages: pages.length, lines: justified, over15: over15 / justified, over2: over2 / justified, loosest, hyphens, triples, normal };
}

// The most common value of a page measure.
function commonOfExtent(extent, key) {
  const count = new Map();
  for (const e of extent) if (Number.isFinite(e[key])) count.set(e[key].toFixed(1), (count.get(e[key].toFixed(1)) || 0) + 1);
  return Number([...count].sort((a, b) => b[1] - a[1])[0]?.[0]);
}

// The usual distance between body baselines.
function leadOf(pages, body) {
  const count = new Map();
  for (const page of pages) for (const block of page) {
    for (let k = 1; k < block.length; k++) {
      if (Math.abs(block[k][0].y1 - block[k][0].y0 - body) > 0.2) continue;
      const d = (block[k][0].y1 - block[k - 1][0].y1).toFixed(1);
      count.set(d, (count.get(d) || 0) + 1);
    }
  }
  return Number([...count].sort((a, b) => b[1] - a[1])[0]?.[0]) || body;
}

if (process.argv[1] && import.meta.url.endsWith(process.argv[1].split('/').pop())) {
  for (const file of process.argv.slice(2)) {
    const s = spacingStats(file);
    console.log(`${file}: ${s.lines} justified lines; spaces over 1.5× ${(100 * s.over15).toFixed(2)} %, over 2× ${(100 * s.over2).toFixed(2)} %, loosest ${s.loosest.toFixed(2)}×; ${s.hyphens} hyphenated ends, ${s.triples} runs of three; ${s.short} of ${s.pages} pages short at the foot outside chapter ends${s.shortPages.length ? ` (${s.shortPages.join(', ')}…)` : ''}`);
  }
}
