// What the benchmarks share: running a peer tool, pandoc's input made from
// the generated book, and the resident memory of a tree of processes.
import { execFile, execFileSync } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';

/** Runs a command; resolves with its standard output. */
export function run(cmd, args, options = {}) {
  return new Promise((resolve, reject) => {
    const child = execFile(cmd, args, { maxBuffer: 16 * 1024 * 1024, ...options }, (error, stdout) => (error ? reject(error) : resolve(stdout)));
    run.last = child.pid;
  });
}

/** Whether pandoc is installed. */
export async function hasPandoc() {
  try {
    await run('pandoc', ['--version']);
    return true;
  } catch {
    return false;
  }
}

// Resident size (KB) of every process below `root`, sampled until stopped; the peak.
export function peakRSS(root = process.pid, only = () => true) {
  let peak = 0;
  const sample = () => {
    let text = '';
    try {
      text = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,rss=,comm='], { encoding: 'utf8' });
    } catch {
      return;
    }
    const procs = text.trim().split('\n').map((l) => {
      const [pid, ppid, rss, ...comm] = l.trim().split(/\s+/);
      return { pid: Number(pid), ppid: Number(ppid), rss: Number(rss), comm: comm.join(' ') };
    });
    const kids = new Map();
    for (const p of procs) kids.set(p.ppid, [...(kids.get(p.ppid) || []), p]);
    let sum = 0;
    const walk = (pid) => {
      for (const p of kids.get(pid) || []) {
        if (only(p)) sum += p.rss;
        walk(p.pid);
      }
    };
    walk(root);
    peak = Math.max(peak, sum);
  };
  const timer = setInterval(sample, 150);
  sample();
  return () => {
    clearInterval(timer);
    sample();
    return peak;
  };
}

const unescape = (s) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&amp;/g, '&');

// The book as Markdown with the same text, notes, scene breaks and pictures.
export async function markdownOf(book, dir) {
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
