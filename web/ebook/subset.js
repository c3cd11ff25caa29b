// Fonts cut down to the characters a book uses, with HarfBuzz's subsetter
// run as WebAssembly. The page loads it from its vendor bundle; node reads
// the same file from the installed package.
import { readFontInfo } from '../fonts/sfnt.js';

// hb_subset_sets_t and hb_memory_mode_t values.
const SETS = { unicode: 1, nameId: 4, nameLangId: 5, layoutFeature: 6 };
const MEMORY_MODE_WRITABLE = 2;

let loading = null;

async function wasmBytes() {
  if (import.meta.url.startsWith('file:')) {
    const { readFile } = await import('node:fs/promises');
    return readFile(new URL('../../node_modules/harfbuzzjs/dist/harfbuzz-subset.wasm', import.meta.url));
  }
  return (await import('../vendor/harfbuzz-subset.js')).default;
}

/** The HarfBuzz subsetter's exports, instantiated once per page. */
export function hbSubset() {
  if (!loading) {
    loading = wasmBytes()
      .then((bytes) => WebAssembly.instantiate(bytes))
      .then(({ instance }) => instance.exports)
      .catch((error) => {
        loading = null;
        throw error;
      });
  }
  return loading;
}

const tag = (text) => ((text.charCodeAt(0) << 24) | (text.charCodeAt(1) << 16) | (text.charCodeAt(2) << 8) | text.charCodeAt(3)) >>> 0;

const SIGNATURES = [[0, 1, 0, 0], [0x4f, 0x54, 0x54, 0x4f], [0x74, 0x72, 0x75, 0x65]];
const signed = (b) => b.length >= 12 && SIGNATURES.some((s) => s.every((v, i) => b[i] === v));

function usable(subset, source) {
  if (!subset || !signed(subset) || subset.length >= source.length) return false;
  try {
    readFontInfo(subset);
    return true;
  } catch {
    return false;
  }
}

/**
 * A font's bytes cut down to the code points given, keeping the default
 * layout features plus `features` (four-letter tags) and every name
 * record. Null when subsetting fails or the result is not a smaller,
 * readable TrueType or CFF font.
 */
export async function subsetFont(bytes, codepoints, features = []) {
  let hb;
  try {
    hb = await hbSubset();
  } catch {
    return null;
  }
  const source = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const fontPtr = hb.malloc(source.length);
  if (!fontPtr) return null;
  new Uint8Array(hb.memory.buffer).set(source, fontPtr);
  const blob = hb.hb_blob_create(fontPtr, source.length, MEMORY_MODE_WRITABLE, 0, 0);
  const face = hb.hb_face_create(blob, 0);
  hb.hb_blob_destroy(blob);
  const input = hb.hb_subset_input_create_or_fail();
  let out = null;
  try {
    if (!input) return null;
    const unicodes = hb.hb_subset_input_unicode_set(input);
    for (const cp of codepoints) hb.hb_set_add(unicodes, cp);
    const layout = hb.hb_subset_input_set(input, SETS.layoutFeature);
    for (const f of features) if (/^[a-z0-9]{4}$/i.test(f)) hb.hb_set_add(layout, tag(f));
    for (const which of [SETS.nameId, SETS.nameLangId]) {
      const set = hb.hb_subset_input_set(input, which);
      hb.hb_set_clear(set);
      hb.hb_set_invert(set);
    }
    const subset = hb.hb_subset_or_fail(face, input);
    if (subset) {
      const result = hb.hb_face_reference_blob(subset);
      const data = hb.hb_blob_get_data(result, 0);
      const length = hb.hb_blob_get_length(result);
      // Copied out: the module's memory may move on the next allocation.
      if (data && length) out = new Uint8Array(hb.memory.buffer, data, length).slice();
      hb.hb_blob_destroy(result);
      hb.hb_face_destroy(subset);
    }
  } finally {
    if (input) hb.hb_subset_input_destroy(input);
    hb.hb_face_destroy(face);
    hb.free(fontPtr);
  }
  return usable(out, source) ? out : null;
}

const MEMO_SIZE = 40;
const memo = new Map();

/**
 * `subsetFont` remembered by font key, code point key and features, for the
 * last 40 results: the stores of one export run share their subsets. `make`
 * does the subsetting (`subsetFont` here, or the same in a worker).
 */
export function subsetFontCached(key, bytes, codepoints, codepointKey, features = [], make = subsetFont) {
  const id = `${key}\n${codepointKey}\n${[...features].sort().join(',')}`;
  if (memo.has(id)) {
    const hit = memo.get(id);
    memo.delete(id);
    memo.set(id, hit);
    return hit;
  }
  const made = make(bytes, codepoints, features);
  memo.set(id, made);
  while (memo.size > MEMO_SIZE) memo.delete(memo.keys().next().value);
  return made;
}
