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

// Chromium reports the inline handlers of hostile markup as blocked by the
// page's policy whenever it parses it, even into an inert document (the
// clipboard's own clean-up on write, the sanitiser's parse): reports, not
// code that ran.
const BLOCKED_HANDLER = /^Executing inline event handler violates/;

function dropBlockedHandlerReports(from) {
  const later = session.errors.splice(from);
  session.errors.push(...later.filter((e) => !BLOCKED_HANDLER.test(e)));
}

async function paste({ text = '', html = '' }) {
  const seen = session.errors.length;
  await page.evaluate(async ({ text, html }) => {
    const items = { 'text/plain': new Blob([text], { type: 'text/plain' }) };
    if (html) items['text/html'] = new Blob([html], { type: 'text/html' });
    await navigator.clipboard.write([new ClipboardItem(items)]);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }, { text, html });
  dropBlockedHandlerReports(seen);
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
  const seen = session.errors.length;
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
  dropBlockedHandlerReports(seen);
});

test('several blocks pasted into a list item, a quotation or a callout go in at the caret, as lines of it', async () => {
  // Each case: the text, where the caret is (characters into it), what is pasted, and the record after.
  const cases = [
    ['<ul><li>First item</li><li>Second</li></ul><p>After.</p>', 6, { text: 'one\ntwo\nthree' },
      '<ul><li>First one</li><li>two</li><li>threeitem</li><li>Second</li></ul><p>After.</p>'],
    ['<blockquote><p>Quoted words.</p></blockquote><p>After.</p>', 7, { text: 'A B C', html: '<p>A</p><p>B</p><p>C</p>' },
      '<blockquote><p>Quoted A</p><p>B</p><p>Cwords.</p></blockquote><p>After.</p>'],
    ['<div class="callout" data-kind="tip"><p class="callout-title">Tip</p><p>Body text.</p></div>', 7, { text: 'x\ny\nz' },
      '<div class="callout" data-kind="tip"><p class="callout-title">Tip</p><p>Bodyx</p><p>y</p><p>z text.</p></div>'],
  ];
  for (const [html, at, clip, expected] of cases) {
    await openText(html);
    await select(at);
    await paste(clip);
    await expectRecord(expected);
  }
  // The pasted text ends where the caret is: typing goes on after it.
  await page.keyboard.type('!');
  await expectRecord('<div class="callout" data-kind="tip"><p class="callout-title">Tip</p><p>Bodyx</p><p>y</p><p>z! text.</p></div>');
});

test('clipboard markup that holds nothing the book keeps pastes its plain text', async () => {
  await openText('<p>Start end.</p>');
  await select(6);
  await paste({ text: 'kept words ', html: '<img src="https://example.com/x.png"><span></span>' });
  await expectRecord('<p>Start kept words end.</p>');
  await select(0);
  await paste({ text: 'Line one\nLine two\n', html: '<svg><text>Line one</text></svg>' });
  await expectRecord('<p>Line one</p><p>Line two</p><p>Start kept words end.</p>');
});

test('text dropped from outside goes in where it is dropped, read like a paste', async () => {
  await openText('<p>Alpha beta.</p><ul><li>One item</li></ul>');
  const drop = (at, data) => page.evaluate(({ at, data }) => {
    const editor = document.getElementById('editor');
    const walker = document.createTreeWalker(editor, NodeFilter.SHOW_TEXT);
    let left = at;
    while (walker.nextNode() && left > walker.currentNode.data.length) left -= walker.currentNode.data.length;
    const r = document.createRange();
    r.setStart(walker.currentNode, left);
    const box = r.getClientRects()[0] || r.getBoundingClientRect();
    const dt = new DataTransfer();
    for (const [type, value] of Object.entries(data)) dt.setData(type, value);
    const target = walker.currentNode.parentNode;
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, { dataTransfer: dt, clientX: box.left, clientY: box.top + box.height / 2, bubbles: true, cancelable: true }));
    }
  }, { at, data });
  await drop(6, { 'text/plain': 'dropped ' });
  await expectRecord('<p>Alpha dropped beta.</p><ul><li>One item</li></ul>');
  await drop(23, { 'text/plain': 'x y', 'text/html': '<p style="color:red">first</p><p><b>second</b></p>' });
  await expectRecord('<p>Alpha dropped beta.</p><ul><li>One first</li><li><strong>second</strong>item</li></ul>');
});

test('the page logged no errors', () => {
  assert.deepEqual(session.errors, []);
});
