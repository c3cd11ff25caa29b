// The ebook preview in a real browser: the reader keeps their place across
// devices and text sizes, estimated page counts become exact as parts are
// visited, pages turn by buttons, taps, keys and swipes, links never
// navigate the page, Kindle gets emoji pictures, the text gets the print
// hyphenator's soft hyphens, and the print device hands over. A screenshot
// of every device is kept in the temporary folder for a person to look at.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openPage, waitInPage } from './harness.js';

const SHOTS = join(tmpdir(), 'tessary-preview');

// Sentences of varied words, the same every run.
const WORDS = ('the lighthouse keeper counted every wave that broke against the harbour wall while bread '
  + 'rose slowly in the warm kitchen and somewhere beyond the headland a ferry sounded its horn twice '
  + 'uncomfortable conversations about inheritance and responsibility filled the afternoon').split(' ');

function paragraphs(seed, count, words) {
  const out = [];
  let n = seed;
  for (let p = 0; p < count; p++) {
    const w = [];
    for (let i = 0; i < words; i++) {
      n = (n * 1103515245 + 12345) % 2147483648;
      w.push(WORDS[Math.floor(n / 65536) % WORDS.length]);
    }
    w[0] = w[0][0].toUpperCase() + w[0].slice(1);
    out.push(`<p>${w.join(' ')}.</p>`);
  }
  return out.join('');
}

/** A book of `chapters` chapters after a title page, each `paras` paragraphs long; ids carry `tag`. */
function makeBook(tag, { chapters = 14, paras = 14, extra = {} } = {}) {
  const elements = [{ id: `${tag}t`, type: 'title', html: '' }];
  for (let c = 1; c <= chapters; c++) {
    elements.push({ id: `${tag}c${c}`, type: 'chapter', title: `Chapter ${c}`, html: paragraphs(c * 7 + tag.length, paras, 60) });
  }
  return { id: `book-${tag}`, title: `Book ${tag}`, author: 'Ann Lee', language: 'en', styleId: 'harbor', opts: {}, notes: {}, elements, ...extra };
}

let session;
let page;

before(async () => {
  session = await openPage();
  page = session.page;
  await page.setViewportSize({ width: 1000, height: 900 });
  await page.evaluate(async () => {
    const { setSeams } = await import('/book/seams.js');
    await import('/design/install.js');
    window.pv = await import('/ebook/preview.js');
    window.pvPrint = await import('/ebook/preview-print.js');
    setSeams({ currentBook: () => window.book, selectedIndex: () => window.selected, persist: () => {} });
    const host = document.createElement('div');
    host.id = 'previewBody';
    host.style.cssText = 'position:absolute;left:0;top:0;width:440px;height:860px;background:#e9e7e1';
    document.body.append(host);
    window.pv.attachPreview(host);
  });
});

after(async () => {
  await session?.close();
});

/** Shows a book on a device, turned to the element at `selected`, and waits until fonts and hyphens have settled. */
async function show(book, { device = 'kindle-fire', selected = 0 } = {}) {
  await page.evaluate(async ({ book, device, selected }) => {
    window.book = book;
    window.selected = selected;
    window.pv.showDevice(device);
    window.pv.renderPreview(true);
  }, { book, device, selected });
  await settle();
}

async function settle() {
  await page.evaluate(async () => {
    await document.fonts.ready;
    const root = window.pv.previewRoot().querySelector('#pvBook');
    const hyphenated = () => !window.book.language.startsWith('en') || window.book.opts.hyphenate === false
      || root.textContent.includes('\u00ad') || !root.textContent.trim();
    for (let i = 0; i < 100 && !hyphenated(); i++) await new Promise((r) => setTimeout(r, 30));
    await new Promise((r) => setTimeout(r, 120));
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  });
}

const state = () => page.evaluate(() => window.pv.previewState());

/** The id of the section under the middle of the screen's text area. */
const sectionShown = () => page.evaluate(() => {
  const shadow = window.pv.previewRoot();
  const r = shadow.querySelector('.pv-page').getBoundingClientRect();
  for (let y = r.top + 8; y < r.bottom; y += 12) {
    const hit = shadow.elementFromPoint(r.left + r.width * 0.3, y);
    const section = hit?.closest('#pvBook > section');
    if (section) return section.id;
  }
  return null;
});

const line = () => page.evaluate(() => window.pv.previewRoot().querySelector('.pv-line').innerHTML);

test('switching from a phone to an e-reader in the middle of chapter 10 stays in the middle of chapter 10', async () => {
  const book = makeBook('place');
  const ch10 = book.elements.findIndex((el) => el.title === 'Chapter 10');
  await show(book, { device: 'iphone', selected: ch10 });
  let s = await state();
  let k = s.parts.findIndex((p) => p.index === ch10);
  assert.equal(s.current, s.starts[k], 'the jump lands on the chapter’s first page');
  const phonePages = s.parts[k].pages;
  assert.ok(phonePages >= 4, `chapter 10 takes ${phonePages} pages on the phone`);
  await page.evaluate((p) => window.pv.turnTo(p), s.starts[k] + Math.floor(phonePages / 2));
  const before = (await state()).place;
  assert.equal(before.index, ch10);
  assert.equal(await sectionShown(), 'pv-placec10');

  await page.evaluate(() => window.pv.showDevice('kindle-ereader'));
  await settle();
  s = await state();
  k = s.parts.findIndex((p) => p.index === ch10);
  const pages = s.parts[k].pages;
  assert.notEqual(pages, phonePages, 'the e-reader lays the chapter out differently');
  assert.equal(s.place.index, ch10);
  assert.ok(Math.abs(s.place.fraction - before.fraction) <= 1 / pages, `${before.fraction} → ${s.place.fraction} of ${pages} pages`);
  assert.equal(await sectionShown(), 'pv-placec10', 'the screen shows chapter 10');
  assert.match(await line(), new RegExp(`^<b>Chapter 10</b> · Page ${s.current + 1} of ${s.count}$`));

  // A larger text size keeps the place too.
  await page.evaluate(() => window.pv.setReaderSize(1.4));
  await settle();
  s = await state();
  k = s.parts.findIndex((p) => p.index === ch10);
  assert.ok(s.parts[k].pages > pages);
  assert.equal(s.place.index, ch10);
  assert.ok(Math.abs(s.place.fraction - before.fraction) <= 1 / s.parts[k].pages);
  assert.equal(await sectionShown(), 'pv-placec10');
  await page.evaluate(() => window.pv.setReaderSize(1));
});

test('a book shown for the first time has estimated counts that become exact as its parts are visited', async () => {
  const book = makeBook('estimate', { chapters: 12, paras: 10 });
  await show(book, { device: 'kobo', selected: 0 });
  let s = await state();
  assert.deepEqual(s.parts.map((p) => p.measured), s.parts.map((p, k) => k <= 1), 'only the window is measured');
  // Visit every part by jumping chapter by chapter.
  for (let i = 0; i < s.parts.length; i++) {
    await page.evaluate(() => window.pv.jumpElement(1));
  }
  await settle();
  s = await state();
  assert.ok(s.parts.every((p) => p.measured));
  assert.equal(s.count, s.parts.reduce((n, p) => n + p.pages, 0));
  // Every page can be turned to and none is blank.
  await page.evaluate(() => window.pv.turnTo(0));
  let turns = 0;
  const blank = [];
  for (;;) {
    const shown = await sectionShown();
    if (!shown) blank.push(turns);
    const more = await page.evaluate(() => !window.pv.previewRoot().querySelector('.pv-next').disabled);
    if (!more) break;
    await page.evaluate(() => window.pv.previewRoot().querySelector('.pv-next').click());
    turns++;
  }
  assert.deepEqual(blank, [], 'pages without text');
  assert.equal(turns + 1, s.count);
  assert.match(await line(), new RegExp(`Page ${s.count} of ${s.count}$`));
});

test('pages turn by buttons, taps on the outer 22 %, keys when nothing editable has focus, and swipes', async () => {
  await show(makeBook('turn', { chapters: 4 }), { device: 'android', selected: 1 });
  const start = (await state()).current;
  const screen = await page.evaluate(() => {
    const r = window.pv.previewRoot().querySelector('.pv-screen').getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  });
  const at = async (share) => {
    await page.mouse.click(screen.x + screen.w * share, screen.y + screen.h / 2);
    return (await state()).current;
  };
  assert.equal(await at(0.9), start + 1, 'tap on the right edge');
  assert.equal(await at(0.5), start + 1, 'tap in the middle does nothing');
  assert.equal(await at(0.1), start, 'tap on the left edge');
  assert.equal(await at(0.75), start, 'just inside the middle');

  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('PageDown');
  assert.equal((await state()).current, start + 2);
  await page.keyboard.press('ArrowLeft');
  assert.equal((await state()).current, start + 1);
  // Typing in a field or in editable text keeps the arrows.
  await page.evaluate(() => {
    const field = document.createElement('div');
    field.contentEditable = 'true';
    field.id = 'typing';
    field.textContent = 'Some text';
    document.body.append(field);
    field.focus();
  });
  await page.keyboard.press('ArrowRight');
  assert.equal((await state()).current, start + 1);
  await page.evaluate(() => document.getElementById('typing').remove());

  const swipe = async (dx) => {
    const y = screen.y + screen.h / 2;
    const x = screen.x + screen.w / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + dx / 2, y + 3);
    await page.mouse.move(x + dx, y + 5);
    await page.mouse.up();
    return (await state()).current;
  };
  assert.equal(await swipe(-70), start + 2, 'a swipe to the left turns forward');
  assert.equal(await swipe(30), start + 2, 'a short drag does nothing');
  assert.equal(await swipe(80), start + 1, 'a swipe to the right turns back');

  // The buttons, disabled at the ends.
  const buttons = () => page.evaluate(() => {
    const r = window.pv.previewRoot();
    return [r.querySelector('.pv-prev').disabled, r.querySelector('.pv-next').disabled];
  });
  await page.evaluate(() => window.pv.turnTo(0));
  assert.deepEqual(await buttons(), [true, false]);
  await page.evaluate(() => window.pv.previewRoot().querySelector('.pv-next').click());
  assert.equal((await state()).current, 1);
  await page.evaluate(() => window.pv.turnTo(1e9));
  const last = await state();
  assert.equal(last.current, last.count - 1);
  assert.deepEqual(await buttons(), [false, true]);
});

test('links: within the book they turn to their page; outside it they open elsewhere and the page stays', async () => {
  const book = makeBook('links', { chapters: 5, paras: 8 });
  book.elements[1].html = '<p>See <a class="internal-link" data-target="linksc4">the fourth</a>, a note<sup class="noteref" data-note="n1"></sup>, '
    + 'and <a href="https://example.com/more">the web</a>.</p>' + book.elements[1].html;
  book.notes = { n1: { kind: 'foot', html: '<p>The footnote.</p>' } };
  await show(book, { device: 'kobo', selected: 1 });
  await page.evaluate(() => {
    window.opened = [];
    window.open = (...args) => { window.opened.push(args); return null; };
  });
  const click = (selector) => page.evaluate((selector) => window.pv.previewRoot().querySelector(selector).click(), selector);
  const url = page.url();
  await click('a[href="#pv-linksc4"]');
  let s = await state();
  assert.equal(s.current, s.starts[s.parts.findIndex((p) => p.id === 'linksc4')]);
  assert.equal(await sectionShown(), 'pv-linksc4');

  await page.evaluate(() => window.pv.turnTo(window.pv.previewState().starts[1]));
  await click('a.noteref');
  s = await state();
  const k = s.parts.findIndex((p) => p.id === 'linksc1');
  assert.equal(s.current, s.starts[k] + s.parts[k].pages - 1, 'the footnote is on the chapter’s last page');
  const noteVisible = await page.evaluate(() => {
    const shadow = window.pv.previewRoot();
    const note = shadow.querySelector('#note-n1').getBoundingClientRect();
    const screen = shadow.querySelector('.pv-screen').getBoundingClientRect();
    return note.left >= screen.left && note.right <= screen.right;
  });
  assert.ok(noteVisible);

  await click('a[href="https://example.com/more"]');
  assert.deepEqual(await page.evaluate(() => window.opened), [['https://example.com/more', '_blank', 'noopener,noreferrer']]);
  assert.equal(page.url(), url);
});

test('Kindle gets the store’s emoji pictures, Apple keeps the emoji as text; text gets soft hyphens unless hyphenation is off', async () => {
  const book = makeBook('emoji', { chapters: 2, paras: 3 });
  book.elements[1].html = '<p>A smile 😀 in the text of an extraordinarily considerate chapter.</p>' + book.elements[1].html;
  await show(book, { device: 'kindle-phone', selected: 1 });
  await page.waitForFunction(() => window.pv.previewRoot().querySelector('#pvBook img.emoji'));
  await settle();
  const kindle = await page.evaluate(() => {
    const img = window.pv.previewRoot().querySelector('#pvBook img.emoji');
    const p = img.closest('p');
    return { alt: img.alt, width: img.complete && img.naturalWidth, text: p.textContent };
  });
  assert.equal(kindle.alt, '😀');
  assert.ok(kindle.width > 0, 'the pack’s picture shows');
  assert.match(kindle.text, /extra\u00adordi\u00adnar\u00adily|extraor\u00addi\u00adnar\u00adily|\u00ad/);

  await page.evaluate(() => window.pv.showDevice('iphone'));
  await settle();
  const apple = await page.evaluate(() => {
    const root = window.pv.previewRoot().querySelector('#pvBook');
    return { pictures: root.querySelectorAll('img.emoji').length, text: root.querySelector('#pv-emojic1 .text p').textContent };
  });
  assert.equal(apple.pictures, 0);
  assert.match(apple.text, /A smile 😀 in/);

  const plain = makeBook('nohyph', { chapters: 1, paras: 3, extra: { opts: { hyphenate: false } } });
  await show(plain, { device: 'iphone', selected: 1 });
  assert.equal(await page.evaluate(() => window.pv.previewRoot().querySelector('#pvBook').textContent.includes('\u00ad')), false);
});

test('reader settings: page colours with ornaments in their ink, reader fonts, and the “Aa” menu marks the current size', async () => {
  const book = makeBook('look', { chapters: 2, paras: 4 });
  book.elements[1].html = '<p>Before.</p><hr><p>After the break.</p>' + book.elements[1].html;
  await show(book, { device: 'nook', selected: 1 });
  await page.evaluate(() => { window.pv.setPageColour('night'); window.pv.setReaderFont('georgia'); });
  await settle();
  const look = await page.evaluate(() => {
    const shadow = window.pv.previewRoot();
    const screen = getComputedStyle(shadow.querySelector('.pv-screen'));
    const ornament = shadow.querySelector('#pvBook .scene-break img.ornament');
    return {
      background: screen.backgroundColor,
      colour: screen.color,
      ornament: decodeURIComponent(ornament.getAttribute('src')),
      filter: ornament.style.filter,
      font: getComputedStyle(shadow.querySelector('#pvBook section p')).fontFamily,
    };
  });
  assert.equal(look.colour, 'rgb(214, 210, 202)');
  assert.match(look.ornament, /fill="#d6d2ca"/);
  assert.equal(look.filter, 'none');
  assert.match(look.font, /^Georgia/);
  // The menu: eight sizes, the one nearest the setting marked; five fonts; three colours.
  await page.evaluate(() => window.pv.previewRoot().querySelector('.pv-aa').click());
  const menu = await page.evaluate(() => {
    const m = window.pv.previewRoot().querySelector('.pv-reader');
    return {
      sizes: [...m.querySelectorAll('[data-size]')].map((b) => b.getAttribute('aria-checked')),
      fonts: [...m.querySelectorAll('[data-font]')].map((b) => b.textContent),
      colours: [...m.querySelectorAll('[data-colour]')].map((b) => b.textContent),
    };
  });
  assert.deepEqual(menu.sizes, ['false', 'false', 'false', 'true', 'false', 'false', 'false', 'false']);
  assert.deepEqual(menu.fonts, ['Original', 'Baskerville', 'Georgia', 'Helvetica', 'Palatino']);
  assert.deepEqual(menu.colours, ['White', 'Sepia', 'Black']);
  await page.evaluate(() => window.pv.previewRoot().querySelector('.pv-reader [data-colour="paper"]').click());
  await page.evaluate(() => window.pv.previewRoot().querySelector('.pv-reader [data-font="original"]').click());
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => window.pv.previewRoot().querySelector('.pv-reader').hidden), true);
});

test('the print device is listed, says what it shows, and hands over to the print preview with the reader’s place', async () => {
  const book = makeBook('print', { chapters: 6, paras: 6, extra: { print: { trim: '6x9' } } });
  await show(book, { device: 'kobo', selected: 4 });
  await page.evaluate(() => window.pv.previewRoot().querySelector('.pv-device').click());
  const menu = await page.evaluate(() => {
    const m = window.pv.previewRoot().querySelector('.pv-devices');
    return { heads: [...m.querySelectorAll('h4')].map((h) => h.textContent), last: m.lastElementChild.textContent, rule: !!m.querySelector('hr + [data-device="print"]') };
  });
  assert.deepEqual(menu.heads, ['Kindle', 'Apple Books', 'Nook', 'Kobo', 'Google Play', 'Xteink', 'Generic']);
  assert.equal(menu.last, 'Print (paperback)');
  assert.ok(menu.rule);
  await page.evaluate(() => window.pv.previewRoot().querySelector('.pv-devices [data-device="print"]').click());
  const print = await page.evaluate(() => {
    const shadow = window.pv.previewRoot();
    return { label: shadow.querySelector('.pv-device-label').innerHTML, note: shadow.querySelector('.pv-print').textContent.trim() };
  });
  assert.deepEqual(print, { label: '<b>Print</b>: 6 × 9 in', note: 'The print preview is not available yet.' });
  // Back on an ebook device, the place is where it was.
  await page.evaluate(() => window.pv.showDevice('kobo'));
  await settle();
  assert.equal((await state()).place.index, 4);

  // With a print preview installed, it receives the place and gives one back.
  await page.evaluate(() => {
    window.calls = [];
    window.pvPrint.setPrintPreview({
      render: (jump, { host, place }) => { window.calls.push(['render', jump, place && place.index, host.className]); host.textContent = 'Spreads'; },
      leave: () => window.calls.push(['leave']),
      readingPlace: () => ({ index: 2, fraction: 0.5 }),
    });
    window.pv.showDevice('print');
  });
  await page.evaluate(() => window.pv.showDevice('kobo'));
  await settle();
  assert.deepEqual(await page.evaluate(() => window.calls), [['render', false, 4, 'pv-print'], ['leave']]);
  const s = await state();
  assert.equal(s.place.index, 2);
  await page.evaluate(() => window.pvPrint.resetPrintPreview());
});

test('every device frame shows a formatted chapter (screenshots kept for a person to look at)', async () => {
  const { mkdirSync } = await import('node:fs');
  mkdirSync(SHOTS, { recursive: true });
  const book = makeBook('shots', { chapters: 3, paras: 6 });
  book.elements[2].html = '<p>The ferry left at seven, which meant the harbour café opened at half past six.</p><hr>' + book.elements[2].html;
  const devices = await page.evaluate(() => Object.keys(window.pv.DEVICES).filter((id) => id !== 'print'));
  assert.equal(devices.length, 12);
  for (const id of devices) {
    await show(book, { device: id, selected: 2 });
    const view = await page.evaluate(() => {
      const shadow = window.pv.previewRoot();
      const screen = shadow.querySelector('.pv-screen').getBoundingClientRect();
      const stage = shadow.querySelector('.pv-stage').getBoundingClientRect();
      const title = shadow.querySelector('#pv-shotsc2 .chapter-title').getBoundingClientRect();
      const inside = (r) => r.left >= screen.left - 0.5 && r.right <= screen.right + 0.5 && r.top >= screen.top && r.bottom <= screen.bottom;
      return { titleShown: inside(title), fits: screen.left >= stage.left && screen.right <= stage.right, width: screen.width };
    });
    assert.ok(view.titleShown, `${id}: the chapter title is on the screen`);
    assert.ok(view.fits, `${id}: the device fits the pane`);
    await page.screenshot({ path: join(SHOTS, `${id}.png`), clip: { x: 0, y: 0, width: 440, height: 860 } });
  }
});

test('soft hyphens: only in text whose hyphens are automatic, outside nohyph marks, capitalised words only when asked', async () => {
  const result = await page.evaluate(async () => {
    const { softHyphens } = await import('/ebook/preview-soft-hyphens.js');
    const { loadHyphenator } = await import('/print/engine/hyphenate.js');
    const root = document.createElement('div');
    root.innerHTML = '<style>.hy p { hyphens: auto; -webkit-hyphens: auto } .hy p.manual { hyphens: manual; -webkit-hyphens: manual }</style>'
      + '<div class="hy"><p id="a">extraordinary Extraordinary</p><p id="b" class="nohyph">extraordinary</p>'
      + '<p id="c" class="manual">extraordinary</p><p id="d">an <span class="nohyph">extraordinary</span> word</p>'
      + '<p id="e">extra\u00adordinary</p></div>';
    document.body.append(root);
    let redrawn = 0;
    // A language of its own, so the preview's loaded patterns play no part.
    const options = { lang: 'zz-ZZ', caps: false, load: () => loadHyphenator('en'), redraw: () => { redrawn++; } };
    const before = softHyphens(root, options);
    for (let i = 0; i < 100 && !redrawn; i++) await new Promise((r) => setTimeout(r, 20));
    const after = softHyphens(root, options);
    const text = (id) => root.querySelector(`#${id}`).textContent;
    const out = { before, redrawn, after, a: text('a'), b: text('b'), c: text('c'), d: text('d'), e: text('e') };
    root.remove();
    return out;
  });
  assert.equal(result.before, false, 'nothing changes while the patterns load');
  assert.equal(result.redrawn, 1);
  assert.equal(result.after, true);
  const [lower, capital] = result.a.split(' ');
  assert.ok(lower.includes('\u00ad') && lower.replaceAll('\u00ad', '') === 'extraordinary', lower);
  assert.equal(capital, 'Extraordinary', 'capitalised words stay whole');
  assert.equal(result.b, 'extraordinary');
  assert.equal(result.c, 'extraordinary');
  assert.equal(result.d, 'an extraordinary word');
  assert.equal(result.e, 'extra\u00adordinary', 'the author’s own break points are kept as they are');
});

test('inside the desktop program a web link goes to the shell’s opener, and only web links do', async () => {
  const other = await page.context().newPage();
  try {
    await other.addInitScript(() => {
      window.calls = [];
      window.__TESSARY__ = Object.freeze({
        invoke: (name, args) => { window.calls.push([name, args]); return Promise.resolve(null); },
        listen: () => () => {},
        label: 'main',
        version: '1.0.1',
      });
    });
    await other.goto(`${session.origin}/__blank.html`);
    const calls = await other.evaluate(async () => {
      const { openLink } = await import('/ebook/preview.js');
      const results = ['https://example.com/a?b=1', 'mailto:ann@example.com', 'javascript:alert(1)', 'file:///etc/passwd', ' data:text/html,x']
        .map((url) => openLink(url));
      return { results, calls: window.calls };
    });
    assert.deepEqual(calls.results, [true, true, false, false, false]);
    assert.deepEqual(calls.calls, [
      ['fl_open_link', { url: 'https://example.com/a?b=1' }],
      ['fl_open_link', { url: 'mailto:ann@example.com' }],
    ]);
  } finally {
    await other.close();
  }
});

test('in the writing screen: the pane follows the selected element, and edits keep the reader’s place', async () => {
  const other = await page.context().newPage();
  try {
    await other.setViewportSize({ width: 1400, height: 900 });
    await other.goto(`${session.origin}/index.html`);
    await other.waitForSelector('[data-act="open"]');
    const book = makeBook('desk', { chapters: 6, paras: 12 });
    await other.evaluate(async (book) => {
      await import('/ebook/preview-install.js');
      const { startDesk } = await import('/desk/boot.js');
      await startDesk();
      const { showBook } = await import('/desk/saving.js');
      await showBook(book, { selected: 2 });
    }, book);
    const place = () => other.evaluate(async () => (await import('/ebook/preview.js')).previewState());
    const waitPlace = async (index, test = () => true) => {
      for (let i = 0; i < 100; i++) {
        const s = await place();
        if (s.place?.index === index && test(s)) return s;
        await other.waitForTimeout(50);
      }
      throw new Error(`the preview did not show element ${index}`);
    };
    let s = await waitPlace(2);
    let k = s.parts.findIndex((p) => p.index === 2);
    assert.equal(s.current, s.starts[k], 'the selected chapter, from its start');
    // Read on to the chapter's third page, then the author edits it.
    await other.evaluate(async (p) => (await import('/ebook/preview.js')).turnTo(p), s.starts[k] + 2);
    await other.evaluate(async () => {
      const { state } = await import('/state.js');
      const { refreshPreview } = await import('/editor/preview-seam.js');
      state.book.elements[2].html = '<p>A new opening line.</p>' + state.book.elements[2].html;
      refreshPreview(state.book.elements[2]);
    });
    await other.waitForTimeout(300);
    s = await waitPlace(2);
    k = s.parts.findIndex((p) => p.index === 2);
    assert.equal(s.current, s.starts[k] + 2, 'still on the chapter’s third page');
    const shown = await other.evaluate(async () => (await import('/ebook/preview.js')).previewRoot().querySelector('#pvBook').textContent);
    assert.match(shown.replaceAll('\u00ad', ''), /A new opening line/);
    // Choosing another element in the side list turns to it.
    await other.evaluate(async () => (await import('/book/seams.js')).selectElement(5));
    s = await waitPlace(5, (st) => st.current === st.starts[st.parts.findIndex((p) => p.index === 5)]);
    assert.equal(s.place.index, 5);
  } finally {
    await other.close();
  }
});

test('an edit inside the laid-out chapters changes only its blocks in the page, as a full layout would have it', async () => {
  const book = makeBook('patch', { chapters: 6, paras: 12 });
  const open = async (b) => {
    const p = await page.context().newPage();
    await p.setViewportSize({ width: 1400, height: 900 });
    await p.goto(`${session.origin}/index.html`);
    await p.waitForSelector('[data-act="open"]');
    await p.evaluate(async (b) => {
      (await import('/ebook/preview-install.js')).installDevicePreview();
      await (await import('/desk/boot.js')).startDesk();
      await (await import('/desk/saving.js')).showBook(b, { selected: 2 });
    }, b);
    await waitInPage(p, async () => {
      const s = (await import('/ebook/preview.js')).previewState();
      return s.place?.index === 2 && s.window && !document.fonts.status.includes('loading');
    });
    await p.waitForTimeout(300);
    return p;
  };
  const shown = (p) => p.evaluate(async (id) => {
    const { previewRoot, previewState } = await import('/ebook/preview.js');
    const s = previewState();
    const k = s.parts.findIndex((part) => part.index === 2);
    return { html: previewRoot().querySelector(`#pv-${id}`).innerHTML, pages: s.parts[k].pages, kept: previewRoot().querySelectorAll('.kept-mark').length };
  }, book.elements[2].id);
  const edited = structuredClone(book);
  const paras = edited.elements[2].html.split('</p>');
  paras[4] += ' And a sentence written later, long enough to move the words after it along.';
  edited.elements[2].html = paras.join('</p>');
  const live = await open(book);
  const fresh = await open(edited);
  try {
    // Every block of the chapter but the edited one is marked: marks stay on blocks kept in place.
    const marked = await live.evaluate(async (id) => {
      const section = (await import('/ebook/preview.js')).previewRoot().querySelector(`#pv-${id}`);
      const blocks = [...section.querySelectorAll('p')];
      for (const p of blocks) p.classList.add('kept-mark');
      return blocks.length;
    }, book.elements[2].id);
    await live.evaluate(async (html) => {
      const { state } = await import('/state.js');
      const { refreshPreview } = await import('/editor/preview-seam.js');
      state.book.elements[2].html = html;
      refreshPreview(state.book.elements[2]);
    }, edited.elements[2].html);
    await live.waitForTimeout(400);
    const after = await shown(live);
    const whole = await shown(fresh);
    assert.equal(after.kept, marked - 1, 'only the edited paragraph is new in the page');
    assert.equal(after.html.replaceAll(' class="kept-mark"', '').replaceAll(' kept-mark', ''), whole.html);
    assert.equal(after.pages, whole.pages);
  } finally {
    await live.close();
    await fresh.close();
  }
});

test('the arrow keys stay with whatever takes them: text fields, editable text, lists and menus', async () => {
  const taken = await page.evaluate(async () => {
    const { keysTaken } = await import('/ebook/preview.js');
    const cases = {
      'text field': '<input type="text">',
      'number field': '<input type="number">',
      slider: '<input type="range">',
      'check box': '<input type="checkbox">',
      'text area': '<textarea></textarea>',
      'choice list': '<select><option>a</option></select>',
      'editable text': '<div contenteditable="true"><p>x</p></div>',
      'element list': '<ol role="listbox"><li tabindex="0">x</li></ol>',
      button: '<button type="button">x</button>',
      link: '<a href="#x">x</a>',
    };
    const out = {};
    for (const [name, html] of Object.entries(cases)) {
      const box = document.createElement('div');
      box.innerHTML = html;
      document.body.append(box);
      const el = box.querySelector('[contenteditable] p') || box.querySelector('li') || box.firstElementChild;
      out[name] = keysTaken(el);
      box.remove();
    }
    return out;
  });
  assert.deepEqual(taken, {
    'text field': true, 'number field': true, slider: true, 'check box': false, 'text area': true, 'choice list': true,
    'editable text': true, 'element list': true, button: false, link: false,
  });
});

test('an edit to a chapter not laid out keeps the laid-out pages as they are; an edit to one laid out keeps the place', async () => {
  const book = makeBook('edits', { chapters: 8, paras: 10 });
  await show(book, { device: 'kobo', selected: 6 });
  let s = await state();
  let k = s.parts.findIndex((p) => p.index === 6);
  await page.evaluate((p) => window.pv.turnTo(p), s.starts[k] + 2);
  await page.evaluate(() => window.pv.previewRoot().querySelector('#pv-editsc6').setAttribute('data-probe', '1'));
  const before = await state();
  // Chapter 1 grows by half.
  await page.evaluate(() => {
    window.book.elements[1].html += window.book.elements[1].html.slice(0, Math.floor(window.book.elements[1].html.length / 2)).replace(/<p>[^<]*$/, '');
    window.pv.renderPreview(false);
  });
  s = await state();
  k = s.parts.findIndex((p) => p.index === 6);
  assert.equal(await page.evaluate(() => window.pv.previewRoot().querySelector('#pv-editsc6').dataset.probe), '1', 'not laid out again');
  assert.equal(s.current - s.starts[k], 2, 'the same page of chapter 6');
  assert.ok(s.starts[k] > before.starts[k], 'chapter 6 now starts later');
  assert.equal(await sectionShown(), 'pv-editsc6');
  // An edit to chapter 6 itself puts the new block into the laid-out chapter in place and keeps the share of it read.
  await page.evaluate(() => {
    window.book.elements[6].html = '<p>Inserted first.</p>' + window.book.elements[6].html;
    window.pv.renderPreview(false);
  });
  await settle();
  s = await state();
  k = s.parts.findIndex((p) => p.index === 6);
  assert.equal(await page.evaluate(() => window.pv.previewRoot().querySelector('#pv-editsc6').dataset.probe), '1', 'changed in place');
  assert.match(await page.evaluate(() => window.pv.previewRoot().querySelector('#pv-editsc6').textContent.replaceAll('\u00ad', '')), /Inserted first\./);
  assert.equal(s.place.index, 6);
  assert.equal(s.current - s.starts[k], 2);
});

test('fonts reported as loading while their ready promise has resolved never keep the page busy', { timeout: 30000 }, async () => {
  const book = makeBook('fonts', { chapters: 3, paras: 6 });
  const result = await page.evaluate(async (book) => {
    const fonts = document.fonts;
    let status = 'loading';
    // As some engines report it: still loading, yet ready.
    Object.defineProperty(fonts, 'status', { configurable: true, get: () => status });
    Object.defineProperty(fonts, 'ready', { configurable: true, get: () => Promise.resolve(fonts) });
    try {
      window.book = book;
      window.selected = 1;
      window.pv.showDevice('generic');
      window.pv.renderPreview(true);
      // A timer still gets its turn: the page is not spinning on its microtasks.
      const waited = await new Promise((resolve) => {
        const t = performance.now();
        setTimeout(() => resolve(performance.now() - t), 50);
      });
      const measuredWhileLoading = window.pv.previewState().parts.filter((p) => p.measured).length;
      status = 'loaded';
      await new Promise((resolve) => setTimeout(resolve, 400));
      return { waited, measuredWhileLoading, measuredAfter: window.pv.previewState().parts.filter((p) => p.measured).length };
    } finally {
      delete fonts.status;
      delete fonts.ready;
    }
  }, book);
  assert.ok(result.waited < 1000, `a timer waited ${result.waited} ms`);
  assert.equal(result.measuredWhileLoading, 0, 'nothing is kept from a layout made while fonts load');
  assert.ok(result.measuredAfter >= 2, 'once loaded, the pages are laid out again and kept');
});
