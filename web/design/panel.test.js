import { window } from '../testing/dom.js';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { resetSeams, setSeams } from '../book/seams.js';
import { CAP_OPENINGS } from './catalogues.js';
import { STYLES, styleById } from './styles.js';
import { applyMods } from './mods.js';
import { SAVED_KEY } from './saved.js';
import { resetDesignState } from './designs.js';
import { CFG_FEATURES, featuresInBook, listedFeatures, openerChoices, renderPanel } from './panel.js';
import { galleryEntries, renderGallery } from './gallery.js';
import { SAMPLE_CHAPTER_TITLE, sampleHTML } from './sample-chapter.js';

const PNG = 'data:image/png;base64,iVBORw0KGgo=';
let book;

function useBook(fields = {}) {
  book = { title: 'Tide', styleId: 'harbor', opts: {}, fonts: {}, styleMods: {}, elements: [], ...fields };
  setSeams({ currentBook: () => book });
  return book;
}

beforeEach(() => {
  resetSeams();
  resetDesignState();
  localStorage.clear();
  document.head.innerHTML = '';
  document.body.innerHTML = '';
  useBook();
});

const chapter = (html, type = 'chapter') => ({ id: `e${Math.random().toString(36).slice(2, 8)}`, type, title: 'C', html });

test('the features a book uses', () => {
  const always = ['heading', 'first', 'body', 'fonts', 'headers', 'background'];
  const cases = [
    [[], always],
    [[chapter('<p>a</p><hr><p>b</p>')], [...always, 'afterbreak', 'ornament']],
    [[chapter('<p>a</p><p><br></p><p>b</p>')], [...always, 'afterbreak']],
    [[chapter('<h2>Sub</h2><blockquote><p>q</p></blockquote><blockquote class="verse"><p>v</p></blockquote>')], [...always, 'subhead', 'quote', 'verse']],
    [[chapter('<div class="texts"><p class="me">hi</p></div><div class="note"><p>n</p></div>')], [...always, 'texts', 'note']],
    [[chapter(`<figure class="image" data-kind="portrait"><img src="${PNG}" alt=""><figcaption>Me</figcaption></figure>`)], [...always, 'portrait', 'caption']],
    [[chapter(`<figure class="image"><img src="${PNG}" alt=""></figure>`)], [...always, 'photo']],
    [[{ id: 't', type: 'title', html: '' }, { id: 'c', type: 'toc', html: '', title: '{contents}' }], [...always, 'titlepage', 'toc']],
    // A contents page kept out of ebooks does not count.
    [[{ id: 'c', type: 'toc', html: '', includeIn: 'print' }], always],
  ];
  for (const [elements, expected] of cases) {
    useBook({ elements });
    assert.deepEqual([...featuresInBook(book)].sort(), [...expected].sort(), JSON.stringify(elements.map((e) => e.html)));
  }
  useBook({ print: { trim: '5x8' } });
  assert.ok(featuresInBook(book).has('special'));
});

test('listing features: in order, filtered, never those the workspace hides', () => {
  useBook({ elements: [chapter('<hr><blockquote class="verse"><p>v</p></blockquote><div class="texts"><p class="me">x</p></div>')] });
  assert.deepEqual(listedFeatures(book, 'book'), ['heading', 'first', 'afterbreak', 'body', 'fonts', 'ornament', 'verse', 'texts', 'headers', 'background']);
  assert.deepEqual(listedFeatures(book, 'all'), Object.keys(CFG_FEATURES));
  book.workspace = 'nonfiction';
  assert.equal(listedFeatures(book, 'all').includes('texts'), false);
  assert.equal(listedFeatures(book, 'all').includes('verse'), true, 'verse is for any kind of book');
  book.workspace = 'custom';
  book.wsOff = ['verse', 'note'];
  assert.deepEqual(listedFeatures(book, 'all').filter((k) => ['texts', 'verse', 'note'].includes(k)), ['texts']);
});

test('capital openings are hidden where the workspace has no drop caps, unless one is in use', () => {
  assert.equal(openerChoices(book, 'smallcaps').length, 12);
  useBook({ workspace: 'nonfiction' });
  const offered = openerChoices(book, 'smallcaps');
  assert.equal(offered.some((k) => CAP_OPENINGS.includes(k)), false);
  assert.deepEqual(openerChoices(book, 'raised').filter((k) => CAP_OPENINGS.includes(k)), ['raised']);
});

test('the sample chapter holds every feature a card shows', () => {
  const harbor = applyMods(styleById('lantern'), {});
  const expect = {
    gallery: ['class="chapter-title">The Keeper’s Kitchen<', 'class="dropcap"', 'class="scene-break"', 'class="after-break"'],
    heading: ['chapter-head'],
    first: ['<p class="first">'],
    afterbreak: ['scene-break', 'after-break'],
    subhead: ['<h2 class="subhead level-1"'],
    quote: ['<blockquote class="quote">', 'class="attribution"'],
    verse: ['<blockquote class="verse">'],
    texts: ['class="msg me"', 'class="msg contact"', 'msg-status'],
    note: ['<blockquote class="note">', 'nal-center', 'nal-right'],
    photo: ['kind-photo', 'figcaption class="caption"'],
    portrait: ['kind-portrait'],
    titlepage: ['class="title-page"', 'class="series"', 'class="publisher"'],
    toc: ['nav class="toc"', 'toc-num'],
  };
  assert.equal(SAMPLE_CHAPTER_TITLE, 'The Keeper’s Kitchen');
  for (const [view, parts] of Object.entries(expect)) {
    const html = sampleHTML(harbor, view);
    for (const part of parts) assert.ok(html.includes(part), `${view}: ${part}`);
  }
  assert.equal(sampleHTML(harbor, 'first').includes('chapter-head'), false);
});

test('the gallery: a card per design, each with its own scoped stylesheet, a click chooses it', () => {
  const root = document.createElement('div');
  document.body.append(root);
  renderGallery(root, { category: 'all' });
  const cards = [...root.querySelectorAll('.dg-card')];
  assert.equal(cards.length, 36);
  assert.deepEqual(cards.map((c) => c.dataset.id), STYLES.map((s) => s.id));
  assert.deepEqual([...root.querySelectorAll('.dg-card.in-use')].map((c) => c.dataset.id), ['harbor']);
  const sheet = document.getElementById('design-gallery-css').textContent;
  for (const s of STYLES) assert.ok(sheet.includes(`.dg-s-${s.id}{font-family:`), s.id);
  assert.equal(cards[0].querySelector('.dg-often').textContent, 'Often used for Literary fiction, Historical fiction, Book-club reads');
  // Each card shows its own design: Lantern opens with a drop cap, Harbor with a lead-in.
  assert.ok(root.querySelector('.dg-s-lantern .dropcap'));
  assert.equal(root.querySelector('.dg-s-harbor .dropcap'), null);

  root.querySelector('[data-use="ember"]').click();
  assert.equal(book.styleId, 'ember');
  assert.deepEqual([...root.querySelectorAll('.dg-card.in-use')].map((c) => c.dataset.id), ['ember']);

  renderGallery(root, { category: 'accessible' });
  assert.deepEqual([...root.querySelectorAll('.dg-card')].map((c) => c.dataset.id), ['dyslexic', 'clearview']);
  assert.equal(galleryEntries('popular').length, STYLES.filter((s) => s.cats.includes('popular')).length);
});

test('saved styles in the gallery, the book’s own copy marked "Recovered"', () => {
  const mine = { id: 'saved-mine0001', name: 'Mine', base: 'ember', mods: {}, fonts: {}, opts: {} };
  const lost = { id: 'saved-lost0001', name: 'Lost One', base: 'willow', mods: { ornament: 'moon' }, fonts: {}, opts: {} };
  localStorage.setItem(SAVED_KEY, JSON.stringify([mine]));
  useBook({ styleId: lost.id, savedStyle: lost });
  const root = document.createElement('div');
  document.body.append(root);
  renderGallery(root, { category: 'saved' });
  const cards = [...root.querySelectorAll('.dg-card')];
  assert.deepEqual(cards.map((c) => c.dataset.id), [mine.id, lost.id]);
  assert.equal(cards[1].querySelector('.dg-badge.recovered').textContent, 'Recovered');
  assert.ok(cards[1].classList.contains('in-use'));
  assert.ok(cards[1].querySelector('[data-saved="add"]'));
  assert.equal(cards[0].querySelector('.dg-genre').textContent, 'Based on Ember');
});

test('the panel: a preset card changes the design, a select changes a setting', () => {
  const root = document.createElement('div');
  document.body.append(root);
  renderPanel(root, { feature: 'heading', filter: 'all' });
  assert.equal(root.querySelectorAll('.dp-card').length, 41);
  assert.equal(root.querySelector('.dp-card.chosen .dp-label').textContent, 'Harbor');
  root.querySelector(`[data-preset="heading"][data-json='"noir"']`).click();
  assert.deepEqual(book.styleMods.harbor, { heading: 'noir' });
  assert.equal(root.querySelector('.dp-card.chosen .dp-label').textContent, 'Noir');

  const select = root.querySelector('select[data-field="number"]');
  select.value = 'roman';
  select.dispatchEvent(new window.Event('change'));
  assert.deepEqual(book.styleMods.harbor, { heading: 'noir', number: 'roman' });

  renderPanel(root, { feature: 'toc' });
  const place = root.querySelector('select[data-field="toc:place"]');
  place.value = 'lines';
  place.dispatchEvent(new window.Event('change'));
  assert.deepEqual(book.styleMods.harbor.toc, { place: 'lines' });

  renderPanel(root, { feature: 'first' });
  root.querySelector(`[data-preset="opener"][data-json='"raised"']`).click();
  assert.equal(book.styleMods.harbor.opener, 'raised');
  assert.ok(document.getElementById('design-panel-css').textContent.includes('.dp-s-o-0{font-family:'));
});
