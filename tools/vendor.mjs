// Bundles the page's third-party libraries from node_modules into web/vendor/
// as plain ES modules, so the page loads them from its own origin.
import { build } from 'esbuild';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const out = join(root, 'web', 'vendor');

// Each vendor module re-exports one package as its default export.
const BUNDLES = {
  'jszip.js': "export { default } from 'jszip';",
  'dompurify.js': "export { default } from 'dompurify';",
  'qrcode-generator.js': "import qrcode from 'qrcode-generator'; export default qrcode;",
  'pdf-lib.js': "export * from 'pdf-lib';",
  'fontkit.js': "export { default } from '@pdf-lib/fontkit';",
  'mammoth.js': "export { default } from 'mammoth';",
  // HarfBuzz's font subsetter, its WebAssembly bytes inlined.
  'harfbuzz-subset.js': "import wasm from 'harfbuzzjs/dist/harfbuzz-subset.wasm' with { type: 'bytes' }; export default wasm;",
};

mkdirSync(out, { recursive: true });
for (const [file, source] of Object.entries(BUNDLES)) {
  await build({
    stdin: { contents: source, resolveDir: root, loader: 'js' },
    bundle: true,
    format: 'esm',
    platform: 'browser',
    target: 'es2022',
    minify: true,
    legalComments: 'eof',
    outfile: join(out, file),
    logLevel: 'warning',
  });
}
const versions = Object.fromEntries(['jszip', 'dompurify', 'qrcode-generator', 'pdf-lib', '@pdf-lib/fontkit', 'harfbuzzjs', 'mammoth'].map((name) => {
  const pkg = JSON.parse(readFileSync(join(root, 'node_modules', name, 'package.json'), 'utf8'));
  return [name, pkg.version];
}));
writeFileSync(join(out, 'versions.json'), JSON.stringify(versions, null, 2) + '\n');
console.log('vendor:', Object.entries(versions).map(([n, v]) => `${n} ${v}`).join(', '));
