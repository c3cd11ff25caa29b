// Writes binary property lists and keyed archives for the import tests, in
// the published layout: objects, an offset table and the 32-byte trailer.
import { Uid } from '../../web/import/bplist.js';

/** A class-tagged object for `archive`: `{ $class: name, ...fields }`. */
export const obj = (name, fields = {}) => ({ $class: name, ...fields });

function intBytes(n) {
  if (n >= 0 && n < 256) return [0x10, n];
  if (n >= 0 && n < 65536) return [0x11, n >> 8, n & 255];
  if (n >= 0 && n < 2 ** 32) return [0x12, n >>> 24, (n >> 16) & 255, (n >> 8) & 255, n & 255];
  const v = BigInt.asUintN(64, BigInt(n));
  return [0x13, ...Array.from({ length: 8 }, (_, i) => Number((v >> BigInt(56 - 8 * i)) & 255n))];
}
const head = (kind, n) => (n < 15 ? [(kind << 4) | n] : [(kind << 4) | 15, ...intBytes(n)]);

/**
 * The bytes of a property list holding `root`. Values: null, booleans,
 * integers, other numbers (reals), Date, Uint8Array, strings, Uid, arrays
 * and plain objects (dictionaries). A value met twice is written once, so
 * shared values and cycles can be written.
 */
export function writeBplist(root, { refSize = 2 } = {}) {
  const list = [];
  const index = new Map();
  const add = (v) => {
    const key = v !== null && typeof v === 'object' ? v : `${typeof v}:${String(v)}`;
    if (index.has(key)) return index.get(key);
    const i = list.length;
    index.set(key, i);
    list.push(v);
    if (Array.isArray(v)) v.forEach(add);
    else if (v && typeof v === 'object' && !(v instanceof Uid) && !(v instanceof Date) && !(v instanceof Uint8Array)) {
      Object.keys(v).forEach(add);
      Object.values(v).forEach(add);
    }
    return i;
  };
  add(root);
  const ref = (v) => {
    const i = index.get(v !== null && typeof v === 'object' ? v : `${typeof v}:${String(v)}`);
    return refSize === 1 ? [i] : [i >> 8, i & 255];
  };
  const out = [...Buffer.from('bplist00')];
  const offsets = [];
  for (const v of list) {
    offsets.push(out.length);
    if (v === null) out.push(0x00);
    else if (v === false) out.push(0x08);
    else if (v === true) out.push(0x09);
    else if (typeof v === 'number' && Number.isInteger(v)) out.push(...intBytes(v));
    else if (typeof v === 'number') {
      const d = new DataView(new ArrayBuffer(8));
      d.setFloat64(0, v);
      out.push(0x23, ...new Uint8Array(d.buffer));
    } else if (v instanceof Date) {
      const d = new DataView(new ArrayBuffer(8));
      d.setFloat64(0, (v - Date.UTC(2001, 0, 1)) / 1000);
      out.push(0x33, ...new Uint8Array(d.buffer));
    } else if (v instanceof Uint8Array) out.push(...head(4, v.length), ...v);
    else if (typeof v === 'string') {
      if (/^[\x00-\x7f]*$/.test(v)) out.push(...head(5, v.length), ...Buffer.from(v, 'latin1'));
      else {
        out.push(...head(6, v.length));
        for (let k = 0; k < v.length; k++) out.push(v.charCodeAt(k) >> 8, v.charCodeAt(k) & 255);
      }
    } else if (v instanceof Uid) out.push(0x81, v.value >> 8, v.value & 255);
    else if (Array.isArray(v)) out.push(...head(10, v.length), ...v.flatMap(ref));
    else {
      const keys = Object.keys(v);
      out.push(...head(13, keys.length), ...keys.flatMap(ref), ...Object.values(v).flatMap(ref));
    }
  }
  const tableAt = out.length;
  for (const o of offsets) out.push(o >>> 24, (o >> 16) & 255, (o >> 8) & 255, o & 255);
  const trailer = new Uint8Array(32);
  const dv = new DataView(trailer.buffer);
  trailer[6] = 4;
  trailer[7] = refSize;
  dv.setBigUint64(8, BigInt(list.length));
  dv.setBigUint64(16, 0n);
  dv.setBigUint64(24, BigInt(tableAt));
  return new Uint8Array([...out, ...trailer]);
}

/**
 * A keyed archive of a graph of `obj(...)` records, arrays (NSArray),
 * strings and numbers, with `top` as its top record: the bytes of its
 * property list. Records met twice are archived once.
 */
export function archive(top) {
  const objects = ['$null'];
  const seen = new Map();
  const classes = new Map();
  const classUid = (name) => {
    if (!classes.has(name)) {
      classes.set(name, objects.length);
      objects.push({ $classname: name, $classes: [name, 'NSObject'] });
    }
    return new Uid(classes.get(name));
  };
  const put = (v) => {
    if (v === null || v === undefined) return new Uid(0);
    if (typeof v !== 'object' || v instanceof Uint8Array) {
      objects.push(v);
      return new Uid(objects.length - 1);
    }
    if (seen.has(v)) return new Uid(seen.get(v));
    const i = objects.length;
    seen.set(v, i);
    const slot = {};
    objects.push(slot);
    if (Array.isArray(v)) {
      slot['NS.objects'] = v.map(put);
      slot.$class = classUid('NSArray');
    } else {
      for (const [k, x] of Object.entries(v)) if (k !== '$class') slot[k] = typeof x === 'boolean' ? x : put(x);
      slot.$class = classUid(v.$class || 'NSObject');
    }
    return new Uid(i);
  };
  const topFields = {};
  for (const [k, x] of Object.entries(top)) topFields[k] = put(x);
  return writeBplist({ $version: 100000, $archiver: 'NSKeyedArchiver', $top: topFields, $objects: objects });
}
