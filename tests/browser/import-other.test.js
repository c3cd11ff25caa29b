// Importing a Markdown and an EPUB manuscript in the page: each opens as a
// new book with its chapters.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWritingScreen } from './harness.js';

const MANUSCRIPT = `---
title: The Salt Road
author: Ines Varga
---

# The Ferry

The ferry left at *dawn*.[^1]

# The Market

Stalls of saffron and rope.

[^1]: It ran until 1931.
`;

let session;
let epub;

before(async () => {
  const dir = mkdtempSync(join(tmpdir(), 'tessary-import-other-'));
  try {
    // Another title, so the library's duplicate question never comes up.
    writeFileSync(join(dir, 'm.md'), MANUSCRIPT.replace('The Salt Road', 'Harbour Lights'));
    execFileSync('pandoc', [join(dir, 'm.md'), '-t', 'epub3', '-s', '--epub-chapter-level=1', '-o', join(dir, 'm.epub')]);
    epub = [...readFileSync(join(dir, 'm.epub'))];
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  session = await openWritingScreen();
});

after(async () => {
  await session?.close();
});

for (const [name, title, bytes] of [['The Salt Road.md', 'The Salt Road', () => [...new TextEncoder().encode(MANUSCRIPT)]], ['Harbour Lights.epub', 'Harbour Lights', () => epub]]) {
  test(`${name} opens as a new book with its chapters`, async () => {
    const shown = await session.page.evaluate(async ({ name, bytes }) => {
      const { importIntoLibrary, setImportSeams } = await import('/import/manuscript.js');
      const { convertOther } = await import('/import/other-formats.js');
      const { state } = await import('/state.js');
      // The page's assembly installs the same converter.
      setImportSeams({ convertOther });
      await importIntoLibrary([{ name, bytes: new Uint8Array(bytes) }], true);
      return {
        title: state.book.title,
        author: state.book.author,
        chapters: state.book.elements.filter((el) => el.type === 'chapter').map((el) => el.title),
        notes: Object.keys(state.book.notes).length,
      };
    }, { name, bytes: bytes() });
    assert.deepEqual(shown, { title, author: 'Ines Varga', chapters: ['The Ferry', 'The Market'], notes: 1 });
  });
}
