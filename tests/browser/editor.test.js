// The chapter editor in a real browser with real key events: loading, typing
// and its undo steps, book steps undone in order, typing at a link's end,
// formatting, splitting and merging. After each typing test the record the
// page saved holds exactly what was typed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWritingScreen, waitInPage } from './harness.js';

let session;
let page;

before(async () => {
  session = await openWritingScreen();
  page = session.page;
});
after(async () => {
  await session?.close();
});

let books = 0;

/**
 * Opens a new book with the given element texts (chapters unless a type is
 * given) and shows element `at`. Sentence capitals are off unless `extra`
 * says otherwise: most tests here type lower-case words to see undo steps
 * and markup.
 */
async function openBook(elements, at = 0, extra = { autoCaps: false }) {
  books++;
  await page.evaluate(async ({ elements, at, n, extra }) => {
    const { showBook } = await import('/desk/saving.js');
    const book = {
      id: `btyping${n}`,
      title: `Typing ${n}`,
      author: 'Test Author',
      language: 'en',
      elements: elements.map((el, i) => (typeof el === 'string' ? { id: `e${n}x${i}`, type: 'chapter', title: '', html: el } : { id: `e${n}x${i}`, ...el })),
      ...extra,
    };
    await showBook(book, { selected: at });
  }, { elements, at, n: books, extra });
  await page.waitForFunction((id) => document.querySelector(`.el-row.active`) && window.getSelection && document.getElementById('editor'), `e${books}x${at}`);
}

/** Puts the caret `offset` characters into the text of the node `selector` picks in the editor (-1: its end). */
async function caret(selector, offset = -1) {
  await page.evaluate(({ selector, offset }) => {
    const editor = document.getElementById('editor');
    const el = selector ? editor.querySelector(selector) : editor;
    editor.focus();
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    const texts = [];
    while (walker.nextNode()) texts.push(walker.currentNode);
    const selection = window.getSelection();
    if (!texts.length) {
      selection.collapse(el, 0);
      return;
    }
    let left = offset < 0 ? texts.reduce((n, t) => n + t.data.length, 0) : offset;
    for (const t of texts) {
      if (left <= t.data.length) {
        selection.collapse(t, left);
        return;
      }
      left -= t.data.length;
    }
  }, { selector, offset });
}

/** The open element's markup in the page record and in the page store after a save. */
async function saved(i = null) {
  return page.evaluate(async (i) => {
    const { saveNow } = await import('/desk/saving.js');
    const { loadStoredBook } = await import('/book/store.js');
    const { state } = await import('/state.js');
    await saveNow();
    const at = i === null ? state.selected : i;
    const stored = await loadStoredBook(state.book.id);
    return { live: state.book.elements[at].html, stored: stored.elements[at].html, count: stored.elements.length };
  }, i);
}

async function expectSaved(html, i = null) {
  const s = await saved(i);
  assert.equal(s.live, html);
  assert.equal(s.stored, html);
  return s;
}

/** Runs a link of the element settings panel (opening the panel when it is closed). */
async function settingsAct(act) {
  if (await page.evaluate(() => document.getElementById('elSettings').hidden)) await page.click('#elGear');
  await page.click(`[data-set-act="${act}"]`);
}

const pressed = (cmd, on) => page.waitForFunction(({ cmd, on }) => document.querySelector(`[data-cmd="${cmd}"]`).getAttribute('aria-pressed') === String(on), { cmd, on });

const undo = () => page.keyboard.press('Control+z');
const redo = () => page.keyboard.press('Control+Shift+z');
const toastText = () => page.evaluate(() => document.querySelector('#toast.showing .toast-text')?.textContent || '');

test('an empty text loads as one paragraph, stray line feeds are no breaks, and typing lands in the record', async () => {
  await openBook(['', '\n\n<p>Line one\nwraps here.</p>\n']);
  assert.equal(await page.innerHTML('#editor'), '<p><br></p>');
  await caret('p', 0);
  await page.keyboard.type('Hello there');
  await expectSaved('<p>Hello there</p>');

  await page.click('.el-row[data-i="1"]');
  assert.equal(await page.innerHTML('#editor'), '<p>Line one wraps here.</p>');
});

test('a full stop and a space end an undo step; a pause and an arrow key start new ones', async () => {
  await openBook(['']);
  await caret('p', 0);
  await page.keyboard.type('word. word');
  await expectSaved('<p>word. word</p>');
  await undo();
  await expectSaved('<p>word.&nbsp;</p>');
  await undo();
  assert.equal(await page.innerHTML('#editor'), '<p><br></p>');
  await redo();
  await redo();
  await expectSaved('<p>word. word</p>');

  // A pause of more than 1.2 seconds between two words.
  await openBook(['']);
  await caret('p', 0);
  await page.keyboard.type('one');
  await page.waitForTimeout(1300);
  await page.keyboard.type('two');
  await expectSaved('<p>onetwo</p>');
  await undo();
  await expectSaved('<p>one</p>');

  // An arrow key between two typed characters.
  await openBook(['']);
  await caret('p', 0);
  await page.keyboard.type('ab');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.type('c');
  await expectSaved('<p>abc</p>');
  await undo();
  await expectSaved('<p>ab</p>');
  await undo();
  await expectSaved('<p><br></p>');
});

test('a book step made after typing is undone first, then the typing', async () => {
  await openBook(['<p>First paragraph.</p><p>Second paragraph.</p><p>Third.</p>', '<p>Next chapter.</p>']);
  await caret('p:nth-child(1)', -1);
  await page.keyboard.type(' More');
  await expectSaved('<p>First paragraph. More</p><p>Second paragraph.</p><p>Third.</p>');
  await caret('p:nth-child(2)', 0);
  await settingsAct('split');
  assert.equal(await toastText(), 'Split into a new chapter. Give it a title above.');
  let s = await expectSaved('<p>First paragraph. More</p>', 0);
  assert.equal(s.count, 3);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'elTitle');
  await expectSaved('<p>Second paragraph.</p><p>Third.</p>', 1);

  await page.click('#editor');
  await undo();
  s = await expectSaved('<p>First paragraph. More</p><p>Second paragraph.</p><p>Third.</p>', 0);
  assert.equal(s.count, 2);
  assert.equal(await toastText(), 'Undone');
  await undo();
  await expectSaved('<p>First paragraph.</p><p>Second paragraph.</p><p>Third.</p>', 0);
  await redo();
  await redo();
  s = await saved(0);
  assert.equal(s.count, 3);
});

test('a character typed at the end of a link lands after it', async () => {
  await openBook(['<p>See <a href="https://example.com/">the site</a></p>', '<p>Go <em><a href="https://example.com/">here</a></em> now.</p>']);
  await caret('a', -1);
  await page.keyboard.type('s now!');
  await expectSaved('<p>See <a href="https://example.com/">the site</a>s now!</p>');
  await undo();
  await expectSaved('<p>See <a href="https://example.com/">the site</a></p>');

  await page.click('.el-row[data-i="1"]');
  await caret('a', -1);
  await page.keyboard.type('x');
  await expectSaved('<p>Go <em><a href="https://example.com/">here</a>x</em> now.</p>');
});

test('bold over a selection, italic as a typing style, underline taken off again', async () => {
  await openBook(['<p>Some words here.</p>']);
  await page.evaluate(() => {
    const t = document.querySelector('#editor p').firstChild;
    document.getElementById('editor').focus();
    window.getSelection().setBaseAndExtent(t, 5, t, 10);
  });
  await page.keyboard.press('Control+b');
  await expectSaved('<p>Some <strong>words</strong> here.</p>');
  await pressed('bold', true);

  await caret('p', -1);
  await page.keyboard.press('Control+i');
  await pressed('italic', true);
  await page.keyboard.type('Yes');
  await expectSaved('<p>Some <strong>words</strong> here.<em>Yes</em></p>');

  await openBook(['<p>An <span class="underline">underlined</span> word.</p>']);
  await page.evaluate(() => {
    const t = document.querySelector('#editor .underline').firstChild;
    document.getElementById('editor').focus();
    window.getSelection().setBaseAndExtent(t, 0, t, t.data.length);
  });
  await page.keyboard.press('Control+u');
  await expectSaved('<p>An underlined word.</p>');
  await page.keyboard.press('Control+u');
  await expectSaved('<p>An <span class="underline">underlined</span> word.</p>');
});

test('splitting refuses the first block, and at a paragraph end moves only the blocks after it', async () => {
  await openBook(['<p>Alpha one.</p><p>Beta two.</p><hr><p>Gamma three.</p>']);
  await caret('p:nth-child(1)', 0);
  await settingsAct('split');
  assert.equal(await toastText(), 'Click inside a later paragraph to split there.');
  assert.equal((await saved(0)).count, 1);

  await caret('p:nth-child(2)', -1);
  await settingsAct('split');
  await expectSaved('<p>Alpha one.</p><p>Beta two.</p>', 0);
  await expectSaved('<p>Gamma three.</p>', 1);

  // In the middle of a paragraph, and merged back: the paragraph is whole again.
  await page.click('.el-row[data-i="0"]');
  await caret('p:nth-child(2)', 5);
  await settingsAct('split');
  assert.equal(await toastText(), 'Split into a new chapter, in the middle of a paragraph. Give it a title above.');
  await expectSaved('<p>Alpha one.</p><p>Beta </p>', 0);
  await expectSaved('<p>two.</p>', 1);
  await page.click('.el-row[data-i="0"]');
  await settingsAct('merge');
  assert.match(await toastText(), /^Joined “.+” back into this chapter$/);
  await expectSaved('<p>Alpha one.</p><p>Beta two.</p>', 0);

  // The last element has nothing after it.
  await page.click('.el-row[data-i="1"]');
  await settingsAct('merge');
  assert.match(await toastText(), /is the last element, so there’s nothing after it to merge\.$/);
});

test('the title field has its own undo; a title that repeats the chapter number is pointed out', async () => {
  await openBook(['<p>Text.</p>']);
  await page.click('#elTitle');
  await page.keyboard.type('Abc Def');
  assert.equal(await page.evaluate(async () => (await import('/state.js')).state.book.elements[0].title), 'Abc Def');
  await undo();
  assert.equal(await page.inputValue('#elTitle'), 'Abc');
  await undo();
  assert.equal(await page.inputValue('#elTitle'), '');
  // With the field history used up, Undo in the title never undoes typing in the text.
  await undo();
  assert.equal((await saved()).live, '<p>Text.</p>');
  await redo();
  assert.equal(await page.inputValue('#elTitle'), 'Abc');

  await page.fill('#elTitle', 'Chapter 3');
  await page.press('#elTitle', 'Tab');
  assert.equal(await toastText(), 'Tessary already numbers this chapter, so the heading would say it twice. '
    + 'Leave the title empty to show only the number, or give the chapter a name.');
  await page.click('#toast .toast-action');
  assert.equal(await page.evaluate(async () => (await import('/state.js')).state.book.elements[0].title), '');
});

test('character styles wrap the selected part of each line; hyphenation is switched off per word', async () => {
  await openBook(['<p>Some words here.</p><p>More text.</p>']);
  await page.evaluate(() => {
    const [a, b] = document.querySelectorAll('#editor p');
    document.getElementById('editor').focus();
    window.getSelection().setBaseAndExtent(a.firstChild, 5, b.firstChild, 4);
  });
  await page.click('[data-tool="styles"]');
  await page.click('.pop-menu [data-style="smallcaps"]');
  await expectSaved('<p>Some <span class="smallcaps">words here.</span></p><p><span class="smallcaps">More</span> text.</p>');

  // A bare caret outside a marked word is no selection.
  await caret('p:nth-child(2)', 7);
  await page.click('[data-tool="styles"]');
  await page.click('.pop-menu [data-style="nohyph"]');
  assert.equal(await toastText(), 'Select a word first.');
  // A selection inside a word grows to the whole word.
  await page.evaluate(() => {
    const t = document.querySelectorAll('#editor p')[1].lastChild;
    window.getSelection().setBaseAndExtent(t, 2, t, 4);
  });
  await page.click('[data-tool="styles"]');
  await page.click('.pop-menu [data-style="nohyph"]');
  assert.equal(await toastText(), 'Hyphenation disabled for this word');
  await expectSaved('<p>Some <span class="smallcaps">words here.</span></p><p><span class="smallcaps">More</span> <span class="nohyph">text</span>.</p>');
  // A selection that starts inside the mark takes it off.
  await page.evaluate(() => {
    const t = document.querySelector('#editor .nohyph').firstChild;
    const after = document.querySelector('#editor .nohyph').nextSibling;
    window.getSelection().setBaseAndExtent(t, 2, after, 1);
  });
  await page.click('[data-tool="styles"]');
  await page.click('.pop-menu [data-style="nohyph"]');
  assert.equal(await toastText(), 'Hyphenation allowed again');
  await expectSaved('<p>Some <span class="smallcaps">words here.</span></p><p><span class="smallcaps">More</span> text.</p>');

  // Case changes keep the text where it was, across lines.
  await page.evaluate(async () => {
    const { transformSel } = await import('/editor/format.js');
    const [a, b] = document.querySelectorAll('#editor p');
    // Seven characters into the second line, however its text is split into nodes.
    const walker = document.createTreeWalker(b, NodeFilter.SHOW_TEXT);
    let left = 7;
    while (walker.nextNode() && left > walker.currentNode.data.length) left -= walker.currentNode.data.length;
    window.getSelection().setBaseAndExtent(a.firstChild, 0, walker.currentNode, left);
    transformSel((s) => s.toUpperCase());
  });
  await expectSaved('<p>SOME <span class="smallcaps">WORDS HERE.</span></p><p><span class="smallcaps">MORE</span> TExt.</p>');
});

test('Up at the top of a feature opens an empty line above it, which goes again when left empty', async () => {
  await openBook(['<blockquote><p>Quoted words.</p></blockquote><p>After.</p>']);
  await caret('blockquote p', 3);
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.innerHTML('#editor'), '<p data-edge="1"><br></p><blockquote><p>Quoted words.</p></blockquote><p>After.</p>');
  await page.keyboard.press('ArrowDown');
  await page.waitForFunction(() => !document.querySelector('#editor p[data-edge]'));
  await expectSaved('<blockquote><p>Quoted words.</p></blockquote><p>After.</p>');

  await caret('blockquote p', 3);
  await page.keyboard.press('ArrowUp');
  await page.keyboard.type('Lead-in');
  await expectSaved('<p>Lead-in</p><blockquote><p>Quoted words.</p></blockquote><p>After.</p>');
});

// Each case opens a text, puts the caret, presses real keys and types; the
// record then holds book markup only, with the typed text.
const ENGINE_CASES = [
  ['Enter at the end of a heading', '<h2 class="subhead">Head</h2><p>Para.</p>', ['h2', -1], ['Enter'], 'New',
    '<h2 class="subhead">Head</h2><p>New</p><p>Para.</p>'],
  ['Enter twice to leave a list', '<ul><li>One</li><li>Two</li></ul><p>After.</p>', ['li:nth-child(2)', -1], ['Enter', 'Enter'], 'Out',
    '<ul><li>One</li><li>Two</li></ul><p>Out</p><p>After.</p>'],
  ['Backspace joining a paragraph into a heading', '<h2 class="subhead">Head</h2><p>Para <em>x</em>.</p>', ['p', 0], ['Backspace'], '!',
    '<h2 class="subhead">Head!Para <em>x</em>.</h2>'],
  ['Backspace joining a heading into a paragraph', '<p>Para.</p><h2 class="subhead">Head</h2>', ['h2', 0], ['Backspace'], ' ',
    '<p>Para. Head</p>'],
  ['Delete joining a paragraph into a heading', '<h3 class="subhead">Head</h3><p>Para.</p>', ['h3', -1], ['Delete'], '',
    '<h3 class="subhead">HeadPara.</h3>'],
];

test('what the editing engine makes of Enter and Backspace reaches the record as book markup only', async () => {
  for (const [name, html, [selector, offset], keys, typed, expected] of ENGINE_CASES) {
    await openBook([html]);
    await caret(selector, offset);
    for (const key of keys) await page.keyboard.press(key);
    if (typed) await page.keyboard.type(typed);
    const s = await saved();
    assert.equal(s.live, expected, name);
    assert.equal(s.stored, expected, name);
    assert.equal(await page.innerHTML('#editor'), expected, `${name}: the editor shows the same`);
  }
  // A line made by Enter splits like any paragraph.
  await openBook(['<h2 class="subhead">Head</h2><p>Para.</p>']);
  await caret('h2', -1);
  await page.keyboard.press('Enter');
  await page.keyboard.type('Split here');
  await caret('p:nth-of-type(1)', 6);
  await settingsAct('split');
  await expectSaved('<h2 class="subhead">Head</h2><p>Split </p>', 0);
  await expectSaved('<p>here</p><p>Para.</p>', 1);
});

test('a dead key and an input method composition type their characters, and nothing else', async () => {
  await openBook(['<p>Caf</p>']);
  await caret('p', -1);
  const cdp = await page.context().newCDPSession(page);
  // A dead key: the accent shows while it waits, then the composed letter.
  await cdp.send('Input.imeSetComposition', { text: '´', selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.insertText', { text: 'é' });
  await page.keyboard.type(' ');
  for (const text of ['に', 'にほ', 'にほん']) {
    await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
  }
  await cdp.send('Input.insertText', { text: '日本' });
  await expectSaved('<p>Café 日本</p>');
  await undo();
  await expectSaved('<p>Caf</p>');
  await cdp.detach();
});

test('undoing a book step keeps what was typed after it in the same chapter, and Redo keeps it too', async () => {
  await openBook([{ type: 'chapter', title: 'Storm', html: '<p>One</p>' }, '<p>Two</p>']);
  await settingsAct('cleartitle');
  assert.equal(await toastText(), 'Title reset');
  await caret('p', -1);
  await page.keyboard.type(' more');
  await page.click('.el-row[data-i="1"]');
  await caret('p', -1);
  await page.keyboard.type(' too');
  await undo();
  await expectSaved('<p>Two</p>', 1);
  await undo();
  const titles = () => page.evaluate(async () => (await import('/state.js')).state.book.elements.map((el) => el.title));
  assert.deepEqual(await titles(), ['Storm', '']);
  await expectSaved('<p>One more</p>', 0);
  await redo();
  assert.deepEqual(await titles(), ['', '']);
  await expectSaved('<p>One more</p>', 0);
});

test('a title typed after a split is an edit: the toast’s Undo refuses, and Undo then Redo bring the chapter back titled', async () => {
  await openBook(['<p>One.</p><p>Two.</p>']);
  await caret('p:nth-child(2)', 0);
  await settingsAct('split');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'elTitle');
  await page.keyboard.type('Dawn');
  await page.click('#toast .toast-action');
  assert.equal(await toastText(), 'Something newer was changed since. Use Edit › Undo to step back.');
  assert.equal((await saved(0)).count, 2);
  await page.click('#editor');
  await undo();
  assert.equal((await saved(0)).count, 1);
  await redo();
  assert.equal((await saved(0)).count, 2);
  assert.equal(await page.evaluate(async () => (await import('/state.js')).state.book.elements[1].title), 'Dawn');
});

test('typed straight quotes become the book’s curly marks in the editor, the record and both previews', async () => {
  const typed = '"It\'s late," she said';
  const cases = [
    [{ language: 'en' }, '“It’s late,” she said'],
    [{ language: 'de' }, '„It’s late,“ she said'],
    [{ language: 'en', quoteStyle: 'french' }, '«\u202fIt’s late,\u202f» she said'],
  ];
  for (const [extra, want] of cases) {
    await openBook(['<p>Before.</p>', ''], 1, { styleId: 'harbor', ...extra });
    await caret('p', 0);
    await page.keyboard.type(typed);
    assert.equal(await page.evaluate(() => document.querySelector('#editor p').textContent.replace(/\u00a0/g, ' ')), want);
    const s = await saved();
    assert.equal(s.live.replace(/&nbsp;/g, ' '), `<p>${want}</p>`);
    assert.equal(s.stored, s.live);
  }
  // The device preview shows the chapter as typed.
  const want = cases[cases.length - 1][1];
  await waitInPage(page, async (want) => {
    const pv = await import('/ebook/preview.js');
    const text = pv.previewRoot()?.querySelector('#pvBook')?.textContent || '';
    return text.replaceAll('\u00ad', '').includes(want);
  }, want, { timeout: 15000 });
  // The print preview lays the same words out.
  await page.evaluate(async () => (await import('/ebook/preview.js')).showDevice('print'));
  await waitInPage(page, async () => {
    const { printState } = await import('/print/preview.js');
    const L = printState.printLayout;
    if (!L) return false;
    const words = L.pages.flatMap((p) => p.ops.filter((o) => o.op === 'text').map((o) => o.t)).join(' ').replaceAll('\u00ad', '');
    // The opening words may be set letter by letter in small capitals: the marks themselves are looked for.
    return ['«', '’', '»'].every((mark) => words.includes(mark)) && !/["']/.test(words);
  }, null, { timeout: 60000 });
  await page.evaluate(async () => (await import('/ebook/preview.js')).showDevice('kindle-fire'));
});

test('a sentence’s first letter becomes a capital, but not after an abbreviation or in verse', async () => {
  await openBook(['<p><br></p><blockquote class="verse"><p>x</p></blockquote>'], 0, {});
  await caret('p', 0);
  await page.keyboard.type('first. then e.g. this? yes!” she said');
  assert.equal(await page.evaluate(() => document.querySelector('#editor > p').textContent.replace(/\u00a0/g, ' ')),
    'First. Then e.g. this? Yes!” she said');
  await caret('blockquote p', -1);
  await page.keyboard.type('. and so');
  assert.equal(await page.evaluate(() => document.querySelector('#editor blockquote p').textContent.replace(/\u00a0/g, ' ')), 'x. and so');
  const s = await saved();
  assert.equal(s.stored.replace(/&nbsp;/g, ' '), '<p>First. Then e.g. this? Yes!” she said</p><blockquote class="verse"><p>x. and so</p></blockquote>');
});

test('the Quotes menu changes the book’s marks and converts those in the book; the text menus repair and change case', async () => {
  await openBook(['<p>“Hi,” she said. ‘Yes’ it’s <a href="https://x.test/?q=“a”">“link”</a></p>', '<p>"Straight" one</p>'], 0, {});
  await page.click('[data-tool="quotes"]');
  const labels = await page.$$eval('.pop-menu button', (bs) => bs.map((b) => `${b.getAttribute('aria-checked') === 'true' ? '✓ ' : ''}${b.textContent}`));
  assert.deepEqual(labels, ['✓ Smart Quotes', '✓ Capitalize Sentences', '✓ As in English', '„…“ ‚…‘ (German)', '»…« ›…‹ (German, Danish)',
    '«…» ‹…› (Swiss, Italian, Spanish)', '« … » (French, with narrow spaces)', '“…” ‘…’ (English)', 'Fix Quotation Marks in Whole Book…']);
  await page.screenshot({ path: join(tmpdir(), 'tessary-quotes-menu.png') });
  await page.click('.pop-menu button:has-text("(German)")');
  await page.waitForSelector('.dialog');
  assert.equal(await page.textContent('.dialog-text'), 'Quotes you type from now on are „…“. Change the quotation marks already in the book to „…“ too?');
  await page.click('.dialog button:has-text("Change Them")');
  // English single marks stay: their closing mark is the apostrophe, which is never touched.
  assert.equal(await toastText(), 'Changed 4 quotation marks. Undo puts them back.');
  await expectSaved('<p>„Hi,“ she said. ‘Yes’ it’s <a href="https://x.test/?q=“a”">„link“</a></p>', 0);
  await undo();
  await expectSaved('<p>“Hi,” she said. ‘Yes’ it’s <a href="https://x.test/?q=“a”">“link”</a></p>', 0);
  const style = () => page.evaluate(async () => (await import('/state.js')).state.book.quoteStyle ?? null);
  assert.equal(await style(), 'low', 'the style stays; only the conversion was undone');
  await undo();
  assert.equal(await style(), null);

  // Fixing the whole book curls the straight marks of the other chapter.
  await page.click('[data-tool="quotes"]');
  await page.click('.pop-menu button:has-text("Fix Quotation Marks in Whole Book…")');
  assert.equal(await toastText(), 'Fixed 2 quotation marks in 1 chapter or page. Undo puts them back.');
  assert.equal((await saved(1)).stored, '<p>“Straight” one</p>');

  // Case changes over a selection, from the text styles menu.
  await page.evaluate(() => {
    const t = document.querySelector('#editor p').firstChild;
    document.getElementById('editor').focus();
    window.getSelection().setBaseAndExtent(t, 1, t, 3);
  });
  await page.click('[data-tool="styles"]');
  await page.click('.pop-menu button:has-text("Make Upper Case")');
  assert.match((await saved(0)).stored, /^<p>“HI,” she said/);
});

test('the page logged no errors', () => {
  assert.deepEqual(session.errors, []);
});
