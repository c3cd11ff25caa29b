// fl_write and fl_read of a 100 MB body through the real program's bridge,
// beside cp of the same file.
import { execFileSync } from 'node:child_process';
import { readFileSync, rmSync, statSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { startMachine } from '../tests/shell/harness.js';

const SIZE = 100 * 1024 * 1024;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function peakKB(pid) {
  try {
    return Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
  } catch {
    return 0;
  }
}

export async function benchBridge({ runs = 3 } = {}) {
  const machine = await startMachine();
  const lines = [];
  try {
    const s = await machine.session();
    const pid = execFileSync('pgrep', ['-n', '-f', 'tessary --automation'], { encoding: 'utf8' }).trim();
    const times = await s.runAsync(`
      const path = await window.__TESSARY__.invoke('fl_new_path', { title: 'bridge bench' });
      const body = new Uint8Array(${SIZE});
      for (let i = 0; i < body.length; i += 4096) body[i] = i & 255;
      const write = [], read = [];
      for (let i = 0; i < ${runs}; i++) {
        let t = performance.now();
        await window.__TESSARY__.invoke('fl_write', body, { headers: { 'x-path': path, 'x-backup': 'none' } });
        write.push(performance.now() - t);
        t = performance.now();
        const back = await window.__TESSARY__.invoke('fl_read', { path });
        read.push(performance.now() - t);
        if (back.length !== body.length) throw new Error('short read');
      }
      return { path, write, read };`);
    const shellPeak = peakKB(pid);
    const cp = [];
    for (let i = 0; i < runs; i++) {
      const t = performance.now();
      execFileSync('cp', [times.path, times.path + '.copy']);
      execFileSync('sync', ['-f', times.path + '.copy']);
      cp.push(performance.now() - t);
      rmSync(times.path + '.copy');
    }
    lines.push(`file: ${(statSync(times.path).size / 1048576).toFixed(0)} MB`);
    lines.push(`fl_write: median ${median(times.write).toFixed(0)} ms (first ${times.write[0].toFixed(0)} ms)`);
    lines.push(`fl_read: median ${median(times.read).toFixed(0)} ms`);
    lines.push(`cp + sync of the same file: median ${median(cp).toFixed(0)} ms`);
    lines.push(`peak memory of the program (VmHWM): ${(shellPeak / 1024).toFixed(0)} MB`);
    await s.end();
  } finally {
    await machine.stop();
  }
  return lines;
}
