import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import pngjs from 'pngjs';
import jpeg from 'jpeg-js';
import { nodeCodec } from '../testing/node-codec.js';
import { bytesToDataURL, dataURLBytes, dataURLHeaderSize, dataURLParts, headerSize, pngWithoutAlpha, sniffPicture } from './data-url.js';
import { PNG_TO_JPEG_OVER, fitImage, opaquePNGAsJPEG, pictureSize, shrinkImage, shrinkerOf, svgToPNG, toJPEG, tolinoMaxWidth } from './pictures.js';
import { buildEpub } from './epub.js';
import { readEpub } from './fixture-epub.js';

const { PNG } = pngjs;

// A photograph-like PNG: smooth gradients with some grain, opaque unless a
// pixel is given an alpha.
function photoPNG(width, height, { grain = 2, alphaAt = null, alpha = 255, noise = false } = {}) {
  const png = new PNG({ width, height });
  let seed = 7;
  const rnd = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 24);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const n = noise ? rnd() : (x * 7 + y * 13) % 64 < grain ? rnd() & 63 : 0;
      png.data[i] = ((x * 255) / width + n) & 255;
      png.data[i + 1] = noise ? rnd() : ((y * 255) / height) | 0;
      png.data[i + 2] = noise ? rnd() : ((x + y) >> 4) & 255;
      png.data[i + 3] = 255;
    }
  }
  if (alphaAt) png.data[(alphaAt[1] * width + alphaAt[0]) * 4 + 3] = alpha;
  return bytesToDataURL(new Uint8Array(PNG.sync.write(png)), 'image/png');
}

test('an opaque 3000 × 2000 photograph becomes a JPEG at most 1200 pixels wide for Kobo, and every page refers to it', async () => {
  const photo = photoPNG(3000, 2000);
  assert.ok(dataURLBytes(photo).length > 1_000_000);
  const figure = `<figure class="image"><img src="${photo}" alt="Harbour"></figure>`;
  const book = {
    title: 'Photos', author: 'A', language: 'en', opts: {},
    elements: [
      { id: 'c1', type: 'chapter', title: 'One', html: `<p>Before.</p>${figure}` },
      { id: 'c2', type: 'chapter', title: 'Two', html: `${figure}<p>After.</p>` },
    ],
  };
  const epub = await readEpub(await buildEpub(book, 'kobo', { codec: nodeCodec, fontUses: false }));
  const pictures = epub.names.filter((n) => n.startsWith('OEBPS/images/img-'));
  assert.deepEqual(pictures, ['OEBPS/images/img-1.jpg']);
  const bytes = await epub.bytes('OEBPS/images/img-1.jpg');
  assert.equal(sniffPicture(bytes), 'image/jpeg');
  assert.deepEqual(headerSize(bytes), { w: 1200, h: 800 });
  for (const page of ['OEBPS/001-chapter.xhtml', 'OEBPS/002-chapter.xhtml']) {
    assert.match(epub.text[page], /src="images\/img-1\.jpg"/, page);
    assert.doesNotMatch(epub.text[page], /img-1\.png/, page);
  }
  assert.match(epub.text['OEBPS/content.opf'], /<item id="img1" href="images\/img-1\.jpg" media-type="image\/jpeg"\/>/);
});

test('a large PNG with one semi-transparent pixel stays the same PNG', async () => {
  const src = photoPNG(600, 400, { noise: true, alphaAt: [17, 5], alpha: 128 });
  assert.ok(dataURLBytes(src).length > PNG_TO_JPEG_OVER);
  assert.equal(await opaquePNGAsJPEG(src, 1200, 0.82, nodeCodec), null);
  assert.equal(await shrinkImage(src, 1200, 0.82, nodeCodec), null);
  const opaque = photoPNG(600, 400, { noise: true });
  const jpeg = await shrinkImage(opaque, 1200, 0.82, nodeCodec);
  assert.equal(jpeg.ext, 'jpg');
  assert.deepEqual(headerSize(jpeg.bytes), { w: 600, h: 400 });
});

test('fitting keeps pictures that would not shrink, and scales the others with their proportions', async () => {
  const small = photoPNG(300, 200);
  assert.equal(await fitImage(small, 800, 0.8, nodeCodec), null, 'a PNG not wider than the limit');
  const wide = photoPNG(1600, 100, { noise: true });
  const fitted = await fitImage(wide, 800, 0.8, nodeCodec);
  assert.equal(fitted.ext, 'png');
  assert.deepEqual(headerSize(fitted.bytes), { w: 800, h: 50 });
  const tiny = photoPNG(1000, 1);
  const line = await shrinkImage(tiny, 10, 0.8, nodeCodec);
  assert.ok(line === null || headerSize(line.bytes).h >= 1, 'at least one pixel high');
  const undecodable = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAA+gAAAPoCAYAAAA=';
  assert.equal(await shrinkImage(undecodable, 100, 0.8, nodeCodec), null);
});

test('the format a codec really wrote names the file, not the one asked for', async () => {
  const png = dataURLBytes(photoPNG(40, 20));
  const pretender = {
    ...nodeCodec,
    async decode() {
      return { width: 400, height: 200, data: new Uint8Array(400 * 200 * 4).fill(255) };
    },
    async encode() {
      return { bytes: png, type: sniffPicture(png) };
    },
  };
  const webp = 'data:image/webp;base64,' + 'A'.repeat(4000);
  const out = await fitImage(webp, 100, 0.8, pretender);
  assert.equal(out.ext, 'png');
  assert.equal(out.type, 'image/png');
});

test('tolino pictures keep to four million pixels', () => {
  const cases = [
    [4000, 3000, 2400, 2309],
    [4000, 3000, 1200, 1200],
    [1000, 8000, 1200, 707],
    [2000, 2000, 2400, 2000],
  ];
  for (const [w, h, wanted, width] of cases) assert.equal(tolinoMaxWidth(w, h, wanted), width, `${w}×${h}`);
});

test('picture sizes come from their headers; JPEG on white; SVG cannot be drawn in node', async () => {
  const jpg = jpeg.encode({ data: new Uint8Array(31 * 17 * 4).fill(200), width: 31, height: 17 }, 80).data;
  const gif = new Uint8Array([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 12, 0, 34, 0, 0, 0, 0]);
  const webp = new Uint8Array(30);
  webp.set([0x52, 0x49, 0x46, 0x46, 0, 0, 0, 0, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50, 0x38, 0x58]);
  webp.set([99, 0, 0, 49, 0, 0], 24);
  // Two large APP segments before the frame header: the size lies beyond the start read first.
  const app = new Uint8Array(65000 + 4).fill(0x41);
  app.set([0xff, 0xe1, 65002 >> 8, 65002 & 0xff]);
  const late = new Uint8Array([...jpg.subarray(0, 2), ...app, ...app, ...jpg.subarray(2)]);
  const cases = [
    [photoPNG(21, 13), { w: 21, h: 13 }],
    [bytesToDataURL(new Uint8Array(jpg), 'image/jpeg'), { w: 31, h: 17 }],
    [bytesToDataURL(late, 'image/jpeg'), { w: 31, h: 17 }],
    [bytesToDataURL(gif, 'image/gif'), { w: 12, h: 34 }],
    [bytesToDataURL(webp, 'image/webp'), { w: 100, h: 50 }],
    ['data:image/svg+xml;utf8,%3Csvg%20xmlns%3D%22http%3A%2F%2Fwww.w3.org%2F2000%2Fsvg%22%2F%3E', null],
  ];
  for (const [src, size] of cases) assert.deepEqual(await pictureSize(src, nodeCodec), size, src.slice(0, 30));
  const transparent = photoPNG(8, 8, { alphaAt: [0, 0], alpha: 0 });
  const onWhite = await toJPEG(transparent, nodeCodec);
  const pixels = jpeg.decode(onWhite, { useTArray: true });
  assert.ok(pixels.data[0] > 200 && pixels.data[1] > 200, 'the transparent corner is white');
  await assert.rejects(svgToPNG('data:image/svg+xml;utf8,%3Csvg%2F%3E', 4, nodeCodec));
});

test('data URLs: parameters, percent-encoding and types read safely', () => {
  assert.deepEqual(dataURLParts('data:image/svg+xml;utf8,%3Csvg%2F%3E'), { mime: 'image/svg+xml', base64: false, start: 24 });
  assert.equal(dataURLParts('data:image/jpg;name=a.png;base64,AAAA').mime, 'image/jpeg');
  assert.equal(dataURLParts('data:image/png;base64,AAAA').base64, true);
  assert.equal(dataURLParts('https://example.com/x.png'), null);
  assert.equal(new TextDecoder().decode(dataURLBytes('data:image/svg+xml;utf8,%3Csvg%2F%3E')), '<svg/>');
});

test('a PNG without an alpha channel or transparency chunk is known opaque from its header', async () => {
  const encode = (colorType, inputHasAlpha, alpha = 255) => {
    const png = new PNG({ width: 4, height: 3, colorType, inputHasAlpha: true });
    for (let i = 0; i < png.data.length; i += 4) png.data.set([i & 255, 90, 30, alpha], i);
    return new Uint8Array(PNG.sync.write(png, { colorType, inputHasAlpha }));
  };
  // A transparency chunk added by hand after the header, as palette and RGB PNGs carry it.
  const withTRNS = (bytes) => {
    const chunk = new Uint8Array([0, 0, 0, 6, 0x74, 0x52, 0x4e, 0x53, 0, 1, 0, 2, 0, 3, 0, 0, 0, 0]);
    return new Uint8Array([...bytes.subarray(0, 33), ...chunk, ...bytes.subarray(33)]);
  };
  const rgb = encode(2, true);
  const cases = [
    ['RGB', rgb, true], ['grey', encode(0, true), true], ['RGB with alpha', encode(6, true), false],
    ['RGB with a transparency chunk', withTRNS(rgb), false],
    ['a JPEG', dataURLBytes(await toJPEG(bytesToDataURL(rgb, 'image/png'), nodeCodec).then((b) => bytesToDataURL(b, 'image/jpeg'))), false],
    ['too short', rgb.subarray(0, 20), false],
  ];
  for (const [name, bytes, expected] of cases) assert.equal(pngWithoutAlpha(bytes), expected, name);
  // Such a picture is turned into a JPEG without reading its pixels back; one with alpha is checked.
  const seen = [];
  const spy = { ...nodeCodec, opaque: (s) => (seen.push(s.width), nodeCodec.opaque(s)) };
  assert.equal((await opaquePNGAsJPEG(bytesToDataURL(rgb, 'image/png'), 1200, 0.8, spy))?.type, 'image/jpeg');
  assert.deepEqual(seen, []);
  assert.equal((await opaquePNGAsJPEG(bytesToDataURL(encode(6, true, 128), 'image/png'), 1200, 0.8, spy)), null);
  assert.deepEqual(seen, [4]);
});

test('one picture for several stores is drawn once at each size, whatever the qualities asked at it', async () => {
  const drawn = [];
  const spy = { ...nodeCodec, draw: (p, w, h, bg) => (drawn.push(`${w} ${bg}`), nodeCodec.draw(p, w, h, bg)) };
  const src = photoPNG(1000, 300, { noise: true, grain: 3 });
  const shrink = shrinkerOf(src, spy);
  const sizes = [[1200, 0.8], [800, 0.8], [1200, 0.88], [800, 0.85], [1600, 0.82]];
  const got = [];
  for (const [w, q] of sizes) got.push(await shrink(w, q));
  // Asked whole, it is the picture's JPEG on white at its own size, as `toJPEG` makes it.
  const whole = await shrink(0, 0.92, true);
  assert.ok(Buffer.from(whole.bytes).equals(Buffer.from(await toJPEG(src, nodeCodec))), 'whole: the bytes toJPEG gives');
  assert.deepEqual([whole.type, whole.ext], ['image/jpeg', 'jpg']);
  // Its own 1000 pixels (the PNG is not wider than 1200 or 1600) and 800, and on white for the whole JPEG.
  assert.deepEqual(drawn, ['1000 null', '800 null', '1000 #ffffff']);
  // Each the same as that store's picture drawn on its own.
  for (let k = 0; k < sizes.length; k++) {
    const alone = await shrinkImage(src, sizes[k][0], sizes[k][1], nodeCodec);
    assert.equal(got[k].type, alone.type);
    assert.ok(Buffer.from(got[k].bytes).equals(Buffer.from(alone.bytes)), String(sizes[k]));
  }
});

test('stores whose widths both exceed a PNG share its one JPEG; a wider PNG is drawn for each width', async () => {
  const encodes = [];
  const spy = { ...nodeCodec, encode: (s, mime, q) => (encodes.push(`${mime} ${s.width}`), nodeCodec.encode(s, mime, q)) };
  const narrow = photoPNG(700, 400, { noise: true, grain: 5 });
  const wide = photoPNG(1000, 300, { noise: true, grain: 3 });
  assert.ok(dataURLBytes(narrow).length > PNG_TO_JPEG_OVER && dataURLBytes(wide).length > PNG_TO_JPEG_OVER);
  assert.equal(dataURLHeaderSize(narrow).w, 700);
  const book = (src) => ({ title: 'P', elements: [{ id: 'c', type: 'chapter', title: 'C', html: `<figure class="image"><img src="${src}" alt="P"></figure>` }] });
  const names = [];
  // Kindle takes 1200 pixels at 0.8, the generic store 800 at 0.8.
  for (const [src, store] of [[narrow, 'kindle'], [narrow, 'generic'], [wide, 'kindle'], [wide, 'generic']]) {
    const epub = await readEpub(await buildEpub(book(src), store, { codec: spy, fontUses: false, save: () => {} }));
    names.push(...epub.names.filter((n) => n.startsWith('OEBPS/images/img-')));
  }
  // The wide one is fitted as a PNG and tried as a JPEG at 800.
  assert.deepEqual(encodes, ['image/jpeg 700', 'image/jpeg 1000', 'image/png 800', 'image/jpeg 800']);
  assert.deepEqual(names, Array(4).fill('OEBPS/images/img-1.jpg'));
});

test('the header size of a data URL is read from its start alone', () => {
  const png = photoPNG(321, 123);
  assert.deepEqual(dataURLHeaderSize(png), { w: 321, h: 123 });
  assert.deepEqual(dataURLHeaderSize(png.slice(0, 80)), { w: 321, h: 123 });
  assert.equal(dataURLHeaderSize('data:image/png;base64,AAAA'), null);
  assert.equal(dataURLHeaderSize('data:image/svg+xml,%3Csvg%2F%3E'), null);
  // A JPEG whose frame header follows a long block of camera data.
  const exif = 20000;
  const jpeg = new Uint8Array(2 + 2 + exif + 11 + 2);
  jpeg.set([0xff, 0xd8, 0xff, 0xe1, exif >> 8, exif & 255]);
  jpeg.set([0xff, 0xc0, 0, 11, 8, 0x01, 0x2c, 0x02, 0x58, 3, 0, 0xff, 0xd9], 4 + exif);
  assert.deepEqual(dataURLHeaderSize(bytesToDataURL(jpeg, 'image/jpeg')), { w: 600, h: 300 });
});
