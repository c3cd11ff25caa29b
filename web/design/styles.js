// The built-in designs ("styles" on screen), their gallery texts and the
// heading presets. A design lists only the fields it sets; every other
// field takes its default (DESIGN_DEFAULTS).
import { FONT_LIB } from '../fonts/catalogue.js';

/** Catalogue font id → its stack, for the fonts that come with Tessary. */
export const LIB = Object.freeze(Object.fromEntries(FONT_LIB.filter((f) => !f.user).map((f) => [f.id, f.stack])));

/**
 * The value of each design field that a design leaves out. Fields whose
 * default depends on others (`numFont`, `dropFont`, `titleTrack`,
 * `dropLines`, `ruleColor`) have none here.
 */
export const DESIGN_DEFAULTS = Object.freeze({
  bodySize: 1,
  numSize: 1,
  numWeight: 400,
  numStyle: 'normal',
  numCase: '',
  numFrame: false,
  numFlank: false,
  numRule: false,
  numColor: false,
  partCase: '',
  titleSize: 1,
  titleWeight: 400,
  titleRule: false,
  rules: false,
  topRule: false,
  headAlign: 'center',
  headSplit: false,
  headOrnament: false,
  topSpace: 3,
  bottomSpace: 2.2,
  afterBreak: 'smallcaps',
  dropWeight: 400,
  dropScale: 1,
  ornamentSize: 1,
  spaced: false,
  indentSize: 1.3,
  paraSpace: 0.7,
  lineHeight: 1.4,
  noHyphens: false,
  accessible: false,
  links: '',
  quote: 'indent',
  verse: 'italic',
  texts: 'color',
  wnote: 'boxed',
  wnote2: 'handwriting',
  wnote3: 'typewriter',
  whand: 'caveat',
  whand2: 'homemade-apple',
  whand3: 'dancing-script',
  bubbleMe: '#b9cfe3',
  bubbleThem: '#e4e4e4',
  photo: 'none',
  portrait: 'rect',
  caption: 'italic',
  clarify: true,
  emojiFont: 'color',
  headImgSize: 0.6,
  headImgPos: 'above',
  headImgInclude: 'all',
  headImgExtent: 'margins',
  matterHead: 'reduced',
  matterSpace: 'less',
  matterSize: 'small',
  matterAlign: '',
});

const F = LIB;

// id, name, categories, genre line, fields.
const DESIGNS = [
  ['longitude', 'Longitude', 'popular serif', '', {
    body: F['libre-baskerville'], bodySize: 0.92, head: F['libre-baskerville'],
    number: 'numeral', numSize: 1.05, numWeight: 700, numRule: true,
    titleCase: 'upper', titleSize: 1.2, titleWeight: 700, titleTrack: 0.02, titleStyle: 'normal', titleRule: true,
    headAlign: 'center', topSpace: 4, ruleColor: '#9e2b25',
    opener: 'firstline', afterBreak: 'firstline', ornament: 'ribbon', align: 'justify',
  }],
  ['harbor', 'Harbor', 'popular serif', '', {
    body: F['eb-garamond'], head: F['eb-garamond'],
    number: 'numeral', numSize: 0.9,
    titleCase: 'smallcaps', titleSize: 1.35, titleStyle: 'normal',
    headAlign: 'center', topSpace: 4,
    opener: 'smallcaps', ornament: 'diamond', align: 'justify',
  }],
  ['lantern', 'Lantern', 'popular serif', '', {
    body: F['cormorant-garamond'], bodySize: 1.08, head: F['cormorant-garamond'],
    number: 'chapter-word', numSize: 0.8,
    titleCase: 'none', titleSize: 2, titleStyle: 'italic',
    headAlign: 'center', topSpace: 4,
    opener: 'dropcap', dropFont: F['cormorant-garamond'], ornament: 'sprig', align: 'justify',
  }],
  ['willow', 'Willow', 'popular script', '', {
    body: F['crimson-pro'], head: F['crimson-pro'],
    number: 'roman', numSize: 1,
    titleCase: 'smallcaps', titleSize: 1.2, titleStyle: 'normal',
    headAlign: 'center', topSpace: 4.5,
    opener: 'dropcap', dropFont: F['pinyon-script'], dropScale: 1.35, ornament: 'swash', align: 'justify',
  }],
  ['ironside', 'Ironside', 'popular sans', '', {
    body: F['crimson-pro'], head: F['josefin-sans'],
    number: 'padded', numSize: 2.6, numWeight: 700,
    titleCase: 'upper', titleSize: 1.05, titleWeight: 700, titleTrack: 0.2, titleStyle: 'normal',
    headAlign: 'center', topSpace: 3,
    opener: 'dropcap', dropFont: F['josefin-sans'], dropWeight: 700, ornament: 'bar', align: 'justify',
  }],
  ['juniper', 'Juniper', 'serif', '', {
    body: F['eb-garamond'], head: F['playfair-display'],
    number: 'word', numSize: 0.85,
    titleCase: 'none', titleSize: 1.6, titleStyle: 'italic',
    headAlign: 'center', topSpace: 4,
    opener: 'smallcaps', ornament: 'sprig', align: 'justify',
  }],
  ['ledger', 'Ledger', 'serif', '', {
    body: F['libre-baskerville'], bodySize: 0.92, head: F['libre-baskerville'],
    number: 'numeral', numSize: 0.85,
    titleCase: 'none', titleSize: 1.2, titleStyle: 'normal', rules: true,
    headAlign: 'center', topSpace: 3.5,
    opener: 'smallcaps', ornament: 'asterism', align: 'justify',
  }],
  ['signal', 'Signal', 'sans', '', {
    body: F.manrope, bodySize: 0.92, head: F.manrope,
    number: 'chapter-numeral', numSize: 0.8, numWeight: 600,
    titleCase: 'none', titleSize: 1.6, titleWeight: 700, titleStyle: 'normal',
    headAlign: 'left', topRule: true, topSpace: 3,
    opener: 'none', ornament: 'dots', align: 'left',
  }],
  ['rosewater', 'Rosewater', 'popular script', 'Romance', {
    body: F.lora, bodySize: 0.96, head: F['great-vibes'], numFont: F.lora,
    number: 'chapter-word', numSize: 0.72, numColor: true,
    titleCase: 'none', titleSize: 2.3, titleStyle: 'normal',
    headAlign: 'center', headOrnament: 'below', topSpace: 3.5, ruleColor: '#b0566b',
    opener: 'dropcap', dropFont: F['great-vibes'], dropScale: 1.05, ornament: 'hearts', align: 'justify',
  }],
  ['moonlit', 'Moonlit', 'popular serif', 'Paranormal & fantasy', {
    body: F.cormorant, bodySize: 1.08, head: F.cinzel,
    number: 'roman', numSize: 1.25, numFrame: 'diamond',
    titleCase: 'upper', titleSize: 1.15, titleTrack: 0.12, titleStyle: 'normal',
    headAlign: 'center', topSpace: 3.5, ruleColor: '#3d4f7a',
    opener: 'dropcap', dropFont: F.cinzel, ornament: 'moon', align: 'justify',
  }],
  ['ember', 'Ember', 'popular sans', 'Thriller & suspense', {
    body: F['source-serif-4'], bodySize: 0.94, head: F.oswald,
    number: 'padded', numSize: 2.8, numWeight: 700, numColor: true,
    titleCase: 'upper', titleSize: 1.15, titleWeight: 700, titleTrack: 0.08, titleStyle: 'normal',
    headAlign: 'center', topRule: true, topSpace: 2.5, ruleColor: '#b3261e',
    opener: 'smallcaps', ornament: 'dagger', align: 'justify',
  }],
  ['dispatch', 'Dispatch', 'popular sans', 'Suspense & contemporary', {
    body: F.literata, bodySize: 0.96, head: F.literata, numFont: F['barlow-condensed'],
    number: 'chapter-numeral', numSize: 1.55, numWeight: 700,
    titleCase: 'none', titleSize: 1.3, titleStyle: 'italic',
    headAlign: 'left', headSplit: true, topSpace: 2.5, bottomSpace: 1.6, ruleColor: '#c8664a',
    opener: 'none', afterBreak: 'none', ornament: 'spark', align: 'left', spaced: true, lineHeight: 1.55,
  }],
  ['teatime', 'Teatime', 'popular serif', 'Cozy mystery', {
    body: F.literata, bodySize: 0.92, head: F.fraunces,
    number: 'word', numSize: 0.82, numFlank: true,
    titleCase: 'none', titleSize: 1.7, titleStyle: 'italic',
    headAlign: 'center', headOrnament: 'below', topSpace: 3.5, ruleColor: '#6b7f4a',
    opener: 'smallcaps', ornament: 'vine', align: 'justify',
  }],
  ['gatsby', 'Gatsby', 'serif', 'Historical & 1920s', {
    body: F['libre-caslon-text'], bodySize: 0.9, head: F['bodoni-moda'],
    number: 'numeral', numSize: 1.2, numFrame: 'square',
    titleCase: 'upper', titleSize: 1.1, titleTrack: 0.22, titleStyle: 'normal', rules: true,
    headAlign: 'center', topSpace: 3.5, ruleColor: '#a8873b',
    opener: 'firstline', afterBreak: 'firstline', ornament: 'deco', align: 'justify',
  }],
  ['parchment', 'Parchment', 'serif', 'Epic fantasy', {
    body: F.cardo, bodySize: 0.95, head: F.almendra,
    number: 'chapter-word', numSize: 0.78,
    titleCase: 'none', titleSize: 1.7, titleStyle: 'normal',
    headAlign: 'center', headOrnament: 'above', topSpace: 3, ruleColor: '#7a5a2e',
    opener: 'dropcap', dropFont: F.almendra, dropScale: 1.1, ornament: 'compass', align: 'justify',
  }],
  ['atelier', 'Atelier', 'serif', 'Literary fiction', {
    body: F.spectral, bodySize: 0.9, head: F.spectral,
    number: 'numeral', numSize: 0.8,
    titleCase: 'none', titleSize: 1.35, titleStyle: 'italic',
    headAlign: 'center', topSpace: 5,
    opener: 'firstline', ornament: 'asterism', align: 'justify',
  }],
  ['broadsheet', 'Broadsheet', 'sans', 'Non-fiction', {
    body: F.newsreader, bodySize: 0.94, head: F['work-sans'],
    number: 'chapter-numeral', numSize: 0.78, numWeight: 700, numColor: true,
    titleCase: 'none', titleSize: 1.6, titleWeight: 700, titleStyle: 'normal',
    headAlign: 'left', topRule: true, topSpace: 2.5, ruleColor: '#24477a',
    opener: 'none', ornament: 'bar', align: 'justify',
  }],
  ['bloom', 'Bloom', 'popular serif', 'Women’s fiction', {
    body: F.lora, bodySize: 0.94, head: F['playfair-display'],
    number: 'numeral', numSize: 1.3, numFrame: 'circle',
    titleCase: 'none', titleSize: 1.6, titleStyle: 'italic',
    headAlign: 'center', topSpace: 3.5, ruleColor: '#c27c5a',
    opener: 'dropcap', dropFont: F['playfair-display'], ornament: 'sprig', align: 'justify',
  }],
  ['noir', 'Noir', 'sans', 'Crime & noir', {
    body: F.gelasio, bodySize: 0.93, head: F['bebas-neue'],
    number: 'chapter-numeral', numSize: 0.9, numFlank: true,
    titleCase: 'upper', titleSize: 2.1, titleTrack: 0.06, titleStyle: 'normal',
    headAlign: 'center', topSpace: 3, ruleColor: '#1f1f1f',
    opener: 'smallcaps', ornament: 'bar', align: 'justify',
  }],
  ['starlight', 'Starlight', 'sans', 'Young adult', {
    body: F.literata, bodySize: 0.94, head: F.poppins,
    number: 'padded', numSize: 1.15, numWeight: 700, numFrame: 'circle', numColor: true,
    titleCase: 'none', titleSize: 1.5, titleWeight: 700, titleStyle: 'normal',
    headAlign: 'center', topSpace: 3, ruleColor: '#2a8c8c',
    opener: 'none', ornament: 'stars', align: 'left',
  }],
  ['regency', 'Regency', 'script', 'Historical romance', {
    body: F.cormorant, bodySize: 1.08, head: F.cormorant,
    number: 'roman', numSize: 0.95, numFlank: true,
    titleCase: 'smallcaps', titleSize: 1.45, titleStyle: 'normal',
    headAlign: 'center', headOrnament: 'below', topSpace: 3.5, ruleColor: '#7a4b5b',
    opener: 'dropcap', dropFont: F.parisienne, dropScale: 1.3, ornament: 'tessary', align: 'justify',
  }],
  ['typescript', 'Typescript', 'serif', 'Memoir & epistolary', {
    body: F['libre-caslon-text'], bodySize: 0.9, head: F['special-elite'],
    number: 'chapter-numeral', numSize: 0.85,
    titleCase: 'none', titleSize: 1.35, titleStyle: 'normal',
    headAlign: 'left', topSpace: 3,
    opener: 'none', ornament: 'dots', align: 'justify',
  }],
  ['saga', 'Saga', 'serif', 'Historical & adventure', {
    body: F.vollkorn, bodySize: 0.92, head: F.marcellus,
    number: 'word', numSize: 0.85, numRule: true,
    titleCase: 'upper', titleSize: 1.25, titleTrack: 0.1, titleStyle: 'normal',
    headAlign: 'center', topSpace: 3.5, ruleColor: '#5e4b32',
    opener: 'dropcap', dropFont: F.marcellus, ornament: 'diamond', align: 'justify',
  }],
  ['folio', 'Folio', 'serif', 'Classics', {
    body: F['libre-caslon-text'], bodySize: 0.9, head: F['libre-caslon-text'],
    number: 'chapter-roman', numSize: 0.8, numRule: true,
    titleCase: 'smallcaps', titleSize: 1.3, titleStyle: 'normal',
    headAlign: 'center', topSpace: 4, ruleColor: '#2b2b2b',
    opener: 'smallcaps', ornament: 'swash', align: 'justify',
  }],
  ['northwind', 'Northwind', 'sans', 'Science fiction', {
    body: F['source-serif-4'], bodySize: 0.92, head: F.raleway,
    number: 'padded', numSize: 1.1, numFrame: 'square',
    titleCase: 'upper', titleSize: 1.05, titleTrack: 0.32, titleStyle: 'normal',
    headAlign: 'center', topSpace: 3, ruleColor: '#1e6fa8',
    opener: 'none', ornament: 'wave', align: 'justify',
  }],
  ['sugarplum', 'Sugarplum', 'serif', 'Holiday & rom-com', {
    body: F.gelasio, bodySize: 0.93, head: F['abril-fatface'],
    number: 'chapter-word', numSize: 0.75, numColor: true,
    titleCase: 'none', titleSize: 1.8, titleStyle: 'normal',
    headAlign: 'center', topSpace: 3, ruleColor: '#a83a5c',
    opener: 'dropcap', dropFont: F['abril-fatface'], ornament: 'hearts', align: 'justify',
  }],
  ['hearth', 'Hearth', 'serif', 'Inspirational & family saga', {
    body: F.alegreya, bodySize: 0.96, head: F.alegreya,
    number: 'chapter-word', numSize: 0.78,
    titleCase: 'none', titleSize: 1.55, titleStyle: 'italic',
    headAlign: 'center', headOrnament: 'below', topSpace: 4, ruleColor: '#7b6a4e',
    opener: 'smallcaps', ornament: 'vine', align: 'justify',
  }],
  ['dyslexic', 'Dyslexic', 'accessible sans', '', {
    body: F.opendyslexic, bodySize: 0.92, head: F.opendyslexic,
    number: 'chapter-numeral', numSize: 0.85, numWeight: 700,
    titleCase: 'none', titleSize: 1.35, titleWeight: 700, titleStyle: 'normal',
    headAlign: 'left', topSpace: 2.5,
    opener: 'none', ornament: 'dots', align: 'left', spaced: true, lineHeight: 1.7, noHyphens: true, accessible: true,
  }],
  ['clearview', 'Legible', 'accessible sans', '', {
    body: F['atkinson-hyperlegible'], head: F['atkinson-hyperlegible'],
    number: 'chapter-numeral', numSize: 0.9, numWeight: 700,
    titleCase: 'none', titleSize: 1.5, titleWeight: 700, titleStyle: 'normal',
    headAlign: 'left', topSpace: 2.5,
    opener: 'none', ornament: 'dots', align: 'left', spaced: true, lineHeight: 1.6, noHyphens: true, accessible: true,
  }],
  ['vow', 'Vow', 'script', 'Romance', {
    body: F['eb-garamond'], head: F['eb-garamond'], numFont: F.allura,
    number: 'word', numSize: 2.4,
    titleCase: 'smallcaps', titleSize: 1.1, titleStyle: 'normal',
    headAlign: 'center', headOrnament: 'below', topSpace: 3.5,
    opener: 'smallcaps', ornament: 'tessary', align: 'justify',
  }],
  ['ivy', 'Ivy', 'script', 'Cozy mystery', {
    body: F.lora, bodySize: 0.92, head: F['dancing-script'], numFont: F['dancing-script'],
    number: 'word', numSize: 1.4,
    titleCase: 'none', titleSize: 1.9, titleStyle: 'normal',
    headAlign: 'center', topSpace: 3.5,
    opener: 'dropcap', dropFont: F['dancing-script'], dropScale: 1.1, ornament: 'sprig', align: 'justify',
  }],
  ['loveletter', 'Love Letter', 'script', 'Romance in letters', {
    body: F['libre-baskerville'], bodySize: 0.8, head: F['libre-baskerville'], numFont: F['petit-formal-script'],
    number: 'chapter-word', numSize: 1.5, numCase: 'none',
    titleCase: 'smallcaps', titleSize: 0.95, titleStyle: 'normal',
    headAlign: 'right', topSpace: 3.5,
    opener: 'smallcaps', ornament: 'flourish', align: 'justify',
  }],
  ['lemonade', 'Lemonade', 'script', 'Romantic comedy', {
    body: F['crimson-pro'], head: F.sacramento, numFont: F['josefin-sans'],
    number: 'numeral', numSize: 2.4,
    titleCase: 'none', titleSize: 2.6, titleStyle: 'normal',
    headAlign: 'center', topSpace: 3.5,
    opener: 'none', ornament: 'wave', align: 'justify',
  }],
  ['holly', 'Holly', 'script', 'Holiday', {
    body: F['eb-garamond'], head: F['eb-garamond'], numFont: F.tangerine,
    number: 'chapter-word', numSize: 2.6, numWeight: 700, numCase: 'none', numColor: true,
    titleCase: 'smallcaps', titleSize: 1.05, titleStyle: 'normal',
    headAlign: 'center', topSpace: 3.5, ruleColor: '#2f5d44',
    opener: 'smallcaps', ornament: 'laurel', align: 'justify',
  }],
  ['calligrapher', 'Calligrapher', 'script', 'Historical fiction', {
    body: F['cormorant-garamond'], bodySize: 1.06, head: F['cormorant-garamond'],
    number: 'roman', numSize: 1.5,
    titleCase: 'smallcaps', titleSize: 1.3, titleStyle: 'normal',
    headAlign: 'center', topSpace: 4,
    opener: 'dropcap', dropFont: F['alex-brush'], dropScale: 1.4, ornament: 'feather', align: 'justify',
  }],
  ['belleepoque', 'Belle Époque', 'script', 'Period drama', {
    body: F['libre-baskerville'], bodySize: 0.8, head: F['libre-baskerville'], numFont: F.italianno,
    number: 'word', numSize: 2.6,
    titleCase: 'smallcaps', titleSize: 0.95, titleStyle: 'normal', rules: true,
    headAlign: 'center', topSpace: 3.5,
    opener: 'smallcaps', ornament: 'knot', align: 'justify',
  }],
];

/** Gallery descriptions, by design id. */
export const BLURBS = Object.freeze({
  longitude: 'Calm and polished. Numeral over a short red rule, capital title, small-caps first line, ribbon swash breaks.',
  harbor: 'Quiet and classic. Numeral above a small-caps title, small-caps lead-in.',
  lantern: 'Romantic and generous. Spelled-out chapter label, italic title, tall drop cap.',
  willow: 'Soft and literary. Roman numerals and a flowing script initial.',
  ironside: 'Lean and urgent for thrillers. Big numeral, tracked capitals, bold initial.',
  juniper: 'Cozy and warm. Word number in small caps over an italic display title.',
  ledger: 'Formal and steady. Title held between two hairlines.',
  signal: 'Modern and direct. Left-set heading with a rule, clean sans text.',
  rosewater: 'Tender and romantic. Spelled-out chapter label, flowing script title, a little heart beneath, rose accents.',
  moonlit: 'Mysterious and luminous. Roman numeral in a diamond, carved capitals, crescent-moon breaks.',
  ember: 'Taut and urgent. Oversized red numeral over a rule, condensed capitals, dagger breaks.',
  dispatch: 'Modern and direct. Tall condensed chapter label, the chapter title on the right, a coloured rule, star breaks.',
  teatime: 'Cozy and charming. Word number between hairlines, soft italic title, a sprig of vine below.',
  gatsby: 'Glamorous art deco. Numeral in a gold square, high-contrast capitals between hairlines, fan ornaments.',
  parchment: 'An old tale. Compass star above a spelled-out label, storybook title and initial.',
  atelier: 'Spare and elegant. Small numeral, quiet italic title, generous white space, asterism breaks.',
  broadsheet: 'Clear and authoritative. Left-set bold heading under a rule, navy chapter label, crisp text.',
  bloom: 'Warm and graceful. Numeral in a terracotta circle, italic display title, sprig breaks.',
  noir: 'Hard-boiled. Chapter label between rules, tall poster capitals, stark bar breaks.',
  starlight: 'Bright and fresh. Two-digit number in a teal circle, bold modern title, starry breaks.',
  regency: 'Ballroom manners. Roman numeral between hairlines, small-caps title, tessary below, script initial.',
  typescript: 'Typed and personal. Typewriter heading set left, padded number, dotted breaks.',
  saga: 'Weathered and heroic. Word number over a rule, chiselled capitals, diamond breaks.',
  folio: 'A fine edition. Roman numeral over a short rule, small-caps title, swash breaks.',
  northwind: 'Clean and cool. Two-digit number in a square, widely spaced capitals, wave breaks.',
  sugarplum: 'Sweet and playful. Spelled-out label in berry, bold display title, hearts between scenes.',
  hearth: 'Gentle and steady. Word number with vine below the title, classic book face, generous margins.',
  dyslexic: 'Built around OpenDyslexic, whose heavier letter bottoms help readers with dyslexia keep letters upright. Left aligned, space between paragraphs, no hyphenation.',
  clearview: 'Built for easy reading. Hyperlegible type, left aligned, space between paragraphs, no hyphenation.',
  vow: 'Sweet and elegant. The chapter number in a large flowing script, the title in small caps, tessary breaks.',
  ivy: 'Friendly and warm. Number and title in a handwritten script, a matching first letter, sprig breaks.',
  loveletter: 'Signed by hand. Set to the right like a letter\'s signature: the number in copperplate, the title in small caps, flourish breaks.',
  lemonade: 'Light and sunny. A big numeral over a breezy brush title, no drop cap, wave breaks.',
  holly: 'For Christmas and winter books. “Chapter One” in an elegant deep-green script, the title in small caps, laurel breaks.',
  calligrapher: 'Scholarly and graceful. Roman numeral, small-caps title, a tall calligraphic first letter, feather breaks.',
  belleepoque: 'Refined and theatrical. The chapter number in script, a small-caps title between two hairlines, knot breaks.',
});

/** "Often used for": the genres each design suits. */
export const STYLE_GENRES = Object.freeze({
  vow: ['Sweet romance', 'Wedding stories', 'Small-town romance'],
  ivy: ['Cozy mystery', 'Women\'s fiction', 'Feel-good stories'],
  loveletter: ['Romance in letters', 'Historical romance', 'Love stories'],
  lemonade: ['Romantic comedy', 'Beach reads', 'Summer romance'],
  holly: ['Christmas stories', 'Holiday romance', 'Winter novellas'],
  calligrapher: ['Historical fiction', 'Literary fiction', 'Saga'],
  belleepoque: ['Period drama', 'Historical romance', 'Gaslamp fantasy'],
  longitude: ['Literary fiction', 'Historical fiction', 'Book-club reads'],
  harbor: ['Any novel', 'Memoir', 'Family drama'],
  lantern: ['Romance', 'Women’s fiction'],
  willow: ['Literary fiction', 'Family sagas', 'Poetry'],
  ironside: ['Thrillers', 'Crime', 'Action'],
  juniper: ['Cozy mysteries', 'Small-town stories'],
  ledger: ['Non-fiction', 'History', 'Biography'],
  signal: ['Non-fiction', 'Business', 'Self-help'],
  rosewater: ['Sweet romance', 'Contemporary romance'],
  moonlit: ['Paranormal', 'Fantasy', 'Gothic'],
  ember: ['Thrillers', 'Suspense', 'Dark romance'],
  dispatch: ['Sci-fi', 'Techno-thrillers', 'Modern non-fiction'],
  teatime: ['Cozy mysteries', 'Gentle fiction'],
  gatsby: ['1920s historical', 'Glamorous romance'],
  parchment: ['Fantasy', 'Fairy-tale retellings'],
  atelier: ['Literary fiction', 'Essays', 'Poetry'],
  broadsheet: ['Non-fiction', 'Journalism', 'True crime'],
  bloom: ['Women’s fiction', 'Romance', 'Memoir'],
  noir: ['Hard-boiled crime', 'Detective fiction'],
  starlight: ['Young adult', 'Middle grade'],
  regency: ['Regency romance', 'Historical romance'],
  typescript: ['Memoir', 'Epistolary novels', 'Diaries'],
  saga: ['Epic fantasy', 'Historical adventure'],
  folio: ['Classics', 'Literary fiction', 'Poetry'],
  northwind: ['Sci-fi', 'Nordic noir', 'Thrillers'],
  sugarplum: ['Romantic comedy', 'Holiday romance'],
  hearth: ['Cozy fiction', 'Christian fiction', 'Family stories'],
  dyslexic: ['Readers with dyslexia', 'Any genre'],
  clearview: ['Large print', 'Low vision', 'Any genre'],
});

const freezeDeep = (record) => {
  for (const value of Object.values(record)) if (value && typeof value === 'object') Object.freeze(value);
  return Object.freeze(record);
};

/** The 36 built-in designs, in gallery order. */
export const STYLES = Object.freeze(DESIGNS.map(([id, name, cats, genre, fields]) => freezeDeep({
  id,
  name,
  cats: cats.split(' '),
  ...(genre ? { genre } : {}),
  blurb: BLURBS[id],
  ...fields,
})));

const BY_ID = new Map(STYLES.map((s) => [s.id, s]));

/** The built-in design of an id, or null. */
export function styleById(id) {
  return BY_ID.get(id) || null;
}

/** The first design: new books and unknown ids fall back on it. */
export const FIRST_STYLE = STYLES[0];

/** The fields a heading preset replaces; a field the preset lacks becomes absent. */
export const HEAD_KEYS = Object.freeze([
  'numFont', 'headSplit', 'numFrame', 'numFlank', 'numColor', 'numStyle', 'numCase', 'partCase',
  'headOrnament', 'numRule', 'ruleColor', 'number', 'numSize', 'numWeight', 'titleCase', 'titleSize',
  'titleStyle', 'titleWeight', 'titleTrack', 'headAlign', 'rules', 'topRule', 'topSpace',
]);

const headingOf = (design) => Object.fromEntries(HEAD_KEYS.filter((k) => design[k] !== undefined).map((k) => [k, design[k]]));

/**
 * The heading presets: every built-in design under its own id and name
 * (with its heading font), then five more without a font of their own.
 * Each entry: `id`, `name`, `fields` (heading fields), and `head` when the
 * preset brings its heading font.
 */
export const HEADING_PRESETS = Object.freeze([
  ...STYLES.map((s) => Object.freeze({ id: s.id, name: s.name, fields: Object.freeze(headingOf(s)), head: s.head })),
  ...[
    ['spaced-caps', 'Spaced capitals', { number: 'word', numSize: 0.8, titleCase: 'upper', titleSize: 1.05, titleTrack: 0.32, titleStyle: 'normal', topSpace: 4 }],
    ['big-italic', 'Big numeral, italic title', { number: 'numeral', numSize: 3, numWeight: 400, titleCase: 'none', titleSize: 1.35, titleStyle: 'italic', topSpace: 3 }],
    ['bold-left', 'Bold left', { number: 'chapter-numeral', numSize: 0.8, numWeight: 600, titleCase: 'none', titleSize: 1.9, titleWeight: 700, titleStyle: 'normal', headAlign: 'left', topSpace: 3 }],
    ['roman-rules', 'Roman between rules', { number: 'roman', numSize: 1, titleCase: 'smallcaps', titleSize: 1.15, titleStyle: 'normal', rules: true, topSpace: 3.5 }],
    ['title-only', 'Title only', { number: 'none', numSize: 1, titleCase: 'none', titleSize: 1.7, titleStyle: 'normal', topSpace: 4 }],
  ].map(([id, name, fields]) => Object.freeze({ id, name, fields: Object.freeze(fields) })),
]);

/** The heading preset of an id, or null. */
export function headingPreset(id) {
  return HEADING_PRESETS.find((p) => p.id === id) || null;
}

/** Chapter number formats: value → label. */
export const NUMBER_FORMATS = Object.freeze({
  numeral: '1',
  word: 'One',
  'chapter-numeral': 'Chapter 1',
  'chapter-word': 'Chapter One',
  roman: 'I',
  'chapter-roman': 'Chapter I',
  padded: '01',
  none: 'No number',
});
