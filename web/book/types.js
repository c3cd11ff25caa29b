// The element types of a book and the tables built on them: where each type
// lives, what it holds, how it is listed and marked, and the add menus.

// One row per type, in the order the types are defined. Flags: start (reading
// may start here), body (counts as body matter whatever its zone), opening
// (first paragraph takes the design's chapter opening), author (may carry its
// own author line).
// id, label, zone, kind, heading, default title, in contents, edition, special, epub:type, role, flags
const ROWS = [
  ['blurbs', 'Blurbs', 'front', 'text', 1, 'Praise for {book}', 0, 'all', 'blurbs', '', '', ''],
  ['halftitle', 'Half Title', 'front', 'auto', 0, '', 0, 'print', '', 'halftitlepage', '', ''],
  ['title', 'Title Page', 'front', 'auto', 0, '', 0, 'all', '', 'titlepage', '', ''],
  ['copyright', 'Copyright', 'front', 'text', 0, '', 0, 'all', 'copyright', 'copyright-page', '', ''],
  ['dedication', 'Dedication', 'front', 'text', 0, '', 0, 'all', 'dedication', 'dedication', 'doc-dedication', ''],
  ['epigraph', 'Epigraph', 'front', 'text', 0, '', 0, 'all', 'epigraph', 'epigraph', 'doc-epigraph', ''],
  ['toc', 'Table of Contents', 'front', 'auto', 1, '{contents}', 0, 'ebook', '', 'toc', 'doc-toc', ''],
  ['foreword', 'Foreword', 'front', 'text', 1, 'Foreword', 1, 'all', '', 'foreword', 'doc-foreword', 'start author'],
  ['introduction', 'Introduction', 'front', 'text', 1, 'Introduction', 1, 'all', '', 'introduction', 'doc-introduction', 'start author'],
  ['preface', 'Preface', 'front', 'text', 1, 'Preface', 1, 'all', '', 'preface', 'doc-preface', 'start'],
  ['prologue', 'Prologue', 'body', 'text', 1, 'Prologue', 1, 'all', '', 'prologue', 'doc-prologue', 'start body opening'],
  ['part', 'Part', 'body', 'part', 1, '', 1, 'all', '', 'part', 'doc-part', 'start'],
  ['volume', 'Volume', 'body', 'text', 1, '', 1, 'all', '', 'volume', 'doc-part', 'start author'],
  ['chapter', 'Chapter', 'body', 'text', 1, '', 1, 'all', '', 'chapter', 'doc-chapter', 'start body opening author'],
  ['uncategorized', 'Uncategorized', 'body', 'text', 1, 'Untitled', 1, 'all', '', '', '', ''],
  ['fullimage', 'Full Page Image', 'body', 'image', 0, 'Image', 0, 'all', '', '', '', ''],
  ['epilogue', 'Epilogue', 'back', 'text', 1, 'Epilogue', 1, 'all', '', 'epilogue', 'doc-epilogue', 'body'],
  ['afterword', 'Afterword', 'back', 'text', 1, 'Afterword', 1, 'all', '', 'afterword', 'doc-afterword', 'author'],
  ['endnotes', 'Endnotes', 'back', 'auto', 1, 'Notes', 1, 'all', '', 'endnotes', 'doc-endnotes', ''],
  ['bibliography', 'Bibliography', 'back', 'text', 1, 'Bibliography', 1, 'all', 'bibliography', 'bibliography', 'doc-bibliography', ''],
  ['acknowledgments', 'Acknowledgments', 'back', 'text', 1, 'Acknowledgments', 1, 'all', '', 'acknowledgments', 'doc-acknowledgments', ''],
  ['glossary', 'Glossary', 'back', 'text', 1, 'Glossary', 1, 'all', 'glossary', 'glossary', 'doc-glossary', ''],
  ['about', 'About the Author', 'back', 'text', 1, 'About the Author', 1, 'all', '', '', '', ''],
  ['alsoby', 'Also By', 'back', 'text', 1, 'Also by {author}', 1, 'all', 'alsoby', '', '', ''],
  ['newsletter', 'Newsletter Sign-up', 'back', 'text', 1, 'Join My Newsletter', 1, 'all', '', '', '', ''],
];

/**
 * The element types by id. Each entry: `label`, `zone` ("front", "body",
 * "back"), `kind` ("text", "auto", "part", "image"), `heading` (shown by
 * default), `defaultTitle`, `toc` (listed in contents by default), `include`
 * (default edition), `special` (extra class of the text, or null), `epubType`
 * and `role` (or null), and the flags `start`, `bodyMatter`, `opening` and
 * `author`.
 */
export const TYPES = Object.freeze(Object.fromEntries(ROWS.map((row) => {
  const [id, label, zone, kind, heading, defaultTitle, toc, include, special, epubType, role, flags] = row;
  const has = (flag) => flags.split(' ').includes(flag);
  return [id, Object.freeze({
    label, zone, kind,
    heading: Boolean(heading),
    defaultTitle,
    toc: Boolean(toc),
    include,
    special: special || null,
    epubType: epubType || null,
    role: role || null,
    start: has('start'),
    bodyMatter: has('body'),
    opening: has('opening'),
    author: has('author'),
  })];
})));

/** The zone of a type id; unknown types count as body. */
export function zoneOf(type) {
  return TYPES[type]?.zone || 'body';
}

/** True for types whose text the author writes in the editor. */
export function isTextType(type) {
  return TYPES[type]?.kind === 'text';
}

/** The add menu in its three groups; the same groups fill the type selector. */
export const ADD_GROUPS = Object.freeze([
  { name: 'Front matter', types: ['blurbs', 'halftitle', 'title', 'copyright', 'dedication', 'epigraph', 'toc', 'foreword', 'introduction', 'preface'] },
  { name: 'Body', types: ['prologue', 'volume', 'part', 'chapter', 'uncategorized', 'fullimage'] },
  { name: 'Back matter', types: ['epilogue', 'afterword', 'endnotes', 'bibliography', 'glossary', 'acknowledgments', 'about', 'alsoby', 'newsletter'] },
]);

/** The native menu's add list: five groups, shown with rules between them. */
export const ADD_ELEMENT_MENU = Object.freeze([
  ['blurbs', 'halftitle', 'title'],
  ['copyright', 'dedication', 'epigraph', 'toc'],
  ['foreword', 'introduction', 'preface', 'prologue'],
  ['epilogue', 'afterword', 'endnotes', 'bibliography', 'acknowledgments', 'about', 'alsoby', 'newsletter'],
  ['fullimage', 'uncategorized'],
]);

export const ADD_MULTIPLE_TEXT = 'Tick the elements to add. Each goes to its usual place in the book.';

/** Front matter in its usual order; other front types rank after all of these. */
export const FRONT_ORDER = Object.freeze(['blurbs', 'halftitle', 'title', 'copyright', 'dedication', 'epigraph', 'toc']);

/** Types whose heading may carry a picture. */
export const HEAD_IMAGE_TYPES = Object.freeze([
  'chapter', 'part', 'volume', 'prologue', 'epilogue', 'foreword', 'introduction', 'preface',
  'afterword', 'uncategorized', 'acknowledgments', 'about', 'alsoby',
]);

/** Types that carry running heads in print. */
export const RUNNING_HEAD_TYPES = Object.freeze([
  'chapter', 'prologue', 'epilogue', 'foreword', 'introduction', 'preface', 'afterword',
  'endnotes', 'bibliography', 'uncategorized',
]);

/** Writing status of an element, keyed by the stored value. */
export const EL_STATUS = Object.freeze({
  '': 'No Status',
  todo: 'To Do',
  draft: 'First Draft',
  revised: 'Revised',
  final: 'Final',
});

/** Colour labels of elements, keyed by the stored value. */
export const EL_LABELS = Object.freeze({
  '': { name: 'None', color: '' },
  red: { name: 'Red', color: '#d0543f' },
  orange: { name: 'Orange', color: '#e08a2e' },
  yellow: { name: 'Yellow', color: '#d4b33a' },
  green: { name: 'Green', color: '#4f9a5b' },
  blue: { name: 'Blue', color: '#3f78c4' },
  purple: { name: 'Purple', color: '#8a5cc2' },
  gray: { name: 'Gray', color: '#8b8f94' },
});

/** Contributor roles: MARC relator code → name and English byline. */
export const ROLES = Object.freeze({
  aut: { name: 'Author', byline: '' },
  edt: { name: 'Editor', byline: 'Edited by' },
  ill: { name: 'Illustrator', byline: 'Illustrated by' },
  trl: { name: 'Translator', byline: 'Translated by' },
  pht: { name: 'Photographer', byline: 'Photographs by' },
  aui: { name: 'Foreword author', byline: 'Foreword by' },
  nrt: { name: 'Narrator', byline: 'Narrated by' },
});

/**
 * The stores: `label`, `store` (its name in sentences), `tag` (names the
 * store's edition in file names), `ask` (what the identifier field asks for),
 * `pageBreaks` (its ebook keeps page breaks inside a chapter) and `linkOnly`
 * (takes a full link instead of an identifier).
 */
export const PLATFORMS = Object.freeze({
  kindle: { label: 'Kindle', store: 'Amazon', tag: 'Kindle', ask: 'ASIN (e.g. B0ABC12345) or Amazon link', pageBreaks: true, linkOnly: false },
  apple: { label: 'Apple Books', store: 'Apple Books', tag: 'Apple', ask: 'Apple ID or Apple Books link', pageBreaks: true, linkOnly: false },
  nook: { label: 'Nook', store: 'Barnes & Noble', tag: 'Nook', ask: 'ISBN-13 or Barnes & Noble link', pageBreaks: true, linkOnly: false },
  kobo: { label: 'Kobo', store: 'Kobo', tag: 'Kobo', ask: 'Kobo ID (e.g. my-book-title-12) or Kobo link', pageBreaks: false, linkOnly: false },
  google: { label: 'Google Play', store: 'Google Play', tag: 'Google', ask: 'Google Play ID or Play Books link', pageBreaks: false, linkOnly: false },
  tolino: { label: 'tolino', store: 'tolino', tag: 'tolino', ask: 'Your book’s link in a tolino shop (Thalia, Hugendubel…)', pageBreaks: true, linkOnly: true },
  ream: { label: 'Ream', store: 'Ream', tag: 'Ream', ask: 'Your book’s link on Ream', pageBreaks: true, linkOnly: true },
  direct: { label: 'Direct', store: 'your shop', tag: 'Direct', ask: 'Your book’s page in your own shop (Fourthwall, Shopify, Payhip, BookFunnel…)', pageBreaks: true, linkOnly: true },
  generic: { label: 'Generic', store: 'your own link', tag: 'Generic', ask: 'Universal link, e.g. Books2Read or your website', pageBreaks: true, linkOnly: false },
});

export const PLATFORM_ORDER = Object.freeze(['kindle', 'apple', 'nook', 'kobo', 'google', 'tolino', 'ream', 'direct', 'generic']);

/** The stores a new book is published to. */
export const DEFAULT_PLATFORMS = Object.freeze(['kindle', 'apple', 'nook', 'kobo', 'google']);

// Element types each workspace tool brings; a custom workspace hides the
// types of the tools switched off.
const TOOL_TYPES = {
  fpages: ['prologue', 'epilogue'],
  images: ['fullimage'],
  nfpages: ['introduction', 'foreword', 'bibliography'],
};

/**
 * The element types a workspace hides from the add menus: fiction hides the
 * non-fiction pages, non-fiction the prologue and epilogue, a custom
 * workspace the types of its tools in `wsOff`.
 */
export function hiddenTypes(workspace, wsOff) {
  if (workspace === 'fiction') return new Set(TOOL_TYPES.nfpages);
  if (workspace === 'nonfiction') return new Set(TOOL_TYPES.fpages);
  if (workspace === 'custom' && Array.isArray(wsOff)) {
    return new Set(wsOff.flatMap((tool) => TOOL_TYPES[tool] || []));
  }
  return new Set();
}

/** `ADD_GROUPS` for a book: hidden types left out, empty groups dropped. */
export function addGroups(book) {
  const hidden = hiddenTypes(book?.workspace, book?.wsOff);
  return ADD_GROUPS
    .map((g) => ({ name: g.name, types: g.types.filter((t) => !hidden.has(t)) }))
    .filter((g) => g.types.length);
}

/** `ADD_ELEMENT_MENU` for a book: hidden types left out, empty groups dropped. */
export function addMenuGroups(book) {
  const hidden = hiddenTypes(book?.workspace, book?.wsOff);
  return ADD_ELEMENT_MENU
    .map((types) => types.filter((t) => !hidden.has(t)))
    .filter((types) => types.length);
}
