import '../testing/dom.js';
import { afterEach, test } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from '../vendor/jszip.js';
import { BOOK_STATE_SEAMS, state } from '../state.js';
import { currentBook, resetSeams, setSeams } from '../book/seams.js';
import { isSwapping } from '../desk/working-copy.js';
import { stripesPNG } from './fixture-epub.js';
import {
  GEN_DEFAULTS, batchNames, batchQuestion, allOpenElsewhereText, bookFolder, folderName, genForText, genJobs, genPrefs, genStamp,
  genStateOf, jobErrorText, runEnd, runJobs, setGenPrefs, sizeText, trackedChangeCount, trackedQuestion, zipJobs,
} from './generate.js';
import { generateLibraryBooks, withBook } from './generate-batch.js';

afterEach(() => {
  resetSeams();
  state.book = null;
  localStorage.clear();
});

const blob = (text) => new Blob([text]);
// Makers that record what they were asked for instead of building files.
const fakeMakers = (fail = () => false) => ({
  epub: async (book, store) => { if (fail(store)) throw new Error(`no ${store}`); return blob(`epub ${store} ${book.title}`); },
  cover: async (book, store) => blob(`jpg ${store}`),
  print: (book, base, stamp) => ({ label: 'Print edition (5" × 8")', file: `${base}-Print${stamp}.pdf`, folder: 'Print', make: async () => blob('pdf') }),
  docx: async (book) => blob(`docx ${book.title}`),
});
const E3 = { ...GEN_DEFAULTS };
const rows = (jobs) => jobs.map((j) => [j.label, j.file, j.folder]);

test('the jobs of a run: names, labels and folders', async (t) => {
  const covered = { title: 'Ça va?', cover: stripesPNG(4, 6) };
  const cases = [
    ['Ça va? with Kindle and Kobo and a cover', covered, ['kindle', 'kobo'], false, false, 'Ca-va', '', E3, [
      ['Kindle ebook', 'Ca-va-Kindle.epub', 'Kindle'], ['Kindle cover image', 'Ca-va-Kindle.jpg', 'Kindle'],
      ['Kobo ebook (kepub)', 'Ca-va-Kobo.kepub.epub', 'Kobo'], ['Kobo cover image', 'Ca-va-Kobo.jpg', 'Kobo']]],
    ['with the date stamp: print first, Word last', { title: 'Ça va?' }, ['apple'], true, true, 'Ca-va', '-2026-03-10', E3, [
      ['Print edition (5" × 8")', 'Ca-va-Print-2026-03-10.pdf', 'Print'], ['Apple Books ebook', 'Ca-va-Apple-2026-03-10.epub', 'Apple'],
      ['Word document', 'Ca-va-2026-03-10.docx', 'Word']]],
    ['the Generic store as EPUB 2', { title: 'G' }, ['generic', 'tolino'], false, false, 'G', '', { ...E3, genericFormat: 'epub2' }, [
      ['Generic ebook (EPUB 2)', 'G-Generic.epub', 'Generic'], ['tolino ebook', 'G-tolino.epub', 'tolino']]],
    ['the Generic store as EPUB 3', { title: 'G' }, ['generic'], false, false, 'G', '', E3, [['Generic ebook', 'G-Generic.epub', 'Generic']]],
    ['Word alone', { title: 'W' }, [], false, true, 'W', '', E3, [['Word document', 'W.docx', 'Word']]],
    ['unknown stores are left out', { title: 'U' }, ['nope', 'kindle'], false, false, 'U', '', E3, [['Kindle ebook', 'U-Kindle.epub', 'Kindle']]],
    ['nothing chosen', { title: 'N' }, [], false, false, 'N', '', E3, []],
  ];
  for (const [name, book, stores, print, docx, base, stamp, prefs, want] of cases) {
    await t.test(name, () => assert.deepEqual(rows(genJobs(stores, print, docx, base, stamp, book, { makers: fakeMakers(), prefs })), want));
  }
});

test('the cover picture is drawn once per run for every store but tolino', async () => {
  const drawn = [];
  const makers = { ...fakeMakers(), cover: async (book, store) => { drawn.push(store); return blob(`jpg ${store}`); } };
  const jobs = genJobs(['kindle', 'kobo', 'tolino', 'apple'], false, false, 'C', '', { title: 'C', cover: stripesPNG(4, 6) }, { makers, prefs: E3 });
  await runJobs(jobs, { pause: async () => {} });
  assert.deepEqual(drawn, ['kindle', 'tolino']);
  assert.deepEqual(jobs.filter((j) => j.file.endsWith('.jpg')).map((j) => j.state), ['done', 'done', 'done', 'done']);
});

test('tolino\'s cover starts from the others\' picture; covers are begun ahead only where the makers say so', async () => {
  for (const ahead of [false, true]) {
    const calls = [];
    const froms = [];
    const makers = {
      ...fakeMakers(),
      cover: async (book, store, plain) => {
        calls.push(store);
        if (plain) froms.push(await (await plain).text());
        return blob(`jpg ${store}`);
      },
      coverAhead: () => ahead,
    };
    const jobs = genJobs(['tolino', 'kindle'], true, false, 'T', '', { title: 'T', cover: stripesPNG(4, 6) }, { makers, prefs: E3 });
    const order = [];
    jobs[0].make = async () => {
      order.push(`print with ${calls.length} covers begun`);
      return blob('pdf');
    };
    await runJobs(jobs, { pause: async () => {} });
    assert.deepEqual(order, [`print with ${ahead ? 2 : 0} covers begun`]);
    assert.deepEqual(calls, ['kindle', 'tolino'], 'each drawn once');
    assert.deepEqual(froms, ['jpg kindle'], 'tolino\'s from the others\' picture');
    assert.deepEqual(jobs.map((j) => j.state), Array(5).fill('done'));
    assert.equal(await jobs[2].blob.text(), 'jpg tolino');
  }
});

test('the real print job names its file and trim in the list', () => {
  const [job] = genJobs([], true, false, 'Ca-va', '-2026-03-10', { title: 'Ça va?', elements: [] }, { prefs: E3 });
  assert.equal(job.file, 'Ca-va-Print-2026-03-10.pdf');
  assert.equal(job.folder, 'Print');
  assert.match(job.label, /^Print edition \(.+\)$/);
});

test('the date stamp, the preferences and what the dialog starts with', () => {
  const date = new Date(2026, 2, 9, 23, 59);
  assert.equal(genStamp({ appendDate: true }, date), '-2026-03-09', 'the local date, not UTC');
  assert.equal(genStamp({ appendDate: false }, date), '');
  assert.deepEqual(genPrefs(), GEN_DEFAULTS);
  setGenPrefs({ appendDate: true, kindleImages: 'high' });
  assert.equal(localStorage.getItem('ombry-gen'), '{"appendDate":true}', 'defaults are not stored');
  assert.equal(genPrefs().appendDate, true);
  localStorage.setItem('ombry-gen', '[1,2]');
  assert.deepEqual(genPrefs(), GEN_DEFAULTS);
  assert.deepEqual(genStateOf({ platforms: ['kobo', 'x'], editionLabel: 'Paperback' }), { platforms: ['kobo'], print: true, docx: false });
  assert.deepEqual(genStateOf({ platforms: [], printEnabled: false, editionLabel: 'Hard Cover', docxEnabled: true }), { platforms: [], print: false, docx: true });
});

test('the summary of what will be made', () => {
  const cases = [
    [{ platforms: [] }, 'None'], [{ platforms: ['kindle'] }, 'Kindle'], [{ platforms: ['kindle', 'kobo'] }, 'Kindle & Kobo'],
    [{ platforms: ['kindle', 'kobo', 'apple'] }, 'Kindle, Kobo & Apple Books'], [{ platforms: ['google'], docx: true }, 'Google Play & Word'],
    [{ platforms: [], docx: true, print: true }, 'Word'],
  ];
  for (const [choice, want] of cases) assert.equal(genForText(choice), want);
});

test('one failing job leaves the others running; the end is told by what was made', async () => {
  const jobs = genJobs(['kindle', 'kobo', 'apple'], false, true, 'B', '', { title: 'B' }, { makers: fakeMakers((s) => s === 'kobo'), prefs: E3 });
  const seen = [];
  await runJobs(jobs, { onChange: (j) => seen.push(`${j.label}:${j.state}`), pause: async () => {} });
  assert.deepEqual(jobs.map((j) => j.state), ['done', 'error', 'done', 'done']);
  assert.equal(jobs[1].error, 'Couldn’t build this file: no kobo. Try again. If it keeps happening, check the pictures and fonts in this book.');
  assert.deepEqual(seen.slice(0, 4), ['Kindle ebook:work', 'Kindle ebook:done', 'Kobo ebook (kepub):work', 'Kobo ebook (kepub):error']);
  assert.deepEqual(runEnd(jobs), { title: 'Some files are ready', hint: 'Save each file, or save them all at once as a .zip with a folder for each store.', done: 3, zip: true });
  assert.equal(runEnd(jobs.slice(0, 1)).title, 'Your files are ready');
  assert.equal(runEnd(jobs.slice(0, 1)).zip, false, 'one file is saved on its own');
  assert.deepEqual(runEnd(jobs.slice(1, 2)), { title: 'Nothing could be built', hint: 'See the messages below.', done: 0, zip: false });
  assert.equal(jobErrorText({}, true), 'Couldn’t build this file: unknown problem. Open the book and generate it on its own to see more.');
});

test('the ebooks get a head start before the first job runs, one run at a time, not in a batch; a failing head start changes nothing', async () => {
  for (const batch of [false, true]) {
    const events = [];
    const makers = {
      ...fakeMakers(),
      print: (book, base, stamp) => ({ ...fakeMakers().print(book, base, stamp), make: async () => { events.push('print'); return blob('pdf'); } }),
      epub: async (book, store) => { events.push(`epub ${store}`); return blob(store); },
      prepareEpub: (book, store, prefs) => {
        events.push(`prepare ${store} ${prefs.kindleImages}`);
        if (store === 'kobo') throw new Error('no workers');
      },
    };
    const jobs = genJobs(['kindle', 'kobo'], true, false, 'H', '', { title: 'H' }, { makers, prefs: { ...E3, kindleImages: 'small' } });
    await runJobs(jobs, { batch, pause: async () => {} });
    const want = batch ? ['print', 'epub kindle', 'epub kobo'] : ['prepare kindle small', 'prepare kobo small', 'print', 'epub kindle', 'epub kobo'];
    assert.deepEqual(events, want, batch ? 'batch' : 'one book');
    assert.deepEqual(jobs.map((j) => j.state), ['done', 'done', 'done']);
  }
  // Jobs made without a way to prepare run as they always did.
  const plain = genJobs(['kindle'], false, false, 'P', '', { title: 'P' }, { makers: fakeMakers(), prefs: E3 });
  assert.equal(plain[0].prepare, undefined);
});

test('the Word file is begun while the jobs before it run and made once; not begun in a batch or once cancelled', async (t) => {
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const cases = [
    ['one book', {}, ['print starts', 'make docx', 'print ends', 'epub kindle'], ['done', 'done', 'done']],
    ['a batch', { batch: true }, ['print starts', 'print ends', 'epub kindle', 'make docx'], ['done', 'done', 'done']],
    ['cancelled at once', { cancelled: () => true }, [], ['cancelled', 'cancelled', 'cancelled']],
  ];
  for (const [name, options, want, states] of cases) {
    await t.test(name, async () => {
      const events = [];
      const makers = {
        ...fakeMakers(),
        print: (book, base, stamp) => ({
          ...fakeMakers().print(book, base, stamp),
          make: async () => {
            events.push('print starts');
            await wait(30);
            events.push('print ends');
            return blob('pdf');
          },
        }),
        epub: async (book, store) => { events.push(`epub ${store}`); return blob(store); },
        docx: async (book) => { events.push('make docx'); return blob(`docx ${book.title}`); },
      };
      const jobs = genJobs(['kindle'], true, true, 'W', '', { title: 'W' }, { makers, prefs: E3 });
      await runJobs(jobs, { pause: async () => {}, ...options });
      await wait(10);
      assert.deepEqual(events, want);
      assert.deepEqual(jobs.map((j) => j.state), states);
      if (states[2] === 'done') assert.equal(await jobs[2].blob.text(), 'docx W');
    });
  }
});

test('an ebook begins once the one before it has built its pages; the rows still go one after another', async (t) => {
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const cases = [
    ['all made', () => false, ['begin kindle', 'begin kobo', 'begin apple', 'end kindle', 'end kobo', 'end apple'], ['done', 'done', 'done']],
    ['cancelled during the first', (events) => events.includes('begin kobo'), ['begin kindle', 'begin kobo', 'end kindle', 'end kobo'], ['done', 'cancelled', 'cancelled']],
  ];
  for (const [name, cancelWhen, want, states] of cases) {
    await t.test(name, async () => {
      const events = [];
      const makers = {
        ...fakeMakers(),
        epub: async (book, store, prefs, run) => {
          events.push(`begin ${store}`);
          await wait(5);
          run.pagesDone();
          await wait(20);
          events.push(`end ${store}`);
          return blob(store);
        },
      };
      const jobs = genJobs(['kindle', 'kobo', 'apple'], false, false, 'P', '', { title: 'P' }, { makers, prefs: E3 });
      const rows = [];
      await runJobs(jobs, { pause: async () => {}, cancelled: () => cancelWhen(events), onChange: (j) => rows.push(`${j.file} ${j.state}`) });
      await wait(40);
      assert.deepEqual(events, want);
      assert.deepEqual(jobs.map((j) => j.state), states);
      assert.deepEqual(rows.slice(0, 2), ['P-Kindle.epub work', 'P-Kindle.epub done']);
      if (states[2] === 'done') {
        assert.deepEqual(rows.slice(2), ['P-Kobo.kepub.epub work', 'P-Kobo.kepub.epub done', 'P-Apple.epub work', 'P-Apple.epub done']);
        assert.deepEqual(await Promise.all(jobs.map((j) => j.blob.text())), ['kindle', 'kobo', 'apple']);
      }
    });
  }
});

test('the ebooks of one run share the date inside their archives; another run has its own', async () => {
  const dates = [];
  const makers = { ...fakeMakers(), epub: async (book, store, prefs, run) => { dates.push(run.date); return blob(store); } };
  for (let k = 0; k < 2; k++) {
    const jobs = genJobs(['kindle', 'apple', 'nook'], false, false, 'D', '', { title: 'D' }, { makers, prefs: E3 });
    await runJobs(jobs, { pause: async () => new Promise((resolve) => setTimeout(resolve, 5)) });
  }
  assert.ok(dates.every((d) => d instanceof Date));
  assert.equal(new Set(dates.slice(0, 3)).size, 1, 'one date for the first run');
  assert.equal(new Set(dates.slice(3)).size, 1, 'one date for the second run');
  assert.notEqual(dates[0], dates[3]);
});

test('a book the ebooks change is saved once, after the last job, failed or cancelled ones too', async (t) => {
  const events = [];
  const makers = (changeIn, failIn = '') => ({
    ...fakeMakers(),
    epub: async (book, store, prefs, run) => {
      events.push(`make ${store}`);
      if (store === changeIn) await run.save(book);
      if (store === failIn) throw new Error('no');
      return blob(store);
    },
    docx: async () => { events.push('make docx'); return blob('docx'); },
    saveChanged: (book) => events.push(`save ${book.title}`),
  });
  const cases = [
    ['changed by the first', makers('kindle'), ['make kindle', 'make apple', 'make docx', 'save S']],
    ['changed by one that then fails', makers('apple', 'apple'), ['make kindle', 'make apple', 'make docx', 'save S']],
    ['not changed', makers(''), ['make kindle', 'make apple', 'make docx']],
    ['changed, then cancelled', makers('kindle'), ['make kindle', 'save S'], () => events.length > 0],
  ];
  for (const [name, m, want, cancelled = () => false] of cases) {
    await t.test(name, async () => {
      events.length = 0;
      const jobs = genJobs(['kindle', 'apple'], false, true, 'S', '', { title: 'S' }, { makers: m, prefs: E3 });
      await runJobs(jobs, { pause: async () => {}, cancelled });
      assert.deepEqual(events, want);
    });
  }
});

test('the real ebook maker hands the run its change; the open book is saved after the run', async () => {
  let persisted = 0;
  const open = { title: 'Open', elements: [{ id: 'c1', type: 'chapter', title: 'One', html: '<p>Hi.</p>' }] };
  setSeams({ currentBook: () => open, persist: () => { persisted++; } });
  const jobs = genJobs(['google', 'apple'], false, false, 'O', '', open, { prefs: E3 });
  const seen = [];
  await runJobs(jobs, { pause: async () => {}, onChange: (j) => seen.push(`${j.file} ${j.state} ${persisted}`) });
  assert.deepEqual(seen, ['O-Google.epub work 0', 'O-Google.epub done 0', 'O-Apple.epub work 0', 'O-Apple.epub done 0']);
  assert.equal(persisted, 1);
  assert.match(open.uuid, /^[0-9a-f-]{36}$/);
});

test('Cancel stops after the job at work', async () => {
  let cancel = false;
  const jobs = genJobs(['kindle', 'kobo', 'apple'], false, false, 'B', '', { title: 'B' }, {
    makers: { ...fakeMakers(), epub: async (book, store) => { if (store === 'kobo') cancel = true; return blob(store); } }, prefs: E3,
  });
  await runJobs(jobs, { cancelled: () => cancel, pause: async () => {} });
  assert.deepEqual(jobs.map((j) => j.state), ['done', 'done', 'cancelled']);
});

test('sizes, tracked changes and the batch words', () => {
  assert.deepEqual([0, 1, 1023, 1536, 1048576, 1048577, 5 * 1048576].map(sizeText), ['1 KB', '1 KB', '1 KB', '2 KB', '1024 KB', '1.0 MB', '5.0 MB']);
  const book = { elements: [{ html: '<p><ins class="tc" data-tc="t1">a</ins><em><ins class="tc" data-tc="t1">b</ins></em><del class="tc" data-tc="t2">c</del><del>plain</del></p>' }] };
  assert.equal(trackedChangeCount(book), 2);
  assert.equal(trackedQuestion(1), '1 tracked change still needs reviewing. Generated books read as if every change were accepted. Generate anyway?');
  assert.equal(trackedQuestion(3), '3 tracked changes still need reviewing. Generated books read as if every change were accepted. Generate anyway?');
  assert.equal(batchQuestion(2, ['A', 'B']), 'Generate 2 books. The ebooks are made for each book’s own stores, after its Also By, author pages and reused elements are brought up to date. Left out, because they are open in another window: “A”, “B”.');
  assert.equal(allOpenElsewhereText(1), 'That book is open in its own window. Generate from there, or close it first.');
  assert.equal(allOpenElsewhereText(2), 'Those books are open in their own windows. Generate from there, or close them first.');
});

test('zip folders from titles: dots, slashes and drive names never leave the zip', async () => {
  const cases = [
    ['.', 'Book'], ['..', 'Book'], ['...', 'Book'], ['../../etc', '-..-etc'], ['a/../b', 'a-..-b'], ['C:\\Windows', 'C-Windows'],
    ['  ', 'Book'], ['.hidden.', 'hidden'], ['Tea: "Two" <cups>?|', 'Tea- -Two- -cups-'], ['x'.repeat(90), 'x'.repeat(80)], ['A\u0000B', 'A-B'],
  ];
  for (const [title, want] of cases) assert.equal(folderName(title), want, JSON.stringify(title));
  assert.equal(bookFolder({ title: '..', subtitle: '' }), 'Book');
  assert.equal(bookFolder({ title: 'T', subtitle: 'S/s' }, { subtitleFolder: true }), 'T - S-s');
  assert.equal(bookFolder({ title: 'T', subtitle: 'S' }, { subtitleFolder: false }), 'T');
  const jobs = [
    { state: 'done', file: 'a.epub', folder: 'Kindle', blob: blob('1') },
    { state: 'done', file: 'a.epub', folder: 'Kindle', blob: blob('2') },
    { state: 'error', file: 'b.epub', folder: 'Kobo', blob: null },
    { state: 'done', file: 'c.pdf', folder: ['..', '.'], blob: blob('3') },
  ];
  const zip = await JSZip.loadAsync(await (await zipJobs(jobs, '../..')).arrayBuffer());
  const names = Object.keys(zip.files).filter((n) => !zip.files[n].dir).sort();
  assert.deepEqual(names, ['Book/Files/Files/c.pdf', 'Book/Kindle/a 2.epub', 'Book/Kindle/a.epub']);
  for (const name of Object.keys(zip.files)) assert.ok(!name.split('/').some((s) => s === '..' || s === '.') && !name.startsWith('/'), name);
});

test('batch names: the same title gets the edition, a name used again gets a number', () => {
  assert.deepEqual(batchNames([
    { title: 'Sea', editionLabel: 'Paperback' }, { title: 'sea' }, { title: 'Sea', editionLabel: 'Paperback' }, { title: '' }, { title: 'Untitled' }, { title: 'Sea (Paperback)' },
  ]), ['Sea (Paperback)', 'sea (Ebook)', 'Sea (Paperback) 2', 'Untitled (Ebook)', 'Untitled (Ebook) 2', 'Sea (Paperback) 3']);
});

test('the batch run: each book current only while its jobs run, saves held, the open book back after a failure', async () => {
  setSeams(BOOK_STATE_SEAMS);
  const open = { id: 'bopen', title: 'Open one', elements: [], platforms: ['kindle'] };
  state.book = open;
  state.selected = 3;
  const library = {
    b1: { id: 'b1', title: 'Sea', editionLabel: 'Paperback', elements: [], platforms: ['kindle', 'kobo'], printEnabled: true },
    b2: { id: 'b2', title: 'Sea', elements: [], platforms: ['kindle'] },
    b3: { id: 'b3', title: 'Quiet', elements: [], platforms: [] },
  };
  const during = [];
  const order = [];
  const makers = {
    ...fakeMakers(),
    epub: async (book, store) => {
      during.push([book.id, currentBook()?.id, isSwapping()]);
      if (book.id === 'b1' && store === 'kobo') throw new Error('broken picture');
      return blob(store);
    },
  };
  let drawn = 0;
  setSeams({ renderAll: () => order.push(['renderAll', state.book.id]) });
  const run = await generateLibraryBooks(['b1', 'gone', 'b2', 'b3', 'b1'], {
    ask: async (title, text, answers) => { order.push(['ask', title, answers.map((a) => a.id)]); return 'own'; },
    show: ({ title, jobs, zipName }) => {
      order.push(['show', title, jobs.length, zipName]);
      return { update: () => { drawn++; }, hint: () => {}, cancelled: () => false, finish: (end) => order.push(['finish', end.title]), close: () => {} };
    },
    read: async (id) => library[id] || null,
    save: async (book) => order.push(['save', book.id]),
    flush: async () => order.push(['flush', state.book.id]),
    makers,
    prefs: E3,
    now: new Date(2026, 2, 10),
  });
  assert.deepEqual(order, [
    ['ask', 'Generate Books', ['all', 'ebooks', 'own']],
    ['show', 'Generating', 0, 'Tessary Books.zip'],
    ['flush', 'bopen'],
    ['finish', 'Some files are ready'],
    ['renderAll', 'bopen'],
  ], 'the build list covers the page before anything is read or swapped');
  assert.ok(drawn > 6, 'the list is redrawn as the jobs run');
  assert.equal(state.book, open, 'the open book is back');
  assert.equal(state.selected, 3);
  assert.equal(isSwapping(), false);
  assert.deepEqual(during, [['b1', 'b1', true], ['b1', 'b1', true], ['b2', 'b2', true]]);
  assert.deepEqual(run.jobs.map((j) => [j.book, j.label, j.file, j.folder, j.state]), [
    ['Sea (Paperback)', 'Print edition (5" × 8")', 'Sea-Paperback-Print.pdf', ['Sea (Paperback)', 'Print'], 'done'],
    ['Sea (Paperback)', 'Kindle ebook', 'Sea-Paperback-Kindle.epub', ['Sea (Paperback)', 'Kindle'], 'done'],
    ['Sea (Paperback)', 'Kobo ebook (kepub)', 'Sea-Paperback-Kobo.kepub.epub', ['Sea (Paperback)', 'Kobo'], 'error'],
    ['Book', 'Book', '', '', 'error'],
    ['Sea (Ebook)', 'Kindle ebook', 'Sea-Ebook-Kindle.epub', ['Sea (Ebook)', 'Kindle'], 'done'],
    ['Quiet', 'Nothing to generate', '', '', 'error'],
  ]);
  assert.equal(run.jobs[2].error, 'Couldn’t build this file: broken picture. Open the book and generate it on its own to see more.');
  assert.equal(run.jobs[3].error, 'This book couldn’t be read from the Library.');
  assert.equal(run.jobs[5].error, 'Choose its stores and formats in the book’s own Generate window first.');
});

test('in a batch an ebook begun before its turn runs with its book current, and none begins once the run is cancelled', async (t) => {
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  for (const [name, cancelWhen, want] of [
    ['all made', () => false, ['begin kindle b1', 'begin kobo b1', 'end kindle', 'end kobo']],
    ['cancelled during the first', (events) => events.length > 0, ['begin kindle b1', 'end kindle']],
  ]) {
    await t.test(name, async () => {
      setSeams(BOOK_STATE_SEAMS);
      state.book = { id: 'bopen', title: 'Open one', elements: [] };
      const events = [];
      const makers = {
        ...fakeMakers(),
        epub: async (book, store, prefs, run) => {
          events.push(`begin ${store} ${currentBook()?.id}`);
          await wait(5);
          run.pagesDone();
          await wait(20);
          events.push(`end ${store}`);
          return blob(store);
        },
      };
      await generateLibraryBooks(['b1'], {
        ask: async () => 'own',
        show: () => ({ update: () => {}, hint: () => {}, cancelled: () => cancelWhen(events), finish: () => {}, close: () => {} }),
        read: async () => ({ id: 'b1', title: 'Sea', elements: [], platforms: ['kindle', 'kobo'] }),
        flush: async () => {},
        makers,
        prefs: E3,
      });
      await wait(40);
      assert.deepEqual(events, want);
      assert.equal(state.book.id, 'bopen', 'the open book is back');
    });
  }
});

test('withBook puts the open book back when the work throws, and leaves the open book alone when it is the one', async () => {
  setSeams(BOOK_STATE_SEAMS);
  const open = { id: 'o' };
  state.book = open;
  await assert.rejects(withBook({ id: 'x' }, async () => { assert.equal(currentBook().id, 'x'); throw new Error('boom'); }), /boom/);
  assert.equal(state.book, open);
  assert.equal(await withBook(open, async () => isSwapping()), false);
});

test('the batch run asks nothing and runs nothing when every book is open elsewhere, or when cancelled', async () => {
  const asked = [];
  const none = await generateLibraryBooks(['a'], { openElsewhere: () => true, ask: async () => asked.push(1) });
  assert.equal(none, null);
  assert.equal(asked.length, 0);
  const cancelled = await generateLibraryBooks(['a'], { ask: async () => null, flush: async () => asked.push('flush') });
  assert.equal(cancelled, null);
  assert.deepEqual(asked, [], 'nothing is flushed or read when the author cancels');
});
