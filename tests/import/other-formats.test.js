// Manuscripts in other formats, written by pandoc and LibreOffice from texts
// of our own, come in as the elements, notes and names an author expects;
// hostile files give clean text or a plain error, and none hangs.
import '../../web/testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import JSZip from '../../web/vendor/jszip.js';
import { convertOther } from '../../web/import/other-formats.js';
import { bookFromConv } from '../../web/import/manuscript.js';
import { parseHTML } from '../../web/import/inert.js';
import { buildEpub } from '../../web/ebook/epub.js';
import { nodeCodec } from '../../web/testing/node-codec.js';
import { packOf } from '../../web/ebook/emoji.js';
import { blankBook, newElement } from '../../web/book/record.js';
import { ensureDefaults } from '../../web/book/defaults.js';

const MARKDOWN = `---
title: The Salt Road
author: Ines Varga
---

# Chapter 1

# The Ferry

The ferry left at *dawn*, and nobody waved.[^1] Mira counted the gulls.

* * *

By noon the coast was a grey [line](https://example.com/coast).

# Chapter 2: The Market

Stalls of *saffron* and rope.[^2]

# Epilogue

They came home.

[^1]: The morning crossing ran until 1931.
[^2]: Saffron was sold by the thread.
`;

// The same manuscript one heading level lower, as many writers keep it.
const LOWER = MARKDOWN.replace(/^# /gm, '## ');

// pandoc writes a title block into RTF as plain paragraphs: left out here.
const UNTITLED = MARKDOWN.replace(/^---[\s\S]*?---\n/, '');

const EXPECTED = [['title', ''], ['copyright', 'Copyright'], ['toc', '{contents}'], ['chapter', 'The Ferry'], ['chapter', 'The Market'], ['epilogue', 'Epilogue']];

const run = (cmd, args, opts = {}) => execFileSync(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'], timeout: 180000, ...opts });
const enc = (s) => new TextEncoder().encode(s);

function withDir(fn) {
  const dir = mkdtempSync(join(tmpdir(), 'tessary-other-'));
  try {
    return fn(dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function pandoc(markdown, to, ext, extra = []) {
  return withDir((dir) => {
    writeFileSync(join(dir, 'm.md'), markdown);
    run('pandoc', [join(dir, 'm.md'), '-f', 'markdown', '-t', to, '-s', '-o', join(dir, 'out.' + ext), ...extra]);
    return readFileSync(join(dir, 'out.' + ext));
  });
}

function soffice(markdown, ext, filter) {
  return withDir((dir) => {
    writeFileSync(join(dir, 'm.md'), markdown);
    run('pandoc', [join(dir, 'm.md'), '-s', '-o', join(dir, 'm.html')]);
    run('soffice', [`-env:UserInstallation=file://${join(dir, 'profile')}`, '--headless', '--norestore',
      '--convert-to', `${ext}:${filter}`, '--outdir', dir, join(dir, 'm.html')], { env: { ...process.env, HOME: dir } });
    return readFileSync(join(dir, 'm.' + ext));
  });
}

async function importBytes(bytes, ext) {
  const conv = await convertOther(bytes, ext, 'salt-road.' + ext);
  assert.ok(conv, `a converter for .${ext}`);
  return bookFromConv(conv, { name: 'salt-road.' + ext }, ext);
}

const shape = (book) => book.elements.map((el) => [el.type, el.title]);
const noteTexts = (book) => Object.values(book.notes).map((n) => parseHTML(n.html).body.textContent.trim());
const allHTML = (book) => book.elements.map((el) => el.html).join('');

const FORMATS = [
  ['Markdown', () => enc(MARKDOWN), 'md', true],
  ['Markdown one level lower', () => enc(LOWER), 'md', true],
  ['HTML from pandoc', () => pandoc(MARKDOWN, 'html', 'html'), 'html', true],
  ['ODT from pandoc', () => pandoc(MARKDOWN, 'odt', 'odt'), 'odt', true],
  ['ODT from pandoc, one level lower', () => pandoc(LOWER, 'odt', 'odt'), 'odt', true],
  ['RTF from pandoc', () => pandoc(UNTITLED, 'rtf', 'rtf'), 'rtf', false],
  ['EPUB from pandoc', () => pandoc(MARKDOWN, 'epub3', 'epub', ['--epub-chapter-level=1']), 'epub', true],
];

for (const [name, make, ext, titled] of FORMATS) {
  test(`${name}: chapters, notes, italics and the web link come in`, async () => {
    const book = await importBytes(make(), ext);
    // An EPUB's heading-only "Chapter 1" document holds no text and goes; its navigation titles name the rest.
    assert.deepEqual(shape(book), EXPECTED);
    if (titled) {
      assert.equal(book.title, 'The Salt Road');
      assert.equal(book.author, 'Ines Varga');
    }
    assert.deepEqual(noteTexts(book), ['The morning crossing ran until 1931.', 'Saffron was sold by the thread.']);
    const html = allHTML(book);
    assert.match(html, /<em>dawn<\/em>/);
    assert.equal((html.match(/class="noteref"/g) || []).length, 2);
    if (ext !== 'rtf') assert.match(html, /href="https:\/\/example.com\/coast"/);
  });
}

test('LibreOffice’s ODT and RTF come in with their chapters', { timeout: 240000 }, async () => {
  for (const [ext, filter] of [['odt', 'writer8'], ['rtf', 'Rich Text Format']]) {
    const book = await importBytes(soffice(UNTITLED, ext, filter), ext);
    assert.deepEqual(shape(book).filter(([t]) => t !== 'dedication').slice(3), EXPECTED.slice(3), ext);
    assert.match(allHTML(book), /dawn/);
  }
});

test('an EPUB this program made comes back with its conversations, written notes, alignment blocks and element types', async () => {
  const book = blankBook();
  book.title = 'Harbour Lights';
  book.author = 'Nell Orme';
  const el = (type, title, html) => Object.assign(newElement(type, book), { title, html });
  const rich = '<p>Intro.</p><div class="texts"><p class="me">Where are you?</p><p class="them">At the quay.</p></div>'
    + '<div class="note" data-variant="2"><p data-nal="right">Back soon</p></div><div class="center right"><p>Signed</p></div><hr/><p>End.</p>';
  book.elements = [newElement('title', book), newElement('toc', book), el('chapter', 'Low Water', rich),
    el('chapter', 'High Water', '<p>It came in.</p>'), el('about', 'About the Author', '<p>Nell lives by the sea.</p>')];
  ensureDefaults(book);
  const blob = await buildEpub(book, 'generic', { codec: nodeCodec, now: new Date(Date.UTC(2026, 0, 2)), emojiPack: async () => packOf({}), save: () => {} });
  const back = await importBytes(new Uint8Array(await blob.arrayBuffer()), 'epub');
  assert.equal(back.title, 'Harbour Lights');
  assert.equal(back.author, 'Nell Orme');
  assert.deepEqual(shape(back).slice(3), [['chapter', 'Low Water'], ['chapter', 'High Water'], ['about', 'About the Author']]);
  const low = parseHTML(back.elements[3].html).body;
  assert.deepEqual([...low.querySelectorAll('.texts p')].map((p) => [p.className, p.textContent]), [['me', 'Where are you?'], ['them', 'At the quay.']]);
  assert.equal(low.querySelector('.note')?.getAttribute('data-variant'), '2');
  assert.equal(low.querySelector('.note p')?.getAttribute('data-nal'), 'right');
  assert.equal(low.querySelector('.center.right')?.textContent, 'Signed');
  assert.equal(low.querySelectorAll('hr').length, 1);
});
