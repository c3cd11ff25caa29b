// Pasting into the editor in a real browser, through the system clipboard
// and Ctrl+V: store addresses become store links, other addresses plain
// links, one line never splits a paragraph, several lines become
// paragraphs, and markup from outside is read, never taken as it is.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openWritingScreen } from './harness.js';

let session;
let page;

before(async () => {
  session = await openWritingScreen({ clipboard: true });
  page = session.page;
});
after(async () => {
  await session?.close();
});

let books = 0;

async function openText(html) {
  books++;
  await page.evaluate(async ({ html, n }) => {
    const { showBook } = await import('/desk/saving.js');
    await showBook({ id: `bpaste${n}`, title: 'Paste', author: 'Test', language: 'en', elements: [{ id: `p${n}`, type: 'chapter', title: '', html }] });
  }, { html, n: books });
  await page.waitForFunction((n) => document.querySelector('.el-row.active') && document.getElementById('editor').innerHTML !== '' && document.title.startsWith('Paste'), books);
}

/** Selects `from` to `to` characters into the editor's text (a caret when `to` is left out). */
async function select(from, to = from) {
  await page.evaluate(({ from, to }) => {
    const editor = document.getElementById('editor');
    editor.focus();
    const at = (n) => {
      const walker = document.createTreeWalker(editor, NodeFilter.SHOW_TEXT);
      let left = n;
      while (walker.nextNode()) {
        if (left <= walker.currentNode.data.length) return [walker.currentNode, left];
        left -= walker.currentNode.data.length;
      }
      return [editor, editor.childNodes.length];
    };
    window.getSelection().setBaseAndExtent(...at(from), ...at(to));
  }, { from, to });
}

async function paste({ text = '', html = '' }) {
  await page.evaluate(async ({ text, html }) => {
    const items = { 'text/plain': new Blob([text], { type: 'text/plain' }) };
    if (html) items['text/html'] = new Blob([html], { type: 'text/html' });
    await navigator.clipboard.write([new ClipboardItem(items)]);
  }, { text, html });
  await page.keyboard.press('Control+v');
}

async function record() {
  return page.evaluate(async () => {
    const { saveNow } = await import('/desk/saving.js');
    const { loadStoredBook } = await import('/book/store.js');
    const { state } = await import('/state.js');
    await saveNow();
    const stored = await loadStoredBook(state.book.id);
    return { live: state.book.elements[0].html, stored: stored.elements[0].html };
  });
}

async function expectRecord(html) {
  const r = await record();
  assert.equal(r.live, html);
  assert.equal(r.stored, html);
}

test('a pasted store address makes a store link, any other address a plain link', async () => {
  await openText('<p>Read my book now.</p>');
  await select(8, 12);
  await paste({ text: 'https://www.amazon.com/gp/product/b0abc12345/?maas=maas_adg_1&ref_=aa_maas' });
  await expectRecord('<p>Read my <a class="store-link" data-ids="{&quot;kindle&quot;:{&quot;id&quot;:&quot;B0ABC12345&quot;,&quot;aa&quot;:&quot;maas=maas_adg_1&amp;ref_=aa_maas&quot;}}">book</a> now.</p>');
  assert.equal(await page.textContent('#toast .toast-text'), 'Made a store link for Kindle. Click it to add the other stores.');

  await select(17);
  await paste({ text: '  https://example.com/news  ' });
  await expectRecord('<p>Read my <a class="store-link" data-ids="{&quot;kindle&quot;:{&quot;id&quot;:&quot;B0ABC12345&quot;,&quot;aa&quot;:&quot;maas=maas_adg_1&amp;ref_=aa_maas&quot;}}">book</a> now.<a href="https://example.com/news">https://example.com/news</a></p>');
});

test('one pasted line never splits a paragraph; several lines become paragraphs around the caret', async () => {
  await openText('<p>Before after.</p>');
  await select(7);
  await paste({ text: 'plain words ' });
  await expectRecord('<p>Before plain words after.</p>');
  await select(7);
  await paste({ text: 'bold', html: '<meta charset="utf-8"><p style="margin:0"><b>bold</b> </p>' });
  await expectRecord('<p>Before <strong>bold</strong>plain words after.</p>');

  await openText('<p>Lines: .</p>');
  await select(7);
  await paste({ text: 'one\ntwo\n\n\nthree' });
  await expectRecord('<p>Lines: one</p><p>two</p><p><br></p><p>three.</p>');
  // The paste is one undo step.
  await page.keyboard.press('Control+z');
  await expectRecord('<p>Lines: .</p>');

  // On an empty line the lines take its place.
  await openText('<p>Start.</p><p><br></p><p>End.</p>');
  await select(6);
  await page.keyboard.press('ArrowDown');
  await paste({ text: 'one\r\ntwo' });
  await expectRecord('<p>Start.</p><p>one</p><p>two</p><p>End.</p>');
});

test('markup from outside is read into book markup: scripts, handlers and foreign styles never reach the text', async () => {
  await openText('<p>Here.</p>');
  await select(5);
  await paste({
    text: 'x',
    html: '<div><h1 onclick="alert(1)">Title</h1><p class="MsoNormal" style="color:red">A <i>line</i><script>window.bad=1</script>'
      + '<img src="x" onerror="window.bad=2"></p><p><a href="javascript:alert(1)">link</a> end</p></div>',
  });
  const { live } = await record();
  assert.equal(live, '<p>Here.</p><h2 class="subhead">Title</h2><p>A <em>line</em></p><p>link end</p>');
  assert.equal(await page.evaluate(() => window.bad), undefined);
});
