import '../testing/dom.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { noteMarker, numberWord, numberWordIn, numbering, roman } from './numbers.js';

test('English number words', () => {
  const cases = [
    [0, 'Zero'], [7, 'Seven'], [13, 'Thirteen'], [19, 'Nineteen'], [20, 'Twenty'], [21, 'Twenty-One'],
    [40, 'Forty'], [99, 'Ninety-Nine'], [100, 'One Hundred'], [105, 'One Hundred Five'],
    [342, 'Three Hundred Forty-Two'], [1000, 'One Thousand'], [1100, 'One Thousand One Hundred'],
    [2005, 'Two Thousand Five'], [9999, 'Nine Thousand Nine Hundred Ninety-Nine'],
    [10000, '10000'], [12000, '12000'], [-3, '-3'], [2.5, '2.5'],
  ];
  for (const [n, word] of cases) assert.equal(numberWord(n), word, String(n));
});

test('number words in the other languages', () => {
  const cases = [
    ['de', 1, 'Eins'], ['de', 7, 'Sieben'], ['de', 17, 'Siebzehn'], ['de', 21, 'Einundzwanzig'], ['de', 30, 'Dreißig'],
    ['de', 99, 'Neunundneunzig'],
    ['fr', 1, 'Un'], ['fr', 17, 'Dix-sept'], ['fr', 21, 'Vingt et un'], ['fr', 22, 'Vingt-deux'], ['fr', 61, 'Soixante et un'],
    ['fr', 70, 'Soixante-dix'], ['fr', 71, 'Soixante et onze'], ['fr', 77, 'Soixante-dix-sept'], ['fr', 80, 'Quatre-vingts'],
    ['fr', 81, 'Quatre-vingt-un'], ['fr', 90, 'Quatre-vingt-dix'], ['fr', 91, 'Quatre-vingt-onze'], ['fr', 99, 'Quatre-vingt-dix-neuf'],
    ['es', 16, 'Dieciséis'], ['es', 20, 'Veinte'], ['es', 21, 'Veintiuno'], ['es', 29, 'Veintinueve'], ['es', 30, 'Treinta'],
    ['es', 35, 'Treinta y cinco'],
    ['it', 20, 'Venti'], ['it', 21, 'Ventuno'], ['it', 23, 'Ventitré'], ['it', 28, 'Ventotto'], ['it', 33, 'Trentatré'],
    ['it', 38, 'Trentotto'], ['it', 45, 'Quarantacinque'],
    ['nl', 20, 'Twintig'], ['nl', 21, 'Eenentwintig'], ['nl', 22, 'Tweeëntwintig'], ['nl', 23, 'Drieëntwintig'], ['nl', 25, 'Vijfentwintig'],
    ['pt', 21, 'Vinte e um'], ['pt', 40, 'Quarenta'], ['pt', 16, 'Dezesseis'],
    ['en', 21, 'Twenty-One'], ['de-AT', 21, 'Einundzwanzig'],
  ];
  for (const [lang, n, word] of cases) assert.equal(numberWordIn(n, lang), word, `${lang} ${n}`);
  // Outside 1 to 99, and in the languages without number words, digits.
  for (const [lang, n] of [['de', 0], ['de', 100], ['fr', 120], ['sv', 7], ['da', 7], ['no', 7], ['fi', 7], ['pl', 7], ['xx', 7]]) {
    assert.equal(numberWordIn(n, lang), String(n), `${lang} ${n}`);
  }
});

test('roman numerals', () => {
  const cases = [[0, ''], [1, 'I'], [4, 'IV'], [9, 'IX'], [14, 'XIV'], [40, 'XL'], [49, 'XLIX'], [90, 'XC'], [400, 'CD'], [1994, 'MCMXCIV'], [3999, 'MMMCMXCIX'], [-2, '']];
  for (const [n, text] of cases) assert.equal(roman(n), text, String(n));
});

test('note markers', () => {
  assert.deepEqual([1, 2, 3, 4, 5, 6, 7, 8, 13].map((n) => noteMarker('*', n)), ['*', '†', '‡', '§', '‖', '¶', '**', '††', '***']);
  assert.deepEqual([1, 4, 9, 14].map((n) => noteMarker('i', n)), ['i', 'iv', 'ix', 'xiv']);
  assert.deepEqual([1, 2, 26, 27, 28, 52, 53, 702, 703].map((n) => noteMarker('a', n)), ['a', 'b', 'z', 'aa', 'ab', 'az', 'ba', 'zz', 'aaa']);
  assert.deepEqual([1, 12].map((n) => noteMarker('1', n)), ['1', '12']);
});

const book = (types, numberingRecord) => ({
  numbering: numberingRecord,
  elements: types.split(' ').map((t) => (t.endsWith('!') ? { type: t.slice(0, -1), numbered: false } : { type: t })),
});

test('numbering of chapters, parts and volumes', () => {
  const cases = [
    // chapters count through parts unless they reset
    ['toc chapter part chapter chapter part chapter epilogue', {}, [null, 1, 1, 2, 3, 2, 4, null]],
    ['chapter part chapter chapter part chapter', { resetParts: true }, [1, 1, 1, 2, 2, 1]],
    // an unnumbered part neither takes a number nor resets
    ['chapter part! chapter part chapter', { resetParts: true }, [1, null, 2, 1, 1]],
    ['chapter part chapter part chapter', { initial: 5, resetParts: true }, [5, 1, 5, 2, 5]],
    // unnumbered chapters are skipped
    ['chapter chapter! chapter', {}, [1, null, 2]],
    // a volume starts chapters and parts again; unnumbered volumes too, without a number of their own
    ['volume part chapter chapter volume! part chapter volume chapter', {}, [1, 1, 1, 2, null, 1, 1, 2, 1]],
    ['chapter chapter', { initial: 0 }, [1, 2]],
    ['chapter part chapter', { initial: -3, resetParts: true }, [1, 1, 1]],
    ['chapter chapter', undefined, [1, 2]],
  ];
  for (const [types, rec, expected] of cases) assert.deepEqual(numbering(book(types, rec)), expected, `${types} ${JSON.stringify(rec)}`);
});
