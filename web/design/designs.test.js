import '../testing/dom.js';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { resetSeams, setSeams } from '../book/seams.js';
import { FONT_LIB } from '../fonts/catalogue.js';
import { BLURBS, FIRST_STYLE, HEADING_PRESETS, HEAD_KEYS, LIB, STYLES, STYLE_GENRES, styleById } from './styles.js';
import { applyMods, withFonts } from './mods.js';
import { ornamentImage, ornamentSVG, svgDataURI } from './ornaments.js';
import { SAVED_KEY, savedForGallery, savedStyles } from './saved.js';
import {
  applyPreset, baseStyle, currentStyle, finishSavedEdit, keptChangesMessage, resetDesignState, resetStyle,
  savedStyleAction, selectStyle, setBookOpt, setCustom, setMod, startSavedEdit, styleMods, SAVE_FAILED,
} from './designs.js';

const PNG = 'data:image/png;base64,iVBORw0KGgo=';
const style = (id) => styleById(id);

let book;
let steps;

function useBook(fields = {}) {
  book = { title: 'Tide Book', styleId: 'longitude', opts: {}, fonts: {}, styleMods: {}, elements: [], ...fields };
  steps = [];
  let open = null;
  setSeams({
    currentBook: () => book,
    keepBookForUndo: (group) => { open = { group, before: JSON.stringify(book) }; },
    recordBookChange: () => {
      steps.push({ group: open.group, changed: open.before !== JSON.stringify(book) });
      open = null;
    },
  });
  return book;
}

const toastText = () => document.getElementById('toast')?.querySelector('.toast-text')?.textContent || '';

beforeEach(() => {
  resetSeams();
  resetDesignState();
  localStorage.clear();
  document.body.innerHTML = '';
  useBook();
});

test('the built-in designs: 36 in gallery order, each with its blurb, genres, categories and catalogue fonts', () => {
  assert.equal(STYLES.length, 36);
  assert.equal(FIRST_STYLE.id, 'longitude');
  assert.equal(STYLES[35].id, 'belleepoque');
  const stacks = new Set(FONT_LIB.map((f) => f.stack));
  for (const s of STYLES) {
    assert.equal(s.blurb, BLURBS[s.id], s.id);
    assert.ok(STYLE_GENRES[s.id]?.length >= 2, s.id);
    assert.ok(s.cats.every((c) => ['popular', 'serif', 'sans', 'script', 'accessible'].includes(c)), s.id);
    for (const field of ['body', 'head', 'numFont', 'dropFont']) {
      if (s[field] !== undefined) assert.ok(stacks.has(s[field]), `${s.id}.${field} is a catalogue stack`);
    }
  }
  // Named stacks for the first fonts, the category rule for the rest.
  assert.equal(style('harbor').body, "'EB Garamond', Garamond, Georgia, serif");
  assert.equal(style('ember').head, "'Oswald', Arial, sans-serif");
  assert.equal(style('willow').dropFont, "'Pinyon Script', 'Snell Roundhand', cursive");
  assert.equal(LIB['great-vibes'], "'Great Vibes', cursive");
  assert.deepEqual(STYLES.filter((s) => s.accessible).map((s) => s.id), ['dyslexic', 'clearview']);
});

test('heading presets: one per design under its id, then the five of their own', () => {
  assert.equal(HEADING_PRESETS.length, 41);
  assert.deepEqual(HEADING_PRESETS.slice(36).map((p) => p.id), ['spaced-caps', 'big-italic', 'bold-left', 'roman-rules', 'title-only']);
  const ember = HEADING_PRESETS.find((p) => p.id === 'ember');
  assert.equal(ember.head, style('ember').head);
  assert.ok(Object.keys(ember.fields).every((k) => HEAD_KEYS.includes(k)));
  assert.equal(ember.fields.ruleColor, '#b3261e');
  assert.equal(ember.fields.bodySize, undefined);
});

test('applying modifications: sizes, presets, custom settings and catalogue fallbacks', () => {
  const harbor = style('harbor');
  // Heading size scales number, title and space above; title size scales the title only.
  const large = applyMods(harbor, { headingSize: 1.2, textSize: 1.1 });
  assert.equal(large.numSize, 0.9 * 1.2);
  assert.equal(large.titleSize, 1.35 * 1.2 * 1.1);
  assert.equal(large.topSpace, 4 * 1.2);
  assert.deepEqual([applyMods(style('signal'), {}).topSpace, applyMods({ ...harbor, topSpace: undefined }, {}).topSpace], [3, 3]);

  // A preset replaces every heading field; those it lacks become absent.
  const ember = applyMods(style('ember'), { heading: 'spaced-caps' });
  assert.equal(ember.numColor, undefined);
  assert.equal(ember.ruleColor, undefined);
  assert.equal(ember.topRule, undefined);
  assert.equal(ember.numWeight, undefined);
  assert.deepEqual([ember.number, ember.numSize, ember.titleCase, ember.titleTrack, ember.topSpace], ['word', 0.8, 'upper', 0.32, 4]);
  assert.equal(ember.head, style('ember').head, 'a preset without a font keeps the design’s');
  assert.equal(ember.body, style('ember').body);

  // A design used as a preset brings its heading font, not its body or drop cap.
  const rose = applyMods(harbor, { heading: 'rosewater' });
  assert.deepEqual([rose.head, rose.numFont, rose.headOrnament, rose.ruleColor, rose.numColor], [
    LIB['great-vibes'], LIB.lora, 'below', '#b0566b', true]);
  assert.equal(rose.body, harbor.body);
  assert.equal(rose.dropFont, undefined);

  // Custom settings come after the preset; unknown custom fields are ignored.
  const left = applyMods(harbor, { heading: 'bold-left', custom: { headAlign: 'right', body: 'x', titleSize: 2 }, headingSize: 0.85 });
  assert.equal(left.headAlign, 'right');
  assert.equal(left.body, harbor.body);
  assert.equal(left.titleSize, 2 * 0.85);

  // Catalogue keys that are not listed fall back.
  const odd = applyMods(harbor, { texts: 'neon', photo: 'gilt', caption: 'fancy', hand: 'scrawl', quote: 'huge', verse: 'roman', number: 'hex', opener: 'spin' });
  assert.deepEqual([odd.texts, odd.photo, odd.caption, odd.whand, odd.quote, odd.verse, odd.number, odd.opener],
    ['color', undefined, undefined, undefined, 'indent', 'roman', 'numeral', 'smallcaps']);
  assert.equal(applyMods(harbor, { ruleColor: 'red;}body{color:red' }).ruleColor, undefined);
  assert.equal(applyMods(harbor, { bubbleMe: 'url(x)' }).bubbleMe, '#b9cfe3');

  // After-break mode, spacing, subheads, title page and contents.
  assert.equal(applyMods(harbor, {}).afterBreak, 'smallcaps');
  assert.equal(applyMods(style('dispatch'), {}).afterBreak, 'none');
  const spaced = applyMods(harbor, { spacing: 'space', paraSpace: 1.1, afterBreak: 'caps' });
  assert.deepEqual([spaced.spaced, spaced.paraSpace, spaced.afterBreak], [true, 1.1, 'caps']);
  const subs = applyMods(harbor, { subhead: { 1: { align: 'left' }, 3: { case: 'bold', size: 1.3 }, 4: { case: 'loud' } } }).subhead;
  assert.deepEqual(subs[1], { case: 'smallcaps', align: 'left' });
  assert.deepEqual(subs[3], { case: 'bold', align: 'left', size: 1.3 });
  assert.deepEqual(subs[4], { case: 'plain', align: 'left' });
  const pages = applyMods(harbor, { titlePage: { title: 'upper', titleSize: 1.2, series: 'shout' }, toc: { place: 'lines', size: 5 } });
  assert.deepEqual(pages.titlePage, {
    title: 'upper', subtitle: 'none', series: 'smallcaps', author: 'smallcaps',
    titleLook: 'auto', subtitleLook: 'italic', seriesLook: 'normal', authorLook: 'normal', titleSize: 1.2,
  });
  assert.deepEqual(pages.toc, { place: 'lines', numbers: 'dot', spacing: 'tight', underline: 'yes', size: 0.9 });
});

test('the own ornament picture counts only with the "custom" ornament', () => {
  const harbor = style('harbor');
  const none = applyMods(harbor, { ornament: 'custom' });
  assert.equal(none.ornament, 'custom');
  assert.equal(none.ornamentImg, undefined);
  assert.equal(ornamentImage(none), svgDataURI(ornamentSVG('dots')), 'no picture: the dots');
  assert.equal(applyMods(harbor, { ornament: 'custom', ornamentImg: PNG }).ornamentImg, PNG);
  assert.equal(applyMods(harbor, { ornament: 'custom', ornamentImg: 'javascript:alert(1)' }).ornamentImg, undefined);
  assert.equal(applyMods(harbor, { ornament: 'custom', ornamentImg: 'data:text/html,<b>' }).ornamentImg, undefined);
  const other = applyMods(harbor, { ornament: 'moon', ornamentImg: PNG });
  assert.equal(other.ornamentImg, undefined);
  assert.equal(ornamentImage(other), svgDataURI(ornamentSVG('moon')));

  // Choosing another ornament afterwards keeps the picture stored, unused.
  setMod('ornamentImg', PNG);
  setMod('ornament', 'custom');
  assert.equal(currentStyle().ornamentImg, PNG);
  setMod('ornament', 'stars');
  assert.deepEqual(book.styleMods.longitude, { ornamentImg: PNG, ornament: 'stars' });
  assert.equal(currentStyle().ornamentImg, undefined);
});

test('chosen fonts: catalogue fonts replace the design’s, unknown ids change nothing', () => {
  const lantern = style('lantern');
  const willow = style('willow');
  assert.equal(withFonts(lantern, { head: 'user-gone', body: 'nope' }), lantern);
  const lora = withFonts(lantern, { head: 'lora' });
  assert.deepEqual([lora.head, lora.dropFont], [LIB.lora, LIB.lora], 'a drop cap in the heading font follows it');
  assert.equal(withFonts(willow, { head: 'lora' }).dropFont, willow.dropFont, 'a separate drop cap font stays');
  const all = withFonts(willow, { head: 'lora', body: 'cardo', drop: 'allura', num: 'oswald', printBody: 'arvo' });
  assert.deepEqual([all.head, all.body, all.dropFont, all.numFont], [LIB.lora, LIB.cardo, LIB.allura, LIB.oswald]);
  useBook({ styleId: 'lantern', fonts: { body: 'cardo' } });
  assert.equal(currentStyle().body, LIB.cardo);
});

test('the book’s design: unknown ids fall back to the first design; a lost saved style to the book’s copy', () => {
  useBook({ styleId: 'no-such-design' });
  assert.equal(baseStyle().id, 'longitude');
  assert.equal(currentStyle().name, 'Longitude');

  const saved = { id: 'saved-abc12345', name: 'My Harbor', base: 'harbor', mods: { ornament: 'moon' }, fonts: {}, opts: {}, savedAt: '2026-01-02T00:00:00.000Z' };
  useBook({ styleId: saved.id, savedStyle: saved });
  // This computer lacks the saved style: the book's copy stands in.
  assert.deepEqual([baseStyle().id, baseStyle().name, currentStyle().ornament], ['harbor', 'My Harbor', 'moon']);
  assert.deepEqual(savedForGallery(book).map((s) => [s.id, s.recovered]), [[saved.id, true]]);
  // Stored here: the stored one wins.
  localStorage.setItem(SAVED_KEY, JSON.stringify([{ ...saved, mods: { ornament: 'stars' } }]));
  assert.equal(currentStyle().ornament, 'stars');
  assert.deepEqual(savedForGallery(book).map((s) => [s.id, s.recovered]), [[saved.id, false]]);
  // Neither: the first design.
  localStorage.clear();
  useBook({ styleId: saved.id });
  assert.equal(currentStyle().id, 'longitude');
});

test('saved styles from storage are cleaned as they are read', () => {
  localStorage.setItem(SAVED_KEY, '{"not":"a list"}');
  assert.deepEqual(savedStyles(), []);
  localStorage.setItem(SAVED_KEY, 'not json');
  assert.deepEqual(savedStyles(), []);
  localStorage.setItem(SAVED_KEY, JSON.stringify([
    { id: 'saved-ok1', name: '  Mine  ', base: 'gone-design', mods: JSON.parse('{"__proto__":{"polluted":1},"ornament":"moon"}'), fonts: { head: 'lora', body: "x'}" }, opts: { opener: 'raised', align: 'center', hyphenate: false } },
    { id: 'evil"id', name: 'x' },
    { id: 'saved-ok1', name: 'duplicate' },
    null,
  ]));
  const [one, ...rest] = savedStyles();
  assert.equal(rest.length, 0);
  assert.deepEqual(one, { id: 'saved-ok1', name: 'Mine', base: 'longitude', mods: { ornament: 'moon' }, fonts: { head: 'lora' }, opts: { opener: 'raised', hyphenate: false }, savedAt: '' });
  assert.equal({}.polluted, undefined);
});

test('each change is one undoable step; a value equal to the design’s own is removed', () => {
  assert.equal(setMod('ornament', 'diamond'), true);
  assert.deepEqual(book.styleMods, { longitude: { ornament: 'diamond' } });
  assert.deepEqual(steps, [{ group: 'style:ornament', changed: true }]);
  setMod('ornament', 'ribbon');
  assert.deepEqual(book.styleMods, {}, 'back to the design’s ornament: removed');
  assert.equal(setMod('ornament', 'balloon'), false, 'not an ornament');
  assert.equal(setMod('ruleColor', 'red'), false, 'not a hex colour');
  assert.equal(setMod('nonsense', 1), false);
  assert.equal(steps.length, 2);

  // "Equal" means equal to what the design shows without the field.
  useBook({ styleId: 'harbor' });
  setMod('heading', 'spaced-caps');
  setMod('number', 'numeral');
  assert.deepEqual(book.styleMods.harbor, { heading: 'spaced-caps', number: 'numeral' }, 'the preset says "word": numeral is a change');
  setMod('number', 'word');
  assert.deepEqual(book.styleMods.harbor, { heading: 'spaced-caps' });
  setMod('heading', 'harbor');
  assert.deepEqual(book.styleMods, {});
  setMod('headingSize', 1.2);
  setMod('headingSize', 1);
  assert.deepEqual(book.styleMods, {});

  setCustom('headAlign', 'left');
  assert.deepEqual(book.styleMods.harbor, { custom: { headAlign: 'left' } });
  assert.equal(currentStyle().headAlign, 'left');
  setCustom('headAlign', 'center');
  assert.deepEqual(book.styleMods, {});
  assert.deepEqual(steps.map((s) => s.group), ['style:heading', 'style:number', 'style:number', 'style:heading', 'style:headingSize', 'style:headingSize', 'style:headAlign', 'style:headAlign']);
  assert.ok(steps.every((s) => s.changed));
});

test('switching designs back and forth keeps each design’s modifications', () => {
  setMod('ornament', 'moon');
  book.opts.opener = 'raised';
  selectStyle('harbor', { fromGallery: true });
  assert.equal(book.styleId, 'harbor');
  assert.equal(book.opts.opener, undefined, 'the book’s own opening goes with a new design');
  assert.equal(toastText(), keptChangesMessage('Longitude'));
  setMod('quote', 'rule');
  selectStyle('longitude', { fromGallery: true });
  assert.equal(toastText(), keptChangesMessage('Harbor'));
  assert.equal(currentStyle().ornament, 'moon');
  assert.deepEqual(book.styleMods, { longitude: { ornament: 'moon' }, harbor: { quote: 'rule' } });
  selectStyle('ember', { fromGallery: true });
  selectStyle('juniper', { fromGallery: true });
  assert.equal(toastText(), 'Style set to Juniper', 'leaving an unmodified design just says so');
  assert.deepEqual(steps.map((s) => s.group), ['style:ornament', 'style', 'style:quote', 'style', 'style', 'style']);
  assert.equal(selectStyle('juniper'), false, 'already in use: no step');
  assert.equal(selectStyle('nope'), false);
});

test('presets from the panel and resetting', () => {
  useBook({ styleId: 'lantern', opts: { opener: 'italic', align: 'left' }, fonts: { head: 'lora' } });
  // The design's own opening: the book's own one goes, nothing is stored.
  applyPreset('opener', 'dropcap');
  assert.deepEqual([book.opts, book.styleMods], [{ align: 'left' }, {}]);
  applyPreset('opener', 'raised');
  assert.deepEqual(book.styleMods.lantern, { opener: 'raised' });
  applyPreset('heading', 'lantern');
  assert.equal(book.styleMods.lantern.heading, undefined, 'the design’s own heading is not stored');
  applyPreset('heading', 'title-only');
  assert.equal(applyPreset('hf', 'classic'), false, 'print headers are not the design’s');
  assert.equal(steps.length, 3);

  setBookOpt('hyphenate', false);
  assert.equal(book.opts.hyphenate, false);
  setBookOpt('hyphenate', null);
  assert.equal('hyphenate' in book.opts, false);
  assert.equal(setBookOpt('align', 'center'), false);

  book.opts.opener = 'caps';
  resetStyle();
  assert.deepEqual([book.styleMods, book.opts, book.fonts], [{}, { align: 'left' }, {}]);
  assert.equal(steps.at(-1).group, 'style:reset');
});

test('saved styles: choosing one, editing it, a refused write, and removing it', async () => {
  const saved = { id: 'saved-tide0001', name: 'Tide', base: 'harbor', mods: { ornament: 'wave' }, fonts: { body: 'lora' }, opts: { opener: 'caps', hyphenate: false }, savedAt: '2026-01-01T00:00:00.000Z' };
  localStorage.setItem(SAVED_KEY, JSON.stringify([saved]));
  useBook({ styleId: 'longitude', opts: { align: 'left', opener: 'raised' }, fonts: { head: 'cardo' } });
  selectStyle(saved.id);
  assert.deepEqual(book.savedStyle, saved);
  assert.deepEqual(book.fonts, { body: 'lora' });
  // The saved options replace the book's: one the style doesn't set goes back to the default.
  assert.deepEqual(book.opts, { opener: 'caps', hyphenate: false });
  assert.deepEqual([currentStyle().ornament, currentStyle().body, baseStyle().name], ['wave', LIB.lora, 'Tide']);
  assert.deepEqual(styleMods(), { ornament: 'wave' });

  // Editing works on the book's copy; cancelling puts everything back.
  startSavedEdit(saved);
  setMod('ornament', 'moon');
  book.fonts = { body: 'arvo' };
  assert.equal(currentStyle().ornament, 'moon');
  assert.equal(savedStyles()[0].mods.ornament, 'wave', 'the stored style waits for the save');
  finishSavedEdit(false);
  assert.deepEqual([book.savedStyle.mods, book.fonts], [{ ornament: 'wave' }, { body: 'lora' }]);
  // Saving writes the changes, fonts and options with a new time.
  startSavedEdit(saved);
  setMod('ornament', 'stars');
  finishSavedEdit(true);
  const stored = savedStyles()[0];
  assert.deepEqual([stored.mods, stored.fonts, stored.opts], [{ ornament: 'stars' }, { body: 'lora' }, { opener: 'caps', hyphenate: false }]);
  assert.notEqual(stored.savedAt, saved.savedAt);
  assert.deepEqual(book.savedStyle.mods, { ornament: 'stars' });

  // Storage refuses: a message, and nothing changes.
  const storage = Object.getPrototypeOf(localStorage);
  const setItem = storage.setItem;
  storage.setItem = () => { throw new Error('QuotaExceededError'); };
  try {
    const before = steps.length;
    assert.equal(setMod('ornament', 'sun'), false);
    assert.equal(steps.length, before, 'no undo step for a change that didn’t happen');
    assert.equal(toastText(), SAVE_FAILED);
    assert.deepEqual(book.savedStyle.mods, { ornament: 'stars' });
  } finally {
    storage.setItem = setItem;
  }

  // Removing: the book keeps its look on the base design.
  const done = savedStyleAction('remove');
  const button = [...document.querySelectorAll('.dialog button')].find((b) => b.textContent === 'Remove');
  assert.ok(button, 'asks first');
  button.click();
  assert.equal(await done, true);
  assert.deepEqual(savedStyles(), []);
  assert.equal(book.styleId, 'harbor');
  assert.equal(book.savedStyle, undefined);
  assert.deepEqual(book.styleMods.harbor, { ornament: 'stars' });
  assert.equal(toastText(), 'Removed “Tide”. This book keeps its look as Harbor.');
});

test('saving a style asks for a name, stores it and puts the book on it', async () => {
  useBook({ title: 'Salt', styleId: 'harbor', styleMods: { harbor: { quote: 'rule' } }, fonts: { head: 'lora' }, opts: { align: 'left' } });
  const done = savedStyleAction('save');
  const input = document.querySelector('.dialog .dialog-field');
  assert.equal(input.value, 'Harbor (Salt)');
  input.value = 'Salt Style';
  [...document.querySelectorAll('.dialog button')].find((b) => b.textContent === 'Save Style').click();
  assert.equal(await done, true);
  const [stored] = savedStyles();
  assert.match(stored.id, /^saved-[a-z0-9]{8}$/);
  assert.deepEqual([stored.name, stored.base, stored.mods, stored.fonts, stored.opts], ['Salt Style', 'harbor', { quote: 'rule' }, { head: 'lora' }, { align: 'left' }]);
  assert.equal(book.styleId, stored.id);
  assert.equal(toastText(), 'Saved “Salt Style”. It’s in Saved Styles in every book.');
});
