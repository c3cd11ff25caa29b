// "The Keeper’s Kitchen": the sample chapter every design card and every
// card of the configuration panel is drawn with, so that looks can be
// compared on the same words. It holds one of each text feature a design
// styles; each card shows the part its feature is about.
import { esc } from '../book/text.js';
import { renderContext } from '../render/context.js';
import { elementHTML, titlePageHTML } from '../render/element.js';
import { tocHTML } from '../render/toc.js';
import { ornamentImage, svgDataURI } from './ornaments.js';

export const SAMPLE_CHAPTER_TITLE = 'The Keeper’s Kitchen';

const p = (...lines) => lines.map((line) => `<p>${line}</p>`).join('');

// Our own drawings for the two pictures: the lighthouse from the harbour
// wall, and a portrait of the keeper.
const LIGHTHOUSE = svgDataURI('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 240 150">'
  + '<rect width="240" height="150" fill="#dfe7ea"/><rect y="104" width="240" height="46" fill="#8fa7b3"/>'
  + '<path d="M0 112h240M0 122h240M0 134h240" stroke="#b9cad2" stroke-width="1.4"/>'
  + '<path d="M70 104l14-18h72l14 18z" fill="#5d6b70"/>'
  + '<path d="M108 86l5-58h14l5 58z" fill="#f4f1ea"/><path d="M110 70h20l-1 8h-18zM111.5 50h17l-.7 8h-15.6z" fill="#b3443a"/>'
  + '<rect x="111" y="16" width="18" height="12" fill="#f6d776"/><path d="M108 16h24l-12-8z" fill="#3c4547"/>'
  + '<path d="M129 19l80-12v20z" fill="#f6e7a8" opacity="0.6"/></svg>');
const KEEPER = svgDataURI('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 120 120">'
  + '<rect width="120" height="120" fill="#e8e1d3"/><circle cx="60" cy="48" r="22" fill="#6b5a4c"/>'
  + '<path d="M18 120c4-30 22-42 42-42s38 12 42 42z" fill="#3f5560"/><path d="M40 40c4-16 36-16 40 0c-6-6-34-6-40 0z" fill="#2f2a26"/></svg>');

/** The pieces of the chapter's text, in reading order, in the book's markup. */
export const SAMPLE_PIECES = Object.freeze({
  opening: p('Ada Lind had kept the Skerry light for eleven winters, and in all that time she had never once cooked a meal that did not taste faintly of paraffin.'),
  kitchen: p(
    'The kitchen sat in the foot of the tower, a round room with one window, one stove and a table that must have been built inside it, because it would never have gone through the door. Copper pans hung from the hooks like bells waiting for a storm. When the wind came round to the north they rang, very softly, all night.',
  ),
  talk: p(
    '“You could move the lamp oil,” her brother said, every time he visited. “Put it in the shed. Any shed.”',
    '“The shed is for the goat,” said Ada, and that was the end of it.',
  ),
  quote: '<blockquote><p>Wind north-north-east, freshening. Glass falling. Bread proved twice and baked well. Goat in a temper.</p><p class="attribution">— Keeper’s log, third of March</p></blockquote>',
  break: '<hr>',
  afterBreak: p(
    'By evening the glass had fallen further, and the first squall threw a handful of rain at the window like gravel. Ada lit the lamp at four, trimmed the wick, wound the clockwork and came down the hundred and twelve steps with her hands smelling of brass polish.',
  ),
  texts: '<div class="texts"><p class="contact">Nils</p><p class="them">Storm warning on the radio. You all right up there?</p>'
    + '<p class="me">Bread in the oven, goat in the shed, light on.</p><p class="them">In that order?</p>'
    + '<p class="me">Always in that order.</p><p class="status">Read 16:52</p></div>',
  subhead: '<h2>The Card in the Tin</h2>',
  tin: p('Her grandmother’s recipes lived in a biscuit tin on the top shelf, written on whatever had been to hand: the backs of tide tables, a ferry ticket, the inside of a seed packet.'),
  note: '<div class="note"><p data-nal="center">Storm Buns</p><p>Flour until it stops being sticky. Butter, the good kind.</p>'
    + '<p>Cardamom, crushed, a generous pinch, then one more.</p><p>Bake while the light turns.</p><p data-nal="right">— M.</p></div>',
  verse: '<blockquote class="verse"><p>The lamp goes round, the lamp comes home,<br>the kettle sings beneath the dome;</p>'
    + '<p>and every ship that passes by<br>can smell the buns, and wonders why.</p></blockquote>',
  photo: `<figure class="image" data-kind="photo" data-size="3"><img src="${LIGHTHOUSE}" alt="The lighthouse on its rock"><figcaption>Skerry Point, from the harbour wall</figcaption></figure>`,
  portrait: `<figure class="image" data-kind="portrait" data-size="2"><img src="${KEEPER}" alt="The keeper"><figcaption>Ada, the winter she arrived</figcaption></figure>`,
  closing: p('Outside, the beam swept the water, steady as breathing. Inside, the buns rose.'),
});

// Which pieces each card shows, and whether with the chapter heading.
const VIEWS = {
  gallery: { heading: true, pieces: ['opening', 'break', 'afterBreak'] },
  heading: { heading: true, pieces: ['opening', 'kitchen'] },
  fonts: { heading: true, pieces: ['opening', 'kitchen', 'talk'] },
  first: { heading: false, pieces: ['opening', 'kitchen'] },
  afterbreak: { heading: false, pieces: ['talk', 'break', 'afterBreak'] },
  ornament: { heading: false, pieces: ['talk', 'break', 'afterBreak'] },
  body: { heading: false, pieces: ['opening', 'kitchen', 'talk'] },
  subhead: { heading: false, pieces: ['afterBreak', 'subhead', 'tin'] },
  quote: { heading: false, pieces: ['talk', 'quote'] },
  verse: { heading: false, pieces: ['verse'] },
  texts: { heading: false, pieces: ['texts'] },
  note: { heading: false, pieces: ['note'] },
  photo: { heading: false, pieces: ['photo'] },
  portrait: { heading: false, pieces: ['portrait', 'closing'] },
  caption: { heading: false, pieces: ['photo'] },
  whole: { heading: true, pieces: Object.keys(SAMPLE_PIECES) },
};

const CHAPTER_ID = 'sample-kitchen';

/**
 * The small book the samples are drawn from: a title page, a contents page
 * and three chapters, the first of them "The Keeper’s Kitchen" with the
 * whole sample text.
 */
export function sampleChapterBook() {
  return {
    id: 'sample-design',
    title: 'Salt and Saffron',
    subtitle: 'A Harbour Bakes Novel',
    author: 'Sample Author',
    seriesName: 'Harbour Bakes',
    seriesNumber: '2',
    publisher: 'Skerry Point Press',
    language: 'en',
    contributors: [],
    opts: {},
    notes: {},
    elements: [
      { id: 'sample-title', type: 'title', title: '', html: '' },
      { id: 'sample-toc', type: 'toc', title: '{contents}', html: '' },
      { id: CHAPTER_ID, type: 'chapter', title: SAMPLE_CHAPTER_TITLE, html: Object.values(SAMPLE_PIECES).join('') },
      { id: 'sample-storm', type: 'chapter', title: 'Storm Buns', html: p('The storm lasted three days.') },
      { id: 'sample-goat', type: 'chapter', title: 'The Goat Objects', html: p('The goat did not care for visitors.') },
    ],
  };
}

const BOOK = sampleChapterBook();
const href = (el) => `#sample-${esc(el.id)}`;

/** The views a sample can be drawn in: "gallery", a feature key of the configuration panel, "titlepage", "toc", "whole". */
export const SAMPLE_VIEWS = Object.freeze([...Object.keys(VIEWS), 'titlepage', 'toc']);

/**
 * The HTML of the sample as a design shows it, for one view: the gallery
 * card (heading, opening, a scene break and the paragraph after it), the
 * title page, the contents page, or the part of the chapter a feature of
 * the configuration panel is about. `opts` are the book options in effect
 * (the chapter opening the book chose, for one).
 */
export function sampleHTML(style, view = 'gallery', opts = {}) {
  const ctx = renderContext({ book: BOOK, style, opts, ornament: ornamentImage(style), preview: true });
  if (view === 'titlepage') return titlePageHTML(ctx);
  if (view === 'toc') return tocHTML(BOOK.elements[1], ctx, href);
  const { heading, pieces } = VIEWS[view] || VIEWS.gallery;
  const chapter = { ...BOOK.elements[2], showHeading: heading, html: pieces.map((k) => SAMPLE_PIECES[k]).join('') };
  return elementHTML(chapter, 2, ctx.numbers[2], ctx);
}
