// A large book made the same way every time: 150,000 words in 60 chapters,
// with pictures (noisy PNGs of about 1 MB, which do not compress), notes and
// scene breaks, in prose of a realistic vocabulary. Used by the benchmarks
// and by the tests that judge whole books.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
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

// The vocabulary: the commonest English words in their usual order, then
// the SCOWL lists (Debian scowl, as the spelling word lists use) from common
// to rarer, each size shuffled the same way every time. Words are drawn at
// Zipf-like frequencies, so a book has thousands of distinct words, a few
// very frequent and most rare, as real prose does: caches of widths,
// hyphenation and text meet new words all the way through.
const COMMON = (
  'the of and to a in that it was he for on is with as his had at by not be this but from they she or her which ' +
  'you all were there an have one we their been has would so when who will no more if out up into said what them ' +
  'its about then than could some him time only my me like other over these two new may any now first very after ' +
  'our also did down made can before way even many where back must through little much your well should how years ' +
  'just those still went long being own here upon never same another while last might great old day both each ' +
  'under again once house thought night eyes nothing without face away good asked head hand door room water'
).split(' ');
const SCOWL = '/usr/share/dict/scowl';
const SIZES = [10, 20, 35];
const ZIPF_OFFSET = 2.7;
const ZIPF_EXPONENT = 1.1;

let vocabulary = null;

function readVocabulary() {
  const words = [...COMMON];
  const seen = new Set(words);
  const shuffle = random(20260101);
  for (const size of SIZES) {
    const file = join(SCOWL, `english-words.${size}`);
    if (!existsSync(file)) {
      throw new Error(`The benchmark book draws its words from ${file} (Debian scowl, which tools/setup.sh installs).`);
    }
    const tier = readFileSync(file, 'utf8').split('\n').filter((w) => /^[a-z]+$/.test(w) && !seen.has(w));
    for (let i = tier.length - 1; i > 0; i--) {
      const j = Math.floor(shuffle() * (i + 1));
      [tier[i], tier[j]] = [tier[j], tier[i]];
    }
    for (const w of tier) seen.add(w);
    words.push(...tier);
  }
  // Cumulative Zipf-Mandelbrot weights (rank + 2.7) ^ -1.1, for drawing by rank.
  const cumulative = new Float64Array(words.length);
  let total = 0;
  for (let r = 0; r < words.length; r++) cumulative[r] = total += (r + 1 + ZIPF_OFFSET) ** -ZIPF_EXPONENT;
  return { words, cumulative, total };
}

/** The words the benchmark book draws from, most frequent first. */
export function benchVocabulary() {
  vocabulary ||= readVocabulary();
  return vocabulary.words;
}

// A word drawn at its Zipf frequency with the random source `next`.
function drawWord(next) {
  const { words, cumulative, total } = (vocabulary ||= readVocabulary());
  const x = next() * total;
  let lo = 0;
  let hi = words.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (cumulative[mid] < x) lo = mid + 1;
    else hi = mid;
  }
  return words[lo];
}

const capital = (w) => w[0].toUpperCase() + w.slice(1);

// A paragraph of n words in sentences of 5 to 28 words, some with a comma.
function prose(next, n) {
  const out = [];
  let left = n;
  while (left > 0) {
    let len = Math.min(left, 5 + ((next() * 24) | 0));
    if (left - len > 0 && left - len < 4) len = left;
    left -= len;
    const sentence = Array.from({ length: len }, () => drawWord(next));
    sentence[0] = capital(sentence[0]);
    for (let k = 3; k < len - 2; k++) if (next() < 0.07) sentence[k] += ',';
    out.push(sentence.join(' ') + '.');
  }
  return out.join(' ');
}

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
      let p = `<p>${prose(next, n)}`;
      if (para % 7 === 3) {
        const id = `n${++noteCount}`;
        notes[id] = { kind: 'foot', html: `<p>${prose(next, 12)}</p>` };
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
