import { test, describe, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  guessLanguage, languageCode, languageFromName, term, bookWord, bylineOf, isLanguageTag,
} from './languages.js';
import { setSeams, resetSeams } from './seams.js';

afterEach(resetSeams);

// Words that are in no language's common-word list.
const FILLER = 'lantern harbour biscuit compass saffron orchard velvet marble copper meadow'.split(' ');

function words(n, from) {
  return Array.from({ length: n }, (_, i) => from[i % from.length]).join(' ');
}

const GERMAN = `Am Morgen ging die alte Frau mit ihrem Hund an den Hafen. Sie wusste nicht, ob das Boot
  heute kommen würde, denn der Wind war stark und das Meer war grau. Ich glaube, sagte sie zu dem
  Hund, dass wir noch ein wenig warten müssen. Der Hund sah sie an und legte sich auf den warmen
  Stein. Es war still, und die Möwen schrien über dem Wasser. Dann kam ein Mann mit einer Kiste
  voller Brot, und er setzte sich zu ihr auf die Bank und sprach mit ihr über das Wetter und die
  Fische, die nicht mehr kamen.`;

describe('guessLanguage', () => {
  const cases = [
    ['39 words, all English common words', words(39, ['the', 'and', 'of']), ''],
    ['40 words, all English common words', words(40, ['the', 'and', 'of']), 'en'],
    ['a German text', GERMAN, 'de'],
    // Every common word below is in both the Danish and the Norwegian list.
    ['Danish and Norwegian alike', words(60, ['og', 'ikke', 'jeg', 'hun', ...FILLER]), ''],
    ['Norwegian with its own word', words(60, ['og', 'ikkje', 'jeg', 'ikkje', 'hun', ...FILLER]), 'no'],
    ['too few common words', words(200, ['the', ...FILLER, ...FILLER, ...FILLER]), ''],
    ['nothing but filler', words(100, FILLER), ''],
    ['not a string', null, ''],
  ];
  for (const [name, text, expected] of cases) {
    test(name, () => assert.equal(guessLanguage(text), expected));
  }

  test('a long text is judged on every k-th word', () => {
    // 9000 words give k = 2: only the even positions (all English) are
    // sampled; counting every word would make English and French tie.
    assert.equal(guessLanguage(words(9000, ['the', 'le'])), 'en');
    assert.equal(guessLanguage(words(7999, ['the', 'le'])), '', 'below 8000 words every word counts');
  });

  test('letters with accents count as part of a word', () => {
    assert.equal(guessLanguage(words(60, ['não', 'é', 'para', ...FILLER.slice(0, 3)])), 'pt');
  });
});

describe('languageCode', () => {
  const cases = [
    ['nb-NO', 'no'], ['nn', 'no'], ['Français', 'fr'], ['de_AT', 'de'], ['DE', 'de'], ['pt-BR', 'pt'],
    ['  svenska ', 'sv'], ['German', 'de'], ['espanol', 'es'],
    ['zh-CN', ''], ['Klingon', ''], ['', ''], [null, ''], ['de-AT-1996', ''], ['eng', ''],
  ];
  for (const [value, expected] of cases) {
    test(`${JSON.stringify(value)} → ${JSON.stringify(expected)}`, () => assert.equal(languageCode(value), expected));
  }
});

describe('languageFromName', () => {
  const cases = [
    ['My Novel (German).docx', 'de'],
    ['roman_francais_v2.txt', 'fr'],
    ['Deutsch-English draft.md', 'de'],
    // Two-letter codes are ordinary words in titles and do not count.
    ['It Ends Here - no de.docx', ''],
    ['draft.docx', ''],
  ];
  for (const [name, expected] of cases) {
    test(name, () => assert.equal(languageFromName(name), expected));
  }
});

describe('language tags', () => {
  const cases = [['de-AT', true], ['en', true], ['zh-Hant-TW', true], ['German', false], ['d', false], ['en_GB', false], [7, false]];
  for (const [value, expected] of cases) {
    test(String(value), () => assert.equal(isLanguageTag(value), expected));
  }
});

describe('printed words', () => {
  test('term takes the author’s own word for the four words that may be overridden', () => {
    const book = { language: 'de', terms: { chapter: 'Episode', notes: 'Fußnoten', part: '  ' } };
    assert.equal(term('chapter', book), 'Episode');
    assert.equal(term('notes', book), 'Anmerkungen');
    assert.equal(term('part', book), 'Teil', 'a blank override falls back to the language');
  });

  test('term reads the open book by default', () => {
    setSeams({ currentBook: () => ({ language: 'fr', terms: {} }) });
    assert.equal(term('contents'), 'Table des matières');
    assert.equal(bookWord('about'), 'À propos de l’auteur');
  });

  test('regional and unknown languages', () => {
    assert.equal(term('chapter', { language: 'de-AT' }), 'Kapitel');
    assert.equal(term('chapter', { language: 'xx' }), 'Chapter');
    assert.equal(term('chapter', null), 'Chapter');
    assert.equal(bookWord('rights', 'pl'), 'Wszelkie prawa zastrzeżone.');
  });

  const bylines = [
    ['trl', 'de', 'Übersetzt von'],
    ['trl', 'de-AT', 'Übersetzt von'],
    ['aui', 'fi', 'Esipuhe:'],
    ['nrt', 'xx', 'Narrated by'],
    ['aut', 'de', ''],
    ['zzz', 'en', ''],
  ];
  for (const [role, lang, expected] of bylines) {
    test(`byline ${role} in ${lang}`, () => assert.equal(bylineOf(role, lang), expected));
  }
});
