// Tables in print: columns measured from their cells (the widest line a
// cell would make, the widest word), shared out over the column, each cell
// broken in its width, rows placed one after another with the header row
// repeated on every page the table reaches.
import { runsFromHTML } from './runs.js';
import { words } from './words.js';
import { breakLines, drawLine, gapsOf } from './lines.js';
import { spaceW } from './segments.js';
import { atTop, limit, newPage, unplaced } from './pages.js';

const cellHTML = (c) => (typeof c === 'string' ? c : c?.html || '');

const callsOf = (line) => {
  const ids = [];
  for (const w of line.words) for (const s of w.segs) if (s.fn) ids.push(s.fn);
  return ids;
};

/**
 * The widths of a table's columns in points, from each column's natural
 * width (the cell set on one line, widest) and longest word, both with the
 * cell padding: every column gets what it wants when that fits, else its
 * least plus a share of the rest by how much more it wants, scaled down
 * when even the least is too wide.
 */
export function columnWidths(measures, column, pad) {
  const n = measures.length;
  if (!n) return [];
  const minW = measures.map((m) => Math.min(Math.max(m.longest + 2 * pad, Math.min(m.natural + 2 * pad, 0.28 * column)), (column / n) * 1.6));
  const want = measures.map((m, c) => Math.max(minW[c], m.natural + 2 * pad));
  const sumWant = want.reduce((a, b) => a + b, 0);
  if (sumWant <= column) return want.map((w) => w + (column - sumWant) / n);
  const sumMin = minW.reduce((a, b) => a + b, 0);
  const rest = Math.max(0, column - sumMin);
  const extra = want.reduce((a, w, c) => a + (w - minW[c]), 0);
  let widths = minW.map((m, c) => m + (extra > 0 ? (rest * (want[c] - m)) / extra : rest / n));
  const sum = widths.reduce((a, b) => a + b, 0);
  if (sum > column) widths = widths.map((w) => (w * column) / sum);
  return widths;
}

/**
 * Lays out a table block across the column at 0.86 of the body size: the
 * rows that do not fit go to the next page, where the header row (when
 * the table has one) is drawn again first.
 */
export function table(E, el, b) {
  const rows = (Array.isArray(b.rows) ? b.rows : []).filter(Array.isArray);
  if (!rows.length) return;
  const size = 0.86 * E.size;
  const lead = 0.86 * E.lead;
  const pad = 0.42 * size;
  const cols = Math.max(...rows.map((r) => r.length));
  const header = Boolean(b.header);
  const cellWords = rows.map((row, r) => {
    const base = header && r === 0 ? { bold: true } : {};
    return Array.from({ length: cols }, (_, c) => words(E, runsFromHTML(cellHTML(row[c]), base), 'body', size));
  });
  const sw = spaceW(E, 'body', size, 0);
  const measures = Array.from({ length: cols }, (_, c) => {
    let natural = 0;
    let longest = 0;
    for (const row of cellWords) {
      const list = row[c];
      const w = list.reduce((a, word) => a + word.width, 0) + gapsOf(list) * sw;
      natural = Math.max(natural, w);
      for (const word of list) longest = Math.max(longest, word.width);
    }
    return { natural, longest };
  });
  const widths = columnWidths(measures, E.colW, pad);
  const set = cellWords.map((row) => row.map((list, c) => {
    E.hyphOn = true;
    return list.length ? breakLines(E, list, { role: 'body', size, width: Math.max(4, widths[c] - 2 * pad), align: 'left' }) : [];
  }));
  const heights = set.map((row) => Math.max(1, ...row.map((lines) => lines.length)) * lead + 2 * pad);

  // Draws row r's lines from..upto (all of them by default) as one band.
  const drawRow = (r, from = 0, upto = Infinity) => {
    const ops = E.page.ops;
    const top = E.y;
    const most = Math.max(1, ...set[r].map((lines) => Math.min(lines.length, upto) - from));
    const h = upto === Infinity && from === 0 ? heights[r] : most * lead + 2 * pad;
    const x0 = E.page.x;
    if (header && r === 0) ops.push({ op: 'rrect', x: x0, y: top, w: E.colW, h, r: 0, fill: 0.92, noStroke: true });
    let x = x0;
    set[r].forEach((lines, c) => {
      lines.slice(from, upto).forEach((line, i) => drawLine(E, ops, line, x + pad, top + pad + 0.8 * lead + i * lead, widths[c] - 2 * pad));
      x += widths[c];
    });
    ops.push({ op: 'line', x1: x0, y1: top, x2: x0 + E.colW, y2: top, w: 0.5 });
    ops.push({ op: 'line', x1: x0, y1: top + h, x2: x0 + E.colW, y2: top + h, w: 0.5 });
    ops.push({ op: 'line', x1: x0, y1: top, x2: x0, y2: top + h, w: 0.5 });
    x = x0;
    for (const w of widths) {
      x += w;
      ops.push({ op: 'line', x1: x, y1: top, x2: x, y2: top + h, w: 0.5 });
    }
    E.y += h;
  };
  // A row taller than a whole page is set in bands, page after page, so
  // that none of it runs below the text area.
  const drawTallRow = (r) => {
    const total = Math.max(...set[r].map((lines) => lines.length));
    let from = 0;
    let tries = 0;
    while (from < total) {
      const room = Math.floor((limit(E) - E.y - 2 * pad + 0.5) / lead);
      if (room < 1) {
        // No page has room for even one line of it: left out and reported.
        if (++tries > 2) {
          unplaced(E, el, set[r].find((lines) => lines[from])?.[from]);
          return;
        }
        freshPage(r);
        continue;
      }
      tries = 0;
      drawRow(r, from, from + room);
      from += room;
      if (from < total) freshPage(r);
    }
  };
  const fits = (r) => E.y + heights[r] <= limit(E) + 0.5;
  const freshPage = (r) => {
    newPage(E, el);
    if (header && r > 0) drawRow(0);
  };
  // Footnote calls of a row join the page for the row's height.
  const notesFit = (r) => {
    if (!E.addNotes) return true;
    for (const lines of set[r]) {
      for (const line of lines) {
        const calls = callsOf(line);
        if (calls.length && !E.addNotes(line, calls, el, heights[r])) return false;
      }
    }
    return true;
  };

  E.y += 0.5 * E.lead;
  rows.forEach((_, r) => {
    if (!fits(r) && !atTop(E)) freshPage(r);
    if (!notesFit(r)) {
      freshPage(r);
      notesFit(r);
    }
    if (fits(r)) drawRow(r);
    else drawTallRow(r);
  });
  E.y += 0.6 * E.lead;
}
