// The twelve book languages, the words the program prints in each, and the
// helpers that recognise a language from a code, a name or a text.
import { ROLES } from './types.js';
import { currentBook } from './seams.js';

/** Book languages: code → English name. */
export const LANGUAGES = Object.freeze({
  en: 'English',
  sv: 'Swedish',
  da: 'Danish',
  no: 'Norwegian',
  fi: 'Finnish',
  de: 'German',
  nl: 'Dutch',
  fr: 'French',
  es: 'Spanish',
  it: 'Italian',
  pt: 'Portuguese',
  pl: 'Polish',
});

/** Native language names that are recognised as well, lower case → code. */
export const NATIVE_NAMES = Object.freeze({
  svenska: 'sv',
  dansk: 'da',
  norsk: 'no',
  suomi: 'fi',
  deutsch: 'de',
  nederlands: 'nl',
  français: 'fr',
  francais: 'fr',
  español: 'es',
  espanol: 'es',
  italiano: 'it',
  português: 'pt',
  portugues: 'pt',
  polski: 'pl',
});

const TERM_KEYS = ['chapter', 'part', 'contents', 'book', 'notes', 'alsoby', 'about', 'rights', 'credit', 'visit', 'join', 'joinLink', 'writes'];

// One line per language, in the order of TERM_KEYS.
const TERM_ROWS = {
  en: ['Chapter', 'Part', 'Contents', 'Book', 'Notes', 'Also by {author}', 'About the Author', 'All rights reserved.', 'Formatted with Tessary', 'Visit', 'Join the newsletter:', 'sign up here', 'writes books.'],
  sv: ['Kapitel', 'Del', 'Innehåll', 'Bok', 'Noter', 'Fler böcker av {author}', 'Om författaren', 'Alla rättigheter förbehållna.', 'Formgiven med Tessary', 'Besök', 'Prenumerera på nyhetsbrevet:', 'anmäl dig här', 'skriver böcker.'],
  da: ['Kapitel', 'Del', 'Indhold', 'Bog', 'Noter', 'Flere bøger af {author}', 'Om forfatteren', 'Alle rettigheder forbeholdes.', 'Sat med Tessary', 'Besøg', 'Tilmeld dig nyhedsbrevet:', 'tilmeld dig her', 'skriver bøger.'],
  no: ['Kapittel', 'Del', 'Innhold', 'Bok', 'Noter', 'Flere bøker av {author}', 'Om forfatteren', 'Alle rettigheter forbeholdt.', 'Satt med Tessary', 'Besøk', 'Meld deg på nyhetsbrevet:', 'meld deg på her', 'skriver bøker.'],
  fi: ['Luku', 'Osa', 'Sisällys', 'Kirja', 'Viitteet', 'Muita kirjoja: {author}', 'Kirjailijasta', 'Kaikki oikeudet pidätetään.', 'Taitettu Tessaryilla', 'Vieraile:', 'Tilaa uutiskirje:', 'tilaa tästä', 'kirjoittaa kirjoja.'],
  de: ['Kapitel', 'Teil', 'Inhalt', 'Band', 'Anmerkungen', 'Weitere Bücher von {author}', 'Über {author}', 'Alle Rechte vorbehalten.', 'Gestaltet mit Tessary', 'Besuchen Sie', 'Zum Newsletter:', 'hier anmelden', 'schreibt Bücher.'],
  nl: ['Hoofdstuk', 'Deel', 'Inhoud', 'Boek', 'Noten', 'Ook van {author}', 'Over de auteur', 'Alle rechten voorbehouden.', 'Vormgegeven met Tessary', 'Bezoek', 'Schrijf je in voor de nieuwsbrief:', 'meld je hier aan', 'schrijft boeken.'],
  fr: ['Chapitre', 'Partie', 'Table des matières', 'Tome', 'Notes', 'Du même auteur', 'À propos de l’auteur', 'Tous droits réservés.', 'Mis en page avec Tessary', 'Rendez-vous sur', 'Inscrivez-vous à la newsletter :', 'inscription ici', 'écrit des livres.'],
  es: ['Capítulo', 'Parte', 'Índice', 'Libro', 'Notas', 'Otros libros de {author}', 'Sobre {author}', 'Todos los derechos reservados.', 'Maquetado con Tessary', 'Visita', 'Suscríbete al boletín:', 'apúntate aquí', 'escribe libros.'],
  it: ['Capitolo', 'Parte', 'Indice', 'Libro', 'Note', 'Altri libri di {author}', 'Su {author}', 'Tutti i diritti riservati.', 'Impaginato con Tessary', 'Visita', 'Iscriviti alla newsletter:', 'iscriviti qui', 'scrive libri.'],
  pt: ['Capítulo', 'Parte', 'Índice', 'Livro', 'Notas', 'Outros livros de {author}', 'Sobre {author}', 'Todos os direitos reservados.', 'Paginado com Tessary', 'Visite', 'Inscreva-se na newsletter:', 'inscreva-se aqui', 'escreve livros.'],
  pl: ['Rozdział', 'Część', 'Spis treści', 'Tom', 'Przypisy', 'Inne książki: {author}', 'O autorze', 'Wszelkie prawa zastrzeżone.', 'Złożono w Tessary', 'Odwiedź', 'Zapisz się do newslettera:', 'zapisz się tutaj', 'pisze książki.'],
};

/**
 * The words the program prints, per language and key: `chapter`, `part`,
 * `contents`, `book`, `notes`, `alsoby`, `about`, `rights`, `credit`,
 * `visit`, `join`, `joinLink`, `writes`. "{author}" stands for the author.
 */
export const TERM_DEFAULTS = Object.freeze(Object.fromEntries(Object.entries(TERM_ROWS).map(
  ([lang, words]) => [lang, Object.freeze(Object.fromEntries(TERM_KEYS.map((key, i) => [key, words[i]])))],
)));

/** The words an author may override in the book's `terms`. */
export const OWN_TERMS = Object.freeze(['chapter', 'part', 'contents', 'book']);

const BYLINE_KEYS = ['edt', 'ill', 'trl', 'pht', 'aui', 'nrt'];
const BYLINE_ROWS = {
  en: ['Edited by', 'Illustrated by', 'Translated by', 'Photographs by', 'Foreword by', 'Narrated by'],
  de: ['Herausgegeben von', 'Illustriert von', 'Übersetzt von', 'Fotos von', 'Mit einem Vorwort von', 'Gelesen von'],
  fr: ['Sous la direction de', 'Illustrations de', 'Traduit par', 'Photographies de', 'Préface de', 'Lu par'],
  es: ['Edición de', 'Ilustraciones de', 'Traducción de', 'Fotografías de', 'Prólogo de', 'Narrado por'],
  it: ['A cura di', 'Illustrazioni di', 'Traduzione di', 'Fotografie di', 'Prefazione di', 'Letto da'],
  nl: ['Samengesteld door', 'Geïllustreerd door', 'Vertaald door', 'Foto’s van', 'Met een voorwoord van', 'Voorgelezen door'],
  pt: ['Organização de', 'Ilustrações de', 'Tradução de', 'Fotografias de', 'Prefácio de', 'Narrado por'],
  sv: ['Redigerad av', 'Illustrerad av', 'Översatt av', 'Foto av', 'Förord av', 'Uppläst av'],
  da: ['Redigeret af', 'Illustreret af', 'Oversat af', 'Fotos af', 'Forord af', 'Indlæst af'],
  no: ['Redigert av', 'Illustrert av', 'Oversatt av', 'Foto av', 'Forord av', 'Lest av'],
  fi: ['Toimittanut', 'Kuvittanut', 'Kääntänyt', 'Valokuvat:', 'Esipuhe:', 'Lukija:'],
  pl: ['Redakcja:', 'Ilustracje:', 'Przekład:', 'Zdjęcia:', 'Przedmowa:', 'Czyta:'],
};

/** Contributor bylines per language and role code. */
export const BYLINES = Object.freeze(Object.fromEntries(Object.entries(BYLINE_ROWS).map(
  ([lang, words]) => [lang, Object.freeze(Object.fromEntries(BYLINE_KEYS.map((key, i) => [key, words[i]])))],
)));

/** The title page's name in each language. */
export const TITLE_PAGE_WORD = Object.freeze({
  en: 'Title Page',
  de: 'Titelseite',
  fr: 'Page de titre',
  es: 'Portadilla',
  it: 'Frontespizio',
  nl: 'Titelpagina',
  pt: 'Folha de rosto',
  sv: 'Titelsida',
  da: 'Titelblad',
  no: 'Tittelside',
  fi: 'Nimiösivu',
  pl: 'Strona tytułowa',
});

const WORD_LISTS = {
  en: 'the and of to a in is that it was he she i you with for his her not but',
  sv: 'och att det som en på är av för med jag inte han hon till var den',
  da: 'og at det som en på er af for med jeg ikke han hun til var den',
  no: 'og at det som en på er av for med jeg ikke han hun til var den ikkje',
  fi: 'ja on ei että se hän oli mutta kun niin mitä minä sinä hänen',
  de: 'der die und das ist nicht ich ein eine zu sie er mit den auf es sich',
  nl: 'de het een en van is niet ik dat je hij zij met voor op maar',
  fr: 'le la les et de un une est que il elle ne pas je vous dans pour',
  es: 'el la los las y de que en un una es no se por con su',
  it: 'il la le e di che un una è non per con si lo mi ma',
  pt: 'o a os as e de que em um uma é não se por com para',
  pl: 'i w nie się na że to jest z do jak ale co tak po',
};

/** Common words of each language, for guessing the language of a text. */
export const LANGUAGE_WORDS = Object.freeze(Object.fromEntries(Object.entries(WORD_LISTS).map(
  ([code, words]) => [code, Object.freeze(words.split(' '))],
)));

const WORD_SETS = Object.entries(LANGUAGE_WORDS).map(([code, words]) => [code, new Set(words)]);

// A language tag: two or three letters, then hyphenated subtags.
const LANGUAGE_TAG = /^[a-z]{2,3}(?:-[a-z0-9]{2,8})*$/i;

/** True when a value has the form of a language tag, such as "de-AT". */
export function isLanguageTag(value) {
  return typeof value === 'string' && LANGUAGE_TAG.test(value);
}

// "de-AT" → "de": the book language a tag falls back to.
function baseLanguage(lang) {
  return String(lang || '').split('-')[0].toLowerCase();
}

// The entry of a per-language table for a language, its base language, or English.
function byLanguage(table, lang) {
  return table[lang] || table[baseLanguage(lang)] || table.en;
}

/**
 * The word of a language for a key, ignoring the book's own `terms`; the
 * language defaults to the open book's. A regional tag such as "de-AT" uses
 * its base language; unknown languages use English.
 */
export function bookWord(key, lang) {
  const language = lang ?? currentBook()?.language ?? 'en';
  return byLanguage(TERM_DEFAULTS, language)[key] ?? TERM_DEFAULTS.en[key] ?? '';
}

/**
 * The open book's printed word for a key: the author's own word from
 * `terms` (for chapter, part, contents and book), else the language's.
 * Pass a record to ask about a book other than the open one.
 */
export function term(key, book = currentBook()) {
  const own = OWN_TERMS.includes(key) ? book?.terms?.[key] : undefined;
  if (typeof own === 'string' && own.trim()) return own;
  return bookWord(key, book?.language || 'en');
}

/** The byline for a contributor role in a language (the open book's by default). */
export function bylineOf(role, lang) {
  const language = lang ?? currentBook()?.language ?? 'en';
  return BYLINES[language]?.[role]
    || BYLINES[baseLanguage(language)]?.[role]
    || BYLINES.en[role]
    || ROLES[role]?.byline
    || '';
}

/**
 * Guesses the language of a plain text from its common words: a code of
 * `LANGUAGES`, or '' when the text is shorter than 40 words or no language
 * clearly leads.
 */
export function guessLanguage(text) {
  const words = String(text ?? '').toLowerCase().match(/\p{L}+/gu) || [];
  if (words.length < 40) return '';
  const step = Math.max(1, Math.floor(words.length / 4000));
  let sampled = 0;
  const scores = WORD_SETS.map(([code]) => ({ code, score: 0 }));
  for (let i = 0; i < words.length; i += step) {
    sampled++;
    WORD_SETS.forEach(([, set], k) => { if (set.has(words[i])) scores[k].score++; });
  }
  // A stable sort keeps the list order for equal scores.
  scores.sort((a, b) => b.score - a.score);
  const [best, second] = scores;
  if (best.score > 0.04 * sampled && best.score > 1.5 * second.score) return best.code;
  return '';
}

const NAME_CODES = new Map([
  ...Object.entries(LANGUAGES).map(([code, name]) => [name.toLowerCase(), code]),
  ...Object.entries(NATIVE_NAMES),
]);

/**
 * A language value from an imported file (a code such as "nb-NO", or a name
 * such as "Français") → a book language code, or '' when it names none.
 */
export function languageCode(value) {
  const v = String(value ?? '').trim().toLowerCase();
  if (!v) return '';
  const code = /^([a-z]{2})(?:[-_][a-z]{2})?$/.exec(v);
  if (code) {
    if (code[1] === 'nb' || code[1] === 'nn') return 'no';
    if (LANGUAGES[code[1]]) return code[1];
  }
  return NAME_CODES.get(v) || '';
}

/** The code of the first word of a file name that names a book language, or ''. */
export function languageFromName(name) {
  const words = String(name ?? '').toLowerCase().match(/\p{L}+/gu) || [];
  for (const word of words) {
    const code = NAME_CODES.get(word);
    if (code) return code;
  }
  return '';
}
