// Binary property lists and the keyed archives inside them, as a book
// project file from another program stores its object graph. Everything
// read from the file is checked against its length first: sizes, counts
// and references that point outside the data are errors, never reads past
// the end, and nesting is bounded so a hostile file cannot exhaust the stack.

/** A reference into a keyed archive's object list. */
export class Uid {
  constructor(value) {
    this.value = value;
  }
}

/** Deepest nesting of containers read; real project files stay far below it. */
export const MAX_DEPTH = 512;

const fail = (why) => {
  throw new Error(`The property list is damaged: ${why}.`);
};

// An unsigned big-endian number of `size` bytes (1 to 8) that must stay a safe integer.
function readUnsigned(b, at, size) {
  if (size < 1 || size > 8 || at < 0 || at + size > b.length) fail('a number runs past the end');
  let v = 0n;
  for (let i = 0; i < size; i++) v = (v << 8n) | BigInt(b[at + i]);
  if (v > BigInt(Number.MAX_SAFE_INTEGER)) fail('a number is too large');
  return Number(v);
}

/**
 * Reads a binary property list (bytes starting with "bplist"). Objects are
 * read once each (by index), so shared references stay shared and cycles
 * end. Throws a plain message for damaged data.
 */
export function parseBplist(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes || []);
  if (b.length < 40 || String.fromCharCode(...b.subarray(0, 6)) !== 'bplist') fail('it does not start with bplist');
  const t = b.length - 32;
  const offsetSize = b[t + 6];
  const refSize = b[t + 7];
  const count = readUnsigned(b, t + 8, 8);
  const top = readUnsigned(b, t + 16, 8);
  const tableAt = readUnsigned(b, t + 24, 8);
  if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) fail('its sizes are out of range');
  // Every object takes at least one byte and one entry in the offset table.
  if (count < 1 || count > t || tableAt < 8 || tableAt > t || count * offsetSize > t - tableAt) fail('its object count does not fit the file');
  if (top >= count) fail('its top object is missing');
  const offsetOf = (i) => {
    const at = readUnsigned(b, tableAt + i * offsetSize, offsetSize);
    if (at < 8 || at >= tableAt) fail('an object lies outside the data');
    return at;
  };

  const cache = new Map();
  // Length of an object: the low nibble, or an integer object after the marker.
  const lengthAt = (at) => {
    const low = b[at] & 0x0f;
    if (low !== 0x0f) return { n: low, start: at + 1 };
    const marker = b[at + 1];
    if (marker === undefined || marker >> 4 !== 0x1) fail('a length is not a number');
    const size = 1 << (marker & 0x0f);
    if (size > 8) fail('a length is too large');
    return { n: readUnsigned(b, at + 2, size), start: at + 2 + size };
  };
  const room = (start, bytesNeeded) => {
    if (bytesNeeded < 0 || start + bytesNeeded > tableAt) fail('an object runs past the end');
  };
  const ref = (at) => {
    const i = readUnsigned(b, at, refSize);
    if (i >= count) fail('a reference points nowhere');
    return i;
  };

  const read = (i, depth) => {
    if (cache.has(i)) return cache.get(i);
    if (depth > MAX_DEPTH) fail('it nests too deeply');
    const at = offsetOf(i);
    const marker = b[at];
    const kind = marker >> 4;
    const low = marker & 0x0f;
    let value;
    switch (kind) {
      case 0x0:
        value = low === 0x08 ? false : low === 0x09 ? true : null;
        break;
      case 0x1: {
        const size = 1 << low;
        if (size > 16) fail('an integer is too large');
        room(at + 1, size);
        if (size === 16) value = readSigned(b, at + 9, 8);
        else if (size === 8) value = readSigned(b, at + 1, 8);
        else value = readUnsigned(b, at + 1, size);
        break;
      }
      case 0x2: {
        const size = 1 << low;
        room(at + 1, size);
        const view = new DataView(b.buffer, b.byteOffset + at + 1, size);
        if (size === 4) value = view.getFloat32(0);
        else if (size === 8) value = view.getFloat64(0);
        else fail('a real number has an odd size');
        break;
      }
      case 0x3: {
        room(at + 1, 8);
        const seconds = new DataView(b.buffer, b.byteOffset + at + 1, 8).getFloat64(0);
        value = new Date(Date.UTC(2001, 0, 1) + seconds * 1000);
        break;
      }
      case 0x4: {
        const { n, start } = lengthAt(at);
        room(start, n);
        value = b.slice(start, start + n);
        break;
      }
      case 0x5: {
        const { n, start } = lengthAt(at);
        room(start, n);
        value = new TextDecoder('latin1').decode(b.subarray(start, start + n));
        break;
      }
      case 0x6: {
        const { n, start } = lengthAt(at);
        room(start, n * 2);
        let s = '';
        for (let k = 0; k < n; k++) s += String.fromCharCode((b[start + 2 * k] << 8) | b[start + 2 * k + 1]);
        value = s;
        break;
      }
      case 0x8:
        room(at + 1, low + 1);
        value = new Uid(readUnsigned(b, at + 1, Math.min(low + 1, 8)));
        break;
      case 0xa:
      case 0xc: {
        const { n, start } = lengthAt(at);
        room(start, n * refSize);
        value = [];
        cache.set(i, value);
        for (let k = 0; k < n; k++) value.push(read(ref(start + k * refSize), depth + 1));
        return value;
      }
      case 0xd: {
        const { n, start } = lengthAt(at);
        room(start, 2 * n * refSize);
        value = {};
        cache.set(i, value);
        for (let k = 0; k < n; k++) {
          const key = read(ref(start + k * refSize), depth + 1);
          if (typeof key !== 'string' || key === '__proto__') continue;
          value[key] = read(ref(start + (n + k) * refSize), depth + 1);
        }
        return value;
      }
      default:
        fail('an object is of an unknown kind');
    }
    cache.set(i, value);
    return value;
  };
  return read(top, 0);
}

function readSigned(b, at, size) {
  let v = 0n;
  for (let k = 0; k < size; k++) v = (v << 8n) | BigInt(b[at + k]);
  v = BigInt.asIntN(64, v);
  if (v > BigInt(Number.MAX_SAFE_INTEGER) || v < BigInt(Number.MIN_SAFE_INTEGER)) fail('a number is too large');
  return Number(v);
}

const LISTS = new Set(['NSArray', 'NSMutableArray', 'NSSet', 'NSMutableSet', 'NSOrderedSet', 'NSMutableOrderedSet']);
const DICTS = new Set(['NSDictionary', 'NSMutableDictionary']);
const STRINGS = new Set(['NSString', 'NSMutableString']);
const DATA = new Set(['NSData', 'NSMutableData']);

/**
 * Resolves a keyed archive (`$objects`, `$top`) into plain values: lists,
 * records, strings and bytes; any other object a record of its fields with
 * `$class` its class name. Each archived object is decoded once, so shared
 * objects stay one value and a cycle ends where it meets itself.
 */
export function unarchive(root) {
  const objects = root?.$objects;
  if (!Array.isArray(objects) || !root.$top || typeof root.$top !== 'object') throw new Error('This is not a keyed archive.');
  const memo = new Map();
  const at = (uid) => {
    if (!Number.isInteger(uid.value) || uid.value < 0 || uid.value >= objects.length) throw new Error('The archive refers to an object it doesn’t hold.');
    return uid.value;
  };
  const className = (obj) => {
    const cls = obj.$class instanceof Uid ? objects[at(obj.$class)] : null;
    return cls && typeof cls.$classname === 'string' ? cls.$classname : '';
  };
  const value = (v, depth) => {
    if (depth > MAX_DEPTH) throw new Error('The archive nests too deeply.');
    if (v instanceof Uid) return object(at(v), depth + 1);
    if (Array.isArray(v)) return v.map((x) => value(x, depth + 1));
    if (v && typeof v === 'object' && !(v instanceof Uint8Array) && !(v instanceof Date)) {
      const out = {};
      for (const [k, x] of Object.entries(v)) if (k !== '__proto__') out[k] = value(x, depth + 1);
      return out;
    }
    return v;
  };
  const object = (i, depth) => {
    if (memo.has(i)) return memo.get(i);
    const obj = objects[i];
    if (obj === '$null') return null;
    if (!obj || typeof obj !== 'object' || obj instanceof Uint8Array || obj instanceof Date || Array.isArray(obj)) {
      memo.set(i, obj);
      return obj;
    }
    const name = className(obj);
    if (LISTS.has(name)) {
      const list = [];
      memo.set(i, list);
      for (const x of Array.isArray(obj['NS.objects']) ? obj['NS.objects'] : []) list.push(value(x, depth));
      return list;
    }
    if (DICTS.has(name)) {
      const dict = {};
      memo.set(i, dict);
      const keys = Array.isArray(obj['NS.keys']) ? obj['NS.keys'] : [];
      const vals = Array.isArray(obj['NS.objects']) ? obj['NS.objects'] : [];
      keys.forEach((k, n) => {
        const key = value(k, depth);
        if (typeof key === 'string' && key !== '__proto__') dict[key] = value(vals[n], depth);
      });
      return dict;
    }
    if (STRINGS.has(name)) {
      const s = obj['NS.string'] !== undefined ? value(obj['NS.string'], depth)
        : obj['NS.bytes'] instanceof Uint8Array ? new TextDecoder().decode(obj['NS.bytes']) : '';
      memo.set(i, s);
      return s;
    }
    if (DATA.has(name)) {
      const d = value(obj['NS.data'], depth);
      memo.set(i, d);
      return d;
    }
    const record = { $class: name };
    memo.set(i, record);
    for (const [k, x] of Object.entries(obj)) if (k !== '$class' && k !== '__proto__') record[k] = value(x, depth);
    return record;
  };
  return value(root.$top, 0);
}
