// A large book made the same way every time: 150,000 words in 60 chapters,
// with pictures (noisy PNGs of about 1 MB, which do not compress), notes and
// scene breaks. Used by the benchmarks.
import { deflateSync } from 'node:zlib';

// mulberry32: small, fast and repeatable.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const WORDS = (
  'the harbour lamp kept its watch over water and stone while gulls argued above the nets ' +
  'she carried flour and salt down the narrow stair to the kitchen where bread waited in its tins ' +
  'morning came grey and patient across the bay and the ferry bell rang twice before anyone answered ' +
  'an old recipe folded into quarters lay under the tea caddy with a name written in pencil ' +
  'he said nothing for a long time then laughed and the sound of it filled the small bright room ' +
  'rain on the window slate roofs shining a cat asleep on the warm bricks beside the oven door'
).split(' ');

function crc32(bytes) {
  let c = ~0;
  for (let i = 0; i < bytes.length; i++) {
    c ^= bytes[i];
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

/** A valid RGB PNG of noise, about `bytes` long. */
export function noisePNG(next, bytes = 1_000_000) {
  const width = 580;
  const height = Math.ceil(bytes / (width * 3));
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let i = 0; i < raw.length; i++) raw[i] = i % (width * 3 + 1) === 0 ? 0 : (next() * 256) | 0;
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw, { level: 1 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

/**
 * The benchmark book: `words` words over `chapters` chapters, `pictures`
 * pictures spread through them, a footnote every few paragraphs and scene
 * breaks between scenes.
 */
export function generateBook({ words = 150_000, chapters = 60, pictures = 20, pictureBytes = 1_000_000, seed = 7 } = {}) {
  const next = random(seed);
  const word = () => WORDS[(next() * WORDS.length) | 0];
  const notes = {};
  const pics = [];
  for (let i = 0; i < pictures; i++) pics.push(`data:image/png;base64,${noisePNG(next, pictureBytes).toString('base64')}`);
  const perChapter = Math.floor(words / chapters);
  const elements = [
    { id: 'title0001', type: 'title', title: '', html: '' },
    { id: 'copy00001', type: 'copyright', title: 'Copyright', html: '<p>Copyright © 2026 Bench Author</p>' },
    { id: 'toc000001', type: 'toc', title: 'Contents', html: '' },
  ];
  let noteCount = 0;
  for (let c = 0; c < chapters; c++) {
    let left = perChapter;
    const html = [];
    let para = 0;
    while (left > 0) {
      const n = Math.min(left, 40 + ((next() * 80) | 0));
      left -= n;
      const text = Array.from({ length: n }, word);
      text[0] = text[0][0].toUpperCase() + text[0].slice(1);
      let p = `<p>${text.join(' ')}.`;
      if (para % 7 === 3) {
        const id = `n${++noteCount}`;
        notes[id] = { kind: 'foot', html: `<p>${Array.from({ length: 12 }, word).join(' ')}.</p>` };
        p += `<sup class="noteref" data-note="${id}"></sup>`;
      }
      html.push(p + '</p>');
      if (para % 25 === 24) html.push('<hr>');
      para++;
    }
    if (pics.length && c % Math.ceil(chapters / pictures) === 0) {
      const src = pics[Math.floor(c / Math.ceil(chapters / pictures)) % pics.length];
      html.splice(2, 0, `<figure class="image"><img src="${src}" alt="Picture ${c + 1}"></figure>`);
    }
    elements.push({ id: `ch${String(c + 1).padStart(7, '0')}`, type: 'chapter', title: `Chapter ${c + 1}`, html: html.join('') });
  }
  return { title: 'The Long Benchmark', author: 'Bench Author', language: 'en', notes, elements };
}
