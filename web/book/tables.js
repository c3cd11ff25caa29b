// Tables: reading them from markup and writing their editor and book forms.
import { inlineNodeHTML } from './inline.js';

const isLine = (node) => node.nodeType === 1 && (node.localName === 'p' || node.localName === 'div');

function cellLines(node, opts, lines) {
  let run = '';
  for (const child of node.childNodes) {
    if (isLine(child)) {
      lines.push(run);
      run = '';
      cellLines(child, opts, lines);
    } else {
      run += inlineNodeHTML(child, opts);
    }
  }
  lines.push(run);
  return lines;
}

/**
 * A cell's inline markup: each paragraph or `div` in it, and each run of
 * other content between them, is one line; empty lines are dropped and the
 * rest joined with line breaks. A cell holding only a line break is empty.
 */
export function cellHTML(cell, opts = {}) {
  const lines = cellLines(cell, opts, []).map((l) => l.trim()).filter((l) => l && l !== '<br/>');
  const html = lines.join('<br/>');
  return html === '<br/>' ? '' : html;
}

/**
 * Reads a `table` into a table block: one row per `tr` that has cells, all
 * rows padded to the widest; `header` when the table marks a header row.
 */
export function parseTable(el, opts = {}) {
  const own = (node) => node.closest('table') === el;
  const rows = [];
  for (const tr of el.querySelectorAll('tr')) {
    if (!own(tr)) continue;
    const cells = [...tr.children].filter((c) => c.localName === 'td' || c.localName === 'th');
    if (cells.length) rows.push(cells.map((c) => cellHTML(c, opts)));
  }
  const width = Math.max(0, ...rows.map((r) => r.length));
  for (const row of rows) while (row.length < width) row.push('');
  const header = el.getAttribute('data-header') === '1'
    || [...el.querySelectorAll('thead, th')].some(own);
  return {
    type: 'table',
    rows,
    header,
    keep: el.getAttribute('data-keep') === '1',
    nextCont: el.getAttribute('data-next') === 'cont',
  };
}

/** The editor form of a table: one `tbody`, the header marked by `data-header`. */
export function tableEditorHTML(block) {
  let attrs = '';
  if (block.header) attrs += ' data-header="1"';
  if (block.keep) attrs += ' data-keep="1"';
  if (block.nextCont) attrs += ' data-next="cont"';
  const body = block.rows.map((row) => `<tr>${row.map((c) => `<td>${c || '<br/>'}</td>`).join('')}</tr>`).join('');
  return `<table class="qtable"${attrs}><tbody>${body}</tbody></table>`;
}

/** The book form of a table: a header row becomes a `thead` of `th`. */
export function tableBookHTML(block) {
  const rows = block.rows.slice();
  let out = `<table class="table${block.keep ? ' keep' : ''}">`;
  if (block.header && rows.length) {
    out += `<thead><tr>${rows.shift().map((c) => `<th>${c}</th>`).join('')}</tr></thead>`;
  }
  if (rows.length) out += `<tbody>${rows.map((row) => `<tr>${row.map((c) => `<td>${c}</td>`).join('')}</tr>`).join('')}</tbody>`;
  return `${out}</table>`;
}
