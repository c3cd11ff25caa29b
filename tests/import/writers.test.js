// Word files written by other programs (pandoc, LibreOffice Writer) from
// manuscripts of our own: chapters, italics, footnotes, a dedication, a
// scene break, a table and tracked changes come in as the elements, notes
// and marks an author expects.
import '../../web/testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { docxToConv } from '../../web/import/word.js';
import { bookFromConv } from '../../web/import/manuscript.js';
import { parseHTML } from '../../web/import/inert.js';

const MARKDOWN = `---
title: The Salt Road
author: Ines Varga
---

For Tomas, who walked it first.

# Chapter 1

# The Ferry

The ferry left at *dawn*, and nobody waved.[^1] Mira counted the gulls.

\\* \\* \\*

By noon the coast was a [pale ]{.deletion author="Ed" date="2024-02-01T09:00:00Z"}[grey ]{.insertion author="Ed" date="2024-02-01T09:00:00Z"}line.

| Port | Miles |
|------|-------|
| Vell | 40 |

# Chapter 2: The Market

Stalls of *saffron* and rope.[^2]

# Epilogue

They came home.

[^1]: The morning crossing ran until 1931.
[^2]: Saffron was sold by the thread.
`;

// Flat OpenDocument text, as LibreOffice writes it, with a tracked deletion and insertion.
const FODT = `<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:meta><dc:title>Lanterns</dc:title><meta:initial-creator>Owen Hale</meta:initial-creator><dc:creator>Owen Hale</dc:creator></office:meta>
 <office:styles>
  <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:default-outline-level="1"/>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>
  <style:style style:name="T1" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
 </office:automatic-styles>
 <office:body><office:text>
  <text:tracked-changes>
   <text:changed-region text:id="ct1"><text:deletion><office:change-info><dc:creator>Ed</dc:creator><dc:date>2024-02-01T09:00:00</dc:date></office:change-info><text:p>old </text:p></text:deletion></text:changed-region>
   <text:changed-region text:id="ct2"><text:insertion><office:change-info><dc:creator>Ed</dc:creator><dc:date>2024-02-01T09:00:00</dc:date></office:change-info></text:insertion></text:changed-region>
  </text:tracked-changes>
  <text:p>In memory of my father.</text:p>
  <text:h text:style-name="Heading_20_1" text:outline-level="1">Chapter One</text:h>
  <text:p>The lanterns were <text:span text:style-name="T1">lit</text:span> at six.<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>Six by the harbour clock.</text:p></text:note-body></text:note></text:p>
  <text:p text:style-name="P1">* * *</text:p>
  <text:p>The <text:change text:change-id="ct1"/><text:change-start text:change-id="ct2"/>new <text:change-end text:change-id="ct2"/>keeper climbed.</text:p>
  <table:table table:name="T"><table:table-column table:number-columns-repeated="2"/>
   <table:table-row><table:table-cell><text:p>Lamp</text:p></table:table-cell><table:table-cell><text:p>Hours</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell><text:p>North</text:p></table:table-cell><table:table-cell><text:p>9</text:p></table:table-cell></table:table-row>
  </table:table>
  <text:h text:style-name="Heading_20_1" text:outline-level="1">Chapter Two: Fog</text:h>
  <text:p>Fog came in.</text:p>
 </office:text></office:body>
</office:document>
`;

const run = (cmd, args, opts = {}) => execFileSync(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'], timeout: 180000, ...opts });

function withDir(fn) {
  const dir = mkdtempSync(join(tmpdir(), 'tessary-import-'));
  try {
    return fn(dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const shape = (book) => book.elements.map((el) => [el.type, el.title]);
const root = (html) => parseHTML(html).body;

test('a manuscript pandoc wrote comes in with its chapters, notes, dedication, break, table and tracked changes', async () => {
  const bytes = withDir((dir) => {
    writeFileSync(join(dir, 'm.md'), MARKDOWN);
    run('pandoc', [join(dir, 'm.md'), '-o', join(dir, 'm.docx')]);
    return readFileSync(join(dir, 'm.docx'));
  });
  const conv = await docxToConv(bytes);
  const book = await bookFromConv(conv, { name: 'salt-road.docx' }, 'docx');
  assert.equal(book.title, 'The Salt Road');
  assert.equal(book.author, 'Ines Varga');
  assert.equal(book.language, 'en');
  assert.deepEqual(shape(book), [
    ['title', ''], ['copyright', 'Copyright'], ['dedication', 'Dedication'], ['toc', '{contents}'],
    ['chapter', 'The Ferry'], ['chapter', 'The Market'], ['epilogue', 'Epilogue'],
  ]);
  const ferry = root(book.elements[4].html);
  assert.equal(ferry.querySelector('em')?.textContent, 'dawn');
  assert.equal(ferry.querySelectorAll('hr').length, 1, 'the scene break');
  assert.ok(ferry.querySelector('table'), 'the table');
  assert.equal(ferry.querySelector('del.tc')?.textContent.trim(), 'pale');
  assert.equal(ferry.querySelector('ins.tc')?.textContent.trim(), 'grey');
  const notes = Object.values(book.notes);
  assert.deepEqual(notes.map((n) => [n.kind, root(n.html).textContent.trim()]),
    [['foot', 'The morning crossing ran until 1931.'], ['foot', 'Saffron was sold by the thread.']]);
  const marked = book.elements.flatMap((el) => [...root(el.html).querySelectorAll('sup.noteref')].map((s) => s.getAttribute('data-note')));
  assert.deepEqual(marked.sort(), Object.keys(book.notes).sort());
  assert.match(book.elements[2].html, /For Tomas/);
});

test('a manuscript LibreOffice Writer saved as Word comes in the same way', async () => {
  const bytes = withDir((dir) => {
    writeFileSync(join(dir, 'lanterns.fodt'), FODT);
    run('soffice', [`-env:UserInstallation=file://${join(dir, 'profile')}`, '--headless', '--norestore',
      '--convert-to', 'docx:MS Word 2007 XML', '--outdir', dir, join(dir, 'lanterns.fodt')], { env: { ...process.env, HOME: dir } });
    return readFileSync(join(dir, 'lanterns.docx'));
  });
  const conv = await docxToConv(bytes);
  const book = await bookFromConv(conv, { name: 'lanterns.docx' }, 'docx');
  assert.equal(book.title, 'Lanterns');
  assert.equal(book.author, 'Owen Hale');
  assert.deepEqual(shape(book), [
    ['title', ''], ['copyright', 'Copyright'], ['dedication', 'Dedication'], ['toc', '{contents}'],
    ['chapter', ''], ['chapter', 'Fog'],
  ]);
  const one = root(book.elements[4].html);
  assert.equal(one.querySelector('em')?.textContent, 'lit');
  assert.equal(one.querySelectorAll('hr').length, 1, 'the centred scene break');
  assert.ok(one.querySelector('table'));
  assert.equal(one.querySelector('del.tc')?.textContent, 'old ');
  assert.equal(one.querySelector('ins.tc')?.textContent, 'new ');
  assert.deepEqual(Object.values(book.notes).map((n) => [n.kind, root(n.html).textContent.trim()]), [['foot', 'Six by the harbour clock.']]);
  assert.equal(one.querySelectorAll('sup.noteref').length, 1);
});
