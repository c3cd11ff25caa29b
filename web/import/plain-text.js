// Plain text manuscripts: hard-wrapped paragraphs joined again, one
// paragraph per line otherwise.
import { escHTML, BREAK_LINE } from './outside.js';

const para = (text) => `<p>${escHTML(text)}</p>`;

/** The HTML of a plain text manuscript. */
export function textToHTML(text) {
  const lines = String(text ?? '').replace(/^\ufeff/, '').replace(/\r\n?/g, '\n').split('\n');
  const filled = lines.filter((l) => l.trim());
  const blanks = lines.length - filled.length;
  const out = [];
  if (filled.length > 3 && blanks >= 0.6 * filled.length) {
    const lengths = filled.map((l) => l.trimEnd().length).sort((a, b) => a - b);
    const wrap = lengths[Math.min(lengths.length - 1, Math.floor(lengths.length * 0.9))];
    const wrapped = (l) => wrap >= 50 && l.trimEnd().length >= 0.7 * wrap;
    let run = [];
    let blankRun = 0;
    const flush = () => {
      if (run.length) out.push(para(run.join(' ')));
      run = [];
    };
    for (const line of lines) {
      if (!line.trim()) {
        flush();
        blankRun++;
        continue;
      }
      if (blankRun >= 2 && out.length) out.push('<p></p>');
      blankRun = 0;
      const t = line.trim();
      if (BREAK_LINE.test(t)) {
        flush();
        out.push('<hr>');
        continue;
      }
      run.push(t);
      if (!wrapped(line)) flush();
    }
    flush();
  } else {
    for (const line of lines) {
      const t = line.trim();
      out.push(!t ? '<p></p>' : BREAK_LINE.test(t) ? '<hr>' : para(t));
    }
  }
  return out.join('\n');
}
