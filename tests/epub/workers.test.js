// The export's workers in a real browser: pictures shrunk, archives written
// and fonts subset there come out byte for byte as the page itself makes
// them, and where no worker can start the page does the work.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from '../browser/harness.js';

let session;
before(async () => {
  session = await openPage();
});
after(async () => {
  await session?.close();
});

// Counts the workers the page starts; `fail` makes every start fail.
const spyOnWorkers = (fail) => {
  const Real = globalThis.Worker;
  globalThis.startedWorkers = [];
  globalThis.Worker = class extends Real {
    constructor(url, options) {
      if (fail) throw new Error('no workers here');
      super(url, options);
      globalThis.startedWorkers.push(String(url).split('/').pop());
    }
  };
};

// A noisy opaque PNG above the size at which PNGs are tried as JPEG, a
// small one, and one with a transparent pixel, drawn on the page.
async function pictures() {
  const { bytesToDataURL } = await import('/ebook/data-url.js');
  const png = async (w, h, alpha) => {
    const canvas = new OffscreenCanvas(w, h);
    const g = canvas.getContext('2d');
    const data = g.createImageData(w, h);
    let seed = 5;
    for (let i = 0; i < data.data.length; i++) {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      data.data[i] = i % 4 === 3 ? 255 : seed >>> 24;
    }
    if (alpha) data.data[3] = 0;
    g.putImageData(data, 0, 0);
    return bytesToDataURL(new Uint8Array(await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer()), 'image/png');
  };
  return [await png(400, 300, false), await png(60, 40, false), await png(400, 300, true)];
}

for (const fail of [false, true]) {
  test(fail ? 'where no worker starts, the page shrinks, zips and subsets itself, with the same results'
    : 'pictures, archives and font subsets made in workers are those the page makes', async () => {
    const result = await session.page.evaluate(async ({ fail, spy, pics }) => {
      // eslint-disable-next-line no-new-func
      new Function(`return (${spy})`)()(fail);
      // Fresh copies of the pools for each case: their workers start once per module.
      const tag = fail ? '?none' : '?workers';
      const { shrinkInTurn } = await import(`/ebook/shrink-pool.js${tag}`);
      const { zipBlob, zipParts, subsetOffThread } = await import(`/ebook/pack-pool.js${tag}`);
      const { shrinkImage } = await import('/ebook/pictures.js');
      const { canvasCodec } = await import('/ebook/codec.js');
      const { zipBytes } = await import('/ebook/zip.js');
      const { subsetFont } = await import('/ebook/subset.js');
      const { readFace } = await import('/ebook/fonts.js');
      const sources = await new Function(`return (${pics})`)()();
      const same = (a, b) => (a === null || b === null ? a === b : a.type === b.type && a.bytes.length === b.bytes.length && a.bytes.every((x, i) => x === b.bytes[i]));
      const shrunk = await Promise.all(sources.map((src) => shrinkInTurn(src, 300, 0.8, canvasCodec)));
      const onPage = await Promise.all(sources.map((src) => shrinkImage(src, 300, 0.8, canvasCodec)));
      const entries = [
        { path: 'mimetype', data: 'application/epub+zip', store: true },
        { path: 'OEBPS/001-chapter.xhtml', data: `<p>${'Tea for two, and two for tea. '.repeat(300)}</p>` },
        { path: 'OEBPS/images/img-1.jpg', data: shrunk[0].bytes, store: true },
      ];
      const date = new Date(2026, 0, 2, 3, 4, 6);
      const [zipped, zippedHere] = await Promise.all([zipBlob(entries, { date }).then((b) => b.arrayBuffer()).then((b) => new Uint8Array(b)), zipBytes(entries, { date })]);
      // The same archive with its text deflated ahead, as a part, while the picture is still on its way.
      const archive = zipParts({ date });
      const text = archive.part(new Promise((resolve) => setTimeout(() => resolve([entries[1]]), 20)));
      const parted = new Uint8Array(await (await archive.finish([entries[0], text, entries[2]])).arrayBuffer());
      const face = await readFace('lora', 'regular');
      const codepoints = [32, 65, 66, 67, 97, 98, 99, 233];
      const [cut, cutHere] = await Promise.all([subsetOffThread(face.bytes, codepoints, ['smcp']), subsetFont(face.bytes, codepoints, ['smcp'])]);
      return {
        types: shrunk.map((s) => s?.type ?? null),
        sameAsPage: shrunk.map((s, i) => same(s, onPage[i])),
        zipSame: zipped.length === zippedHere.length && zipped.every((x, i) => x === zippedHere[i]),
        partedSame: parted.length === zippedHere.length && parted.every((x, i) => x === zippedHere[i]),
        zipSmaller: zipped.length < entries[1].data.length + entries[2].data.length,
        cutSame: Boolean(cut) && cut.length === cutHere.length && cut.every((x, i) => x === cutHere[i]),
        cutSmaller: cut.length < face.bytes.length,
        started: globalThis.startedWorkers,
      };
    }, { fail, spy: spyOnWorkers.toString(), pics: pictures.toString() });
    // The large opaque PNG becomes a JPEG, the small one stays, the transparent one stays a PNG.
    assert.equal(result.types[0], 'image/jpeg');
    assert.equal(result.types[1], null);
    assert.notEqual(result.types[2], 'image/jpeg');
    assert.deepEqual(result.sameAsPage, [true, true, true]);
    assert.equal(result.zipSame, true, 'the archive is byte for byte the one the page writes');
    assert.equal(result.partedSame, true, 'the archive joined from parts is byte for byte the one the page writes at once');
    assert.equal(result.zipSmaller, true, 'the text was deflated');
    assert.equal(result.cutSame, true);
    assert.equal(result.cutSmaller, true);
    if (fail) {
      assert.deepEqual(result.started, []);
    } else {
      assert.deepEqual([...new Set(result.started)].sort(), ['pack-worker.js', 'shrink-worker.js']);
    }
    assert.deepEqual(session.errors, []);
  });
}

test('a picture asked for at several sizes at once (and as a whole JPEG) goes to a worker once, and each is the one the page draws', async () => {
  // A page of its own: the tests above leave theirs without workers.
  const own = await openPage();
  const result = await own.page.evaluate(async ({ pics }) => {
    const Real = globalThis.Worker;
    const posted = [];
    globalThis.Worker = class extends Real {
      postMessage(message, transfer) {
        posted.push(message.sizes.length);
        super.postMessage(message, transfer);
      }
    };
    try {
      const { shrinkInTurn, toJPEGInTurn } = await import('/ebook/shrink-pool.js?sizes');
      const { shrinkImage, toJPEG } = await import('/ebook/pictures.js');
      const { canvasCodec } = await import('/ebook/codec.js');
      const sources = await new Function(`return (${pics})`)()();
      const sizes = [[300, 0.8], [300, 0.5], [200, 0.8]];
      // As a run asks: every store's sizes, one store after another.
      const asked = sizes.flatMap(([w, q]) => sources.map((src) => shrinkInTurn(src, w, q, canvasCodec)));
      // And each as a cover picture is asked for: whole, on white.
      const wholes = sources.map((src) => toJPEGInTurn(src, canvasCodec));
      const shrunk = await Promise.all(asked);
      const onPage = await Promise.all(sizes.flatMap(([w, q]) => sources.map((src) => shrinkImage(src, w, q, canvasCodec))));
      const same = (a, b) => (a === null || b === null ? a === b : a.type === b.type && a.bytes.length === b.bytes.length && a.bytes.every((x, i) => x === b.bytes[i]));
      const jpegs = await Promise.all(wholes);
      const jpegsHere = await Promise.all(sources.map((src) => toJPEG(src, canvasCodec)));
      return {
        posted,
        same: shrunk.map((s, i) => same(s, onPage[i])),
        lengths: shrunk.map((s) => s?.bytes.length ?? 0),
        wholeSame: jpegs.map((b, i) => same({ type: 'jpeg', bytes: b }, { type: 'jpeg', bytes: jpegsHere[i] })),
        wholeJPEG: jpegs.map((b) => b[0] === 0xff && b[1] === 0xd8),
      };
    } finally {
      globalThis.Worker = Real;
    }
  }, { pics: pictures.toString() }).finally(() => own.close());
  assert.deepEqual(result.posted, [4, 4, 4]);
  assert.deepEqual(result.same, Array(9).fill(true));
  assert.deepEqual(result.wholeSame, [true, true, true], 'the whole JPEG is the one the page draws');
  assert.deepEqual(result.wholeJPEG, [true, true, true]);
  // The large picture's three sizes differ.
  assert.equal(new Set([result.lengths[0], result.lengths[3], result.lengths[6]]).size, 3);
  assert.deepEqual(own.errors, []);
});

test('the workers are handed every picture asked for at once, so that they go on drawing while the page is busy', async () => {
  const own = await openPage();
  const result = await own.page.evaluate(async () => {
    const Real = globalThis.Worker;
    let posted = 0;
    globalThis.Worker = class extends Real {
      postMessage(message, transfer) {
        posted++;
        super.postMessage(message, transfer);
      }
    };
    try {
      const { shrinkInTurn } = await import('/ebook/shrink-pool.js?hand');
      const { bytesToDataURL } = await import('/ebook/data-url.js');
      const { canvasCodec } = await import('/ebook/codec.js');
      const sources = [];
      for (let k = 0; k < 8; k++) {
        const canvas = new OffscreenCanvas(120, 90);
        const g = canvas.getContext('2d');
        g.fillStyle = `rgb(${k * 30}, 90, ${255 - k * 30})`;
        g.fillRect(0, 0, 120, 90);
        g.fillRect(k * 10, 10, 20, 20);
        sources.push(bytesToDataURL(new Uint8Array(await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer()), 'image/png'));
      }
      const asked = sources.map((src) => shrinkInTurn(src, 100, 0.8, canvasCodec));
      // The pictures are handed out once all are asked for; no answer can
      // have come back before the page's next task.
      await Promise.resolve();
      await Promise.resolve();
      const handed = posted;
      const shrunk = await Promise.all(asked);
      return { handed, types: shrunk.map((s) => s?.type ?? null) };
    } finally {
      globalThis.Worker = Real;
    }
  }).finally(() => own.close());
  assert.equal(result.handed, 8, 'all eight pictures, not two for each worker');
  assert.deepEqual(result.types, Array(8).fill('image/png'), 'small flat pictures stay PNG');
});

test('a worker sizes pictures while the page is busy, without waiting for it', async () => {
  const own = await openPage();
  const result = await own.page.evaluate(async () => {
    // A noisy photograph.
    const canvas = new OffscreenCanvas(400, 300);
    const g = canvas.getContext('2d');
    const data = g.createImageData(400, 300);
    let seed = 9;
    for (let i = 0; i < data.data.length; i++) {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      data.data[i] = i % 4 === 3 ? 255 : seed >>> 24;
    }
    g.putImageData(data, 0, 0);
    const { bytesToDataURL } = await import('/ebook/data-url.js');
    const photo = bytesToDataURL(new Uint8Array(await (await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.95 })).arrayBuffer()), 'image/jpeg');
    // A worker of the page's own codec, as the picture workers use it.
    const code = `
      const { shrinkImage, shrinkerOf } = await import('${location.origin}/ebook/pictures.js');
      const { canvasCodec } = await import('${location.origin}/ebook/codec.js');
      onmessage = async ({ data }) => {
        const scaled = await shrinkImage(data, 200, 0.8, canvasCodec);
        const whole = await shrinkerOf(data, canvasCodec)(0, 0.9, true);
        postMessage({ done: Date.now(), scaled: scaled.type, whole: whole.type, size: (await createImageBitmap(new Blob([scaled.bytes]))).width });
      };
      postMessage('ready');`;
    const worker = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })), { type: 'module' });
    const answer = new Promise((resolve) => {
      worker.onmessage = ({ data }) => {
        if (data === 'ready') return;
        resolve(data);
      };
    });
    await new Promise((resolve) => worker.addEventListener('message', resolve, { once: true }));
    worker.postMessage(photo);
    // Three seconds of work on the page, which takes no message meanwhile.
    const until = Date.now() + 3000;
    while (Date.now() < until);
    const busyEnd = Date.now();
    const out = await answer;
    worker.terminate();
    return { ...out, busyEnd };
  }).finally(() => own.close());
  assert.ok(result.done < result.busyEnd, `the worker finished ${result.done - result.busyEnd} ms after the page was free again`);
  // The picture becomes a JPEG at the smaller width, and a JPEG at its own.
  assert.deepEqual([result.scaled, result.size, result.whole], ['image/jpeg', 200, 'image/jpeg']);
});

test('the head start of a run sizes each store\'s cover too and readies the subsetter, and the build then finds both done', async () => {
  const own = await openPage();
  const result = await own.page.evaluate(async () => {
    const Real = globalThis.Worker;
    const posted = [];
    const warms = [];
    globalThis.Worker = class extends Real {
      postMessage(message, transfer) {
        if (message?.sizes) posted.push({ src: message.src, sizes: message.sizes.map((s) => [s.width, s.quality]) });
        if (message?.op === 'warm') warms.push(message.bytes ? message.bytes.length : 0);
        super.postMessage(message, transfer);
      }
    };
    try {
      const { richBook } = await import('/ebook/fixture-epub.js');
      const { buildEpub, prepareEbookPictures } = await import('/ebook/epub.js');
      const book = richBook();
      prepareEbookPictures(book, 'apple');
      prepareEbookPictures(book, 'kobo');
      await new Promise((resolve) => setTimeout(resolve, 0));
      const ahead = posted.filter((m) => m.src === book.cover.trim());
      // The first face's bytes arrive, then the worker is asked to ready its subsetter once.
      for (let k = 0; k < 100 && !warms.length; k++) await new Promise((resolve) => setTimeout(resolve, 20));
      const warmedAhead = [...warms];
      const before = posted.length;
      await buildEpub(book, 'apple', { save: () => {} });
      const later = posted.slice(before).filter((m) => m.src === book.cover.trim());
      return { ahead, later: later.length, warmedAhead, warms: warms.length };
    } finally {
      globalThis.Worker = Real;
    }
  }).finally(() => own.close());
  // Apple's and Kobo's cover sizes, asked for before the build, and not again by it.
  assert.deepEqual(result.ahead.map((m) => m.sizes), [[[1600, 0.85], [1200, 0.82]]]);
  assert.equal(result.later, 0);
  // The subsetter readied once, on a real face, before the build; the build asks no more.
  assert.equal(result.warmedAhead.length, 1);
  assert.ok(result.warmedAhead[0] > 10000, 'a whole font file');
  assert.equal(result.warms, 1);
});

test('workers that cannot draw give back every picture they hold, and the page draws them', async () => {
  const result = await session.page.evaluate(async ({ pics }) => {
    const Real = globalThis.Worker;
    let posted = 0;
    // Picture workers that answer, a moment later, that they cannot draw.
    globalThis.Worker = class {
      constructor(url, options) {
        if (!String(url).includes('shrink-worker')) return new Real(url, options);
        this.gone = false;
      }
      postMessage(message) {
        posted++;
        for (const { id } of message.sizes) setTimeout(() => !this.gone && this.onmessage?.({ data: { id, unable: true } }), 5);
      }
      terminate() {
        this.gone = true;
      }
    };
    try {
      const { shrinkInTurn } = await import('/ebook/shrink-pool.js?unable');
      const { shrinkImage } = await import('/ebook/pictures.js');
      const { canvasCodec } = await import('/ebook/codec.js');
      const sources = await new Function(`return (${pics})`)()();
      const lost = new Promise((resolve, reject) => setTimeout(() => reject(new Error('a picture never came back')), 20_000));
      const shrunk = await Promise.race([Promise.all(sources.map((src) => shrinkInTurn(src, 300, 0.8, canvasCodec))), lost]);
      const onPage = await Promise.all(sources.map((src) => shrinkImage(src, 300, 0.8, canvasCodec)));
      const same = (a, b) => (a === null || b === null ? a === b : a.type === b.type && a.bytes.length === b.bytes.length && a.bytes.every((x, i) => x === b.bytes[i]));
      return { posted, same: shrunk.map((s, i) => same(s, onPage[i])), types: shrunk.map((s) => s?.type ?? null) };
    } finally {
      globalThis.Worker = Real;
    }
  }, { pics: pictures.toString() });
  // Three pictures went to the two workers, one holding two.
  assert.equal(result.posted, 3);
  assert.deepEqual(result.same, [true, true, true]);
  assert.equal(result.types[0], 'image/jpeg');
  assert.deepEqual(session.errors, []);
});

test('a part the worker wrote before for the same date and text is taken again, and the archive is still the one the page writes at once', async () => {
  // A page of its own: the tests above leave theirs without workers.
  const own = await openPage();
  const result = await own.page.evaluate(async (spy) => {
    // eslint-disable-next-line no-new-func
    new Function(`return (${spy})`)()(false);
    const { zipParts } = await import('/ebook/pack-pool.js');
    const { zipBytes } = await import('/ebook/zip.js');
    const a = `<p>${'Tea for two. '.repeat(200)}</p>`;
    const b = `<p>${'Tea for Two. '.repeat(200)}</p>`;
    const d1 = new Date(2026, 0, 2, 3, 4, 6);
    const d2 = new Date(2026, 0, 2, 3, 4, 8);
    // [date, the part's entries]: the first is written, the second found
    // again; the others differ from it in one thing each.
    const cases = [
      [d1, [['OEBPS/1.xhtml', a], ['OEBPS/2.xhtml', b]]],
      [d1, [['OEBPS/1.xhtml', a], ['OEBPS/2.xhtml', b]]],
      [d1, [['OEBPS/1.xhtml', b], ['OEBPS/2.xhtml', a]]],
      [d1, [['OEBPS/3.xhtml', a], ['OEBPS/2.xhtml', b]]],
      [d2, [['OEBPS/1.xhtml', a], ['OEBPS/2.xhtml', b]]],
      [d1, [['OEBPS/1.xhtml', a + b]]],
    ];
    const mimetype = { path: 'mimetype', data: 'application/epub+zip', store: true };
    const out = [];
    for (const [date, list] of cases) {
      const entries = list.map(([path, data]) => ({ path, data }));
      const archive = zipParts({ date });
      const text = archive.part(entries);
      const joined = new Uint8Array(await (await archive.finish([mimetype, text])).arrayBuffer());
      const once = await zipBytes([mimetype, ...entries], { date });
      out.push(joined.length === once.length && joined.every((x, i) => x === once[i]));
    }
    return { out, started: globalThis.startedWorkers };
  }, spyOnWorkers.toString()).finally(() => own.close());
  assert.deepEqual(result.out, [true, true, true, true, true, true]);
  assert.deepEqual(result.started, ['pack-worker.js'], 'the parts were written in the worker');
  assert.deepEqual(own.errors, []);
});

for (const forgot of [false, true]) {
  test(forgot ? 'a picture the pack worker no longer holds is sent again by the page writing the archive itself, the same bytes'
    : 'pictures two archives share cross to the pack worker once, and each archive is the one the page writes at once', async () => {
    const own = await openPage();
    const result = await own.page.evaluate(async (forgot) => {
      const Real = globalThis.Worker;
      const joins = [];
      globalThis.Worker = class extends Real {
        postMessage(message, transfer) {
          if (message.op === 'join') {
            const pictures = message.items.filter((item) => String(item.path).endsWith('.jpg'));
            joins.push(pictures.map((item) => ('ref' in item ? 'ref' : item.data ? 'bytes' : '?')).join(' '));
            // A worker that has let go of what it was given: nothing is kept.
            if (forgot) for (const item of pictures) delete item.keep;
          }
          super.postMessage(message, transfer);
        }
      };
      const { zipParts } = await import(`/ebook/pack-pool.js?${forgot ? 'forgot' : 'kept'}`);
      const { zipBytes } = await import('/ebook/zip.js');
      const picture = new Uint8Array(50_000).map((_, i) => (i * 7919) % 251);
      const other = new Uint8Array(20_000).map((_, i) => (i * 31) % 253);
      const date = new Date(2026, 0, 2, 3, 4, 6);
      const same = [];
      for (const [name, pics] of [['a', [picture]], ['b', [other, picture]]]) {
        const entries = [
          { path: 'mimetype', data: 'application/epub+zip', store: true },
          ...pics.map((data, i) => ({ path: `OEBPS/images/img-${i}.jpg`, data, store: true })),
          { path: 'OEBPS/content.opf', data: `<package>${name}</package>` },
        ];
        const archive = zipParts({ date });
        const text = archive.part([{ path: 'OEBPS/1.xhtml', data: `<p>${name}</p>` }]);
        const joined = new Uint8Array(await (await archive.finish([...entries.slice(0, -1), text, entries.at(-1)])).arrayBuffer());
        const once = await zipBytes([...entries.slice(0, -1), { path: 'OEBPS/1.xhtml', data: `<p>${name}</p>` }, entries.at(-1)], { date });
        same.push(joined.length === once.length && joined.every((x, i) => x === once[i]));
      }
      globalThis.Worker = Real;
      return { same, joins };
    }, forgot).finally(() => own.close());
    assert.deepEqual(result.same, [true, true]);
    assert.deepEqual(result.joins, ['bytes', 'bytes ref']);
    assert.deepEqual(own.errors, []);
  });
}
