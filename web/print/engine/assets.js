// Where the engine gets its files (fonts, hyphenation patterns, emoji
// pictures): beside the engine, through a loader that a caller may replace.
// The page fetches them; node reads them from disk, so the engine can be
// tested without a browser.

// The folder that holds fonts/, hyph/ and emoji/ (web/print/).
const BASE = new URL('../', import.meta.url);

async function defaultLoader(path) {
  const url = new URL(path, BASE);
  if (url.protocol === 'file:') {
    const { readFile } = await import('node:fs/promises');
    try {
      return new Uint8Array(await readFile(url));
    } catch {
      throw new Error(`missing ${path}`);
    }
  }
  let response;
  try {
    response = await fetch(url);
  } catch {
    throw new Error(`missing ${url.href}`);
  }
  if (!response.ok) throw new Error(`missing ${url.href}`);
  return new Uint8Array(await response.arrayBuffer());
}

let loader = defaultLoader;

/**
 * Replaces the loader: a function from a path relative to the print folder
 * ("fonts/eb-garamond-regular.ttf") to a promise of the file's bytes. It
 * should fail with "missing {path}" when the file cannot be had. Without an
 * argument the default loader comes back.
 */
export function setAssetLoader(fn) {
  loader = typeof fn === 'function' ? fn : defaultLoader;
}

/** The bytes of an asset. */
export async function loadBytes(path) {
  const bytes = await loader(path);
  return bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
}

/** An asset read as JSON. */
export async function loadJSON(path) {
  return JSON.parse(new TextDecoder().decode(await loadBytes(path)));
}
