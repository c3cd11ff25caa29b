// Typing in a 20,000-word chapter in headless Chromium, inside the 150,000-word
// benchmark book: the time the page's input handling takes per keystroke (the
// read-back, the text history and the timers included), the time from key-down
// to the record holding the keystroke, and the time the device preview takes
// to lay the book out again once the typing pauses. Cold is the first of each
// in the fresh page, warm the median of the later ones.
import { generateBook } from './generate-book.js';
import { openPage } from '../tests/browser/harness.js';

export async function benchEditor({ keys = 300, runs = 7 } = {}) {
  const book = generateBook({ pictures: 0 });
  const long = generateBook({ words: 20_000, chapters: 1, pictures: 0, seed: 11 });
  const at = 3 + 30;
  book.elements[at] = { ...long.elements[3], id: 'chlong001', title: 'The Long Chapter' };
  // The long chapter's notes join the book's under their own ids.
  for (const [id, note] of Object.entries(long.notes)) book.notes[`L${id}`] = note;
  book.elements[at].html = book.elements[at].html.replace(/data-note="n/g, 'data-note="Ln');
  book.id = 'bbench0001';

  const { page, close, errors } = await openPage({ path: '/index.html' });
  try {
    await page.setViewportSize({ width: 1400, height: 900 });
    await page.waitForSelector('[data-act="open"]');
    const words = await page.evaluate(async ({ book, at }) => {
      const { startDesk } = await import('/desk/boot.js');
      const { showBook } = await import('/desk/saving.js');
      const { wordsOfHTML } = await import('/book/words.js');
      // The device preview in the pane, as the program shows it.
      (await import('/ebook/preview-install.js')).installDevicePreview();
      await startDesk();
      await showBook(book, { selected: at });
      // Timing hooks around the page's own listeners: capture on the window
      // runs before them, bubbling to the window after them.
      window.benchTimes = { handling: [], keyToRecord: [] };
      let keyAt = 0;
      let beforeAt = 0;
      let beforeTook = 0;
      let inputAt = 0;
      window.addEventListener('keydown', () => { keyAt = performance.now(); beforeTook = 0; }, true);
      window.addEventListener('beforeinput', () => { beforeAt = performance.now(); }, true);
      window.addEventListener('beforeinput', () => { beforeTook = performance.now() - beforeAt; });
      window.addEventListener('input', () => { inputAt = performance.now(); }, true);
      window.addEventListener('input', () => {
        const end = performance.now();
        window.benchTimes.handling.push(end - inputAt + beforeTook);
        window.benchTimes.keyToRecord.push(end - keyAt);
      });
      const editor = document.getElementById('editor');
      const mid = editor.children[Math.floor(editor.children.length / 2)];
      editor.focus();
      window.getSelection().collapse(mid.firstChild, 0);
      return wordsOfHTML(book.elements[at].html);
    }, { book, at });

    // The preview of the whole book is laid out before the typing starts.
    const laidOut = () => page.evaluate(async () => {
      const { previewState } = await import('/ebook/preview.js');
      const s = previewState();
      return s.parts.length > 60 && Boolean(s.window);
    });
    for (let i = 0; !(await laidOut()); i++) {
      if (i > 600) throw new Error('the device preview did not lay the book out');
      await page.waitForTimeout(100);
    }
    await page.waitForTimeout(1500);
    await page.keyboard.type('Typing into the middle of a long chapter, one key at a time. '.repeat(Math.ceil(keys / 60)).slice(0, keys));
    await page.waitForTimeout(500);

    const result = await page.evaluate(async ({ runs, at }) => {
      const { renderPreview, previewRoot, previewState } = await import('/ebook/preview.js');
      const { cancelLater } = await import('/editor/timers.js');
      const { updateCounts } = await import('/editor/counts.js');
      const { state } = await import('/state.js');
      const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
      const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)];
      const editor = document.getElementById('editor');
      const host = previewRoot();
      const preview = [];
      const counts = [];
      for (let i = 0; i < runs; i++) {
        // A word typed, read back as after a keystroke; the pause's own refresh is timed here instead.
        const p = editor.children[Math.floor(editor.children.length / 2) + i];
        p.append(' more');
        editor.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: 'e' }));
        cancelLater('preview');
        let t = performance.now();
        renderPreview(false);
        host.host.getBoundingClientRect();
        host.querySelector('#pvBook').getBoundingClientRect();
        preview.push(performance.now() - t);
        t = performance.now();
        updateCounts();
        counts.push(performance.now() - t);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      const { handling, keyToRecord } = window.benchTimes;
      const later = (xs) => xs.slice(1);
      return {
        keys: handling.length,
        handlingCold: handling[0],
        handling: median(later(handling)),
        handling95: p95(later(handling)),
        keyToRecord: median(keyToRecord),
        previewCold: preview[0],
        preview: median(later(preview)),
        counts: median(counts),
        shown: previewState().parts.length > 60 && Boolean(host.querySelector('#pvBook section')),
        typedIn: state.book.elements[at].html.includes('Typing into the middle of a long chapter'),
      };
    }, { runs, at });
    if (!result.shown) throw new Error('the device preview showed nothing');
    if (!result.typedIn) throw new Error('the typed text did not reach the record');
    if (errors.length) throw new Error(errors.join('\n'));
    return [
      `chapter: ${words.toLocaleString('en')} words, in a book of ${book.elements.length} elements; ${result.keys} keystrokes`,
      `the page's input handling per keystroke (before-input and input listeners, read-back included): cold ${result.handlingCold.toFixed(2)} ms, warm median ${result.handling.toFixed(2)} ms, 95th percentile ${result.handling95.toFixed(2)} ms (aim: median under 4 ms; compared: ${Math.max(result.handlingCold, result.handling).toFixed(2)} ms)`,
      `key-down to the record holding it (the engine's own editing included): median ${result.keyToRecord.toFixed(2)} ms`,
      `device preview laid out again after the pause: cold ${result.previewCold.toFixed(1)} ms, warm median ${result.preview.toFixed(1)} ms (aim: under 50 ms; compared: ${Math.max(result.previewCold, result.preview).toFixed(1)} ms)`,
      `word counts and chapter bars after the pause: median ${result.counts.toFixed(1)} ms`,
    ];
  } finally {
    await close();
  }
}
