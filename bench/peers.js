// What the benchmarks share: running a peer tool, pandoc's input made from
// the generated book, and the resident memory of a tree of processes.
import { execFile } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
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

// The processes below `root`, each {pid, comm, rss (KB)}, read from /proc:
// sampling must not itself start processes (a `ps` every few hundred
// milliseconds took a core's tenth from what was being timed).
function processesBelow(root) {
  const out = [];
  const seen = new Set([root]);
  const todo = [root];
  while (todo.length) {
    const pid = todo.pop();
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tasks) {
      let kids = '';
      try {
        kids = readFileSync(`/proc/${pid}/task/${tid}/children`, 'utf8');
      } catch {
        continue;
      }
      for (const kid of kids.split(' ')) {
        const child = Number(kid);
        if (!child || seen.has(child)) continue;
        seen.add(child);
        todo.push(child);
        try {
          const status = readFileSync(`/proc/${child}/status`, 'utf8');
          const comm = /^Name:\s*(.*)$/m.exec(status)?.[1] ?? '';
          const rss = Number(/^VmRSS:\s*(\d+)/m.exec(status)?.[1] ?? 0);
          out.push({ pid: child, comm, rss });
        } catch {
          // Gone already.
        }
      }
    }
  }
  return out;
}

// Resident size (KB) of every process below `root` that `only` takes,
// sampled until stopped; the peak.
export function peakRSS(root = process.pid, only = () => true) {
  let peak = 0;
  const sample = () => {
    let sum = 0;
    for (const p of processesBelow(root)) if (only(p)) sum += p.rss;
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
