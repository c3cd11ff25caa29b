// EPUB files built the way the page builds them: pictures drawn on the
// browser's canvas, fonts analysed by laying the pages out, subsets made by
// the bundled HarfBuzz. The files are judged by EPUBCheck and read back
// with an independent font reader.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from 'jszip';
import fontkit from '@pdf-lib/fontkit';
import { openPage } from './harness.js';
import { epubcheck, problems } from '../epub/epubcheck.js';
import { headerSize, sniffPicture } from '../../web/ebook/data-url.js';
import { ornamentSVG } from '../../web/design/ornaments.js';
import { DEFAULT_STYLE } from '../../web/render/style-seam.js';

let session;
before(async () => {
  session = await openPage();
});
after(async () => {
  await session?.close();
});

const fromBase64 = (b64) => new Uint8Array(Buffer.from(b64, 'base64'));

// Builds EPUBs of the rich fixture in the page; returns store → bytes and the page's text.
async function buildInPage(editions) {
  const out = await session.page.evaluate(async (list) => {
    const { richBook } = await import('/ebook/fixture-epub.js');
    const { buildEpub } = await import('/ebook/epub.js');
    const toB64 = async (blob) => {
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(s);
    };
    const files = {};
    for (const [name, store, prefs] of list) {
      const book = richBook();
      book.opts = { kindleCover: true };
      files[name] = await toB64(await buildEpub(book, store, { prefs, save: () => {} }));
    }
    return files;
  }, editions);
  return Object.fromEntries(Object.entries(out).map(([k, v]) => [k, fromBase64(v)]));
}

test('the page builds files EPUBCheck accepts, with a PNG ornament and emoji pictures for Kindle', async () => {
  const files = await buildInPage([['kindle', 'kindle', {}], ['kobo', 'kobo', {}], ['epub2', 'generic', { genericFormat: 'epub2' }]]);
  for (const [name, bytes] of Object.entries(files)) {
    assert.deepEqual(problems(await epubcheck(bytes, `${name}.epub`)), [], name);
  }
  const kindle = await JSZip.loadAsync(files.kindle);
  // Four times the drawing's own size.
  const ornament = await kindle.file('OEBPS/images/ornament.png').async('uint8array');
  const drawing = ornamentSVG(DEFAULT_STYLE.ornament);
  const [w, h] = ['width', 'height'].map((a) => Number(new RegExp(`\\s${a}="([0-9.]+)"`).exec(drawing)[1]));
  assert.deepEqual(headerSize(ornament), { w: w * 4, h: h * 4 });
  const emoji = Object.keys(kindle.files).filter((n) => n.startsWith('OEBPS/images/emoji/'));
  assert.deepEqual(emoji.sort(), ['0031-20e3', '1f1e9-1f1ea', '1f389', '1f44d-1f3fd', '1f468-200d-1f469-200d-1f467']
    .map((k) => `OEBPS/images/emoji/${k}.png`).sort());
  for (const name of emoji) assert.equal(sniffPicture(await kindle.file(name).async('uint8array')), 'image/png');
  const kobo = await JSZip.loadAsync(files.kobo);
  assert.ok(kobo.file('OEBPS/images/ornament.svg'), 'other stores keep the drawing');
  assert.deepEqual(session.errors, []);
});

test('embedded fonts are the faces the pages use, and cover every character of the text they can show', async () => {
  const [kobo] = Object.values(await buildInPage([['kobo', 'kobo', {}]]));
  const zip = await JSZip.loadAsync(kobo);
  const fonts = Object.keys(zip.files).filter((n) => n.startsWith('OEBPS/fonts/')).sort();
  // Manrope has a bold face and IBM Plex Mono four, but the conversation and the code are set in their regular face only.
  assert.ok(fonts.includes('OEBPS/fonts/manrope-regular.ttf'));
  assert.ok(!fonts.includes('OEBPS/fonts/manrope-bold.ttf'));
  assert.ok(fonts.includes('OEBPS/fonts/ibm-plex-mono-regular.ttf'));
  assert.ok(!fonts.includes('OEBPS/fonts/ibm-plex-mono-bolditalic.ttf'));
  assert.ok(fonts.includes('OEBPS/fonts/libre-baskerville-italic.ttf'));
  let text = '';
  for (const name of Object.keys(zip.files).filter((n) => n.endsWith('.xhtml'))) {
    text += (await zip.file(name).async('string')).replace(/<[^>]*>/g, ' ');
  }
  const chars = [...new Set(text)].map((c) => c.codePointAt(0));
  for (const name of fonts) {
    const subset = fontkit.create(Buffer.from(await zip.file(name).async('uint8array')));
    const source = fontkit.create(Buffer.from(await (await fetch(`${session.origin}/print/fonts/${name.slice('OEBPS/fonts/'.length)}`)).arrayBuffer()));
    assert.equal(subset.familyName, source.familyName, name);
    for (const cp of chars) {
      if (source.hasGlyphForCodePoint(cp)) assert.ok(subset.hasGlyphForCodePoint(cp), `${name} lost U+${cp.toString(16)}`);
    }
  }
});

test('the canvas makes an opaque photograph a JPEG within the store width and keeps a PNG with transparency', async () => {
  const result = await session.page.evaluate(async () => {
    const { buildEpub } = await import('/ebook/epub.js');
    const { shrinkImage } = await import('/ebook/pictures.js');
    const { readEpub } = await import('/ebook/fixture-epub.js');
    // Grain on every pixel, or on one in eight (a photograph's PNG of about 2 MB).
    const picture = async (w, h, type, alphaPixel, every = 1) => {
      const canvas = new OffscreenCanvas(w, h);
      const g = canvas.getContext('2d');
      const data = g.createImageData(w, h);
      let seed = 3;
      for (let i = 0; i < data.data.length; i += 4) {
        seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
        data.data[i] = (i / 4) % w * 255 / w;
        data.data[i + 1] = (i / 4) % every === 0 ? seed >>> 24 : 128;
        data.data[i + 2] = 90;
        data.data[i + 3] = 255;
      }
      if (alphaPixel) data.data[3] = 128;
      g.putImageData(data, 0, 0);
      const blob = await canvas.convertToBlob({ type, quality: 0.95 });
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return `data:${blob.type};base64,${btoa(s)}`;
    };
    const photo = await picture(3000, 2000, 'image/png', false, 8);
    const webp = await picture(900, 600, 'image/webp');
    const book = {
      title: 'Canvas', author: 'A', elements: [
        { id: 'c1', type: 'chapter', title: 'One', html: `<figure class="image"><img src="${photo}" alt="Photo"></figure><figure class="image"><img src="${webp}" alt="Web"></figure>` },
        { id: 'c2', type: 'chapter', title: 'Two', html: `<figure class="image"><img src="${photo}" alt="Again"></figure>` },
      ],
    };
    const epub = await readEpub(await buildEpub(book, 'kobo', { save: () => {} }));
    const jpg = await epub.bytes('OEBPS/images/img-1.jpg');
    const second = epub.names.find((n) => n.startsWith('OEBPS/images/img-2'));
    const translucent = await picture(900, 600, 'image/png', true);
    return {
      photoBytes: atob(photo.split(',')[1]).length,
      names: epub.names.filter((n) => n.startsWith('OEBPS/images/img-')),
      jpgHead: Array.from(jpg.subarray(0, 65536)),
      second,
      pages: [epub.text['OEBPS/001-chapter.xhtml'], epub.text['OEBPS/002-chapter.xhtml']],
      translucentKept: (await shrinkImage(translucent, 1200, 0.82)) === null,
      translucentBytes: atob(translucent.split(',')[1]).length,
    };
  });
  assert.ok(result.photoBytes > 300 * 1024, 'the photograph is a large PNG');
  assert.equal(result.names.length, 2);
  assert.deepEqual(headerSize(new Uint8Array(result.jpgHead)), { w: 1200, h: 800 });
  assert.match(result.second, /^OEBPS\/images\/img-2\.(?:jpg|png)$/, 'a WebP picture is written in a format every reader shows');
  for (const page of result.pages) {
    assert.match(page, /"images\/img-1\.jpg"/);
    assert.doesNotMatch(page, /img-1\.png/);
  }
  assert.ok(result.translucentBytes > 300 * 1024);
  assert.equal(result.translucentKept, true);
});

test('font use: faces and features the laid-out pages ask for', async () => {
  const uses = await session.page.evaluate(async () => {
    const { ebookFontUses } = await import('/ebook/font-use.js');
    const { xhtml } = await import('/ebook/page.js');
    const css = "body{font-family:'Lora', Georgia, serif}h1{font-family:'Cinzel';font-weight:700}.sc{font-variant:small-caps}"
      + ".num{font-variant-numeric:oldstyle-nums tabular-nums;font-feature-settings:'ss01' 1, 'liga' 0}.q::before{content:'“';font-family:'Playfair Display';font-style:italic}";
    const page = xhtml('T', '<h1>Title</h1><p>Plain <em>italic</em> <span class="sc">caps</span> <span class="num">1234</span></p><blockquote class="q"><p>Q</p></blockquote><p><img src="x.png" alt=""/></p>', 'en');
    const map = await ebookFontUses(css, [page]);
    return Object.fromEntries([...map].map(([family, use]) => [family, { variants: [...use.variants].sort(), features: [...use.features].sort() }]));
  });
  assert.deepEqual(uses.lora, { variants: ['italic', 'regular'], features: ['onum', 'smcp', 'ss01', 'tnum'] });
  assert.deepEqual(uses.cinzel, { variants: ['bold'], features: [] });
  assert.deepEqual(uses['playfair display'], { variants: ['italic'], features: [] });
  assert.ok(!('liga' in uses) && !uses.lora.features.includes('liga'));
});
