// Binary property lists and keyed archives: every kind of value read back,
// shared objects decoded once, cycles ending, and damaged or hostile files
// giving a plain error instead of reading past the data or running away.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseBplist, unarchive, Uid, MAX_DEPTH } from '../../web/import/bplist.js';
import { writeBplist, archive, obj } from './bplist-write.js';

test('every kind of value comes back', () => {
  const long = 'x'.repeat(300);
  const value = {
    small: 7, wide: 70000, big: 2 ** 40, negative: -5, real: 2.5, when: new Date(Date.UTC(2020, 4, 1)),
    data: new Uint8Array([1, 2, 3]), ascii: 'Salt', utf16: 'Café — “quoted”', long, uid: new Uid(3),
    list: [true, false, null, 'a'], nested: { deeper: { deepest: 1 } },
  };
  const back = parseBplist(writeBplist(value));
  assert.deepEqual({ ...back, uid: back.uid.value }, { ...value, uid: 3 });
  assert.ok(back.uid instanceof Uid);
});

test('a shared value is one object and a cycle ends', () => {
  const shared = { name: 'shared' };
  const loop = [];
  loop.push(loop, shared);
  const back = parseBplist(writeBplist({ a: shared, b: shared, loop }));
  assert.equal(back.a, back.b);
  assert.equal(back.loop[0], back.loop);
  assert.equal(back.loop[1], back.a);
});

// Byte surgery on a good file: the trailer, the offset table and the objects.
const good = () => writeBplist({ title: 'Salt', list: [1, 2, 3] });
function trailerSet(bytes, at, value, size = 8) {
  const b = bytes.slice();
  const dv = new DataView(b.buffer);
  const t = b.length - 32;
  if (size === 8) dv.setBigUint64(t + at, BigInt(value));
  else b[t + at] = value;
  return b;
}
function nested(depth) {
  let v = [];
  for (let i = 0; i < depth; i++) v = [v];
  return writeBplist(v);
}

for (const [name, bytes, message] of [
  ['not a property list', new TextEncoder().encode('<?xml version="1.0"?><plist></plist>' + ' '.repeat(40)), /does not start with bplist/],
  ['cut short', good().slice(0, 20), /does not start with bplist|count|outside|past/],
  ['an object count beyond the file', trailerSet(good(), 8, 2 ** 40), /object count/],
  ['an object count past a safe integer', trailerSet(good(), 8, 2n ** 63n), /too large/],
  ['the top object missing', trailerSet(good(), 16, 999), /top object/],
  ['the offset table past the end', trailerSet(good(), 24, 10 ** 9), /object count/],
  ['offsets nine bytes wide', trailerSet(good(), 6, 9, 1), /sizes/],
  ['a reference to no object', (() => {
    const b = writeBplist([1]);
    const at = b.indexOf(0xa1);
    b[at + 2] = 200;
    return b;
  })(), /points nowhere/],
  ['a string longer than the data', (() => {
    const b = writeBplist(['Salt']);
    b[b.indexOf(0x54)] = 0x5e; // length 14 for a 4-letter string
    return b;
  })(), /past the end/],
  ['a length past a safe integer', (() => {
    const b = writeBplist(['x'.repeat(20)]);
    const at = b.indexOf(0x5f);
    b.set([0x13, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff], at + 1);
    return b;
  })(), /too large|past the end/],
  ['nesting deeper than any real file', nested(MAX_DEPTH + 50), /nests too deeply/],
]) {
  test(`a damaged property list: ${name}`, () => {
    const started = Date.now();
    assert.throws(() => parseBplist(bytes), { message: message });
    assert.ok(Date.now() - started < 2000);
  });
}

test('a key named __proto__ is ignored', () => {
  const back = parseBplist(writeBplist(JSON.parse('{"__proto__": {"polluted": 1}, "ok": 1}')));
  assert.deepEqual(Object.keys(back), ['ok']);
  assert.equal({}.polluted, undefined);
});

test('unarchive: lists, records, strings, data and shared objects decoded once', () => {
  const author = obj('OGAuthor', { firstName: 'Ann', lastName: 'Lee' });
  const chapters = [obj('OGChapter', { title: 'One', author }), obj('OGChapter', { title: 'Two', author })];
  const book = obj('OGBook', { title: 'Salt', chapters, cover: new Uint8Array([9, 9]) });
  const top = unarchive(parseBplist(archive({ book })));
  assert.equal(top.book.$class, 'OGBook');
  assert.deepEqual(top.book.chapters.map((c) => c.title), ['One', 'Two']);
  assert.equal(top.book.chapters[0].author, top.book.chapters[1].author, 'one author object');
  assert.deepEqual(top.book.cover, new Uint8Array([9, 9]));
});

test('unarchive: a cycle ends, and a graph with exponentially many paths is decoded in linear time', () => {
  const parent = obj('OGPart', { title: 'Part' });
  const child = obj('OGChapter', { title: 'Child', parent });
  parent.children = [child];
  const top = unarchive(parseBplist(archive({ parent })));
  assert.equal(top.parent.children[0].parent, top.parent);

  let level = obj('OGLeaf', { n: 0 });
  for (let i = 1; i <= 60; i++) level = obj('OGNode', { left: level, right: level });
  const started = Date.now();
  const root = unarchive(parseBplist(archive({ root: level })));
  assert.ok(Date.now() - started < 2000);
  assert.equal(root.root.left, root.root.right);
});

test('unarchive: dictionaries, byte strings, $null, and references outside the archive', () => {
  const objects = ['$null', { $classname: 'NSDictionary' }, { $classname: 'NSString' },
    { 'NS.keys': [new Uid(4), new Uid(5)], 'NS.objects': [new Uid(6), new Uid(0)], $class: new Uid(1) },
    'title', '__proto__', { 'NS.bytes': new TextEncoder().encode('Café'), $class: new Uid(2) }];
  assert.deepEqual(unarchive({ $objects: objects, $top: { root: new Uid(3) } }), { root: { title: 'Café' } });
  assert.throws(() => unarchive({ $objects: objects, $top: { root: new Uid(99) } }), /doesn’t hold/);
  assert.throws(() => unarchive({ $objects: 'nope', $top: {} }), /not a keyed archive/);
});
