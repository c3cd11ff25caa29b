// Typing in the real program (WebKitGTK under a virtual display), with key
// events sent through WebKitWebDriver: text reaches the record and the book
// file, undo steps follow sentences and arrow keys, typing at a link's end
// lands after it, bold works from the keyboard, what the engine makes of
// Enter and Backspace is stored as book markup, book steps undone keep later
// writing, and pasted and dropped text goes in at its place.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startMachine } from './harness.js';
import '../../web/testing/dom.js';
import { packBook, unpackBook } from '../../web/book/package.js';

// WebDriver key codes.
const CTRL = '\uE009';
const RELEASE = '\uE000';
const LEFT = '\uE012';
const HOME = '\uE011';
const ENTER = '\uE007';
const RIGHT = '\uE014';
const UNDO = `${CTRL}z${RELEASE}`;
const BOLD = `${CTRL}b${RELEASE}`;
const SELECT_ALL = `${CTRL}a${RELEASE}`;
const COPY = `${CTRL}c${RELEASE}`;
const PASTE = `${CTRL}v${RELEASE}`;

let machine;
let s;
let bookPath;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

before(async () => {
  machine = await startMachine();
  const folder = join(machine.home, 'Writing');
  mkdirSync(folder, { recursive: true });
  bookPath = join(folder, 'Typing.tessary');
  writeFileSync(bookPath, await packBook({
    id: 'btyping01',
    title: 'Typing Test',
    author: 'Ann Lee',
    language: 'en',
    // These tests type lower-case words to see undo steps and markup; capitals are tested with quotes below.
    autoCaps: false,
    elements: [
      { id: 'ch1', type: 'chapter', title: 'One', html: '' },
      { id: 'ch2', type: 'chapter', title: 'Two', html: '<p>See <a href="https://example.com/">the site</a></p>' },
      { id: 'ch3', type: 'chapter', title: 'Three', html: '<p>Some words here.</p>' },
      { id: 'ch4', type: 'chapter', title: 'Four', html: '<p>Buy it now.</p>' },
    ],
  }));
  s = await machine.session([bookPath]);
  await s.bookWindow();
  await s.waitFor("document.getElementById('book-title')?.textContent === 'Typing Test'");
  await s.waitFor("document.querySelector('#editor')?.innerHTML === '<p><br></p>'");
});

after(async () => {
  await s?.end();
  await machine?.stop();
});

/** The markup of element `i` in the page's record and in its store copy, after a save. */
function record(i) {
  return s.runAsync(`
    const { saveNow } = await import('./desk/saving.js');
    const { loadStoredBook } = await import('./book/store.js');
    const { state } = await import('./state.js');
    await saveNow();
    const stored = await loadStoredBook(state.book.id);
    return { live: state.book.elements[arguments[0]].html, stored: stored.elements[arguments[0]].html };`, i);
}

// WebKit keeps a typed space before the caret as a no-break space; it reads as a space.
const text = (html) => html.replace(/&nbsp;|\u00a0/g, ' ');

async function expectRecord(i, html) {
  const r = await record(i);
  assert.equal(text(r.live), html);
  assert.equal(r.stored, r.live);
}

/** Puts the caret at the end of the text of the editor node a selector picks. */
function caretAtEnd(selector) {
  return s.run(`const el = document.querySelector('#editor ' + arguments[0]);
    document.getElementById('editor').focus();
    const w = document.createTreeWalker(el, NodeFilter.SHOW_TEXT); let t = null; while (w.nextNode()) t = w.currentNode;
    if (t) window.getSelection().collapse(t, t.data.length); else window.getSelection().collapse(el, 0);`, selector);
}

async function showElement(i) {
  await s.click(`.el-row[data-i="${i}"]`);
  await s.waitFor(`document.querySelector('.el-row.active')?.dataset.i === '${i}'`);
}

test('typed text reaches the record; a sentence end and an arrow key split the undo steps', async () => {
  await s.click('#editor p');
  await s.type('#editor', 'First words. More');
  await expectRecord(0, '<p>First words. More</p>');
  await s.type('#editor', UNDO);
  await expectRecord(0, '<p>First words. </p>');

  await s.type('#editor', `ab${LEFT}${RIGHT}c`);
  await expectRecord(0, '<p>First words. abc</p>');
  await s.type('#editor', UNDO);
  await expectRecord(0, '<p>First words. ab</p>');
  await s.type('#editor', UNDO);
  await expectRecord(0, '<p>First words. </p>');
  await s.type('#editor', UNDO);
  await expectRecord(0, '<p><br></p>');
});

test('a character typed at the end of a link lands after it, and bold comes from the keyboard', async () => {
  await showElement(1);
  await caretAtEnd('a');
  await s.type('#editor', 's!');
  await expectRecord(1, '<p>See <a href="https://example.com/">the site</a>s!</p>');

  await showElement(2);
  await s.run(`const t = document.querySelector('#editor p').firstChild;
    document.getElementById('editor').focus();
    window.getSelection().setBaseAndExtent(t, 5, t, 10);`);
  await s.type('#editor', BOLD);
  await expectRecord(2, '<p>Some <strong>words</strong> here.</p>');
});

/** Puts text on the system clipboard the way an author does: typed into a field, selected, copied. */
async function copyText(text) {
  await s.run(`const input = document.createElement('input'); input.id = 'clipSource'; document.body.append(input);`);
  await s.type('#clipSource', text);
  // One chord per call: the driver drops the second modifier of a chain.
  await s.type('#clipSource', SELECT_ALL);
  await s.type('#clipSource', COPY);
  await s.run(`document.getElementById('clipSource').remove();`);
}

test('pasting through the system clipboard: a store address becomes a store link, one line stays in its paragraph', async () => {
  await showElement(3);
  await copyText('https://www.amazon.com/dp/B0D1QZ8Z2Y');
  await s.run(`const t = document.querySelector('#editor p').firstChild;
    document.getElementById('editor').focus();
    window.getSelection().setBaseAndExtent(t, 4, t, 6);`);
  await s.type('#editor', PASTE);
  await expectRecord(3, '<p>Buy <a class="store-link" data-ids="{&quot;kindle&quot;:{&quot;id&quot;:&quot;B0D1QZ8Z2Y&quot;}}">it</a> now.</p>');

  await copyText('again ');
  await s.run(`const p = document.querySelector('#editor p'); const t = p.lastChild;
    document.getElementById('editor').focus();
    window.getSelection().collapse(t, 1);`);
  await s.type('#editor', PASTE);
  await expectRecord(3, '<p>Buy <a class="store-link" data-ids="{&quot;kindle&quot;:{&quot;id&quot;:&quot;B0D1QZ8Z2Y&quot;}}">it</a> again now.</p>');
});

test('a chapter split after typing is undone first, then the typing', async () => {
  await showElement(0);
  await caretAtEnd('p');
  await s.type('#editor', `One.${ENTER}Two.`);
  await expectRecord(0, '<p>One.</p><p>Two.</p>');
  await s.type('#editor', HOME);
  await s.click('#elGear');
  await s.click('[data-set-act="split"]');
  await s.waitFor("document.querySelectorAll('.el-row').length === 5");
  await expectRecord(0, '<p>One.</p>');
  await s.click('#editor');
  await s.type('#editor', UNDO);
  await s.waitFor("document.querySelectorAll('.el-row').length === 4");
  await expectRecord(0, '<p>One.</p><p>Two.</p>');
  await s.type('#editor', UNDO);
  await expectRecord(0, '<p>One.</p><p><br></p>');
});

test('what was typed is in the book file after Save', async () => {
  await s.click('[data-act="save"]');
  await s.waitFor("document.querySelector('#toast .toast-text')?.textContent.startsWith('Saved “Typing.tessary”')");
  await sleep(200);
  const onDisk = await unpackBook(readFileSync(bookPath));
  assert.equal(onDisk.elements.length, 4);
  assert.equal(onDisk.elements[0].html, '<p>One.</p><p><br></p>');
  assert.equal(onDisk.elements[1].html, '<p>See <a href="https://example.com/">the site</a>s!</p>');
  assert.equal(onDisk.elements[2].html, '<p>Some <strong>words</strong> here.</p>');
  assert.match(onDisk.elements[3].html, /^<p>Buy <a class="store-link"/);
});

const BACKSPACE = '\uE003';
const SHIFT_CTRL_Z = `${CTRL}\uE008z${RELEASE}`;

let opened = 0;

/** Shows a new book of chapters with these texts (or records) in the program, element `at` open. */
async function openBook(elements, at = 0, extra = { autoCaps: false }) {
  opened++;
  await s.runAsync(`
    const { showBook } = await import('./desk/saving.js');
    const [elements, at, n, extra] = arguments;
    await showBook({ id: 'bshell' + n, title: 'Shell ' + n, author: 'Ann Lee', language: 'en',
      elements: elements.map((el, i) => (typeof el === 'string' ? { id: 's' + n + 'e' + i, type: 'chapter', title: '', html: el } : { id: 's' + n + 'e' + i, ...el })),
      ...extra },
      { selected: at });`, elements, at, opened, extra);
  await s.waitFor(`document.getElementById('book-title')?.textContent === 'Shell ${opened}'`);
}

/** Puts the caret `offset` characters into the text of the editor node a selector picks (-1: its end). */
function caret(selector, offset) {
  return s.run(`const el = document.querySelector('#editor ' + arguments[0]);
    document.getElementById('editor').focus();
    const w = document.createTreeWalker(el, NodeFilter.SHOW_TEXT); const texts = []; while (w.nextNode()) texts.push(w.currentNode);
    const t = arguments[1] < 0 ? texts[texts.length - 1] : texts[0];
    window.getSelection().collapse(t, arguments[1] < 0 ? t.data.length : arguments[1]);`, selector, offset);
}

/** The page's errors from now on: window errors, refused promises and console errors. */
function watchErrors() {
  return s.run(`window.testErrors = [];
    window.addEventListener('error', (e) => window.testErrors.push(String(e.message)));
    window.addEventListener('unhandledrejection', (e) => window.testErrors.push(String(e.reason)));
    const error = console.error.bind(console);
    console.error = (...args) => { window.testErrors.push(args.map(String).join(' ')); error(...args); };`);
}

const bookState = () => s.run(`return import('./state.js').then(() => null)`);

/** Runs a link of the element settings panel, opening the panel when it is closed. */
async function settingsAct(act) {
  if (await s.run(`return document.getElementById('elSettings').hidden`)) await s.click('#elGear');
  await s.click(`[data-set-act="${act}"]`);
}

async function titles() {
  return s.runAsync(`const { state } = await import('./state.js'); return state.book.elements.map((el) => el.title);`);
}

test('Enter at a heading’s end, out of a list, and Backspace across a heading and a paragraph store book markup only', async () => {
  await watchErrors();
  const cases = [
    ['<h2 class="subhead">Head</h2><p>Para.</p>', 'h2', -1, `${ENTER}New`, '<h2 class="subhead">Head</h2><p>New</p><p>Para.</p>'],
    ['<ul><li>One</li><li>Two</li></ul><p>After.</p>', 'li:nth-child(2)', -1, `${ENTER}${ENTER}Out`, '<ul><li>One</li><li>Two</li></ul><p>Out</p><p>After.</p>'],
    ['<h2 class="subhead">Head</h2><p>Para <em>x</em>.</p>', 'p', 0, `${BACKSPACE}!`, '<h2 class="subhead">Head!Para <em>x</em>.</h2>'],
    ['<p>Para.</p><h2 class="subhead">Head</h2>', 'h2', 0, `${BACKSPACE}!`, '<p>Para.!Head</p>'],
    ['<p>Caf</p>', 'p', -1, 'é 日本', '<p>Café 日本</p>'],
  ];
  for (const [html, selector, offset, keys, expected] of cases) {
    await openBook([html]);
    await caret(selector, offset);
    await s.type('#editor', keys);
    await expectRecord(0, expected);
    assert.equal(text(await s.run(`return document.getElementById('editor').innerHTML`)), expected);
  }
});

test('undoing a book step keeps later typing in its chapter; a title typed after a split is an edit', async () => {
  await openBook([{ type: 'chapter', title: 'Storm', html: '<p>One</p>' }, '<p>Two</p>']);
  await settingsAct('cleartitle');
  await caret('p', -1);
  await s.type('#editor', ' more');
  await showElement(1);
  await caret('p', -1);
  await s.type('#editor', ' too');
  await s.type('#editor', UNDO);
  await expectRecord(1, '<p>Two</p>');
  await s.type('#editor', UNDO);
  assert.deepEqual(await titles(), ['Storm', '']);
  await expectRecord(0, '<p>One more</p>');
  await s.type('#editor', SHIFT_CTRL_Z);
  assert.deepEqual(await titles(), ['', '']);
  await expectRecord(0, '<p>One more</p>');

  await openBook(['<p>One.</p><p>Two.</p>']);
  await caret('p:nth-child(2)', 0);
  await settingsAct('split');
  await s.waitFor("document.querySelectorAll('.el-row').length === 2 && document.activeElement.id === 'elTitle'");
  await s.type('#elTitle', 'Dawn');
  await s.click('#toast .toast-action');
  assert.equal(await s.run(`return document.querySelector('#toast .toast-text').textContent`),
    'Something newer was changed since. Use Edit › Undo to step back.');
  assert.equal(await s.run(`return document.querySelectorAll('.el-row').length`), 2);
  await s.click('#editor');
  await s.type('#editor', UNDO);
  await s.waitFor("document.querySelectorAll('.el-row').length === 1");
  await s.type('#editor', SHIFT_CTRL_Z);
  await s.waitFor("document.querySelectorAll('.el-row').length === 2");
  assert.deepEqual(await titles(), ['', 'Dawn']);
});

/** Puts lines of text on the system clipboard: typed into a text box, selected, copied. */
async function copyLines(lines) {
  await s.run(`const box = document.createElement('textarea'); box.id = 'clipLines'; document.body.append(box);`);
  await s.type('#clipLines', lines.join(ENTER));
  await s.type('#clipLines', SELECT_ALL);
  await s.type('#clipLines', COPY);
  await s.run(`document.getElementById('clipLines').remove();`);
}

test('three paragraphs pasted into a list item go in at the caret; dropped text goes where it is dropped', async () => {
  await openBook(['<ul><li>First item</li><li>Second</li></ul><p>After.</p>']);
  await copyLines(['one', 'two', 'three']);
  await caret('li', 6);
  await s.type('#editor', PASTE);
  await expectRecord(0, '<ul><li>First one</li><li>two</li><li>threeitem</li><li>Second</li></ul><p>After.</p>');

  await s.run(`const t = document.querySelector('#editor p').firstChild;
    const r = document.createRange(); r.setStart(t, 5); const box = r.getClientRects()[0] || r.getBoundingClientRect();
    const dt = new DataTransfer(); dt.setData('text/plain', ' dropped');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      t.parentNode.dispatchEvent(new DragEvent(type, { dataTransfer: dt, clientX: box.left, clientY: box.top + box.height / 2, bubbles: true, cancelable: true }));
    }`);
  await expectRecord(0, '<ul><li>First one</li><li>two</li><li>threeitem</li><li>Second</li></ul><p>After dropped.</p>');
  assert.deepEqual(await s.run('return window.testErrors'), []);
});

test('typed straight quotes become curly in the editor, the record and both previews; sentences get capitals', async () => {
  await openBook(['<p>Before.</p>', ''], 1, { styleId: 'harbor' });
  await s.click('#editor p');
  await s.type('#editor', `"It's late," she said. then e.g. this`);
  const want = '“It’s late,” she said. Then e.g. this';
  assert.equal(await s.run("return document.querySelector('#editor p').textContent.replace(/\\u00a0/g, ' ')"), want);
  await expectRecord(1, `<p>${want}</p>`);
  // The device preview shows the chapter as typed.
  await s.waitFor(`(() => { const b = document.getElementById('previewBody')?.shadowRoot?.querySelector('#pvBook');
    return b && b.textContent.replace(/\\u00ad/g, '').includes('“It’s late,” she said.'); })()`, 20000);
  // The print preview lays the same words out.
  await s.runAsync("const pv = await import('./ebook/preview.js'); pv.showDevice('print'); return null;");
  const end = Date.now() + 90000;
  for (;;) {
    const words = await s.runAsync(`const { printState } = await import('./print/preview.js');
      const L = printState.printLayout;
      return L ? L.pages.flatMap((p) => p.ops.filter((o) => o.op === 'text').map((o) => o.t)).join(' ').replace(/\\u00ad/g, '') : '';`);
    // The opening words may be set letter by letter in small capitals: the marks themselves are looked for.
    if (['“', '’', '”'].every((mark) => words.includes(mark)) && !/["']/.test(words)) break;
    if (Date.now() > end) throw new Error(`the print preview shows no curly quotes: ${words.slice(0, 200)}`);
    await sleep(300);
  }
  await s.runAsync("const pv = await import('./ebook/preview.js'); pv.showDevice('kindle-fire'); return null;");
});

const ALT = '\uE00A';
const DOWN = '\uE015';

test('in the side list Alt+Down moves a chapter and a dragged chapter lands above another; Ctrl+Z takes each back', async () => {
  await openBook(['<p>a</p>', '<p>b</p>', '<p>c</p>'].map((html, i) => ({ type: 'chapter', title: ['One', 'Two', 'Three'][i], html })));
  await s.click('.el-row[data-i="0"]');
  await s.type('.el-row[data-i="0"]', `${ALT}${DOWN}${RELEASE}`);
  await s.waitFor("document.querySelector('.el-row.active')?.dataset.i === '1'");
  assert.deepEqual(await titles(), ['Two', 'One', 'Three']);
  await s.type('.el-row.active', UNDO);
  await s.waitFor("document.querySelector('.el-row[data-i=\"0\"] .el-title')?.textContent === 'One'");
  assert.deepEqual(await titles(), ['One', 'Two', 'Three']);

  // The drag itself is dispatched as the engine would send it: start on the third row, drop on the first row's upper half.
  await s.run(`const from = document.querySelector('.el-row[data-i="2"]');
    const to = document.querySelector('.el-row[data-i="0"]');
    const box = to.getBoundingClientRect();
    const dt = new DataTransfer();
    from.dispatchEvent(new DragEvent('dragstart', { dataTransfer: dt, bubbles: true, cancelable: true }));
    for (const type of ['dragenter', 'dragover', 'drop']) {
      to.dispatchEvent(new DragEvent(type, { dataTransfer: dt, clientX: box.left + 20, clientY: box.top + 2, bubbles: true, cancelable: true }));
    }
    from.dispatchEvent(new DragEvent('dragend', { dataTransfer: dt, bubbles: true }));`);
  assert.deepEqual(await titles(), ['Three', 'One', 'Two']);
  const r = await s.runAsync(`const { saveNow } = await import('./desk/saving.js');
    const { loadStoredBook } = await import('./book/store.js');
    const { state } = await import('./state.js');
    await saveNow();
    return (await loadStoredBook(state.book.id)).elements.map((el) => el.title);`);
  assert.deepEqual(r, ['Three', 'One', 'Two']);
  await s.type('.el-row.active', UNDO);
  await s.waitFor("document.querySelector('.el-row[data-i=\"0\"] .el-title')?.textContent === 'One'");
  assert.deepEqual(await titles(), ['One', 'Two', 'Three']);
});
