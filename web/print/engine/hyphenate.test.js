import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { LANG_FILE, buildHyphenator, hyphenPoints, loadHyphenator, tryHyphenate } from './hyphenate.js';
import { createEngine, prepare } from './engine.js';
import { words } from './words.js';
import { runsFromHTML } from './runs.js';
import { fixtureModel } from './fixture-model.js';

const require = createRequire(import.meta.url);
const Hypher = require('hypher');

let en;
before(async () => {
  await prepare(fixtureModel());
  en = await loadHyphenator('en');
});

const split = (word, points) => {
  let out = '';
  let from = 0;
  for (const p of points) {
    out += `${word.slice(from, p)}-`;
    from = p;
  }
  return out + word.slice(from);
};

// Every way a word could be hyphenated within `width` (all of them with Infinity), last point first.
function allBreaks(engine, html, width = Infinity) {
  const [word] = words(engine, runsFromHTML(html), 'body', 10);
  const out = [];
  let w = word;
  for (;;) {
    const parts = tryHyphenate(engine, w, width);
    if (!parts) break;
    out.push(parts[0].segs[0].t);
    // Try again just short of the chosen point.
    width = parts[0].width - 0.01;
  }
  return out;
}

test('break points from the English patterns', () => {
  assert.deepEqual(hyphenPoints(en, 'hyphenation'), [2, 6]);
  assert.equal(split('typesetting', hyphenPoints(en, 'typesetting')), 'type-set-ting');
  assert.deepEqual(hyphenPoints(en, 'HYPHENATION'), [2, 6], 'case does not matter');
  assert.deepEqual(hyphenPoints(en, 'table'), [], 'five letters are never looked up');
  assert.deepEqual(hyphenPoints(null, 'hyphenation'), []);
  assert.equal(hyphenPoints(en, 'hyphenation'), hyphenPoints(en, 'hyphenation'), 'cached per word');
  // Every language needs three characters after a break, whatever its file says.
  const sv = buildHyphenator({ leftmin: 1, rightmin: 1, patterns: { 3: '1a1' } });
  assert.deepEqual([sv.leftmin, sv.rightmin], [2, 3]);
  // The pattern allows a break on both sides of every "a": not after the first letter, nor before the last three.
  assert.deepEqual(hyphenPoints(sv, 'bababab'), [2, 3, 4]);
});

test('languages: one file each, regional codes have none, files load once', async () => {
  assert.equal(LANG_FILE.no, 'nb-no');
  assert.equal(await loadHyphenator('en-GB'), null);
  assert.equal(await loadHyphenator('xx'), null);
  assert.equal(await loadHyphenator('en'), en);
  const de = await loadHyphenator('de');
  assert.ok(hyphenPoints(de, 'Silbentrennung').length >= 2);
});

test('exceptions listed in a pattern file have no effect', () => {
  const patterns = { 3: '1ba' };
  const plainFile = buildHyphenator({ patterns });
  const withExceptions = buildHyphenator({ patterns, exceptions: 'aaab\u2027aaaa' });
  assert.deepEqual(hyphenPoints(withExceptions, 'aaabaaaa'), hyphenPoints(plainFile, 'aaabaaaa'));
  assert.deepEqual(hyphenPoints(plainFile, 'aaabaaaa'), [3]);
});

test('which words may break, and where', async () => {
  const e = createEngine(fixtureModel(), { hyphenator: en });
  assert.deepEqual(allBreaks(e, 'hyphenation'), ['hyphen-', 'hy-']);
  assert.deepEqual(allBreaks(e, '“hyphenation”'), [], 'the closing quote is a segment of its own');
  assert.deepEqual(allBreaks(e, '(hyphenation'), ['(hyphen-', '(hy-']);
  assert.deepEqual(allBreaks(e, 'table'), []);
  assert.deepEqual(allBreaks(e, 'don’t'), []);
  assert.deepEqual(allBreaks(e, 'information’s'), [], 'an apostrophe inside stops it');
  assert.deepEqual(allBreaks(e, 'hyphen2ation'), []);
  const [self, confidence] = words(e, runsFromHTML('self-confidence'), 'body', 10);
  assert.deepEqual([self.segs[0].t, confidence.segs[0].t], ['self-', 'confidence']);
  assert.equal(tryHyphenate(e, confidence, Infinity), null, 'a compound breaks at its hyphen, not by the patterns');
  assert.deepEqual(allBreaks(e, 'confidence'), ['confi-', 'con-']);
  const [, afterDash] = words(e, runsFromHTML('then—confidence'), 'body', 10);
  assert.ok(tryHyphenate(e, afterDash, Infinity), 'a word after a dash is no compound');
  assert.deepEqual(allBreaks(e, 'hyphenation2'), ['hyphen-', 'hy-'], 'non-letters may only stand around the letters');
  assert.deepEqual(allBreaks(e, 'hy<em>phenation</em>'), [], 'a change of style inside stops it');
  assert.deepEqual(allBreaks(e, '<span class="nohyph">hyphenation</span>'), []);
  assert.deepEqual(allBreaks(e, '<span class="nohyph">hy\u00adphen\u00adation</span>'), [], 'not even at soft hyphens');
  // The first part must fit the width given.
  const [word] = words(e, runsFromHTML('hyphenation'), 'body', 10);
  const [first, rest] = tryHyphenate(e, word, 20);
  assert.deepEqual([first.segs[0].t, rest.segs[0].t, first.hyphen, rest.spaceBefore], ['hy-', 'phenation', true, false]);
  assert.ok(first.width <= 20);
  assert.equal(tryHyphenate(e, word, 5), null);
  e.hyphOn = false;
  assert.equal(tryHyphenate(e, word, Infinity), null, 'never in a paragraph set without hyphenation');
});

test('capitalised words: English leaves them whole when asked, German and Dutch still consult the patterns', async () => {
  const de = await loadHyphenator('de');
  const caps = (lang, hyphenator, hyphenateCaps) => allBreaks(createEngine(fixtureModel({ lang, hyphenateCaps }), { hyphenator }), 'Amsterdam');
  assert.ok(caps('en', en, true).length > 0);
  assert.deepEqual(caps('en', en, false), []);
  assert.ok(caps('de', de, false).length > 0);
  assert.ok(caps('de-AT', de, false).length > 0);
  assert.ok(caps('nl', de, false).length > 0);
  assert.deepEqual(caps('den', de, false), [], 'only the language codes themselves');
  assert.ok(allBreaks(createEngine(fixtureModel({ hyphenateCaps: false }), { hyphenator: en }), 'amsterdam').length > 0);
});

test('soft hyphens are the author’s: honoured anywhere inside the word, and only they are used', () => {
  const e = createEngine(fixtureModel(), { hyphenator: en });
  assert.deepEqual(allBreaks(e, 'cat\u00adty'), ['cat-'], 'a five-letter word breaks at its soft hyphen');
  assert.deepEqual(allBreaks(e, 'h\u00adyphenation'), ['h-'], 'not held to the pattern limits; the patterns are not consulted');
  assert.deepEqual(allBreaks(e, '“h\u00adyphen\u00adation'), ['“hyphen-', '“h-']);
  const off = createEngine(fixtureModel({ hyphenate: false }), { hyphenator: en });
  assert.equal(off.hyph, null);
  assert.deepEqual(allBreaks(off, 'hyphenation'), []);
  assert.deepEqual(allBreaks(off, 'hyphen\u00adation'), ['hyphen-'], 'soft hyphens work with hyphenation off');
  const [word] = words(e, runsFromHTML('un\u00adder\u00adstand\u00ading'), 'body', 10);
  const [, rest] = tryHyphenate(e, word, measure10(e, 'under-'));
  assert.deepEqual([rest.segs[0].t, rest.segs[0].shy], ['standing', [5]], 'the rest keeps its later soft hyphens');
});

function measure10(e, text) {
  const [w] = words(e, runsFromHTML(text), 'body', 10);
  return w.width + 0.001;
}

test('the same break points as an independent implementation, over a large word list', async () => {
  const list = readFileSync(new URL('../../vendor/words/en.txt', import.meta.url), 'utf8').split('\n').filter((w) => w.length >= 6);
  assert.ok(list.length > 50000, 'the word list is there');
  for (const lang of ['en', 'de', 'nl', 'fr']) {
    const ours = await loadHyphenator(lang);
    const file = JSON.parse(readFileSync(new URL(`../hyph/${LANG_FILE[lang]}.json`, import.meta.url), 'utf8'));
    // The same limits as ours, and no exceptions, which print does not use.
    const theirs = new Hypher({ patterns: file.patterns, leftmin: ours.leftmin, rightmin: ours.rightmin });
    const words = lang === 'en' ? list : list.filter((_, i) => i % 7 === 0);
    let differ = 0;
    let broken = 0;
    for (const w of words) {
      const parts = theirs.hyphenate(w);
      const expected = [];
      let at = 0;
      for (const p of parts.slice(0, -1)) expected.push((at += p.length));
      const got = hyphenPoints(ours, w);
      if (got.length) broken++;
      if (got.join() !== expected.join()) differ++;
    }
    assert.equal(differ, 0, `${lang}: ${differ} of ${words.length} words differ`);
    assert.ok(broken > words.length / 4, `${lang}: the comparison hyphenates words (${broken})`);
  }
});
