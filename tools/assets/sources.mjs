// The asset sources: npm packages recorded in tools/assets/package.json,
// installed into tools/assets/node_modules only while assets are built or
// measured (they are large and nothing at run time needs them).
import { execFileSync } from 'node:child_process';
import { existsSync, rmSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const here = dirname(fileURLToPath(import.meta.url));
export const modules = join(here, 'node_modules');

/** Installs the sources unless they are there and as new as the lock file. */
export function installSources() {
  const marker = join(modules, '.package-lock.json');
  if (existsSync(marker) && statSync(marker).mtimeMs >= statSync(join(here, 'package-lock.json')).mtimeMs) return;
  execFileSync('npm', ['ci', '--prefix', here, '--ignore-scripts', '--no-audit', '--no-fund', '--loglevel=error'], { stdio: 'inherit' });
}

/** Frees the disk the sources take (npm's cache keeps the downloads). */
export function removeSources() {
  rmSync(modules, { recursive: true, force: true });
}

/** The folder of an installed source package. */
export function pkgDir(name) {
  const dir = join(modules, ...name.split('/'));
  if (!existsSync(join(dir, 'package.json'))) throw new Error(`${name} is not installed in tools/assets`);
  return dir;
}
