// The sample book shown when the page has no book at all: a short novel that
// shows the kinds of pages and text features a book can have.
import { esc } from './text.js';
import { newElement, copyrightLine, SAMPLE_AUTHOR } from './record.js';
import { TERM_DEFAULTS } from './languages.js';

export const SAMPLE_TITLE = 'The Lighthouse Recipe';

const p = (...lines) => lines.map((line) => `<p>${line}</p>`).join('');
const SPACE = '<p><br></p>';
const BREAK = '<hr>';

const PROLOGUE = p(
  'The lighthouse on Skerry Point had not shown a light in thirty years, but on winter mornings it still smelled of cardamom.',
  'That was the first thing Maren noticed when she pushed open the salt-swollen door: not the dust, not the gulls muttering on the gallery rail, but the warm ghost of a bakery where no bakery had any right to be. Somewhere in the walls, or in the stone of the old kitchen, the spice had soaked in so deep that three decades of wind could not scour it out.',
  'Her grandmother had kept this light. Everyone on the harbour knew that. What nobody had told Maren, until the solicitor’s letter arrived with a brass key taped inside it, was that Grandma Ebba had also kept a recipe here, one she never baked on the mainland and never wrote in the family book.',
) + SPACE + p(
  'Maren set the key on the windowsill, rolled up her sleeves, and began to look for it.',
);

const CHAPTER_ONE = p(
  'The ferry left at seven, which meant the harbour café opened at half past six, which meant Maren had forty minutes to buy a coffee, drink half of it, and spill the other half down her coat while the boat shouldered its way out past the breakwater.',
  'She had brought flour. Two bags of it, wedged between her boots, because the only shop on the island sold tinned peaches, fishing line and, according to her brother, “the saddest bread in the northern hemisphere.”',
  'Her phone buzzed before the mainland had even shrunk to a grey line.',
) + '<div class="texts">'
  + '<p class="contact">Jonas</p>'
  + '<p class="them">Did you actually get on the boat?</p>'
  + '<p class="me">I’m on the boat. I have flour. I have a key.</p>'
  + '<p class="them">You know Mum thinks you’ve lost your mind.</p>'
  + '<p class="me">Mum thinks sourdough is a fad.</p>'
  + '<p class="them">Fair. Send pictures of the lighthouse.</p>'
  + '<p class="status">Read 7:12</p>'
  + '</div>' + p(
  'She did not send pictures. The fog came down halfway across, soft and total, and for twenty minutes the world was the hum of the engine, the slap of the water and the smell of wet rope. Maren held the flour bags steady with her feet and tried to remember the last time she had done something nobody had asked her to do.',
  'When the fog lifted, Skerry Point was right there, white and stubborn on its rock, exactly like the picture that had hung above Grandma Ebba’s oven for as long as Maren could remember.',
);

const CHAPTER_TWO = p(
  'The kitchen drawers held string, candle ends, a harmonica with two notes missing and a tide table from 1989. The cupboard held jars whose labels had faded into riddles. It was late afternoon, and the light through the small deep windows had gone the colour of weak tea, when Maren lifted the loose board under the stove and found the tin.',
  'Inside, wrapped in greaseproof paper gone soft as cloth, was a single index card in her grandmother’s slanting hand.',
) + '<div class="note">'
  + '<p data-nal="center">Keeper’s Buns</p>'
  + '<p>Warm the milk until it feels like nothing on your wrist. Butter, a good knob. Sugar, less than you think.</p>'
  + '<p>Cardamom, crushed fresh, never from the jar. Knead until your shoulders complain, then a little longer.</p>'
  + '<p>Let it rise somewhere that hears the sea.</p>'
  + '<p data-nal="right">— E.</p>'
  + '</div>' + p(
  'Maren read it three times. There were no quantities for the flour, no oven temperature, no time. It was less a recipe than a set of directions to a place she had never been.',
  'She laughed, out loud, alone in the lighthouse, and went to find a bowl.',
) + BREAK + p(
  'The first batch came out like river stones. The second was better, though flat, as if the dough had lost heart halfway through. By the third, the sun was down, the wind had picked up, and the kitchen windows were fogged from the inside.',
  'She tore one open while it was still too hot to hold. Steam, butter, and that smell, the one from the walls, rising up to meet her like an old friend at a station.',
  '“There you are,” Maren said, to nobody in particular.',
);

const CHAPTER_THREE = p(
  'The Saturday market ran along the quay from the chandlery to the lifeboat station: fish on ice, knitted hats, honey from the farm behind the church, and a man who sharpened knives while telling anyone who stood still long enough about his feud with the harbour master.',
  'Maren set up at the end, on a borrowed trestle table with a tea towel for a sign. She had baked forty buns. She had a cash tin, a roll of paper bags and absolutely no idea whether anyone would want them.',
  'The first customer was a girl of about seven, who bought one with a fistful of coins, ate it standing right there, and then ran off without a word. Ten minutes later she came back with her grandfather.',
  'He bit into his bun, chewed, and closed his eyes. When he opened them again they were bright.',
  '“Ebba’s,” he said. “I haven’t tasted that since I was a lad on the supply boat. She used to sing while they proved, you know. Every week, the same daft song.”',
  'And right there, between the fish stall and the honey, he sang it for her.',
) + '<blockquote class="verse">'
  + '<p>Rise for the keeper, rise for the tide,<br>rise while the lamp keeps the dark outside;</p>'
  + '<p>a knob of butter, a pinch of the sea,<br>and one for the boat that brings you to me.</p>'
  + '</blockquote>' + p(
  'By noon the buns were gone. By one o’clock Maren had a list of names on the back of a paper bag, people asking her to save them some next week.',
) + SPACE + p(
  'She packed up the trestle table with flour on her sleeves and the song stuck fast in her head, and she did not notice until she was halfway up the hill that she was humming it.',
);

const EPILOGUE = p(
  'In spring the lighthouse had new glass in its kitchen windows and a hand-painted board by the door: Keeper’s Buns, Saturdays, while they last.',
  'Jonas came over on the first warm weekend and stood in the doorway for a long moment, breathing in.',
  '“Okay,” he said at last. “I take it back. You haven’t lost your mind.”',
  'Maren handed him an apron. “Wash your hands,” she said. “The dough’s waiting, and it doesn’t like to be kept.”',
);

const ACKNOWLEDGMENTS = p(
  'Thank you to every baker who has ever shared a recipe without quite writing it down, and to the people who ate the river stones so that the good batches could happen.',
  'Thank you, too, to the ferry crews who keep small islands connected in all weathers, and to you, for reading.',
);

const ABOUT = p(
  'Sample Author lives by the sea with a temperamental oven and a dog who believes every crumb is a gift. <em>The Lighthouse Recipe</em> is the first of the Harbour Bakes novels.',
);

const storeLink = (title) => `<p><a class="store-link" data-ids="{}"><em>${esc(title)}</em></a></p>`;

/**
 * The sample book: a half title, title page, copyright page, dedication,
 * epigraph, contents, prologue, two parts with their chapters, epilogue,
 * acknowledgments, About the Author and Also By, with text conversations, a
 * written note, breaks and verse in its chapters.
 */
export function sampleBook() {
  const el = (type, fields = {}) => Object.assign(newElement(type, null), fields);
  const rights = TERM_DEFAULTS.en.rights;
  return {
    title: SAMPLE_TITLE,
    subtitle: '',
    author: SAMPLE_AUTHOR,
    seriesName: 'Harbour Bakes',
    seriesNumber: '1',
    styleId: 'harbor',
    language: 'en',
    contributors: [],
    opts: {},
    elements: [
      el('halftitle'),
      el('title'),
      el('copyright', { html: p(esc(copyrightLine(SAMPLE_AUTHOR)), esc(rights), 'This is a work of fiction. Names, characters, places and buns are the product of the author’s imagination.') }),
      el('dedication', { html: '<div class="center">' + p('For everyone who has ever burned the first batch') + '</div>' }),
      el('epigraph', { html: '<blockquote>' + p('Bread remembers every pair of hands that ever kneaded it.') + '<p class="attribution">— a saying on Skerry Point</p></blockquote>' }),
      el('toc'),
      el('prologue', { html: PROLOGUE }),
      el('part', { title: 'The Crossing' }),
      el('chapter', { title: 'Flour on the Ferry', html: CHAPTER_ONE }),
      el('chapter', { title: 'The Keeper’s Card', html: CHAPTER_TWO }),
      el('part', { title: 'The Market' }),
      el('chapter', { title: 'Saturday Stalls', html: CHAPTER_THREE }),
      el('epilogue', { html: EPILOGUE }),
      el('acknowledgments', { html: ACKNOWLEDGMENTS }),
      el('about', {
        html: ABOUT,
        socials: ['instagram', 'facebook', 'tiktok'].map((service) => ({ service, value: 'harbourbakes.sample' })),
      }),
      el('alsoby', { html: p(`<em>${esc(SAMPLE_TITLE)}</em>`) + storeLink('The Harbour Loaf') + storeLink('Salt and Saffron') }),
    ],
  };
}
