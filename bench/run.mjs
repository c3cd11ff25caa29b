// Runs the benchmarks and prints one line per figure.
import { benchPackage } from './package.bench.js';
import { benchBridge } from './bridge.bench.js';
import { benchMarkup } from './markup.bench.js';
import { benchRender } from './render.bench.js';
import { benchDesigns } from './designs.bench.js';
import { benchPrint } from './print.bench.js';

const only = process.argv[2];
const BENCHES = { package: benchPackage, markup: benchMarkup, render: benchRender, designs: benchDesigns, bridge: benchBridge, print: benchPrint };
for (const [name, bench] of Object.entries(BENCHES)) {
  if (only && only !== name) continue;
  console.log(`== ${name}`);
  for (const line of await bench()) console.log('  ' + line);
}
