import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TOLINO_COVER_MAX_BYTES, tolinoCoverJPEG, tolinoCoverProblems, tolinoFixIds } from './tolino.js';
import { xhtml } from './page.js';

test('ids, idrefs and fragments that start with a digit get "t"; text that looks like them stays', () => {
  const page = xhtml('T', '<section id="9x"><p>Say id="1a" and href="#2b".</p><a href="002-chapter.xhtml#3c">go</a><a href="#ok">ok</a></section>', 'en');
  const entries = [
    { path: 'OEBPS/001-chapter.xhtml', data: page },
    { path: 'OEBPS/content.opf', data: '<?xml version="1.0" encoding="UTF-8"?>\n<package xmlns="http://www.idpf.org/2007/opf"><spine><itemref idref="4d"/><itemref idref="el-001"/></spine></package>' },
    { path: 'OEBPS/toc.ncx', data: '<?xml version="1.0" encoding="UTF-8"?>\n<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/"><navPoint id="np1"><content src="001-chapter.xhtml#5e"/></navPoint></ncx>' },
    { path: 'OEBPS/css/book.css', data: '#9x{color:red}' },
    { path: 'OEBPS/images/1a.png', data: new Uint8Array([1, 2, 3]), store: true },
  ];
  assert.equal(tolinoFixIds(entries), entries);
  const [out, opf, ncx, css, png] = entries.map((e) => e.data);
  assert.match(out, /^<\?xml version="1\.0" encoding="UTF-8"\?>\n<!DOCTYPE html>\n<html/);
  assert.match(out, /<section id="t9x">/);
  assert.match(out, /Say id="1a" and href="#2b"\./);
  assert.match(out, /href="002-chapter\.xhtml#t3c"/);
  assert.match(out, /href="#ok"/);
  assert.match(opf, /idref="t4d"\/><itemref idref="el-001"/);
  assert.match(ncx, /src="001-chapter\.xhtml#t5e"/);
  assert.equal(css, '#9x{color:red}');
  assert.deepEqual([...png], [1, 2, 3]);
});

test('a tolino cover is encoded again at lower qualities while it is above 5 MB', async () => {
  const asked = [];
  const codec = {
    async decode() {
      return { width: 10, height: 10 };
    },
    draw: (p, width, height, background) => ({ width, height, background }),
    opaque: () => true,
    async encode(surface, mime, quality) {
      asked.push([quality, surface.background]);
      const size = quality > 0.7 ? TOLINO_COVER_MAX_BYTES + 1 : 1000;
      const bytes = new Uint8Array(size);
      bytes.set([0xff, 0xd8, 0xff]);
      return { bytes, type: 'image/jpeg' };
    },
  };
  const bytes = await tolinoCoverJPEG('data:image/png;base64,AAAA', codec);
  assert.equal(bytes.length, 1000);
  assert.deepEqual(asked, [[0.92, '#ffffff'], [0.85, '#ffffff'], [0.75, '#ffffff'], [0.65, '#ffffff']]);
  // The picture at 0.92 made already is taken as it is when small enough, else the lower qualities follow.
  asked.length = 0;
  const small = new Uint8Array([0xff, 0xd8, 0xff, 1]);
  assert.equal(await tolinoCoverJPEG('data:image/png;base64,AAAA', codec, small), small);
  assert.deepEqual(asked, []);
  assert.equal((await tolinoCoverJPEG('data:image/png;base64,AAAA', codec, new Uint8Array(TOLINO_COVER_MAX_BYTES + 1))).length, 1000);
  assert.deepEqual(asked, [[0.85, '#ffffff'], [0.75, '#ffffff'], [0.65, '#ffffff']]);
});

test('tolino cover problems: portrait and at least 1600 pixels wide', () => {
  assert.deepEqual(tolinoCoverProblems({ w: 1600, h: 2400 }), []);
  assert.deepEqual(tolinoCoverProblems({ w: 1200, h: 1200 }), [
    'tolino needs a portrait cover (taller than it is wide). Square or wide covers are refused.',
    'tolino needs a cover at least 1600 pixels wide; yours is 1200. 1600 × 2400 is a good size.',
  ]);
});
