// Runs the benchmarks (every bench/*.bench.js) and prints one line per figure.
// `node bench/run.mjs NAME` runs only NAME.bench.js.
import { readdirSync } from 'node:fs';
import { dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const only = process.argv[2];
// The quick ones first; the ones that start the real program last.
const LAST = ['bridge'];
const names = readdirSync(here)
  .filter((f) => f.endsWith('.bench.js'))
  .map((f) => f.slice(0, -'.bench.js'.length))
  .sort((a, b) => LAST.includes(a) - LAST.includes(b) || a.localeCompare(b));

for (const name of names) {
  if (only && only !== name) continue;
  const module = await import(pathToFileURL(`${here}/${name}.bench.js`).href);
  const bench = Object.entries(module).find(([key, value]) => key.startsWith('bench') && typeof value === 'function');
  if (!bench) continue;
  console.log(`== ${name}`);
  for (const line of await bench[1]()) console.log('  ' + line);
}
